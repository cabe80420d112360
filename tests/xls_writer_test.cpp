#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "excel_readback.h"
#include "output/excel_export.h"
#include "output/xls_writer.h"
#include "test_support.h"

namespace tabulome {
namespace {

namespace fs = std::filesystem;
using testing::ExpectedSheet;
using testing::number_cell;
using testing::text_cell;

// Record types, as the format lists them.
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kHideObj = 0x008D;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kIndex = 0x020B;
constexpr std::uint16_t kPrintHeaders = 0x002A;
constexpr std::uint16_t kPrintGridlines = 0x002B;
constexpr std::uint16_t kGridSet = 0x0082;
constexpr std::uint16_t kGuts = 0x0080;
constexpr std::uint16_t kDefaultRowHeight = 0x0225;
constexpr std::uint16_t kWsBool = 0x0081;
constexpr std::uint16_t kHCenter = 0x0083;
constexpr std::uint16_t kVCenter = 0x0084;
constexpr std::uint16_t kDefColWidth = 0x0055;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kRow = 0x0208;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kDbCell = 0x00D7;
constexpr std::uint16_t kWindow2 = 0x023E;

std::uint16_t u16_at(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b.at(at)) | static_cast<unsigned char>(b.at(at + 1))
                                                                                 << 8);
}

std::uint32_t u32_at(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(u16_at(b, at)) | static_cast<std::uint32_t>(u16_at(b, at + 2)) << 16;
}

