#pragma once
// A column the conversion reads: by its position in every table, or, when it
// has a name, at the first column of that name in each table's own header;
// and a condition on the records with the column it looks at.

#include <cstddef>
#include <optional>
#include <string>

#include "core/record_condition.h"

namespace tabulome {

struct ChosenColumn {
    std::size_t position = 0;
    std::optional<std::string> name{};
    bool operator==(const ChosenColumn&) const = default;
};

// A condition on the records and the column whose field it looks at.
struct ColumnCondition {
    ChosenColumn column;
    RecordCondition condition;
};

}  // namespace tabulome
