// Wide tables: one column per sample, found by patterns over the header.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/file_error.h"
#include "core/sample_columns.h"
#include "core/text/record_splitting.h"
#include "parquet_writer.h"
#include "run/command_line.h"
#include "run/run_road.h"
#include "run/table_layouts.h"
#include "test_support.h"

namespace tabulome {
namespace {

TEST(SampleColumns, TheStarredPartNamesTheSample) {
    struct Case {
        std::string_view name, pattern;
        std::optional<std::string_view> part;
    };
    const Case cases[] = {
        {"LFQ_intensity_A1", "LFQ intensity *", "A1"},  // a space matches an underscore
        {"lfq_INTENSITY_A1", "LFQ intensity *", "A1"},  // a to z regardless of case
        {"A1_MaxLFQ_Intensity", "* MaxLFQ Intensity", "A1"},
        {"Abundance:_F1:_Sample,_CondA", "Abundance: F*: Sample, *", "1:_Sample,_CondA"},
        {"B_02.raw_Normalized_Area", "*.raw Normalized Area", "B_02"},
        {"Run_Ä1_x", "Run_?1_*", "x"},  // "?" is one character, not one byte
        {"Run_Ä1_x", "Run_*_x", "Ä1"},
        {"anything", "*", "anything"},
        {"Intensity", "Intensity", "Intensity"},     // no star: the whole name
        {"Intensity_A", "Intensity", std::nullopt},  // the whole name must match
        {"Peptides_A1", "LFQ intensity *", std::nullopt},
        {"LFQ_intensity_", "LFQ intensity *", ""},  // the star may match nothing
    };
    for (const Case& c : cases) EXPECT_EQ(starred_part(c.name, c.pattern), c.part) << c.name << " / " << c.pattern;
}

TEST(SampleColumns, ColumnsAreTakenInOrderLeavingOutTheChosenOnesAndPathsNameTheirLastPart) {
    const std::vector<std::string> names{"Protein.Group", "/data/run/A_01.mzML", "C:\\runs\\B_01.mzML", "Genes",
                                         "/data/run/"};
    const std::vector<std::string> every{"*"};
    const std::vector<std::size_t> chosen{0, 3};
    const auto found = find_sample_columns(names, every, chosen, false);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].position, 1u);
    EXPECT_EQ(found[0].name, "A_01.mzML");
    EXPECT_EQ(found[1].position, 2u);
    EXPECT_EQ(found[1].name, "B_01.mzML");
    EXPECT_EQ(found[2].name, "/data/run/");  // no last part: the path as written

    const auto whole = find_sample_columns(names, every, chosen, true);
    EXPECT_EQ(whole[0].name, "/data/run/A_01.mzML");

    // Several patterns: a column matching two is taken once, by the first.
    const std::vector<std::string> header{"ID", "LFQ_A", "Int_B", "LFQ_Int_C"};
    const std::vector<std::string> patterns{"LFQ_*", "Int_*"};
    const auto two = find_sample_columns(header, patterns, std::vector<std::size_t>{0}, false);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[0].name, "A");
    EXPECT_EQ(two[1].name, "B");
    EXPECT_EQ(two[2].name, "Int_C");
}

class Recorder : public ProgressObserver {
public:
    std::vector<std::string> messages;
    void information(std::string_view text) override { messages.emplace_back(text); }
    void warning(std::string_view text) override { messages.emplace_back(text); }
};

struct Converted {
    std::vector<std::string> rows;      // each row's cells joined by '|'
    std::vector<std::string> messages;  // the folder's path taken out
};

// The tables converted as a run of `input` converts them, the tables read in
// pieces of `piece_bytes` (0: whole).
Converted convert(const testing::TempFolder& folder, InputSettings input, std::uint64_t piece_bytes = 0,
                  const ProgramLayout* layout = nullptr) {
    input.paths = {folder.path().string()};
    Recorder recorder;
    const run::RunTables tables = run::find_run_tables(input, recorder);
    const FirstHeader header = read_first_header(tables.files, input.separators, input.header_line);
    ConversionRequest request = run::conversion_request(input, tables, header.names, tables.files[header.file], layout);
    request.piece_bytes = piece_bytes;
    const OutputMatrix matrix = convert_files(request, recorder);
    Converted out;
    for (std::size_t r = 0; r < matrix.row_count(); ++r) out.rows.push_back(testing::row_text(matrix, r));
    const std::string prefix = folder.path().string() + "/";
    for (std::string message : recorder.messages) {
        for (std::size_t at; (at = message.find(prefix)) != std::string::npos;) message.erase(at, prefix.size());
        out.messages.push_back(message);
    }
    return out;
}

