#include "run/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/cell_number.h"
#include "core/identifier_rule.h"
#include "core/name_trimming.h"
#include "core/utf8_characters.h"
#include "filters/header_prefix_filter.h"

namespace tabulome::cli {

std::string usage_text() {
    return R"(Usage: tabulome-cli [OPTIONS] PATH...
Builds one matrix from per-sample result tables: a row per sample, a column per
identifier, the sample's value in each cell ("0" where a sample lacks one).

  PATH                       an input file, or a folder searched recursively for --pattern
  --layout NAME              the tables come from a known program: NAME sets the pattern,
                             separator, columns, sample naming and combining for them; any of
                             those options given too wins; --layout list shows the layouts
  --pattern GLOB             file-name pattern for folders (default "*final_protein.csv")
  --id COLUMN                identifier column: a name from the first file's header, or #N (0-based)
  --value COLUMN             value column, same forms
                             (defaults: "protein.name" and "protein.fmolOnColumn")
  --sample-column COLUMN     the tables hold many samples: COLUMN (same forms) names each
                             record's sample, and each distinct sample becomes a row
                             (an empty COLUMN: a table per sample, as without the option)
  --separator TEXT           the tables separate columns by TEXT instead of a comma (\t: tab)
  --header-comma-replacer T  replace commas in the header line by T before listing its names
  --header-line N            the header is line N of each table (default 1); the lines above
                             it are skipped
  --sample-names HOW         what names a table's sample: file (its file name, the default),
                             folder (the folder that holds it) or path (its path below the
                             folder searched; a table named directly: the path as given)
  --combine HOW              records of a sample that name one identifier again: last (the
                             last record's text, the default), first, or sum, mean, min, max
                             of the values that read as numbers (--decimal-separator)
  --keep-quant-errors        do not remove samples with negative values
  --decimal-separator C      decimal separator (one character) for reading cells as numbers
                             (default: the comma, as the values are written)

Filters, marked on the converted matrix and applied together; then trimming:
  --threshold X              absolute threshold filter with threshold X ...
  --threshold-percent Y      ... and percentage Y, 0 to 100 (default 20)
  --rep-threshold T          replicate threshold filter with threshold T
  --rep-count R              absolute mode: R members per group (R >= 0)
  --rep-percent P            percentage mode: P % of a group, 0 to 100 (the default mode, P = 66)
  --rep-feature START:LEN    replicate defining feature: 0-based start and length in the sample names;
                             without it the automatic selection
  --merge                    merge identical columns
  --drop-prefix TEXT         drop the identifiers whose name starts with TEXT (decoys' "REV__", say);
                             may be given again: every TEXT drops its own ("CON__": contaminants)
  --trim-samples FRONT:BACK  trim sample names (0 to 100 characters at each end)
  --trim-headers FRONT:BACK  trim column headers
  Numbers on the command line are written with a period; cells are read with
  --decimal-separator.

  -o, --output FILE          write the matrix there: an Excel workbook for .xlsx, or for .xls
                             (Excel 97-2003: the first 256 columns only), else CSV;
                             without it, CSV on standard output
  --delimiter TEXT           CSV delimiter (default ";"; \t for a tab)
  --identifiers-as-rows      write the matrix turned: a row per identifier, a column per sample
                             (.xls: then at most 255 samples and 65,534 identifiers)
  --report FILE              also write an HTML page on the final matrix: the run's summary, a
                             table of the samples and four charts (self-contained, no outside resource)
  -q, --quiet                no warnings on standard error
  -h, --help                 show this help
  --version                  show the version

Exit status: 0 success (warnings allowed), 1 the work failed, 2 usage error.
)";
}

namespace {

constexpr std::size_t kListedHeaderNames = 50;

// A number option: its value, and its text for messages that quote it.
struct NumberOption {
    long double value = 0;
    std::string text;
};

// The filters and trimming as given on the command line, before they are
// checked against each other.
struct FilterOptions {
    std::optional<NumberOption> threshold;
    std::optional<NumberOption> threshold_percent;
    std::optional<NumberOption> rep_threshold;
    std::optional<NumberOption> rep_count;
    std::optional<NumberOption> rep_percent;
    std::optional<std::pair<std::size_t, std::size_t>> rep_feature;  // start, length
    bool merge = false;
    std::vector<std::string> dropped_prefixes;  // in the order given, each once
    std::optional<TrimCounts> trim_samples;
    std::optional<TrimCounts> trim_headers;
};

// A number written with a period, whatever the locale: command lines are
// shared between machines. The filters count in double precision, so a number
// beyond its range would turn into infinity there.
NumberOption number_value(const std::string& flag, const std::string& text) {
    const auto value = read_cell_number(text, ".");
    if (!value) {
        double ignored = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ignored);
        if (ec == std::errc::result_out_of_range)
            throw UsageError("option " + flag + ": \"" + text + "\" is out of range");
        throw UsageError("option " + flag + ": \"" + text + "\" is not a number");
    }
    if (!(std::fabs(*value) <= std::numeric_limits<double>::max()))
        throw UsageError("option " + flag + ": \"" + text + "\" is out of range");
    return {*value, text};
}

// A number from `low` to `high`, both included.
NumberOption number_within(const std::string& flag, const std::string& text, int low, int high) {
    NumberOption number = number_value(flag, text);
    if (number.value < low || number.value > high)
        throw UsageError("option " + flag + " needs a number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not \"" + text + "\"");
    return number;
}

// A number at least `low`.
NumberOption number_from(const std::string& flag, const std::string& text, int low) {
    NumberOption number = number_value(flag, text);
    if (number.value < low)
        throw UsageError("option " + flag + " needs a number of at least " + std::to_string(low) + ", not \"" + text +
                         "\"");
    return number;
}

// Exactly one character, as the cells' numbers are read with it.
std::string decimal_separator_value(const std::string& text) {
    if (text.empty() || utf8_sequence_length(text, 0) != text.size())
        throw UsageError("option --decimal-separator needs one character, not \"" + text + "\"");
    return text;
}

// "A:B" with two whole numbers from 0 to `maximum`.
std::pair<std::size_t, std::size_t> pair_value(const std::string& flag, const std::string& text, std::size_t maximum) {
    const auto colon = text.find(':');
    auto part = [&](std::string_view digits) {
        std::size_t value = 0;
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() || value > maximum)
            throw UsageError("option " + flag + " needs two whole numbers from 0 to " + std::to_string(maximum) +
                             " as A:B, not \"" + text + "\"");
        return value;
    };
    if (colon == std::string::npos) part({});
    return {part(std::string_view(text).substr(0, colon)), part(std::string_view(text).substr(colon + 1))};
}

TrimCounts trim_value(const std::string& flag, const std::string& text) {
    const auto [front, back] = pair_value(flag, text, kMaxTrimCount);
    return {static_cast<int>(front), static_cast<int>(back)};
}

// The settings the options ask for, after checking them against each other;
// an option not given keeps the default the window's field shows.
FilterSettings filter_settings(const FilterOptions& f) {
    if (f.threshold_percent && !f.threshold) throw UsageError("--threshold-percent needs --threshold");
    if ((f.rep_count || f.rep_percent || f.rep_feature) && !f.rep_threshold)
        throw UsageError("--rep-count, --rep-percent and --rep-feature need --rep-threshold");
    if (f.rep_count && f.rep_percent) throw UsageError("--rep-count and --rep-percent exclude each other");
    FilterSettings settings;
    if (f.threshold) {
        ThresholdSettings& threshold = settings.threshold.emplace();
        threshold.threshold = f.threshold->value;
        if (f.threshold_percent) threshold.percentage = f.threshold_percent->value;
    }
    if (f.rep_threshold) {
        ReplicateSettings& replicate = settings.replicate.emplace();
        replicate.requirement.threshold = f.rep_threshold->value;
        replicate.requirement.absolute = f.rep_count.has_value();
        if (f.rep_count) replicate.requirement.count = f.rep_count->value;
        if (f.rep_percent) replicate.requirement.percentage = f.rep_percent->value;
        if (f.rep_feature) replicate.feature = FeatureSelection{f.rep_feature->first, f.rep_feature->second};
    }
    settings.merge = f.merge;
    settings.dropped_prefixes = f.dropped_prefixes;
    settings.sample_trimming = f.trim_samples;
    settings.header_trimming = f.trim_headers;
    return settings;
}

// The inverse of unescape_option_text().
std::string escape_option_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else out.push_back(c);
    }
    return out;
}

