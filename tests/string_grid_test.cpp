#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "core/string_grid.h"
#include "test_support.h"

namespace tabulome {
namespace {

using testing::row_text;

TEST(StringGrid, SizesNeverFallBelowOneAndOutsideReadsAreEmpty) {
    StringGrid grid(0, 0);
    EXPECT_EQ(grid.column_count(), 1u);
    EXPECT_EQ(grid.row_count(), 1u);
    grid.set_cell(0, 0, "x");
    EXPECT_EQ(grid.cell(5, 0), "");
    EXPECT_EQ(grid.cell(0, 5), "");
    grid.set_column_count(0);
    grid.set_row_count(0);
    EXPECT_EQ(grid.column_count(), 1u);
    EXPECT_EQ(grid.row_count(), 1u);
    EXPECT_EQ(grid.cell(0, 0), "x");
    EXPECT_THROW(grid.set_cell(1, 0, "y"), std::out_of_range);
}

TEST(StringGrid, ShrinkingDropsCellsSoGrowingGivesEmptyOnes) {
    StringGrid grid(3, 3);
    grid.set_cell(2, 2, "corner");
    grid.set_cell(1, 1, "middle");
    grid.set_column_count(2);
    grid.set_row_count(2);
    grid.set_column_count(3);
    grid.set_row_count(3);
    EXPECT_EQ(grid.cell(2, 2), "");
    EXPECT_EQ(grid.cell(1, 1), "middle");
}

TEST(StringGrid, FillRowEmptiesTheRowAndDropsSurplusFields) {
    StringGrid grid(3, 2);
    for (std::size_t c = 0; c < 3; ++c) grid.set_cell(c, 1, "old");
    const std::vector<std::string_view> one = {"a"};
    grid.fill_row(1, one);
    EXPECT_EQ(row_text(grid, 1), "a||");
    const std::vector<std::string_view> four = {"a", "b", "c", "d"};
    grid.fill_row(1, four);
    EXPECT_EQ(row_text(grid, 1), "a|b|c");
}

TEST(StringGrid, CopyRowTakesTheNarrowerWidth) {
    StringGrid wide(4, 2), narrow(2, 2);
    const std::vector<std::string_view> fields = {"p", "q", "r", "s"};
    wide.fill_row(1, fields);
    narrow.copy_row_from(wide, 1);
    EXPECT_EQ(row_text(narrow, 1), "p|q");
    StringGrid target(3, 2);
    target.set_cell(2, 1, "kept");
    target.copy_row_from(narrow, 1);
    EXPECT_EQ(row_text(target, 1), "p|q|kept");
}

TEST(StringGrid, CopyingAGridsOwnCellsIsSafe) {
    // The source text lives in the grid itself; storing it must not read
    // freed memory when the grid's text store grows.
    StringGrid grid(2, 2);
    grid.set_cell(0, 0, std::string(100, 'a'));
    for (int i = 0; i < 1000; ++i) grid.set_cell(1, 1, grid.cell(0, 0));
    EXPECT_EQ(grid.cell(1, 1), std::string(100, 'a'));
    const std::vector<std::string_view> own = {grid.cell(0, 0), "new text that grows the store"};
    grid.fill_row(1, own);
    EXPECT_EQ(row_text(grid, 1), std::string(100, 'a') + "|new text that grows the store");
}

TEST(StringGrid, OverwrittenTextIsReclaimedWithoutLosingLiveCells) {
    StringGrid grid(2, 2);
    grid.set_cell(0, 1, "keep me");
    const std::string big(4096, 'z');
    for (int i = 0; i < 2000; ++i) grid.set_cell(1, 1, big + std::to_string(i));
    EXPECT_EQ(grid.cell(0, 1), "keep me");
    EXPECT_EQ(grid.cell(1, 1), big + "1999");
    EXPECT_LT(grid.arena_size(), 4u << 20);  // 8 MB were written over the same cell
}

TEST(StringGrid, RemovingRowsAndColumnsKeepsTheOrderOfTheRest) {
    StringGrid grid(3, 5);
    for (std::size_t r = 0; r < 5; ++r)
        for (std::size_t c = 0; c < 3; ++c) grid.set_cell(c, r, std::to_string(c) + std::to_string(r));
    grid.remove_rows({false, true, true});  // entries past the mask stay
    EXPECT_EQ(grid.row_count(), 3u);
    EXPECT_EQ(row_text(grid, 1), "03|13|23");
    EXPECT_EQ(row_text(grid, 2), "04|14|24");
    grid.remove_columns({false, true});
    EXPECT_EQ(row_text(grid, 0), "00|20");
    grid.remove_columns({true, true});
    EXPECT_EQ(grid.column_count(), 1u);
    grid.remove_rows({true, true, true});
    EXPECT_EQ(grid.row_count(), 1u);
}

// Removing in place and into a new grid keep the same cells; the new grid
// carries only the kept cells' texts, and the text of removed cells is
// reclaimed in place.
TEST(StringGrid, RemovedColumnsTakeTheirTextAlong) {
    StringGrid grid(4, 40);
    const std::string big(64 << 10, 'b');
    for (std::size_t r = 0; r < 40; ++r) {
        grid.set_cell(0, r, "s" + std::to_string(r));
        grid.set_cell(1, r, big + std::to_string(r));  // 2.5 MB in all
        grid.set_cell(2, r, r % 2 ? "0" : "x" + std::to_string(r));
        grid.set_cell(3, r, "X");
    }
    const std::vector<bool> remove = {false, true, false, true};
    const StringGrid gathered = grid.without_columns(remove);
    EXPECT_EQ(row_text(grid, 3), "s3|" + big + "3|0|X") << "the source stays as it was";
    EXPECT_LT(gathered.arena_size(), 1u << 10);
    grid.remove_columns(remove);
    ASSERT_EQ(gathered.column_count(), 2u);
    for (std::size_t r = 0; r < 40; ++r) EXPECT_EQ(row_text(gathered, r), row_text(grid, r));
    EXPECT_EQ(row_text(grid, 4), "s4|x4");
    EXPECT_LT(grid.arena_size(), 1u << 10) << "the removed text is reclaimed";
    EXPECT_EQ(StringGrid(3, 2).without_columns({true, true, true}).column_count(), 1u);
}

// Large enough to be compacted by two threads, one half of the rows each.
TEST(StringGrid, ALargeGridLosesItsColumnsInOrderEveryRowInItsPlace) {
    const std::size_t columns = 600000, rows = 5;
    StringGrid grid(columns, rows);
    const StringGrid::Text texts[] = {grid.store_text("a"), grid.store_text("b"), grid.store_text("c")};
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; c += 7) grid.set_cell(c, r, texts[(c + r) % 3]);
    std::vector<bool> remove(columns);
    for (std::size_t c = 0; c < columns; ++c) remove[c] = c % 3 == 1;
    grid.remove_columns(remove);
    ASSERT_EQ(grid.column_count(), columns - columns / 3);
    for (std::size_t r = 0; r < rows; ++r) {
        std::size_t kept = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            if (remove[c]) continue;
            const std::string_view expected = c % 7 == 0 ? std::string_view("abc").substr((c + r) % 3, 1) : "";
            ASSERT_EQ(grid.cell(kept++, r), expected) << "row " << r << ", old column " << c;
        }
    }
}

