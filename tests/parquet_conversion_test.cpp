// Parquet tables through the conversion: the same records give the same
// matrix as the same table written as tab-separated text, read by row group
// on both cores or at once; one sample's table; damaged files and columns
// that cannot be chosen fail naming the table.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/file_error.h"
#include "core/table_reader.h"
#include "core/text/record_splitting.h"
#include "parquet_writer.h"
#include "test_support.h"

namespace tabulome {
namespace {

using testing::row_text;
using Rows = std::vector<std::vector<std::string>>;

const std::filesystem::path kData = TABULOME_TEST_DATA;

class Quiet : public ProgressObserver {
public:
    void information(std::string_view text) override { messages.emplace_back(text); }
    void warning(std::string_view) override {}
    std::vector<std::string> messages;
};

std::string tsv_of(const std::vector<std::string>& names, const Rows& rows) {
    std::string text;
    for (std::size_t c = 0; c < names.size(); ++c) text += (c ? "\t" : "") + names[c];
    text += "\n";
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) text += (c ? "\t" : "") + row[c];
        text += "\n";
    }
    return text;
}

std::vector<std::string> all_rows(const OutputMatrix& m) {
    std::vector<std::string> rows;
    for (std::size_t r = 0; r < m.row_count(); ++r) rows.push_back(row_text(m, r));
    return rows;
}

class ParquetConversion : public ::testing::Test {
protected:
    // Long-table records (run, protein, amount) in `names`' order.
    ConversionRequest long_request(const std::string& file) {
        ConversionRequest request;
        request.files = {file};
        request.column_count = 4;
        request.sample_position = 1;
        request.identifier_position = 0;
        request.value_position = 3;
        request.separators.use_column_separator = true;
        request.separators.diff_separator = "\t";
        return request;
    }
    testing::TempFolder folder;
    Quiet observer;
};

TEST_F(ParquetConversion, TheReadmeRecordsGiveTheReadmeMatrixWhateverTheFileIsNamed) {
    // Named like a text table: what it holds decides how it is read.
    const std::string first = folder.write(
        "t1.csv", testing::string_table_file(
                      {"run", "protein", "amount"},
                      {{"A", "P1", "1.5"}, {"A", "p1", "2"}, {"B", "P2", "3"}, {"", "P3", "4"}, {"B", "P1", "-1"}}, 2));
    const std::string second =
        folder.write("t2.parquet",
                     testing::string_table_file({"run", "protein", "amount"}, {{"C", "P3", "7"}, {"A", "P3", "8"}}, 5));
    const OutputMatrix m = convert_files(testing::run_protein_amount({first, second}), observer);
    EXPECT_EQ(all_rows(m), (std::vector<std::string>{"Sample|ID|P1|P2|P3", "A|1|2|0|8", "B|2|-1|3|0", "C|3|0|0|7"}));
}

// Records with everything the record rule touches: spaces inside and around
// fields, identifiers differing in case only, decimal points, empty and
// absent samples, repeats, failed values and texts.
Rows tricky_records(std::size_t count) {
    const std::vector<std::string> runs = {"run A", "run_B", "C", "", " ", " D "};
    const std::vector<std::string> proteins = {"P1", "p1", "Prot 2", "Q.3", " P 4 ", "", "R5"};
    const std::vector<std::string> amounts = {"1.5", "2", "-1", "abc", "", "0.1", " 3.25 ", "1e3", "0.2"};
    Rows rows;
    for (std::size_t i = 0; i < count; ++i)
        rows.push_back({proteins[(i * 7 + i / 5) % proteins.size()], runs[(i * 5 + i / 3) % runs.size()],
                        "x" + std::to_string(i), amounts[(i * 3 + i / 7) % amounts.size()]});
    return rows;
}

