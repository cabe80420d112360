#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/file_error.h"
#include "core/memory_limit.h"
#include "test_support.h"

namespace tabulome {
namespace {

using testing::row_text;

// The messages but the warnings about identifiers named again within a
// sample, for tests about something else.
std::vector<std::string> without_repeats(const std::vector<std::string>& messages) {
    std::vector<std::string> kept;
    for (const std::string& m : messages)
        if (m.find(" in several records") == std::string::npos) kept.push_back(m);
    return kept;
}

class RecordingObserver : public ProgressObserver {
public:
    void information(std::string_view text) override { messages.emplace_back(text); }
    void progress(std::size_t position, std::size_t maximum) override {
        last_progress = position;
        progress_maximum = maximum;
    }
    void keep_alive() override { ++kept_alive; }
    std::vector<std::string> messages;
    std::size_t last_progress = 0;
    std::size_t progress_maximum = 0;
    std::size_t kept_alive = 0;
};

class Conversion : public ::testing::Test {
protected:
    // Writes files named PREFIX1.csv, PREFIX2.csv, ... for a request.
    ConversionRequest request_for(const std::vector<std::string>& contents, const std::string& prefix) {
        ConversionRequest request;
        for (std::size_t i = 0; i < contents.size(); ++i)
            request.files.push_back(folder.write(prefix + std::to_string(i + 1) + ".csv", contents[i]));
        request.hints = testing::batch_tool_hints();
        return request;
    }

    // Writes files named f1.csv, f2.csv, ... and converts them.
    OutputMatrix convert(const std::vector<std::string>& contents, std::size_t identifier = 0, std::size_t value = 1,
                         std::size_t columns = 2, SeparatorOptions separators = {}) {
        ConversionRequest request = request_for(contents, "f");
        request.column_count = columns;
        request.identifier_position = identifier;
        request.value_position = value;
        request.separators = std::move(separators);
        return convert_files(request, observer);
    }

