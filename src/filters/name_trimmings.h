#pragma once
// The trimming of names, both of them: the sample names' and the column
// headers' settings, and the untrimmed names they start from. Shown names are
// made anew from the untrimmed ones each time, so trimming never loses text.

#include <cstddef>
#include <string>
#include <vector>

#include "core/output_matrix.h"

namespace tabulome {

struct Trimming {
    bool on = false;
    int front = 0;  // the up-down controls' values
    int back = 0;
    int front_shown = 0;  // the labels beside them, which the trimming uses
    int back_shown = 0;
};

class NameTrimmings {
public:
    // The converted matrix's names, untrimmed.
    void take_names(const OutputMatrix& matrix);
    // After "Reset all": the headers of the converted matrix again.
    void restore_headers() { untrimmed_headers_ = column_headers_; }

    // Writes the sample names (column 0) or the headers (row 0) as the
    // trimming shows them.
    void show_sample_names(OutputMatrix& matrix) const;
    void show_headers(OutputMatrix& matrix) const;

    Trimming& samples() { return samples_; }
    Trimming& headers() { return headers_; }
    const Trimming& samples() const { return samples_; }
    const Trimming& headers() const { return headers_; }
    // New counts from the up-down controls, within 0 to 100; they are shown,
    // and used, only while that trimming is on. Answers whether it is.
    bool set_sample_counts(int front, int back) { return set_counts(samples_, front, back); }
    bool set_header_counts(int front, int back) { return set_counts(headers_, front, back); }

    // The characters hidden at the front of the shown sample names.
    std::size_t hidden_front() const { return samples_.on ? static_cast<std::size_t>(samples_.front_shown) : 0; }
    const std::vector<std::string>& untrimmed_sample_names() const { return sample_names_; }
    // The untrimmed header of every current column (joined for a merged one).
    std::vector<std::string>& untrimmed_headers() { return untrimmed_headers_; }
    const std::vector<std::string>& untrimmed_headers() const { return untrimmed_headers_; }

private:
    static bool set_counts(Trimming& trimming, int front, int back);

    Trimming samples_;
    Trimming headers_;
    std::vector<std::string> sample_names_;
    std::vector<std::string> column_headers_;
    std::vector<std::string> untrimmed_headers_;
};

}  // namespace tabulome
