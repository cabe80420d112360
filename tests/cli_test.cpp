#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cli/terminal_text.h"
#include "parquet_writer.h"
#include "run/command_line.h"
#include "run/option_table.h"
#include "run/table_layouts.h"
#include "test_support.h"

namespace tabulome {
namespace {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (char ch : arg) {
        if (ch == '\'') q += "'\\''";
        else q += ch;
    }
    return q + "'";
}

// Runs the real binary with the arguments (each quoted for the shell).
CliRun run_cli(const std::vector<std::string>& args, const testing::TempFolder& scratch) {
    std::string command = std::string("LC_ALL=C ") + quoted(TABULOME_CLI_PATH);
    for (const auto& a : args) command += " " + quoted(a);
    const auto err_path = scratch.path() / "stderr.txt";
    command += " 2>" + quoted(err_path.string());
    CliRun run{};
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = testing::read_bytes(err_path);
    return run;
}

const char* kHeader = "protein.Entry,protein.name,protein.fmolOnColumn\r\n";

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        study.write("study/c1/a_final_protein.csv",
                    std::string(kHeader) + "1,\"Keratin, type I\",12.5\r\n2,ALB,-0.5\r\n");
        study.write("study/c2/b_final_protein.csv", std::string(kHeader) + "1,ALB,3\r\n");
        study.write("study/c2/empty_final_protein.csv", kHeader);
        study.write("study/notes.txt", "not a table");
        root = (study.path() / "study").string();
    }
    testing::TempFolder study;
    testing::TempFolder scratch;
    std::string root;
};

TEST_F(Cli, ConvertsAFolderToCsvOnStandardOutput) {
    // Under the C locale too, the values' decimal commas are read as numbers
    // by default: a_final_protein.csv holds -0,5 and is removed as a failed
    // quantification.
    const CliRun run = run_cli({root}, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Sample;ID;Keratin,_type_I;ALB;\r\n"
              "b_final_protein.csv;2;0;3;\r\n"
              "empty_final_protein.csv;3;0;0;\r\n");
    EXPECT_NE(run.err.find("warning: File empty_final_protein.csv is empty."), std::string::npos);
    EXPECT_NE(run.err.find("warning: Error found in row 1. Value less than 0. Deleting Row. Sample name is a_final"),
              std::string::npos);
}

TEST(TerminalText, ControlCharactersAreShownEscaped) {
    const struct {
        std::string message, shown;
    } cases[] = {
        {"a\x1b[31mb", "a\\x1B[31mb"},  // an escape sequence would recolour the terminal
        {"one\r\ntwo", "one  two"},     // the window's line breaks become spaces
        {"tab\there\x7f", "tab\\x09here\\x7F"},
        {"csi\xc2\x9b"
         "2J",
         "csi\\u009B2J"},                                            // C1 CSI, two bytes in UTF-8
        {"Prot\xc3\xa9ine \xc2\xb5g", "Prot\xc3\xa9ine \xc2\xb5g"},  // é and µ stay
        {"cut \xc2", "cut \xc2"},                                    // an unfinished sequence is no control character
    };
    for (const auto& c : cases) EXPECT_EQ(cli::terminal_text(c.message), c.shown) << c.message;
}

TEST_F(Cli, FileNamesInMessagesCannotDriveTheTerminal) {
    study.write("esc/x\x1b[31m_final_protein.csv", kHeader);
    const CliRun run = run_cli({(study.path() / "esc").string()}, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("File x\\x1B[31m_final_protein.csv is empty."), std::string::npos) << run.err;
}

TEST_F(Cli, OptionsShapeTheMatrixAndTheFile) {
    const std::string out = (scratch.path() / "m.csv").string();
    const CliRun run = run_cli({"-q", "--keep-quant-errors", "--id", "#1", "--value", "PROTEIN.FMOLONCOLUMN",
                                "--delimiter", "\\t", "-o", out, root + "/c1/a_final_protein.csv"},
                               scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(testing::read_bytes(out),
              "Sample\tID\tKeratin,_type_I\tALB\t\r\na_final_protein.csv\t1\t12,5\t-0,5\t\r\n");
}

TEST_F(Cli, SeparatorOptionReadsSemicolonTables) {
    const std::string file = study.write("semi.csv", "name;value\r\nKeratin, type I;1.5\r\n");
    const CliRun run = run_cli({"--separator", ";", "--id", "name", "--value", "value", file}, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Sample;ID;Keratin,_type_I;\r\nsemi.csv;1;1,5;\r\n");
}

TEST_F(Cli, FailuresAndUsageErrorsHaveTheirExitStatus) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        // What the folder holds instead: its files before those of its subfolders.
        {{root, "--pattern", "*.xyz", "--pattern", "x*"},
         1,
         "tabulome-cli: No files found. The folder \"" + root +
             "\" holds no file named \"*.xyz\" or \"x*\"; its tables include: notes.txt, c1/a_final_protein.csv, "
             "c2/b_final_protein.csv, c2/empty_final_protein.csv (--pattern chooses the file names).\n"},
        {{root + "/nothing-here"}, 1, "no such file or folder"},
        {{"-o", root + "/missing/out.csv", root}, 1, "does not exist"},
        {{}, 2, "no input file or folder given"},
        {{"--bogus", root}, 2, "unknown option --bogus"},
        {{root, "--id"}, 2, "option --id needs a value"},
        {{"--id", "nope", root}, 2, "no column \"nope\" in the header of"},
        {{"--sample-column", "nope", root}, 2, "no column \"nope\" in the header of"},
        {{"--sample-column", "#2", root}, 2, "--sample-column and --value name the same column #2"},
        {{"--id", "#9", root}, 2, "past the last column"},
        {{"--id", "#1", "--value", "protein.name", root}, 2, "same column"},
        {{"--separator", ";", "--header-comma-replacer", ".", root}, 2, "only one column found"},
        {{"--where", "protein.fmolOnColumn > 1,5", root},
         2,
         "option --where: \"protein.fmolOnColumn > 1,5\": > compares numbers, and \"1,5\" is no number written "
         "with a period"},
        {{"--where", "protein.name", root}, 2, "option --where: \"protein.name\" has no operator"},
        {{"--where", "nothing != ALB", root}, 2, "--where: no column \"nothing\" in the header of"},
        {{"--sample-columns", "LFQ*", root}, 2, "--sample-columns: no column of the header of"},
        {{"--sample-columns", "*", "--sample-column", "protein.key", root},
         2,
         "--sample-column and --sample-columns cannot be used together"},
    };
    for (const auto& c : cases) {
        const CliRun run = run_cli(c.args, scratch);
        EXPECT_EQ(run.status, c.status) << c.message << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
    const CliRun listing = run_cli({"--value", "x", root}, scratch);
    EXPECT_NE(listing.err.find("#2 \"protein.fmolOnColumn\""), std::string::npos) << listing.err;
}

// A Parquet report's columns are chosen as a text header's are; a table
// whose columns cannot be read stops the run naming it and what is wrong.
TEST_F(Cli, ReadsParquetReportsByColumnNameOrPosition) {
    const std::vector<std::string> names = {"Run", "Protein Group", "PG.MaxLFQ"};
    const std::string report =
        study.write("pq/report.parquet",
                    testing::string_table_file(
                        names, {{"A", "P1", "1.5"}, {"B", "P 2", "2"}, {"A", "p1", "3"}, {"C", "P3", "0.25"}}, 3));
    const std::string expected =
        "Sample;ID;P1;P_2;P3;\r\n"
        "A;1;3;0;0;\r\n"
        "B;2;0;2;0;\r\n"
        "C;3;0;0;0,25;\r\n";
    for (const std::vector<std::string>& columns :
         {std::vector<std::string>{"--sample-column", "Run", "--id", "Protein Group", "--value", "pg.maxlfq"},
          std::vector<std::string>{"--sample-column", "#0", "--id", "#1", "--value", "#2"}}) {
        std::vector<std::string> args = {"-q", "--keep-quant-errors"};
        args.insert(args.end(), columns.begin(), columns.end());
        args.push_back(report);
        const CliRun run = run_cli(args, scratch);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected) << columns[1];
    }

    const std::string other = study.write(
        "pq/other.parquet", testing::string_table_file({"Run", "Protein Group", "Amount"}, {{"D", "P1", "1"}}, 1));
    const std::string nested = std::string(TABULOME_TEST_DATA) + "/types_zstd_v1.parquet";
    const std::string bytes = testing::read_bytes(report);
    const std::string cut = study.write("pq/cut.parquet", bytes.substr(0, bytes.size() - 12) + "PAR1");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } failures[] = {
        {{"--sample-column", "Run", "--id", "Protein Group", "--value", "PG.MaxLFQ", report, other},
         other + ": no column PG.MaxLFQ (its columns: Run, Protein_Group, Amount)"},
        {{"--id", "id", "--value", "list", nested}, nested + ": "},
        {{"--id", "id", "--value", "list", nested}, "\"list\" is a nested, list or map column"},
        {{"--sample-column", "Run", "--id", "#1", "--value", "#2", report, cut}, cut + ": "},
    };
    for (const auto& c : failures) {
        const CliRun run = run_cli(c.args, scratch);
        EXPECT_EQ(run.status, 1) << c.message << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
}

