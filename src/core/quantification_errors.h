#pragma once
// A sample whose quantification failed carries negative values; such samples
// are left out of the matrix.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_matrix.h"
#include "core/progress.h"

namespace tabulome {

inline constexpr std::string_view kSearchingForErrors = "Searching for errors";
inline constexpr std::string_view kDeletingErrors = "Deleting errors";
inline constexpr std::string_view kStartConverting = "Start converting";

// The message for a faulty sample row (row number as before any removal).
std::string quantification_error_message(std::size_t row, std::string_view sample_name);

// Why a sample row was removed, for a report of the run.
enum class RemovalReason { value_below_zero, empty_first_identifier };

struct RemovedSample {
    std::size_t row;  // as before any removal
    std::string name;
    RemovalReason reason;
};

// "a value below 0 (failed quantification)" or "no value in the first identifier column"
std::string_view removal_reason_text(RemovalReason reason);

// "Sample NAME removed: REASON"
std::string removed_sample_message(std::string_view sample_name, RemovalReason reason);

// Empties every sample row holding a value that reads as a number below zero
// (with one message each when `show_messages`), then removes every sample row
// whose first identifier cell is empty, with a warning each (removed_sample_message)
// for those that were not emptied as failed. The remaining rows keep their order
// and their running numbers. `removed`, when given, receives the removed rows
// in matrix order.
void delete_quantification_errors(OutputMatrix& matrix, std::string_view decimal_separator, bool show_messages,
                                  ProgressObserver& observer, std::vector<RemovedSample>* removed = nullptr);

}  // namespace tabulome