// The Workbook stream of a written file: the compound file keeps it in one
// run of sectors, and its directory entry, the one after the root's, gives
// where the run starts and how long it is.
std::string workbook_stream(const fs::path& file) {
    const std::string f = testing::read_bytes(file);
    const std::size_t entry = 512 * (static_cast<std::size_t>(u32_at(f, 0x30)) + 1) + 128;
    EXPECT_EQ(f.substr(entry, 18), std::string("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18));
    const std::size_t first = 512 * (static_cast<std::size_t>(u32_at(f, entry + 0x74)) + 1);
    return f.substr(first, u32_at(f, entry + 0x78));
}

struct Record {
    std::uint16_t type;
    std::size_t at;  // stream offset of the record's header
    std::string_view data;
    std::size_t end() const { return at + 4 + data.size(); }
};

// The records from the globals' BOF to the EOF that closes the worksheet;
// zeros may pad the stream after it.
std::vector<Record> stream_records(std::string_view stream) {
    std::vector<Record> records;
    int eofs = 0;
    for (std::size_t at = 0; eofs < 2;) {
        if (at + 4 > stream.size()) {
            ADD_FAILURE() << "the stream ends at " << at << " before the worksheet's EOF";
            break;
        }
        const std::uint16_t type = u16_at(stream, at);
        const std::size_t size = u16_at(stream, at + 2);
        if (at + 4 + size > stream.size()) {
            ADD_FAILURE() << "record " << type << " at " << at << " runs past the stream";
            break;
        }
        records.push_back({type, at, stream.substr(at + 4, size)});
        at += 4 + size;
        if (type == kEof) ++eofs;
    }
    return records;
}

std::size_t index_of(const std::vector<Record>& records, std::uint16_t type, std::size_t from = 0) {
    for (std::size_t i = from; i < records.size(); ++i)
        if (records[i].type == type) return i;
    return records.size();
}

std::vector<std::size_t> row_range(std::size_t first, std::size_t end) {
    std::vector<std::size_t> rows;
    for (std::size_t r = first; r < end; ++r) rows.push_back(r);
    return rows;
}

// One row block as it stands in the stream: its ROW records, its cells, its DBCELL.
struct RowBlock {
    std::vector<Record> rows;
    std::vector<Record> cells;
    Record dbcell;
};

// Checks the worksheet's cell table against the row blocks expected (the
// rows of each block that hold cells) and that the INDEX and DBCELL records
// lead a reader to each block, each row's ROW record and each row's first cell.
void check_row_blocks(std::string_view stream, std::uint32_t first_row, std::uint32_t end_row,
                      const std::vector<std::vector<std::size_t>>& expected_blocks) {
    const std::vector<Record> records = stream_records(stream);
    std::map<std::size_t, const Record*> at;
    for (const Record& r : records) at[r.at] = &r;

    const std::size_t sheet = index_of(records, kBof, 1);
    const std::size_t dimensions = index_of(records, kDimensions, sheet);
    const std::size_t window = index_of(records, kWindow2, dimensions);
    ASSERT_LT(window, records.size());
    ASSERT_EQ(records[sheet + 1].type, kIndex);

    // The cell table: blocks of ROW records, then their cells, then one DBCELL.
    std::vector<RowBlock> blocks;
    for (std::size_t i = dimensions + 1; i < window;) {
        RowBlock block;
        while (i < window && records[i].type == kRow) block.rows.push_back(records[i++]);
        while (i < window && (records[i].type == kNumber || records[i].type == kLabelSst))
            block.cells.push_back(records[i++]);
        ASSERT_LT(i, window) << "cells after the last DBCELL";
        ASSERT_EQ(records[i].type, kDbCell) << "record " << records[i].type << " at " << records[i].at;
        block.dbcell = records[i++];
        blocks.push_back(block);
    }
    ASSERT_EQ(blocks.size(), expected_blocks.size());

    const Record& index = records[sheet + 1];
    ASSERT_EQ(index.data.size(), 16 + 4 * blocks.size());
    EXPECT_EQ(u32_at(index.data, 0), 0u);
    EXPECT_EQ(u32_at(index.data, 4), first_row);
    EXPECT_EQ(u32_at(index.data, 8), end_row);
    const Record* defcolwidth = at.count(u32_at(index.data, 12)) ? at[u32_at(index.data, 12)] : nullptr;
    ASSERT_NE(defcolwidth, nullptr);
    EXPECT_EQ(defcolwidth->type, kDefColWidth);

    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const RowBlock& block = blocks[b];
        SCOPED_TRACE("block " + std::to_string(b));
        EXPECT_EQ(u32_at(index.data, 16 + 4 * b), block.dbcell.at);

        std::vector<std::size_t> rows;
        for (const Record& row : block.rows) rows.push_back(u16_at(row.data, 0));
        EXPECT_EQ(rows, expected_blocks[b]);

        // Each ROW record spans its row's cells, which follow in row order.
        std::size_t cell = 0;
        for (const Record& row : block.rows) {
            const std::uint16_t rw = u16_at(row.data, 0);
            ASSERT_LT(cell, block.cells.size()) << "row " << rw << " has no cell";
            std::uint16_t first_column = 0xFFFF, end_column = 0;
            for (; cell < block.cells.size() && u16_at(block.cells[cell].data, 0) == rw; ++cell) {
                const std::uint16_t column = u16_at(block.cells[cell].data, 2);
                first_column = std::min(first_column, column);
                end_column = std::max<std::uint16_t>(end_column, column + 1);
            }
            EXPECT_EQ(u16_at(row.data, 2), first_column) << "row " << rw;
            EXPECT_EQ(u16_at(row.data, 4), end_column) << "row " << rw;
            EXPECT_EQ(u16_at(row.data, 6), 255) << "row " << rw;  // the default height, 12.75 points
        }
        EXPECT_EQ(cell, block.cells.size()) << "cells of rows without a ROW record";

        const std::string_view db = block.dbcell.data;
        ASSERT_EQ(db.size(), 4 + 2 * block.rows.size());
        if (block.rows.empty()) {
            EXPECT_EQ(u32_at(db, 0), 0u);
            continue;
        }
        EXPECT_EQ(block.dbcell.at - u32_at(db, 0), block.rows.front().at);
        // From the end of the first ROW record to the first row's first cell,
        // then from each row's first cell to the next row's.
        std::size_t position = block.rows.front().end();
        for (std::size_t i = 0; i < block.rows.size(); ++i) {
            position += u16_at(db, 4 + 2 * i);
            const std::uint16_t rw = u16_at(block.rows[i].data, 0);
            const Record* first_cell = nullptr;
            for (const Record& c : block.cells)
                if (u16_at(c.data, 0) == rw) {
                    first_cell = &c;
                    break;
                }
            ASSERT_NE(first_cell, nullptr);
            EXPECT_EQ(position, first_cell->at) << "row " << rw;
        }
    }
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i) s += piece;
    return s;
}