TEST(StringGrid, StoredTextsArePlacedLater) {
    StringGrid grid(1, 2);
    const StringGrid::Text value = grid.store_text("12,5");
    grid.set_column_count(3);
    grid.set_cell(2, 1, value);
    grid.set_cell(1, 1, value);
    EXPECT_EQ(row_text(grid, 1), "|12,5|12,5");
    EXPECT_THROW(grid.set_cell(3, 1, value), std::out_of_range);
}

TEST(StringGrid, WideningBuildsEachRowFromKeptCellsFillerAndWrites) {
    StringGrid grid(2, 3);
    grid.set_cell(0, 0, "h");
    grid.set_cell(1, 2, "kept");
    const StringGrid::Text zero = grid.store_text("0");
    const StringGrid::Text first = grid.store_text("first");
    const StringGrid::Text later = grid.store_text("later");
    std::vector<std::size_t> rows_seen;
    grid.widen(4, zero, [&](std::size_t row, StringGrid::RowWriter& cells) {
        rows_seen.push_back(row);
        if (row == 1) {
            cells.set(3, first);
            cells.set(3, later);  // the later write wins
            cells.set(0, first);  // an old column can be written too
        }
        if (row == 2) {
            EXPECT_THROW(cells.set(4, first), std::out_of_range);
        }
    });
    EXPECT_EQ(rows_seen, (std::vector<std::size_t>{0, 1, 2}));
    ASSERT_EQ(grid.column_count(), 4u);
    EXPECT_EQ(row_text(grid, 0), "h||0|0");
    EXPECT_EQ(row_text(grid, 1), "first||0|later");
    EXPECT_EQ(row_text(grid, 2), "|kept|0|0");
    // Narrower than the grid: the width stays, the rows are still visited.
    grid.widen(1, zero, [](std::size_t, StringGrid::RowWriter&) {});
    EXPECT_EQ(grid.column_count(), 4u);
    EXPECT_EQ(row_text(grid, 1), "first||0|later");
}

