#include "filters/name_trimmings.h"

#include <algorithm>

#include "core/name_trimming.h"

namespace tabulome {

void NameTrimmings::take_names(const OutputMatrix& matrix) {
    const std::size_t rows = matrix.row_count();
    const std::size_t columns = matrix.column_count();
    sample_names_.assign(rows, {});
    for (std::size_t r = 0; r < rows; ++r) sample_names_[r] = matrix.cell(kSampleColumn, r);
    column_headers_.assign(columns, {});
    for (std::size_t c = 0; c < columns; ++c) column_headers_[c] = matrix.cell(c, kHeaderRow);
    untrimmed_headers_ = column_headers_;
}

void NameTrimmings::show_sample_names(OutputMatrix& matrix) const {
    const std::size_t rows = std::min(matrix.row_count(), sample_names_.size());
    if (rows <= 1) return;
    for (std::size_t r = 1; r < rows; ++r) {
        if (samples_.on)
            matrix.set_cell(kSampleColumn, r,
                            trim_name(sample_names_[r], static_cast<std::size_t>(samples_.front_shown),
                                      static_cast<std::size_t>(samples_.back_shown)));
        else matrix.set_cell(kSampleColumn, r, sample_names_[r]);
    }
}

void NameTrimmings::show_headers(OutputMatrix& matrix) const {
    for (std::size_t c = kFirstIdentifierColumn; c < matrix.column_count() && c < untrimmed_headers_.size(); ++c) {
        if (headers_.on)
            matrix.set_cell(c, kHeaderRow,
                            trim_name(untrimmed_headers_[c], static_cast<std::size_t>(headers_.front_shown),
                                      static_cast<std::size_t>(headers_.back_shown)));
        else matrix.set_cell(c, kHeaderRow, untrimmed_headers_[c]);
    }
}

bool NameTrimmings::set_counts(Trimming& trimming, int front, int back) {
    trimming.front = std::clamp(front, 0, kMaxTrimCount);
    trimming.back = std::clamp(back, 0, kMaxTrimCount);
    if (!trimming.on) return false;  // the counts wait, hidden, for the trimming to be switched on
    trimming.front_shown = trimming.front;
    trimming.back_shown = trimming.back;
    return true;
}

}  // namespace tabulome
