#pragma once
// Carrying out the delete marks: the marked columns leave the matrix, the
// others keep their order.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_matrix.h"
#include "core/progress.h"
#include "filters/column_marks.h"

namespace tabulome {

// "Error! Index out of range.", shown word for word in German.
inline constexpr std::string_view kIndexOutOfRangeMessage = "Fehler! Index außerhalb der Grenze.";

// Copies every cell of column `source` into column `target`. An index beyond
// the last column copies nothing and reports the message above.
void copy_column(StringGrid& grid, std::size_t source, std::size_t target, ProgressObserver& observer);

// Takes the columns whose entry is true out of the matrix (and whatever is
// kept beside it); the matrix passed to delete_marked_columns must then hold
// the columns that remain.
using ColumnRemoval = std::function<void(const std::vector<bool>& remove)>;

// Removes every column marked in `marks.delete_marks`, then resets the marks
// for the new column count. `columns_alongside` (may be null), indexed like
// the columns, loses the same entries. `removal`, when given, removes the
// columns instead of the matrix's own removal in place. Returns the states
// of the positions before the deletion, "0" below the new column count and
// "-1" from it on, for the trace.
std::vector<std::string> delete_marked_columns(OutputMatrix& matrix, ColumnMarks& marks, ProgressObserver& observer,
                                               std::vector<std::string>* columns_alongside = nullptr,
                                               const ColumnRemoval& removal = {});

// The trace memo's lines for those states: the position, a blank, the state.
std::string deletion_trace(const std::vector<std::string>& states);

}  // namespace tabulome
