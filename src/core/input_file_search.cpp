#include "core/input_file_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <utility>

#include "core/glob_match.h"
#include "core/identifier_rule.h"
#include "core/text/text_decoding.h"

namespace tabulome {

namespace {

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

int compare_natural(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && is_digit(a[ei])) ++ei;
            while (ej < b.size() && is_digit(b[ej])) ++ej;
            std::string_view ra = a.substr(i, ei - i), rb = b.substr(j, ej - j);
            ra.remove_prefix(std::min(ra.find_first_not_of('0'), ra.size()));
            rb.remove_prefix(std::min(rb.find_first_not_of('0'), rb.size()));
            if (ra.size() != rb.size()) return ra.size() < rb.size() ? -1 : 1;
            if (const int c = ra.compare(rb); c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const auto ca = static_cast<unsigned char>(fold_ascii(a[i]));
        const auto cb = static_cast<unsigned char>(fold_ascii(b[j]));
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    const std::size_t rest_a = a.size() - i, rest_b = b.size() - j;
    if (rest_a != rest_b) return rest_a < rest_b ? -1 : 1;
    return 0;
}

struct Entry {
    std::string name;
    enum Kind { file, folder, special } kind;
};

// A folder as the file system knows it, however it was reached.
using FolderIdentity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

// The entries of one folder in natural order, links followed. Nothing when
// the folder was searched before (reached again through a link). `error`
// gets the first error that kept the folder, or some of it, from being read.
std::vector<Entry> list_folder(const std::string& folder, std::set<FolderIdentity>& searched, int& error) {
    std::vector<Entry> entries;
    error = 0;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return entries;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errno;
        ::close(fd);
        return entries;
    }
    if (!searched.insert({static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)}).second) {
        ::close(fd);
        return entries;
    }
    DIR* const dir = ::fdopendir(fd);
    if (!dir) {
        error = errno;
        ::close(fd);
        return entries;
    }
    for (;;) {
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (!d) {
            if (errno != 0) error = errno;
            break;
        }
        const std::string_view name = d->d_name;
        if (name == "." || name == "..") continue;
        struct stat entry {};
        if (::fstatat(::dirfd(dir), d->d_name, &entry, 0) != 0) {
            // A broken link or one that leads round in itself names nothing.
            if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR && error == 0) error = errno;
            continue;
        }
        const Entry::Kind kind = S_ISREG(entry.st_mode)   ? Entry::file
                                 : S_ISDIR(entry.st_mode) ? Entry::folder
                                                          : Entry::special;
        entries.push_back({std::string(name), kind});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& x, const Entry& y) { return natural_less(x.name, y.name); });
    return entries;
}

std::string folder_prefix(const std::string& folder) { return folder.ends_with('/') ? folder : folder + '/'; }

// Walks the tree under `folder` in the search's order, handing `take` each
// entry that is no folder, with the path of the folder that holds it and a
// '/' after it. `warnings`, when given, names each folder that could not be
// read, or not wholly.
template <typename Take>
void walk_tree(const std::string& folder, Take&& take, std::vector<std::string>* warnings) {
    if (folder.empty()) return;
    std::set<FolderIdentity> searched;
    // Folders still to search, the next one last: a loop instead of recursion,
    // so that no depth of tree can exhaust the stack.
    std::vector<std::string> pending{folder};
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        const std::string prefix = folder_prefix(current);
        int error = 0;
        const std::vector<Entry> entries = list_folder(current, searched, error);
        if (error != 0 && warnings) warnings->push_back(unsearched_folder_message(current, std::strerror(error)));
        for (const Entry& e : entries)
            if (e.kind != Entry::folder) take(prefix, e);
        for (auto e = entries.rbegin(); e != entries.rend(); ++e)
            if (e->kind == Entry::folder) pending.push_back(prefix + e->name);
    }
}

// The tables a message that nothing was found names at most.
constexpr std::size_t kShownTables = 5;

// Endings of the tables of common programs, and of what packs them.
constexpr std::string_view kTableEndings[] = {".csv", ".tsv", ".tab", ".txt", ".parquet", ".sf", ".results"};
constexpr std::string_view kPackedEndings[] = {".gz", ".zst"};

// The items in double quotes, ", " between them and `last_joint` before the
// last: "a", "b" or "c".
std::string quoted_list(const std::vector<std::string>& items, std::string_view last_joint) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? std::string(last_joint) : std::string(", ");
        text += '"' + items[i] + '"';
    }
    return text;
}

}  // namespace

