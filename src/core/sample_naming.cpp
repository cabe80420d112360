#include "core/sample_naming.h"

#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "core/input_file_search.h"
#include "core/text/text_decoding.h"

namespace tabulome {

namespace {

constexpr std::size_t kSharedNamesListed = 3;

std::string_view without_trailing_slashes(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    return path;
}

}  // namespace

std::string_view sample_naming_text(SampleNaming naming) {
    switch (naming) {
    case SampleNaming::folder:
        return "folder";
    case SampleNaming::path:
        return "path";
    case SampleNaming::file:
        break;
    }
    return "file";
}

std::optional<SampleNaming> sample_naming_from_text(std::string_view text) {
    for (const SampleNaming naming : {SampleNaming::file, SampleNaming::folder, SampleNaming::path})
        if (text == sample_naming_text(naming)) return naming;
    return std::nullopt;
}

std::string sample_name_for(std::string_view path, std::string_view searched_folder, SampleNaming naming) {
    if (naming == SampleNaming::file) return sample_name_of(path);
    if (naming == SampleNaming::path) {
        // The search writes each path as the folder, one "/" and the rest.
        const std::string_view folder = without_trailing_slashes(searched_folder);
        if (!folder.empty() && path.starts_with(folder) &&
            (folder == "/" || (path.size() > folder.size() && path[folder.size()] == '/'))) {
            std::string_view rest = path.substr(folder.size());
            while (rest.starts_with('/')) rest.remove_prefix(1);
            if (!rest.empty()) return decode_file_name(rest);
        }
        return decode_file_name(path);
    }
    // A table named without a folder lies in the working folder.
    const auto slash = path.find_last_of('/');
    std::filesystem::path holder(slash == std::string_view::npos ? std::string_view(".") : path.substr(0, slash));
    if (holder.empty()) return sample_name_of(path);  // a table in the root has no folder name
    std::string name = holder.filename().string();
    if (name.empty() || name == "." || name == "..") {
        // "./a.csv", "../a.csv", "a//b.csv": the folder's own name.
        holder = std::filesystem::absolute(holder).lexically_normal();
        if (!holder.has_filename()) holder = holder.parent_path();
        name = holder.filename().string();
        if (name.empty() || name == "/") return sample_name_of(path);
    }
    return decode_file_name(name);
}

std::string shared_sample_names_message(const std::vector<std::string>& names, std::string_view hint) {
    std::unordered_map<std::string_view, std::size_t> tables;
    tables.reserve(names.size());
    for (const std::string& name : names) ++tables[name];
    std::vector<std::string_view> shared;  // in the order the samples come
    std::unordered_set<std::string_view> listed;
    for (const std::string& name : names)
        if (tables[name] > 1 && listed.insert(name).second) shared.push_back(name);
    if (shared.empty()) return {};
    std::string text = std::to_string(shared.size()) + (shared.size() == 1 ? " sample name is" : " sample names are") +
                       " shared by several tables: ";
    for (std::size_t i = 0; i < shared.size() && i < kSharedNamesListed; ++i) {
        if (i) text += ", ";
        text += "\"" + std::string(shared[i]) + "\" (" + std::to_string(tables[shared[i]]) + " tables)";
    }
    if (shared.size() > kSharedNamesListed) text += ", …";
    if (!hint.empty()) text += "; to tell them apart, try " + std::string(hint);
    return text;
}

}  // namespace tabulome
