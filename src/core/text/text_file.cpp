#include "core/text/text_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/memory_limit.h"
#include "core/parquet/parquet_table.h"
#include "core/text/input_format.h"
#include "core/text/text_decoding.h"

namespace tabulome {

namespace {

// Mapped directly whatever its size: the block goes back to the system the
// moment it is released, even when a helper thread's heap would keep it.
char* map_block(std::size_t bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    if (bytes >= (4u << 20)) ::madvise(p, bytes, MADV_HUGEPAGE);  // a hint; ignored where huge pages are off
    return static_cast<char*>(p);
}

}  // namespace

TextBuffer::~TextBuffer() { release(); }

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void TextBuffer::resize(std::size_t size) {
    if (size > capacity_) {
        // Exactly the size asked for at first (a file's size); by half again
        // when a buffer outgrows itself (a file that grows while it is read).
        const std::size_t capacity = capacity_ == 0 ? size : std::max(size, capacity_ + capacity_ / 2);
        char* fresh = map_block(capacity);
        if (size_ > 0) std::memcpy(fresh, data_, size_);
        const std::size_t kept = size_;
        release();
        data_ = fresh;
        capacity_ = capacity;
        size_ = kept;
    }
    size_ = size;
}

void TextBuffer::assign(std::string_view text) {
    if (text.size() > capacity_) {
        size_ = 0;  // nothing to keep
        resize(text.size());
    }
    size_ = text.size();
    if (!text.empty()) std::memmove(data_, text.data(), text.size());
}

void TextBuffer::release() {
    if (data_) ::munmap(data_, capacity_);
    data_ = nullptr;
    size_ = capacity_ = 0;
}

namespace {

// Tables above this size are weighed against the memory before they are read.
constexpr std::uint64_t kLargeTable = 256u << 20;

FileVersion version_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
            static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

}  // namespace

std::string too_large_to_read_whole(std::uint64_t bytes) {
    return "holds " + byte_count_text(bytes) + ", more than this process can have in memory (" +
           byte_count_text(process_memory_limit()) + ")";
}

TableFile::TableFile(std::string path) : path_(std::move(path)) {
    // Opened without blocking, so that a FIFO without a writer cannot hang
    // the open; the checks below then refuse it before any read.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) throw FileError(path_, std::strerror(errno));
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        ::close(fd_);
        throw FileError(path_, std::strerror(error));
    }
    opened_ = version_of(info);
    std::string refusal;
    if (S_ISDIR(info.st_mode)) refusal = "is a folder, not a file";
    else if (!S_ISREG(info.st_mode)) refusal = "not a regular file";
    if (!refusal.empty()) {
        ::close(fd_);
        throw FileError(path_, refusal);
    }
}

TableFile::~TableFile() { ::close(fd_); }

std::size_t TableFile::read_at(std::uint64_t offset, char* into, std::size_t count) const {
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t n = ::pread(fd_, into + filled, count - filled, static_cast<off_t>(offset + filled));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(path_, std::strerror(errno));
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

std::optional<FileVersion> version_of_open(int fd) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return std::nullopt;
    return version_of(now);
}

void check_unchanged(int fd, const std::string& path, const FileVersion& opened) {
    if (version_of_open(fd) != opened) throw FileError::changed_while_read(path);
    // A new version renamed over the name leaves this descriptor on the old
    // file, unchanged: only the name tells.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || static_cast<std::uint64_t>(named.st_dev) != opened.device ||
        static_cast<std::uint64_t>(named.st_ino) != opened.inode)
        throw FileError::changed_while_read(path);
}

void TableFile::check_unchanged() const { tabulome::check_unchanged(fd_, path_, opened_); }

namespace {

// Reads the whole file into `bytes` (a string or a TextBuffer), ends it at
// the first Ctrl+Z and refuses NUL bytes and a file that changed meanwhile.
template <class Bytes>
void read_bytes(const std::string& path, Bytes& bytes, bool* parquet = nullptr) {
    const TableFile file(path);
    char magic[4] = {};
    const std::string_view head(magic, file.read_at(0, magic, sizeof magic));
    if (parquet && file.size() >= 8) {
        char tail[4] = {};
        if (ParquetTable::looks_like_parquet(head, std::string_view(tail, file.read_at(file.size() - 4, tail, 4)))) {
            *parquet = true;
            return;
        }
    }
    // Read whole, a table must fit in memory; one read in pieces never is.
    if (file.size() > kLargeTable && file.size() > process_memory_limit())
        throw FileError(path, too_large_to_read_whole(file.size()));
    try {
        const Packing packing = packing_of(head);
        if (packing != Packing::none) {
            unpack_table(file, packing, bytes);
        } else {
            bytes.resize(static_cast<std::size_t>(file.size()));
            if (file.read_at(0, bytes.data(), bytes.size()) < bytes.size())
                throw FileError::changed_while_read(path);  // it shrank
        }
        file.check_unchanged();
        if (bytes.size() == 0) return;  // an empty buffer may have no memory at all

        // A workbook's or an archive's first bytes name it before the Ctrl+Z
        // rule could cut them off.
        const auto head = [&] { return std::string_view(bytes.data(), std::min<std::size_t>(bytes.size(), 1u << 16)); };
        if (const auto what = foreign_format(head())) throw FileError::is_not_a_table(path, *what);
        decode_utf16_with_mark(path, bytes);
        if (const void* eof = std::memchr(bytes.data(), '\x1A', bytes.size()))
            bytes.resize(static_cast<std::size_t>(static_cast<const char*>(eof) - bytes.data()));
        if (std::memchr(bytes.data(), '\0', bytes.size())) refuse_binary_table(path, head());
    } catch (const std::bad_alloc&) {
        throw FileError(path, out_of_memory_message("reading its " + byte_count_text(file.size())));
    }
}

}  // namespace