bool matches_file_pattern(std::string_view name, std::string_view pattern) {
    return glob_matches(name, pattern, fold_ascii);
}

bool natural_less(std::string_view a, std::string_view b) {
    if (const int c = compare_natural(a, b); c != 0) return c < 0;
    return a < b;
}

std::vector<std::string> search_input_files(const std::string& folder, const std::vector<std::string>& patterns,
                                            std::vector<std::string>* warnings) {
    std::vector<std::string> found;
    if (patterns.empty()) return found;
    walk_tree(
        folder,
        [&](const std::string& prefix, const Entry& e) {
            const auto matches = [&](const std::string& pattern) { return matches_file_pattern(e.name, pattern); };
            if (std::none_of(patterns.begin(), patterns.end(), matches)) return;
            // A FIFO or device would block or never end when read.
            if (e.kind == Entry::special) {
                if (warnings) warnings->push_back(not_regular_file_message(prefix + e.name));
                return;
            }
            found.push_back(prefix + e.name);
        },
        warnings);
    return found;
}

std::string bar_list_text(const std::vector<std::string>& patterns) {
    std::string text;
    for (const std::string& pattern : patterns) text += (text.empty() ? "" : " | ") + pattern;
    return text;
}

std::vector<std::string> bar_list_from_text(std::string_view text) {
    std::vector<std::string> patterns;
    for (;;) {
        const std::size_t bar = text.find('|');
        std::string_view part = text.substr(0, bar);
        part.remove_prefix(std::min(part.find_first_not_of(' '), part.size()));
        part.remove_suffix(part.size() - std::min(part.find_last_not_of(' ') + 1, part.size()));
        if (!part.empty()) patterns.emplace_back(part);
        if (bar == std::string_view::npos) return patterns;
        text.remove_prefix(bar + 1);
    }
}

bool looks_like_table_name(std::string_view name) {
    const auto strip = [&](std::string_view ending) {
        if (name.size() < ending.size() || !same_identifier(name.substr(name.size() - ending.size()), ending))
            return false;
        name.remove_suffix(ending.size());
        return true;
    };
    for (const std::string_view packed : kPackedEndings)
        if (strip(packed)) break;
    return std::any_of(std::begin(kTableEndings), std::end(kTableEndings), strip);
}

std::string no_files_found_message(const std::vector<std::string>& folders, const std::vector<std::string>& patterns,
                                   std::string_view pattern_choice) {
    std::string text = "No files found.";
    const std::string hint = " (" + std::string(pattern_choice) + " chooses the file names).";
    if (patterns.empty()) return text + " No file-name pattern was given" + hint;
    if (folders.empty()) return text;
    const bool several = folders.size() > 1;
    std::vector<std::string> names;
    for (const std::string& folder : folders) names.push_back(decode_file_name(folder));
    text += several ? " The folders " : " The folder ";
    text += quoted_list(names, " and ") + (several ? " hold" : " holds");
    text += " no file named " + quoted_list(patterns, " or ");

    // Below one folder, a table's path within it says enough.
    std::vector<std::string> shown;
    std::size_t tables = 0;
    for (const std::string& folder : folders) {
        const std::size_t start = several ? 0 : folder_prefix(folder).size();
        walk_tree(
            folder,
            [&](const std::string& prefix, const Entry& e) {
                if (e.kind != Entry::file || !looks_like_table_name(e.name)) return;
                if (++tables <= kShownTables) shown.push_back(decode_file_name((prefix + e.name).substr(start)));
            },
            nullptr);
    }
    if (tables == 0) return text + ", nor any table.";
    text += several ? "; their " : "; its ";
    if (tables > shown.size()) text += std::to_string(tables) + " ";
    text += "tables include: ";
    for (std::size_t i = 0; i < shown.size(); ++i) text += (i ? ", " : "") + shown[i];
    return text + hint;
}

std::string unsearched_folder_message(std::string_view folder, std::string_view reason) {
    return std::string(folder) + ": not searched: " + std::string(reason);
}

std::string not_regular_file_message(std::string_view path) {
    return std::string(path) + ": not a regular file, skipped";
}

std::string sample_name_of(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // File names are bytes; they are decoded as table contents are, so every
    // output holds the same valid UTF-8 for them.
    return decode_file_name(name);
}

}  // namespace tabulome
