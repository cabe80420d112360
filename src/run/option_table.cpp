#include "run/option_table.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/cell_number.h"
#include "core/name_trimming.h"
#include "core/record_condition.h"
#include "core/utf8_characters.h"
#include "filters/header_prefix_filter.h"

namespace tabulome::run {

namespace {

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

// The settings of a run nobody changed: an option at its default is not written.
const RunSettings& default_run() {
    static const RunSettings defaults;
    return defaults;
}

// An empty name would leave no file to write.
std::string file_name_value(const std::string& flag, const std::string& text) {
    if (text.empty()) throw UsageError("option " + flag + " needs a file name");
    return text;
}

// The options in the order the usage text lists them; each entry is kept as
// one block, aligned by hand.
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
     .help = "file-name pattern for folders (default \"*final_protein.csv\"); may be\n"
             "given again: a file matching any of them is taken",
     .read = [](OptionReading& r, const std::string&, const std::string& v) {
         if (!r.again) r.input().patterns.clear();
         r.input().patterns.push_back(v);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         if (s.input.patterns == default_run().input.patterns) return;
         for (const std::string& pattern : s.input.patterns) w.add(pattern);
     },
     .from_layout = [](InputSettings& in, const InputSettings& layout) { in.patterns = layout.patterns; }},
    {.long_name = "--id", .value_form = "COLUMN",
     .help = "identifier column: a name from the first file's header, or #N (0-based);\n"
             "given again, each record's fields of all of them joined by \"/\"",
     .read = [](OptionReading& r, const std::string&, const std::string& v) {
         if (r.again) {
             r.input().more_id_columns.push_back(v);
         } else {
             r.input().id_column = v;
             r.input().more_id_columns.clear();
         }
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         // The first --id given replaces the default, so it is written whenever more follow.
         if (s.input.id_column != default_run().input.id_column || !s.input.more_id_columns.empty())
             w.add(s.input.id_column);
         for (const std::string& column : s.input.more_id_columns) w.add(column);
     },
     .from_layout = [](InputSettings& in, const InputSettings& layout) {
         in.id_column = layout.id_column;
         in.more_id_columns = layout.more_id_columns;
     }},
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
    {.long_name = "--sample-columns", .value_form = "GLOB",
     .help = "wide tables: every header column matching GLOB (spaces and\n"
             "underscores alike) is a sample, named by what its * matches\n"
             "(a path: by its last part, unless --sample-names path); may be\n"
             "given again; an empty GLOB: no sample columns",
     .read = [](OptionReading& r, const std::string&, const std::string& pattern) {
         if (!r.again) r.input().sample_columns.clear();
         if (!pattern.empty()) r.input().sample_columns.push_back(pattern);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         for (const std::string& pattern : s.input.sample_columns) w.add(pattern);
     },
     .from_layout = [](InputSettings& in, const InputSettings& layout) { in.sample_columns = layout.sample_columns; }},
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
    {.long_name = "--where", .value_form = "CONDITION",
     .help = "keep only the records where CONDITION, 'COLUMN OP VALUE', holds: COLUMN\n"
             "as for --id, OP one of = != (the text) < <= > >= (numbers, VALUE\n"
             "written with a period); may be given again: all must hold",
     .read = [](OptionReading& r, const std::string& flag, const std::string& text) {
         try {
             parse_record_condition(text);
         } catch (const std::invalid_argument& error) {
             throw UsageError("option " + flag + ": " + error.what());
         }
         r.input().conditions.push_back(text);
     },
     .write = [](const RunSettings& s, OptionWriting& w) {
         for (const std::string& condition : s.input.conditions) w.add(condition);
     },
     .from_layout = [](InputSettings& in, const InputSettings& layout) { in.conditions = layout.conditions; }},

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

}  // namespace

std::span<const OptionEntry> option_table() { return kOptions; }

}  // namespace tabulome::run
