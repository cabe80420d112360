#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "output/csv_export.h"
#include "test_support.h"

namespace tabulome {
namespace {

namespace fs = std::filesystem;

OutputMatrix example_matrix() {
    OutputMatrix m(4, 3);
    const char* cells[3][4] = {{"Sample", "ID", "P1", "P2"}, {"s1", "1", "0,5", "0"}, {"s2", "2", "1,25", "3"}};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 4; ++c) m.set_cell(c, r, cells[r][c]);
    return m;
}

std::string exported(const OutputMatrix& m, std::string_view delimiter) {
    testing::TempFolder folder;
    const auto path = folder.path() / "out.csv";
    export_csv(m, path.string(), delimiter);
    return testing::read_bytes(path);
}

TEST(CsvExport, EveryCellFollowedByTheDelimiterEveryLineByCrLf) {
    EXPECT_EQ(exported(example_matrix(), ";"), "Sample;ID;P1;P2;\r\ns1;1;0,5;0;\r\ns2;2;1,25;3;\r\n");
    EXPECT_EQ(exported(example_matrix(), ""), "SampleIDP1P2\r\ns110,50\r\ns221,253\r\n");
    EXPECT_EQ(exported(example_matrix(), ", "), "Sample, ID, P1, P2, \r\ns1, 1, 0,5, 0, \r\ns2, 2, 1,25, 3, \r\n");
    EXPECT_EQ(exported(OutputMatrix(2, 1), "\t"), "\t\t\r\n");
}

TEST(CsvExport, QuotesCellsThatWouldShiftTheLine) {
    OutputMatrix m(4, 1);
    m.set_cell(0, 0, "a;b");
    m.set_cell(1, 0, "say \"hi\"");
    m.set_cell(2, 0, "line\nbreak");
    m.set_cell(3, 0, "0,5");
    EXPECT_EQ(exported(m, ";"), "\"a;b\";\"say \"\"hi\"\"\";\"line\nbreak\";0,5;\r\n");
    // Under a comma delimiter the decimal comma needs quotes; under none, nothing does but quotes.
    EXPECT_EQ(exported(m, ","), "a;b,\"say \"\"hi\"\"\",\"line\nbreak\",\"0,5\",\r\n");
    EXPECT_EQ(exported(m, ""), "a;b\"say \"\"hi\"\"\"\"line\nbreak\"0,5\r\n");
    // One-byte cells among them: only those that would shift the line are quoted.
    OutputMatrix single(5, 1);
    const char* bytes[] = {"0", ";", "\"", "\r", "7"};
    for (std::size_t c = 0; c < 5; ++c) single.set_cell(c, 0, bytes[c]);
    EXPECT_EQ(exported(single, ";"), "0;\";\";\"\"\"\";\"\r\";7;\r\n");
    EXPECT_EQ(exported(single, ";;"), "0;;;;;\"\"\"\";;\"\r\";;7;;\r\n");
    OutputMatrix multi(3, 1);
    multi.set_cell(0, 0, "x<>y");
    multi.set_cell(1, 0, "x<");  // the delimiter's first byte alone needs no quotes
    multi.set_cell(2, 0, "<");
    EXPECT_EQ(exported(multi, "<>"), "\"x<>y\"<>x<<><<>\r\n");
}

// A cell longer than all before it: the block's text grows mid-line and keeps
// what the line held; the next line follows it.
TEST(CsvExport, ACellLargerThanTheBlockSoFarKeepsTheLineWhole) {
    OutputMatrix m(3, 2);
    m.set_cell(0, 0, "a");
    m.set_cell(1, 0, std::string(200000, '"'));
    m.set_cell(2, 0, "b");
    m.set_cell(0, 1, "c");
    EXPECT_EQ(exported(m, ";"), "a;\"" + std::string(400000, '"') + "\";b;\r\nc;;;\r\n");
}

// A matrix large enough to have its rows formatted on two threads: the file
// holds every line in order, each as a line is written alone.
TEST(CsvExport, ALargeMatrixIsWrittenLineByLineInOrder) {
    const std::size_t rows = 301, columns = 4000;
    OutputMatrix m(columns, rows);
    std::string expected;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            // Every 7th cell needs quotes; the row number makes each line unique.
            const std::string cell = (c % 7 == 3) ? "a;\"" + std::to_string(r) : std::to_string(r * columns + c);
            m.set_cell(c, r, cell);
            expected += (c % 7 == 3) ? "\"a;\"\"" + std::to_string(r) + "\"" : cell;
            expected += ';';
        }
        expected += "\r\n";
    }
    std::vector<std::size_t> reported;
    testing::TempFolder folder;
    const auto path = folder.path() / "out.csv";
    export_csv(m, path.string(), ";", [&](std::size_t row, std::size_t) { reported.push_back(row); });
    EXPECT_EQ(testing::read_bytes(path), expected);
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_LT(reported.back(), rows);
}

