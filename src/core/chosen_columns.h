#pragma once
// A column the conversion reads: by its position in every table, or, when it
// has a name, at the first column of that name in each table's own header.

#include <cstddef>
#include <optional>
#include <string>

namespace tabulome {

struct ChosenColumn {
    std::size_t position = 0;
    std::optional<std::string> name{};
    bool operator==(const ChosenColumn&) const = default;
};

}  // namespace tabulome