TEST_F(ParquetConversion, GivesTheMatrixOfTheSameTableAsTabSeparatedText) {
    const std::vector<std::string> names = {"Protein Group", "Run", "Other", "PG.MaxLFQ"};
    const Rows rows = tricky_records(400);
    const std::string tsv = folder.write("report.tsv", tsv_of(names, rows));
    // Row groups of 37 records: a sample's records span several of them.
    const std::string parquet = folder.write("report.parquet", testing::string_table_file(names, rows, 37));
    for (const Combining combining : {Combining::last, Combining::first, Combining::sum, Combining::mean}) {
        for (const std::size_t threads : {std::size_t{0}, std::size_t{2}}) {
            for (const bool by_name : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "combining " << static_cast<int>(combining) << ", threads "
                                                  << threads << (by_name ? ", by name" : ""));
                const auto convert = [&](const std::string& file) {
                    ConversionRequest request = long_request(file);
                    request.combining = combining;
                    request.reading_threads = threads;
                    if (by_name) {
                        request.identifier_name = "Protein_Group";  // as column_name_of gives it
                        request.sample_name = "run";                // folded, as in a text header
                        request.value_name = "PG.MaxLFQ";
                        // Positions that would be wrong: the names decide.
                        request.identifier_position = 2;
                        request.value_position = 2;
                        request.sample_position = 2;
                    }
                    Quiet quiet;
                    return all_rows(convert_files(request, quiet));
                };
                const std::vector<std::string> from_text = convert(tsv);
                ASSERT_GT(from_text.size(), 4u);
                EXPECT_EQ(convert(parquet), from_text);
            }
        }
    }
    // Checked by hand for a few records: spaces become "_", padding goes,
    // "." becomes ",", and a sum is written with a decimal comma.
    ConversionRequest request =
        long_request(folder.write("small.parquet", testing::string_table_file(names,
                                                                              {{" P 4 ", " D ", "", " 3.25 "},
                                                                               {"Prot 2", "run A", "", "1.5"},
                                                                               {"prot 2", "run A", "", "0.25"},
                                                                               {"P1", " ", "", "9"}},
                                                                              2)));
    request.combining = Combining::sum;
    EXPECT_EQ(all_rows(convert_files(request, observer)),
              (std::vector<std::string>{"Sample|ID|P_4|Prot_2", "D|1|3,25|0", "run_A|2|0|1,75"}));
}

// A text column chunk as writers make it: a dictionary page, a page of
// indexes into it (bit width 8, one bit-packed run) and, when given, a plain
// page after it (the dictionary spilled).
testing::TestChunk dictionary_chunk(std::initializer_list<std::string_view> dictionary,
                                    const std::vector<std::uint8_t>& indexes,
                                    std::initializer_list<std::string_view> spilled = {}) {
    const std::size_t groups = (indexes.size() + 7) / 8;
    std::string packed = "\x08" + std::string(1, static_cast<char>(groups << 1 | 1));
    packed += std::string(indexes.begin(), indexes.end()) + std::string(groups * 8 - indexes.size(), '\0');
    testing::TestChunk chunk{{{2, 0, static_cast<std::int64_t>(dictionary.size()), testing::plain_texts(dictionary)},
                              {0, 8, static_cast<std::int64_t>(indexes.size()), packed}}};
    if (spilled.size() > 0)
        chunk.pages.push_back({0, 0, static_cast<std::int64_t>(spilled.size()), testing::plain_texts(spilled)});
    return chunk;
}

