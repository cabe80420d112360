#pragma once
// What an input file holds before it is read as text: a table packed by gzip
// or zstd (unpacked as it is read, whatever its name), UTF-16 text, or a file
// of another kind that a user may pick by mistake (a workbook, a Parquet
// file, an archive, a PDF), which is refused with its name rather than as
// "binary".

#include <zlib.h>
#include <zstd.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tabulome {

class TableFile;

enum class Packing { none, gzip, zstd };

// From the file's first bytes: gzip (1F 8B, bgzip and several members
// included) or zstd (28 B5 2F FD).
Packing packing_of(std::string_view head);

// A packed table's text, unpacked piece by piece as it is asked for.
class PackedTableStream {
public:
    // `file` must outlive the stream.
    PackedTableStream(const TableFile& file, Packing packing);
    ~PackedTableStream();
    PackedTableStream(const PackedTableStream&) = delete;
    PackedTableStream& operator=(const PackedTableStream&) = delete;

    // Unpacks up to `room` bytes into `into`; returns how many, 0 only at the
    // end of the text. Throws FileError naming the table and the byte offset
    // of a broken or cut stream.
    std::size_t read(char* into, std::size_t room);

private:
    bool refill();  // the next chunk of the file; false at its end

    const TableFile& file_;
    Packing packing_;
    std::string input_;
    std::uint64_t offset_ = 0;  // of the chunk in input_
    std::size_t chunk_ = 0;
    bool at_end_ = false;
    bool output_held_ = false;  // the last call filled its room: text may wait inside
    std::unique_ptr<z_stream> gzip_;
    bool in_member_ = false;
    ZSTD_DCtx* zstd_ = nullptr;
    ZSTD_inBuffer zstd_input_{nullptr, 0, 0};
    std::size_t pending_ = 0;  // non-zero: a zstd frame is not finished
};

// Unpacks the whole file into `text` (a std::string or a TextBuffer).
// Throws FileError naming the table and the byte offset of a broken or cut
// stream, or when the unpacked text outgrows the memory the process may have.
template <class Bytes>
void unpack_table(const TableFile& file, Packing packing, Bytes& text);

// UTF-16 text with a byte-order mark (FF FE or FE FF): decodes it in place
// to UTF-8 without the mark and returns true; false for any other text.
// Throws FileError naming the byte offset of a broken sequence.
template <class Bytes>
bool decode_utf16_with_mark(const std::string& path, Bytes& text);

// What the file is when its first bytes say it is no text table: "an Excel
// workbook; save it as CSV or tab-separated text", "a Parquet file cut short", "a zip
// archive", "a PDF"; nothing for anything else.
std::optional<std::string> foreign_format(std::string_view head);

// Throws the FileError for a file that is no text table: named for what it is
// (foreign_format, or "UTF-16 text without a byte-order mark" when every
// other byte is NUL), else "holds NUL bytes; it is not a text table".
// `head` is the file's start, as much of it as is at hand.
[[noreturn]] void refuse_binary_table(const std::string& path, std::string_view head);

// Whether the start of a text is UTF-16 with a byte-order mark.
bool starts_with_utf16_mark(std::string_view head);

}  // namespace tabulome
