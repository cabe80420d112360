#pragma once
// Writing a file so that it is never half-written: the text goes to a
// temporary file in the target's folder, which replaces the target only once
// everything is written. On any error the old file stays as it was. Where the
// file system allows it the temporary file has no name until it is complete
// (O_TMPFILE), so that even a killed process leaves nothing behind; elsewhere
// it has a short name of its own, never derived from the target's, so that
// every legal target name can be written.
//
// A target that is no regular file (a device, a FIFO, a terminal, standard
// output) cannot be replaced; it is written straight into. A symbolic link
// stays: the file it points to is the one replaced.

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file_error.h"

namespace tabulome {

// The folder part of a path ("." for a bare name), where temporary files go.
std::string folder_of(const std::string& path);

// The call that writes bytes to a file descriptor: ::write, unless a test has
// put one in its place that fails as a full disk does. Returns the previous one.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);
WriteCall set_write_call(WriteCall call);

// Buffered writing to a file descriptor; throws FileError naming `label`.
class FdWriter {
public:
    FdWriter(int fd, std::string label);
    ~FdWriter();
    FdWriter(const FdWriter&) = delete;
    FdWriter& operator=(const FdWriter&) = delete;

    void append(std::string_view bytes) {
        if (buffer_.size() + bytes.size() > kFlushSize) flush_buffer(bytes);
        else buffer_.append(bytes);
    }
    void append(char ch) {
        if (buffer_.size() >= kFlushSize) flush();
        buffer_.push_back(ch);
    }
    void flush();
    // For a new regular file: the kernel is asked to start writing each piece
    // to disk as soon as it is written.
    void start_writeback_as_written() { writeback_ = true; }

private:
    static constexpr std::size_t kFlushSize = 1 << 20;
    void flush_buffer(std::string_view more);
    void write_all(std::string_view bytes);

    int fd_;
    std::string label_;
    std::string buffer_;
    bool writeback_ = false;
    std::uint64_t written_ = 0;
};

// A regular file the user may not write to ("FILE is write-protected"); the
// shell refuses to redirect onto it, and so does every export.
class WriteProtectedError : public FileError {
public:
    explicit WriteProtectedError(const std::string& path)
        : FileError(path, "is write-protected"), text_(path + " is write-protected") {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// The file a commit replaced, held from just before the move until this
// goes: only then are its blocks freed, which for a large file takes a while
// (a quarter of a second for 300 MB here), so that a window can let it go on
// another thread.
class ReplacedFile {
public:
    ReplacedFile() = default;
    explicit ReplacedFile(int handle) : handle_(handle) {}
    ReplacedFile(ReplacedFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
    ReplacedFile& operator=(ReplacedFile&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~ReplacedFile();
    // A handle (O_PATH) to the old file, or -1 when none was replaced.
    int handle() const { return handle_; }

private:
    int handle_ = -1;
};

class AtomicFile;
std::vector<std::string> abandon_unfinished_outputs();

class AtomicFile {
public:
    // Creates the temporary file, or opens a target that is no regular file;
    // throws FileError when the folder does not exist or cannot be written,
    // when the target is a folder, or WriteProtectedError when the user may
    // not write the target.
    explicit AtomicFile(std::string target);
    // Removes the temporary file unless commit() succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    FdWriter& writer() { return *writer_; }
    // As the caller named it, for messages.
    const std::string& target() const { return target_; }
    // Flushes, syncs and closes the temporary file and moves it over the
    // target (or flushes and closes a target written straight into); throws
    // FileError.
    void commit() { commit_together({this}); }
    // The same, with the replaced file held by what it returns.
    ReplacedFile commit_holding_replaced();

    // Several outputs of one run, all or none: each is flushed and synced
    // first, and only when all are whole are they moved over their targets.
    // On a failure before that, every old file stays.
    static void commit_together(const std::vector<AtomicFile*>& files);

private:
    void open_temporary(const std::string& replaced);
    void open_directly(const std::string& path);
    void finish();
    void link_unnamed();
    void put_in_place();
    friend std::vector<std::string> abandon_unfinished_outputs();

    std::string target_;     // as the caller named it, for messages
    std::string replaced_;   // the file the temporary file is renamed onto
    std::string folder_;     // replaced_'s folder
    std::string temporary_;  // the temporary file's name; empty while it has none
    int fd_ = -1;
    bool direct_ = false;
    bool unnamed_ = false;  // created with O_TMPFILE: no name until linked
    std::unique_ptr<FdWriter> writer_;
};

// The outputs being written when the process is told to stop: removes their
// temporary files and keeps every output from being put in place from now
// on, as the process is about to end. Returns the targets, as named by their
// writers. Safe to call from any thread while others write.
std::vector<std::string> abandon_unfinished_outputs();

// For tests: false makes every temporary file a named one, as on a file
// system that refuses unnamed files (O_TMPFILE).
void set_unnamed_temporaries(bool allowed);

}  // namespace tabulome
