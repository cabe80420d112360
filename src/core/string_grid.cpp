#include "core/string_grid.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tabulome {

namespace {
// The arena opens with the two texts that fill most cells, so that "0" (a
// missing identifier) and " " (an empty field) never take space of their own.
constexpr std::string_view kArenaPrefix = "0 ";
constexpr std::size_t kArenaLimit = std::numeric_limits<std::uint32_t>::max();
}  // namespace

StringGrid::StringGrid(std::size_t columns, std::size_t rows)
    : columns_(std::max<std::size_t>(columns, 1), std::vector<Cell>(std::max<std::size_t>(rows, 1))),
      rows_(std::max<std::size_t>(rows, 1)),
      arena_(kArenaPrefix) {}

void StringGrid::set_column_count(std::size_t columns) {
    columns = std::max<std::size_t>(columns, 1);
    for (std::size_t c = columns; c < columns_.size(); ++c)
        for (Cell cell : columns_[c]) forget(cell);
    columns_.resize(columns, std::vector<Cell>(rows_));
}

void StringGrid::set_row_count(std::size_t rows) {
    rows = std::max<std::size_t>(rows, 1);
    for (auto& column : columns_) {
        for (std::size_t r = rows; r < column.size(); ++r) forget(column[r]);
        column.resize(rows);
    }
    rows_ = rows;
}

std::string_view StringGrid::cell(std::size_t column, std::size_t row) const {
    if (column >= columns_.size() || row >= rows_) return {};
    const Cell cell = columns_[column][row];
    return std::string_view(arena_.data() + cell.offset, cell.length);
}

StringGrid::Cell StringGrid::store(std::string_view text) {
    if (text.empty()) return {};
    if (text == "0") return {0, 1};
    if (text == " ") return {1, 1};
    // A text that already lives in the arena (a copy between cells of this
    // grid) is shared instead of appended; appending could also move the
    // arena under the caller's view.
    if (owns(text))
        return {static_cast<std::uint32_t>(text.data() - arena_.data()), static_cast<std::uint32_t>(text.size())};
    if (arena_.size() + text.size() > kArenaLimit) {
        compact();
        if (arena_.size() + text.size() > kArenaLimit)
            throw std::length_error("the matrix holds more text than 4 GiB");
    }
    const Cell cell{static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(text.size())};
    arena_.append(text);
    return cell;
}

bool StringGrid::owns(std::string_view text) const {
    const char* base = arena_.data();
    return !text.empty() && text.data() >= base && text.data() + text.size() <= base + arena_.size();
}

void StringGrid::forget(Cell cell) {
    if (cell.offset >= kArenaPrefix.size()) dead_bytes_ += cell.length;
}

void StringGrid::set_cell(std::size_t column, std::size_t row, std::string_view text) {
    if (column >= columns_.size() || row >= rows_)
        throw std::out_of_range("cell outside the grid");
    const Cell cell = store(text);
    forget(columns_[column][row]);
    columns_[column][row] = cell;
    compact_if_wasteful();
}

void StringGrid::fill_row(std::size_t row, std::span<const std::string_view> fields) {
    if (row >= rows_) throw std::out_of_range("row outside the grid");
    const std::size_t n = std::min(fields.size(), columns_.size());
    std::size_t total = 0;
    for (std::size_t c = 0; c < n; ++c) {
        if (owns(fields[c])) {
            // Fields taken from this grid's own cells: copy them out first, as
            // growing the arena below would move the text under them.
            std::vector<std::string> copies(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(n));
            std::vector<std::string_view> views(copies.begin(), copies.end());
            fill_row(row, views);
            return;
        }
        total += fields[c].size();
    }
    arena_.reserve(arena_.size() + total);
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const Cell cell = c < n ? store(fields[c]) : Cell{};
        forget(columns_[c][row]);
        columns_[c][row] = cell;
    }
    compact_if_wasteful();
}

void StringGrid::copy_row_from(const StringGrid& source, std::size_t row) {
    if (row >= rows_) throw std::out_of_range("row outside the grid");
    const std::size_t n = std::min(source.column_count(), column_count());
    for (std::size_t c = 0; c < n; ++c) {
        const Cell cell = store(source.cell(c, row));
        forget(columns_[c][row]);
        columns_[c][row] = cell;
    }
    compact_if_wasteful();
}

std::size_t StringGrid::append_column(std::string_view header, std::string_view fill) {
    const Cell fill_cell = store(fill);
    columns_.emplace_back(rows_, fill_cell);
    columns_.back()[0] = store(header);
    return columns_.size() - 1;
}

void StringGrid::remove_rows(const std::vector<bool>& remove) {
    std::size_t kept = 0;
    for (std::size_t r = 0; r < rows_; ++r)
        if (r >= remove.size() || !remove[r]) ++kept;
    if (kept == 0) kept = 1;  // the grid never has fewer than one row
    for (auto& column : columns_) {
        std::size_t out = 0;
        for (std::size_t r = 0; r < rows_; ++r) {
            if ((r < remove.size() && remove[r]) || out == kept) {
                forget(column[r]);
                continue;
            }
            column[out++] = column[r];
        }
        for (; out < kept; ++out) column[out] = Cell{};
        column.resize(kept);
    }
    rows_ = kept;
    compact_if_wasteful();
}

void StringGrid::remove_columns(const std::vector<bool>& remove) {
    std::size_t out = 0;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (c < remove.size() && remove[c]) {
            for (Cell cell : columns_[c]) forget(cell);
            continue;
        }
        if (out != c) columns_[out] = std::move(columns_[c]);
        ++out;
    }
    columns_.resize(out);
    if (columns_.empty()) columns_.emplace_back(rows_);
    compact_if_wasteful();
}

void StringGrid::compact_if_wasteful() {
    // Overwritten texts stay in the arena until more than half of it is dead.
    if (dead_bytes_ > (1u << 20) && dead_bytes_ * 2 > arena_.size()) compact();
}

void StringGrid::compact() {
    std::string fresh(kArenaPrefix);
    for (auto& column : columns_)
        for (Cell& cell : column) {
            if (cell.offset < kArenaPrefix.size()) continue;
            const std::size_t offset = fresh.size();
            fresh.append(arena_, cell.offset, cell.length);
            cell.offset = static_cast<std::uint32_t>(offset);
        }
    arena_ = std::move(fresh);
    dead_bytes_ = 0;
}

}  // namespace tabulome