std::string utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// One column of texts below a header, written as .xls and read back.
class XlsTexts : public ::testing::Test {
protected:
    testing::ReadBack write_and_read(const std::vector<std::string>& texts) {
        OutputMatrix m(1, texts.size());
        ExpectedSheet expected;
        for (std::size_t r = 0; r < texts.size(); ++r) {
            m.set_cell(0, r, texts[r]);
            expected.cells.push_back(text_cell(r, 0, texts[r]));
        }
        path = (folder.path() / "t.xls").string();
        write_xls_workbook(m, "Data", path, ",");
        return testing::read_back(path, expected, scratch);
    }
    testing::TempFolder folder;
    testing::TempFolder scratch;
    std::string path;
};

TEST_F(XlsTexts, SharedStringsSplitAcrossRecordsAtEveryKindOfBoundary) {
    // Thousands of short texts of three kinds and growing lengths put string
    // starts, string headers and characters of one and two bytes at all
    // positions near the ends of the 8,224-byte records; repeats share entries.
    std::vector<std::string> texts;
    for (int i = 0; i < 4000; ++i) {
        const char* kinds[] = {"", "\xC3\x9F", "\xD0\xB6"};  // ASCII only, Latin-1, Cyrillic
        texts.push_back("t" + std::to_string(i) + repeated(kinds[i % 3], static_cast<std::size_t>(i % 37)));
        if (i % 500 == 0) texts.push_back(texts.front());
    }
    texts.push_back(repeated("\xC3\xA9", 20000));  // one-byte characters over three records
    texts.push_back(repeated("\xCE\xB1", 20000));  // two-byte characters over five records
    const auto read = write_and_read(texts);
    EXPECT_EQ(read.status, 0) << read.report;
}

TEST_F(XlsTexts, ASurrogatePairIsNeverPartedBetweenRecords) {
    // The first record has room for 4,106 UTF-16 units after the counts and
    // the string's header: with one unit before them the pairs would straddle.
    const auto read = write_and_read({"\xCE\xB1" + repeated("\xF0\x9F\x98\x80", 9000)});
    EXPECT_EQ(read.status, 0) << read.report;
}

// A small sheet: a header row, then a text, a number and a decimal in each row.
OutputMatrix small_sheet() {
    OutputMatrix m(3, 3);
    m.fill_row(0, std::vector<std::string_view>{"Sample", "ID", "P1"});
    m.fill_row(1, std::vector<std::string_view>{"a", "1", "0,5"});
    m.fill_row(2, std::vector<std::string_view>{"b", "2", "7"});
    return m;
}