    testing::TempFolder folder;
    RecordingObserver observer;
};

TEST_F(Conversion, BuildsTheMatrixWithZerosForMissingIdentifiers) {
    const auto m = convert({"name,value\nA,1\nB,2\n", "name,value\nB,3\nC,4\n", "name,value\n"});
    ASSERT_EQ(m.row_count(), 4u);
    EXPECT_EQ(row_text(m, 0), "Sample|ID|A|B|C");
    EXPECT_EQ(row_text(m, 1), "f1.csv|1|1|2|0");
    EXPECT_EQ(row_text(m, 2), "f2.csv|2|0|3|4");
    EXPECT_EQ(row_text(m, 3), "f3.csv|3|0|0|0");
    EXPECT_EQ(observer.messages, std::vector<std::string>{"File f3.csv is empty."});
    EXPECT_EQ(observer.last_progress, 3u);
    EXPECT_EQ(observer.progress_maximum, 3u);
}

TEST_F(Conversion, ATableOfOldMacLineEndsIsNamedSoNotCalledEmpty) {
    const auto m = convert({"name,value\rA,1\rB,2\r", "name,value\r\nA,1\r\n", "name,value\r"});
    EXPECT_EQ(row_text(m, 2), "f2.csv|2|1") << "CR LF lines read as ever";
    EXPECT_EQ(observer.messages,
              (std::vector<std::string>{(folder.path() / "f1.csv").string() +
                                            ": its lines end in CR only (old Mac line ends); save it with LF or CR LF "
                                            "line ends",
                                        "File f3.csv is empty."}));
}

// Tables that hold many samples: (run, protein, amount) records.
class SampleColumn : public Conversion {
protected:
    OutputMatrix convert_runs(const std::vector<std::string>& contents, std::size_t sample = 0,
                              std::size_t identifier = 1, std::uint64_t piece_bytes = 0) {
        ConversionRequest request = request_for(contents, "t");
        request.piece_bytes = piece_bytes;
        request.column_count = 3;
        request.identifier_position = identifier;
        request.value_position = 2;
        request.sample_position = sample;
        return convert_files(request, observer);
    }
};

TEST_F(SampleColumn, EachDistinctSampleIsARowInOrderOfFirstAppearance) {
    const auto m = convert_runs(
        {"run,protein,amount\nA,P1,1.5\nA,p1,2\nB,P2,3\n,P3,4\nB,P1,-1\n", "run,protein,amount\nC,P3,7\nA,P3,8\n"});
    ASSERT_EQ(m.row_count(), 4u);
    EXPECT_EQ(row_text(m, 0), "Sample|ID|P1|P2|P3");
    EXPECT_EQ(row_text(m, 1), "A|1|2|0|8") << "p1 is P1; the later record wins";
    EXPECT_EQ(row_text(m, 2), "B|2|-1|3|0");
    EXPECT_EQ(row_text(m, 3), "C|3|0|0|7");
    const std::string t1 = (folder.path() / "t1.csv").string();
    EXPECT_EQ(observer.messages,
              (std::vector<std::string>{records_without_sample_message(t1, 1),
                                        repeated_identifiers_message(t1, 1, "P1", "A", "--combine")}));
    EXPECT_EQ(observer.last_progress, 2u);
}

TEST_F(SampleColumn, SamplesAreTheirExactTextsAndLaterTablesOverwrite) {
    // "a" and "A" are two samples; "a b" is written "a_b" by the record rule.
    const auto m = convert_runs({"run,protein,amount\na,X,1\nA,X,2\n\"a b\",X,3\n", "run,protein,amount\n",
                                 "run,protein,amount\nA,X,5\nshort\n"});
    // A record with its sample but no identifier and value adds the sample,
    // under the empty identifier, as any record of a table per sample would.
    EXPECT_EQ(row_text(m, 0), "Sample|ID|X|");
    EXPECT_EQ(row_text(m, 1), "a|1|1|0");
    EXPECT_EQ(row_text(m, 2), "A|2|5|0");
    EXPECT_EQ(row_text(m, 3), "a_b|3|3|0");
    EXPECT_EQ(row_text(m, 4), "short|4|0|");
    ASSERT_EQ(m.row_count(), 5u) << "the empty table adds no row";
    EXPECT_EQ(observer.messages,
              (std::vector<std::string>{
                  "File t2.csv is empty.", empty_identifiers_message((folder.path() / "t3.csv").string(), 1),
                  // A's X of the first table comes again in the third.
                  repeated_identifiers_message((folder.path() / "t3.csv").string(), 1, "X", "A", "--combine")}));
}

TEST_F(SampleColumn, TheIdentifierColumnMayNameTheSamples) {
    const auto m = convert_runs({"x,protein,amount\n1,P1,1\n2,P2,2\n1,P1,3\n"}, 1, 1);
    EXPECT_EQ(row_text(m, 0), "Sample|ID|P1|P2");
    EXPECT_EQ(row_text(m, 1), "P1|1|3|0");
    EXPECT_EQ(row_text(m, 2), "P2|2|0|2");
}

// Long tables read in pieces of a few lines give the matrix and the reports
// of whole tables, also when a piece holds what only a whole table handles.
TEST_F(SampleColumn, TablesReadInPiecesGiveTheMatrixOfWholeTables) {
    std::string long_table = "run,protein,amount\r\n";
    for (int i = 0; i < 300; ++i)
        long_table += (i % 7 == 0 ? std::string() : "s" + std::to_string(i % 13)) + ",P" + std::to_string(i % 17) +
                      "," + std::to_string(i) + ".5\r\n";
    const std::string second = "run,protein,amount\ns3,P99,1\nnew,P1,2\n";
    const std::vector<std::string> plain = {long_table, second};
    std::vector<std::vector<std::string>> cases = {plain};
    // A NUL-free table that is not UTF-8 late in the table (read as
    // Windows-1252), a Ctrl+Z ending it early, and a byte-order mark.
    cases.push_back({long_table + "s1,P\xe9,3\n", second});
    cases.push_back({long_table.substr(0, 2000) + "\x1A" + long_table.substr(2000), second});
    cases.push_back({"\xEF\xBB\xBF" + long_table, second});
    // The first table told its warning before the second sent the reading
    // back to whole tables: it is told once.
    cases.push_back({long_table, long_table + "s1,P\xe9,3\n"});
    for (const auto& contents : cases) {
        observer.messages.clear();
        const auto whole = convert_runs(contents);
        const auto whole_messages = observer.messages;
        observer.messages.clear();
        const auto pieces = convert_runs(contents, 0, 1, 64);
        ASSERT_EQ(pieces.row_count(), whole.row_count());
        ASSERT_EQ(pieces.column_count(), whole.column_count());
        for (std::size_t r = 0; r < whole.row_count(); ++r) EXPECT_EQ(row_text(pieces, r), row_text(whole, r));
        EXPECT_EQ(observer.messages, whole_messages);
    }
    // The runs s0..s12, s1 first (record 0 has none: every seventh record
    // lacks its run), then "new" from the second table.
    observer.messages.clear();
    const auto m = convert_runs(plain, 0, 1, 64);
    EXPECT_EQ(row_text(m, 1).substr(0, 5), "s1|1|");
    EXPECT_EQ(m.row_count(), 1u + 13 + 1);
    EXPECT_EQ(row_text(m, 14).substr(0, 7), "new|14|");
    EXPECT_EQ(without_repeats(observer.messages),
              std::vector<std::string>{records_without_sample_message((folder.path() / "t1.csv").string(), 43)});
}

TEST_F(SampleColumn, PiecesOfATableFindItsColumnsInItsOwnHeaderBelowAPreamble) {
    // Every piece after the first takes the columns from the table's header,
    // line 2, which places them otherwise than the second table's.
    std::string long_table = "# exported\r\namount,run,protein\r\n";
    for (int i = 0; i < 200; ++i)
        long_table += std::to_string(i) + ",s" + std::to_string(i % 3) + ",P" + std::to_string(i % 5) + "\r\n";
    ConversionRequest request = request_for({long_table, "# exported\nrun,protein,amount\ns9,P1,7\n"}, "t");
    request.column_count = 3;
    request.sample_position = 1;
    request.identifier_position = 2;
    request.value_position = 0;
    request.sample_name = "run";
    request.identifier_name = "protein";
    request.value_name = "amount";
    request.header_line = 2;
    for (const std::uint64_t piece_bytes : {std::uint64_t{0}, std::uint64_t{64}}) {
        request.piece_bytes = piece_bytes;
        const auto m = convert_files(request, observer);
        ASSERT_EQ(m.row_count(), 5u) << piece_bytes;
        // The records i of s0 are those with i % 3 == 0: the last for P0
        // (i % 5 == 0) is 195, for P1 186, P2 192, P3 198, P4 189.
        EXPECT_EQ(row_text(m, 0), "Sample|ID|P0|P1|P2|P3|P4") << piece_bytes;
        EXPECT_EQ(row_text(m, 1), "s0|1|195|186|192|198|189") << piece_bytes;
        EXPECT_EQ(row_text(m, 4), "s9|4|0|7|0|0|0") << piece_bytes;
    }
    EXPECT_TRUE(without_repeats(observer.messages).empty()) << observer.messages.front();
}

TEST_F(SampleColumn, EachRowBuiltLetsAWindowPaintWholeOrInPieces) {
    // Read in pieces, what the conversion tells is held back until it
    // stands; the window's chance to paint is not.
    for (const std::uint64_t piece_bytes : {std::uint64_t{0}, std::uint64_t{16}}) {
        SCOPED_TRACE(piece_bytes);
        observer.kept_alive = 0;
        const auto m = convert_runs({"run,protein,amount\nA,P1,1\nB,P1,2\nC,P2,3\n"}, 0, 1, piece_bytes);
        ASSERT_EQ(m.row_count(), 4u);
        EXPECT_GE(observer.kept_alive, 3u);
    }
}

TEST_F(SampleColumn, NoSampleAtAllIsAnError) {
    EXPECT_THROW(convert_runs({"run,protein,amount\n,P1,1\n", "run,protein,amount\n"}), NoSamplesError);
    EXPECT_STREQ(NoSamplesError().what(), "No samples found.");
}

TEST_F(Conversion, IdentifiersMatchWithATextZFolding) {
    const auto m = convert({"n,v\nKeratin,1\n\xC3\xA9tat,2\n", "n,v\nKERATIN,5\n\xC3\x89TAT,6\n"});
    // Keratin and KERATIN share a column; accented letters do not fold.
    EXPECT_EQ(row_text(m, 0), "Sample|ID|Keratin|\xC3\xA9tat|\xC3\x89TAT");
    EXPECT_EQ(row_text(m, 2), "f2.csv|2|5|0|6");
}

TEST_F(Conversion, LaterRecordOfAFileOverwritesAndNumbersGetDecimalCommas) {
    // Only numbers take the comma: a value with two points is kept as written.
    const auto m = convert({"n,v\nA,12.5\nB,0.001\nA,7\nC,1.234.5\n"});
    EXPECT_EQ(row_text(m, 0), "Sample|ID|A|B|C");
    EXPECT_EQ(row_text(m, 1), "f1.csv|1|7|0,001|1.234.5");
}

TEST_F(Conversion, EmptyLastLineIsARecordWithEmptyFields) {
    const auto m = convert({"n,v\r\nA,1\r\n\r\n", "n,v\r\nA,2\r\n"});
    EXPECT_EQ(row_text(m, 0), "Sample|ID|A|");
    EXPECT_EQ(row_text(m, 1), "f1.csv|1|1|");
    EXPECT_EQ(row_text(m, 2), "f2.csv|2|2|0");
}

TEST_F(Conversion, MissingAndEmptyFields) {
    // A record too short for the value gives an empty cell, an empty field " ".
    const auto m = convert({"n,x,v\nA,1\nB,1,\n,1,3\n"}, 0, 2, 3);
    EXPECT_EQ(row_text(m, 0), "Sample|ID|A|B| ");
    EXPECT_EQ(row_text(m, 1), "f1.csv|1|| |3");
}

TEST_F(Conversion, ValueFirstTakesTheLowerItemAsIdentifier) {
    const ColumnChoice choice = choose_columns(7, 3, true);
    EXPECT_EQ(choice.identifier_position, 7u);
    EXPECT_EQ(choice.value_position, 3u);
    const ColumnChoice plain = choose_columns(7, 3, false);
    EXPECT_EQ(plain.identifier_position, 3u);
    const auto m = convert({"0,1,2,3,4,5,6,7\na,b,c,4.5,e,f,g,P9\n"}, 7, 3, 8);
    EXPECT_EQ(row_text(m, 0), "Sample|ID|P9");
    EXPECT_EQ(row_text(m, 1), "f1.csv|1|4,5");
}

TEST_F(Conversion, DifferentSeparatorKeepsCommasInsideFields) {
    SeparatorOptions semicolons;
    semicolons.use_column_separator = true;
    semicolons.diff_separator = ";";
    const auto m = convert({"name;desc;value\nKeratin, type I;long text, here;1.5\n"}, 0, 2, 3, semicolons);
    EXPECT_EQ(row_text(m, 0), "Sample|ID|Keratin,_type_I");
    EXPECT_EQ(row_text(m, 1), "f1.csv|1|1,5");
}

TEST_F(Conversion, AFileThatCannotBeReadStopsWithItsName) {
    ConversionRequest request;
    request.files = {folder.write("good.csv", "n,v\nA,1\n"), (folder.path() / "gone.csv").string()};
    request.column_count = 2;
    try {
        convert_files(request, observer);
        FAIL() << "a missing file was converted";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), request.files[1]);
    }
}

