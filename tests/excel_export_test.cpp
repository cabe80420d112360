#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/text/text_decoding.h"
#include "excel_readback.h"
#include "output/csv_export.h"
#include "output/excel_export.h"
#include "output/export_formats.h"
#include "test_support.h"

namespace tabulome {
namespace {

namespace fs = std::filesystem;
using testing::ExpectedSheet;
using testing::number_cell;
using testing::text_cell;

OutputMatrix matrix_of(const std::vector<std::vector<std::string>>& rows) {
    std::size_t columns = 1;
    for (const auto& row : rows) columns = std::max(columns, row.size());
    OutputMatrix m(columns, rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) m.set_cell(c, r, rows[r][c]);
    return m;
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) s += piece;
    return s;
}

std::size_t entries_in(const fs::path& folder) {
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

// A matrix as the conversion shapes it: "Sample", "ID" and identifiers P1,
// P2, ... in row 0; sample names and running numbers; values "k,5" with a
// decimal comma. With `kept` columns expected back, read under the comma.
struct StudyCase {
    OutputMatrix matrix;
    ExpectedSheet expected;
};

StudyCase study(std::size_t rows, std::size_t columns, std::size_t kept) {
    StudyCase s{OutputMatrix(columns, rows), {}};
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            std::string text;
            testing::ExpectedCell cell;
            if (r == 0) {
                text = c == 0 ? "Sample" : c == 1 ? "ID" : "P" + std::to_string(c - 1);
                cell = text_cell(r, c, text);
            } else if (c == 0) {
                text = "sample_" + std::to_string(r) + ".csv";
                cell = text_cell(r, c, text);
            } else if (c == 1) {
                text = std::to_string(r);
                cell = number_cell(r, c, static_cast<double>(r));
            } else {
                const std::size_t k = r * 1000 + c;
                text = std::to_string(k) + ",5";
                cell = number_cell(r, c, static_cast<double>(k) + 0.5);
            }
            s.matrix.set_cell(c, r, text);
            if (c < kept) s.expected.cells.push_back(cell);
        }
    }
    return s;
}

TEST(ExcelExport, A1CellNamesCountColumnsInBijectiveBase26) {
    const struct {
        std::size_t row, column;
        const char* name;
    } cases[] = {
        {1, 1, "A1"},
        {1, 26, "Z1"},
        {1, 27, "AA1"},
        {1, 52, "AZ1"},
        {1, 53, "BA1"},
        {1, 78, "BZ1"},
        {7, 256, "IV7"},
        {1, 257, "IW1"},
        {1, 702, "ZZ1"},
        {1, 703, "AAA1"},
        {25, 300, "KN25"},
        {65536, 256, "IV65536"},
        {1048576, 16384, "XFD1048576"},
    };
    for (const auto& c : cases) EXPECT_EQ(a1_cell_name(c.row, c.column), c.name) << c.row << ", " << c.column;
    EXPECT_THROW(a1_cell_name(0, 1), std::out_of_range);
    EXPECT_THROW(a1_cell_name(1, 0), std::out_of_range);
}

TEST(ExcelExport, ProposedFileNameJoinsTheFilterParameters) {
    EXPECT_EQ(proposed_excel_file_name({"", "", ""}), "______");
    EXPECT_EQ(proposed_excel_file_name({"abs_thres_0,5", "", "merged"}), "abs_thres_0,5______merged");
    EXPECT_EQ(proposed_excel_file_name({"t", "r", "m"}), "t___r___m");
}

const ExportFormat& format_with_ending(std::string_view ending) {
    for (const ExportFormat& format : export_formats())
        if (format.ending == ending) return format;
    throw std::logic_error("no format for ." + std::string(ending));
}

