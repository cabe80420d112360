#include "core/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace tabulome {

namespace {

// Where a path leads: a file that exists, known by device and inode, or the
// absolute name a new file would get.
struct Place {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;

    bool operator==(const Place& other) const {
        if (exists != other.exists) return false;
        return exists ? device == other.device && inode == other.inode : name == other.name;
    }
};

std::string folder_part(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_part(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Place place_of(const std::string& path) {
    // A link in the last part is followed, as the writer follows it: a
    // dangling link names the file it would create.
    std::string followed = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(followed.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(followed.c_str(), buffer, sizeof buffer);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) break;
        std::string next(buffer, static_cast<std::size_t>(n));
        followed = next.starts_with('/') ? next : folder_part(followed) + "/" + next;
    }
    Place place;
    struct stat info {};
    if (::stat(followed.c_str(), &info) == 0) {
        place.exists = true;
        place.device = info.st_dev;
        place.inode = info.st_ino;
        return place;
    }
    // Not there yet: "m.csv", "./m.csv" and "$PWD/m.csv" all become one name.
    if (char* folder = ::realpath(folder_part(followed).c_str(), nullptr)) {
        const std::string resolved(folder);
        std::free(folder);
        place.name = (resolved == "/" ? "" : resolved) + "/" + last_part(followed);
        return place;
    }
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(followed, ec);
    place.name = (ec ? std::filesystem::path(followed) : absolute).lexically_normal().string();
    return place;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) { return place_of(a) == place_of(b); }

std::optional<std::string> input_overwritten_by(const std::string& output, const std::vector<std::string>& inputs) {
    const Place target = place_of(output);
    if (!target.exists) return std::nullopt;  // the inputs were read, so they exist
    for (const std::string& input : inputs)
        if (place_of(input) == target) return input;
    return std::nullopt;
}

std::string overwrite_input_message(const std::string& input) {
    return "refusing to overwrite the input table " + input;
}

}  // namespace tabulome
