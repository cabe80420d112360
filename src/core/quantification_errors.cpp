#include "core/quantification_errors.h"

#include <vector>

#include "core/cell_number.h"

namespace tabulome {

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

    for (std::size_t r = 1; r < rows; ++r) {
        observer.progress(r, rows - 1);
        bool faulty = false;
        matrix.for_each_cell_in_row(r, kFirstIdentifierColumn, columns, [&](std::string_view cell) {
            faulty = faulty || reads_as_negative_number(cell, decimal_separator);
        });
        if (!faulty) continue;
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
