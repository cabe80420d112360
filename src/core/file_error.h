#pragma once

#include <stdexcept>
#include <string>

namespace tabulome {

// A file that cannot be read or written; what() names the file and the reason.
class FileError : public std::runtime_error {
public:
    FileError(std::string path, std::string reason)
        : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {}
    // A table that another program replaced or changed while it was read:
    // "FILE changed while it was read". Its result would mix two versions.
    static FileError changed_while_read(std::string path) {
        return FileError(std::move(path), "changed while it was read", " ");
    }
    // A file that is something other than a text table: "FILE is WHAT".
    static FileError is_not_a_table(std::string path, std::string what) {
        return FileError(std::move(path), std::move(what), " is ");
    }
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    FileError(std::string path, std::string reason, const char* between)
        : std::runtime_error(path + between + reason), path_(std::move(path)), reason_(std::move(reason)) {}
    std::string path_;
    std::string reason_;
};

}  // namespace tabulome