TEST_F(Conversion, ManyTablesKeepTheirOrderAndAnErrorStopsAtItsTable) {
    // More tables than are read ahead, so the read-ahead ring wraps around.
    ConversionRequest request;
    request.column_count = 2;
    for (int i = 1; i <= 10; ++i) {
        const std::string name = "t" + std::to_string(i) + ".csv";
        const bool empty = i == 2 || i == 4;
        request.files.push_back(
            i == 7 ? (folder.path() / "vanished.csv").string()
                   : folder.write(
                         name, empty ? "n,v\n" : "n,v\nID" + std::to_string(i % 3) + "," + std::to_string(i) + "\n"));
    }
    try {
        convert_files(request, observer);
        FAIL() << "a missing table was converted";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), request.files[6]);
    }
    const std::vector<std::string> expected = {"File t2.csv is empty.", "File t4.csv is empty."};
    EXPECT_EQ(observer.messages, expected);
    EXPECT_EQ(observer.last_progress, 6u);

    request.files[6] = folder.write("t7.csv", "n,v\nID1,7.5\n");
    const auto m = convert_files(request, observer);
    EXPECT_EQ(row_text(m, 0), "Sample|ID|ID1|ID0|ID2");  // first met in t1, t3 and t5
    for (std::size_t r = 1; r <= 10; ++r) EXPECT_EQ(m.cell(1, r), std::to_string(r));
    EXPECT_EQ(row_text(m, 7), "t7.csv|7|7,5|0|0");
    EXPECT_EQ(row_text(m, 9), "t9.csv|9|0|9|0");
    EXPECT_EQ(row_text(m, 4), "t4.csv|4|0|0|0");
}

