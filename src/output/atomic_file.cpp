#include "output/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace tabulome {

namespace {

WriteCall g_write_call = ::write;

// The replaceable outputs being written, for abandon_unfinished_outputs(); the
// lock also covers every change of their temporary files' names.
std::mutex g_pending_mutex;
std::vector<AtomicFile*> g_pending;
bool g_unnamed_allowed = true;

// The answers of a file system or kernel without unnamed files.
bool unnamed_refused(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

// A temporary file's name in `folder`, short whatever the target's length
// (a name of NAME_MAX bytes stays writable); its last six characters are for
// mkostemp or fill_random.
std::string temporary_name(const std::string& folder) {
    return (folder == "/" ? std::string() : folder) + "/.tabulome-XXXXXX";
}

void fill_random(std::string& name) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        static std::atomic<unsigned> counter{0};
        const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + counter++ * 40503u;
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        name[name.size() - sizeof bytes + i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
}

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
    std::string path;       // the last link's target, or the path itself
    std::optional<int> fd;  // a descriptor named on the way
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
        // Replacing takes only the folder's permission, but a file the user
        // may not write is not theirs to replace: the shell's redirection
        // refuses it too (and, as there, root may).
        if (::faccessat(AT_FDCWD, resolved.path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
            throw WriteProtectedError(target_);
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
    folder_ = folder_of(replaced_);
    struct stat old {};
    const bool replacing = ::stat(replaced_.c_str(), &old) == 0;
    int error = 0;
    {
        // Created and registered in one step: an interruption finds every
        // named temporary file in the registry.
        const std::lock_guard lock(g_pending_mutex);
        // The file is named at the commit through /proc/self/fd (AT_EMPTY_PATH
        // needs a privilege): without /proc it is named from the start.
        if (g_unnamed_allowed && ::access("/proc/self/fd", X_OK) == 0) {
            fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (fd_ >= 0) unnamed_ = true;
            else if (!unnamed_refused(errno)) error = errno;
        }
        if (fd_ < 0 && error == 0) {
            std::string name = temporary_name(folder_);
            fd_ = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd_ >= 0) temporary_ = std::move(name);
            else error = errno;
        }
        if (fd_ >= 0) g_pending.push_back(this);
    }
    if (fd_ < 0) {
        if (error == ENOENT) throw FileError(target_, "the folder " + folder_ + " does not exist");
        if (error == EACCES || error == EPERM)
            throw FileError(target_, std::string(replacing ? "cannot replace it" : "cannot create it") +
                                         ", the folder " + folder_ + " is not writable");
        throw FileError(target_, std::strerror(error));
    }
    if (replacing) {
        // The new file takes the place of the old one with its mode, and as
        // root with its owner and group (nobody else may give files away).
        if (::geteuid() == 0) (void)::fchown(fd_, old.st_uid, old.st_gid);
        ::fchmod(fd_, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
    try {
        writer_ = std::make_unique<FdWriter>(fd_, target_);
    } catch (...) {
        // The constructor fails: no destructor will run.
        ::close(fd_);
        const std::lock_guard lock(g_pending_mutex);
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
        std::erase(g_pending, this);
        throw;
    }
    writer_->start_writeback_as_written();
}

AtomicFile::~AtomicFile() {
    writer_.reset();
    if (fd_ >= 0) ::close(fd_);
    if (direct_) return;
    const std::lock_guard lock(g_pending_mutex);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    std::erase(g_pending, this);
}

void AtomicFile::finish() {
    writer_->flush();
    if (direct_) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw FileError(target_, std::strerror(errno));
    } else if (::fsync(fd_) != 0) {
        throw FileError(target_, std::strerror(errno));
    }
}

void AtomicFile::link_unnamed() {
    // The whole file gets a short name of its own beside the target (a name
    // that is taken is tried again with another), then is renamed over it.
    const std::string fd_path = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporary_name(folder_);
        fill_random(name);
        int result = ::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        if (result != 0 && errno == ENOENT) result = ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
        if (result == 0) {
            temporary_ = std::move(name);
            return;
        }
        if (errno != EEXIST) throw FileError(target_, std::strerror(errno));
    }
    throw FileError(target_, std::strerror(EEXIST));
}

void AtomicFile::put_in_place() {
    if (direct_) return;
    if (::rename(temporary_.c_str(), replaced_.c_str()) != 0) throw FileError(target_, std::strerror(errno));
    temporary_.clear();
}

ReplacedFile::~ReplacedFile() {
    if (handle_ >= 0) ::close(handle_);
}

ReplacedFile AtomicFile::commit_holding_replaced() {
    // A handle that opens nothing (O_PATH): no FIFO or device is touched,
    // and none is replaced anyway.
    ReplacedFile old;
    if (!direct_) old = ReplacedFile(::open(replaced_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    commit();
    return old;
}

void AtomicFile::commit_together(const std::vector<AtomicFile*>& files) {
    for (AtomicFile* file : files) file->finish();
    // Names are given and files moved under the registry's lock: an
    // interruption sees either every output still unfinished or every one in
    // place, and removes no file it would then call unchanged.
    const std::lock_guard lock(g_pending_mutex);
    for (AtomicFile* file : files) {
        if (file->direct_) continue;
        if (file->unnamed_) file->link_unnamed();
        const int fd = file->fd_;
        file->fd_ = -1;
        if (::close(fd) != 0) throw FileError(file->target_, std::strerror(errno));
    }
    for (AtomicFile* file : files) {
        file->put_in_place();
        std::erase(g_pending, file);
    }
}

std::vector<std::string> abandon_unfinished_outputs() {
    std::unique_lock lock(g_pending_mutex);
    std::vector<std::string> targets;
    for (AtomicFile* file : g_pending) {
        if (!file->temporary_.empty()) ::unlink(file->temporary_.c_str());
        targets.push_back(file->target_);
    }
    // The lock stays taken: no output is put in place before the process ends.
    lock.release();
    return targets;
}

void set_unnamed_temporaries(bool allowed) {
    const std::lock_guard lock(g_pending_mutex);
    g_unnamed_allowed = allowed;
}

}  // namespace tabulome
