// Fuzz property: a cell reads as a number exactly when the model of the number
// rule accepts it (reads_as_number agreeing), and then with the value that
// strtod gives for the same number in the C locale, bit for bit (strtold's
// beyond a double's range). Separators that make the
// rule ambiguous are only required not to crash and to read the same through
// every entry.

#include <locale.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/cell_number.h"
#include "fuzz_checks.h"
#include "fuzz_support.h"
#include "input_models.h"

namespace tabulome::fuzz {

namespace {

std::string shown(const std::optional<long double>& value) {
    if (!value) return "not a number";
    std::ostringstream out;
    out.precision(25);
    out << *value;
    return out.str();
}

// The value of a number in the C locale's form: the nearest double, or beyond
// its range the nearest long double; nothing when it is too large for that.
std::optional<long double> c_locale_value(const std::string& text) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    errno = 0;
    const double nearest = strtod_l(text.c_str(), &end, c_locale);
    if (end != text.c_str() + text.size()) throw std::logic_error("strtod does not take the model's " + text);
    if (!(errno == ERANGE && std::isinf(nearest))) return nearest;
    errno = 0;
    const long double value = strtold_l(text.c_str(), &end, c_locale);
    if (end != text.c_str() + text.size()) throw std::logic_error("strtold does not take the model's " + text);
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}

}  // namespace

std::string check_cell_number(std::string_view input) {
    try {
        std::string_view separator = ",";
        std::string_view cell = input;
        if (input.find('\n') != std::string_view::npos) {
            InputReader reader(input);
            separator = reader.line();
            cell = reader.rest();
        }
        const std::string context = printable(cell) + " with separator " + printable(separator);

        const std::optional<long double> value = read_cell_number(cell, separator);
        const std::optional<long double> in_full = read_cell_number_in_full(cell, separator);
        if (value.has_value() != in_full.has_value() || (value && *value != *in_full))
            return "read_cell_number gave " + shown(value) + " but read_cell_number_in_full " + shown(in_full) +
                   " for " + context;
        if (reads_as_number(cell, separator) != in_full.has_value())
            return "reads_as_number disagrees with read_cell_number_in_full (" + shown(in_full) + ") for " + context;
        const bool negative = reads_as_negative_number(cell, separator);
        if (!separator_is_unambiguous(separator)) return {};

        const std::optional<std::string> number = model_number_text(cell, separator);
        const std::optional<long double> expected = number ? c_locale_value(*number) : std::nullopt;
        // Compared by their bits: a zero's sign counts too.
        const auto same = [](long double a, long double b) { return a == b && std::signbit(a) == std::signbit(b); };
        if (value.has_value() != expected.has_value() || (value && !same(*value, *expected)))
            return "read_cell_number gave " + shown(value) + ", the number rule gives " + shown(expected) + " for " +
                   context;
        if (negative != (expected && *expected < 0))
            return std::string("reads_as_negative_number said ") + (negative ? "yes" : "no") + " for " + context +
                   ", which reads as " + shown(expected);

        // The cell as a table's value, put into the matrix's form: a number
        // by the rule with a point, a comma or the separator as its mark
        // reads as that number in the matrix, and anything else as none.
        std::string written(cell);
        TableValue kind = TableValue::text;
        written.resize(put_in_matrix_form(written.data(), written.size(), separator, kind));
        std::optional<std::string> table_number = model_number_text(cell, ".");
        if (!table_number) table_number = model_number_text(cell, ",");
        if (!table_number) table_number = model_number_text(cell, separator);
        if ((kind == TableValue::number) != table_number.has_value())
            return "put_in_matrix_form took " + context + (table_number ? " for no number" : " for a number");
        const std::optional<long double> in_matrix = read_cell_number(written, kMatrixDecimalSeparator);
        const std::optional<long double> in_table = table_number ? c_locale_value(*table_number) : std::nullopt;
        const bool agree = in_matrix && in_table ? same(*in_matrix, *in_table) : !in_matrix && !in_table;
        if (!agree)
            return "the matrix's form " + printable(written) + " of " + context + " reads as " + shown(in_matrix) +
                   ", the table's value is " + shown(in_table);
        if (kind != TableValue::number && written != cell)
            return "put_in_matrix_form changed the text " + context + " into " + printable(written);
        return {};
    } catch (const std::exception& e) {
        return std::string("unexpected exception: ") + e.what();
    }
}

}  // namespace tabulome::fuzz