TEST_F(ParquetConversion, DictionaryEntriesStandForTheirTextsInTheirRowGroupOnly) {
    // The second row group's dictionaries number the runs the other way
    // round, and spill to plain pages; p2 and P2 are one identifier.
    const testing::TestRowGroup first{4,
                                      {dictionary_chunk({"A", "B"}, {0, 1, 0, 1}),
                                       dictionary_chunk({"P1", "p2", "P2"}, {0, 1, 2, 0}),
                                       {{{0, 0, 4, testing::plain_texts({"1.5", "2", "3", "4"})}}}}};
    const testing::TestRowGroup second{3,
                                       {dictionary_chunk({"B", "A"}, {0, 1}, {"C"}),
                                        dictionary_chunk({"P4", "P3"}, {1, 0}, {"P1"}),
                                        {{{0, 0, 3, testing::plain_texts({"5", "6", "7"})}}}}};
    const std::string file = folder.write(
        "report.parquet",
        testing::parquet_file({{"run", 6, 0, 0}, {"protein", 6, 0, 0}, {"amount", 6, 0, 0}}, {first, second}));
    ConversionRequest request = testing::run_protein_amount({file});
    for (const std::size_t threads : {std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE(threads);
        request.reading_threads = threads;
        EXPECT_EQ(all_rows(convert_files(request, observer)),
                  (std::vector<std::string>{"Sample|ID|P1|p2|P3|P4", "A|1|1,5|3|0|6", "B|2|4|2|5|0", "C|3|7|0|0|0"}));
    }
    // As one sample's table, both row groups are read in one go.
    request.sample_position.reset();
    request.combining = Combining::sum;
    EXPECT_EQ(all_rows(convert_files(request, observer)),
              (std::vector<std::string>{"Sample|ID|P1|p2|P3|P4", "report.parquet|1|12,5|5|5|6"}));
}

TEST_F(ParquetConversion, RowGroupsLargeSmallAndEmptyReadIntoKeptBuffers) {
    // More row groups than the readers hold tables: later groups, smaller or
    // empty, are read into the records and page buffers of earlier, larger
    // ones, with plain pages after dictionary pages and back.
    const auto plain = [](std::initializer_list<std::string_view> texts) {
        return testing::TestChunk{{{0, 0, static_cast<std::int64_t>(texts.size()), testing::plain_texts(texts)}}};
    };
    const testing::TestRowGroup empty{0, {{{}, 123456789}, {{}, -5}, {{}, 4}}};
    const std::vector<testing::TestRowGroup> groups{
        {4,
         {dictionary_chunk({"A", "B"}, {0, 1, 0, 1}), dictionary_chunk({"P1", "P2"}, {0, 1, 1, 0}),
          plain({"1.5", "2", "3", "4"})}},
        empty,
        {1, {dictionary_chunk({"C"}, {0}), dictionary_chunk({"P3"}, {0}), plain({"5"})}},
        {3, {plain({"A", "C", "D"}), plain({"P3", "P1", "P2"}), plain({"6", "7", "8.25"})}},
        empty,
        {2, {dictionary_chunk({"D", "A"}, {0, 1}), dictionary_chunk({"P4"}, {0, 0}), plain({"9", "10"})}},
    };
    ConversionRequest request = testing::run_protein_amount(
        {folder.write("report.parquet",
                      testing::parquet_file({{"run", 6, 0, 0}, {"protein", 6, 0, 0}, {"amount", 6, 0, 0}}, groups))});
    for (const std::size_t threads : {std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE(threads);
        request.reading_threads = threads;
        EXPECT_EQ(all_rows(convert_files(request, observer)),
                  (std::vector<std::string>{"Sample|ID|P1|P2|P3|P4", "A|1|1,5|3|6|10", "B|2|4|2|0|0", "C|3|7|0|5|0",
                                            "D|4|0|8,25|0|9"}));
    }
}

TEST_F(ParquetConversion, TheLinesKeptOfALongTableAreItsFirstRowGroupsWhileEveryGroupIsRead) {
    // Row groups of two records: the read buffer shows the first two, with
    // the chosen columns in their places; the matrix holds all six.
    ConversionRequest request;
    request.files = {folder.write("report.parquet", testing::string_table_file({"note", "run", "protein", "amount"},
                                                                               {{"n1", "A", "P1", "1.5"},
                                                                                {"n2", "B", "P2", "2"},
                                                                                {"n3", "C", "P1", "3"},
                                                                                {"n4", "A", "P2", "4"},
                                                                                {"n5", "D", "P3", "5"},
                                                                                {"n6", "B", "P1", "6"}},
                                                                               2))};
    request.column_count = 4;
    request.sample_position = 1;
    request.identifier_position = 2;
    request.value_position = 3;
    for (const std::size_t threads : {std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE(threads);
        request.reading_threads = threads;
        StringGrid lines;
        EXPECT_EQ(
            all_rows(convert_files(request, observer, &lines)),
            (std::vector<std::string>{"Sample|ID|P1|P2|P3", "A|1|1,5|4|0", "B|2|6|2|0", "C|3|3|0|0", "D|4|0|0|5"}));
        EXPECT_EQ(all_rows(lines), (std::vector<std::string>{"note|run|protein|amount", "|A|P1|1.5", "|B|P2|2"}));
    }
}

// OPTIONAL columns' pages: definition levels (bit width 1, bit-packed)
// before the values.
std::string present_levels(const std::vector<bool>& present) {
    const std::size_t groups = (present.size() + 7) / 8;
    std::string levels(1, static_cast<char>(groups << 1 | 1));
    levels.append(groups, '\0');
    for (std::size_t i = 0; i < present.size(); ++i)
        if (present[i]) levels[1 + i / 8] = static_cast<char>(levels[1 + i / 8] | (1 << (i % 8)));
    return testing::le32(static_cast<std::uint32_t>(levels.size())) + levels;
}

// A dictionary page, a page of its entries (-1 for a null) and, when given,
// a plain page the dictionary spilled to.
testing::TestChunk optional_dictionary_chunk(std::initializer_list<std::string_view> dictionary,
                                             const std::vector<int>& entries,
                                             std::initializer_list<std::string_view> spilled = {}) {
    std::vector<bool> present;
    std::string indexes;
    for (const int e : entries) {
        present.push_back(e >= 0);
        if (e >= 0) indexes += static_cast<char>(e);
    }
    const std::size_t groups = (indexes.size() + 7) / 8;
    indexes.resize(groups * 8, '\0');
    testing::TestChunk chunk{
        {{2, 0, static_cast<std::int64_t>(dictionary.size()), testing::plain_texts(dictionary)},
         {0, 8, static_cast<std::int64_t>(entries.size()),
          present_levels(present) + "\x08" + std::string(1, static_cast<char>(groups << 1 | 1)) + indexes}}};
    if (spilled.size() > 0)
        chunk.pages.push_back(
            {0, 0, static_cast<std::int64_t>(spilled.size()),
             present_levels(std::vector<bool>(spilled.size(), true)) + testing::plain_texts(spilled)});
    return chunk;
}

// A plain page of OPTIONAL DOUBLEs.
testing::TestChunk optional_doubles_chunk(const std::vector<std::optional<double>>& values) {
    std::vector<bool> present;
    std::string bytes;
    for (const auto& v : values) {
        present.push_back(v.has_value());
        if (v) bytes += std::string(reinterpret_cast<const char*>(&*v), sizeof(double));
    }
    return {{{0, 0, static_cast<std::int64_t>(values.size()), present_levels(present) + bytes}}};
}

TEST_F(ParquetConversion, DoubleValuesGiveTheirTextsAndCountsWithNullsAndPlainPagesBetween) {
    // Runs and proteins from dictionaries with nulls, then a null value and a
    // protein from the plain page its dictionary spilled to, then values
    // whose texts are no plain digits.
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const std::vector<testing::TestRowGroup> groups{
        {2,
         {optional_dictionary_chunk({"A"}, {0, -1}), optional_dictionary_chunk({"P2"}, {-1, 0}),
          optional_doubles_chunk({1.5, 0.25})}},
        {2,
         {optional_dictionary_chunk({"B"}, {0, 0}), optional_dictionary_chunk({"P1"}, {0}, {"P3"}),
          optional_doubles_chunk({std::nullopt, 2.5})}},
        {6,
         {optional_dictionary_chunk({"A", "B"}, {0, 1, 0, 1, 0, 1}),
          optional_dictionary_chunk({"P4"}, {0, 0, 0, 0, 0, 0}),
          optional_doubles_chunk({kNan, -kInf, kNan, kNan, 1e20, kNan})}},
    };
    ConversionRequest request = testing::run_protein_amount({folder.write(
        "report.parquet", testing::parquet_file({{"run", 6, 1, 0}, {"protein", 6, 1, 0}, {"amount", 5, 1}}, groups))});
    request.hints = testing::batch_tool_hints();
    class Warnings : public ProgressObserver {
    public:
        void warning(std::string_view text) override { texts.emplace_back(text); }
        std::vector<std::string> texts;
    };
    for (const std::size_t threads : {std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE(threads);
        request.reading_threads = threads;
        Warnings warnings;
        EXPECT_EQ(all_rows(convert_files(request, warnings)),
                  (std::vector<std::string>{"Sample|ID| |P1|P3|P4", "A|1|1,5|0|0|1e+20", "B|2|0| |2,5|nan"}));
        // Nine values (the null one is none), five of them NaN or infinite.
        const std::string& path = request.files[0];
        EXPECT_EQ(warnings.texts,
                  (std::vector<std::string>{
                      path + ": 1 record without a sample skipped",
                      path + ": 55 % of the values (5 of 9) do not read as numbers, e.g. \"nan\"",
                      path + ": 1 record has an empty identifier; their values go to the column with the empty header",
                      path + ": 2 identifiers occur in several records of a sample, the first \"P4\" in \"A\"; the "
                             "last value was kept; --combine chooses"}));
    }
}

TEST_F(ParquetConversion, OneSamplesTableWithoutASampleColumnIsOneRow) {
    const std::string file = folder.write(
        "s1.parquet", testing::string_table_file({"protein", "amount"}, {{"P1", "1.5"}, {"P2", "2"}, {"P1", "3"}}, 2));
    const std::string empty = folder.write("s2.parquet", testing::string_table_file({"protein", "amount"}, {}, 2));
    ConversionRequest request;
    request.files = {file, empty};
    request.column_count = 2;
    const OutputMatrix m = convert_files(request, observer);
    EXPECT_EQ(all_rows(m), (std::vector<std::string>{"Sample|ID|P1|P2", "s1.parquet|1|3|2", "s2.parquet|2|0|0"}));
    EXPECT_EQ(observer.messages, std::vector<std::string>{"File s2.parquet is empty."});
}

TEST_F(ParquetConversion, FailuresNameTheTable) {
    const std::string good = (kData / "types_zstd_v1.parquet").string();
    const std::string bytes = testing::read_bytes(good);
    // Column 10 is a list, 0 the identifiers, 3 a FLOAT.
    struct Case {
        std::string file;
        std::size_t value;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {good, 10, "\"list\" is a nested, list or map column"},
        {folder.write("cut.parquet", bytes.substr(0, bytes.size() / 2) + "PAR1"), 3, ""},
        {folder.write("wrong_footer.parquet", bytes.substr(0, bytes.size() - 8) + testing::le32(1u << 30) + "PAR1"), 3,
         "footer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ConversionRequest request;
        request.files = {c.file};
        request.column_count = 12;
        request.value_position = c.value;
        for (const bool long_table : {false, true}) {
            if (long_table) request.sample_position = 1;
            try {
                convert_files(request, observer);
                ADD_FAILURE() << "converted";
            } catch (const FileError& e) {
                EXPECT_EQ(e.path(), c.file);
                EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
            }
        }
    }
}

TEST_F(ParquetConversion, ATableThatChangesWhileItIsReadStopsTheReading) {
    // Read inline, a row group a call: each change comes between two groups.
    const auto table = [](const std::string& run) {
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < 9; ++i) rows.push_back({run, "P" + std::to_string(i), std::to_string(i)});
        return testing::string_table_file({"run", "protein", "amount"}, rows, 3);
    };
    const std::string path = (folder.path() / "report.parquet").string();
    const TableLayout layout{3, 1, 2, {}, 0};
    const struct {
        const char* change;
        std::size_t after_groups;  // row groups read before the change
        std::function<void()> make;
    } cases[] = {
        {"none", 0, [] {}},
        {"appended to", 1, [&] { std::ofstream(path, std::ios::app) << "PAR1"; }},
        {"renamed over", 2,
         [&] {
             const std::string fresh = folder.write("new-version.tmp", table("B"));
             ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
         }},
        {"rewritten in place, same size", 1, [&] { std::ofstream(path, std::ios::in | std::ios::out) << "PAR1"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        folder.write("report.parquet", table("A"));
        // Its time stamp must move even within the file system's tick.
        const struct timespec long_ago[2] = {{1, 0}, {1, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), long_ago, 0), 0);
        const std::vector<std::string> files{path};  // the reader keeps a reference
        TableReader reader(files, layout, false, 0);
        std::size_t records = 0, groups = 0;
        try {
            for (;; ++groups) {
                if (groups == c.after_groups) c.make();
                const ParsedTable* table = reader.next();
                if (!table) break;
                records += table->records.size();
            }
            EXPECT_STREQ(c.change, "none") << "the change went unnoticed";
            EXPECT_EQ(groups, 3u);
            EXPECT_EQ(records, 9u);
        } catch (const FileError& e) {
            EXPECT_STRNE(c.change, "none");
            EXPECT_EQ(std::string(e.what()), path + " changed while it was read");
        }
    }
}

TEST(ParquetHeader, ItsColumnNamesAreTheHeaderListing) {
    testing::TempFolder folder;
    const std::string file = folder.write(
        "report.txt", testing::string_table_file({"Run", "Protein Group", "PG.MaxLFQ"}, {{"A", "P1", "1"}}, 1));
    const std::vector<std::string> expected = {"Run", "Protein_Group", "PG.MaxLFQ"};
    EXPECT_EQ(read_header_names(file, {}), expected);
    const std::string empty = folder.write("empty.csv", "");
    const FirstHeader first = read_first_header({empty, file}, {});
    EXPECT_EQ(first.file, 1u);
    EXPECT_EQ(first.names, expected);
}

}  // namespace
}  // namespace tabulome
