#include "core/string_grid.h"

#include "core/column_gather.h"
#include "core/memory_limit.h"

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
    : cells_(std::max<std::size_t>(columns, 1) * std::max<std::size_t>(rows, 1), Cell{}),
      columns_(std::max<std::size_t>(columns, 1)),
      rows_(std::max<std::size_t>(rows, 1)),
      arena_(kArenaPrefix.begin(), kArenaPrefix.end()) {}

void StringGrid::set_column_count(std::size_t columns) {
    columns = std::max<std::size_t>(columns, 1);
    if (columns == columns_) return;
    decltype(cells_) resized(columns * rows_);  // undefined cells, each written below
    const std::size_t kept = std::min(columns, columns_);
    for (std::size_t r = 0; r < rows_; ++r) {
        const Cell* from = row_cells(r);
        for (std::size_t c = kept; c < columns_; ++c) forget(from[c]);
        Cell* to = resized.data() + r * columns;
        std::copy(from, from + kept, to);
        std::fill(to + kept, to + columns, Cell{});
    }
    cells_ = std::move(resized);
    columns_ = columns;
}

void StringGrid::reserve_text(std::size_t bytes) { arena_.reserve(std::min(bytes, kArenaLimit)); }

void StringGrid::give_back_text_room() {
    give_back_pages(arena_.data() + arena_.size(), arena_.data() + arena_.capacity());
}

void StringGrid::columns_as_rows(std::size_t first, std::size_t last, std::vector<std::string_view>& tile) const {
    last = std::min(last, columns_);
    first = std::min(first, last);
    tile.resize((last - first) * rows_);
    for (std::size_t row = 0; row < rows_; ++row) {
        std::string_view* at = tile.data() + row;
        for_each_cell_in_row(row, first, last, [&](std::string_view cell) {
            *at = cell;
            at += rows_;
        });
    }
}

void StringGrid::set_row_count(std::size_t rows) {
    rows = std::max<std::size_t>(rows, 1);
    for (std::size_t r = rows; r < rows_; ++r)
        for (std::size_t c = 0; c < columns_; ++c) forget(row_cells(r)[c]);
    cells_.resize(rows * columns_, Cell{});
    rows_ = rows;
}

std::string_view StringGrid::cell(std::size_t column, std::size_t row) const {
    if (column >= columns_ || row >= rows_) return {};
    const Cell cell = row_cells(row)[column];
    return std::string_view(arena_.data() + cell.offset, cell.length);
}

void StringGrid::append_to_arena(std::string_view text) { arena_.insert(arena_.end(), text.begin(), text.end()); }

StringGrid::Cell StringGrid::store(std::string_view text) {
    if (text.empty()) return {};
    if (text == "0") return {0, 1};
    if (text == " ") return {1, 1};
    // A text that already lives in the arena (a copy between cells of this
    // grid) is shared instead of appended; appending could also move the
    // arena under the caller's view.
    if (owns(text))
        return {static_cast<std::uint32_t>(text.data() - arena_.data()), static_cast<std::uint32_t>(text.size())};
    // No compaction here: it would drop texts stored but not yet placed.
    if (arena_.size() + text.size() > kArenaLimit) throw std::length_error("the matrix holds more than 4 GiB of text");
    const Cell cell{static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(text.size())};
    append_to_arena(text);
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
    Cell& slot = row_cells(row)[column];
    forget(slot);
    slot = cell;
}

void StringGrid::set_cell(std::size_t column, std::size_t row, std::string_view text) {
    if (column >= columns_ || row >= rows_) throw std::out_of_range("cell outside the grid");
    place(column, row, store(text));
    compact_if_wasteful();
}

StringGrid::Text StringGrid::store_text(std::string_view text) {
    Text stored;
    stored.cell_ = store(text);
    return stored;
}

StringGrid::Text StringGrid::store_text_over(Text old, std::string_view text) {
    const Cell was = old.cell_;
    if (was.offset >= kArenaPrefix.size() && !text.empty() && text.size() <= was.length && text != "0" && text != " " &&
        !owns(text)) {
        std::copy(text.begin(), text.end(), arena_.begin() + was.offset);
        dead_bytes_ += was.length - text.size();
        Text stored;
        stored.cell_ = {was.offset, static_cast<std::uint32_t>(text.size())};
        return stored;
    }
    forget(was);
    return store_text(text);
}

void StringGrid::set_cell(std::size_t column, std::size_t row, Text text) {
    if (column >= columns_ || row >= rows_) throw std::out_of_range("cell outside the grid");
    place(column, row, text.cell_);
    // No compaction here: other stored texts may still wait to be placed.
}

void StringGrid::fill_row(std::size_t row, std::span<const std::string_view> fields) {
    if (row >= rows_) throw std::out_of_range("row outside the grid");
    const std::size_t n = std::min(fields.size(), columns_);
    for (std::size_t c = 0; c < n; ++c) {
        if (owns(fields[c])) {
            // Fields taken from this grid's own cells: copy them out first, as
            // growing the arena below would move the text under them.
            std::vector<std::string> copies(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(n));
            std::vector<std::string_view> views(copies.begin(), copies.end());
            fill_row(row, views);
            return;
        }
    }
    for (std::size_t c = 0; c < columns_; ++c) place(c, row, c < n ? store(fields[c]) : Cell{});
    compact_if_wasteful();
}

