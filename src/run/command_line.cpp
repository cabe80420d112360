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

namespace {

// The table of options. Each option is declared once below, and the usage
// text, the parser and the command writer are all made from it.

// What the options read fill in: the run's settings, the filters before they
// are checked against each other, and the batch tool's own switches.
struct OptionReading {
    CliOptions& options;
    FilterOptions& filters;
    InputSettings& input() { return options.run.input; }
    ExportSettings& output() { return options.run.output; }
};

// Where an option writes its arguments back: under its long name.
struct OptionWriting {
    std::vector<std::string>& args;
    std::string_view flag;
    void add(std::string value) {
        args.emplace_back(flag);
        args.push_back(std::move(value));
    }
    void add_switch() { args.emplace_back(flag); }
};

// The settings of a run nobody changed: an option at its default is not written.
const RunSettings& default_run() {
    static const RunSettings defaults;
    return defaults;
}

// `flag` is the name as given ("-o" or "--output"), for the messages.
using OptionReader = void (*)(OptionReading& reading, const std::string& flag, const std::string& value);
using OptionWriter = void (*)(const RunSettings& settings, OptionWriting& writing);
using LayoutTaker = void (*)(InputSettings& input, const InputSettings& from_layout);

struct OptionEntry {
    std::string_view paragraph = {};    // the usage text's lines before the option's own, if any
    std::string_view short_name = {};   // "-o", or empty
    std::string_view long_name = {};    // "--output"
    std::string_view value_form = {};   // "FILE"; empty for a switch, which takes no value
    std::string_view help = {};         // its lines in the usage text, '\n' between them
    OptionReader read = nullptr;        // for a switch, `value` is empty
    OptionWriter write = nullptr;       // none: the option is no setting of the run
    LayoutTaker from_layout = nullptr;  // a layout sets it too, unless the option is given
    // The command writes the option right after that one rather than in the
    // table's order, so commands copied from the window keep their form.
    std::string_view written_after = {};
};

// The pieces of the usage text that name no option.
constexpr std::string_view kUsageHead = R"(Usage: tabulome-cli [OPTIONS] PATH...
Builds one matrix from per-sample result tables: a row per sample, a column per
identifier, the sample's value in each cell ("0" where a sample lacks one).

  PATH                       an input file, or a folder searched recursively for --pattern
)";
constexpr std::string_view kUsageTail = R"(
Exit status: 0 success (warnings allowed), 1 the work failed, 2 usage error.
)";

std::string file_name_value(const std::string& flag, const std::string& text) {
    if (text.empty()) throw UsageError("option " + flag + " needs a file name");
    return text;
}