TEST_F(Conversion, ReadBufferHoldsTheLastFilesLines) {
    ConversionRequest request;
    request.files = {folder.write("a.csv", "n,v,w\nX,1,9\n"), folder.write("b.csv", "n,v,w\nY,2\n\"Z q\",3,4,5\n")};
    request.column_count = 3;
    StringGrid buffer;
    convert_files(request, observer, &buffer);
    ASSERT_EQ(buffer.row_count(), 3u);
    ASSERT_EQ(buffer.column_count(), 3u);
    EXPECT_EQ(row_text(buffer, 0), "n|v|w");
    EXPECT_EQ(row_text(buffer, 1), "Y|2|");
    EXPECT_EQ(row_text(buffer, 2), "Z_q|3|4");
}

TEST_F(Conversion, NoRecordsAtAllLeavesSampleAndIdColumns) {
    const auto m = convert({"", "n,v\n"});
    EXPECT_EQ(m.column_count(), 2u);
    EXPECT_EQ(m.row_count(), 3u);
    EXPECT_EQ(observer.messages.size(), 2u);
}

TEST_F(Conversion, Windows1252FilesAreDecodedWithOneWarningEach) {
    const auto m = convert({"n,v\nProt\xE9ine,1\nPr\xE9,2\n", "n,v\nplain,3\n"});
    EXPECT_EQ(m.cell(2, 0), "Prot\xC3\xA9ine");
    // "n,v\nProt" is 8 bytes; the second bad byte gives no second warning.
    ASSERT_EQ(observer.messages.size(), 1u);
    EXPECT_EQ(observer.messages[0],
              "File " + (folder.path() / "f1.csv").string() +
                  " is not valid UTF-8 (first bad byte at offset 8); it was read as Windows-1252.");
}

