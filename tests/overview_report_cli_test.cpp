// tabulome-cli --report: the page written for a small study, read back by
// Python's HTML and XML parsers (tests/report_check.py), and the report
// file's usage errors and failures.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "run/command_line.h"
#include "test_support.h"

namespace tabulome {
namespace {

std::string shell_word(const std::string& arg) {
    std::string q = "'";
    for (char ch : arg) {
        if (ch == '\'') q += "'\\''";
        else q += ch;
    }
    return q + "'";
}

struct CommandRun {
    int status;
    std::string out;  // standard output and error together
};

CommandRun run_command(const std::string& command) {
    CommandRun run{-1, {}};
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

CommandRun run_cli(const std::vector<std::string>& args) {
    std::string command = "LC_ALL=C " + shell_word(TABULOME_CLI_PATH);
    for (const std::string& a : args) command += " " + shell_word(a);
    return run_command(command);
}

const char* kHeader = "protein.Entry,protein.name,protein.fmolOnColumn\r\n";

// Five tables, values of the identifiers A, B, C, D:
//   s_1r1       4   16  0   0.5    positives 4, 16 (0.5 goes with D)
//   s_1r2       1   2   3   0      positives 1, 2, 3
//   s_2r1       0   0   7.5 0      positive 7.5
//   s_2r2<&>    (no records: "0" everywhere, with a warning)
//   s_3r1       -1  5   0   0      removed: a value below 0
// The automatic selection groups by the digit after "s_". With x = 1 and
// y = 50 % two of the four samples left may lie below 1: D (three zeros and
// 0.5) goes, A, B and C stay. --trim-samples 0:18 cuts "_final_protein.csv".
class ReportCli : public ::testing::Test {
protected:
    void SetUp() override {
        const struct {
            const char* name;
            std::vector<const char*> values;
        } tables[] = {{"s_1r1", {"4", "16", "0", "0.5"}},
                      {"s_1r2", {"1", "2", "3", "0"}},
                      {"s_2r1", {"0", "0", "7.5", "0"}},
                      {"s_2r2<&>", {}},
                      {"s_3r1", {"-1", "5", "0", "0"}}};
        for (const auto& t : tables) {
            std::string text = kHeader;
            for (std::size_t i = 0; i < t.values.size(); ++i)
                text +=
                    std::to_string(i) + "," + std::string(1, static_cast<char>('A' + i)) + "," + t.values[i] + "\r\n";
            study.write(std::string("study/") + t.name + "_final_protein.csv", text);
        }
        root = (study.path() / "study").string();
        report = (scratch.path() / "overview.html").string();
    }
    testing::TempFolder study;
    testing::TempFolder scratch;
    std::string root;
    std::string report;
};

TEST_F(ReportCli, ThePageHoldsTheSummaryTheSamplesAndFourChartsAndNothingFromOutside) {
    const CommandRun run =
        run_cli({"-q", "--decimal-separator", ",", "--threshold", "1", "--threshold-percent", "50", "--trim-samples",
                 "0:18", "-o", (scratch.path() / "m.csv").string(), "--report", report, root});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "");
    // Medians of the positive values: of 4 and 16, of 1, 2 and 3, of 7.5.
    const std::string expected = R"json({"tables": {
  "samples": [["1", "s_1r1", "1", "2", "10"], ["2", "s_1r2", "1", "3", "2"],
              ["3", "s_2r1", "2", "1", "7.5"], ["4", "s_2r2<&>", "2", "0", "\u2013"]],
  "Samples removed": [["s_3r1_final_protein.csv", "a value below 0 (failed quantification)"]],
  "Identifier columns": [["the conversion", "4"], ["the absolute threshold on its own", "3"],
                         ["the filters together", "3"], ["the whole run (the final matrix)", "3"]]
}})json";
    const std::string expected_path = scratch.write("expected.json", expected);
    const CommandRun check = run_command(shell_word(TABULOME_PYTHON) + " " + shell_word(TABULOME_REPORT_CHECK_SCRIPT) +
                                         " " + shell_word(report) + " " + shell_word(expected_path));
    EXPECT_EQ(check.status, 0) << check.out;

    const std::string page = testing::read_bytes(report);
    EXPECT_NE(page.find("<li>File s_2r2&lt;&amp;&gt;_final_protein.csv is empty.</li>"), std::string::npos);
    EXPECT_EQ(page.find("s_2r2<&>"), std::string::npos) << "a name from a file is never markup";
    EXPECT_NE(page.find("<td>Absolute threshold</td><td>x = 1, y = 50 %</td>"), std::string::npos);
    EXPECT_NE(page.find("<td>Replicate threshold</td><td>off</td>"), std::string::npos);
}

