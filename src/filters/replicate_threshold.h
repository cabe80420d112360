#pragma once
// The replicate threshold filter: a column is kept when, in at least one
// replicate group, enough members hold a value above the threshold T; enough
// is an absolute count R or a percentage P of the group's size.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_matrix.h"
#include "core/progress.h"
#include "filters/column_digest.h"
#include "filters/replicate_groups.h"

namespace tabulome {

struct ReplicateRequirement {
    long double threshold = 10;   // T: a member counts when its value is strictly greater
    bool absolute = false;        // absolute mode: `count` members; otherwise `percentage` of the group
    long double count = 2;        // R, compared as a real number: 2.5 needs 3 members
    long double percentage = 66;  // P
    bool operator==(const ReplicateRequirement&) const = default;
};

// Members needed in a group of `size` in percentage mode: P × size / 100,
// rounded half away from zero.
long double members_needed(long double percentage, std::size_t size);

// Sizes of the groups 1..groups (index 0 unused); rows with other numbers
// are in no group.
std::vector<std::size_t> group_sizes(const std::vector<Replicate>& replicates, std::int32_t groups);

// "g size\r" for every group; shown in debug mode.
std::string group_sizes_text(const std::vector<std::size_t>& sizes);

// The groups as the filter reads them: groups 1..highest group number of a
// sample row (at least 1), each with its size by group_sizes() and its
// member rows among the digest's `samples`.
struct ReplicateMembers {
    std::vector<std::size_t> sizes;              // index 0 unused
    std::vector<std::vector<std::size_t>> rows;  // index 0 unused
    std::size_t groups() const { return sizes.size() - 1; }
};
ReplicateMembers replicate_members(const std::vector<Replicate>& replicates, std::size_t samples);

// The count of a group one of whose members' cells is not a number: it meets
// any requirement, as such a member keeps its column.
inline constexpr std::int32_t kMeetsAnyRequirement = std::numeric_limits<std::int32_t>::max();

// Counts, group by group, each column's members with a value above T (cells
// read with the given decimal separator, as in the digest) and hands them
// over: take(group, begin, end, counts), counts[k] for column begin + k, a
// group whose member's cell is not a number counting kMeetsAnyRequirement.
// Groups without members are left out. `take` runs on two threads at once
// for disjoint runs of columns.
using MemberCounts =
    std::function<void(std::size_t group, std::size_t begin, std::size_t end, const std::int32_t* counts)>;
void count_members_above(const OutputMatrix& matrix, const ColumnDigest& digest, const ReplicateMembers& members,
                         long double threshold, std::string_view decimal_separator, const MemberCounts& take);

// Rewrites `marks` for the matrix's columns (set: no group shows the column
// clearly). A member whose cell is not a number keeps its column. Rows with a
// group number below 1 are never looked at.
// `digest` holds the matrix's cells read with the same separator.
void build_replicate_marks(const OutputMatrix& matrix, const ColumnDigest& digest,
                           const std::vector<Replicate>& replicates, const ReplicateRequirement& requirement,
                           std::string_view decimal_separator, std::vector<char>& marks, ProgressObserver& observer);

// The trace memo's text: "c mark" per column, the mark as "-1" or "0".
std::string replicate_trace(const std::vector<char>& marks);

// The tooltip of the percentage field: the members needed in groups of 1 to
// 10 samples. `percentage` is empty while the text is not a number.
std::string percentage_hint_table(std::string_view field_text, std::optional<long double> percentage);

}  // namespace tabulome