TEST_F(Conversion, AMatrixBeyondTheMemoryStopsBeforeItIsBuilt) {
    ConversionRequest request;
    request.files = {folder.write("a.csv", "n,v\nP1,1\nP2,2\nP3,3\n"), folder.write("b.csv", "n,v\nP4,4\n")};
    request.column_count = 2;
    // 3 rows x 6 columns of 8 bytes are 144 bytes before any text.
    request.memory_limit = 144;
    try {
        convert_files(request, observer);
        FAIL() << "a matrix larger than the limit was built";
    } catch (const MemoryLimitError& error) {
        const std::string text = error.what();
        EXPECT_TRUE(text.starts_with("the matrix of 2 samples \u00D7 4 identifiers needs 1")) << text;
        EXPECT_TRUE(text.ends_with("; this process can have 144 bytes (0.0 GB)")) << text;
    }
    request.memory_limit = 1 << 20;
    EXPECT_EQ(convert_files(request, observer).column_count(), 6u);
}

// The numbers of readers to check: inline, one helper, and tables taken in
// turn by two and by three readers.
constexpr std::size_t kReaderCounts[] = {0, 1, 2, 3};

TEST_F(Conversion, EveryNumberOfReadersGivesTheSameMatrix) {
    // Identifiers meet in several case forms across tables that different
    // readers take: each column is still numbered and headed where its
    // identifier is first met over all tables, and each table's later record
    // still wins.
    const std::vector<std::string> contents = {
        "n,v\nKeratin,1\nActin,2\n",
        "n,v\nACTIN,3\nMyosin,4\nactin,5\n",
        "n,v\n",
        "n,v\nMYOSIN,6\nTubulin,7\nKERATIN,8\n",
        "n,v\ntubulin,9.5\nkeratin,1.5\nKeratin,2.5\n",
        "n,v\nDynein,10\nactin,11\n",
    };
    ConversionRequest request;
    for (std::size_t i = 0; i < contents.size(); ++i)
        request.files.push_back(folder.write("f" + std::to_string(i + 1) + ".csv", contents[i]));
    request.column_count = 2;
    request.hints = testing::batch_tool_hints();
    for (const std::size_t readers : kReaderCounts) {
        SCOPED_TRACE(readers);
        request.reading_threads = readers;
        RecordingObserver log;
        const auto m = convert_files(request, log);
        ASSERT_EQ(m.row_count(), 7u);
        EXPECT_EQ(row_text(m, 0), "Sample|ID|Keratin|Actin|Myosin|Tubulin|Dynein");
        EXPECT_EQ(row_text(m, 1), "f1.csv|1|1|2|0|0|0");
        EXPECT_EQ(row_text(m, 2), "f2.csv|2|0|5|4|0|0");
        EXPECT_EQ(row_text(m, 3), "f3.csv|3|0|0|0|0|0");
        EXPECT_EQ(row_text(m, 4), "f4.csv|4|8|0|6|7|0");
        EXPECT_EQ(row_text(m, 5), "f5.csv|5|2,5|0|0|9,5|0");
        EXPECT_EQ(row_text(m, 6), "f6.csv|6|0|11|0|0|10");
        EXPECT_EQ(log.messages,
                  (std::vector<std::string>{
                      "File f3.csv is empty.",
                      repeated_identifiers_message(request.files[1], 1, "Actin", std::nullopt, "--combine"),
                      repeated_identifiers_message(request.files[4], 1, "Keratin", std::nullopt, "--combine")}));
        EXPECT_EQ(log.last_progress, 6u);
    }
}

TEST_F(Conversion, WithSeveralReadersTheFirstFailingTableInOrderIsReported) {
    // Table 4 holds a NUL byte and table 5 does not exist: whichever reader
    // meets its failure first, table 4's is the one reported, and nothing
    // after it is entered into the matrix.
    ConversionRequest request;
    request.column_count = 2;
    for (int i = 1; i <= 8; ++i) {
        const std::string name = "t" + std::to_string(i) + ".csv";
        if (i == 4) request.files.push_back(folder.write(name, std::string("n,v\nA,1\n\0", 9)));
        else if (i == 5) request.files.push_back((folder.path() / name).string());
        else request.files.push_back(folder.write(name, i == 2 ? "n,v\n" : "n,v\nA,1\n"));
    }
    for (const std::size_t readers : kReaderCounts) {
        SCOPED_TRACE(readers);
        request.reading_threads = readers;
        RecordingObserver log;
        try {
            convert_files(request, log);
            FAIL() << "a table with a NUL byte was converted";
        } catch (const FileError& e) {
            EXPECT_EQ(e.path(), request.files[3]);
            EXPECT_NE(e.reason().find("NUL"), std::string::npos) << e.reason();
        }
        EXPECT_EQ(log.messages, std::vector<std::string>{"File t2.csv is empty."});
        EXPECT_EQ(log.last_progress, 3u);
    }
}