TEST(ExportFormats, TheXlsFormatWarnsAndKeepsTheFirst256Columns) {
    const ExportFormat& xls = format_with_ending("xls");
    EXPECT_EQ(column_cut_warning(xls, 10), "");
    EXPECT_EQ(column_cut_warning(xls, 256), "");
    EXPECT_EQ(column_cut_warning(xls, 257),
              "The .xls file will hold only the first 256 columns, \"Sample\" and \"ID\" included: Excel versions "
              "lower than 2007 take no more. The last 1 of the 257 columns are left out of it.");
    EXPECT_EQ(column_cut_warning(xls, 300),
              "The .xls file will hold only the first 256 columns, \"Sample\" and \"ID\" included: Excel versions "
              "lower than 2007 take no more. The last 44 of the 300 columns are left out of it.");
    EXPECT_EQ(xls.max_columns, 256u);
    EXPECT_EQ(xls.max_rows, 65536u);
    // The others refuse what they cannot hold instead of cutting it.
    EXPECT_EQ(column_cut_warning(format_with_ending("xlsx"), 20000), "");
    EXPECT_EQ(column_cut_warning(format_with_ending("csv"), 20000), "");
}

TEST(ExportFormats, FileNamesAskForAFormatByTheirEndingAndGetCsvOtherwise) {
    const struct {
        const char* path;
        const char* ending;
    } cases[] = {
        {"out.xls", "xls"},           {"/data/run.2/OUT.XLS", "xls"},
        {"matrix.Xlsx", "xlsx"},      {"matrix.csv", "csv"},
        {"matrix.xlsm", "csv"},       {"xls", "csv"},
        {"folder.xls/matrix", "csv"}, {"matrix.", "csv"},
    };
    for (const auto& c : cases) EXPECT_EQ(export_format_for_file_name(c.path).ending, c.ending) << c.path;
}

TEST(ExportFormats, EachEntryIsFoundByItsEndingAndItsControl) {
    for (const ExportFormat& format : export_formats()) {
        EXPECT_EQ(&export_format_for_file_name("m." + std::string(format.ending)), &format);
        EXPECT_EQ(export_format_for_control(format.control_name), &format);
    }
    EXPECT_EQ(export_format_for_control("save_as_nothing"), nullptr);
}

// The entries' limits are those their writers hold to: one column more is
// refused, before anything is written; an entry that keeps its first columns
// writes them instead, the very file of a matrix that has only those.
TEST(ExportFormats, TheLimitsOfAnEntryAreThoseOfItsWriter) {
    const testing::TempFolder dir;
    for (const ExportFormat& format : export_formats()) {
        if (format.max_columns == 0) continue;
        SCOPED_TRACE(std::string(format.ending));
        const std::string path = (dir.path() / ("m." + std::string(format.ending))).string();
        const std::string wider_path = (dir.path() / ("wider." + std::string(format.ending))).string();
        const ExportOptions options{.delimiter = ";", .decimal_separator = ","};
        {
            AtomicFile file(path);
            format.write(study(2, format.max_columns, format.max_columns).matrix, file, options, {});
            file.commit();
        }
        const OutputMatrix wider = study(2, format.max_columns + 1, 0).matrix;
        AtomicFile file(wider_path);
        if (!format.column_cut_warning) {
            EXPECT_THROW(format.write(wider, file, options, {}), FileError);
            continue;
        }
        format.write(wider, file, options, {});
        file.commit();
        EXPECT_EQ(testing::read_bytes(wider_path), testing::read_bytes(path));
    }
}

// A sheet limited to its first columns shows just those of every row, the
// grid as it is or turned, also when a turned row is read again.
TEST(ExportFormats, ASheetLimitedToItsFirstColumnsShowsOnlyThose) {
    OutputMatrix grid(5, 3);  // cell (c, r) holds "rRcC"
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 5; ++c) grid.set_cell(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
    const struct {
        bool turned;
        std::size_t max_columns;
        std::size_t columns;
        std::vector<std::string> rows;  // each row's cells joined by spaces
    } cases[] = {
        {false, 0, 5, {"r0c0 r0c1 r0c2 r0c3 r0c4", "r1c0 r1c1 r1c2 r1c3 r1c4", "r2c0 r2c1 r2c2 r2c3 r2c4"}},
        {false, 2, 2, {"r0c0 r0c1", "r1c0 r1c1", "r2c0 r2c1"}},
        {false, 9, 5, {"r0c0 r0c1 r0c2 r0c3 r0c4", "r1c0 r1c1 r1c2 r1c3 r1c4", "r2c0 r2c1 r2c2 r2c3 r2c4"}},
        {true, 0, 3, {"r0c0 r1c0 r2c0", "r0c1 r1c1 r2c1", "r0c2 r1c2 r2c2", "r0c3 r1c3 r2c3", "r0c4 r1c4 r2c4"}},
        {true, 2, 2, {"r0c0 r1c0", "r0c1 r1c1", "r0c2 r1c2", "r0c3 r1c3", "r0c4 r1c4"}},
    };
    for (const auto& c : cases) {
        SheetRows sheet(grid, c.turned, c.max_columns);
        SCOPED_TRACE(std::to_string(c.turned) + " " + std::to_string(c.max_columns));
        EXPECT_EQ(sheet.row_count(), c.rows.size());
        EXPECT_EQ(sheet.column_count(), c.columns);
        const auto row_text = [&](std::size_t r) {
            std::string text;
            sheet.for_each_cell_in_row(
                r, [&](std::string_view cell) { text += (text.empty() ? "" : " ") + std::string(cell); });
            return text;
        };
        for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(row_text(r), c.rows[r]) << r;
        EXPECT_EQ(row_text(0), c.rows[0]);  // from the top again
    }
    EXPECT_EQ(grid.column_count(), 5u);
}

