#pragma once
// Wide tables hold one column per sample. Which of a header's columns are
// samples is told by glob patterns over the names as the column list shows
// them: "*" stands for any run of characters, "?" for one character, letters
// a to z match regardless of case and a space matches an underscore (as for
// a column chosen by name). The part of a name that the stars match names
// its sample: "LFQ intensity *" makes "LFQ_intensity_A1" the sample "A1".

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tabulome {

// The part of `name` from where the pattern's first star starts matching to
// where its last one ends, or the whole name for a pattern without a star;
// nothing when the pattern does not match the whole name.
std::optional<std::string_view> starred_part(std::string_view name, std::string_view pattern);

struct SampleColumn {
    std::size_t position;
    std::string name;
};

// The columns of `names` that match one of `patterns`, in column order,
// leaving out the positions in `excluded` (the identifier columns and the
// columns of conditions). A starred part that is a path (holds "/" or "\")
// names its sample by its last part, unless `whole_paths`.
std::vector<SampleColumn> find_sample_columns(const std::vector<std::string>& names,
                                              std::span<const std::string> patterns,
                                              std::span<const std::size_t> excluded, bool whole_paths);

}  // namespace tabulome
