#pragma once
// What a table-per-sample study calls each sample: the table's file name, the
// folder that holds it (programs that write one folder per sample with the
// same file name in each), or its path below the folder searched.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulome {

enum class SampleNaming { file, folder, path };

// "file", "folder", "path", and back; nothing for another text.
std::string_view sample_naming_text(SampleNaming naming);
std::optional<SampleNaming> sample_naming_from_text(std::string_view text);

// The sample name of the table at `path`, found by searching
// `searched_folder` (empty for a table named directly). `path`: the part
// below that folder, "/" between the parts, or the path as given for a table
// named directly. Decoded as file names are (sample_name_of).
std::string sample_name_for(std::string_view path, std::string_view searched_folder, SampleNaming naming);

// The warning for tables that share a sample name, naming the first few of
// those names; empty when every name is distinct. `hint` says how to tell the
// tables apart ("--sample-names folder"); empty: the warning names no way.
std::string shared_sample_names_message(const std::vector<std::string>& names, std::string_view hint);

}  // namespace tabulome
