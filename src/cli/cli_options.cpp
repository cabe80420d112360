#include "cli/cli_options.h"

#include <charconv>

#include "core/identifier_rule.h"

namespace tabulome::cli {

std::string usage_text() {
    return R"(Usage: tabulome-cli [OPTIONS] PATH...
Builds one matrix from per-sample result tables: a row per sample, a column per
identifier, the sample's value in each cell ("0" where a sample lacks one).

  PATH                       an input file, or a folder searched recursively for --pattern
  --pattern GLOB             file-name pattern for folders (default "*final_protein.csv")
  --id COLUMN                identifier column: a name from the first file's header, or #N (0-based)
  --value COLUMN             value column, same forms
                             (defaults: "protein.name" and "protein.fmolOnColumn")
  --separator TEXT           the tables separate columns by TEXT instead of a comma (\t: tab)
  --header-comma-replacer T  replace commas in the header line by T before listing its names
  --keep-quant-errors        do not remove samples with negative values
  --decimal-separator C      decimal separator for reading cells as numbers (default: the locale's)
  -o, --output FILE          write the matrix there (.csv); without it, CSV on standard output
  --delimiter TEXT           CSV delimiter (default ";"; \t for a tab)
  -q, --quiet                no warnings on standard error
  -h, --help                 show this help
  --version                  show the version

Exit status: 0 success (warnings allowed), 1 the work failed, 2 usage error.
)";
}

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
    bool only_paths = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (only_paths || arg == "-" || !arg.starts_with("-")) {
            options.paths.push_back(arg);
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

        if (arg == "--pattern") options.pattern = value();
        else if (arg == "--id") options.id_column = value();
        else if (arg == "--value") options.value_column = value();
        else if (arg == "--separator") {
            options.separators.use_diff_sep = true;
            options.separators.diff_separator = unescape_option_text(value());
        } else if (arg == "--header-comma-replacer") {
            options.separators.replace_header_commas = true;
            options.separators.header_comma_replacer = unescape_option_text(value());
        } else if (arg == "--keep-quant-errors") {
            no_value();
            options.keep_quant_errors = true;
        } else if (arg == "--decimal-separator") {
            std::string sep = value();
            if (sep.empty()) throw UsageError("option --decimal-separator needs a non-empty value");
            options.decimal_separator = sep;
        } else if (arg == "-o" || arg == "--output") {
            std::string path = value();
            if (path.empty()) throw UsageError("option " + arg + " needs a file name");
            options.output = path;
        } else if (arg == "--delimiter") options.delimiter = unescape_option_text(value());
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
    if (options.paths.empty() && !options.help && !options.version)
        throw UsageError("no input file or folder given");
    return options;
}

std::size_t resolve_column(std::string_view flag, std::string_view column, const std::vector<std::string>& names,
                           std::string_view file) {
    auto listing = [&] {
        std::string text;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i) text += ", ";
            text += "#" + std::to_string(i) + " \"" + names[i] + "\"";
        }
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
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == column) return i;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (same_identifier(names[i], column)) return i;
    throw UsageError(std::string(flag) + ": no column \"" + std::string(column) + "\" in the header of " +
                     std::string(file) + "; its columns are: " + listing());
}

}  // namespace tabulome::cli
