#pragma once
// What a sample's cell holds when several of its records name the same
// identifier (peptide- or peak-level tables): the last or the first record's
// text, or the sum, mean, minimum or maximum of the values that read as
// numbers, written back as the shortest text that reads as the same double.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tabulome {

enum class Combining { last, first, sum, mean, min, max };

// "last", "first", "sum", "mean", "min", "max", and back; nothing for another text.
std::string_view combining_text(Combining combining);
std::optional<Combining> combining_from_text(std::string_view text);

// Whether the cell is computed from the values rather than kept as one text.
inline bool combines_numbers(Combining combining) {
    return combining != Combining::last && combining != Combining::first;
}

// The shortest text that reads back as `value`, in plain decimal notation
// (no exponent, no trailing zeros) with a decimal comma: 3.5 -> "3,5",
// 1e21 -> "1000000000000000000000". Zero of either sign is "0". `value`
// must be finite.
std::string shortest_number_text(double value);

// The numbers of one cell, taken in record order, in double precision.
class NumberCombiner {
public:
    void take(double value) {
        if (count_ == 0) {
            sum_ = low_ = high_ = value;
        } else {
            sum_ += value;
            if (value < low_) low_ = value;
            if (value > high_) high_ = value;
        }
        ++count_;
    }
    std::size_t count() const { return count_; }
    // The result; nothing when no number was taken.
    std::optional<double> result(Combining combining) const;

private:
    std::size_t count_ = 0;
    double sum_ = 0, low_ = 0, high_ = 0;
};

}  // namespace tabulome
