#pragma once
// Telling whether two paths name one file, so that no output lands on an
// input table or on another output of the same run. A path is taken as a
// writer takes it: symbolic links of its last part followed. Files that exist
// are the same when they have the same device and inode, however they are
// spelt; names that do not exist yet are the same when their absolute paths
// are, the folder resolved (links, "..") and then the last part added.

#include <optional>
#include <string>
#include <vector>

namespace tabulome {

// Whether `a` and `b` name the same file, existing or to be created.
bool same_file(const std::string& a, const std::string& b);

// The first of `inputs` that is the same file as `output`; nothing when the
// output is none of them.
std::optional<std::string> input_overwritten_by(const std::string& output, const std::vector<std::string>& inputs);

// "refusing to overwrite the input table FILE"
std::string overwrite_input_message(const std::string& input);

}  // namespace tabulome
