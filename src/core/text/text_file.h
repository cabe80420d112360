#pragma once
// Reading an input table: the whole file at once, decoded to UTF-8, then line
// by line with the line rules of the instrument's text files.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file_error.h"

namespace tabulome {

// A file's text that keeps its memory from file to file. Unlike a string it
// never zeroes what is about to be read over, and a large block is mapped with
// huge pages where the kernel offers them: a table of hundreds of megabytes
// then costs a few hundred page faults instead of a hundred thousand.
class TextBuffer {
public:
    TextBuffer() = default;
    ~TextBuffer();
    TextBuffer(TextBuffer&& other) noexcept;
    TextBuffer& operator=(TextBuffer&& other) noexcept;
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_, size_}; }
    std::span<char> span() { return {data_, size_}; }

    // The first min(old, new) bytes are kept; bytes beyond them are undefined
    // until written.
    void resize(std::size_t size);
    void assign(std::string_view text);
    // Gives the memory back (after a table far larger than the usual ones).
    void release();

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// What tells one version of a file from another: the file it is (device and
// inode), its size and its modification time.
struct FileVersion {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified_seconds = 0, modified_nanoseconds = 0;
    bool operator==(const FileVersion&) const = default;
};

// The version of the file open as `fd`; nothing when it cannot be told.
std::optional<FileVersion> version_of_open(int fd);

// Throws FileError::changed_while_read when the file open as `fd` is no
// longer `opened` (its size or modification time differ), or when `path`
// now leads to another file (one renamed over it).
void check_unchanged(int fd, const std::string& path, const FileVersion& opened);

// An input table opened once. Every read of it, whole or in pieces, goes
// through this one descriptor: a new version renamed over the name meanwhile
// is never mixed in, and check_unchanged() tells at the end whether the
// table changed while it was read.
class TableFile {
public:
    // Throws FileError when it cannot be opened or is no regular file
    // (checked before any read that could block: a FIFO or a device). Its
    // size is no matter here: a table read in pieces may be larger than the
    // memory.
    explicit TableFile(std::string path);
    ~TableFile();
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    const std::string& path() const { return path_; }
    const FileVersion& version() const { return opened_; }  // as it was opened
    std::uint64_t size() const { return opened_.size; }
    // Reads up to `count` bytes from `offset`; fewer only at the end of the
    // file. Throws FileError on a read error.
    std::size_t read_at(std::uint64_t offset, char* into, std::size_t count) const;
    // Throws FileError::changed_while_read when the descriptor's size or
    // modification time differ from the opening, or when the name now leads
    // to another file (one renamed over it).
    void check_unchanged() const;

private:
    std::string path_;
    int fd_ = -1;
    FileVersion opened_;
};

// "holds N bytes (…), more than this process can have in memory (…)": a
// table that only reading it whole could handle.
std::string too_large_to_read_whole(std::uint64_t bytes);

// Reads the file, ends it at the first Ctrl+Z (code 26) and decodes it
// (decode_input_text). Throws FileError when it is no regular file (checked
// before a read that could block: a FIFO or a device), cannot be read, is
// larger than the memory can hold, holds NUL bytes (a binary file, not a
// table) or changed while it was read.
std::string read_text_file(const std::string& path);
// The same into a buffer that keeps its memory from file to file. Returns the
// offset of the first byte that was not UTF-8 (the text was then read as
// Windows-1252), or npos.
std::size_t read_text_file(const std::string& path, std::string& text);
// With `parquet`, a file that starts and ends with "PAR1" is left unread and
// *parquet set, so that a caller taking either kind opens a file once.
std::size_t read_text_file(const std::string& path, TextBuffer& text, bool* parquet = nullptr);

// The first line of the text read_text_file gives (carriage returns removed),
// with the same failures, without holding the whole file when its first line
// is ASCII: only the rest's NUL bytes and Ctrl+Z matter then. A table whose
// lines end in CR only has no first line to give: FileError says so.
std::string read_first_line(const std::string& path);

// Whether a text's lines end in a carriage return alone (old Mac files): no
// line feed at all, and a carriage return with more text after it. The line
// rule above reads such a text as one line.
bool lines_end_in_cr_only(std::string_view text);

// "its lines end in CR only (old Mac line ends); save it with LF or CR LF line ends"
std::string cr_only_lines_reason();
// The same after "FILE: ", as a warning.
std::string cr_only_lines_message(std::string_view path);

// The warning for a table read as Windows-1252.
std::string windows1252_message(std::string_view path, std::size_t offset);

// Calls on_line(std::span<char>) for every line of the text, in order. A line
// ends at a line feed; carriage returns are not part of a line's text. A final
// line feed starts no further line, but an empty last line counts; an empty
// text is one empty line. The callee may change the bytes of its line.
template <class OnLine>
void for_each_line(std::span<char> text, OnLine&& on_line) {
    char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t pos = 0;
    for (;;) {
        const void* lf = size > pos ? std::memchr(data + pos, '\n', size - pos) : nullptr;
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
        std::size_t length = end - pos;
        char* line = data + pos;
        if (length > 0 && line[length - 1] == '\r') --length;  // the CRLF of Windows tables
        if (length > 0 && std::memchr(line, '\r', length)) {
            std::size_t out = 0;
            for (std::size_t i = 0; i < length; ++i)
                if (line[i] != '\r') line[out++] = line[i];
            length = out;
        }
        on_line(std::span<char>(line, length));
        if (!lf) return;
        pos = end + 1;
        if (pos == size) return;
    }
}

template <class OnLine>
void for_each_line(std::string& text, OnLine&& on_line) {
    for_each_line(std::span<char>(text.data(), text.size()), std::forward<OnLine>(on_line));
}

// The lines of a text as separate strings (for the header and for tests).
std::vector<std::string> split_lines(std::string_view text);

}  // namespace tabulome