// Blocks of megabytes have their pages mapped in by a second thread while
// the rows are written: every cell must still be the one written, and a row
// that fails must end the widening without leaving that thread behind.
TEST(StringGrid, AWideningOfMegabytesKeepsEveryCellAndEndsCleanlyWhenARowFails) {
    constexpr std::size_t kRows = 900, kColumns = 1200;  // 8.6 MB of cells
    StringGrid grid(1, kRows);
    const StringGrid::Text filler = grid.store_text("-");
    std::vector<StringGrid::Text> marks;
    for (std::size_t k = 0; k < 7; ++k) marks.push_back(grid.store_text(std::string(k + 1, 'a' + k)));
    grid.widen(kColumns, filler, [&](std::size_t row, StringGrid::RowWriter& cells) {
        for (std::size_t c = row % 7; c < kColumns; c += 7) cells.set(c, marks[(row + c) % 7]);
    });
    std::size_t wrong = 0;
    for (std::size_t r = 0; r < kRows; ++r)
        for (std::size_t c = 0; c < kColumns; ++c) {
            const std::string expected = c % 7 == r % 7 ? std::string((r + c) % 7 + 1, 'a' + (r + c) % 7)
                                         : c == 0       ? ""
                                                        : "-";
            if (grid.cell(c, r) != expected) ++wrong;
        }
    EXPECT_EQ(wrong, 0u);

    StringGrid failing(1, kRows);
    const StringGrid::Text zero = failing.store_text("0");
    EXPECT_THROW(failing.widen(kColumns, zero,
                               [&](std::size_t row, StringGrid::RowWriter& cells) {
                                   if (row == kRows * 2 / 3) throw std::bad_alloc();
                                   for (std::size_t c = 0; c < kColumns; ++c) cells.set(c, zero);
                               }),
                 std::bad_alloc);
    EXPECT_EQ(failing.column_count(), 1u);  // the grid as it was
}

TEST(StringGrid, TextOverwrittenWhileWideningIsReclaimedWithoutLosingLiveCells) {
    StringGrid grid(1, 2);
    const std::string big(1 << 20, 'z');
    std::vector<StringGrid::Text> stored;
    for (int i = 0; i < 4; ++i) stored.push_back(grid.store_text(big + std::to_string(i)));
    grid.widen(2, grid.store_text("0"), [&](std::size_t row, StringGrid::RowWriter& cells) {
        if (row != 1) return;
        for (const StringGrid::Text& text : stored) cells.set(1, text);
    });
    // Three of the four megabytes are dead; the next write reclaims them.
    grid.set_cell(0, 0, "x");
    EXPECT_LT(grid.arena_size(), 2u << 20);
    EXPECT_EQ(grid.cell(1, 1), big + "3");
    EXPECT_EQ(grid.cell(1, 0), "0");
}

}  // namespace
}  // namespace tabulome
