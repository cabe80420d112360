#include "output/atomic_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulome {

namespace {

WriteCall g_write_call = ::write;

// The descriptor that a path names outright: standard output and error and
// their /dev/fd and /proc/self/fd forms. Opening them anew would reopen the
// file behind them from its start, or replace it; they are written through
// the descriptor itself.
std::optional<int> named_descriptor(std::string_view path) {
    if (path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
        if (!path.starts_with(prefix)) continue;
        const std::string_view digits = path.substr(prefix.size());
        int fd = -1;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
        if (ec == std::errc() && end == digits.data() + digits.size() && fd >= 0) return fd;
    }
    return std::nullopt;
}

struct Resolved {
    std::string path;         // the last link's target, or the path itself
    std::optional<int> fd;    // a descriptor named on the way
};

// Follows symbolic links of the last component, so that a link stays a link
// and the file it points to is the one written.
Resolved resolve_links(const std::string& target) {
    Resolved resolved{target, named_descriptor(target)};
    for (int hops = 0; hops < 40 && !resolved.fd; ++hops) {
        struct stat info {};
        if (::lstat(resolved.path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return resolved;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(resolved.path.c_str(), buffer, sizeof buffer);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) throw FileError(target, std::strerror(errno));
        std::string next(buffer, static_cast<std::size_t>(n));
        if (!next.starts_with('/')) next = folder_of(resolved.path) + "/" + next;
        resolved.path = next;
        resolved.fd = named_descriptor(next);
    }
    if (!resolved.fd) throw FileError(target, std::strerror(ELOOP));
    return resolved;
}

}  // namespace

WriteCall set_write_call(WriteCall call) {
    const WriteCall previous = g_write_call;
    g_write_call = call ? call : ::write;
    return previous;
}

FdWriter::FdWriter(int fd, std::string label) : fd_(fd), label_(std::move(label)) { buffer_.reserve(kFlushSize); }

FdWriter::~FdWriter() = default;

void FdWriter::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = g_write_call(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(label_, std::strerror(errno));
        }
        if (n == 0) throw FileError(label_, std::strerror(ENOSPC));  // no progress: never spin
        if (writeback_) {
            // A hint only: the disk starts on what is written, so that the
            // fsync before the rename has little left to wait for. Its errors
            // are the fsync's to report.
            (void)::sync_file_range(fd_, static_cast<off_t>(written_), n, SYNC_FILE_RANGE_WRITE);
            written_ += static_cast<std::uint64_t>(n);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void FdWriter::flush_buffer(std::string_view more) {
    flush();
    if (more.size() > kFlushSize) write_all(more);
    else buffer_.append(more);
}

void FdWriter::flush() {
    write_all(buffer_);
    buffer_.clear();
}

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
    const Resolved resolved = resolve_links(target_);
    if (resolved.fd) {
        fd_ = ::fcntl(*resolved.fd, F_DUPFD_CLOEXEC, 3);
        if (fd_ < 0) throw FileError(target_, std::strerror(errno));
        direct_ = true;
        writer_ = std::make_unique<FdWriter>(fd_, target_);
        return;
    }
    struct stat info {};
    if (::stat(resolved.path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) throw FileError(target_, "is a folder");
        if (!S_ISREG(info.st_mode)) {
            open_directly(resolved.path);
            return;
        }
    }
    open_temporary(resolved.path);
}

void AtomicFile::open_directly(const std::string& path) {
    // A device or FIFO: nothing to rename, and no regular file may take its place.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw FileError(target_, std::strerror(errno));
    direct_ = true;
    writer_ = std::make_unique<FdWriter>(fd_, target_);
}

void AtomicFile::open_temporary(const std::string& replaced) {
    replaced_ = replaced;
    const std::string folder = folder_of(replaced_);
    const auto slash = replaced_.find_last_of('/');
    const std::string base = slash == std::string::npos ? replaced_ : replaced_.substr(slash + 1);
    temporary_ = (folder == "/" ? std::string() : folder) + "/." + base + ".XXXXXX";
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        if (error == ENOENT) throw FileError(target_, "the folder " + folder + " does not exist");
        throw FileError(target_, std::strerror(error));
    }
    struct stat info {};
    if (::stat(replaced_.c_str(), &info) == 0) {
        // The new file takes the place of the old one with its mode, and as
        // root with its owner and group (nobody else may give files away).
        if (::geteuid() == 0) (void)::fchown(fd_, info.st_uid, info.st_gid);
        ::fchmod(fd_, info.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
    writer_ = std::make_unique<FdWriter>(fd_, target_);
    writer_->start_writeback_as_written();
}

AtomicFile::~AtomicFile() {
    writer_.reset();
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicFile::commit() {
    writer_->flush();
    if (!direct_ && ::fsync(fd_) != 0) throw FileError(target_, std::strerror(errno));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw FileError(target_, std::strerror(errno));
    if (direct_) return;
    if (::rename(temporary_.c_str(), replaced_.c_str()) != 0) throw FileError(target_, std::strerror(errno));
    temporary_.clear();
}

}  // namespace tabulome
