#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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

TEST(XlsWorkbook, HoldsTheFormatsLastRow) {
    testing::TempFolder folder, scratch;
    OutputMatrix m(2, kExcel97MaxRows);
    ExpectedSheet expected;
    for (std::size_t r = 0; r < kExcel97MaxRows; ++r) {
        m.set_cell(1, r, std::to_string(r));
        expected.cells.push_back(number_cell(r, 1, static_cast<double>(r)));
    }
    m.set_cell(0, kExcel97MaxRows - 1, "last");
    expected.cells.push_back(text_cell(kExcel97MaxRows - 1, 0, "last"));
    expected.range = "A1:B65536";
    const auto path = folder.path() / "rows.xls";
    write_xls_workbook(m, "Data", path.string(), ".");
    const auto read = testing::read_back(path, expected, scratch);
    EXPECT_EQ(read.status, 0) << read.report;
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
