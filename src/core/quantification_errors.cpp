#include "core/quantification_errors.h"

#include <vector>

#include "core/both_cores.h"
#include "core/cell_number.h"

namespace tabulome {

namespace {

// The sample rows holding a value that reads as a number below zero, the
// rows split between both cores: reading each value's first byte is what the
// scan costs. The observer hears from this thread only.
std::vector<char> rows_below_zero(const OutputMatrix& matrix, std::string_view decimal_separator,
                                  ProgressObserver& observer) {
    const std::size_t rows = matrix.row_count();
    const std::size_t columns = matrix.column_count();
    std::vector<char> below_zero(rows, 0);  // not bool: each thread writes bytes of its own
    split_over_cores(1, rows, rows * columns, [&](std::size_t first, std::size_t last) {
        // The first rows' thread reports for both: the other reads as many rows meanwhile.
        const bool reports = first == 1;
        for (std::size_t r = first; r < last; ++r) {
            if (reports) observer.progress((r - 1) * (rows - 1) / (last - 1), rows - 1);
            bool negative = false;
            matrix.for_each_cell_in_row(r, kFirstIdentifierColumn, columns, [&](std::string_view cell) {
                negative = negative || reads_as_negative_number(cell, decimal_separator);
            });
            below_zero[r] = negative;
        }
    });
    if (rows > 1) observer.progress(rows - 1, rows - 1);
    return below_zero;
}

}  // namespace

std::string quantification_error_message(std::size_t row, std::string_view sample_name) {
    std::string text = "Error found in row ";
    text += std::to_string(row);
    text += ".\rValue less than 0. Deleting Row.\rSample name is ";
    text += sample_name;
    return text;
}

std::string_view removal_reason_text(RemovalReason reason) {
    return reason == RemovalReason::value_below_zero ? "a value below 0 (failed quantification)"
                                                     : "no value in the first identifier column";
}

std::string removed_sample_message(std::string_view sample_name, RemovalReason reason) {
    return "Sample " + std::string(sample_name) + " removed: " + std::string(removal_reason_text(reason));
}

void delete_quantification_errors(OutputMatrix& matrix, std::string_view decimal_separator, bool show_messages,
                                  ProgressObserver& observer, std::vector<RemovedSample>* removed) {
    const std::size_t rows = matrix.row_count();
    const std::size_t columns = matrix.column_count();
    observer.status(kSearchingForErrors);
    // The faulty rows and their names, kept before their cells are emptied.
    std::vector<RemovedSample> faulty_rows;

    const std::vector<char> below_zero = rows_below_zero(matrix, decimal_separator, observer);
    for (std::size_t r = 1; r < rows; ++r) {
        if (!below_zero[r]) continue;
        faulty_rows.push_back({r, std::string(matrix.cell(kSampleColumn, r)), RemovalReason::value_below_zero});
        if (show_messages) observer.information(quantification_error_message(r, matrix.cell(kSampleColumn, r)));
        for (std::size_t c = 0; c < columns; ++c) matrix.set_cell(c, r, std::string_view{});
    }

    observer.status(kDeletingErrors);
    std::vector<bool> remove(rows, false);
    auto next_faulty = faulty_rows.begin();
    for (std::size_t r = 1; r < rows; ++r) {
        remove[r] = matrix.cell(kFirstIdentifierColumn, r).empty();
        if (!remove[r]) continue;
        if (next_faulty != faulty_rows.end() && next_faulty->row == r) {
            if (removed) removed->push_back(std::move(*next_faulty));
            ++next_faulty;
            continue;
        }
        // Not a failed quantification: no value where its first identifier is.
        const std::string_view name = matrix.cell(kSampleColumn, r);
        observer.warning(removed_sample_message(name, RemovalReason::empty_first_identifier));
        if (removed) removed->push_back({r, std::string(name), RemovalReason::empty_first_identifier});
    }
    matrix.remove_rows(remove);
    observer.progress(rows - 1, rows - 1);
    observer.status(kStartConverting);
}

}  // namespace tabulome