TEST(CsvExport, TurnedALineIsAColumnInOrder) {
    // Enough cells for both threads and many blocks of columns, the last one
    // short; cells needing quotes and a two-byte delimiter on the way.
    const std::size_t rows = 301, columns = 4003;
    OutputMatrix m(columns, rows);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c)
            m.set_cell(c, r, (r + c) % 11 == 5 ? "x<>" + std::to_string(c) : std::to_string(r * columns + c));
    std::string expected;
    for (std::size_t c = 0; c < columns; ++c) {
        for (std::size_t r = 0; r < rows; ++r) {
            const std::string plain = std::to_string(r * columns + c);
            expected += (r + c) % 11 == 5 ? "\"x<>" + std::to_string(c) + "\"" : plain;
            expected += "<>";
        }
        expected += "\r\n";
    }
    std::vector<std::size_t> reported;
    testing::TempFolder folder;
    const auto path = folder.path() / "out.csv";
    AtomicFile file(path.string());
    write_csv(
        m, "<>", file.writer(), [&](std::size_t line, std::size_t lines) { reported.push_back(line + lines); }, true);
    file.commit();
    EXPECT_EQ(testing::read_bytes(path), expected);
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_LT(reported.back(), 2 * columns) << "progress counts the lines written, a column each";
}

TEST(CsvExport, NonAsciiTextIsWrittenAsUtf8WithoutAByteOrderMark) {
    OutputMatrix m(1, 1);
    m.set_cell(0, 0, "Prot\xC3\xA9ine");
    EXPECT_EQ(exported(m, ";"), "Prot\xC3\xA9ine;\r\n");
}

std::size_t entries_in(const fs::path& folder) {
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

TEST(CsvExport, AFailedExportLeavesTheOldFileAndNoTemporaryFile) {
    testing::TempFolder folder;
    const auto target = folder.path() / "old.csv";
    folder.write("old.csv", "precious");

    EXPECT_THROW(export_csv(example_matrix(), (folder.path() / "missing" / "out.csv").string(), ";"), FileError);
    EXPECT_THROW(export_csv(example_matrix(), folder.path().string(), ";"), FileError);  // a folder
    {
        // An error after part of the text was written: the writer is dropped
        // without commit, as an exception out of the export does.
        AtomicFile file(target.string());
        file.writer().append(std::string(3 << 20, 'x'));
    }
    if (::geteuid() != 0) {  // root writes into read-only folders
        fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(export_csv(example_matrix(), target.string(), ";"), FileError);
        fs::permissions(folder.path(), fs::perms::owner_all);
    }
    EXPECT_EQ(testing::read_bytes(target), "precious");
    EXPECT_EQ(entries_in(folder.path()), 1u);

    export_csv(example_matrix(), target.string(), ";");
    EXPECT_EQ(testing::read_bytes(target).substr(0, 7), "Sample;");
    EXPECT_EQ(entries_in(folder.path()), 1u);
}

TEST(CsvExport, WriteErrorsAreReported) {
    const int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    FdWriter full(fd, "/dev/full");
    EXPECT_THROW(write_csv(example_matrix(), ";", full), FileError);
    ::close(fd);
}

TEST(CsvExport, ReplacesAnExistingFileKeepingItsMode) {
    testing::TempFolder folder;
    const std::string path = folder.write("out.csv", "old");
    ::chmod(path.c_str(), 0640);
    export_csv(example_matrix(), path, ";");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace tabulome