// Each entry writes what its writer writes; the batch tool and the window
// both write through the entries.
TEST(ExportFormats, EachEntryWritesWithItsOwnWriter) {
    const testing::TempFolder dir;
    const StudyCase s = study(3, 4, 4);
    const auto bytes = [](const fs::path& path) { return testing::read_bytes(path); };
    const auto through = [&](const ExportFormat& format, const char* name) {
        AtomicFile file((dir.path() / name).string());
        format.write(s.matrix, file, {.delimiter = "|", .decimal_separator = ","}, {});
        file.commit();
        return bytes(dir.path() / name);
    };
    export_csv(s.matrix, (dir.path() / "direct.csv").string(), "|");
    EXPECT_EQ(through(format_with_ending("csv"), "entry.csv"), bytes(dir.path() / "direct.csv"));
    for (const auto& [ending, variant] :
         {std::pair{"xls", ExcelVariant::Excel97}, std::pair{"xlsx", ExcelVariant::Excel2007}}) {
        const std::string direct = (dir.path() / (std::string("direct.") + ending)).string();
        save_matrix_to_excel(s.matrix, kExcelSheetName, direct, variant, ",");
        EXPECT_EQ(through(format_with_ending(ending), (std::string("entry.") + ending).c_str()), bytes(direct))
            << ending;
    }
}

TEST(ExcelExport, CellsGoInAsNumbersOnlyWhenTheyReadAsOneAndFitADouble) {
    EXPECT_EQ(excel_cell_number("12,5", ","), 12.5);
    EXPECT_EQ(excel_cell_number("12,5", "."), std::nullopt);
    EXPECT_EQ(excel_cell_number("  -7 ", "."), -7.0);
    EXPECT_EQ(excel_cell_number("1e308", "."), 1e308);
    // Extended precision reads 1e400, but no spreadsheet cell holds it: it stays text.
    EXPECT_EQ(excel_cell_number("1e400", "."), std::nullopt);
    EXPECT_EQ(excel_cell_number("", "."), std::nullopt);
    EXPECT_EQ(excel_cell_number(" ", "."), std::nullopt);
}

TEST(ExcelExport, TextsAreCountedAndConvertedAsUtf16) {
    EXPECT_EQ(excel_text_length("Prot\xC3\xA9ine"), 8u);
    EXPECT_EQ(excel_text_length("\xCE\xB1-Synuclein"), 11u);
    EXPECT_EQ(excel_text_length("\xF0\x9F\x98\x80"), 2u);  // one character outside the BMP: a surrogate pair
    EXPECT_EQ(excel_text_length("a\xFF"
                                "b"),
              3u);
    EXPECT_EQ(to_utf16("\xC3\xA9\xF0\x9F\x98\x80"), std::u16string(u"\u00E9\U0001F600"));
    EXPECT_EQ(to_utf16("a\xC3(\xED\xA0\x80"),
              std::u16string(u"a\uFFFD(\uFFFD\uFFFD\uFFFD"));  // cut and surrogate forms
}

