/*
 * Runs the command-line program through the shell with given arguments and compares its exit
 * status and standard error with exact text. It then reads the written workbook back with
 * testing::read_back and compares it with an ExpectedSheet of text and number cells. A fixture
 * builds one study table of 300 identifiers, used to check that .xlsx keeps all 302 columns while
 * .xls keeps 256 and warns. Other tests check trimmed names that look like numbers in both formats
 * and orientations, and the error for a missing output folder.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "excel_readback.h"
#include "test_support.h"

namespace tabulome {
namespace {

using testing::ExpectedSheet;
using testing::number_cell;
using testing::shell_quoted;
using testing::text_cell;

struct CliRun {
    int status;
    std::string err;
};

// LC_ALL=C fixes the locale so standard error can be compared byte for byte; standard output is
// discarded and standard error goes to a file in scratch that is read back after the run.
CliRun run_cli(const std::vector<std::string>& args, const testing::TempFolder& scratch) {
    std::string command = "LC_ALL=C " + shell_quoted(TABULOME_CLI_PATH);
    for (const auto& a : args) command += " " + shell_quoted(a);
    const auto err_path = scratch.path() / "stderr.txt";
    command += " >/dev/null 2>" + shell_quoted(err_path.string());
    const int raw = std::system(command.c_str());
    // A process that did not exit normally, for example one killed by a signal, gives status -1,
    // which no test expects.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testing::read_bytes(err_path)};
}

// One sample with 300 identifiers P1..P300 holding k.5: the matrix has 302
// columns, its values "k,5" after the conversion.
class ExcelCli : public ::testing::Test {
protected:
    // Each data line gives entry k, name Pk and value k.5, ending in CRLF like the header.
    void SetUp() override {
        std::string table = "protein.Entry,protein.name,protein.fmolOnColumn\r\n";
        for (int k = 1; k <= 300; ++k)
            table += std::to_string(k) + ",P" + std::to_string(k) + "," + std::to_string(k) + ".5\r\n";
        input = study.write("a_final_protein.csv", table);
    }
    // Row 0 holds names and row 1 holds values; column c from 2 on holds "P(c-1)" and the number
    // c-1+0.5, so c=2 gives "P1" and 1.5. Passing 256 checks only the columns an .xls keeps.
    ExpectedSheet expected(std::size_t columns) const {
        ExpectedSheet e;
        e.cells = {text_cell(0, 0, "Sample"), text_cell(0, 1, "ID"), text_cell(1, 0, "a_final_protein.csv"),
                   number_cell(1, 1, 1)};
        for (std::size_t c = 2; c < columns; ++c) {
            e.cells.push_back(text_cell(0, c, "P" + std::to_string(c - 1)));
            e.cells.push_back(number_cell(1, c, static_cast<double>(c - 1) + 0.5));
        }
        return e;
    }
    testing::TempFolder study;
    testing::TempFolder scratch;
    std::string input;
};

TEST_F(ExcelCli, XlsxKeepsEveryColumn) {
    const auto out = scratch.path() / "m.xlsx";
    const CliRun run = run_cli({"--decimal-separator", ",", "-o", out.string(), input}, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectedSheet e = expected(302);
    // KP is column 11·26+16 = 302, the last of the 302 columns.
    e.range = "A1:KP2";
    const auto read = testing::read_back(out, e, scratch);
    EXPECT_EQ(read.status, 0) << read.report;
}

TEST_F(ExcelCli, XlsKeeps256ColumnsAndSaysSo) {
    const auto out = scratch.path() / "M.XLS";
    const CliRun run = run_cli({"--decimal-separator", ",", "-o", out.string(), input}, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    // The 46 left out are 302 − 256.
    EXPECT_EQ(run.err,
              "tabulome-cli: warning: The .xls file will hold only the first 256 columns, \"Sample\" and \"ID\" "
              "included: Excel versions lower than 2007 take no more. The last 46 of the 302 columns are left out of "
              "it.\n");
    ExpectedSheet e = expected(256);
    // IV is column 9·26+22 = 256, the last an .xls can hold.
    e.range = "A1:IV2";
    const auto read = testing::read_back(out, e, scratch);
    EXPECT_EQ(read.status, 0) << read.report;
}

// Trimmed names that look like numbers (the identifier 00112 of
// PRT00112_SYNTH, the sample 01) stay texts in both workbooks and both
// orientations; the running numbers and the values are numbers.
TEST(ExcelCliNames, TrimmedNamesThatLookLikeNumbersStayTexts) {
    testing::TempFolder tables, scratch;
    tables.write("01_final_protein.csv",
                 "protein.name,protein.fmolOnColumn\r\nPRT00112_SYNTH,181.3162\r\nPRT007_SYNTH,NA\r\n");
    tables.write("2,5_final_protein.csv",
                 "protein.name,protein.fmolOnColumn\r\nPRT007_SYNTH,0\r\nPRT1e3_SYNTH,12.5\r\n");
    // Positions are given for the default orientation; a null text marks a number cell holding
    // value.
    const struct {
        std::size_t row, column;  // in the matrix as it stands
        const char* text;         // null: a number
        double value;
    } cells[] = {
        {0, 0, "Sample", 0}, {0, 1, "ID", 0},    {0, 2, "00112", 0},        {0, 3, "007", 0},   {0, 4, "1e3", 0},
        {1, 0, "01", 0},     {1, 1, nullptr, 1}, {1, 2, nullptr, 181.3162}, {1, 3, "NA", 0},    {1, 4, nullptr, 0},
        {2, 0, "2,5", 0},    {2, 1, nullptr, 2}, {2, 2, nullptr, 0},        {2, 3, nullptr, 0}, {2, 4, nullptr, 12.5},
    };
    // All four combinations of format and orientation are run; SCOPED_TRACE names the failing one.
    for (const char* ending : {"xls", "xlsx"}) {
        for (const bool turned : {false, true}) {
            SCOPED_TRACE(std::string(ending) + (turned ? ", identifiers as rows" : ""));
            const auto out = scratch.path() / (std::string("m.") + ending);
            // The trims drop bytes from the start and end: 0:18 turns "01_final_protein.csv" into
            // "01" by removing the 18-byte "_final_protein.csv", and 3:6 turns "PRT00112_SYNTH"
            // into "00112".
            std::vector<std::string> args = {"-q",        "--decimal-separator", ",",   "--trim-samples",
                                             "0:18",      "--trim-headers",      "3:6", "-o",
                                             out.string()};
            if (turned) args.push_back("--identifiers-as-rows");
            args.push_back(tables.path().string());
            const CliRun run = run_cli(args, scratch);
            // ASSERT stops the case here, so read_back is never run on a workbook that was not
            // written.
            ASSERT_EQ(run.status, 0) << run.err;
            ExpectedSheet e;
            for (const auto& cell : cells) {
                // With identifiers as rows, the matrix is transposed, so row and column swap.
                const std::size_t row = turned ? cell.column : cell.row, column = turned ? cell.row : cell.column;
                e.cells.push_back(cell.text ? text_cell(row, column, cell.text) : number_cell(row, column, cell.value));
            }
            const auto read = testing::read_back(out, e, scratch);
            EXPECT_EQ(read.status, 0) << read.report;
        }
    }
}

TEST_F(ExcelCli, AnUnwritableWorkbookFailsNamingTheFile) {
    // The parent folder does not exist, so the workbook cannot be created.
    const std::string out = (scratch.path() / "missing" / "m.xlsx").string();
    const CliRun run = run_cli({"-q", "-o", out, input}, scratch);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "tabulome-cli: " + out + ": the folder " + (scratch.path() / "missing").string() + " does not exist\n");
}

}  // namespace
}  // namespace tabulome