InputSettings tab_separated(std::string pattern, std::string id) {
    InputSettings input;
    input.patterns = {std::move(pattern)};
    input.separators.use_column_separator = true;
    input.separators.diff_separator = "\t";
    input.id_column = std::move(id);
    return input;
}

// Two protein-groups tables: their LFQ columns are the samples, in table
// order and then column order; an empty cell holds no value ("0"), a text
// stays as it is, a repeated identifier (folded) keeps its last record.
TEST(WideTables, EachSampleColumnIsARowInTableThenColumnOrder) {
    testing::TempFolder folder;
    folder.write("a_groups.txt",
                 "Protein IDs\tLFQ intensity S1\tPeptides S1\tLFQ intensity S2\n"
                 "P1\t1.5\t3\t2\n"
                 "P2\t\t1\t4,25\n"
                 "P3\t7\t2\t\n"
                 "p1\t0.5\t1\t1\n");
    folder.write("b_groups.txt",
                 "Protein IDs\tLFQ intensity S3\tLFQ intensity S1\n"
                 "P4\t10\t20\n"
                 "P1\tn.d.\t\n");
    InputSettings input = tab_separated("*_groups.txt", "Protein IDs");
    input.sample_columns = {"LFQ intensity *"};
    const std::vector<std::string> expected{
        "Sample|ID|P1|P2|P3|P4", "S1|1|0,5|0|7|0", "S2|2|1|4,25|0|0", "S3|3|n.d.|0|0|10", "S1|4|0|0|0|20",
    };
    for (const std::uint64_t piece : {std::uint64_t{0}, std::uint64_t{16}}) {
        const Converted converted = convert(folder, input, piece);
        EXPECT_EQ(converted.rows, expected) << "pieces of " << piece;
        // The sample named twice is two rows, and said so; the repeated P1
        // keeps its last record, as in any table.
        const auto said = [&](std::string_view part) {
            return std::ranges::any_of(converted.messages,
                                       [&](const std::string& m) { return m.find(part) != std::string::npos; });
        };
        EXPECT_TRUE(said("1 sample name is shared by several tables: \"S1\" (2 tables)"));
        EXPECT_TRUE(
            said("a_groups.txt: 2 identifiers occur in several records of a sample, the first \"P1\" in \"S1\""));
    }
}

// "*" takes every column but the identifier; a path names its sample by its
// last part, or whole with --sample-names path.
TEST(WideTables, AStarAloneTakesEveryOtherColumnAndPathsNameByTheirLastPart) {
    testing::TempFolder folder;
    folder.write("report.pg_matrix.tsv",
                 "Protein.Group\t/data/run/A_01.mzML\tC:\\runs\\B_01.mzML\n"
                 "P1\t1\t2\n");
    InputSettings input = tab_separated("*pg_matrix.tsv", "Protein.Group");
    input.sample_columns = {"*"};
    EXPECT_EQ(convert(folder, input).rows,
              (std::vector<std::string>{"Sample|ID|P1", "A_01.mzML|1|1", "B_01.mzML|2|2"}));
    input.sample_names = SampleNaming::path;
    EXPECT_EQ(convert(folder, input).rows,
              (std::vector<std::string>{"Sample|ID|P1", "/data/run/A_01.mzML|1|1", "C:\\runs\\B_01.mzML|2|2"}));
}