TEST_F(Cli, AFailedRunLeavesTheOldOutputFile) {
    const std::string out = study.write("keep.csv", "old matrix");
    const std::string binary = study.write("study/c3/z_final_protein.csv", std::string("x\0y", 3));
    const CliRun run = run_cli({"-o", out, root}, scratch);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(binary), std::string::npos) << run.err;
    EXPECT_EQ(testing::read_bytes(out), "old matrix");
}

TEST_F(Cli, SpecialFilesAreNeverOpenedAsTables) {
    // A FIFO without a writer would block the first read for ever.
    const std::string fifo = (study.path() / "study/c1/x_final_protein.csv").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const CliRun searched = run_cli({"--decimal-separator", ",", root}, scratch);
    EXPECT_EQ(searched.status, 0) << searched.err;
    EXPECT_NE(searched.err.find("warning: " + fifo + ": not a regular file, skipped"), std::string::npos)
        << searched.err;
    EXPECT_EQ(searched.out.find("x_final_protein"), std::string::npos);
    EXPECT_NE(searched.out.find("b_final_protein.csv;"), std::string::npos);

    const CliRun named = run_cli({fifo}, scratch);
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find(fifo + ": not a regular file"), std::string::npos) << named.err;
}

TEST_F(Cli, TheOutputIsNeverOneOfTheInputTables) {
    const std::string table = root + "/c2/b_final_protein.csv";
    const std::string before = testing::read_bytes(table);
    const std::string link = (study.path() / "link.csv").string();
    ASSERT_EQ(::symlink(table.c_str(), link.c_str()), 0);
    // The same file however it is spelt: as found, through "..", through a link.
    for (const std::string& out : {table, root + "/c1/../c2/b_final_protein.csv", link}) {
        const CliRun run = run_cli({"-o", out, root}, scratch);
        EXPECT_EQ(run.status, 2) << out;
        EXPECT_NE(run.err.find("refusing to overwrite the input table " + table), std::string::npos) << run.err;
    }
    EXPECT_EQ(testing::read_bytes(table), before);
}

TEST_F(Cli, StandardOutputNamedAsTheOutputIsWrittenThroughNotReplaced) {
    const CliRun plain = run_cli({root}, scratch);
    const CliRun piped = run_cli({"-o", "/dev/stdout", root}, scratch);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, plain.out);
    // Redirected to a file: the file the shell opened gets the matrix; nothing takes its place.
    const std::string file = study.write("redirected.csv", "");
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const std::string command = "LC_ALL=C " + quoted(TABULOME_CLI_PATH) + " -q -o /dev/stdout " +
                                tabulome::quoted(root) + " > " + tabulome::quoted(file);
    EXPECT_EQ(std::system(command.c_str()), 0);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(testing::read_bytes(file), plain.out);
}

TEST_F(Cli, InputAndOptionsOfEveryShapeGetAClearAnswer) {
    // A stray Windows-1252 byte: read so, with a warning naming the file and the byte (offset 49 + 6).
    const std::string latin = study.write("latin/p_final_protein.csv", std::string(kHeader) + "1,Prot\xE9ine,2\r\n");
    const CliRun decoded = run_cli({latin}, scratch);
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_NE(decoded.err.find("warning: File " + latin + " is not valid UTF-8 (first bad byte at offset 55)"),
              std::string::npos)
        << decoded.err;
    EXPECT_NE(decoded.out.find("Prot\xC3\xA9ine"), std::string::npos);

    // A header of 120 names lists the first 50 only.
    std::string wide;
    for (int i = 0; i < 120; ++i) wide += (i ? "," : "") + std::string("col") + std::to_string(i);
    const std::string wide_table = study.write("wide.csv", wide + "\r\n");
    const CliRun listing = run_cli({"--id", "nope", wide_table}, scratch);
    EXPECT_EQ(listing.status, 2);
    EXPECT_NE(listing.err.find("#49 \"col49\" \xE2\x80\xA6 and 70 more"), std::string::npos) << listing.err;
    EXPECT_EQ(listing.err.find("col50"), std::string::npos);

    for (const char* delimiter : {"", "\"", "a\rb", "\n"}) {
        const CliRun run = run_cli({"--delimiter", delimiter, root}, scratch);
        EXPECT_EQ(run.status, 2) << delimiter;
        EXPECT_NE(run.err.find("--delimiter needs a non-empty text without CR, LF or a double quote"),
                  std::string::npos)
            << run.err;
    }

    // Quiet: a failed workbook gives our one line, and no library speaks.
    const CliRun quiet = run_cli({"-q", "-o", root + "/missing/out.xlsx", root}, scratch);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(std::count(quiet.err.begin(), quiet.err.end(), '\n'), 1) << quiet.err;
}

TEST_F(Cli, EmptyTablesAndOldMacLineEndsAreNamedForWhatTheyAre) {
    // The header comes from the first table that has one.
    const std::string empty = study.write("e/a_final_protein.csv", "");
    const std::string full = study.write("e/b_final_protein.csv", std::string(kHeader) + "1,ALB,3\r\n");
    const std::string mac = study.write("e/c_final_protein.csv", std::string(kHeader, 46) + "\r1,ALB,5\r");
    const CliRun run = run_cli({(study.path() / "e").string()}, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Sample;ID;ALB;\r\na_final_protein.csv;1;0;\r\nb_final_protein.csv;2;3;\r\n"
              "c_final_protein.csv;3;0;\r\n");
    EXPECT_NE(run.err.find("warning: The first table " + empty + " is empty; the columns are those of " + full + "."),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("warning: " + mac +
                           ": its lines end in CR only (old Mac line ends); save it with LF or CR LF line ends"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("File c_final_protein.csv is empty."), std::string::npos) << run.err;

    // No table with a header, or a first table of old Mac lines: nothing to choose the columns from.
    const CliRun none = run_cli({empty}, scratch);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "tabulome-cli: The first table " + empty + " is empty, and so is every other table.\n");
    const CliRun first_mac = run_cli({mac, full}, scratch);
    EXPECT_EQ(first_mac.status, 1);
    EXPECT_NE(first_mac.err.find("tabulome-cli: " + mac + ": its lines end in CR only"), std::string::npos)
        << first_mac.err;
}

// Four samples, two replicates each of two conditions (the digit after "s_").
// The decimal separator says how the tables write their values: a value that
// reads as a number there is that number in every step (removal of failed
// quantifications, combining, warnings), and the matrix writes it with a comma.
TEST(CliDecimalSeparator, TablesWithPointsOrCommasGiveOneMatrix) {
    testing::TempFolder study, scratch;
    const std::string points = study.write("points/d_report.tsv",
                                           "Run\tProtein\tQ\nA\tP1\t1.5\nA\tP1\t2\nA\tP2\t0.25\nA\tP2\t0.5\n"
                                           "B\tP1\t-1.5\nB\tP2\t4\n");
    const std::string commas = study.write("commas/d_report.tsv",
                                           "Run\tProtein\tQ\nA\tP1\t1,5\nA\tP1\t2\nA\tP2\t0,25\nA\tP2\t0,5\n"
                                           "B\tP1\t-1,5\nB\tP2\t4\n");
    const struct {
        std::string table;
        std::string separator;  // empty: the default
    } cases[] = {{points, "."}, {points, ""}, {points, ","}, {commas, ""}, {commas, "."}};
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--separator", "\\t", "--sample-column", "Run", "--id", "Protein",
                                         "--value",     "Q",   "--combine",       "sum"};
        if (!c.separator.empty()) args.insert(args.end(), {"--decimal-separator", c.separator});
        args.push_back(c.table);
        const CliRun run = run_cli(args, scratch);
        const std::string context = c.table + " with \"" + c.separator + "\"";
        EXPECT_EQ(run.status, 0) << context << run.err;
        // A: 1.5 + 2 and 0.25 + 0.5; B failed with -1.5.
        EXPECT_EQ(run.out, "Sample;ID;P1;P2;\r\nA;1;3,5;0,75;\r\n") << context;
        EXPECT_NE(run.err.find("Value less than 0. Deleting Row. Sample name is B"), std::string::npos) << context;
        EXPECT_EQ(run.err.find("do not read as numbers"), std::string::npos) << context << run.err;
    }
}

