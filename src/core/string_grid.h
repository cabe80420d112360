#pragma once
// A grid of texts, C columns by R rows. This is the store of the output matrix
// and of its read buffer and backup.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/large_block_allocator.h"
#include "core/pages_ahead.h"

namespace tabulome {

// Both sizes are at least 1; any read outside the current size gives the empty
// text. Cells are kept as (offset, length) handles into one text arena, so a
// matrix of millions of cells costs 8 bytes a cell plus its text and no heap
// allocation per cell. The cells lie in one block, row after row: a sample's
// values are written together and exported together, and the filters gather
// their column counts in one pass row by row.
class StringGrid {
    // No default values: a block of cells is written once, by whoever fills
    // it, instead of being zeroed first (see UnwrittenLargeBlocks).
    struct Cell {
        std::uint32_t offset;
        std::uint32_t length;
    };

public:
    // A text stored in this grid's arena, to be placed into cells later
    // (building a matrix before its width is known). Valid for this grid only,
    // and only until a text is written by set_cell(std::string_view), fill_row
    // or copy_row_from, which may reclaim the arena's dead space.
    class Text {
        friend class StringGrid;
        Cell cell_{};
    };

    // Writes stored texts into the cells of one row while widen() builds it.
    class RowWriter {
    public:
        // Throws std::out_of_range outside the grid's new width.
        void set(std::size_t column, Text text) {
            if (column >= columns_) throw std::out_of_range("cell outside the grid");
            grid_.forget(cells_[column]);
            cells_[column] = text.cell_;
        }

    private:
        friend class StringGrid;
        RowWriter(StringGrid& grid, Cell* cells, std::size_t columns) : grid_(grid), cells_(cells), columns_(columns) {}
        StringGrid& grid_;
        Cell* cells_;
        std::size_t columns_;
    };

    explicit StringGrid(std::size_t columns = 1, std::size_t rows = 1);

    std::size_t column_count() const { return columns_; }
    std::size_t row_count() const { return rows_; }

    // A size below 1 becomes 1. Cells outside the new size are dropped; growing
    // again gives empty cells.
    void set_column_count(std::size_t columns);
    // Room for this many bytes of text, taken at once so that the text is not
    // copied as it grows; only the bytes written cost memory.
    void reserve_text(std::size_t bytes);
    // Gives back the part of the reserved room past the text that is held
    // in memory anyway (the rest of the huge page the text ends in), before
    // a large block is built; writing there later takes fresh pages.
    void give_back_text_room();
    void set_row_count(std::size_t rows);

    // Widens the grid to `columns` (fewer than it has are taken as its count)
    // a row at a time: the row's cells are kept, its new cells hold `filler`,
    // then complete(row, RowWriter&) may overwrite cells of that row. Each
    // cell of the wider grid is written while its row is in the cache, and no
    // cell is zeroed first.
    template <class Complete>
    void widen(std::size_t columns, Text filler, Complete&& complete) {
        columns = std::max(columns, columns_);
        decltype(cells_) wider(columns * rows_);  // left undefined, written below
        PagesAhead ahead(wider.data(), wider.size() * sizeof(Cell));
        for (std::size_t r = 0; r < rows_; ++r) {
            Cell* row = wider.data() + r * columns;
            const Cell* old = row_cells(r);
            std::copy(old, old + columns_, row);
            std::fill(row + columns_, row + columns, filler.cell_);
            RowWriter writer(*this, row, columns);
            complete(r, writer);
            ahead.reached((r + 1) * columns * sizeof(Cell));
        }
        cells_ = std::move(wider);
        columns_ = columns;
    }

