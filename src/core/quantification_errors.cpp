#include "core/quantification_errors.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "core/cell_number.h"

namespace tabulome {

namespace {

// From this many cells on, the second half of the rows is read on a second
// core: reading each value's first byte is what the scan costs.
constexpr std::size_t kCellsForSecondThread = std::size_t{1} << 20;

// Marks the rows [first, last) holding a value that reads as a number below zero.
template <class EachRow>
void mark_rows_below_zero(const OutputMatrix& matrix, std::size_t first, std::size_t last,
                          std::string_view decimal_separator, std::vector<char>& below_zero, EachRow&& each_row) {
    const std::size_t columns = matrix.column_count();
    for (std::size_t r = first; r < last; ++r) {
        each_row(r);
        bool negative = false;
        matrix.for_each_cell_in_row(r, kFirstIdentifierColumn, columns, [&](std::string_view cell) {
            negative = negative || reads_as_negative_number(cell, decimal_separator);
        });
        below_zero[r] = negative;
    }
}

// The sample rows holding a value below zero; the observer hears from this thread only.
std::vector<char> rows_below_zero(const OutputMatrix& matrix, std::string_view decimal_separator,
                                  ProgressObserver& observer) {
    const std::size_t rows = matrix.row_count();
    std::vector<char> below_zero(rows, 0);  // not bool: each thread writes bytes of its own
    std::size_t middle = rows;
    // This thread reports for both: the other reads as many rows meanwhile.
    const auto report = [&](std::size_t r) {
        observer.progress(std::min((r - 1) * (rows - 1) / (middle - 1), rows - 1), rows - 1);
    };
    std::exception_ptr helper_error;
    std::thread helper;
    if (rows > 2 && rows * matrix.column_count() >= kCellsForSecondThread && std::thread::hardware_concurrency() >= 2) {
        middle = 1 + (rows - 1) / 2;
        try {
            helper = std::thread([&] {
                try {
                    mark_rows_below_zero(matrix, middle, rows, decimal_separator, below_zero, [](std::size_t) {});
                } catch (...) {
                    helper_error = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            middle = rows;  // no thread to be had: every row is read here
        }
    }
    try {
        mark_rows_below_zero(matrix, 1, middle, decimal_separator, below_zero, report);
    } catch (...) {
        if (helper.joinable()) helper.join();
        throw;
    }
    if (helper.joinable()) helper.join();
    if (helper_error) std::rethrow_exception(helper_error);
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
