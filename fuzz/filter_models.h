#pragma once
// Plain models of the filter rules, read cell by cell from the texts as the
// rules are written, for the fuzz check and the tests to hold the filters'
// fast paths against. They favour being obviously right over being fast.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/output_matrix.h"
#include "filters/replicate_groups.h"
#include "filters/replicate_threshold.h"

namespace tabulome::fuzz {

// The absolute threshold: rows top down, a column survives at its first
// non-number and fails once more than `allowed` numbers were below x.
std::vector<char> model_threshold_marks(const OutputMatrix& m, long double x, std::int32_t allowed,
                                        std::string_view separator);

// The replicate threshold: a column is kept when a member's cell is not a
// number or some group reaches its requirement; any requirement of 0 or less
// keeps every column.
std::vector<char> model_replicate_marks(const OutputMatrix& m, const std::vector<Replicate>& replicates,
                                        const ReplicateRequirement& requirement, std::string_view separator);

// Merging: each column's link to the first earlier surviving column whose
// cells (rows 1..) are the same texts with a to z folded; -1 for none.
std::vector<std::int32_t> model_duplicate_links(const OutputMatrix& m);

}  // namespace tabulome::fuzz