// Sequence and charge make one identifier, in per-sample, long and wide
// tables alike; an empty part stays empty between the slashes.
TEST(WideTables, SeveralIdentifierColumnsJoinTheirFieldsBySlashes) {
    testing::TempFolder folder;
    folder.write("wide/w.tsv", "Seq\tz\tS_a\nAAK\t2\t1\nAAK\t3\t5\nCCR\t\t4\n");
    folder.write("long/l.tsv", "Run\tSeq\tz\tAmount\nr1\tAAK\t2\t1\nr1\tAAK\t3\t5\nr2\tCCR\t\t4\n");
    folder.write("single/x.tsv", "Seq\tz\tAmount\nAAK\t2\t1\nAAK\t3\t5\nCCR\t\t4\n");
    InputSettings input = tab_separated("*.tsv", "Seq");
    input.more_id_columns = {"z"};
    InputSettings wide = input;
    wide.sample_columns = {"S_*"};
    const auto under = [&](const std::string& sub, const InputSettings& settings) {
        InputSettings in = settings;
        in.paths = {(folder.path() / sub).string()};
        Recorder recorder;
        const run::RunTables tables = run::find_run_tables(in, recorder);
        const FirstHeader header = read_first_header(tables.files, in.separators);
        const OutputMatrix m = convert_files(
            run::conversion_request(in, tables, header.names, tables.files[header.file], nullptr), recorder);
        std::vector<std::string> rows;
        for (std::size_t r = 0; r < m.row_count(); ++r) rows.push_back(testing::row_text(m, r));
        return rows;
    };
    EXPECT_EQ(under("wide", wide), (std::vector<std::string>{"Sample|ID|AAK/2|AAK/3|CCR/", "a|1|1|5|4"}));
    InputSettings long_table = input;
    long_table.sample_column = "Run";
    long_table.value_column = "Amount";
    EXPECT_EQ(under("long", long_table),
              (std::vector<std::string>{"Sample|ID|AAK/2|AAK/3|CCR/", "r1|1|1|5|0", "r2|2|0|0|4"}));
    InputSettings single = input;
    single.value_column = "Amount";
    EXPECT_EQ(under("single", single), (std::vector<std::string>{"Sample|ID|AAK/2|AAK/3|CCR/", "x.tsv|1|1|5|4"}));
}

// Each operator on a column of q-values and one of flags: numbers compare
// as numbers (a comma is a decimal mark, "n/a" fails), texts as texts, an
// empty field is the empty text; the records left out are counted by the
// first condition they fail.
TEST(WideTables, RecordsAreKeptWhereEveryConditionHoldsAndTheLeftOutAreCounted) {
    testing::TempFolder folder;
    folder.write("t.csv",
                 "id,Q,flag,S_a\n"
                 "A,0.01,,1\n"
                 "B,0.5,+,3\n"
                 "C,n/a,,5\n"
                 "D,\"0,02\",x,7\n");
    InputSettings input;
    input.patterns = {"t.csv"};
    input.id_column = "id";
    input.sample_columns = {"S_*"};
    struct Case {
        std::vector<std::string> conditions;
        std::string kept;  // the header row's identifiers
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {{"Q < 0.05"}, "A|D", {"t.csv: 2 records left out by Q < 0.05"}},
        {{"Q <= 0.5"}, "A|B|D", {"t.csv: 1 record left out by Q <= 0.5"}},
        {{"Q > 0.02"}, "B", {"t.csv: 3 records left out by Q > 0.02"}},
        {{"Q >= 0.02"}, "B|D", {"t.csv: 2 records left out by Q >= 0.02"}},
        {{"flag = +"}, "B", {"t.csv: 3 records left out by flag = +"}},
        {{"flag != +"}, "A|C|D", {"t.csv: 1 record left out by flag != +"}},
        {{"flag ="}, "A|C", {"t.csv: 2 records left out by flag ="}},
        {{"flag != +", "Q < 0.05"},
         "A|D",
         {"t.csv: 1 record left out by flag != +", "t.csv: 1 record left out by Q < 0.05"}},
    };
    for (const Case& c : cases) {
        input.conditions = c.conditions;
        const Converted converted = convert(folder, input);
        ASSERT_FALSE(converted.rows.empty());
        EXPECT_EQ(converted.rows[0], "Sample|ID|" + c.kept) << c.conditions[0];
        EXPECT_EQ(converted.messages, c.messages) << c.conditions[0];
    }
    // The condition's columns are never samples: "*" leaves them out.
    input.conditions = {"flag != +"};
    input.sample_columns = {"*"};
    EXPECT_EQ(convert(folder, input).rows,
              (std::vector<std::string>{"Sample|ID|A|C|D", "Q|1|0,01|n/a|0,02", "S_a|2|1|5|7"}));
}