class ExcelWorkbook : public ::testing::TestWithParam<ExcelVariant> {
protected:
    std::string file_name() const { return GetParam() == ExcelVariant::Excel97 ? "out.xls" : "out.xlsx"; }
    fs::path target() const { return folder.path() / file_name(); }

    // Saves through the format's entry as both front ends do (the "Excel"
    // variant keeping the first 256 columns), and reads the file back.
    testing::ReadBack save_and_read(const OutputMatrix& matrix, const ExpectedSheet& expected,
                                    std::string_view separator = ",") {
        AtomicFile file(target().string());
        export_format_for_file_name(file_name()).write(matrix, file, {.decimal_separator = separator}, {});
        file.commit();
        return testing::read_back(target(), expected, scratch);
    }

    testing::TempFolder folder;
    testing::TempFolder scratch;
};

INSTANTIATE_TEST_SUITE_P(Variants, ExcelWorkbook, ::testing::Values(ExcelVariant::Excel97, ExcelVariant::Excel2007),
                         [](const auto& info) { return info.param == ExcelVariant::Excel97 ? "xls" : "xlsx"; });

// Values that read as numbers are number cells; names (the header row and
// the sample names) are text cells even where they would read as one.
TEST_P(ExcelWorkbook, EveryCellComesBackAsANumberOrAText) {
    const OutputMatrix m = matrix_of({
        {"Sample", "ID", "2024", "Keratin,_type_I", "1e3"},
        {"17", "1", "12,5", "0", " "},
        {"s2.csv", "2", "-0,25", "", "1,234,5"},
        {"s3.csv", "3", "  7  ", "+3,5E-2", "12.5"},
    });
    ExpectedSheet common;
    common.cells = {
        text_cell(0, 0, "Sample"), text_cell(0, 1, "ID"),
        text_cell(0, 2, "2024"),   text_cell(0, 3, "Keratin,_type_I"),
        text_cell(0, 4, "1e3"),    text_cell(1, 0, "17"),
        number_cell(1, 1, 1),      number_cell(1, 3, 0),
        text_cell(1, 4, " "),      text_cell(2, 0, "s2.csv"),
        number_cell(2, 1, 2),      text_cell(2, 4, "1,234,5"),
        text_cell(3, 0, "s3.csv"), number_cell(3, 1, 3),
        number_cell(3, 2, 7),
    };
    common.range = "A1:E4";

    ExpectedSheet comma = common;  // the decimal comma of the conversion reads as a number
    comma.cells.insert(comma.cells.end(), {number_cell(1, 2, 12.5), number_cell(2, 2, -0.25), number_cell(3, 3, 0.035),
                                           text_cell(3, 4, "12.5")});
    const auto by_comma = save_and_read(m, comma, ",");
    EXPECT_EQ(by_comma.status, 0) << by_comma.report;

    ExpectedSheet period = common;  // under a period it is text, kept as it stands
    period.cells.insert(period.cells.end(), {text_cell(1, 2, "12,5"), text_cell(2, 2, "-0,25"),
                                             text_cell(3, 3, "+3,5E-2"), number_cell(3, 4, 12.5)});
    const auto by_period = save_and_read(m, period, ".");
    EXPECT_EQ(by_period.status, 0) << by_period.report;
}

TEST_P(ExcelWorkbook, NonAsciiAndLongTextsComeBackWhole) {
    const std::vector<std::string> texts = {
        "Prot\xC3\xA9ine \xC3\x84\xC3\x96\xC3\xBC",       // Latin-1 only
        "\xCE\xB1-Synuclein",                             // Greek
        "\xE8\x9B\x8B\xE7\x99\xBD\xE8\xB4\xA8",           // CJK
        "\xF0\x9F\xA7\xAC DNA",                           // beyond the BMP
        repeated("abcdefghij", 30),                       // more than 255 characters
        repeated("\xC3\xA9", 9000),                       // Latin-1, beyond one record
        repeated("\xCE\xB1", 5000),                       // UTF-16, beyond one record
        "\xCE\xB1" + repeated("\xF0\x9F\x98\x80", 5000),  // surrogate pairs across records
        repeated("x", kExcelMaxCellCharacters),           // the longest a cell holds
        repeated("\xD0\xB6", kExcelMaxCellCharacters),
    };
    OutputMatrix m(2, texts.size() + 1);
    m.set_cell(0, 0, "Sample");
    m.set_cell(1, 0, "text");
    ExpectedSheet expected;
    expected.cells = {text_cell(0, 0, "Sample"), text_cell(0, 1, "text")};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        m.set_cell(0, i + 1, "s" + std::to_string(i));
        m.set_cell(1, i + 1, texts[i]);
        expected.cells.push_back(text_cell(i + 1, 0, "s" + std::to_string(i)));
        expected.cells.push_back(text_cell(i + 1, 1, texts[i]));
    }
    const auto read = save_and_read(m, expected);
    EXPECT_EQ(read.status, 0) << read.report;
}