TEST_F(Conversion, RecordsSplitInPlaceAndCopiedFieldsReadTheSame) {
    // Quoted fields, blanks, empty fields and decimal points, once split in
    // the file's own text and once at another separator, where the fields
    // are copied out of the split line.
    SeparatorOptions semicolons;
    semicolons.use_column_separator = true;
    const struct {
        std::string table;
        SeparatorOptions separators;
    } cases[] = {
        {"n,x,v\n\"Ker atin\",x,1.5\n\tB ,x,\"2.25\"\nC,x,\n,x,4\n", {}},
        {"n;x;v\n\"Ker atin\";x;1.5\n\tB ;x;\"2.25\"\nC;x;\n;x;4\n", semicolons},
    };
    for (const auto& c : cases) {
        for (const std::size_t readers : {std::size_t{0}, std::size_t{2}}) {
            ConversionRequest request;
            request.files = {folder.write("a.csv", c.table), folder.write("b.csv", c.table)};
            request.column_count = 3;
            request.identifier_position = 0;
            request.value_position = 2;
            request.separators = c.separators;
            request.reading_threads = readers;
            const auto m = convert_files(request, observer);
            // "B " stands before the comma: its space pads it.
            EXPECT_EQ(row_text(m, 0), "Sample|ID|Ker_atin|B|C| ") << c.table;
            EXPECT_EQ(row_text(m, 2), "b.csv|2|1,5|2,25| |4") << c.table;
        }
    }
}

TEST_F(Conversion, ColumnsChosenByNameAreFoundInEachTablesOwnHeader) {
    // Two columns added in the middle of the second table and the order
    // changed in the third: the names still find the values.
    ConversionRequest request = request_for(
        {"Protein ID,score,amount\nA,9,1\n", "x,y,amount,Protein ID\n,,2,B\n", "amount,score,Protein ID\n3,7,A\n"},
        "f");
    request.column_count = 3;
    request.identifier_position = 0;
    request.value_position = 2;
    request.identifier_name = "Protein_ID";
    request.value_name = "amount";
    for (const std::size_t readers : {std::size_t{0}, std::size_t{2}}) {
        request.reading_threads = readers;
        const auto m = convert_files(request, observer);
        EXPECT_EQ(row_text(m, 0), "Sample|ID|A|B");
        EXPECT_EQ(row_text(m, 1), "f1.csv|1|1|0");
        EXPECT_EQ(row_text(m, 2), "f2.csv|2|0|2");
        EXPECT_EQ(row_text(m, 3), "f3.csv|3|3|0");
    }
    EXPECT_TRUE(without_repeats(observer.messages).empty()) << observer.messages.front();

    // A table without the name stops the conversion, naming its columns;
    // one without records is only empty.
    request.files = {request.files[0], folder.write("g.csv", "Protein ID,score\nA,1\n")};
    try {
        convert_files(request, observer);
        ADD_FAILURE() << "a missing column was not told";
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()), request.files[1] + ": no column amount (its columns: Protein_ID, score)");
    }
    request.files[1] = folder.write("h.csv", "Protein ID,score\n");
    EXPECT_EQ(row_text(convert_files(request, observer), 2), "h.csv|2|0");
}

TEST_F(Conversion, AColumnKeptByPositionIsNamedWhenItsNameDiffers) {
    const auto m = convert({"name,value\nA,1\n", "name,amount\nA,2\n", "name,value\nA,3\n", "name,amount\n"});
    EXPECT_EQ(row_text(m, 2), "f2.csv|2|2") << "#1 keeps its place";
    const auto path = [&](const char* name) { return (folder.path() / name).string(); };
    EXPECT_EQ(
        observer.messages,
        (std::vector<std::string>{
            path("f2.csv") + ": column #1 is \"amount\" here, but \"value\" in the first table " + path("f1.csv"),
            "File f4.csv is empty.",
            path("f4.csv") + ": column #1 is \"amount\" here, but \"value\" in the first table " + path("f1.csv")}));
}