TEST(XlsRecords, BothBofsSayWindowsAndTheDefaultRecordsStandInTheFormatsOrder) {
    testing::TempFolder folder;
    const auto path = folder.path() / "small.xls";
    write_xls_workbook(small_sheet(), "Data", path.string(), ",");
    const std::string stream = workbook_stream(path);
    const std::vector<Record> records = stream_records(stream);
    const std::size_t sheet = index_of(records, kBof, 1);
    ASSERT_LT(sheet, records.size());

    for (std::size_t bof : {std::size_t{0}, sheet}) {
        ASSERT_EQ(records[bof].type, kBof);
        EXPECT_EQ(u32_at(records[bof].data, 8) & 1u, 1u) << "fWin, BOF at " << records[bof].at;
    }
    EXPECT_EQ(u16_at(records[0].data, 2), 0x0005);      // workbook globals
    EXPECT_EQ(u16_at(records[sheet].data, 2), 0x0010);  // worksheet

    // Globals: WINDOW1, HIDEOBJ and DATEMODE, then the fonts.
    const std::size_t window1 = index_of(records, kWindow1);
    ASSERT_LT(window1 + 3, sheet);
    const std::uint16_t globals[] = {kWindow1, kHideObj, kDateMode, kFont};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(records[window1 + i].type, globals[i]) << i;
    EXPECT_EQ(records[window1 + 1].data, std::string_view("\0\0", 2));  // every object shown
    EXPECT_EQ(records[window1 + 2].data, std::string_view("\0\0", 2));  // the 1900 date system

    // The worksheet up to its cells, with each record's data at its default.
    const struct {
        std::uint16_t type;
        std::string_view data;  // empty: not compared here
    } head[] = {
        {kBof, {}},
        {kIndex, {}},
        {kPrintHeaders, std::string_view("\0\0", 2)},
        {kPrintGridlines, std::string_view("\0\0", 2)},
        {kGridSet, std::string_view("\1\0", 2)},
        {kGuts, std::string_view("\0\0\0\0\0\0\0\0", 8)},
        {kDefaultRowHeight, std::string_view("\0\0\xFF\0", 4)},  // 255 twips
        {kWsBool, {}},
        {kHCenter, std::string_view("\0\0", 2)},
        {kVCenter, std::string_view("\0\0", 2)},
        {kDefColWidth, std::string_view("\x08\0", 2)},  // 8 characters
        {kDimensions, std::string_view("\0\0\0\0\3\0\0\0\0\0\3\0\0\0", 14)},
    };
    ASSERT_LT(sheet + std::size(head), records.size());
    for (std::size_t i = 0; i < std::size(head); ++i) {
        EXPECT_EQ(records[sheet + i].type, head[i].type) << i;
        if (!head[i].data.empty()) {
            EXPECT_EQ(records[sheet + i].data, head[i].data) << i;
        }
    }
    // Three rows: one block, closed by its DBCELL, then the window and the end.
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[records.size() - 3].type, kDbCell);
    EXPECT_EQ(records[records.size() - 2].type, kWindow2);
    EXPECT_EQ(records.back().type, kEof);
}