std::string pair_text(std::size_t first, std::size_t second) {
    return std::to_string(first) + ":" + std::to_string(second);
}

}  // namespace

std::string unescape_option_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 't' || text[i + 1] == '\\')) {
            out.push_back(text[i + 1] == 't' ? '\t' : '\\');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

CliOptions parse_cli_options(std::span<const std::string> args) {
    CliOptions options;
    InputSettings& input = options.run.input;
    ExportSettings& output = options.run.output;
    FilterOptions filters;
    bool only_paths = false;
    std::vector<std::string> given;  // the options named, so that a layout leaves them as they are
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (only_paths || arg == "-" || !arg.starts_with("-")) {
            input.paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            only_paths = true;
            continue;
        }
        std::optional<std::string> inline_value;
        if (arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                inline_value = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        auto value = [&]() -> std::string {
            if (inline_value) return *inline_value;
            if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
            return args[++i];
        };
        auto no_value = [&] {
            if (inline_value) throw UsageError("option " + arg + " takes no value");
        };
        given.push_back(arg);

        if (arg == "--pattern") input.pattern = value();
        else if (arg == "--id") input.id_column = value();
        else if (arg == "--value") input.value_column = value();
        else if (arg == "--sample-column") {
            std::string column = value();
            if (column.empty()) input.sample_column.reset();
            else input.sample_column = std::move(column);
        } else if (arg == "--layout") {
            const std::string name = value();
            if (name == "list") {
                options.list_layouts = true;
            } else {
                options.layout = find_table_layout(name);
                if (!options.layout)
                    throw UsageError("option --layout needs one of " + table_layout_names() + " (or list), not \"" +
                                     name + "\"");
            }
        } else if (arg == "--separator") {
            input.separators.use_column_separator = true;
            input.separators.diff_separator = unescape_option_text(value());
        } else if (arg == "--header-comma-replacer") {
            input.separators.replace_header_commas = true;
            input.separators.header_comma_replacer = unescape_option_text(value());
        } else if (arg == "--keep-quant-errors") {
            no_value();
            input.keep_quant_errors = true;
        } else if (arg == "--header-line") {
            const std::string text = value();
            std::size_t line = 0;
            const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), line);
            if (ec != std::errc() || ptr != text.data() + text.size() || line == 0)
                throw UsageError("option --header-line needs a line number from 1, not \"" + text + "\"");
            input.header_line = line;
        } else if (arg == "--sample-names") {
            const std::string text = value();
            const auto naming = sample_naming_from_text(text);
            if (!naming) throw UsageError("option --sample-names needs file, folder or path, not \"" + text + "\"");
            input.sample_names = *naming;
        } else if (arg == "--combine") {
            const std::string text = value();
            const auto combining = combining_from_text(text);
            if (!combining)
                throw UsageError("option --combine needs last, first, sum, mean, min or max, not \"" + text + "\"");
            input.combine = *combining;
        } else if (arg == "--identifiers-as-rows") {
            no_value();
            output.identifiers_as_rows = true;
        } else if (arg == "--decimal-separator") {
            input.decimal_separator = decimal_separator_value(value());
        } else if (arg == "-o" || arg == "--output") {
            std::string path = value();
            if (path.empty()) throw UsageError("option " + arg + " needs a file name");
            output.output = path;
        } else if (arg == "--report") {
            std::string path = value();
            if (path.empty()) throw UsageError("option " + arg + " needs a file name");
            output.report = path;
        } else if (arg == "--delimiter") {
            output.delimiter = unescape_option_text(value());
            // Quoting in the CSV rests on a delimiter that no quote or line break can be mistaken for.
            if (output.delimiter.empty() || output.delimiter.find_first_of("\r\n\"") != std::string::npos)
                throw UsageError("option --delimiter needs a non-empty text without CR, LF or a double quote");
        } else if (arg == "--threshold") filters.threshold = number_value(arg, value());
        else if (arg == "--threshold-percent") filters.threshold_percent = number_within(arg, value(), 0, 100);
        else if (arg == "--rep-threshold") filters.rep_threshold = number_value(arg, value());
        else if (arg == "--rep-count") filters.rep_count = number_from(arg, value(), 0);
        else if (arg == "--rep-percent") filters.rep_percent = number_within(arg, value(), 0, 100);
        else if (arg == "--rep-feature") filters.rep_feature = pair_value(arg, value(), 1u << 20);
        else if (arg == "--merge") {
            no_value();
            filters.merge = true;
        } else if (arg == "--drop-prefix") {
            const std::string prefix = value();
            if (prefix.empty()) throw UsageError("option --drop-prefix needs a text");
            add_dropped_prefix(filters.dropped_prefixes, prefix);
        } else if (arg == "--trim-samples") filters.trim_samples = trim_value(arg, value());
        else if (arg == "--trim-headers") filters.trim_headers = trim_value(arg, value());
        else if (arg == "-q" || arg == "--quiet") {
            no_value();
            options.quiet = true;
        } else if (arg == "-h" || arg == "--help") {
            no_value();
            options.help = true;
        } else if (arg == "--version") {
            no_value();
            options.version = true;
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
    options.run.filters = filter_settings(filters);
    if (options.layout) {
        // The layout fills what no option gave, wherever it stood on the line.
        InputSettings from_layout = input;
        apply_table_layout(*options.layout, from_layout);
        const auto named = [&](std::string_view flag) { return std::ranges::find(given, flag) != given.end(); };
        if (!named("--pattern")) input.pattern = from_layout.pattern;
        if (!named("--separator")) {
            input.separators.use_column_separator = from_layout.separators.use_column_separator;
            input.separators.diff_separator = from_layout.separators.diff_separator;
        }
        if (!named("--id")) input.id_column = from_layout.id_column;
        if (!named("--value")) input.value_column = from_layout.value_column;
        if (!named("--sample-column")) input.sample_column = from_layout.sample_column;
        if (!named("--sample-names")) input.sample_names = from_layout.sample_names;
        if (!named("--combine")) input.combine = from_layout.combine;
    }
    if (input.paths.empty() && !options.help && !options.version && !options.list_layouts)
        throw UsageError("no input file or folder given");
    return options;
}

namespace {

bool is_position(std::string_view column) {
    std::size_t position = 0;
    const auto* end = column.data() + column.size();
    return column.starts_with('#') && column.size() > 1 && std::from_chars(column.data() + 1, end, position).ptr == end;
}

}  // namespace

std::optional<std::string> column_by_name(std::string_view column) {
    if (is_position(column)) return std::nullopt;
    return column_name_of(column);
}

std::size_t resolve_column(std::string_view flag, std::string_view column, const std::vector<std::string>& names,
                           std::string_view file) {
    auto listing = [&] {
        // A header of millions of names would bury the message.
        std::string text;
        const std::size_t shown = std::min(names.size(), kListedHeaderNames);
        for (std::size_t i = 0; i < shown; ++i) {
            if (i) text += ", ";
            text += "#" + std::to_string(i) + " \"" + names[i] + "\"";
        }
        if (shown < names.size()) text += " … and " + std::to_string(names.size() - shown) + " more";
        return text;
    };
    if (column.starts_with('#') && column.size() > 1) {
        std::size_t position = 0;
        const auto* end = column.data() + column.size();
        const auto [ptr, ec] = std::from_chars(column.data() + 1, end, position);
        if (ec == std::errc() && ptr == end) {
            if (position < names.size()) return position;
            throw UsageError(std::string(flag) + ": column " + std::string(column) + " is past the last column of " +
                             std::string(file) + "; its columns are: " + listing());
        }
    }
    if (const auto position = find_column(names, column_name_of(column))) return *position;
    throw UsageError(std::string(flag) + ": no column \"" + std::string(column) + "\" in the header of " +
                     std::string(file) + "; its columns are: " + listing());
}

}  // namespace tabulome::cli