TEST_F(Conversion, ValueColumnsThatHoldNoNumbersAreToldOncePerTable) {
    convert({"name,value\nA,x y\nB,n/a\nC,1.5\nD,\n",  // two of the three values are text
             "name,value\nA,\nB,\n",                   // no value at all
             "name,value\nA,x\nB,1\n",                 // half: no warning
             "name,value\n,1\n,2\nC,3\n"});            // identifiers missing
    const auto path = [&](const char* name) { return (folder.path() / name).string(); };
    EXPECT_EQ(observer.messages,
              (std::vector<std::string>{
                  path("f1.csv") + ": 66 % of the values (2 of 3) do not read as numbers, e.g. \"x_y\"",
                  path("f2.csv") + ": the value column is empty in every record",
                  path("f4.csv") + ": 2 records have an empty identifier; their values go to the column with the "
                                   "empty header",
                  repeated_identifiers_message(path("f4.csv"), 1, " ", std::nullopt, "--combine")}));
}

TEST_F(Conversion, TheHeaderMayStandBelowAPreamble) {
    ConversionRequest request = request_for({"# exported by a program\n# on a day\nname,value\nA,1\n",
                                             "# only a preamble\n", "a,b\nc,d\nvalue,name\n2,B\n"},
                                            "f");
    request.column_count = 2;
    request.identifier_name = "name";
    request.value_name = "value";
    request.header_line = 3;
    const auto m = convert_files(request, observer);
    EXPECT_EQ(row_text(m, 0), "Sample|ID|A|B");
    EXPECT_EQ(row_text(m, 1), "f1.csv|1|1|0");
    EXPECT_EQ(row_text(m, 2), "f2.csv|2|0|0");
    EXPECT_EQ(row_text(m, 3), "f3.csv|3|0|2");
    EXPECT_EQ(observer.messages, std::vector<std::string>{"File f2.csv is empty."});
}

TEST(MemoryLimit, FollowsTheAddressSpaceLimitOfTheProcess) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{3u << 30, 3u << 30};
        const bool ok = ::setrlimit(RLIMIT_AS, &limit) == 0 && process_memory_limit() <= (3u << 30);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(process_memory_limit(), 0u);
}

