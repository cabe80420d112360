// Fuzz property: the filters' verdicts taken from the column digest (floats
// with an exact re-reading near the threshold, kept column hashes) are those
// of the filter rules read cell by cell from the texts.

#include <cmath>
#include <string>
#include <vector>

#include "core/cell_number.h"
#include "core/progress.h"
#include "filter_models.h"
#include "filters/column_digest.h"
#include "filters/identical_columns.h"
#include "filters/threshold_filter.h"
#include "fuzz_checks.h"
#include "fuzz_support.h"

namespace tabulome::fuzz {

namespace {

constexpr std::size_t kMostRows = 10;
constexpr std::size_t kMostColumns = 12;

std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto end = text.find(at, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::string flags(const std::vector<char>& marks) {
    std::string text;
    for (char m : marks) text += m ? '1' : '0';
    return text;
}

}  // namespace

std::string check_filter_counts(std::string_view input) {
    InputReader reader(input);
    const unsigned options = reader.option(4);
    const std::string_view separator = options & 1 ? "." : ",";
    const auto allowed = static_cast<std::int32_t>(reader.option(10)) - 2;
    const unsigned requirement_digit = reader.option(10);
    const std::string_view threshold_text = reader.line();
    const long double threshold = read_cell_number(threshold_text, separator).value_or(10.0L);

    std::vector<std::vector<std::string_view>> lines;
    for (const std::string_view line : split(reader.rest(), '\n')) {
        if (lines.size() == kMostRows) break;
        lines.push_back(split(line, '\t'));
        if (lines.back().size() > kMostColumns) lines.back().resize(kMostColumns);
    }
    std::size_t columns = 2;
    for (const auto& cells : lines) columns = std::max(columns, cells.size());
    OutputMatrix m(columns, std::max<std::size_t>(lines.size(), 1));
    for (std::size_t r = 0; r < lines.size(); ++r)
        for (std::size_t c = 0; c < lines[r].size(); ++c) m.set_cell(c, r, lines[r][c]);
    const std::string context = "separator " + std::string(separator) + ", threshold " + printable(threshold_text) +
                                ", matrix " + printable(reader.rest());

    const ColumnDigest digest(m, separator);
    const std::size_t samples = m.row_count() - 1;
    for (std::size_t c = 2; c < columns; ++c) {
        std::uint32_t first_non_number = static_cast<std::uint32_t>(samples + 1);
        for (std::size_t r = 1; r <= samples; ++r) {
            const auto exact = read_cell_number(m.cell(c, r), separator);
            const float kept = digest.row(r)[c];
            if (!exact) {
                if (!ColumnDigest::is_non_number(kept))
                    return "a non-number kept as a number: " + printable(m.cell(c, r));
                first_non_number = std::min(first_non_number, static_cast<std::uint32_t>(r));
                continue;
            }
            const float key = ColumnDigest::key(*exact);
            if (kept != key && kept != std::nextafter(key, -HUGE_VALF) && kept != std::nextafter(key, HUGE_VALF))
                return "the float of " + printable(m.cell(c, r)) + " is more than a step from its value";
        }
        if (digest.first_non_number(c) != first_non_number) return "wrong first non-number in " + context;
    }

    ProgressObserver quiet;
    std::vector<char> marks(columns);
    build_threshold_list(m, digest, threshold, allowed, separator, marks, quiet);
    const std::vector<char> expected_threshold = model_threshold_marks(m, threshold, allowed, separator);
    if (marks != expected_threshold)
        return "threshold marks " + flags(marks) + ", the rule gives " + flags(expected_threshold) + " with A " +
               std::to_string(allowed) + "; " + context;

    // Groups 0 (none) to 3 by row.
    std::vector<Replicate> replicates(m.row_count());
    for (std::size_t r = 1; r < replicates.size(); ++r) replicates[r].group_index = static_cast<std::int32_t>(r % 4);
    ReplicateRequirement requirement;
    requirement.threshold = threshold;
    requirement.absolute = options & 2;
    requirement.count = requirement_digit / 2.0L;
    requirement.percentage = requirement_digit * 15.0L;
    build_replicate_marks(m, digest, replicates, requirement, separator, marks, quiet);
    const std::vector<char> expected_replicate = model_replicate_marks(m, replicates, requirement, separator);
    if (marks != expected_replicate)
        return "replicate marks " + flags(marks) + ", the rule gives " + flags(expected_replicate) + "; " + context;

    std::vector<DuplicateLink> links(columns);
    find_identical_columns(m, digest, links, quiet);
    const std::vector<std::int32_t> expected_links = model_duplicate_links(m);
    for (std::size_t c = 2; c < columns; ++c) {
        const std::int32_t found = links[c].is_duplicate ? links[c].duplicate_of : -1;
        if (found != expected_links[c])
            return "column " + std::to_string(c) + " links to " + std::to_string(found) + ", the rule to " +
                   std::to_string(expected_links[c]) + "; " + context;
    }
    return {};
}

}  // namespace tabulome::fuzz
