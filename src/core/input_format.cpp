#include "core/input_format.h"

#include <zlib.h>
#include <zstd.h>
#include <algorithm>

#include "core/file_error.h"
#include "core/memory_limit.h"
#include "core/text_decoding.h"
#include "core/text_file.h"

namespace tabulome {

namespace {

constexpr std::size_t kInputChunk = 1u << 20;

// Room for the unpacked text, grown by half again each time it is full, never
// beyond what the process may have.
template <class Bytes>
void make_room(const TableFile& file, Bytes& text, std::size_t used) {
    if (used < text.size()) return;
    const std::uint64_t limit = process_memory_limit();
    if (used >= limit)
        throw FileError(file.path(),
                        "unpacks to more than this process can have in memory (" + byte_count_text(limit) + ")");
    const std::size_t grown = std::max<std::size_t>(used + used / 2, 1u << 16);
    text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(grown, limit)));
}

std::string broken_at(std::string_view format, std::uint64_t offset, std::string_view detail) {
    return "its " + std::string(format) + " stream is broken at byte " + std::to_string(offset) + " (" +
           std::string(detail) + ")";
}

std::string cut_short_at(std::string_view format, std::uint64_t offset) {
    return "its " + std::string(format) + " stream ends early, at byte " + std::to_string(offset) +
           "; the file is cut short";
}

template <class Bytes>
void gunzip(const TableFile& file, Bytes& text) {
    z_stream z{};
    // 16: a gzip wrapper. Members follow one another; each is unpacked in turn.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
    std::string input(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), kInputChunk)) + 1, '\0');
    std::size_t used = 0;
    std::uint64_t offset = 0;  // of the input chunk's start
    bool in_member = false;
    try {
        for (;;) {
            const std::size_t n = file.read_at(offset, input.data(), input.size());
            if (n == 0) break;
            z.next_in = reinterpret_cast<Bytef*>(input.data());
            z.avail_in = static_cast<uInt>(n);
            // Until the chunk is used up and the output no longer fills its room
            // (a full room may leave text inside zlib).
            do {
                make_room(file, text, used);
                z.next_out = reinterpret_cast<Bytef*>(text.data() + used);
                z.avail_out = static_cast<uInt>(std::min<std::size_t>(text.size() - used, 1u << 30));
                const std::size_t room = z.avail_out;
                const uInt before_in = z.avail_in;
                const int status = inflate(&z, Z_NO_FLUSH);
                used += room - z.avail_out;
                const std::uint64_t at = offset + (n - z.avail_in);
                if (status == Z_STREAM_END) {
                    in_member = false;
                    inflateReset(&z);
                } else if (status == Z_OK) {
                    in_member = in_member || z.avail_in != before_in || z.avail_out != room;
                } else if (status == Z_MEM_ERROR) {
                    throw std::bad_alloc();
                } else if (status != Z_BUF_ERROR) {
                    throw FileError(file.path(), broken_at("gzip", at, z.msg ? z.msg : "unreadable data"));
                }
            } while (z.avail_in > 0 || z.avail_out == 0);
            offset += n;
        }
        if (in_member) throw FileError(file.path(), cut_short_at("gzip", offset));
    } catch (...) {
        inflateEnd(&z);
        throw;
    }
    inflateEnd(&z);
    text.resize(used);
}

template <class Bytes>
void unzstd(const TableFile& file, Bytes& text) {
    ZSTD_DStream* stream = ZSTD_createDStream();
    if (!stream) throw std::bad_alloc();
    std::string input(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), kInputChunk)) + 1, '\0');
    std::size_t used = 0;
    std::uint64_t offset = 0;
    std::size_t pending = 0;  // non-zero: a frame is not finished
    try {
        for (;;) {
            const std::size_t n = file.read_at(offset, input.data(), input.size());
            if (n == 0) break;
            ZSTD_inBuffer in{input.data(), n, 0};
            while (in.pos < in.size) {
                make_room(file, text, used);
                ZSTD_outBuffer out{text.data() + used, text.size() - used, 0};
                pending = ZSTD_decompressStream(stream, &out, &in);
                used += out.pos;
                if (ZSTD_isError(pending))
                    throw FileError(file.path(), broken_at("zstd", offset + in.pos, ZSTD_getErrorName(pending)));
            }
            // Output held back inside the decoder comes out without more input.
            while (pending != 0) {
                make_room(file, text, used);
                ZSTD_outBuffer out{text.data() + used, text.size() - used, 0};
                ZSTD_inBuffer none{nullptr, 0, 0};
                const std::size_t before = used;
                pending = ZSTD_decompressStream(stream, &out, &none);
                used += out.pos;
                if (ZSTD_isError(pending))
                    throw FileError(file.path(), broken_at("zstd", offset + n, ZSTD_getErrorName(pending)));
                if (used == before) break;  // it waits for input
            }
            offset += n;
        }
        if (pending != 0) throw FileError(file.path(), cut_short_at("zstd", offset));
    } catch (...) {
        ZSTD_freeDStream(stream);
        throw;
    }
    ZSTD_freeDStream(stream);
    text.resize(used);
}