TEST_P(ExcelWorkbook, TextsThatLookLikeEscapesOrHoldControlCharactersStayAsTheyAre) {
    // The conversion turns blanks into "_", so "Mix x00AB 2" may well become "Mix_x00AB_2".
    const std::vector<std::string> texts = {
        "Mix_x00AB_2",
        "_x0041_",
        "_x004",
        "bell\x07",
        "tab\there",
        std::string("nul\0byte", 8),
        "  padded  ",
        "cr\rlf\n",
        "non\xEF\xBF\xBE"
        "char",
        "\xEF\xBF\xBF",
        "a<b & \"c\">",  // U+FFFE, U+FFFF: no XML character
    };
    OutputMatrix m(texts.size() + 1, 1);
    ExpectedSheet expected;
    for (std::size_t c = 0; c < texts.size(); ++c) {
        m.set_cell(c, 0, texts[c]);
        expected.cells.push_back(text_cell(0, c, texts[c]));
    }
    m.set_cell(texts.size(), 0,
               "bad\xFF"
               "byte");  // not UTF-8: the byte becomes U+FFFD
    expected.cells.push_back(text_cell(0, texts.size(),
                                       "bad\xEF\xBF\xBD"
                                       "byte"));
    const auto read = save_and_read(m, expected);
    EXPECT_EQ(read.status, 0) << read.report;
}

TEST_P(ExcelWorkbook, WideMatricesFillTheRangeTheFormatAllows) {
    const bool old_format = GetParam() == ExcelVariant::Excel97;
    struct Width {
        std::size_t rows, columns;
        const char* range_xls;
        const char* range_xlsx;
    } widths[] = {
        {3, 256, "A1:IV3", "A1:IV3"},
        {3, 257, "A1:IV3", "A1:IW3"},
        {25, 300, "A1:IV25", "A1:KN25"},
        {1, 703, "A1:IV1", "A1:AAA1"},
    };
    for (const Width& w : widths) {
        StudyCase s = study(w.rows, w.columns, old_format ? std::min<std::size_t>(w.columns, 256) : w.columns);
        s.expected.range = old_format ? w.range_xls : w.range_xlsx;
        const auto read = save_and_read(s.matrix, s.expected);
        EXPECT_EQ(read.status, 0) << w.rows << " x " << w.columns << "\n" << read.report;
    }
}

TEST_P(ExcelWorkbook, ReplacesAnExistingFileKeepingItsMode) {
    const std::string path = folder.write(file_name(), "old");
    ::chmod(path.c_str(), 0640);
    StudyCase s = study(2, 3, 3);
    const auto read = save_and_read(s.matrix, s.expected);
    EXPECT_EQ(read.status, 0) << read.report;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(entries_in(folder.path()), 1u);
}

// Every refusal and failure leaves the old file as it was and nothing beside it.
class FailedSave : public ExcelWorkbook {
protected:
    void SetUp() override { folder.write(file_name(), "precious"); }
    void expect_old_file_alone() {
        EXPECT_EQ(testing::read_bytes(target()), "precious");
        EXPECT_EQ(entries_in(folder.path()), 1u);
    }
    // The reason the error gives, or "" when the save succeeded.
    std::string failure(const OutputMatrix& m, const std::string& path, std::string_view sheet = kExcelSheetName) {
        try {
            save_matrix_to_excel(m, sheet, path, GetParam(), ",");
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), path);
            return error.reason();
        }
        return "";
    }
};