void StringGrid::copy_row_from(const StringGrid& source, std::size_t row) {
    if (row >= rows_) throw std::out_of_range("row outside the grid");
    const std::size_t n = std::min(source.column_count(), column_count());
    for (std::size_t c = 0; c < n; ++c) place(c, row, store(source.cell(c, row)));
    compact_if_wasteful();
}

void StringGrid::remove_rows(const std::vector<bool>& remove) {
    std::size_t out = 0;
    for (std::size_t r = 0; r < rows_; ++r) {
        Cell* row = row_cells(r);
        if (r < remove.size() && remove[r]) {
            for (std::size_t c = 0; c < columns_; ++c) forget(row[c]);
            continue;
        }
        if (out != r) std::copy(row, row + columns_, row_cells(out));
        ++out;
    }
    if (out == 0) {  // the grid never has fewer than one row
        std::fill(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(columns_), Cell{});
        out = 1;
    }
    rows_ = out;
    cells_.resize(rows_ * columns_, Cell{});
    compact_if_wasteful();
}

void StringGrid::remove_columns(const std::vector<bool>& remove) {
    const std::vector<std::uint32_t> kept = kept_columns(remove, columns_);
    if (kept.size() == columns_) return;
    if (kept.empty()) {
        cells_.assign(rows_, Cell{});
        dead_bytes_ = arena_.size() - kArenaPrefix.size();
        columns_ = 1;
        compact_if_wasteful();
        return;
    }
    // The removed cells are never read: what stays dead is the arena less the
    // kept cells' texts, summed as they move. Texts shared by several cells
    // count once for each, so never below zero.
    const std::size_t live = keep_columns_in_place(cells_.data(), rows_, columns_, kept, [](const Cell& cell) {
        return std::size_t{cell.length} * std::size_t{cell.offset >= kArenaPrefix.size()};
    });
    columns_ = kept.size();
    cells_.resize(rows_ * columns_, Cell{});
    const std::size_t own = arena_.size() - kArenaPrefix.size();
    dead_bytes_ = own > live ? own - live : 0;
    compact_if_wasteful();
}

StringGrid StringGrid::without_columns(const std::vector<bool>& remove) const {
    const std::vector<std::uint32_t> kept = kept_columns(remove, columns_);
    StringGrid out;
    out.columns_ = std::max<std::size_t>(kept.size(), 1);
    out.rows_ = rows_;
    out.cells_ = decltype(cells_)(out.columns_ * rows_);  // undefined cells, each written below
    out.arena_.reserve(arena_.size());                    // room only: untouched pages cost nothing
    Cell* to = out.cells_.data();
    for (std::size_t r = 0; r < rows_; ++r) {
        const Cell* row = row_cells(r);
        if (kept.empty()) {
            *to++ = Cell{};
            continue;
        }
        for (const std::uint32_t c : kept) {
            Cell cell = row[c];
            if (cell.offset >= kArenaPrefix.size()) {
                const char* text = arena_.data() + cell.offset;
                cell.offset = static_cast<std::uint32_t>(out.arena_.size());
                out.arena_.insert(out.arena_.end(), text, text + cell.length);
            }
            *to++ = cell;
        }
    }
    return out;
}

void StringGrid::compact_if_wasteful() {
    // Overwritten texts stay in the arena until more than half of it is dead.
    if (dead_bytes_ > (1u << 20) && dead_bytes_ * 2 > arena_.size()) compact();
}

void StringGrid::compact_keeping(const HeldTexts& held) {
    if (!(dead_bytes_ > (1u << 20) && dead_bytes_ * 2 > arena_.size())) return;
    decltype(arena_) fresh(kArenaPrefix.begin(), kArenaPrefix.end());
    const auto move = [&](Cell& cell) {
        if (cell.offset < kArenaPrefix.size()) return;
        const std::size_t offset = fresh.size();
        fresh.insert(fresh.end(), arena_.begin() + cell.offset, arena_.begin() + cell.offset + cell.length);
        cell.offset = static_cast<std::uint32_t>(offset);
    };
    for (Cell& cell : cells_) move(cell);
    held([&](Text& text) { move(text.cell_); });
    arena_ = std::move(fresh);
    dead_bytes_ = 0;
}

void StringGrid::compact() {
    decltype(arena_) fresh(kArenaPrefix.begin(), kArenaPrefix.end());
    for (Cell& cell : cells_) {
        if (cell.offset < kArenaPrefix.size()) continue;
        const std::size_t offset = fresh.size();
        fresh.insert(fresh.end(), arena_.begin() + cell.offset, arena_.begin() + cell.offset + cell.length);
        cell.offset = static_cast<std::uint32_t>(offset);
    }
    arena_ = std::move(fresh);
    dead_bytes_ = 0;
}

}  // namespace tabulome
