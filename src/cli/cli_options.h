#pragma once
// The command line of tabulome-cli.

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell_number.h"
#include "core/record_splitting.h"

namespace tabulome::cli {

// A wrong command line; main() prints it with the usage hint and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number option: its value, and its text for messages that quote it.
struct NumberOption {
    long double value = 0;
    std::string text;
};

// The filters and trimming as given on the command line (numbers written
// with a period, read when parsed).
struct FilterOptions {
    std::optional<NumberOption> threshold;
    std::optional<NumberOption> threshold_percent;
    std::optional<NumberOption> rep_threshold;
    std::optional<NumberOption> rep_count;
    std::optional<NumberOption> rep_percent;
    std::optional<std::pair<std::size_t, std::size_t>> rep_feature;  // start, length
    bool merge = false;
    std::optional<std::pair<int, int>> trim_samples;  // front, back
    std::optional<std::pair<int, int>> trim_headers;

    bool filters_any() const { return threshold || rep_threshold || merge; }
    bool any() const { return filters_any() || trim_samples || trim_headers; }
};

struct CliOptions {
    std::vector<std::string> paths;
    std::string pattern = "*final_protein.csv";
    std::string id_column = "protein.name";
    std::string value_column = "protein.fmolOnColumn";
    std::optional<std::string> sample_column;  // none: a table per sample
    std::size_t header_line = 1;               // the tables' header line; the lines above it are skipped
    SeparatorOptions separators;
    bool keep_quant_errors = false;
    std::optional<std::string> decimal_separator;  // none: kDefaultDecimalSeparator
    std::optional<std::string> output;             // none: standard output
    std::optional<std::string> report;             // the HTML overview's file, if asked for
    std::string delimiter = ";";
    FilterOptions filters;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

std::string usage_text();

// Throws UsageError.
CliOptions parse_cli_options(std::span<const std::string> args);

// "\t" stands for a tab and "\\" for a backslash; any other text is taken as
// it stands.
std::string unescape_option_text(std::string_view text);

// The position of a column given as a header name (exact, else under the
// a-to-z folding) or as "#N" (0-based). Throws UsageError naming the flag and
// listing the header's names.
// The name of a column given as a name, read as the headers' names are; none
// for the "#N" form, which keeps its position in every table.
std::optional<std::string> column_by_name(std::string_view column);

std::size_t resolve_column(std::string_view flag, std::string_view column, const std::vector<std::string>& names,
                           std::string_view file);

}  // namespace tabulome::cli