namespace tabulome::cli {

std::vector<std::string> command_arguments(const RunSettings& settings) {
    const RunSettings defaults;
    const InputSettings& in = settings.input;
    const FilterSettings& f = settings.filters;
    const ExportSettings& out = settings.output;
    std::vector<std::string> args;
    auto add = [&](std::string_view flag, std::string value) {
        args.emplace_back(flag);
        args.push_back(std::move(value));
    };
    if (in.pattern != defaults.input.pattern) add("--pattern", in.pattern);
    if (in.id_column != defaults.input.id_column) add("--id", in.id_column);
    if (in.value_column != defaults.input.value_column) add("--value", in.value_column);
    if (in.sample_column) add("--sample-column", *in.sample_column);
    if (in.separators.use_column_separator) add("--separator", escape_option_text(in.separators.diff_separator));
    if (in.separators.replace_header_commas)
        add("--header-comma-replacer", escape_option_text(in.separators.header_comma_replacer));
    if (in.header_line != defaults.input.header_line) add("--header-line", std::to_string(in.header_line));
    if (in.keep_quant_errors) args.emplace_back("--keep-quant-errors");
    if (in.decimal_separator != defaults.input.decimal_separator) add("--decimal-separator", in.decimal_separator);
    if (in.sample_names != defaults.input.sample_names)
        add("--sample-names", std::string(sample_naming_text(in.sample_names)));
    if (in.combine != defaults.input.combine) add("--combine", std::string(combining_text(in.combine)));

    if (f.threshold) {
        add("--threshold", setting_number_text(f.threshold->threshold));
        if (f.threshold->percentage != ThresholdSettings{}.percentage)
            add("--threshold-percent", setting_number_text(f.threshold->percentage));
    }
    if (f.replicate) {
        const ReplicateRequirement& r = f.replicate->requirement;
        add("--rep-threshold", setting_number_text(r.threshold));
        if (r.absolute) add("--rep-count", setting_number_text(r.count));
        else if (r.percentage != ReplicateRequirement{}.percentage)
            add("--rep-percent", setting_number_text(r.percentage));
        if (const auto& feature = f.replicate->feature)
            add("--rep-feature", pair_text(feature->start, feature->length));
    }
    if (f.merge) args.emplace_back("--merge");
    for (const std::string& prefix : f.dropped_prefixes) add("--drop-prefix", prefix);
    if (const auto& t = f.sample_trimming) add("--trim-samples", pair_text(t->front, t->back));
    if (const auto& t = f.header_trimming) add("--trim-headers", pair_text(t->front, t->back));

    if (out.output) add("--output", *out.output);
    if (out.delimiter != defaults.output.delimiter) add("--delimiter", escape_option_text(out.delimiter));
    if (out.identifiers_as_rows) args.emplace_back("--identifiers-as-rows");
    if (out.report) add("--report", *out.report);
    // A path that looks like an option is read as a path after "--".
    if (std::any_of(in.paths.begin(), in.paths.end(), [](const std::string& p) { return p.starts_with('-'); }))
        args.emplace_back("--");
    args.insert(args.end(), in.paths.begin(), in.paths.end());
    return args;
}

std::string shell_command(const std::vector<std::string>& arguments) {
    static constexpr std::string_view kPlain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./:=,+%@";
    std::string command = "tabulome-cli";
    for (const std::string& arg : arguments) {
        command += ' ';
        if (!arg.empty() && arg.find_first_not_of(kPlain) == std::string::npos) {
            command += arg;
            continue;
        }
        // Inside single quotes a shell takes every byte as it stands, but the
        // quote itself, which closes, is escaped and opens again.
        command += '\'';
        for (const char c : arg) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += '\'';
    }
    return command;
}

}  // namespace tabulome::cli
