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
    : rows_(std::max<std::size_t>(rows, 1), std::vector<Cell>(std::max<std::size_t>(columns, 1))),
      columns_(std::max<std::size_t>(columns, 1)),
      arena_(kArenaPrefix) {}

void StringGrid::set_column_count(std::size_t columns) {
    columns = std::max<std::size_t>(columns, 1);
    for (auto& row : rows_) {
        for (std::size_t c = columns; c < row.size(); ++c) forget(row[c]);
        row.resize(columns);
        row.shrink_to_fit();  // exact widths: no slack on a large matrix
    }
    columns_ = columns;
}

void StringGrid::set_row_count(std::size_t rows) {
    rows = std::max<std::size_t>(rows, 1);
    for (std::size_t r = rows; r < rows_.size(); ++r)
        for (Cell cell : rows_[r]) forget(cell);
    rows_.resize(rows, std::vector<Cell>(columns_));
}

std::string_view StringGrid::cell(std::size_t column, std::size_t row) const {
    if (column >= columns_ || row >= rows_.size()) return {};
    const Cell cell = rows_[row][column];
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

void StringGrid::place(std::size_t column, std::size_t row, Cell cell) {
    Cell& slot = rows_[row][column];
    forget(slot);
    slot = cell;
}

void StringGrid::set_cell(std::size_t column, std::size_t row, std::string_view text) {
    if (column >= columns_ || row >= rows_.size()) throw std::out_of_range("cell outside the grid");
    place(column, row, store(text));
    compact_if_wasteful();
}

StringGrid::Text StringGrid::store_text(std::string_view text) {
    Text stored;
    stored.cell_ = store(text);
    return stored;
}

void StringGrid::set_cell(std::size_t column, std::size_t row, Text text) {
    if (column >= columns_ || row >= rows_.size()) throw std::out_of_range("cell outside the grid");
    place(column, row, text.cell_);
    // No compaction here: other stored texts may still wait to be placed.
}

void StringGrid::fill_row(std::size_t row, std::span<const std::string_view> fields) {
    if (row >= rows_.size()) throw std::out_of_range("row outside the grid");
    const std::size_t n = std::min(fields.size(), columns_);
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
    for (std::size_t c = 0; c < columns_; ++c) place(c, row, c < n ? store(fields[c]) : Cell{});
    compact_if_wasteful();
}

void StringGrid::copy_row_from(const StringGrid& source, std::size_t row) {
    if (row >= rows_.size()) throw std::out_of_range("row outside the grid");
    const std::size_t n = std::min(source.column_count(), column_count());
    for (std::size_t c = 0; c < n; ++c) place(c, row, store(source.cell(c, row)));
    compact_if_wasteful();
}

void StringGrid::remove_rows(const std::vector<bool>& remove) {
    std::size_t out = 0;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (r < remove.size() && remove[r]) {
            for (Cell cell : rows_[r]) forget(cell);
            continue;
        }
        if (out != r) rows_[out] = std::move(rows_[r]);
        ++out;
    }
    rows_.resize(out);
    if (rows_.empty()) rows_.emplace_back(columns_);  // the grid never has fewer than one row
    compact_if_wasteful();
}

void StringGrid::remove_columns(const std::vector<bool>& remove) {
    std::size_t kept = 0;
    for (std::size_t c = 0; c < columns_; ++c)
        if (c >= remove.size() || !remove[c]) ++kept;
    const bool none_left = kept == 0;
    if (none_left) kept = 1;
    for (auto& row : rows_) {
        std::size_t out = 0;
        for (std::size_t c = 0; c < columns_; ++c) {
            if (c < remove.size() && remove[c]) {
                forget(row[c]);
                continue;
            }
            row[out++] = row[c];
        }
        row.resize(kept);
        if (none_left) row[0] = Cell{};
        row.shrink_to_fit();
    }
    columns_ = kept;
    compact_if_wasteful();
}

void StringGrid::compact_if_wasteful() {
    // Overwritten texts stay in the arena until more than half of it is dead.
    if (dead_bytes_ > (1u << 20) && dead_bytes_ * 2 > arena_.size()) compact();
}

void StringGrid::compact() {
    std::string fresh(kArenaPrefix);
    for (auto& row : rows_)
        for (Cell& cell : row) {
            if (cell.offset < kArenaPrefix.size()) continue;
            const std::size_t offset = fresh.size();
            fresh.append(arena_, cell.offset, cell.length);
            cell.offset = static_cast<std::uint32_t>(offset);
        }
    arena_ = std::move(fresh);
    dead_bytes_ = 0;
}

}  // namespace tabulome
