#include "output/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulome {

FdWriter::FdWriter(int fd, std::string label) : fd_(fd), label_(std::move(label)) { buffer_.reserve(kFlushSize); }

FdWriter::~FdWriter() = default;

void FdWriter::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(label_, std::strerror(errno));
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

namespace {

mode_t creation_mode(const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) return info.st_mode & 07777;  // keep the replaced file's mode
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
    struct stat info {};
    if (::stat(target_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) throw FileError(target_, "is a folder");
    const std::string folder = folder_of(target_);
    const auto slash = target_.find_last_of('/');
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    temporary_ = (folder == "/" ? std::string() : folder) + "/." + base + ".XXXXXX";
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        if (error == ENOENT) throw FileError(target_, "the folder " + folder + " does not exist");
        throw FileError(target_, std::strerror(error));
    }
    ::fchmod(fd_, creation_mode(target_));
    writer_ = std::make_unique<FdWriter>(fd_, target_);
}

AtomicFile::~AtomicFile() {
    writer_.reset();
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicFile::commit() {
    writer_->flush();
    if (::fsync(fd_) != 0) throw FileError(target_, std::strerror(errno));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw FileError(target_, std::strerror(errno));
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw FileError(target_, std::strerror(errno));
    temporary_.clear();
}

}  // namespace tabulome
