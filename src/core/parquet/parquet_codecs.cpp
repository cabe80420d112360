#include "core/parquet/parquet_codecs.h"

#include <lz4.h>
#include <snappy-c.h>
#include <zlib.h>
#include <zstd.h>
#include <climits>
#include <cstring>

#include "core/parquet/parquet_format.h"
#include "core/parquet/thrift_compact.h"

namespace tabulome::parquet {

namespace {

[[noreturn]] void broken(int codec, const std::string& what) {
    throw ParquetDamage("a page's " + codec_name(codec) + " data is damaged (" + what + ")");
}

void gunzip(std::string_view packed, char* into, std::size_t size) {
    z_stream z{};
    // 32: a gzip or a zlib wrapper, whichever the page has.
    if (inflateInit2(&z, 32 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(into);
    z.avail_out = static_cast<uInt>(size);
    const int status = inflate(&z, Z_FINISH);
    const std::size_t produced = size - z.avail_out;
    inflateEnd(&z);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status != Z_STREAM_END)
        broken(kGzip, status == Z_BUF_ERROR ? "it unpacks to more or less than its page's size" : "unreadable stream");
    if (produced != size) broken(kGzip, "it unpacks to less than its page's size");
}

}  // namespace

bool codec_supported(int codec) {
    return codec == kUncompressed || codec == kSnappy || codec == kGzip || codec == kZstd || codec == kLz4Raw;
}

std::string codec_name(int codec) {
    switch (codec) {
    case kUncompressed:
        return "UNCOMPRESSED";
    case kSnappy:
        return "SNAPPY";
    case kGzip:
        return "GZIP";
    case kLzo:
        return "LZO";
    case kBrotli:
        return "BROTLI";
    case kLz4:
        return "LZ4";
    case kZstd:
        return "ZSTD";
    case kLz4Raw:
        return "LZ4_RAW";
    default:
        return "codec " + std::to_string(codec);
    }
}

void unpack_page(int codec, std::string_view packed, char* into, std::size_t size) {
    switch (codec) {
    case kUncompressed:
        if (packed.size() != size) broken(codec, "its size differs from the page's");
        if (size) std::memcpy(into, packed.data(), size);
        return;
    case kSnappy: {
        std::size_t length = 0;
        if (snappy_uncompressed_length(packed.data(), packed.size(), &length) != SNAPPY_OK || length != size)
            broken(codec, "it does not unpack to its page's size");
        std::size_t produced = size;
        if (snappy_uncompress(packed.data(), packed.size(), into, &produced) != SNAPPY_OK || produced != size)
            broken(codec, "unreadable stream");
        return;
    }
    case kGzip:
        if (packed.size() > UINT_MAX || size > UINT_MAX) broken(codec, "a page too large");
        gunzip(packed, into, size);
        return;
    case kZstd: {
        const std::size_t produced = ZSTD_decompress(into, size, packed.data(), packed.size());
        if (ZSTD_isError(produced)) broken(codec, ZSTD_getErrorName(produced));
        if (produced != size) broken(codec, "it unpacks to less than its page's size");
        return;
    }
    case kLz4Raw: {
        if (packed.size() > INT_MAX || size > INT_MAX) broken(codec, "a page too large");
        const int produced =
            LZ4_decompress_safe(packed.data(), into, static_cast<int>(packed.size()), static_cast<int>(size));
        if (produced < 0 || static_cast<std::size_t>(produced) != size) broken(codec, "unreadable stream");
        return;
    }
    default:
        throw ParquetUnsupported("its pages are packed with " + codec_name(codec) +
                                 ", which this program does not read");
    }
}

}  // namespace tabulome::parquet