TEST(CliDecimalSeparator, ExactNumbersAndValuesWithThousandsSeparators) {
    testing::TempFolder study, scratch;
    // Combined values are read as the nearest double and written as its
    // shortest text: the table's own text. Thousands separators are not
    // read: such a value stays as written, and a warning says so; so does
    // a text with points.
    const std::string table = study.write("t.csv",
                                          "run,protein,amount\n"
                                          "A,P1,940.524203\nA,P1,940.524203\nA,P2,0.2411079\nA,P2,0.2411079\n"
                                          "A,P3,\"1,234.5\"\nA,P4,n.d.\nA,P5,1.5\n");
    const CliRun run = run_cli({"--sample-column", "run", "--id", "protein", "--value", "amount", "--combine", "max",
                                "--decimal-separator", ".", table},
                               scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Sample;ID;P1;P2;P3;P4;P5;\r\nA;1;940,524203;0,2411079;1,234.5;n.d.;1,5;\r\n");
    EXPECT_NE(run.err.find(table + ": 1 value holds more than one point or comma, e.g. \"1,234.5\"; thousands "
                                   "separators are not read, so such values are kept as text"),
              std::string::npos)
        << run.err;
}

class CliFilters : public ::testing::Test {
protected:
    void SetUp() override {
        const char* values[4][4] = {
            {"20", "20", "1", "20"}, {"20", "20", "1", "0.5"}, {"0", "0", "1", "0"}, {"0", "0", "1", "0"}};
        const char* names[4] = {"s_1r1", "s_1r2", "s_2r1", "s_2r2"};
        for (int s = 0; s < 4; ++s) {
            std::string table = kHeader;
            for (int p = 0; p < 4; ++p)
                table +=
                    std::to_string(p) + "," + std::string(1, static_cast<char>('A' + p)) + "," + values[s][p] + "\r\n";
            study.write(std::string("study/") + names[s] + "_final_protein.csv", table);
        }
        root = (study.path() / "study").string();
    }
    CliRun run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--decimal-separator", ","});
        args.push_back(root);
        return run_cli(args, scratch);
    }
    testing::TempFolder study;
    testing::TempFolder scratch;
    std::string root;
};