// clang-format off
constexpr OptionEntry kOptions[] = {
    {.long_name = "--layout", .value_form = "NAME",
     .help = "the tables come from a known program: NAME sets the pattern,\n"
             "separator, columns, sample naming and combining for them; any of\n"
             "those options given too wins; --layout list shows the layouts",
     .read = [](OptionReading& r, const std::string&, const std::string& name) {
         if (name == "list") {
             r.options.list_layouts = true;
             return;
         }
         r.options.layout = find_table_layout(name);
         if (!r.options.layout)
             throw UsageError("option --layout needs one of " + table_layout_names() + " (or list), not \"" + name +
                              "\"");
     }},
    {.long_name = "--pattern", .value_form = "GLOB",
     .help = "file-name pattern for folders (default \"*final_protein.csv\")",
     .read = [](OptionReading& r, const std::string&, const std::string& v) { r.input().pattern = v; },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.input.pattern != default_run().input.pattern) w.add(s.input.pattern);
     },
     .from_layout = [](InputSettings& in, const InputSettings& layout) { in.pattern = layout.pattern; }},
    {.long_name = "--id", .value_form = "COLUMN",
     .help = "identifier column: a name from the first file's header, or #N (0-based)",
     .read = [](OptionReading& r, const std::string&, const std::string& v) { r.input().id_column = v; },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.input.id_column != default_run().input.id_column) w.add(s.input.id_column);
     },
     .from_layout = [](InputSettings& in, const InputSettings& layout) { in.id_column = layout.id_column; }},
    {.long_name = "--value", .value_form = "COLUMN",
     .help = "value column, same forms\n"
             "(defaults: \"protein.name\" and \"protein.fmolOnColumn\")",
     .read = [](OptionReading& r, const std::string&, const std::string& v) { r.input().value_column = v; },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.input.value_column != default_run().input.value_column) w.add(s.input.value_column);
     },
     .from_layout = [](InputSettings& in, const InputSettings& layout) { in.value_column = layout.value_column; }},
    {.long_name = "--sample-column", .value_form = "COLUMN",
     .help = "the tables hold many samples: COLUMN (same forms) names each\n"
             "record's sample, and each distinct sample becomes a row\n"
             "(an empty COLUMN: a table per sample, as without the option)",
     // An empty column undoes the one a layout names.
     .read = [](OptionReading& r, const std::string&, const std::string& column) {
         if (column.empty()) r.input().sample_column.reset();
         else r.input().sample_column = column;
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.input.sample_column) w.add(*s.input.sample_column);
     },
     .from_layout = [](InputSettings& in, const InputSettings& layout) { in.sample_column = layout.sample_column; }},
    {.long_name = "--separator", .value_form = "TEXT",
     .help = "the tables separate columns by TEXT instead of a comma (\\t: tab)",
     .read = [](OptionReading& r, const std::string&, const std::string& v) {
         r.input().separators.use_column_separator = true;
         r.input().separators.diff_separator = unescape_option_text(v);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.input.separators.use_column_separator) w.add(escape_option_text(s.input.separators.diff_separator));
     },
     .from_layout = [](InputSettings& in, const InputSettings& layout) {
         in.separators.use_column_separator = layout.separators.use_column_separator;
         in.separators.diff_separator = layout.separators.diff_separator;
     }},
    {.long_name = "--header-comma-replacer", .value_form = "T",
     .help = "replace commas in the header line by T before listing its names",
     .read = [](OptionReading& r, const std::string&, const std::string& v) {
         r.input().separators.replace_header_commas = true;
         r.input().separators.header_comma_replacer = unescape_option_text(v);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.input.separators.replace_header_commas)
             w.add(escape_option_text(s.input.separators.header_comma_replacer));
     }},
    {.long_name = "--header-line", .value_form = "N",
     .help = "the header is line N of each table (default 1); the lines above\n"
             "it are skipped",
     .read = [](OptionReading& r, const std::string&, const std::string& text) {
         std::size_t line = 0;
         const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), line);
         if (ec != std::errc() || ptr != text.data() + text.size() || line == 0)
             throw UsageError("option --header-line needs a line number from 1, not \"" + text + "\"");
         r.input().header_line = line;
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.input.header_line != default_run().input.header_line) w.add(std::to_string(s.input.header_line));
     }},
    {.long_name = "--sample-names", .value_form = "HOW",
     .help = "what names a table's sample: file (its file name, the default),\n"
             "folder (the folder that holds it) or path (its path below the\n"
             "folder searched; a table named directly: the path as given)",
     .read = [](OptionReading& r, const std::string&, const std::string& text) {
         const auto naming = sample_naming_from_text(text);
         if (!naming) throw UsageError("option --sample-names needs file, folder or path, not \"" + text + "\"");
         r.input().sample_names = *naming;
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.input.sample_names != default_run().input.sample_names)
             w.add(std::string(sample_naming_text(s.input.sample_names)));
     },
     .from_layout = [](InputSettings& in, const InputSettings& layout) { in.sample_names = layout.sample_names; },
     .written_after = "--decimal-separator"},
    {.long_name = "--combine", .value_form = "HOW",
     .help = "records of a sample that name one identifier again: last (the\n"
             "last record's text, the default), first, or sum, mean, min, max\n"
             "of the values that read as numbers (--decimal-separator)",
     .read = [](OptionReading& r, const std::string&, const std::string& text) {
         const auto combining = combining_from_text(text);
         if (!combining)
             throw UsageError("option --combine needs last, first, sum, mean, min or max, not \"" + text + "\"");
         r.input().combine = *combining;
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.input.combine != default_run().input.combine) w.add(std::string(combining_text(s.input.combine)));
     },
     .from_layout = [](InputSettings& in, const InputSettings& layout) { in.combine = layout.combine; },
     .written_after = "--sample-names"},
    {.long_name = "--keep-quant-errors",
     .help = "do not remove samples with negative values",
     .read = [](OptionReading& r, const std::string&, const std::string&) { r.input().keep_quant_errors = true; },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.input.keep_quant_errors) w.add_switch();
     }},
    {.long_name = "--decimal-separator", .value_form = "C",
     .help = "decimal separator (one character) for reading cells as numbers\n"
             "(default: the comma, as the values are written)",
     .read = [](OptionReading& r, const std::string&, const std::string& v) {
         r.input().decimal_separator = decimal_separator_value(v);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.input.decimal_separator != default_run().input.decimal_separator) w.add(s.input.decimal_separator);
     }},

    {.paragraph = "\nFilters, marked on the converted matrix and applied together; then trimming:\n",
     .long_name = "--threshold", .value_form = "X",
     .help = "absolute threshold filter with threshold X ...",
     .read = [](OptionReading& r, const std::string& flag, const std::string& v) {
         r.filters.threshold = number_value(flag, v);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.filters.threshold) w.add(setting_number_text(s.filters.threshold->threshold));
     }},
    {.long_name = "--threshold-percent", .value_form = "Y",
     .help = "... and percentage Y, 0 to 100 (default 20)",
     .read = [](OptionReading& r, const std::string& flag, const std::string& v) {
         r.filters.threshold_percent = number_within(flag, v, 0, 100);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         const auto& threshold = s.filters.threshold;
         if (threshold && threshold->percentage != ThresholdSettings{}.percentage)
             w.add(setting_number_text(threshold->percentage));
     }},
    {.long_name = "--rep-threshold", .value_form = "T",
     .help = "replicate threshold filter with threshold T",
     .read = [](OptionReading& r, const std::string& flag, const std::string& v) {
         r.filters.rep_threshold = number_value(flag, v);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.filters.replicate) w.add(setting_number_text(s.filters.replicate->requirement.threshold));
     }},
    {.long_name = "--rep-count", .value_form = "R",
     .help = "absolute mode: R members per group (R >= 0)",
     .read = [](OptionReading& r, const std::string& flag, const std::string& v) {
         r.filters.rep_count = number_from(flag, v, 0);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.filters.replicate && s.filters.replicate->requirement.absolute)
             w.add(setting_number_text(s.filters.replicate->requirement.count));
     }},
    {.long_name = "--rep-percent", .value_form = "P",
     .help = "percentage mode: P % of a group, 0 to 100 (the default mode, P = 66)",
     .read = [](OptionReading& r, const std::string& flag, const std::string& v) {
         r.filters.rep_percent = number_within(flag, v, 0, 100);
     },
     // Absolute mode writes its count instead.
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (!s.filters.replicate) return;
         const ReplicateRequirement& requirement = s.filters.replicate->requirement;
         if (!requirement.absolute && requirement.percentage != ReplicateRequirement{}.percentage)
             w.add(setting_number_text(requirement.percentage));
     }},
    {.long_name = "--rep-feature", .value_form = "START:LEN",
     .help = "replicate defining feature: 0-based start and length in the sample names;\n"
             "without it the automatic selection",
     .read = [](OptionReading& r, const std::string& flag, const std::string& v) {
         r.filters.rep_feature = pair_value(flag, v, 1u << 20);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.filters.replicate && s.filters.replicate->feature)
             w.add(pair_text(s.filters.replicate->feature->start, s.filters.replicate->feature->length));
     }},
    {.long_name = "--merge",
     .help = "merge identical columns",
     .read = [](OptionReading& r, const std::string&, const std::string&) { r.filters.merge = true; },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.filters.merge) w.add_switch();
     }},
    {.long_name = "--drop-prefix", .value_form = "TEXT",
     .help = "drop the identifiers whose name starts with TEXT (decoys' \"REV__\", say);\n"
             "may be given again: every TEXT drops its own (\"CON__\": contaminants)",
     .read = [](OptionReading& r, const std::string&, const std::string& prefix) {
         if (prefix.empty()) throw UsageError("option --drop-prefix needs a text");
         add_dropped_prefix(r.filters.dropped_prefixes, prefix);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         for (const std::string& prefix : s.filters.dropped_prefixes) w.add(prefix);
     }},
    {.long_name = "--trim-samples", .value_form = "FRONT:BACK",
     .help = "trim sample names (0 to 100 characters at each end)",
     .read = [](OptionReading& r, const std::string& flag, const std::string& v) {
         r.filters.trim_samples = trim_value(flag, v);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (const auto& t = s.filters.sample_trimming) w.add(pair_text(t->front, t->back));
     }},
    {.long_name = "--trim-headers", .value_form = "FRONT:BACK",
     .help = "trim column headers",
     .read = [](OptionReading& r, const std::string& flag, const std::string& v) {
         r.filters.trim_headers = trim_value(flag, v);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (const auto& t = s.filters.header_trimming) w.add(pair_text(t->front, t->back));
     }},

    {.paragraph = "  Numbers on the command line are written with a period; cells are read with\n"
                  "  --decimal-separator.\n\n",
     .short_name = "-o", .long_name = "--output", .value_form = "FILE",
     .help = "write the matrix there: an Excel workbook for .xlsx, or for .xls\n"
             "(Excel 97-2003: the first 256 columns only), else CSV;\n"
             "without it, CSV on standard output",
     .read = [](OptionReading& r, const std::string& flag, const std::string& v) {
         r.output().output = file_name_value(flag, v);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.output.output) w.add(*s.output.output);
     }},
    {.long_name = "--delimiter", .value_form = "TEXT",
     .help = "CSV delimiter (default \";\"; \\t for a tab)",
     .read = [](OptionReading& r, const std::string&, const std::string& v) {
         std::string delimiter = unescape_option_text(v);
         // Quoting in the CSV rests on a delimiter that no quote or line break can be mistaken for.
         if (delimiter.empty() || delimiter.find_first_of("\r\n\"") != std::string::npos)
             throw UsageError("option --delimiter needs a non-empty text without CR, LF or a double quote");
         r.output().delimiter = std::move(delimiter);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.output.delimiter != default_run().output.delimiter) w.add(escape_option_text(s.output.delimiter));
     }},
    {.long_name = "--identifiers-as-rows",
     .help = "write the matrix turned: a row per identifier, a column per sample\n"
             "(.xls: then at most 255 samples and 65,534 identifiers)",
     .read = [](OptionReading& r, const std::string&, const std::string&) { r.output().identifiers_as_rows = true; },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.output.identifiers_as_rows) w.add_switch();
     }},
    {.long_name = "--report", .value_form = "FILE",
     .help = "also write an HTML page on the final matrix: the run's summary, a\n"
             "table of the samples and four charts (self-contained, no outside resource)",
     .read = [](OptionReading& r, const std::string& flag, const std::string& v) {
         r.output().report = file_name_value(flag, v);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.output.report) w.add(*s.output.report);
     }},
    {.short_name = "-q", .long_name = "--quiet",
     .help = "no warnings on standard error",
     .read = [](OptionReading& r, const std::string&, const std::string&) { r.options.quiet = true; }},
    {.short_name = "-h", .long_name = "--help",
     .help = "show this help",
     .read = [](OptionReading& r, const std::string&, const std::string&) { r.options.help = true; }},
    {.long_name = "--version",
     .help = "show the version",
     .read = [](OptionReading& r, const std::string&, const std::string&) { r.options.version = true; }},
};
// clang-format on

