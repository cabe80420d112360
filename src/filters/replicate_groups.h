#pragma once
// Replicate groups: every sample belongs to the group of its technical
// replicates, told apart by a "replicate defining feature", a run of
// character positions in the sample names.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_matrix.h"

namespace tabulome {

// A 0-based start and a length, in characters of the shown first sample name.
struct FeatureSelection {
    std::size_t start = 0;
    std::size_t length = 0;
    bool operator==(const FeatureSelection&) const = default;
};

struct Replicate {
    std::string feature;
    // 0 for the header row and for a sample not yet grouped; after editing by
    // hand any number, and below 1 means no group.
    std::int32_t group_index = 0;
};

inline constexpr std::string_view kGroupColumnHeader = "Repl. group";
inline constexpr std::string_view kNotValidIntegerSuffix = " is not a valid integer.";

// The run of positions where the shown names first differ, up to where they
// agree again; the last common position when they never differ. Characters
// are compared exactly (case matters here). No names, or an empty one,
// select nothing.
FeatureSelection auto_select_replicate_feature(const std::vector<std::string_view>& shown_names);

// The full regrouping: one entry per row of the matrix as converted (entry 0
// for the header row); each sample's feature is taken from its untrimmed
// name at `selection` moved right by the characters hidden at the front.
// Groups are numbered 1.. by first occurrence, features equal with a to z
// folded. Returns the number of groups.
std::int32_t regroup_replicates(const std::vector<std::string>& untrimmed_names, FeatureSelection selection,
                                std::size_t hidden_front, std::vector<Replicate>& replicates);

// Debug listing: "feature=group\r" for every entry.
std::string replicate_list_text(const std::vector<Replicate>& replicates);

// A whole number as the group column takes it: leading blanks, an optional
// sign, digits and nothing else, within 32 bits.
std::optional<std::int32_t> parse_group_number(std::string_view text);

struct GroupColumnEdit {
    std::string change_list;                    // "Row: i Repindex<old> new:<text>\r" per changed row
    std::vector<std::string> invalid_messages;  // "<text> is not a valid integer." per bad cell
};

// Takes over the group numbers typed into rows 1..N of the group column; a
// cell that is not a whole number gets its old number back.
GroupColumnEdit take_group_column(std::vector<std::string>& cells, std::vector<Replicate>& replicates);

// The replicate groups of the matrix's sample names as they stand (the
// batch run's, untrimmed): one entry per row (entry 0 for the header row), by
// `feature` when given, else by the automatic selection, which `used` (may
// be null) receives.
std::vector<Replicate> replicate_groups_of(const OutputMatrix& matrix, const std::optional<FeatureSelection>& feature,
                                           FeatureSelection* used = nullptr);

}  // namespace tabulome