TEST_F(CliFilters, FiltersAreAppliedTogetherThenNamesAreTrimmed) {
    // At least two of four samples must reach 10: C and D go; B repeats A.
    CliRun r = run({"--threshold", "10", "--threshold-percent", "50", "--merge", "--trim-samples", "0:18"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Sample;ID;A«!»B;\r\ns_1r1;1;20;\r\ns_1r2;2;20;\r\ns_2r1;3;0;\r\ns_2r2;4;0;\r\n");

    // The default percentage 20 lets three of four lie below 10: D stays.
    r = run({"--threshold", "10", "--trim-headers", "1:0"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\r')), "Sample;ID;;;;");
    r = run({"--threshold", "10.5"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\r')), "Sample;ID;A;B;D;") << "a period on the command line";

    // Dropping by the start of the name: C goes, and the merged A«!»B too
    // once A starts with the text, whatever B's name.
    r = run({"--drop-prefix", "C", "--merge"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\r')), "Sample;ID;A«!»B;D;");
    r = run({"--drop-prefix", "A", "--merge"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\r')), "Sample;ID;C;D;");
}

// Decoys and contaminants dropped in one run: each --drop-prefix drops the
// identifiers that start with it, and only those.
TEST_F(Cli, EveryDropPrefixDropsItsIdentifiers) {
    study.write("decoys/s1_final_protein.csv",
                std::string(kHeader) + "1,REV__x,1\r\n2,CON__y,2\r\n3,P1,3\r\n4,CON_z,4\r\n5,rev__w,5\r\n");
    study.write("decoys/s2_final_protein.csv", std::string(kHeader) + "1,P1,6\r\n2,P2REV__,7\r\n3,CON__y,8\r\n");
    const std::string folder = (study.path() / "decoys").string();
    const CliRun r = run_cli({"--drop-prefix", "REV__", "--drop-prefix", "CON__", folder}, scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    // CON_z lacks an underscore, rev__w differs in case, P2REV__ has it inside.
    EXPECT_EQ(r.out,
              "Sample;ID;P1;CON_z;rev__w;P2REV__;\r\n"
              "s1_final_protein.csv;1;3;4;5;0;\r\n"
              "s2_final_protein.csv;2;6;0;0;7;\r\n");
}

TEST_F(CliFilters, ReplicateGroupsComeFromTheNamesOrFromAGivenFeature) {
    // Automatic: groups s_1 and s_2; only condition 1 shows A and B in both replicates.
    CliRun r = run({"--rep-threshold", "10", "--rep-count", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\r')), "Sample;ID;A;B;");
    // Grouped by the replicate number instead, no group shows anything twice.
    r = run({"--rep-threshold", "10", "--rep-count", "2", "--rep-feature", "4:1"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\r')), "Sample;ID;");
    // Percentage mode: 50 % of a group of two is one member.
    r = run({"--rep-threshold", "10", "--rep-percent", "50", "--rep-feature", "4:1"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\r')), "Sample;ID;A;B;D;");
}

TEST_F(CliFilters, BadFilterValuesAreRefused) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--threshold", "ten"}, 2, "--threshold: \"ten\" is not a number"},
        {{"--threshold", "1,5"}, 2, "is not a number"},
        {{"--threshold-percent", "20"}, 2, "--threshold-percent needs --threshold"},
        {{"--rep-count", "2"}, 2, "need --rep-threshold"},
        {{"--rep-threshold", "1", "--rep-count", "2", "--rep-percent", "50"}, 2, "exclude each other"},
        {{"--trim-samples", "1:101"}, 2, "from 0 to 100"},
        {{"--trim-headers", "3"}, 2, "as A:B"},
        {{"--drop-prefix", ""}, 2, "option --drop-prefix needs a text"},
        {{"--rep-threshold", "1", "--rep-feature", "22:2"}, 2, "outside the first sample name"},
        {{"--threshold", "10", "--threshold-percent", "1e12"},
         2,
         "option --threshold-percent needs a number from 0 to 100, not \"1e12\""},
        {{"--threshold", "10", "--threshold-percent", "-0.5"}, 2, "--threshold-percent needs a number from 0 to 100"},
        {{"--rep-threshold", "10", "--rep-percent", "100.5"}, 2, "--rep-percent needs a number from 0 to 100"},
        {{"--rep-threshold", "10", "--rep-count", "-1"}, 2, "--rep-count needs a number of at least 0, not \"-1\""},
        // Beyond double precision, where the filters count, and beyond any float type.
        {{"--threshold", "1e400"}, 2, "option --threshold: \"1e400\" is out of range"},
        {{"--rep-threshold", "-1e5000"}, 2, "option --rep-threshold: \"-1e5000\" is out of range"},
        {{"--decimal-separator", ",,"}, 2, "option --decimal-separator needs one character, not \",,\""},
        {{"--decimal-separator", ""}, 2, "option --decimal-separator needs one character"},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
    }
}

TEST(CliOptions, RangeEdgesAreAccepted) {
    const std::vector<std::string> args = {"--threshold",
                                           "-1e300",
                                           "--threshold-percent",
                                           "100",
                                           "--rep-threshold",
                                           "0",
                                           "--rep-count",
                                           "0",
                                           "--decimal-separator",
                                           "\u066B",
                                           "dir"};
    const run::CliOptions options = run::parse_cli_options(args);
    EXPECT_EQ(options.run.filters.threshold->threshold, static_cast<long double>(-1e300));
    EXPECT_EQ(options.run.filters.threshold->percentage, 100);
    EXPECT_EQ(options.run.filters.replicate->requirement.count, 0);
    EXPECT_TRUE(options.run.filters.replicate->requirement.absolute);
    EXPECT_EQ(options.run.input.decimal_separator, "\u066B");  // the Arabic decimal separator: one character, two bytes
    const std::vector<std::string> lowest = {"--threshold", "1", "--threshold-percent", "0", "dir"};
    EXPECT_EQ(run::parse_cli_options(lowest).run.filters.threshold->percentage, 0);
}

TEST(CliOptions, EscapesAndDefaults) {
    EXPECT_EQ(run::unescape_option_text("\\t"), "\t");
    EXPECT_EQ(run::unescape_option_text("a\\\\tb"), "a\\tb");
    EXPECT_EQ(run::unescape_option_text("\\n"), "\\n");
    const std::vector<std::string> args = {"--separator=\\t", "--header-comma-replacer", "", "dir"};
    const run::CliOptions options = run::parse_cli_options(args);
    EXPECT_TRUE(options.run.input.separators.use_column_separator);
    EXPECT_EQ(options.run.input.separators.diff_separator, "\t");
    EXPECT_TRUE(options.run.input.separators.replace_header_commas);
    EXPECT_EQ(options.run.input.separators.header_comma_replacer, "");
    EXPECT_EQ(options.run.input.patterns, std::vector<std::string>{"*final_protein.csv"});
    EXPECT_EQ(options.run.output.delimiter, ";");
    EXPECT_FALSE(options.run.output.output.has_value());
}

// The window writes its settings as a command line, so every setting must
// come back from its arguments as it went in.
TEST(CliOptions, EverySettingComesBackFromItsCommandArguments) {
    std::vector<RunSettings> cases(4);
    cases[0].input.paths = {"study"};  // all defaults: no option at all
    RunSettings& every = cases[1];
    every.input = {.paths = {"a dir", "-odd.csv", "x'y.csv"},
                   .patterns = {"*.tsv", "*.txt.gz"},
                   .id_column = "Protein ID",
                   .more_id_columns = {"Charge", "#4"},
                   .value_column = "#3",
                   .sample_column = "Run",
                   .sample_columns = {"LFQ intensity *", "*.mzML"},
                   .header_line = 3,
                   .separators = {true, "\t", true, ""},
                   .keep_quant_errors = true,
                   .decimal_separator = ".",
                   .sample_names = SampleNaming::path,
                   .combine = Combining::mean,
                   .conditions = {"Score >= 2.5", "Potential contaminant != +", "Gene ="}};
    // Numbers are read as the nearest double.
    every.filters.threshold = ThresholdSettings{0.1, 12.5L};
    every.filters.replicate = ReplicateSettings{{-3, true, 2.5L, 66}, FeatureSelection{4, 2}};
    every.filters.merge = true;
    every.filters.dropped_prefixes = {"REV__", "CON__"};
    every.filters.sample_trimming = TrimCounts{0, 18};
    every.filters.header_trimming = TrimCounts{3, 0};
    every.output = {"out.xlsx", "page.html", "\\\t;", true};
    cases[2].input.paths = {"s"};
    cases[2].filters.replicate = ReplicateSettings{{10, false, 2, 50}, std::nullopt};
    cases[2].input.separators = {true, ";", false, "."};
    cases[3].input.paths = {"s"};
    cases[3].filters.threshold = ThresholdSettings{};  // the default percentage is not written
    cases[2].input.sample_names = SampleNaming::folder;
    cases[2].input.combine = Combining::first;
    for (const RunSettings& settings : cases) {
        const std::vector<std::string> args = run::command_arguments(settings);
        EXPECT_EQ(run::parse_cli_options(args).run, settings) << run::shell_command(args);
    }
    EXPECT_EQ(run::command_arguments(cases[0]), std::vector<std::string>{"study"});
    EXPECT_EQ(run::command_arguments(cases[3]), (std::vector<std::string>{"--threshold", "10", "s"}));
}

// Every option of the table is listed in the usage text, and each one that is
// a setting of the run is written back under its long name as it was given
// and reads back as the same settings; its short name reads as the long one.
TEST(CliOptions, EveryOptionIsListedAndComesBackAsGiven) {
    // A value that is written back as given, after the options it needs.
    const std::map<std::string_view, std::vector<std::string>> examples = {
        {"--pattern", {"--pattern", "*.tsv", "*.txt"}},  // a second one adds
        {"--id", {"Gene"}},
        {"--value", {"#2"}},
        {"--sample-column", {"Run"}},
        {"--sample-columns", {"LFQ intensity *"}},
        {"--separator", {"\\t"}},
        {"--header-comma-replacer", {"_"}},
        {"--header-line", {"2"}},
        {"--sample-names", {"folder"}},
        {"--combine", {"sum"}},
        {"--keep-quant-errors", {}},
        {"--decimal-separator", {"."}},
        {"--where", {"--where", "Score >= 2.5", "Potential contaminant != +"}},  // a second one adds
        {"--threshold", {"12.5"}},
        {"--threshold-percent", {"--threshold", "5", "30"}},
        {"--rep-threshold", {"3"}},
        {"--rep-count", {"--rep-threshold", "3", "2"}},
        {"--rep-percent", {"--rep-threshold", "3", "50"}},
        {"--rep-feature", {"--rep-threshold", "3", "2:3"}},
        {"--merge", {}},
        {"--drop-prefix", {"REV__"}},
        {"--trim-samples", {"1:2"}},
        {"--trim-headers", {"0:4"}},
        {"--output", {"out.xlsx"}},
        {"--delimiter", {"\\t"}},
        {"--identifiers-as-rows", {}},
        {"--report", {"page.html"}},
    };
    RunSettings untouched;
    untouched.input.paths = {"dir"};
    const std::string usage = run::usage_text();
    for (const run::OptionEntry& option : run::option_table()) {
        const std::string long_name(option.long_name);
        std::string synopsis =
            option.short_name.empty() ? long_name : std::string(option.short_name) + ", " + long_name;
        if (!option.value_form.empty()) synopsis += " " + std::string(option.value_form);
        EXPECT_NE(usage.find("\n  " + synopsis + "  "), std::string::npos) << synopsis;
        if (!option.write) continue;
        const auto example = examples.find(option.long_name);
        if (example == examples.end()) {
            ADD_FAILURE() << "no example for " << long_name;
            continue;
        }
        // The options it needs, then the option and its value.
        std::vector<std::string> given(example->second.begin(), example->second.end());
        const std::vector<std::string> own(given.end() - (option.value_form.empty() ? 0 : 1), given.end());
        given.insert(given.end() - own.size(), long_name);
        given.push_back("dir");
        const RunSettings settings = run::parse_cli_options(given).run;
        EXPECT_NE(settings, untouched) << long_name << " changes nothing";
        const std::vector<std::string> written = run::command_arguments(settings);
        std::vector<std::string> expected = {long_name};
        expected.insert(expected.end(), own.begin(), own.end());
        EXPECT_NE(std::ranges::search(written, expected).begin(), written.end())
            << long_name << ": " << run::shell_command(written);
        EXPECT_EQ(run::parse_cli_options(written).run, settings) << run::shell_command(written);
        if (!option.short_name.empty()) {
            std::ranges::replace(given, long_name, std::string(option.short_name));
            EXPECT_EQ(run::parse_cli_options(given).run, settings) << option.short_name;
        }
    }
}

// The options are written in one order, which commands copied before share.
TEST(CliOptions, TheCommandListsTheOptionsInItsOrder) {
    RunSettings every;
    every.input = {.paths = {"-odd.csv"},
                   .patterns = {"*.tsv"},
                   .id_column = "Gene",
                   .more_id_columns = {"Charge"},
                   .value_column = "#2",
                   .sample_column = "Run",
                   .sample_columns = {},
                   .header_line = 2,
                   .separators = {true, "\t", true, "_"},
                   .keep_quant_errors = true,
                   .decimal_separator = ".",
                   .sample_names = SampleNaming::folder,
                   .combine = Combining::sum,
                   .conditions = {"Score >= 2"}};
    every.filters.threshold = ThresholdSettings{5, 30};
    every.filters.replicate = ReplicateSettings{{3, true, 2, 66}, FeatureSelection{2, 3}};
    every.filters.merge = true;
    every.filters.dropped_prefixes = {"REV__", "CON__"};
    every.filters.sample_trimming = TrimCounts{1, 2};
    every.filters.header_trimming = TrimCounts{0, 4};
    every.output = {"out.xlsx", "page.html", ",", true};
    EXPECT_EQ(run::shell_command(run::command_arguments(every)),
              "tabulome-cli --pattern '*.tsv' --id Gene --id Charge --value '#2' --sample-column Run --separator '\\t' "
              "--header-comma-replacer _ --header-line 2 --keep-quant-errors --decimal-separator . "
              "--sample-names folder --combine sum --where 'Score >= 2' --threshold 5 --threshold-percent 30 "
              "--rep-threshold 3 "
              "--rep-count 2 --rep-feature 2:3 --merge --drop-prefix REV__ --drop-prefix CON__ --trim-samples 1:2 "
              "--trim-headers 0:4 --output out.xlsx --delimiter , --identifiers-as-rows --report page.html -- "
              "-odd.csv");
}

// Each --drop-prefix adds its text once, and the window's prefixes are
// written back one option each, in their order, so the command reproduces them.
TEST(CliOptions, DropPrefixesKeepTheirOrderAndCountOnce) {
    const std::vector<std::string> args = {"--drop-prefix", "REV__", "--drop-prefix", "CON__", "--drop-prefix",
                                           "REV__",         "dir"};
    const RunSettings parsed = run::parse_cli_options(args).run;
    EXPECT_EQ(parsed.filters.dropped_prefixes, (std::vector<std::string>{"REV__", "CON__"}));
    EXPECT_EQ(run::command_arguments(parsed),
              (std::vector<std::string>{"--drop-prefix", "REV__", "--drop-prefix", "CON__", "dir"}));

    RunSettings window;
    window.input.paths = {"study"};
    window.filters.dropped_prefixes = {"CON__", "REV__", "DECOY_"};
    const std::vector<std::string> written = run::command_arguments(window);
    EXPECT_EQ(run::shell_command(written),
              "tabulome-cli --drop-prefix CON__ --drop-prefix REV__ --drop-prefix DECOY_ study");
    EXPECT_EQ(run::parse_cli_options(written).run, window);
}

// The first --pattern replaces the default and each later one adds; a
// layout gives its patterns unless one is given; the command writes each.
TEST(CliOptions, PatternsAddUpOnceTheFirstReplacesTheDefault) {
    using Patterns = std::vector<std::string>;
    const auto patterns = [](std::vector<std::string> args) {
        args.push_back("dir");
        return run::parse_cli_options(args).run.input.patterns;
    };
    EXPECT_EQ(patterns({}), Patterns{"*final_protein.csv"});
    EXPECT_EQ(patterns({"--pattern", "*.tsv"}), Patterns{"*.tsv"});
    EXPECT_EQ(patterns({"--pattern", "*.tsv", "--pattern=*.txt"}), (Patterns{"*.tsv", "*.txt"}));
    EXPECT_EQ(patterns({"--pattern", "*.tsv", "--layout", "quant-sf", "--pattern", "*.txt"}),
              (Patterns{"*.tsv", "*.txt"}));
    EXPECT_EQ(patterns({"--layout", "quant-sf"}), Patterns{"quant.sf*"});

    RunSettings window;
    window.input.paths = {"study"};
    window.input.patterns = {"*final_protein.csv", "run 1.tsv"};
    const std::vector<std::string> written = run::command_arguments(window);
    EXPECT_EQ(run::shell_command(written), "tabulome-cli --pattern '*final_protein.csv' --pattern 'run 1.tsv' study");
    EXPECT_EQ(run::parse_cli_options(written).run, window);
}

TEST(CliOptions, TheShellCommandQuotesWhatAShellWouldRead) {
    const struct {
        std::vector<std::string> args;
        std::string command;
    } cases[] = {
        {{"--id", "protein.name", "/data/study-1"}, "tabulome-cli --id protein.name /data/study-1"},
        {{"--delimiter", ""}, "tabulome-cli --delimiter ''"},
        {{"my folder", "a'b", "$HOME", "*.csv"}, "tabulome-cli 'my folder' 'a'\\''b' '$HOME' '*.csv'"},
        {{"line\nbreak"}, "tabulome-cli 'line\nbreak'"},
    };
    for (const auto& c : cases) EXPECT_EQ(run::shell_command(c.args), c.command);
}

TEST_F(Cli, EachTablesOwnHeaderPlacesTheColumnsChosenByName) {
    // Names with spaces are one column; padding next to the separator is no
    // content; the second table has its columns in another order.
    study.write("spaced/a_final_protein.csv", "Protein ID\tRazor Spectral Count\tIntensity\n P1 \t  5  \t    1.5\n");
    study.write("spaced/b_final_protein.csv", "Intensity\tProtein ID\tRazor Spectral Count\n2.5\tP2\t7\n");
    const std::string folder = (study.path() / "spaced").string();
    CliRun run = run_cli({"-q", "--separator", "\\t", "--id", "Protein ID", "--value", "Intensity", folder}, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Sample;ID;P1;P2;\r\na_final_protein.csv;1;1,5;0;\r\nb_final_protein.csv;2;0;2,5;\r\n");

    // "#1" is the second field of each record, whatever its name there.
    run = run_cli({"--separator", "\\t", "--id", "Protein_ID", "--value", "#1", folder}, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("b_final_protein.csv: column #1 is \"Protein_ID\" here, but \"Razor_Spectral_Count\" in "
                           "the first table"),
              std::string::npos)
        << run.err;

    // A later table without the column stops the run.
    study.write("spaced/c_final_protein.csv", "Protein ID\tScore\nP3\t1\n");
    run = run_cli({"-q", "--separator", "\\t", "--id", "Protein ID", "--value", "Intensity", folder}, scratch);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("c_final_protein.csv: no column Intensity (its columns: Protein_ID, Score)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
}

TEST_F(Cli, TheHeaderLineSkipsAPreamble) {
    const std::string table = study.write("pre/a_final_protein.csv", "Exported by a program\n\nname,amount\nP1,2.5\n");
    const CliRun run = run_cli({"-q", "--header-line", "3", "--id", "name", "--value", "amount", table}, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Sample;ID;P1;\r\na_final_protein.csv;1;2,5;\r\n");
    const CliRun zero = run_cli({"--header-line", "0", table}, scratch);
    EXPECT_EQ(zero.status, 2);
}

TEST_F(Cli, TablesHoldingManySamplesGiveARowPerSample) {
    const std::string t1 = study.write("long/t1.tsv",
                                       "run\tprotein\tamount\nA\tP1\t1.5\nA\tp1\t2\nB\tP2\t3\n"
                                       "\tP3\t4\nB\tP1\t-1\n");
    study.write("long/t2.tsv", "run\tprotein\tamount\nC\tP3\t7\nA\tP3\t8\n");
    const std::string folder = (study.path() / "long").string();
    const std::vector<std::string> common = {"--pattern", "*.tsv",  "--separator",         "\\t", "--id", "protein",
                                             "--value",   "amount", "--decimal-separator", ","};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = common;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    CliRun run = run_cli(with({"--sample-column", "run", "--keep-quant-errors", folder}), scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Sample;ID;P1;P2;P3;\r\nA;1;2;0;8;\r\nB;2;-1;3;0;\r\nC;3;0;0;7;\r\n");
    EXPECT_NE(run.err.find(t1 + ": 1 record without a sample skipped"), std::string::npos) << run.err;

    // By position, and with the failed quantification removed: B goes.
    run = run_cli(with({"-q", "--sample-column", "#0", folder}), scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Sample;ID;P1;P2;P3;\r\nA;1;2;0;8;\r\nC;3;0;0;7;\r\n");

    study.write("none/t.tsv", "run\tprotein\tamount\n\tP1\t1\n");
    run = run_cli(with({"--sample-column", "run", (study.path() / "none").string()}), scratch);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("No samples found."), std::string::npos) << run.err;
}

TEST_F(Cli, SamplesAreNamedByTheirFileFolderOrPath) {
    // One folder per sample, the same file name in each.
    study.write("per/A1/protein.tsv", "id,amount\nP1,1\n");
    study.write("per/A2/protein.tsv", "id,amount\nP1,2\n");
    study.write("per/B/x/protein.tsv", "id,amount\nP1,3\n");
    const std::string folder = (study.path() / "per").string();
    const std::vector<std::string> common = {"--pattern", "protein.tsv", "--id", "id", "--value", "amount"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = common;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    CliRun run = run_cli(with({folder}), scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Sample;ID;P1;\r\nprotein.tsv;1;1;\r\nprotein.tsv;2;2;\r\nprotein.tsv;3;3;\r\n");
    EXPECT_NE(run.err.find("warning: 1 sample name is shared by several tables: \"protein.tsv\" (3 tables); to tell "
                           "them apart, try --sample-names folder"),
              std::string::npos)
        << run.err;

    run = run_cli(with({"--sample-names", "folder", folder}), scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Sample;ID;P1;\r\nA1;1;1;\r\nA2;2;2;\r\nx;3;3;\r\n");
    EXPECT_EQ(run.err.find("shared"), std::string::npos) << run.err;

    // The path below the folder searched; a table named directly keeps the path as given.
    const std::string direct = (study.path() / "per/A1/protein.tsv").string();
    run = run_cli(with({"--sample-names", "path", folder, direct}), scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Sample;ID;P1;\r\nA1/protein.tsv;1;1;\r\nA2/protein.tsv;2;2;\r\nB/x/protein.tsv;3;3;\r\n" +
                           direct + ";4;1;\r\n");

    run = run_cli(with({"--sample-names", "dir", folder}), scratch);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("option --sample-names needs file, folder or path, not \"dir\""), std::string::npos)
        << run.err;
}

TEST_F(Cli, IdentifiersAsRowsTurnTheMatrixOnStandardOutputAndInFiles) {
    const std::string turned =
        "Sample;b_final_protein.csv;empty_final_protein.csv;\r\nID;2;3;\r\nKeratin,_type_I;0;0;\r\nALB;3;0;\r\n";
    CliRun run = run_cli({"-q", "--identifiers-as-rows", root}, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, turned);
    const std::string out = (scratch.path() / "m.csv").string();
    run = run_cli({"-q", "--identifiers-as-rows", "-o", out, root}, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::read_bytes(out), turned);
}

// A layout, the tables it is run on (path and text) and the matrix.
struct LayoutCase {
    const char* layout;
    std::vector<std::pair<const char*, const char*>> files;
    const char* matrix;
};

void check_layout_cases(std::span<const LayoutCase> cases) {
    const testing::TempFolder tables;
    const testing::TempFolder scratch;
    for (const LayoutCase& c : cases) {
        for (const auto& [path, text] : c.files) tables.write(std::string(c.layout) + "/" + path, text);
        const CliRun run = run_cli({"--layout", c.layout, (tables.path() / c.layout).string()}, scratch);
        EXPECT_EQ(run.status, 0) << c.layout << ": " << run.err;
        EXPECT_EQ(run.out, c.matrix) << c.layout;
    }
}

// The wide layouts on tables with a column per sample: the sample columns
// name the rows, the other columns are left alone, and the conditions leave
// out the flagged records.
const std::vector<LayoutCase>& wide_layout_cases() {
    static const std::vector<LayoutCase> cases = {
        // Each flag column drops its row; "Intensity A" is no LFQ column.
        {"protein-groups",
         {{"txt/proteinGroups.txt",
           "Protein IDs\tMajority protein IDs\tIntensity A\tLFQ intensity A\tLFQ intensity B\t"
           "Only identified by site\tReverse\tPotential contaminant\n"
           "P1;P9\tP1\t7\t1.5\t2\t\t\t\n"
           "REV__P2\tREV__P2\t7\t3\t3\t\t+\t\n"
           "CON__P3\tCON__P3\t7\t4\t4\t\t\t+\n"
           "P4\tP4\t7\t5\t5\t+\t\t\n"
           "P5\tP5\t7\t0\t6\t\t\t\n"}},
         "Sample;ID;P1;P5;\r\nA;1;1,5;0;\r\nB;2;2;6;\r\n"},
        {"combined-protein",
         {{"combined_protein.tsv",
           "Protein\tProtein ID\tA Spectral Count\tB Spectral Count\tA Intensity\tB Intensity\t"
           "A MaxLFQ Intensity\tB MaxLFQ Intensity\n"
           "sp|P1|X_HUMAN\tP1\t3\t4\t10\t20\t11.5\t21\n"
           "sp|P2|Y_HUMAN\tP2\t1\t0\t5\t0\t6\t0\n"}},
         "Sample;ID;sp|P1|X_HUMAN;sp|P2|Y_HUMAN;\r\nA;1;11,5;6;\r\nB;2;21;0;\r\n"},
        // Runs named by their files, from Linux or Windows paths.
        {"pg-matrix",
         {{"report.pg_matrix.tsv",
           "Protein.Group\tProtein.Ids\tGenes\t/data/r1.mzML\tC:\\data\\r2.raw\n"
           "P1\tP1\tG1\t1.5\t2\nP2\tP2;P3\tG2\t4\t3\n"},
          {"report.pr_matrix.tsv", "Precursor.Id\t/data/r1.mzML\nAAK2\t9\n"}},
         "Sample;ID;P1;P2;\r\nr1.mzML;1;1,5;4;\r\nr2.raw;2;2;3;\r\n"},
        {"pr-matrix",
         {{"report.pr_matrix.tsv",
           "Protein.Group\tStripped.Sequence\tPrecursor.Charge\tPrecursor.Id\t/data/r1.mzML\n"
           "P1\tAAK\t2\tAAK2\t9\nP1\tAAK\t3\tAAK3\t7.5\n"}},
         "Sample;ID;AAK2;AAK3;\r\nr1.mzML;1;9;7,5;\r\n"},
    };
    return cases;
}

// Each layout on a small table shaped as its program documents it: the
// columns, separator, sample naming and combining it sets give the matrix
// worked out by hand below.
TEST(TableLayouts, EachLayoutReadsItsProgramsTables) {
    const LayoutCase cases[] = {
        {"instrument",
         {{"a/x_final_protein.csv", "protein.Entry,protein.name,protein.fmolOnColumn\n1,ALB,12.5\n"},
          {"b/y_final_protein.csv", "protein.Entry,protein.name,protein.fmolOnColumn\n1,KRT1,4\n2,ALB,3\n"},
          {"b/y_final_peptide.csv", "peptide.seq,precursor.inten\nAAK,1\n"}},
         "Sample;ID;ALB;KRT1;\r\nx_final_protein.csv;1;12,5;0;\r\ny_final_protein.csv;2;3;4;\r\n"},
        // PG.MaxLFQ repeats on each precursor of a group: the first gives the cell.
        {"dia-report",
         {{"report.tsv",
           "File.Name\tRun\tProtein.Group\tPG.Quantity\tPG.MaxLFQ\tPrecursor.Id\n"
           "r1.raw\tr1\tP1\t10\t11.5\tAAK2\nr1.raw\tr1\tP1\t10\t11.5\tCCK2\n"
           "r1.raw\tr1\tP2\t5\t6\tDDK2\nr2.raw\tr2\tP1\t20\t21\tAAK2\n"},
          {"report.stats.tsv", "File.Name\tPrecursors.Identified\nr1.raw\t3\n"}},
         "Sample;ID;P1;P2;\r\nr1;1;11,5;6;\r\nr2;2;21;0;\r\n"},
        // One folder per experiment, the same file name in each.
        {"protein-tsv",
         {{"A1/protein.tsv",
           "Protein\tProtein ID\tGene\tTotal Intensity\tMaxLFQ Intensity\n"
           "sp|P1|X_HUMAN\tP1\tX\t100\t90\nsp|P2|Y_HUMAN\tP2\tY\t7.5\t7\n"},
          {"A2/protein.tsv",
           "Protein\tProtein ID\tGene\tTotal Intensity\tMaxLFQ Intensity\n"
           "sp|P2|Y_HUMAN\tP2\tY\t8\t8\n"}},
         "Sample;ID;P1;P2;\r\nA1;1;100;7,5;\r\nA2;2;0;8;\r\n"},
        // Evidences of one protein in a run (other peptides, charges) add up.
        {"evidence",
         {{"evidence.txt",
           "Sequence\tProteins\tLeading razor protein\tRaw file\tCharge\tIntensity\n"
           "PEPA\tP1;P2\tP1\trun1\t2\t1.5\nPEPB\tP1\tP1\trun1\t3\t2\nPEPC\tP2\tP2\trun1\t2\t7\n"
           "PEPA\tP1;P2\tP1\trun2\t2\t4\nPEPD\tP2\tP2\trun2\t2\t5\n"}},
         "Sample;ID;P1;P2;\r\nrun1;1;3,5;7;\r\nrun2;2;4;5;\r\n"},
        {"long-report",
         {{"study_Report.tsv",
           "R.Condition\tR.FileName\tPG.ProteinGroups\tPG.Quantity\tEG.PrecursorId\n"
           "c\tf1\tP1\t100.5\t_AAK_.2\nc\tf1\tP1\t100.5\t_CCK_.2\nc\tf2\tP1\t80\t_AAK_.2\n"
           "c\tf2\tP3\t9\t_DDK_.2\n"}},
         "Sample;ID;P1;P3;\r\nf1;1;100,5;0;\r\nf2;2;80;9;\r\n"},
        // Features add up; a protein with no number keeps its text.
        {"msstats",
         {{"input.csv",
           "ProteinName,PeptideSequence,PrecursorCharge,FragmentIon,ProductCharge,IsotopeLabelType,"
           "Condition,BioReplicate,Run,Intensity\n"
           "P1,PEPA,2,NA,NA,L,C,1,run1,10\nP1,PEPB,2,NA,NA,L,C,1,run1,2.5\n"
           "P2,PEPC,2,NA,NA,L,C,1,run1,NA\nP1,PEPA,2,NA,NA,L,T,1,run2,4\n"}},
         "Sample;ID;P1;P2;\r\nrun1;1;12,5;NA;\r\nrun2;2;4;0;\r\n"},
        {"quant-sf",
         {{"S1/quant.sf",
           "Name\tLength\tEffectiveLength\tTPM\tNumReads\nT1\t1000\t850.5\t120.25\t30\n"
           "T2\t500\t350\t80\t12.5\n"},
          {"S2/quant.sf", "Name\tLength\tEffectiveLength\tTPM\tNumReads\nT1\t1000\t850.5\t10\t3\n"},
          {"S2/lib_format_counts.json", "{}\n"}},
         "Sample;ID;T1;T2;\r\nS1;1;30;12,5;\r\nS2;2;3;0;\r\n"},
        {"rsem-genes",
         {{"S1.genes.results",
           "gene_id\ttranscript_id(s)\tlength\teffective_length\texpected_count\tTPM\tFPKM\n"
           "G1\tT1,T2\t1500.5\t1300\t200\t5.1\t4.2\nG2\tT3\t900\t750\t7.5\t1\t1\n"},
          {"S1.isoforms.results",
           "transcript_id\tgene_id\tlength\teffective_length\texpected_count\n"
           "T1\tG1\t1500\t1300\t150\n"},
          {"S2.genes.results",
           "gene_id\ttranscript_id(s)\tlength\teffective_length\texpected_count\tTPM\tFPKM\n"
           "G1\tT1,T2\t1500.5\t1300\t13\t5.1\t4.2\n"}},
         "Sample;ID;G1;G2;\r\nS1.genes.results;1;200;7,5;\r\nS2.genes.results;2;13;0;\r\n"},
    };
    check_layout_cases(cases);
    // Every layout is covered here or among the wide ones, so that a new one gets its table.
    EXPECT_EQ(std::size(cases) + wide_layout_cases().size(), table_layouts().size());
}

TEST(TableLayouts, EachWideLayoutReadsItsProgramsTables) { check_layout_cases(wide_layout_cases()); }

TEST(TableLayouts, AnyOptionGivenBesideTheLayoutWins) {
    const auto input = [](std::vector<std::string> args) {
        args.push_back("dir");
        return run::parse_cli_options(args).run.input;
    };
    const InputSettings plain = input({"--layout", "quant-sf"});
    EXPECT_EQ(plain.patterns, std::vector<std::string>{"quant.sf*"});
    EXPECT_EQ(plain.separators.diff_separator, "\t");
    EXPECT_TRUE(plain.separators.use_column_separator);
    EXPECT_EQ(plain.id_column, "Name");
    EXPECT_EQ(plain.value_column, "NumReads");
    EXPECT_EQ(plain.sample_names, SampleNaming::folder);
    // Before or after the layout, the option stands.
    for (const auto& args : {std::vector<std::string>{"--value", "TPM", "--layout", "quant-sf"},
                             std::vector<std::string>{"--layout", "quant-sf", "--value=TPM"}}) {
        InputSettings expected = plain;
        expected.value_column = "TPM";
        EXPECT_EQ(input(args), expected);
    }
    const InputSettings changed =
        input({"--layout", "evidence", "--combine", "last", "--sample-column", "", "--separator", ";", "--sample-names",
               "path", "--pattern", "*.txt", "--id", "Proteins"});
    EXPECT_EQ(changed.combine, Combining::last);
    EXPECT_FALSE(changed.sample_column.has_value());
    EXPECT_EQ(changed.separators.diff_separator, ";");
    EXPECT_EQ(changed.sample_names, SampleNaming::path);
    EXPECT_EQ(changed.patterns, std::vector<std::string>{"*.txt"});
    EXPECT_EQ(changed.id_column, "Proteins");
    EXPECT_EQ(changed.value_column, "Intensity");
    // The instrument's layout is the defaults; the written command of a
    // layout's settings reads back as them.
    EXPECT_EQ(input({"--layout", "instrument"}), input({}));
    for (const ProgramLayout& layout : table_layouts()) {
        const std::vector<std::string> args = {"--layout", std::string(layout.name), "d"};
        const run::CliOptions options = run::parse_cli_options(args);
        EXPECT_EQ(run::parse_cli_options(run::command_arguments(options.run)).run, options.run) << layout.name;
    }
}

TEST(TableLayouts, TheListAndAnUnknownNameAreAnswered) {
    const testing::TempFolder scratch;
    const CliRun list = run_cli({"--layout", "list"}, scratch);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("dia-report: a DIA report"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("--pattern '*report.tsv' --separator '\\t' --sample-column 'Run' --id 'Protein.Group' "
                            "--value 'PG.MaxLFQ' --sample-names file --combine first\n"),
              std::string::npos)
        << list.out;
    // A wide layout: its sample columns, no value column, its conditions.
    EXPECT_NE(list.out.find("\nprotein-groups: a search engine's proteinGroups.txt (MaxQuant), wide: LFQ intensity "
                            "per sample\n    --pattern 'proteinGroups.txt' --separator '\\t' --sample-columns "
                            "'LFQ intensity *' --id 'Majority protein IDs' --sample-names file --combine last "
                            "--where 'Reverse != +' --where 'Potential contaminant != +' --where 'Only identified "
                            "by site != +'\n"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("--pattern '*pg_matrix.tsv' --separator '\\t' --sample-columns '*/*' --sample-columns "
                            "'*\\*' --id 'Protein.Group' --sample-names file --combine last\n"),
              std::string::npos)
        << list.out;
    for (const ProgramLayout& layout : table_layouts())
        EXPECT_NE(("\n" + list.out).find("\n" + std::string(layout.name) + ": "), std::string::npos) << layout.name;
    const CliRun unknown = run_cli({"--layout", "diann", "dir"}, scratch);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("option --layout needs one of instrument, dia-report, protein-tsv, evidence, "
                               "long-report, msstats, quant-sf, rsem-genes, protein-groups, combined-protein, "
                               "pg-matrix, pr-matrix (or list), not \"diann\""),
              std::string::npos)
        << unknown.err;
}

// A wide layout sets the sample columns, the further identifier columns and
// the conditions, lists each as its option, and "Copy as command" writes
// them back as given.
TEST(TableLayouts, AWideLayoutSetsListsAndWritesItsColumnsAndConditions) {
    const ProgramLayout wide{.name = "wide",
                             .description = "a wide peptide table",
                             .patterns = {"*_peptides.tsv"},
                             .separator = "\t",
                             .id_column = "Sequence",
                             .value_column = "",
                             .sample_column = "",
                             .sample_columns = {"Intensity *", "*.raw"},
                             .more_id_columns = {"Charge"},
                             .conditions = {"Decoy != +", "Score >= 40"}};
    EXPECT_EQ(table_layout_listing(std::span(&wide, 1)),
              "wide: a wide peptide table\n"
              "    --pattern '*_peptides.tsv' --separator '\\t' --sample-columns 'Intensity *' --sample-columns "
              "'*.raw' --id 'Sequence' --id 'Charge' --sample-names file --combine last --where 'Decoy != +' "
              "--where 'Score >= 40'\n");

    // Applied over a long layout's settings, the wide one replaces its lists
    // and sample column; the value column it does not read stays.
    InputSettings input;
    apply_table_layout(*find_table_layout("dia-report"), input);
    apply_table_layout(wide, input);
    EXPECT_EQ(input.id_column, "Sequence");
    EXPECT_EQ(input.more_id_columns, std::vector<std::string>{"Charge"});
    EXPECT_EQ(input.sample_columns, (std::vector<std::string>{"Intensity *", "*.raw"}));
    EXPECT_EQ(input.conditions, (std::vector<std::string>{"Decoy != +", "Score >= 40"}));
    EXPECT_FALSE(input.sample_column.has_value());
    EXPECT_EQ(input.value_column, "PG.MaxLFQ");
    // A long layout applied after it clears the wide one's lists.
    InputSettings again = input;
    apply_table_layout(*find_table_layout("evidence"), again);
    EXPECT_TRUE(again.more_id_columns.empty());
    EXPECT_TRUE(again.sample_columns.empty());
    EXPECT_TRUE(again.conditions.empty());
    EXPECT_EQ(again.value_column, "Intensity");

    // The columns it chose are named when a table lacks them, as read from
    // a header (spaces as "_"), while the settings still hold the layout's.
    for (const std::string_view column : {"Charge", "Decoy", "Score", "Intensity *"})
        EXPECT_TRUE(table_layout_expects(wide, input, column)) << column;
    EXPECT_FALSE(table_layout_expects(wide, input, "Intensity"));
    InputSettings given = input;
    given.conditions = {"Decoy != +"};  // --where given beside the layout replaces its conditions
    given.more_id_columns = {"Charge", "Modifications"};
    EXPECT_FALSE(table_layout_expects(wide, given, "Decoy"));
    EXPECT_FALSE(table_layout_expects(wide, given, "Charge"));
    EXPECT_TRUE(table_layout_expects(wide, given, "Sequence"));
    const ProgramLayout& groups = *find_table_layout("protein-groups");
    InputSettings maxquant;
    apply_table_layout(groups, maxquant);
    EXPECT_TRUE(table_layout_expects(groups, maxquant, "Potential_contaminant"));
    EXPECT_TRUE(table_layout_expects(groups, maxquant, "Only identified by site"));

    // Every layout's settings, written as "Copy as command" writes them, read
    // back as the same settings.
    for (const ProgramLayout& layout : table_layouts()) {
        RunSettings settings;
        settings.input.paths = {"d"};
        apply_table_layout(layout, settings.input);
        EXPECT_EQ(run::parse_cli_options(run::command_arguments(settings)).run, settings) << layout.name;
    }
    RunSettings settings;
    settings.input.paths = {"d"};
    apply_table_layout(wide, settings.input);
    const std::vector<std::string> args = run::command_arguments(settings);
    EXPECT_EQ(run::shell_command(args),
              "tabulome-cli --pattern '*_peptides.tsv' --id Sequence --id Charge --sample-columns 'Intensity *' "
              "--sample-columns '*.raw' --separator '\\t' --where 'Decoy != +' --where 'Score >= 40' d");
    EXPECT_EQ(run::parse_cli_options(args).run, settings);
}

// --layout on the command line gives the wide layouts' settings, and an
// option given beside it wins.
TEST(TableLayouts, AWideLayoutOnTheCommandLineGivesItsConditions) {
    const auto input = [](std::vector<std::string> args) {
        args.push_back("dir");
        return run::parse_cli_options(args).run.input;
    };
    const InputSettings groups = input({"--layout", "protein-groups"});
    EXPECT_EQ(groups.sample_columns, std::vector<std::string>{"LFQ intensity *"});
    EXPECT_EQ(groups.id_column, "Majority protein IDs");
    EXPECT_EQ(input({"--layout", "pr-matrix"}).sample_columns, (std::vector<std::string>{"*/*", "*\\*"}));
    EXPECT_EQ(input({"--layout", "protein-groups", "--sample-columns", "Intensity *"}).sample_columns,
              std::vector<std::string>{"Intensity *"});
    EXPECT_EQ(groups.conditions,
              (std::vector<std::string>{"Reverse != +", "Potential contaminant != +", "Only identified by site != +"}));
    EXPECT_EQ(input({"--layout", "protein-groups", "--where", "Reverse != +"}).conditions,
              std::vector<std::string>{"Reverse != +"});
}

TEST(TableLayouts, ALayoutOfSeveralPatternsListsAndSetsEach) {
    const ProgramLayout wide{.name = "wide",
                             .description = "a wide matrix, one column per sample",
                             .patterns = {"*.pg_matrix.tsv", "*_matrix.txt"},
                             .separator = "\t",
                             .id_column = "Protein.Group",
                             .value_column = "#2",
                             .sample_column = ""};
    EXPECT_EQ(table_layout_listing(std::span(&wide, 1)),
              "wide: a wide matrix, one column per sample\n"
              "    --pattern '*.pg_matrix.tsv' --pattern '*_matrix.txt' --separator '\\t' --id 'Protein.Group' "
              "--value '#2' --sample-names file --combine last\n");
    InputSettings input;
    apply_table_layout(wide, input);
    EXPECT_EQ(input.patterns, (std::vector<std::string>{"*.pg_matrix.tsv", "*_matrix.txt"}));
}

TEST(TableLayouts, AColumnTheLayoutExpectsAndATableLacksNamesTheLayout) {
    const testing::TempFolder tables;
    const testing::TempFolder scratch;
    const char* header = "Run\tProtein.Group\tPG.Quantity\n";
    // In the first table's header: a usage error.
    const std::string first = tables.write("first/report.tsv", std::string(header) + "r1\tP1\t5\n");
    CliRun run = run_cli({"--layout", "dia-report", first}, scratch);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--value: no column \"PG.MaxLFQ\" in the header of " + first +
                           "; its columns are: #0 \"Run\", #1 \"Protein.Group\", #2 \"PG.Quantity\" — the layout "
                           "dia-report expects it"),
              std::string::npos)
        << run.err;
    // In a later table: the conversion's message.
    tables.write("later/a/report.tsv", "Run\tProtein.Group\tPG.MaxLFQ\nr1\tP1\t5\n");
    const std::string later = tables.write("later/b/report.tsv", std::string(header) + "r2\tP1\t5\n");
    run = run_cli({"--layout", "dia-report", (tables.path() / "later").string()}, scratch);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(later + ": no column PG.MaxLFQ (its columns: Run, Protein.Group, PG.Quantity) — the layout "
                                   "dia-report expects it"),
              std::string::npos)
        << run.err;
    // A column the user chose is the user's: the layout is not named.
    run = run_cli({"--layout", "dia-report", "--value", "PG.Normalised", first}, scratch);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no column \"PG.Normalised\""), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("the layout"), std::string::npos) << run.err;
    // With the option the table fits.
    run = run_cli({"--layout", "dia-report", "--value", "PG.Quantity", first}, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Sample;ID;P1;\r\nr1;1;5;\r\n");
}

// The matrix on standard output as rows of cells, and the cell of a sample
// row under an identifier's column. A cell in double quotes (it holds the
// delimiter) is read without them.
struct Matrix {
    std::vector<std::vector<std::string>> rows;
    explicit Matrix(const std::string& csv) {
        std::size_t start = 0;
        while (start < csv.size()) {
            const std::size_t end = csv.find("\r\n", start);
            const std::string line = csv.substr(start, end - start);
            std::vector<std::string> cells;
            std::string cell;
            bool quoted = false;
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (line[i] == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') cell += line[++i];
                else if (line[i] == '"') quoted = !quoted;
                else if (line[i] == ';' && !quoted) cells.push_back(std::exchange(cell, {}));
                else cell += line[i];
            }
            rows.push_back(std::move(cells));
            if (end == std::string::npos) break;
            start = end + 2;
        }
    }
    std::string cell(const std::string& sample, const std::string& identifier) const {
        const auto column = std::find(rows[0].begin(), rows[0].end(), identifier);
        for (const auto& row : rows)
            if (!row.empty() && row[0] == sample && column != rows[0].end())
                return row.at(static_cast<std::size_t>(column - rows[0].begin()));
        return "(no such cell)";
    }
};

// A command of README's "Tables from common programs" on its example under
// examples/: the matrix's shape (samples, identifiers) and cells read by
// hand from the generated tables.
struct ReadmeCase {
    const char* folder;
    std::vector<std::string> args;
    std::size_t samples, identifiers;
    std::vector<std::array<const char*, 3>> cells;  // sample, identifier, text
};

void check_readme_cases(std::span<const ReadmeCase> cases) {
    const std::string examples = TABULOME_EXAMPLES;
    const testing::TempFolder scratch;
    for (const ReadmeCase& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(examples + "/" + c.folder);
        const CliRun run = run_cli(args, scratch);
        ASSERT_EQ(run.status, 0) << c.folder << ": " << run.err;
        const Matrix matrix(run.out);
        ASSERT_EQ(matrix.rows.size(), c.samples + 1) << c.folder;
        EXPECT_EQ(matrix.rows[0].size(), c.identifiers + 2) << c.folder;  // Sample and ID before them
        for (const auto& [sample, identifier, text] : c.cells)
            EXPECT_EQ(matrix.cell(sample, identifier), text) << c.folder << ": " << sample << ", " << identifier;
    }
}

TEST(ReadmeExamples, EachCommandGivesItsMatrix) {
    const ReadmeCase cases[] = {
        // The later tables have two columns more in the middle; each table's
        // own header still finds precursor.inten.
        {"instrument_peptides_gz",
         {"--layout", "instrument", "--pattern", "*final_peptide.csv.gz", "--id", "peptide.seq", "--value",
          "precursor.inten"},
         4,
         12,
         {{{"Heat_1_final_peptide.csv.gz", "EKFLACRKK", "71197"}}}},
        // Rows named by the experiments' folders.
        {"search_engine_proteins", {"--layout", "protein-tsv"}, 3, 8, {{{"exp_A1", "Q00001", "1457642,6"}}}},
        {"transcript_quantifier",
         {"--layout", "quant-sf", "--value", "TPM"},
         3,
         10,
         {{{"liver_3", "ENST00000000001.1", "707,809621"}}}},
        {"dia_report",
         {"--layout", "dia-report"},
         3,
         3,
         {{{"plasma_01", "P02768", "32145084,7"}}, {{"plasma_03", "P01024", "0"}}}},
        // By leading razor protein, the evidences of a run summed:
        // 564148273 + 211897864; 196288247 + 457518685.
        {"evidence_table",
         {"--layout", "evidence"},
         2,
         3,
         {{{"20260105_QE_HeLa_01", "P60709", "776046137"}},
          {{"20260105_QE_HeLa_02", "P04406", "653806932"}},
          {{"20260105_QE_HeLa_01", "P68363", "272140893"}},
          {{"20260105_QE_HeLa_02", "P68363", " "}}}},
        // By protein, the features of a run summed: 1395042.5 + 3526290.0.
        {"msstats_input",
         {"--layout", "msstats"},
         4,
         3,
         {{{"ctrl_01", "sp|P02768|ALBU_HUMAN", "4921332,5"}}, {{"trt_02", "sp|P01024|CO3_HUMAN", "NA"}}}},
        // Padded numbers lose their padding.
        {"peak_table",
         {"--pattern", "*_peaks.csv", "--id", "m/z", "--value", "max_int"},
         2,
         5,
         {{{"urine_02_peaks.csv", "133.0972", "411590,9"}}, {{"urine_02_peaks.csv", "283.1084", "0"}}}},
        // S1 is the first of two columns of that name: the normalised abundance.
        {"wide_three_line_header",
         {"--pattern", "*_proteins.csv", "--header-line", "3", "--id", "Accession", "--value", "S1"},
         2,
         4,
         {{{"batch1_proteins.csv", "P02768", "7558384,1"}}}},
    };
    check_readme_cases(cases);
}

// The wide tables' commands: a row per sample column, the sample named by
// what the pattern's star matches or by the run's file.
TEST(ReadmeExamples, EachWideTableCommandGivesItsMatrix) {
    const ReadmeCase cases[] = {
        // Eight groups less the decoy, the contaminant and the one only
        // identified by site; a group's majority IDs in quotes for the ";".
        {"protein_groups_wide",
         {"--layout", "protein-groups"},
         4,
         5,
         {{{"ctrl_1", "P60709;P63261", "409421737"}},
          {{"treat_2", "P07437", "0"}},
          {{"treat_1", "P11142", "638793634"}},
          {{"ctrl_2", "CON__P02769", "(no such cell)"}}}},
        {"combined_protein_wide",
         {"--layout", "combined-protein"},
         3,
         5,
         {{{"liver_1", "sp|P02768|ALBU_HUMAN", "992604626,3"}},
          {{"liver_2", "sp|P02787|TRFE_HUMAN", "72928472,7"}},
          {{"kidney_1", "sp|P0DOX5|IGG1_HUMAN", "0,0"}}}},
        {"dia_pg_matrix",
         {"--layout", "pg-matrix"},
         3,
         4,
         {{{"plasma_01.mzML", "P02768", "26199195,5"}}, {{"plasma_02.mzML", "P0DOX7;P0DOX8", "37419759,8"}}}},
        {"dia_pr_matrix",
         {"--layout", "pr-matrix"},
         2,
         5,
         {{{"plasma_02.raw", "LVNEVTEFAK3", "1032983,4"}}, {{"plasma_01.raw", "YIC(UniMod:4)ENQDSISSK2", "797069,3"}}}},
    };
    check_readme_cases(cases);
}

}  // namespace
}  // namespace tabulome