INSTANTIATE_TEST_SUITE_P(Variants, FailedSave, ::testing::Values(ExcelVariant::Excel97, ExcelVariant::Excel2007),
                         [](const auto& info) { return info.param == ExcelVariant::Excel97 ? "xls" : "xlsx"; });

TEST_P(FailedSave, ATargetThatCannotBeWrittenIsReportedWithItsReason) {
    const OutputMatrix m = study(3, 4, 4).matrix;
    const std::string in_missing_folder = (folder.path() / "missing" / file_name()).string();
    EXPECT_EQ(failure(m, in_missing_folder), "the folder " + (folder.path() / "missing").string() + " does not exist");
    EXPECT_EQ(failure(m, folder.path().string()), "is a folder");
    EXPECT_NE(failure(m, (target() / "below_a_file.xls").string()), "");
    if (::geteuid() != 0) {  // root writes into read-only folders
        fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(failure(m, target().string()),
                  "cannot replace it, the folder " + folder.path().string() + " is not writable");
        fs::permissions(folder.path(), fs::perms::owner_all);
    }
    expect_old_file_alone();
}

TEST_P(FailedSave, AWriteThatFailsHalfwayLeavesTheOldFile) {
    // Distinct texts, so that neither format comes out small.
    OutputMatrix m(40, 400);
    for (std::size_t r = 0; r < 400; ++r)
        for (std::size_t c = 0; c < 40; ++c) m.set_cell(c, r, "text " + std::to_string(r * 7919 + c * 104729));
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    small.rlim_cur = 64 * 1024;  // a file that grows beyond this fails to write, as on a full disk
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string reason = failure(m, target().string());
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(reason, "File too large");
    expect_old_file_alone();
}

TEST_P(FailedSave, ATextLongerThanACellHoldsIsRefusedNamingTheCell) {
    OutputMatrix m = study(3, 4, 4).matrix;
    m.set_cell(2, 1, repeated("\xCE\xB1", kExcelMaxCellCharacters + 1));  // 65,536 bytes, 32,768 characters
    EXPECT_EQ(failure(m, target().string()), "cell C2 holds 32768 characters; a spreadsheet cell holds at most 32767");
    // A number of any length is no text and is written.
    m.set_cell(2, 1, repeated("0", 40000) + "1");
    EXPECT_EQ(failure(m, target().string()), "");
    // A name of digits is a text all the same: as long, an identifier or a sample name is refused.
    m.set_cell(3, 0, repeated("0", 40000) + "1");
    EXPECT_EQ(failure(m, target().string()), "cell D1 holds 40001 characters; a spreadsheet cell holds at most 32767");
    m.set_cell(3, 0, "P3");
    m.set_cell(0, 2, repeated("0", 32767) + "7");
    EXPECT_EQ(failure(m, target().string()), "cell A3 holds 32768 characters; a spreadsheet cell holds at most 32767");
}

TEST_P(FailedSave, SheetNamesASpreadsheetRefusesAreReported) {
    const OutputMatrix m = study(2, 3, 3).matrix;
    EXPECT_EQ(failure(m, target().string(), ""), "the sheet name is empty");
    EXPECT_EQ(failure(m, target().string(), "a/b"),
              "the sheet name \"a/b\" holds one of the characters : \\ / ? * [ ]");
    EXPECT_EQ(failure(m, target().string(), repeated("x", 32)),
              "the sheet name \"" + repeated("x", 32) + "\" is longer than 31 characters");
    EXPECT_EQ(failure(m, target().string(), "'Data'"), "the sheet name \"'Data'\" begins or ends with an apostrophe");
    expect_old_file_alone();
}

TEST_P(FailedSave, MatricesBeyondTheFormatsSizeAreRefusedBeforeWriting) {
    const bool old_format = GetParam() == ExcelVariant::Excel97;
    const std::size_t max_rows = old_format ? kExcel97MaxRows : kExcel2007MaxRows;
    const std::size_t max_columns = old_format ? kExcel97MaxColumns : kExcel2007MaxColumns;
    const std::string format = old_format ? "an Excel 97-2003 worksheet" : "an Excel worksheet";
    const std::string advice = old_format ? " (save as .xlsx instead)" : "";
    EXPECT_EQ(failure(OutputMatrix(1, max_rows + 1), target().string()),
              "the matrix has " + std::to_string(max_rows + 1) + " rows; " + format + " holds at most " +
                  std::to_string(max_rows) + advice);
    EXPECT_EQ(failure(OutputMatrix(max_columns + 1, 1), target().string()),
              "the matrix has " + std::to_string(max_columns + 1) + " columns; " + format + " holds at most " +
                  std::to_string(max_columns) + advice);
    expect_old_file_alone();
}