// Records of a sample that name one identifier again, in every mode: the
// values read with the decimal comma they were given; a cell without numbers
// keeps the last text; a cell of one record keeps its text as it stands.
TEST_F(Conversion, RepeatedIdentifiersAreKeptOrCombinedAsAsked) {
    const std::vector<std::string> tables = {
        "name,value\nP1,1.5\np1,2\nP2,x\nP2,y\nP3,0.1\nP3,0.2\nP4,4\nP4,n/a\nP5,1e21\nP5,0\nP6,7.50\n",
        "name,value\nP1,5\n"};
    const struct {
        Combining combining;
        const char* first_row;
    } cases[] = {
        {Combining::last, "f1.csv|1|2|y|0,2|n/a|0|7,50"},
        {Combining::first, "f1.csv|1|1,5|x|0,1|4|1e21|7,50"},
        {Combining::sum, "f1.csv|1|3,5|y|0,30000000000000004|4|1000000000000000000000|7,50"},
        {Combining::mean, "f1.csv|1|1,75|y|0,15000000000000002|4|500000000000000000000|7,50"},
        {Combining::min, "f1.csv|1|1,5|y|0,1|4|0|7,50"},
        {Combining::max, "f1.csv|1|2|y|0,2|4|1000000000000000000000|7,50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(combining_text(c.combining)));
        ConversionRequest request = request_for(tables, "f");
        request.column_count = 2;
        request.value_position = 1;
        request.combining = c.combining;
        observer.messages.clear();
        const auto m = convert_files(request, observer);
        EXPECT_EQ(row_text(m, 0), "Sample|ID|P1|P2|P3|P4|P5|P6");
        EXPECT_EQ(row_text(m, 1), c.first_row);
        EXPECT_EQ(row_text(m, 2), "f2.csv|2|5|0|0|0|0|0");
        const std::string warning = request.files[0] +
                                    ": 5 identifiers occur in several records, the first \"P1\"; the last value "
                                    "was kept; --combine chooses";
        const bool warned =
            std::find(observer.messages.begin(), observer.messages.end(), warning) != observer.messages.end();
        EXPECT_EQ(warned, c.combining == Combining::last) << ::testing::PrintToString(observer.messages);
        EXPECT_EQ(std::count_if(observer.messages.begin(), observer.messages.end(),
                                [](const std::string& m) { return m.find("several records") != std::string::npos; }),
                  c.combining == Combining::last ? 1 : 0);
    }
}

TEST_F(Conversion, ARequestWithoutHintsWarnsWithoutNamingAChoice) {
    // The core knows no front end's words: the warning ends where the hint would follow.
    ConversionRequest request;
    request.files = {folder.write("f1.csv", "n,v\nP1,1\nP1,2\n")};
    request.column_count = 2;
    request.value_position = 1;
    const auto m = convert_files(request, observer);
    EXPECT_EQ(row_text(m, 1), "f1.csv|1|2");
    EXPECT_EQ(observer.messages,
              (std::vector<std::string>{request.files[0] + ": 1 identifier occurs in several records, the first "
                                                           "\"P1\"; the last value was kept"}));
}

TEST_F(SampleColumn, RepeatedRecordsCombineAlikeWholeOrInPieces) {
    // Records (s{i%3}, P{i%5}, i): s0's P0 holds 0, 15, ..., 585 (40 records,
    // 15 * (0 + ... + 39) = 11700), and 0.5 more from the second table.
    std::string long_table = "run,protein,amount\n";
    for (int i = 0; i < 600; ++i)
        long_table += "s" + std::to_string(i % 3) + ",P" + std::to_string(i % 5) + "," + std::to_string(i) + "\n";
    const std::vector<std::string> tables = {long_table, "run,protein,amount\ns0,p0,0.5\n"};
    for (const Combining combining : {Combining::sum, Combining::mean, Combining::last}) {
        SCOPED_TRACE(std::string(combining_text(combining)));
        std::vector<OutputMatrix> results;
        std::vector<std::vector<std::string>> told;
        for (const std::uint64_t piece_bytes : {std::uint64_t{0}, std::uint64_t{64}}) {
            ConversionRequest request = testing::run_protein_amount(request_for(tables, "t").files);
            request.hints = testing::batch_tool_hints();
            request.piece_bytes = piece_bytes;
            request.reading_threads = 2;
            request.combining = combining;
            observer.messages.clear();
            results.push_back(convert_files(request, observer));
            told.push_back(observer.messages);
        }
        EXPECT_EQ(results[0].column_count(), results[1].column_count());
        for (std::size_t r = 0; r < results[0].row_count(); ++r)
            EXPECT_EQ(row_text(results[0], r), row_text(results[1], r));
        EXPECT_EQ(told[0], told[1]);
        const std::string s0_p0(results[1].cell(kFirstIdentifierColumn, 1));
        if (combining == Combining::sum) {
            EXPECT_EQ(s0_p0, "11700,5");
        }
        // s0's P3 holds 3, 18, ..., 588: 40 * 3 + 11700 = 11820, a mean of 295.5.
        const std::string s0_p3(results[1].cell(kFirstIdentifierColumn + 3, 1));
        if (combining == Combining::sum) {
            EXPECT_EQ(s0_p3, "11820");
        }
        if (combining == Combining::mean) {
            EXPECT_EQ(s0_p3, "295,5");
        }
        if (combining == Combining::last) {
            EXPECT_EQ(s0_p0, "0,5");
            ASSERT_EQ(told[1].size(), 1u) << ::testing::PrintToString(told[1]);
            EXPECT_NE(told[1][0].find(": 15 identifiers occur in several records of a sample, the first \"P0\" in "
                                      "\"s0\"; the last value was kept; --combine chooses"),
                      std::string::npos)
                << told[1][0];
        }
    }
}

TEST_F(SampleColumn, ACellFirstWrittenAfterItsRowsFirstRepeatIsFoundAgain) {
    // s repeats A before it names B and C, which come after t's D: each is
    // then repeated, and its own cell must take the repeat.
    const std::string table = "run,protein,amount\ns,A,1\ns,A,2\ns,B,3\nt,D,9\ns,C,4\ns,B,5\ns,C,6\n";
    const struct {
        Combining combining;
        const char* s_row;
        bool warned;
    } cases[] = {
        {Combining::last, "s|1|2|5|0|6", true},
        {Combining::first, "s|1|1|3|0|4", false},
        {Combining::sum, "s|1|3|8|0|10", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(combining_text(c.combining)));
        ConversionRequest request = testing::run_protein_amount(request_for({table}, "t").files);
        request.hints = testing::batch_tool_hints();
        request.combining = c.combining;
        observer.messages.clear();
        const OutputMatrix m = convert_files(request, observer);
        ASSERT_EQ(m.row_count(), 3u);
        EXPECT_EQ(row_text(m, 0), "Sample|ID|A|B|D|C");
        EXPECT_EQ(row_text(m, 1), c.s_row);
        EXPECT_EQ(row_text(m, 2), "t|2|0|0|9|0");
        const std::string t1 = (folder.path() / "t1.csv").string();
        EXPECT_EQ(observer.messages,
                  c.warned ? std::vector<std::string>{repeated_identifiers_message(t1, 3, "A", "s", "--combine")}
                           : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace tabulome