// A Parquet table gives what the same text table gives: conditions, two
// identifier columns and sample columns, over two row groups.
TEST(WideTables, AParquetTableGivesWhatTheTextTableGives) {
    const std::vector<std::vector<std::string>> rows{
        {"A", "0.01", "", "2", "1", ""},
        {"B", "0.5", "+", "3", "3", "4"},
        {"C", "n/a", "", "2", "5", "6"},
        {"D", "0,02", "x", "", "7", "8"},
    };
    testing::TempFolder parquet, text;
    parquet.write("t.parquet", testing::string_table_file({"id", "Q", "flag", "z", "S_a", "S_b"}, rows, 2));
    text.write("t.csv", "id,Q,flag,z,S_a,S_b\nA,0.01,,2,1,\nB,0.5,+,3,3,4\nC,n/a,,2,5,6\nD,\"0,02\",x,,7,8\n");
    InputSettings input;
    input.patterns = {"t.*"};
    input.id_column = "id";
    input.more_id_columns = {"z"};
    input.sample_columns = {"S_*"};
    input.conditions = {"flag != +", "Q < 0.05"};
    const std::vector<std::string> expected{"Sample|ID|A/2|D/", "a|1|1|7", "b|2|0|8"};
    for (const testing::TempFolder* folder : {&parquet, &text}) {
        const Converted converted = convert(*folder, input);
        EXPECT_EQ(converted.rows, expected);
        const std::string file = folder == &parquet ? "t.parquet" : "t.csv";
        EXPECT_EQ(converted.messages, (std::vector<std::string>{file + ": 1 record left out by flag != +",
                                                                file + ": 1 record left out by Q < 0.05"}));
    }
}

TEST(WideTables, AHeaderWithoutSampleColumnsOrAMalformedConditionIsRefusedByName) {
    testing::TempFolder folder;
    folder.write("t.csv", "id,Intensity_A\nP1,1\n");
    InputSettings input;
    input.patterns = {"t.csv"};
    input.id_column = "id";
    input.sample_columns = {"LFQ*", "* Area"};
    try {
        convert(folder, input);
        ADD_FAILURE() << "no error";
    } catch (const run::UsageError& error) {
        EXPECT_EQ(std::string(error.what()), "--sample-columns: no column of the header of " +
                                                 (folder.path() / "t.csv").string() +
                                                 " matches \"LFQ*\" or \"* Area\"; its columns are: #0 \"id\", "
                                                 "#1 \"Intensity_A\"");
    }
    // A later table whose header has no sample column stops the conversion
    // at its first record, even when that header is empty.
    for (const std::string header : {"id,Other\n", "\n"}) {
        testing::TempFolder two;
        two.write("a.csv", "id,Intensity_A\nP1,1\n");
        const std::string b = two.write("b.csv", header + "P2,2\n");
        InputSettings wide;
        wide.patterns = {"*.csv"};
        wide.id_column = "#0";
        wide.sample_columns = {"Intensity_*"};
        try {
            convert(two, wide);
            ADD_FAILURE() << "no error for " << header;
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), b);
            EXPECT_NE(std::string(error.what()).find("no column matching \"Intensity_*\""), std::string::npos)
                << error.what();
        }
    }

    // A layout's own patterns that find nothing: the message names the layout.
    const ProgramLayout* groups = find_table_layout("protein-groups");
    ASSERT_NE(groups, nullptr);
    testing::TempFolder other;
    other.write("proteinGroups.txt",
                "Majority protein IDs\tIntensity A\tReverse\tPotential contaminant\t"
                "Only identified by site\nP1\t1\t\t\t\n");
    InputSettings from_layout;
    apply_table_layout(*groups, from_layout);
    try {
        convert(other, from_layout, 0, groups);
        ADD_FAILURE() << "no error";
    } catch (const run::UsageError& error) {
        EXPECT_TRUE(std::string_view(error.what()).ends_with(" — the layout protein-groups expects it"))
            << error.what();
    }

    input.sample_columns = {"Intensity_*"};
    input.conditions = {"id ~ P1"};
    EXPECT_THROW(convert(folder, input), run::UsageError);
    input.conditions = {"nothing = 1"};
    EXPECT_THROW(convert(folder, input), run::UsageError);
}

}  // namespace
}  // namespace tabulome
