#include "core/text/input_format.h"

#include <zlib.h>
#include <zstd.h>
#include <algorithm>
#include <memory>

#include "core/file_error.h"
#include "core/memory_limit.h"
#include "core/text/text_decoding.h"
#include "core/text/text_file.h"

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

PackedTableStream::PackedTableStream(const TableFile& file, Packing packing)
    : file_(file),
      packing_(packing),
      input_(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), kInputChunk)) + 1, '\0') {
    if (packing_ == Packing::gzip) {
        gzip_ = std::make_unique<z_stream>();
        // 16: a gzip wrapper. Members follow one another; each is unpacked in turn.
        if (inflateInit2(gzip_.get(), 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
    } else if (packing_ == Packing::zstd) {
        zstd_ = ZSTD_createDStream();
        if (!zstd_) throw std::bad_alloc();
    }
}

PackedTableStream::~PackedTableStream() {
    if (gzip_) inflateEnd(gzip_.get());
    if (zstd_) ZSTD_freeDStream(zstd_);
}

bool PackedTableStream::refill() {
    offset_ += chunk_;
    chunk_ = at_end_ ? 0 : file_.read_at(offset_, input_.data(), input_.size());
    at_end_ = chunk_ == 0;
    return !at_end_;
}

std::size_t PackedTableStream::read(char* into, std::size_t room) {
    room = std::min<std::size_t>(room, 1u << 30);
    std::size_t produced = 0;
    if (packing_ == Packing::gzip) {
        z_stream& z = *gzip_;
        while (produced < room) {
            // A full output may leave text inside zlib: it comes out without more input.
            if (z.avail_in == 0 && !output_held_) {
                if (!refill()) break;
                z.next_in = reinterpret_cast<Bytef*>(input_.data());
                z.avail_in = static_cast<uInt>(chunk_);
            }
            z.next_out = reinterpret_cast<Bytef*>(into + produced);
            z.avail_out = static_cast<uInt>(room - produced);
            const uInt before_in = z.avail_in, before_out = z.avail_out;
            const int status = inflate(&z, Z_NO_FLUSH);
            produced += before_out - z.avail_out;
            output_held_ = z.avail_out == 0;
            const std::uint64_t at = offset_ + (chunk_ - z.avail_in);
            if (status == Z_STREAM_END) {
                in_member_ = false;
                inflateReset(&z);
            } else if (status == Z_OK) {
                in_member_ = in_member_ || z.avail_in != before_in || z.avail_out != before_out;
            } else if (status == Z_MEM_ERROR) {
                throw std::bad_alloc();
            } else if (status == Z_BUF_ERROR) {
                output_held_ = false;  // nothing more without input
            } else {
                throw FileError(file_.path(), broken_at("gzip", at, z.msg ? z.msg : "unreadable data"));
            }
        }
        if (produced == 0 && at_end_ && in_member_) throw FileError(file_.path(), cut_short_at("gzip", offset_));
        return produced;
    }
    while (produced < room) {
        if (zstd_input_.pos == zstd_input_.size && !output_held_) {
            if (!refill()) break;
            zstd_input_ = {input_.data(), chunk_, 0};
        }
        ZSTD_outBuffer out{into + produced, room - produced, 0};
        pending_ = ZSTD_decompressStream(zstd_, &out, &zstd_input_);
        produced += out.pos;
        if (ZSTD_isError(pending_))
            throw FileError(file_.path(), broken_at("zstd", offset_ + zstd_input_.pos, ZSTD_getErrorName(pending_)));
        // A full output may leave text inside the decoder, unless its frame
        // is done (a call without input would then wait for another frame).
        output_held_ = out.pos == out.size && pending_ != 0;
    }
    if (produced == 0 && at_end_ && pending_ != 0) throw FileError(file_.path(), cut_short_at("zstd", offset_));
    return produced;
}

template <class Bytes>
void unpack_table(const TableFile& file, Packing packing, Bytes& text) {
    text.resize(0);
    if (packing == Packing::none) return;
    PackedTableStream stream(file, packing);
    std::size_t used = 0;
    for (;;) {
        make_room(file, text, used);
        const std::size_t n = stream.read(text.data() + used, text.size() - used);
        if (n == 0) break;
        used += n;
    }
    text.resize(used);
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