// Identifiers as rows: every format writes the matrix turned, "Sample" and
// the names in row 1, "ID" and the running numbers in row 2, an identifier a
// row after them; CSV keeps its delimiter and quoting.
TEST(ExportFormats, IdentifiersAsRowsTurnTheMatrixInEveryFormat) {
    const testing::TempFolder dir;
    const OutputMatrix m = matrix_of({{"Sample", "ID", "P1", "P;2"}, {"a.csv", "1", "1,5", "0"}, {"b", "2", "x", "3"}});
    const ExportOptions options{.delimiter = ";", .decimal_separator = ",", .identifiers_as_rows = true};
    const auto through = [&](const char* ending) {
        const fs::path path = dir.path() / (std::string("turned.") + ending);
        AtomicFile file(path.string());
        format_with_ending(ending).write(m, file, options, {});
        file.commit();
        return path;
    };
    EXPECT_EQ(testing::read_bytes(through("csv")), "Sample;a.csv;b;\r\nID;1;2;\r\nP1;1,5;x;\r\n\"P;2\";0;3;\r\n");
    const ExpectedSheet expected{
        {text_cell(0, 0, "Sample"), text_cell(0, 1, "a.csv"), text_cell(0, 2, "b"), text_cell(1, 0, "ID"),
         number_cell(1, 1, 1), number_cell(1, 2, 2), text_cell(2, 0, "P1"), number_cell(2, 1, 1.5),
         text_cell(2, 2, "x"), text_cell(3, 0, "P;2"), number_cell(3, 1, 0), number_cell(3, 2, 3)},
        "A1:C4"};
    for (const char* ending : {"xls", "xlsx"}) {
        const testing::ReadBack back = testing::read_back(through(ending), expected, dir);
        EXPECT_EQ(back.status, 0) << ending << "\n" << back.report;
    }
}

// Names stay as they stand in both workbooks and both orientations: the
// header row's identifiers and the sample names are text cells even where
// they read as numbers (007 would become 7, 1e3 1000), while the running
// numbers and the values that read as numbers are number cells. Turned, the
// sample names are the first row and the identifiers the first column.
TEST(ExportFormats, NamesAreTextCellsAndValuesNumbersInEveryWorkbookAndOrientation) {
    const struct {
        std::size_t row, column;  // in the matrix as it stands
        const char* text;
        bool number;
        double value;
    } cells[] = {
        {0, 0, "Sample", false, 0}, {0, 1, "ID", false, 0},
        {0, 2, "007", false, 0},    {0, 3, "1e3", false, 0},
        {0, 4, "00112", false, 0},  {0, 5, "-5", false, 0},
        {0, 6, "1,5", false, 0},    {1, 0, "01", false, 0},
        {1, 1, "1", true, 1},       {1, 2, "181,3162", true, 181.3162},
        {1, 3, "0", true, 0},       {1, 4, "NA", false, 0},
        {1, 5, "0", true, 0},       {1, 6, "181,3162", true, 181.3162},
        {2, 0, "2,5", false, 0},    {2, 1, "2", true, 2},
        {2, 2, "NA", false, 0},     {2, 3, "181,3162", true, 181.3162},
        {2, 4, "0", true, 0},       {2, 5, "NA", false, 0},
        {2, 6, "0", true, 0},
    };
    OutputMatrix m(7, 3);
    for (const auto& cell : cells) m.set_cell(cell.column, cell.row, cell.text);
    const testing::TempFolder dir;
    for (const char* ending : {"xls", "xlsx"}) {
        for (const bool turned : {false, true}) {
            SCOPED_TRACE(std::string(ending) + (turned ? ", identifiers as rows" : ""));
            ExpectedSheet expected;
            for (const auto& cell : cells) {
                const std::size_t row = turned ? cell.column : cell.row, column = turned ? cell.row : cell.column;
                expected.cells.push_back(cell.number ? number_cell(row, column, cell.value)
                                                     : text_cell(row, column, cell.text));
            }
            expected.range = turned ? "A1:C7" : "A1:G3";
            const fs::path path = dir.path() / (std::string("names.") + ending);
            AtomicFile file(path.string());
            format_with_ending(ending).write(
                m, file, {.delimiter = ";", .decimal_separator = ",", .identifiers_as_rows = turned}, {});
            file.commit();
            const testing::ReadBack back = testing::read_back(path, expected, dir);
            EXPECT_EQ(back.status, 0) << back.report;
        }
    }
}

