// Fuzz property: the core's splitting of lines agrees with the plain model of
// the field rule, in all three places it is used: the plain split, the record
// preparation with its separator options, and the header listing.

#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "core/text/record_splitting.h"
#include "fuzz_checks.h"
#include "fuzz_support.h"
#include "input_models.h"

namespace tabulome::fuzz {

namespace {

std::string differ(std::string_view what, std::string_view line, const std::vector<std::string>& got,
                   const std::vector<std::string>& expected) {
    return std::string(what) + " of " + printable(line) + " gave " + printable(got) + ", the field rule gives " +
           printable(expected);
}

}  // namespace

std::string check_record_splitting(std::string_view input) {
    try {
        InputReader reader(input);
        SeparatorOptions options;
        const unsigned flags = reader.option(4);
        options.use_column_separator = flags & 1;
        options.replace_header_commas = flags & 2;
        const std::size_t column_count = reader.option(10);
        const unsigned cells_asked = reader.option(10);
        const std::size_t max_cells = cells_asked == 9 ? std::numeric_limits<std::size_t>::max() : cells_asked;
        options.diff_separator = reader.line();
        options.header_comma_replacer = reader.line();
        const std::string_view line = reader.rest();

        const std::vector<std::string> fields = model_fields(line);
        const std::vector<std::string> got_fields = split_record(line);
        if (got_fields != fields) return differ("split_record", line, got_fields, fields);

        // In place, spaces as text, stopping after some fields.
        {
            std::string copy(line);
            std::vector<std::string_view> views;
            split_record_in_place(copy, views, max_cells, true);
            std::vector<std::string> expected = model_fields(model_prepared_line(line));
            if (expected.size() > max_cells) expected.resize(max_cells);
            const std::vector<std::string> got(views.begin(), views.end());
            if (got != expected) return differ("split_record_in_place with spaces as text", line, got, expected);

            // Fields passed over keep their places, empty; the others are
            // unchanged. The line itself picks which are passed over.
            const std::uint64_t passed_over = std::hash<std::string_view>()(line);
            copy.assign(line);
            split_record_in_place(copy, views, max_cells, true, passed_over);
            for (std::size_t f = 0; f < expected.size() && f < 64; ++f)
                if (passed_over >> f & 1) expected[f].clear();
            const std::vector<std::string> passed(views.begin(), views.end());
            if (passed != expected) return differ("split_record_in_place passing fields over", line, passed, expected);
        }

        {
            RecordSplitter splitter(options, column_count);
            std::string copy(line);
            const auto cells = splitter.split(copy, max_cells);
            const std::vector<std::string> got(cells.begin(), cells.end());
            const std::vector<std::string> expected = model_record_cells(line, options, column_count, max_cells);
            if (got != expected)
                return differ("RecordSplitter (separator " + printable(options.diff_separator) + ")", line, got,
                              expected);
            // A second line through the same splitter must not see the first.
            std::string again(line);
            const auto repeated = splitter.split(again, max_cells);
            if (std::vector<std::string>(repeated.begin(), repeated.end()) != expected)
                return "RecordSplitter split " + printable(line) + " differently the second time";
        }

        const std::vector<std::string> names = list_header_names(line, options);
        const std::vector<std::string> expected_names = model_header_names(line, options);
        if (names != expected_names)
            return differ("list_header_names (separator " + printable(options.diff_separator) + ", comma replacement " +
                              printable(options.header_comma_replacer) + ")",
                          line, names, expected_names);
        return {};
    } catch (const std::exception& e) {
        return std::string("unexpected exception: ") + e.what();
    }
}

}  // namespace tabulome::fuzz