TEST_F(ReportCli, TheParametersNameTheDroppedPrefixesAfterTheMergingOrNone) {
    const struct {
        std::vector<std::string> args;
        std::string row;
    } cases[] = {
        {{}, "<td>Identifiers dropped by their start</td><td>none</td>"},
        {{"--drop-prefix", "B", "--drop-prefix", "C"}, "<td>Identifiers dropped by their start</td><td>B C</td>"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {
            "-q", "--decimal-separator", ",", "-o", (scratch.path() / "m.csv").string(), "--report", report};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(root);
        const CommandRun run = run_cli(args);
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string page = testing::read_bytes(report);
        const std::size_t row = page.find(c.row);
        ASSERT_NE(row, std::string::npos) << c.row;
        // In the list's order: after the merging's row, before the trimming's.
        EXPECT_LT(page.find("<td>Merge identical columns</td>"), row);
        EXPECT_GT(page.find("<td>Trim sample names</td>"), row);
    }
}

TEST_F(ReportCli, TheParametersNameEveryPatternAndTheRecordsKept) {
    const CommandRun run = run_cli({"-q", "--pattern", "s_1*", "--pattern", "*2r1_final_protein.csv", "-o",
                                    (scratch.path() / "m.csv").string(), "--report", report, root});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string page = testing::read_bytes(report);
    EXPECT_NE(page.find("<td>File-name pattern (folders)</td><td>s_1* | *2r1_final_protein.csv</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td>Records kept where</td><td>every record (no condition)</td>"), std::string::npos);
}

// A wide reading names its identifier columns, its sample patterns and its
// conditions, and no value column.
TEST_F(ReportCli, TheParametersOfAWideReadingNameItsColumnsAndConditions) {
    const CommandRun run =
        run_cli({"-q", "--id", "protein.name", "--id", "protein.Entry", "--sample-columns", "protein.fmol*", "--where",
                 "protein.name != P9", "-o", (scratch.path() / "m.csv").string(), "--report", report, root});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string page = testing::read_bytes(report);
    for (const std::string row : {"<td>Identifier column</td><td>protein.name / protein.Entry</td>",
                                  "<td>Value column</td><td>none: the sample columns hold the values</td>",
                                  "<td>Sample columns (wide tables)</td><td>protein.fmol*</td>",
                                  "<td>Records kept where</td><td>protein.name != P9</td>"})
        EXPECT_NE(page.find(row), std::string::npos) << row;
}

TEST_F(ReportCli, ABadReportFileIsRefusedOrFailsLeavingNoPage) {
    const std::string table = root + "/s_1r1_final_protein.csv";
    const std::string output = (scratch.path() / "m.csv").string();
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--report", "", root}, 2, "option --report needs a file name"},
        {{"--report", table, root}, 2, "refusing to overwrite the input table " + table},
        {{"-o", output, "--report", output, root}, 2, "--report and --output name the same file " + output},
        {{"-o", output, "--report", (scratch.path() / "." / "m.csv").string(), root}, 2, "name the same file"},
        {{"--report", (scratch.path() / "missing" / "r.html").string(), root}, 1, "does not exist"},
    };
    const std::string before = testing::read_bytes(table);
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-q", "--decimal-separator", ","};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandRun run = run_cli(args);
        EXPECT_EQ(run.status, c.status) << c.message << ": " << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    }
    EXPECT_EQ(testing::read_bytes(table), before);

    // A run that fails after the conversion leaves the old page as it was.
    const std::string old_page = scratch.write("old.html", "old page");
    const CommandRun failed = run_cli({"-q", "--decimal-separator", ",", "--rep-threshold", "1", "--rep-feature",
                                       "40:2", "--report", old_page, root});
    EXPECT_EQ(failed.status, 2) << failed.out;
    EXPECT_EQ(testing::read_bytes(old_page), "old page");
    EXPECT_NE(run::usage_text().find("--report FILE"), std::string::npos);
}

// Three samples of 300 identifiers: wider than an .xls sheet holds.
class WideStudyCli : public ::testing::Test {
protected:
    void SetUp() override {
        for (int s = 1; s <= 3; ++s) {
            std::string text = kHeader;
            for (int p = 1; p <= 300; ++p)
                text += std::to_string(p) + ",P" + std::to_string(p) + "," + std::to_string(p * s) + ".5\r\n";
            study.write("study/s" + std::to_string(s) + "_final_protein.csv", text);
        }
        root = (study.path() / "study").string();
    }
    testing::TempFolder study;
    testing::TempFolder scratch;
    std::string root;
};