// A turned workbook is gathered from the matrix a block of identifiers at a
// time, over two passes: it must be the workbook of the matrix written
// turned, byte for byte, across several blocks and their edges.
TEST(ExportFormats, ATurnedWorkbookIsTheWorkbookOfTheTurnedMatrix) {
    const testing::TempFolder dir;
    std::vector<std::vector<std::string>> rows{{"Sample", "ID"}};
    for (std::size_t k = 0; k < 150; ++k) rows[0].push_back("P" + std::to_string(k));
    for (std::size_t s = 0; s < 7; ++s) {
        rows.push_back({"s" + std::to_string(s), std::to_string(s + 1)});
        for (std::size_t k = 0; k < 150; ++k)
            rows.back().push_back((k + s) % 5 == 0 ? "" : (k + s) % 7 == 0 ? "n/a" : std::to_string(k * 10 + s) + ",5");
    }
    std::vector<std::vector<std::string>> turned_rows(rows[0].size());
    for (const std::vector<std::string>& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) turned_rows[c].push_back(row[c]);
    const OutputMatrix m = matrix_of(rows), turned = matrix_of(turned_rows);
    for (const ExcelVariant variant : {ExcelVariant::Excel97, ExcelVariant::Excel2007}) {
        const fs::path viewed = dir.path() / "viewed", copied = dir.path() / "copied";
        for (const auto& [path, sheet] :
             {std::pair{viewed, SheetRows(m, true)}, std::pair{copied, SheetRows(turned)}}) {
            AtomicFile file(path.string());
            save_matrix_to_excel(sheet, kExcelSheetName, file, variant, ",");
            file.commit();
        }
        EXPECT_EQ(testing::read_bytes(viewed), testing::read_bytes(copied));
        EXPECT_GT(testing::read_bytes(viewed).size(), 2000u);
    }
}

// Turned, the .xls limits bound the samples (255) and identifiers (65,534):
// a matrix beyond them is refused before anything is written, never cut.
TEST(ExportFormats, AnXlsBeyondItsLimitsWhenTurnedIsRefused) {
    const testing::TempFolder dir;
    const ExportFormat& xls = format_with_ending("xls");
    const ExportOptions options{.delimiter = ";", .decimal_separator = ",", .identifiers_as_rows = true};
    const std::string path = (dir.path() / "m.xls").string();
    // 255 samples and 300 identifiers fit turned (not as they stand).
    {
        AtomicFile file(path);
        EXPECT_NO_THROW(xls.write(study(256, 302, 0).matrix, file, options, {}));
    }
    EXPECT_EQ(column_cut_warning(xls, 302, true), "");
    EXPECT_NE(column_cut_warning(xls, 302, false), "");
    const struct { std::size_t samples, identifiers; } beyond[] = {{256, 3}, {2, 65535}};
    for (const auto& b : beyond) {
        AtomicFile file(path);
        try {
            xls.write(study(b.samples + 1, b.identifiers + 2, 0).matrix, file, options, {});
            ADD_FAILURE() << b.samples << " samples written";
        } catch (const FileError& error) {
            EXPECT_EQ(error.reason(),
                      "with identifiers as rows an Excel 97-2003 worksheet holds at most 255 samples "
                      "and 65,534 identifiers; the matrix has " +
                          std::string(b.samples == 256 ? "256" : "2") + " samples and " +
                          std::string(b.samples == 256 ? "3" : "65,535") + " identifiers (save as .xlsx instead)");
        }
    }
    EXPECT_EQ(entries_in(dir.path()), 0u);
}

}  // namespace
}  // namespace tabulome