const OptionEntry* find_option(std::string_view name) {
    for (const OptionEntry& entry : kOptions)
        if (name == entry.long_name || (!entry.short_name.empty() && name == entry.short_name)) return &entry;
    return nullptr;
}

// "-o, --output FILE" as the usage text names an option.
std::string option_synopsis(const OptionEntry& entry) {
    std::string text;
    if (!entry.short_name.empty()) text = std::string(entry.short_name) + ", ";
    text += entry.long_name;
    if (!entry.value_form.empty()) text += " " + std::string(entry.value_form);
    return text;
}

// The options in the order the command writes them: the table's, each one
// followed by those written after it.
std::vector<const OptionEntry*> command_order() {
    std::vector<const OptionEntry*> order;
    auto place = [&](auto& self, const OptionEntry& entry) -> void {
        order.push_back(&entry);
        for (const OptionEntry& next : kOptions)
            if (next.written_after == entry.long_name) self(self, next);
    };
    for (const OptionEntry& entry : kOptions)
        if (entry.written_after.empty()) place(place, entry);
    return order;
}

}  // namespace

std::string usage_text() {
    // The help column starts after the widest synopsis and two spaces.
    constexpr std::size_t kHelpColumn = 29;
    std::string text(kUsageHead);
    for (const OptionEntry& entry : kOptions) {
        text += entry.paragraph;
        std::string line = "  " + option_synopsis(entry);
        line.resize(std::max(kHelpColumn, line.size() + 2), ' ');
        std::string_view help = entry.help;
        for (std::size_t end = help.find('\n'); end != std::string_view::npos; end = help.find('\n')) {
            text += line + std::string(help.substr(0, end)) + "\n";
            line.assign(kHelpColumn, ' ');
            help.remove_prefix(end + 1);
        }
        text += line + std::string(help) + "\n";
    }
    text += kUsageTail;
    return text;
}