std::string read_text_file(const std::string& path) {
    std::string text;
    read_text_file(path, text);
    return text;
}

std::size_t read_text_file(const std::string& path, std::string& bytes) {
    read_bytes(path, bytes);
    try {
        return decode_input_text(bytes);
    } catch (const std::bad_alloc&) {
        throw FileError(path, out_of_memory_message("reading its " + byte_count_text(bytes.size())));
    }
}

std::size_t read_text_file(const std::string& path, TextBuffer& bytes, bool* parquet) {
    read_bytes(path, bytes, parquet);
    if (parquet && *parquet) return std::string_view::npos;
    // The decoding of decode_input_text, without copying a text that is UTF-8.
    const std::size_t bad = first_invalid_utf8(bytes.view());
    try {
        if (bad == std::string_view::npos) {
            if (bytes.view().starts_with("\xEF\xBB\xBF")) bytes.assign(bytes.view().substr(3));
        } else {
            bytes.assign(windows1252_to_utf8(bytes.view()));
        }
    } catch (const std::bad_alloc&) {
        throw FileError(path, out_of_memory_message("reading its " + byte_count_text(bytes.size())));
    }
    return bad;
}

std::string read_first_line(const std::string& path) {
    constexpr std::size_t kChunk = 1u << 20;
    std::string line;
    {
        const TableFile file(path);
        std::string chunk(kChunk, '\0');
        bool line_done = false;
        for (std::uint64_t offset = 0;; offset += kChunk) {
            const std::size_t n = file.read_at(offset, chunk.data(), kChunk);
            std::string_view part(chunk.data(), n);
            bool at_end = n < kChunk;
            if (const std::size_t eof = part.find('\x1A'); eof != std::string_view::npos) {
                part = part.substr(0, eof);
                at_end = true;
            }
            // Packed or UTF-16 text, and a file that is no table, are told
            // apart only by reading it whole.
            if (offset == 0 &&
                (packing_of(part) != Packing::none || starts_with_utf16_mark(part) || foreign_format(part)))
                break;
            if (part.find('\0') != std::string_view::npos) refuse_binary_table(path, part);
            if (!line_done) {
                const std::size_t lf = part.find('\n');
                line.append(part.substr(0, lf));
                line_done = lf != std::string_view::npos;
                // A line that is not ASCII may be read as Windows-1252, which
                // the whole file decides: that rare case reads it whole.
                if (std::any_of(line.begin(), line.end(), [](char ch) { return ch & 0x80; })) {
                    line.clear();
                    break;
                }
            }
            if (at_end) {
                file.check_unchanged();
                if (!line_done && lines_end_in_cr_only(line)) throw FileError(path, cr_only_lines_reason());
                std::erase(line, '\r');  // carriage returns are never part of a line
                return line;
            }
        }
    }
    const std::string text = read_text_file(path);
    if (lines_end_in_cr_only(text)) throw FileError(path, cr_only_lines_reason());
    line = text.substr(0, text.find('\n'));
    std::erase(line, '\r');
    return line;
}

bool lines_end_in_cr_only(std::string_view text) {
    if (text.find('\n') != std::string_view::npos) return false;
    const std::size_t last_text = text.find_last_not_of('\r');
    return last_text != std::string_view::npos && text.find('\r') < last_text;
}

std::string cr_only_lines_reason() {
    return "its lines end in CR only (old Mac line ends); save it with LF or CR LF line ends";
}

std::string cr_only_lines_message(std::string_view path) { return std::string(path) + ": " + cr_only_lines_reason(); }

std::string windows1252_message(std::string_view path, std::size_t offset) {
    return "File " + std::string(path) + " is not valid UTF-8 (first bad byte at offset " + std::to_string(offset) +
           "); it was read as Windows-1252.";
}

std::vector<std::string> split_lines(std::string_view text) {
    std::string copy(text);
    std::vector<std::string> lines;
    for_each_line(copy, [&](std::span<char> line) { lines.emplace_back(line.data(), line.size()); });
    return lines;
}

}  // namespace tabulome
