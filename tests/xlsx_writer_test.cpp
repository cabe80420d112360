// The .xlsx sheet: number cells written from their own text, and sheets of
// many deflated pieces read back whole by a real reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "excel_readback.h"
#include "output/excel_export.h"
#include "output/xlsx_writer.h"
#include "output/zip_writer.h"
#include "test_support.h"
#include "zip_reading.h"

namespace tabulome {
namespace {

using testing::ExpectedSheet;
using testing::number_cell;
using testing::text_cell;

// The <v> text of a cell, or "text" when it is written as a text cell.
std::string number_text(std::string_view cell, std::string_view separator = ",") {
    std::string out = "<v>";
    if (!append_xlsx_number(out, cell, separator)) return out == "<v>" ? "text" : "text, but wrote " + out;
    return out.substr(3);
}

TEST(XlsxNumbers, ANumberCellIsWrittenAsItsOwnDecimal) {
    const struct {
        const char* cell;
        const char* separator;
        const char* written;
    } cases[] = {
        {"0", ",", "0"},  // a missing record
        {"7", ",", "7"},
        {"181,3162", ",", "181.3162"},
        {"1,5", ",", "1.5"},
        {" +2,50 ", ",", "2.50"},  // blanks and '+' go, the trailing zero stays
        {",5", ",", "0.5"},
        {"-,5", ",", "-0.5"},
        {"5,", ",", "5"},
        {"-0", ",", "-0"},
        {"-0,00e7", ",", "-0.00"},  // zero: the exponent changes nothing
        {",", ",", "0"},            // the separator alone reads as zero
        {"007,50", ",", "7.50"},
        {"1,5e-3", ",", "1.5e-3"},
        {"1,5E+03", ",", "1.5E3"},
        {"1e0005", ",", "1e5"},
        {"12345678901234567890", ",", "12345678901234567890"},  // more digits than a double keeps
        {"0,1000000000000000055511151231257827", ",", "0.1000000000000000055511151231257827"},
        {"0,0001e312", ",", "0.0001e312"},                          // 1e308: the last power of ten a double holds
        {"1,7976931348623157e308", ",", "1.7976931348623157e308"},  // the largest double
        {"-1e-400", ",", "-0"},  // below the smallest double: the zero every reader makes of it
        {"1e-99999999999999999999", ",", "0"},
        {"2,5e-320", ",", "2.5e-320"},  // a subnormal double
        {"12.5", ".", "12.5"},
        {"1<>5", "<>", "1.5"},  // a separator of two characters
        // Text cells: no number shape, another separator, beyond a double.
        {"1e400", ",", "text"},
        {"-1e400", ",", "text"},
        {"1,8e308", ",", "text"},
        {"99999999999999999999e289", ",", "text"},  // 1e309, decided by the value itself
        {"1e99999999999999999999", ",", "text"},
        {"12.5", ",", "text"},
        {"1,5", ".", "text"},
        {"", ",", "text"},
        {" ", ",", "text"},
        {"e5", ",", "text"},
        {"1e", ",", "text"},
        {"1 2", ",", "text"},
        {"--1", ",", "text"},
        {"1,2,3", ",", "text"},
        {"\t1", ",", "text"},
        {"0x10", ",", "text"},
        {"NaN", ",", "text"},
        {"inf", ",", "text"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.cell, c.separator), c.written) << '"' << c.cell << '"';
}

// Which cells are numbers is the project's one rule (excel_cell_number);
// the text written must read back as its value.
TEST(XlsxNumbers, TheSameCellsAreNumbersAsTheNumberRuleSays) {
    const std::vector<std::string> tokens = {" ",
                                             "+",
                                             "-",
                                             "0",
                                             "1",
                                             "7",
                                             "9",
                                             ",",
                                             ".",
                                             "e",
                                             "E",
                                             "x",
                                             "307",
                                             "308",
                                             "309",
                                             "324",
                                             "325",
                                             "00",
                                             "99999999999999"};
    std::mt19937 random(20240613);
    for (int i = 0; i < 300000; ++i) {
        std::string cell;
        const int length = static_cast<int>(random() % 9);
        for (int k = 0; k < length; ++k) cell += tokens[random() % tokens.size()];
        const auto value = excel_cell_number(cell, ",");
        std::string out = "kept";
        const bool number = append_xlsx_number(out, cell, ",");
        ASSERT_EQ(number, value.has_value()) << '"' << cell << '"';
        if (!number) {
            ASSERT_EQ(out, "kept") << '"' << cell << '"';
            continue;
        }
        const std::string written = out.substr(4);
        char* end = nullptr;
        const double read = std::strtod(written.c_str(), &end);
        ASSERT_EQ(*end, '\0') << '"' << cell << "\" written as " << written;
        // The number rule rounds through extended precision, so it may be one unit in the last place apart.
        ASSERT_TRUE(read == *value || std::nextafter(read, HUGE_VAL) == *value ||
                    std::nextafter(read, -HUGE_VAL) == *value)
            << '"' << cell << "\" written as " << written << " reads " << read << ", the rule says " << *value;
        ASSERT_EQ(std::signbit(read), std::signbit(*value)) << '"' << cell << '"';
    }
}

std::string sheet_of(const std::string& workbook) {
    return testing::read_zip(testing::read_bytes(workbook)).at("xl/worksheets/sheet1.xml");
}

TEST(XlsxWorkbook, NumbersKeepEveryDigitAndReadBackAsTheirValue) {
    testing::TempFolder folder, scratch;
    // Value cells: below the header row, right of the sample names.
    OutputMatrix m(7, 2);
    const char* cells[] = {"12345678901234567890", " +2,50 ", ",5", "1,5e-3", "-0", "1e400"};
    for (std::size_t c = 0; c < 6; ++c) m.set_cell(c + 1, 1, cells[c]);
    const std::string path = (folder.path() / "n.xlsx").string();
    save_matrix_to_excel(m, kExcelSheetName, path, ExcelVariant::Excel2007, ",");

    const std::string sheet = sheet_of(path);
    for (const char* element :
         {"<c r=\"B2\"><v>12345678901234567890</v></c>", "<c r=\"C2\"><v>2.50</v></c>", "<c r=\"D2\"><v>0.5</v></c>",
          "<c r=\"E2\"><v>1.5e-3</v></c>", "<c r=\"F2\"><v>-0</v></c>"})
        EXPECT_NE(sheet.find(element), std::string::npos) << element << " not in\n" << sheet;

    ExpectedSheet expected;
    expected.cells = {number_cell(1, 1, 12345678901234567890.0),
                      number_cell(1, 2, 2.5),
                      number_cell(1, 3, 0.5),
                      number_cell(1, 4, 0.0015),
                      number_cell(1, 5, 0.0),
                      text_cell(1, 6, "1e400")};
    const auto read = testing::read_back(path, expected, scratch);
    EXPECT_EQ(read.status, 0) << read.report;
}

TEST(XlsxWorkbook, ASheetOfManyDeflatedPiecesComesBackWhole) {
    // Long distinct texts between the numbers: some 3.5 MiB of sheet XML,
    // so that several pieces are deflated at once.
    const std::size_t rows = 60, columns = 300;
    OutputMatrix m(columns, rows);
    ExpectedSheet expected;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            const std::size_t k = r * columns + c;
            if (c % 2) {
                m.set_cell(c, r, std::to_string(k) + ",25");
                // The header row holds names: text cells, whatever they look like.
                expected.cells.push_back(r == 0 ? text_cell(r, c, std::to_string(k) + ",25")
                                                : number_cell(r, c, static_cast<double>(k) + 0.25));
            } else {
                std::string text = "text " + std::to_string(k) + " ";
                while (text.size() < 380) text += std::to_string(k * 2654435761u % 1000003) + "&<";
                m.set_cell(c, r, text);
                expected.cells.push_back(text_cell(r, c, text));
            }
        }
    }
    expected.range = "A1:KN60";
    testing::TempFolder folder, scratch;
    const std::string path = (folder.path() / "big.xlsx").string();
    std::vector<std::size_t> told;  // rows written, as the progress heard it
    save_matrix_to_excel(m, kExcelSheetName, path, ExcelVariant::Excel2007, ",",
                         [&told, rows](std::size_t done, std::size_t all) {
                             EXPECT_EQ(all, rows);
                             told.push_back(done);
                         });
    EXPECT_GT(sheet_of(path).size(), 3 * ZipWriter::kPieceSize);
    // Told every few rows on the way, never backwards, and at the end.
    EXPECT_GT(told.size(), 5u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), rows);
    const auto read = testing::read_back(path, expected, scratch);
    EXPECT_EQ(read.status, 0) << read.report;
}

}  // namespace
}  // namespace tabulome