    // The view stays valid until the grid is next changed.
    std::string_view cell(std::size_t column, std::size_t row) const;
    // Writing outside the current size throws std::out_of_range.
    void set_cell(std::size_t column, std::size_t row, std::string_view text);
    Text store_text(std::string_view text);
    // Stores `text` in place of a stored text that nothing holds any more: in
    // its bytes where it fits, so that a cell overwritten record after record
    // (a long table's repeated identifiers) does not grow the arena each time.
    Text store_text_over(Text old, std::string_view text);
    void set_cell(std::size_t column, std::size_t row, Text text);
    // The text a stored Text stands for; valid as a cell's view is.
    std::string_view stored_text(Text text) const {
        return std::string_view(arena_.data() + text.cell_.offset, text.cell_.length);
    }

    // Empties every cell of the row, then puts the fields into cells 0, 1, ...;
    // fields beyond the column count are dropped.
    void fill_row(std::size_t row, std::span<const std::string_view> fields);
    // Copies the first min(C of source, C of this) cells of the row.
    void copy_row_from(const StringGrid& source, std::size_t row);

    // Removes the rows (columns) whose entry in `remove` is true; the others
    // keep their order. Entries beyond the mask are kept. Never leaves fewer
    // than one row (column).
    void remove_rows(const std::vector<bool>& remove);
    void remove_columns(const std::vector<bool>& remove);
    // The same removal into a new grid, this one left as it is; the new
    // grid's arena holds only the texts of the cells it kept.
    StringGrid without_columns(const std::vector<bool>& remove) const;

    // Calls visit(std::string_view) for the cells of a row, in column order;
    // the fast way to read a whole row.
    template <class Visit>
    void for_each_cell_in_row(std::size_t row, Visit&& visit) const {
        if (row >= rows_) return;
        const Cell* cell = row_cells(row);
        const char* text = arena_.data();
        for (std::size_t c = 0; c < columns_; ++c) visit(std::string_view(text + cell[c].offset, cell[c].length));
    }

    // The same for the cells of columns [first, last) of a row.
    template <class Visit>
    void for_each_cell_in_row(std::size_t row, std::size_t first, std::size_t last, Visit&& visit) const {
        if (row >= rows_) return;
        const Cell* cell = row_cells(row);
        const char* text = arena_.data();
        for (std::size_t c = first; c < last && c < columns_; ++c)
            visit(std::string_view(text + cell[c].offset, cell[c].length));
    }

    // Columns [first, last) turned into rows: column `first`'s cells top to
    // bottom, then the next column's, into `tile`, resized to (last - first)
    // × row_count(). The grid is read row after row, as it lies in memory,
    // so that a turned export needs no turned copy.
    void columns_as_rows(std::size_t first, std::size_t last, std::vector<std::string_view>& tile) const;

    // Bytes of text held, live and dead; for tests of the arena's upkeep.
    std::size_t arena_size() const { return arena_.size(); }
    // Of them, the bytes no cell holds any more.
    std::size_t dead_bytes() const { return dead_bytes_; }
    // Stored texts held outside the cells, each handed to the visitor, which
    // may change it.
    using HeldTexts = std::function<void(const std::function<void(Text&)>&)>;
    // Once more than half of the arena is dead: a fresh arena with the texts
    // of the cells and of `held` only, each of them updated to its new place.
    void compact_keeping(const HeldTexts& held);

private:
    Cell store(std::string_view text);
    bool owns(std::string_view text) const;
    void forget(Cell cell);
    void compact_if_wasteful();
    void compact();
    void append_to_arena(std::string_view text);

    void place(std::size_t column, std::size_t row, Cell cell);
    Cell* row_cells(std::size_t row) { return cells_.data() + row * columns_; }
    const Cell* row_cells(std::size_t row) const { return cells_.data() + row * columns_; }

    std::vector<Cell, UnwrittenLargeBlocks<Cell>> cells_;  // rows_ * columns_, row by row
    std::size_t columns_;
    std::size_t rows_;
    std::vector<char, LargeBlockAllocator<char>> arena_;
    std::size_t dead_bytes_ = 0;
};

}  // namespace tabulome