TEST_F(WideStudyCli, TheReportSaysHowManyColumnsTheXlsWorkbookHolds) {
    const std::string report = (scratch.path() / "r.html").string();
    const CommandRun run = run_cli(
        {"-q", "--decimal-separator", ",", "-o", (scratch.path() / "m.xls").string(), "--report", report, root});
    ASSERT_EQ(run.status, 0) << run.out;
    // 256 columns: Sample, ID and the first 254 of the 300 identifiers.
    const std::string expected = R"json({"tables": {
  "Identifier columns": [["the conversion", "300"], ["the whole run (the final matrix)", "300"],
                         ["the .xls workbook (Excel 97-2003 keeps the first 256 columns)", "254"]]
}})json";
    const std::string expected_path = scratch.write("expected.json", expected);
    const CommandRun check = run_command(shell_word(TABULOME_PYTHON) + " " + shell_word(TABULOME_REPORT_CHECK_SCRIPT) +
                                         " " + shell_word(report) + " " + shell_word(expected_path));
    EXPECT_EQ(check.status, 0) << check.out;
}

// Address-space limits from below what the program needs to load up to
// more than the whole run needs: each run ends with its exit status, never a
// signal, and a failed allocation always says in which step.
TEST_F(WideStudyCli, EveryMemoryLimitEndsWithAStatusAndAnOutOfMemoryNamesItsStep) {
    const std::string output = (scratch.path() / "m.xls").string();
    const std::string report = (scratch.path() / "r.html").string();
    int out_of_memory = 0;
    int succeeded = 0;
    bool started = false;  // a run has ended with a status of its own
    for (int kilobytes = 4000; kilobytes <= 30000; kilobytes += 250) {
        std::string command = "ulimit -v " + std::to_string(kilobytes) + "; exec " + shell_word(TABULOME_CLI_PATH) +
                              " -q -o " + shell_word(output) + " --report " + shell_word(report) + " " +
                              shell_word(root);
        const CommandRun run = run_command("LC_ALL=C sh -c " + shell_word(command));
        const std::string at = std::to_string(kilobytes) + " KB: " + run.out;
        // The loader could not map the libraries, or the first thread's TLS
        // next to them (which of the two depends on the binary's layout): the
        // program never ran.
        if (run.status == 127) {
            EXPECT_TRUE(run.out.find("error while loading shared libraries") != std::string::npos ||
                        run.out.find("cannot allocate TLS data structures for initial thread") != std::string::npos)
                << at;
            continue;
        }
        // Just above that, the C++ runtime cannot even allocate the exception
        // that would report a failure: no program can speak there.
        if (!started && run.out.find("terminate called without an active exception") != std::string::npos) continue;
        ASSERT_TRUE(run.status == 0 || run.status == 1) << at;
        started = true;
        succeeded += run.status == 0;
        if (run.out.find("out of memory") != std::string::npos) {
            ++out_of_memory;
            EXPECT_NE(run.out.find("out of memory while "), std::string::npos) << at;
            EXPECT_NE(run.out.find("; this process may use "), std::string::npos) << at;
        } else {
            EXPECT_EQ(run.status, 0) << at;
        }
    }
    EXPECT_GT(out_of_memory, 0) << "no limit was tight enough to test";
    EXPECT_GT(succeeded, 0) << "no limit was wide enough to test";
}

// Two spellings of one file that does not exist yet, from the folder the run
// starts in: the page would take the matrix's place.
TEST_F(ReportCli, OutputAndReportNamingOneNewFileAreRefusedHoweverSpelt) {
    testing::TempFolder work;
    const std::string here = work.path().string();
    ASSERT_EQ(::symlink("m.csv", (work.path() / "latest.csv").c_str()), 0);  // dangling: writing it makes m.csv
    const std::pair<std::string, std::string> cases[] = {
        {"m.csv", "./m.csv"},
        {"x", here + "/x"},
        {here + "/m.csv", "../" + work.path().filename().string() + "/m.csv"},
        {"latest.csv", "m.csv"},
    };
    for (const auto& [output, page] : cases) {
        const CommandRun run = run_command("cd " + shell_word(here) + " && LC_ALL=C " + shell_word(TABULOME_CLI_PATH) +
                                           " -q --decimal-separator , -o " + shell_word(output) + " --report " +
                                           shell_word(page) + " " + shell_word(root));
        EXPECT_EQ(run.status, 2) << output << " " << page << ": " << run.out;
        EXPECT_NE(run.out.find("--report and --output name the same file"), std::string::npos) << run.out;
        std::size_t entries = 0;
        for (auto it = std::filesystem::directory_iterator(work.path()); it != std::filesystem::directory_iterator();
             ++it)
            ++entries;
        EXPECT_EQ(entries, 1u) << output << " " << page << ": nothing written but the link";
    }
}

}  // namespace
}  // namespace tabulome
