#pragma once
// Conditions on a table's records, "COLUMN OP VALUE": a record is kept only
// where its field in COLUMN compares so with VALUE. `=` and `!=` compare the
// field's text; `<`, `<=`, `>` and `>=` compare numbers, VALUE written with a
// period as every number on a command line, the field read as a table's value
// (a point or a comma as its decimal mark, or the tables' decimal separator).

#include <cstddef>
#include <string>
#include <string_view>

#include "core/cell_number.h"

namespace tabulome {

enum class ConditionOperator { equal, not_equal, less, less_or_equal, greater, greater_or_equal };

struct RecordCondition {
    std::string column;  // as given: a header name or "#N", resolved as the other columns are
    ConditionOperator op = ConditionOperator::equal;
    std::string value;  // as given; may be empty for `=` and `!=` (an empty field)
    double number = 0;  // the value, for the operators that compare numbers
};

// "=", "!=", "<", "<=", ">" or ">=".
std::string_view condition_operator_text(ConditionOperator op);

bool compares_numbers(ConditionOperator op);

// Reads "COLUMN OP VALUE". The first operator in the text is taken, a longer
// one before the shorter it starts with (`<=` before `<`, `!=` before `=`);
// COLUMN and VALUE lose the spaces around them. Throws std::invalid_argument,
// naming the text, when it has no operator or no column, or when an operator
// that compares numbers has a VALUE that is no number written with a period.
RecordCondition parse_record_condition(std::string_view text);

// Whether a record whose field in the condition's column is `field` (as the
// record splitter gives it) is kept. A field that is no number fails a
// condition that compares numbers. Allocates nothing: it runs for every record.
bool holds(const RecordCondition& condition, std::string_view field,
           std::string_view decimal_separator = kDefaultDecimalSeparator);

// "COLUMN OP VALUE", single spaces between them.
std::string record_condition_text(const RecordCondition& condition);

// "FILE: 43 records left out by Potential_contaminant != +"
std::string records_left_out_message(std::string_view path, std::size_t count, const RecordCondition& condition);

}  // namespace tabulome