// Sheets whose rows with cells make row blocks of every shape: blocks count
// 32 rows from the first row holding a cell, a block of empty rows keeps its
// DBCELL, and a row's cells may take 256 records.
TEST(XlsRowBlocks, IndexAndDbcellsLeadToEveryRowAndItsFirstCell) {
    const struct {
        const char* name;
        std::size_t columns;
        std::vector<std::size_t> rows;  // the rows holding cells
        std::uint32_t first_row, end_row;
        std::vector<std::vector<std::size_t>> blocks;
    } cases[] = {
        {"one row", 3, {0}, 0, 1, {{0}}},
        {"32 rows", 3, row_range(0, 32), 0, 32, {row_range(0, 32)}},
        {"33 rows", 3, row_range(0, 33), 0, 33, {row_range(0, 32), {32}}},
        {"70 rows", 3, row_range(0, 70), 0, 70, {row_range(0, 32), row_range(32, 64), row_range(64, 70)}},
        {"blocks start at the first row with a cell",
         3,
         row_range(5, 41),
         5,
         41,
         {row_range(5, 37), row_range(37, 41)}},
        {"a block of empty rows", 3, {0, 1, 2, 70, 71}, 0, 72, {{0, 1, 2}, {}, {70, 71}}},
        {"256 columns", 256, row_range(0, 3), 0, 3, {row_range(0, 3)}},
        {"no cell", 3, {}, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder folder, scratch;
        const std::size_t row_count = c.rows.empty() ? 1 : c.rows.back() + 1;
        OutputMatrix m(c.columns, row_count);
        ExpectedSheet expected;
        for (std::size_t r : c.rows) {
            // A text, a number, and in every third row nothing more: rows of
            // different lengths put the rows' first cells at uneven distances.
            // The first row holds names, which are texts (records of another size).
            m.set_cell(0, r, "s" + std::to_string(r));
            expected.cells.push_back(text_cell(r, 0, "s" + std::to_string(r)));
            const std::size_t last = r % 3 == 2 ? 2 : c.columns;
            for (std::size_t col = 1; col < last; ++col) {
                const std::string cell = std::to_string(r * 1000 + col) + ",5";
                m.set_cell(col, r, cell);
                expected.cells.push_back(r == 0 ? text_cell(r, col, cell)
                                                : number_cell(r, col, static_cast<double>(r * 1000 + col) + 0.5));
            }
        }
        const auto path = folder.path() / "blocks.xls";
        write_xls_workbook(m, "Data", path.string(), ",");
        check_row_blocks(workbook_stream(path), c.first_row, c.end_row, c.blocks);
        const auto read = testing::read_back(path, expected, scratch);
        EXPECT_EQ(read.status, 0) << read.report;
    }
}

TEST(XlsWorkbook, HoldsTheFormatsLastRow) {
    testing::TempFolder folder, scratch;
    OutputMatrix m(2, kExcel97MaxRows);
    ExpectedSheet expected;
    for (std::size_t r = 0; r < kExcel97MaxRows; ++r) {
        m.set_cell(1, r, std::to_string(r));
        // The header row's "0" is a name: a text cell.
        expected.cells.push_back(r == 0 ? text_cell(r, 1, "0") : number_cell(r, 1, static_cast<double>(r)));
    }
    m.set_cell(0, kExcel97MaxRows - 1, "last");
    expected.cells.push_back(text_cell(kExcel97MaxRows - 1, 0, "last"));
    expected.range = "A1:B65536";
    const auto path = folder.path() / "rows.xls";
    write_xls_workbook(m, "Data", path.string(), ".");
    const auto read = testing::read_back(path, expected, scratch);
    EXPECT_EQ(read.status, 0) << read.report;
    // 2,048 blocks: the INDEX record's longest list still fits one record.
    std::vector<std::vector<std::size_t>> blocks;
    for (std::size_t first = 0; first < kExcel97MaxRows; first += 32) blocks.push_back(row_range(first, first + 32));
    check_row_blocks(workbook_stream(path), 0, kExcel97MaxRows, blocks);
}

TEST(XlsWorkbook, RefusesMoreThan256ColumnsItself) {
    testing::TempFolder folder;
    const auto path = folder.path() / "wide.xls";
    EXPECT_THROW(write_xls_workbook(OutputMatrix(257, 2), "Data", path.string(), "."), FileError);
    EXPECT_FALSE(fs::exists(path));
}

TEST(XlsWorkbook, AWorkbookBeyondSevenMegabytesIsReadBack) {
    // More than 109 FAT sectors map the file, so the compound file needs
    // DIFAT sectors: 240 texts of 16,000 CJK characters, 32,000 bytes each.
    testing::TempFolder folder, scratch;
    OutputMatrix m(240, 1);
    ExpectedSheet expected;
    for (std::size_t c = 0; c < 240; ++c) {
        const std::string text = repeated(utf8(0x4E00 + static_cast<char32_t>(c)), 16000);
        m.set_cell(c, 0, text);
        expected.cells.push_back(text_cell(0, c, text));
    }
    const auto path = folder.path() / "big.xls";
    write_xls_workbook(m, "Data", path.string(), ".");
    ASSERT_GT(fs::file_size(path), 109u * 128 * 512);
    const auto read = testing::read_back(path, expected, scratch);
    EXPECT_EQ(read.status, 0) << read.report;
}

}  // namespace
}  // namespace tabulome
