// Fuzz property: converting one to three small tables gives one column per
// identifier (letters a to z matched regardless of case, headed by the form
// first met), one row per file after the header row, and in each cell the
// value of the file's last record for that identifier, "0" where it has none.
// Read as tables that hold many samples, or as wide tables, the tables give
// the same in pieces of a few bytes as whole.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/file_error.h"
#include "core/record_condition.h"
#include "core/text/text_file.h"
#include "fuzz_checks.h"
#include "fuzz_support.h"
#include "input_models.h"
#include "packing.h"

namespace tabulome::fuzz {

namespace {

constexpr std::size_t kMostFiles = 3;

class MessageLog : public ProgressObserver {
public:
    void information(std::string_view text) override { messages.emplace_back(text); }
    void warning(std::string_view text) override { warnings.emplace_back(text); }
    std::vector<std::string> messages;
    std::vector<std::string> warnings;
};

// The matrix that the conversion rule gives, built the plain way.
struct ExpectedMatrix {
    std::vector<std::string> headers;                        // identifiers in the order first met
    std::map<std::string, std::size_t> column_of;            // folded identifier -> index in headers
    std::vector<std::map<std::size_t, std::string>> values;  // per sample: index -> value
    std::vector<std::string> messages;
    std::vector<std::string> warnings;
    // Told once every table is read: the identifiers a table names again.
    std::vector<std::string> repeat_warnings;
    // The first table's header names (one with a header line that is not
    // read as one line of CR line ends), and its path.
    std::optional<std::vector<std::string>> first_header;
    std::string first_path;
};

std::string cell_or_empty(const std::vector<std::string>& cells, std::size_t position) {
    return position < cells.size() ? cells[position] : std::string();
}

void add_table(ExpectedMatrix& expected, const std::string& name, const std::string& path, std::string_view bytes,
               const ConversionRequest& request) {
    std::map<std::size_t, std::string>& row = expected.values.emplace_back();
    const std::string text = read_text_file(path);
    if (const std::size_t invalid = model_first_invalid_utf8(bytes); invalid != std::string_view::npos)
        expected.warnings.push_back(windows1252_message(path, invalid));
    const std::vector<std::string> lines = model_lines(text);
    if (lines.size() < 2) {
        // Lines that end in CR alone (no line feed, a carriage return with
        // text after it) read as one line, which is named for what it is.
        const std::size_t cr = text.find('\r');
        const bool cr_only = text.find('\n') == std::string::npos && cr != std::string::npos &&
                             text.find_first_not_of('\r', cr) != std::string::npos;
        expected.messages.push_back(cr_only ? path +
                                                  ": its lines end in CR only (old Mac line ends); save it with "
                                                  "LF or CR LF line ends"
                                            : "File " + name + " is empty.");
    }
    // The warnings about the chosen columns come after the others.
    const std::size_t cr = text.find('\r');
    const bool cr_only = text.find('\n') == std::string::npos && cr != std::string::npos &&
                         text.find_first_not_of('\r', cr) != std::string::npos;
    const std::vector<std::string> header = model_header_names(lines.front(), request.separators);
    if (!header.empty() && !cr_only) {
        if (!expected.first_header) {
            expected.first_header = header;
            expected.first_path = path;
        } else if (path != expected.first_path) {
            std::vector<std::size_t> kept = {request.identifier_position, request.value_position};
            if (request.sample_position) kept.push_back(*request.sample_position);
            for (const std::size_t p : kept) {
                const std::string here = cell_or_empty(header, p);
                const std::string first = cell_or_empty(*expected.first_header, p);
                if (here != first) {
                    expected.warnings.push_back(
                        other_name_at_position_message(path, p, here, expected.first_path, first));
                    break;
                }
            }
        }
    }
    std::size_t values = 0, not_numbers = 0, empty_identifiers = 0, grouped = 0;
    std::string example, grouped_example;
    std::set<std::size_t> seen, repeated;
    std::string first_repeated;
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> cells =
            model_record_cells(lines[l], request.separators, request.column_count, request.column_count);
        const std::string identifier = cell_or_empty(cells, request.identifier_position);
        std::string value = model_matrix_value(cell_or_empty(cells, request.value_position), request.decimal_separator);
        if (model_grouped_value(value) && grouped++ == 0) grouped_example = value;
        if (identifier.empty() || identifier == " ") ++empty_identifiers;
        if (!value.empty() && value != " ") {
            ++values;
            const auto number = model_number_text(value, ",");
            if (!number || !std::isfinite(std::strtold(number->c_str(), nullptr))) {
                if (example.empty()) example = value;
                ++not_numbers;
            }
        }
        const auto [place, added] = expected.column_of.emplace(model_fold(identifier), expected.headers.size());
        if (added) expected.headers.push_back(identifier);
        row[place->second] = value;  // a later record overwrites
        if (!seen.insert(place->second).second && repeated.insert(place->second).second && repeated.size() == 1)
            first_repeated = expected.headers[place->second];
    }
    if (!repeated.empty())
        expected.repeat_warnings.push_back(
            repeated_identifiers_message(path, repeated.size(), first_repeated, std::nullopt, "--combine"));
    if (lines.size() > 1 && values == 0) expected.warnings.push_back(empty_value_column_message(path));
    else if (not_numbers * 2 > values)
        expected.warnings.push_back(values_not_numbers_message(path, not_numbers, values, example));
    if (grouped > 0) expected.warnings.push_back(grouped_values_message(path, grouped, grouped_example));
    if (empty_identifiers > 0) expected.warnings.push_back(empty_identifiers_message(path, empty_identifiers));
}

std::string compare(const OutputMatrix& matrix, const ExpectedMatrix& expected, const std::vector<std::string>& names) {
    const std::size_t rows = names.size() + 1;
    const std::size_t columns = 2 + expected.headers.size();
    if (matrix.row_count() != rows || matrix.column_count() != columns)
        return "the matrix is " + std::to_string(matrix.column_count()) + " x " + std::to_string(matrix.row_count()) +
               ", expected " + std::to_string(columns) + " x " + std::to_string(rows) + " with identifiers " +
               printable(expected.headers);
    auto mismatch = [&](std::size_t c, std::size_t r, std::string_view want) {
        return "cell (" + std::to_string(c) + ", " + std::to_string(r) + ") is " + printable(matrix.cell(c, r)) +
               ", expected " + printable(want);
    };
    if (matrix.cell(0, 0) != "Sample") return mismatch(0, 0, "Sample");
    if (matrix.cell(1, 0) != "ID") return mismatch(1, 0, "ID");
    for (std::size_t k = 0; k < expected.headers.size(); ++k)
        if (matrix.cell(2 + k, 0) != expected.headers[k]) return mismatch(2 + k, 0, expected.headers[k]);
    for (std::size_t r = 1; r < rows; ++r) {
        if (matrix.cell(0, r) != names[r - 1]) return mismatch(0, r, names[r - 1]);
        if (matrix.cell(1, r) != std::to_string(r)) return mismatch(1, r, std::to_string(r));
        for (std::size_t k = 0; k < expected.headers.size(); ++k) {
            const auto found = expected.values[r - 1].find(k);
            const std::string want = found == expected.values[r - 1].end() ? "0" : found->second;
            if (matrix.cell(2 + k, r) != want) return mismatch(2 + k, r, want);
        }
    }
    return {};
}

// What a conversion gave: its matrix, or how it failed, and what it told.
struct Outcome {
    std::string failure;
    OutputMatrix matrix;
    MessageLog log;
};

Outcome convert_reporting(const ConversionRequest& request) {
    Outcome outcome;
    try {
        outcome.matrix = convert_files(request, outcome.log);
    } catch (const FileError& e) {
        outcome.failure = "a failure on " + e.path() + " (" + e.reason() + ")";
    } catch (const NoSamplesError&) {
        outcome.failure = "no samples";
    }
    return outcome;
}

std::string compare_outcomes(const Outcome& pieces, const Outcome& whole);

// Tables that hold many samples (as `request` reads them) read in pieces of
// a few bytes give what the same tables read whole give; so do the same
// tables packed by gzip and zstd, unpacked piece by piece.
std::string compare_pieces(ConversionRequest request, const std::vector<std::string_view>& tables) {
    for (std::size_t i = 0; i < tables.size(); ++i)
        write_scratch_file(std::filesystem::path(request.files[i]).filename().string(), tables[i]);
    request.piece_bytes = 0;
    const Outcome whole = convert_reporting(request);
    request.piece_bytes = 8;
    if (std::string failure = compare_outcomes(convert_reporting(request), whole); !failure.empty()) return failure;
    // (Tables already packed, or no text tables, never come this far.)
    for (std::size_t i = 0; i < tables.size(); ++i)
        write_scratch_file(std::filesystem::path(request.files[i]).filename().string(),
                           i % 2 ? zstd_frame(tables[i]) : gzip_member(tables[i]));
    if (std::string failure = compare_outcomes(convert_reporting(request), whole); !failure.empty())
        return "packed: " + failure;
    return {};
}

std::string compare_outcomes(const Outcome& pieces, const Outcome& whole) {
    if (pieces.failure != whole.failure)
        return "in pieces: " + (pieces.failure.empty() ? "success" : pieces.failure) +
               ", whole: " + (whole.failure.empty() ? "success" : whole.failure);
    if (pieces.log.messages != whole.log.messages || pieces.log.warnings != whole.log.warnings)
        return "in pieces the conversion said " + printable(pieces.log.messages) + printable(pieces.log.warnings) +
               ", whole " + printable(whole.log.messages) + printable(whole.log.warnings);
    if (!whole.failure.empty()) return {};
    const OutputMatrix& a = pieces.matrix;
    const OutputMatrix& b = whole.matrix;
    if (a.row_count() != b.row_count() || a.column_count() != b.column_count())
        return "in pieces the matrix is " + std::to_string(a.column_count()) + " x " + std::to_string(a.row_count()) +
               ", whole " + std::to_string(b.column_count()) + " x " + std::to_string(b.row_count());
    for (std::size_t r = 0; r < a.row_count(); ++r)
        for (std::size_t c = 0; c < a.column_count(); ++c)
            if (a.cell(c, r) != b.cell(c, r))
                return "in pieces cell (" + std::to_string(c) + ", " + std::to_string(r) + ") is " +
                       printable(a.cell(c, r)) + ", whole " + printable(b.cell(c, r));
    return {};
}

}  // namespace