std::vector<CliOptionName> cli_option_names() {
    std::vector<CliOptionName> names;
    for (const OptionEntry& entry : kOptions)
        names.push_back({entry.short_name, entry.long_name, entry.value_form, entry.write != nullptr});
    return names;
}

CliOptions parse_cli_options(std::span<const std::string> args) {
    CliOptions options;
    FilterOptions filters;
    OptionReading reading{options, filters};
    bool only_paths = false;
    std::vector<const OptionEntry*> given;  // so that a layout leaves the options named as they are
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (only_paths || arg == "-" || !arg.starts_with("-")) {
            options.run.input.paths.push_back(arg);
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
        const OptionEntry* entry = find_option(arg);
        if (!entry) throw UsageError("unknown option " + arg);
        given.push_back(entry);
        std::string value;
        if (entry->value_form.empty()) {
            if (inline_value) throw UsageError("option " + arg + " takes no value");
        } else if (inline_value) {
            value = std::move(*inline_value);
        } else {
            if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
            value = args[++i];
        }
        entry->read(reading, arg, value);
    }
    options.run.filters = filter_settings(filters);
    if (options.layout) {
        // The layout fills what no option gave, wherever it stood on the line.
        InputSettings from_layout = options.run.input;
        apply_table_layout(*options.layout, from_layout);
        for (const OptionEntry& entry : kOptions)
            if (entry.from_layout && std::ranges::find(given, &entry) == given.end())
                entry.from_layout(options.run.input, from_layout);
    }
    if (options.run.input.paths.empty() && !options.help && !options.version && !options.list_layouts)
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
    std::vector<std::string> args;
    for (const OptionEntry* entry : command_order()) {
        if (!entry->write) continue;
        OptionWriting writing{args, entry->long_name};
        entry->write(settings, writing);
    }
    const std::vector<std::string>& paths = settings.input.paths;
    // A path that looks like an option is read as a path after "--".
    if (std::any_of(paths.begin(), paths.end(), [](const std::string& p) { return p.starts_with('-'); }))
        args.emplace_back("--");
    args.insert(args.end(), paths.begin(), paths.end());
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