bool is_utf16_without_mark(std::string_view head) {
    // Latin text in UTF-16: of each pair of bytes one is NUL, the other not.
    const std::size_t pairs = std::min<std::size_t>(head.size() / 2, 512);
    if (pairs < 4) return false;
    std::size_t low_nul = 0, high_nul = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        const bool first = head[2 * i] == '\0', second = head[2 * i + 1] == '\0';
        low_nul += first && !second;
        high_nul += second && !first;
    }
    return std::max(low_nul, high_nul) * 10 >= pairs * 9;
}

}  // namespace

Packing packing_of(std::string_view head) {
    if (head.starts_with("\x1F\x8B")) return Packing::gzip;
    if (head.starts_with("\x28\xB5\x2F\xFD")) return Packing::zstd;
    return Packing::none;
}

template <class Bytes>
void unpack_table(const TableFile& file, Packing packing, Bytes& text) {
    text.resize(0);
    if (packing == Packing::gzip) gunzip(file, text);
    else if (packing == Packing::zstd) unzstd(file, text);
}

template void unpack_table(const TableFile&, Packing, std::string&);
template void unpack_table(const TableFile&, Packing, TextBuffer&);

bool starts_with_utf16_mark(std::string_view head) {
    return head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF");
}

template <class Bytes>
bool decode_utf16_with_mark(const std::string& path, Bytes& text) {
    const std::string_view bytes(text.data(), text.size());
    if (!starts_with_utf16_mark(bytes)) return false;
    const bool little = bytes[0] == '\xFF';
    auto unit_at = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(little ? a | (b << 8) : (a << 8) | b);
    };
    std::string out;
    out.reserve(bytes.size() / 2 * 3 / 2);
    std::size_t i = 2;
    for (; i + 1 < bytes.size(); i += 2) {
        const char32_t unit = unit_at(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size() && unit_at(i + 2) >= 0xDC00 &&
            unit_at(i + 2) <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unit_at(i + 2) - 0xDC00));
            i += 2;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            throw FileError(path, "its UTF-16 text holds a lone surrogate at byte " + std::to_string(i));
        } else {
            append_utf8(out, unit);
        }
    }
    if (i < bytes.size())
        throw FileError(path, "its UTF-16 text ends in half a character at byte " + std::to_string(i));
    text.assign(out);
    return true;
}

template bool decode_utf16_with_mark(const std::string&, std::string&);
template bool decode_utf16_with_mark(const std::string&, TextBuffer&);

std::optional<std::string> foreign_format(std::string_view head) {
    constexpr std::string_view kWorkbook = "an Excel workbook; save it as CSV or tab-separated text";
    if (head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06")) {
        // An .xlsx is a zip archive whose parts lie under xl/.
        if (head.find("xl/") != std::string_view::npos) return std::string(kWorkbook);
        return "a zip archive";
    }
    if (head.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        // A compound file: an .xls names its stream "Workbook" (or "Book"), in UTF-16.
        using namespace std::string_view_literals;
        if (head.find("W\0o\0r\0k\0b\0o\0o\0k\0"sv) != std::string_view::npos ||
            head.find("B\0o\0o\0k\0"sv) != std::string_view::npos)
            return std::string(kWorkbook);
        return std::nullopt;
    }
    // One that also ends with it is read as a Parquet table before this.
    if (head.starts_with("PAR1")) return "a Parquet file cut short (it does not end with PAR1)";
    if (head.starts_with("%PDF-")) return "a PDF";
    return std::nullopt;
}

void refuse_binary_table(const std::string& path, std::string_view head) {
    if (const auto what = foreign_format(head)) throw FileError::is_not_a_table(path, *what);
    if (is_utf16_without_mark(head)) throw FileError::is_not_a_table(path, "UTF-16 text without a byte-order mark");
    throw FileError(path, "holds NUL bytes; it is not a text table");
}

}  // namespace tabulome
