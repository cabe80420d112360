#include "core/record_condition.h"

#include <cmath>
#include <optional>
#include <stdexcept>

namespace tabulome {

namespace {

struct OperatorSpelling {
    std::string_view text;
    ConditionOperator op;
};

// The longer spellings first, so that "<=" is not read as "<" before "=".
constexpr OperatorSpelling kOperators[] = {
    {"<=", ConditionOperator::less_or_equal}, {">=", ConditionOperator::greater_or_equal},
    {"!=", ConditionOperator::not_equal},     {"<", ConditionOperator::less},
    {">", ConditionOperator::greater},        {"=", ConditionOperator::equal},
};

std::string_view trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// A table's value as a number: the tables' decimal separator first, then a
// point or a comma, as the conversion reads values.
std::optional<long double> table_number(std::string_view field, std::string_view decimal_separator) {
    if (const auto value = read_cell_number(field, decimal_separator)) return value;
    for (const std::string_view mark : {std::string_view("."), std::string_view(",")})
        if (mark != decimal_separator)
            if (const auto value = read_cell_number(field, mark)) return value;
    return std::nullopt;
}

}  // namespace

std::string_view condition_operator_text(ConditionOperator op) {
    for (const OperatorSpelling& spelling : kOperators)
        if (spelling.op == op) return spelling.text;
    return {};
}

bool compares_numbers(ConditionOperator op) {
    return op != ConditionOperator::equal && op != ConditionOperator::not_equal;
}

RecordCondition parse_record_condition(std::string_view text) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    for (std::size_t at = 0; at < text.size(); ++at) {
        for (const OperatorSpelling& spelling : kOperators) {
            if (!text.substr(at).starts_with(spelling.text)) continue;
            RecordCondition condition;
            condition.column = trimmed(text.substr(0, at));
            condition.op = spelling.op;
            condition.value = trimmed(text.substr(at + spelling.text.size()));
            if (condition.column.empty())
                throw std::invalid_argument(quoted + " names no column before " + std::string(spelling.text));
            if (compares_numbers(condition.op)) {
                // A number beyond a double's range would compare as infinity.
                const auto number = read_cell_number(condition.value, ".");
                if (!number || !std::isfinite(static_cast<double>(*number)))
                    throw std::invalid_argument(quoted + ": " + std::string(spelling.text) +
                                                " compares numbers, and \"" + condition.value +
                                                "\" is no number written with a period");
                condition.number = static_cast<double>(*number);
            }
            return condition;
        }
    }
    throw std::invalid_argument(quoted + " has no operator; write COLUMN OP VALUE, OP one of =, !=, <, <=, >, >=");
}

bool holds(const RecordCondition& condition, std::string_view field, std::string_view decimal_separator) {
    switch (condition.op) {
    case ConditionOperator::equal:
        return field == condition.value;
    case ConditionOperator::not_equal:
        return field != condition.value;
    default:
        break;
    }
    const auto value = table_number(field, decimal_separator);
    if (!value) return false;
    const long double bound = condition.number;
    switch (condition.op) {
    case ConditionOperator::less:
        return *value < bound;
    case ConditionOperator::less_or_equal:
        return *value <= bound;
    case ConditionOperator::greater:
        return *value > bound;
    case ConditionOperator::greater_or_equal:
        return *value >= bound;
    default:
        return false;
    }
}

std::string record_condition_text(const RecordCondition& condition) {
    std::string text = condition.column + " " + std::string(condition_operator_text(condition.op));
    if (!condition.value.empty()) text += " " + condition.value;
    return text;
}

std::string records_left_out_message(std::string_view path, std::size_t count, const RecordCondition& condition) {
    return std::string(path) + ": " + std::to_string(count) + (count == 1 ? " record" : " records") + " left out by " +
           record_condition_text(condition);
}

}  // namespace tabulome