std::string check_conversion(std::string_view input) {
    try {
        InputReader reader(input);
        const unsigned flags = reader.option(8);
        ConversionRequest request;
        request.hints.combine = "--combine";  // the choice the model's warnings name
        request.identifier_position = flags & 1 ? 1 : 0;
        request.value_position = flags & 1 ? 0 : 1;
        if (flags & 2) {
            request.separators.use_column_separator = true;
            request.separators.diff_separator = ";";
        }
        request.column_count = flags & 4 ? 3 : 2;

        std::vector<std::string_view> tables;
        std::string_view rest = reader.rest();
        for (;;) {
            const std::size_t bar = rest.find('|');
            tables.push_back(rest.substr(0, bar));
            if (bar == std::string_view::npos || tables.size() == kMostFiles) break;
            rest.remove_prefix(bar + 1);
        }

        std::vector<std::string> names;
        std::vector<std::string_view> contents;  // up to the first Ctrl+Z
        std::string first_unreadable;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            names.push_back("f" + std::to_string(i + 1) + ".csv");
            request.files.push_back(write_scratch_file(names.back(), tables[i]));
            contents.push_back(tables[i].substr(0, tables[i].find('\x1A')));
            if (first_unreadable.empty() && contents.back().find('\0') != std::string_view::npos)
                first_unreadable = request.files.back();
        }

        MessageLog log;
        OutputMatrix matrix;
        if (std::any_of(tables.begin(), tables.end(), [](std::string_view t) { return outside_the_text_rule(t); })) {
            try {
                convert_files(request, log);
            } catch (const FileError&) {
            } catch (const NoSamplesError&) {}
            return {};
        }
        try {
            matrix = convert_files(request, log);
        } catch (const FileError& e) {
            if (e.path() == first_unreadable) return {};
            return "the conversion failed on " + e.path() + " (" + e.reason() + "), expected " +
                   (first_unreadable.empty() ? std::string("no failure") : "a failure on " + first_unreadable);
        }
        if (!first_unreadable.empty()) return "the conversion read " + first_unreadable + ", which holds a NUL byte";

        ExpectedMatrix expected;
        for (std::size_t i = 0; i < tables.size(); ++i)
            add_table(expected, names[i], request.files[i], contents[i], request);
        expected.warnings.insert(expected.warnings.end(), expected.repeat_warnings.begin(),
                                 expected.repeat_warnings.end());
        if (std::string failure = compare(matrix, expected, names); !failure.empty()) return failure;
        if (log.messages != expected.messages)
            return "the conversion said " + printable(log.messages) + ", expected " + printable(expected.messages);
        if (log.warnings != expected.warnings)
            return "the conversion warned " + printable(log.warnings) + ", expected " + printable(expected.warnings);
        ConversionRequest long_tables = request;
        long_tables.sample_position = request.identifier_position;
        if (std::string failure = compare_pieces(long_tables, tables); !failure.empty()) return failure;
        // Wide tables: every other column a sample, and with a third column
        // that column a second identifier. Their columns are found by the
        // header's names, which a table that is not UTF-8 throughout has
        // decoded otherwise whole (as Windows-1252) than in the pieces read
        // before its first such byte: those tables are left out here.
        if (std::any_of(contents.begin(), contents.end(),
                        [](std::string_view t) { return model_first_invalid_utf8(t) != std::string_view::npos; }))
            return {};
        ConversionRequest wide = request;
        wide.sample_patterns = {"*"};
        if (request.column_count == 3) wide.more_identifiers = {{2, std::nullopt}};
        // Records left out by conditions on the identifier are told alike too.
        const ChosenColumn identifier{request.identifier_position, std::nullopt};
        wide.conditions = {{identifier, parse_record_condition("id != n")}};
        if (request.separators.use_column_separator)
            wide.conditions.push_back({identifier, parse_record_condition("id < 5")});
        if (std::string failure = compare_pieces(wide, tables); !failure.empty()) return "wide: " + failure;
        return {};
    } catch (const std::exception& e) {
        return std::string("unexpected exception: ") + e.what();
    }
}

}  // namespace tabulome::fuzz
