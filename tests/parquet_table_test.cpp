// The Parquet reader over files written by DuckDB (tests/data, made by
// make_parquet_fixtures.mjs there) and over files the tests build with their
// own minimal writer (parquet_writer.h): every codec, page version and
// encoding, nulls, row groups, nested columns refused and damaged files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/file_error.h"
#include "core/parquet/parquet_table.h"
#include "parquet_writer.h"
#include "test_support.h"

namespace tabulome {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using testing::le32;
using testing::le64;
using testing::plain_texts;
using testing::TestChunk;
using testing::TestColumn;
using testing::TestPage;
using testing::TestRowGroup;

const std::filesystem::path kData = TABULOME_TEST_DATA;

Rows read_all(const ParquetTable& table, const std::vector<std::size_t>& columns) {
    Rows rows;
    for (std::size_t g = 0; g < table.row_group_count(); ++g)
        table.read_row_group(g, columns, [&](std::span<const std::string_view> texts) {
            rows.emplace_back(texts.begin(), texts.end());
        });
    return rows;
}

// The records of make_parquet_fixtures.mjs's table t, as text: FLOAT and
// DOUBLE shortest in their own type, decimals with all their scale's digits,
// UINTEGER unsigned, nulls empty.
const Rows kTypesRows = {
    {"P1", "1", "10000000000", "128010.65", "0.1", "true", "12.34", "-1.500", "123456789012345678901234.5678",
     "4000000000"},
    {"P2", "-2", "-1", "-0.5", "1e+300", "false", "-0.05", "0.001", "-0.0001", "0"},
    {"P1", "", "", "", "", "", "", "", "", ""},
    {"Q \xC3\xA4", "2147483647", "9223372036854775807", "3.4028235e+38", "5e-324", "true", "0.00", "0.000", "0.0000",
     "1"},
    {"", "-2147483648", "-9223372036854775808", "1e-45", "-2.5", "false", "9999999.99", "123.456", "1.0000", "2"},
    {"", "7", "7", "1", "100", "true", "1.00", "1.000", "1.0000", "3"},
    {"P2", "8", "8", "16777216", "0.30000000000000004", "", "-1.00", "-1.000", "-1.0000", "4"},
};

TEST(ParquetTable, EveryCodecAndPageVersionGivesTheSameTexts) {
    for (const char* name : {"types_uncompressed_v1", "types_snappy_v1", "types_gzip_v1", "types_zstd_v1",
                             "types_lz4_raw_v1", "types_uncompressed_v2", "types_snappy_v2", "types_zstd_v2"}) {
        SCOPED_TRACE(name);
        const std::string path = (kData / (std::string(name) + ".parquet")).string();
        EXPECT_TRUE(ParquetTable::looks_like_parquet(path));
        const ParquetTable table(path);
        EXPECT_EQ(table.column_names(), (std::vector<std::string>{"id", "i32", "i64", "f", "d", "b", "dec9", "dec18",
                                                                  "dec30", "u32", "list", "rec"}));
        EXPECT_EQ(table.row_group_count(), 1u);
        EXPECT_EQ(table.row_count(), 7u);
        EXPECT_EQ(read_all(table, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), kTypesRows);
        // Chosen in another order, one of them twice.
        Rows chosen;
        for (const auto& row : kTypesRows) chosen.push_back({row[3], row[0], row[3]});
        EXPECT_EQ(read_all(table, {3, 0, 3}), chosen);
    }
}

TEST(ParquetTable, NestedColumnsAreListedButRefusedByName) {
    const std::string path = (kData / "types_zstd_v1.parquet").string();
    const ParquetTable table(path);
    for (const std::size_t column : {10u, 11u}) {
        const std::string name = table.column_names()[column];
        try {
            const std::size_t chosen[] = {0, column};
            table.read_row_group(0, chosen, [](auto) { FAIL() << "a record of a nested column"; });
            ADD_FAILURE() << name << " was read";
        } catch (const FileError& e) {
            EXPECT_EQ(e.path(), path);
            EXPECT_NE(std::string(e.what()).find("\"" + name + "\" is a nested, list or map column"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_NO_THROW(table.check_choosable(9));
}

// 3000 records in row groups of 2048 and 952: a dictionary-encoded column (40
// texts), a plain one, integers and a nullable decimal of scale 1; as DuckDB
// writes them in pages v1 (PLAIN_DICTIONARY) and v2 (RLE_DICTIONARY, delta
// encodings).
std::vector<std::string> many_records_row(std::size_t i) {
    const std::string half = i % 3 == 0 ? "" : std::to_string(i / 2) + (i % 2 ? ".5" : ".0");
    return {"G" + std::to_string(i % 40), "U" + std::to_string(i), std::to_string(i), half};
}

TEST(ParquetTable, DictionaryAndDeltaEncodedPages) {
    for (const char* name : {"many_records", "many_records_v2"}) {
        SCOPED_TRACE(name);
        const ParquetTable table((kData / (std::string(name) + ".parquet")).string());
        ASSERT_EQ(table.column_names(), (std::vector<std::string>{"grp", "uniq", "n", "half"}));
        ASSERT_EQ(table.row_group_count(), 2u);
        EXPECT_EQ(table.row_group_rows(0), 2048u);
        const Rows rows = read_all(table, {0, 1, 2, 3});
        ASSERT_EQ(rows.size(), 3000u);
        for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], many_records_row(i)) << "record " << i;
    }
}

// Built by the tests' own writer: an empty row group whose offsets point
// nowhere, then a group whose text column has a dictionary page, a page of
// dictionary indexes and a plain page after it (the dictionary spilled), and a
// nullable INT64 column.
std::string spilling_file(std::int64_t lying_page_size = -1) {
    const std::vector<TestColumn> columns{{"name", 6, 0, 0}, {"amount", 2, 1}};
    TestRowGroup empty{0, {{{}, 123456789}, {{}, -5}}};
    TestPage dictionary{2, 0, 2, plain_texts({"A", "B"})};
    // Bit width 1, one bit-packed group (header 3) of indexes 0, 1, 1.
    TestPage indexes{0, 8, 3, std::string("\x01\x03\x06", 3)};
    TestPage plain{0, 0, 1, plain_texts({"C"})};
    // Definition levels 1, 0, 1, 1 (one bit-packed group: 0b1101), then 5, -7, 0.
    TestPage amounts{0, 0, 4, le32(2) + std::string("\x03\x0D", 2) + le64(5) + le64(-7) + le64(0), lying_page_size};
    TestRowGroup full{4, {{{dictionary, indexes, plain}}, {{amounts}}}};
    return testing::parquet_file(columns, {empty, full, empty});
}

TEST(ParquetTable, EmptyRowGroupsAndADictionarySpillingToPlainPages) {
    testing::TempFolder folder;
    const ParquetTable table(folder.write("report.parquet", spilling_file()));
    EXPECT_EQ(table.row_group_count(), 3u);
    EXPECT_EQ(table.row_count(), 4u);
    EXPECT_EQ(read_all(table, {0, 1}), (Rows{{"A", "5"}, {"B", ""}, {"B", "-7"}, {"C", "0"}}));
}

// Only the chosen columns' pages are read: a column whose page header lies
// about its size does not hinder reading the others.
TEST(ParquetTable, OnlyTheChosenColumnsAreRead) {
    testing::TempFolder folder;
    const ParquetTable table(folder.write("report.parquet", spilling_file(1 << 20)));
    EXPECT_EQ(read_all(table, {0}), (Rows{{"A"}, {"B"}, {"B"}, {"C"}}));
    EXPECT_THROW(read_all(table, {0, 1}), FileError);
}

TEST(ParquetTable, TwoThreadsReadRowGroupsAtOnce) {
    const ParquetTable table((kData / "many_records_v2.parquet").string());
    Rows first, last;
    const std::size_t columns[] = {0, 1, 2, 3};
    auto read = [&](std::size_t group, Rows& rows) {
        for (int pass = 0; pass < 20; ++pass) {
            rows.clear();
            table.read_row_group(group, columns,
                                 [&](std::span<const std::string_view> t) { rows.emplace_back(t.begin(), t.end()); });
        }
    };
    std::thread other(read, 1, std::ref(last));
    read(0, first);
    other.join();
    ASSERT_EQ(first.size(), 2048u);
    ASSERT_EQ(last.size(), 952u);
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], many_records_row(i));
    for (std::size_t i = 0; i < last.size(); ++i) ASSERT_EQ(last[i], many_records_row(2048 + i));
}

// One set of buffers read through row groups of falling size, an empty one
// and back: a smaller dictionary after a larger one, plain pages after
// dictionary pages, and nothing left over from an earlier group.
TEST(ParquetTable, BuffersKeptFromRowGroupToRowGroup) {
    const std::vector<TestColumn> columns{{"name", 6, 0, 0}, {"amount", 2, 0}};
    // Indexes 2, 0, 1, 2, 0 at bit width 2: one bit-packed group (header 3), 0b10'01'00'10 then 0.
    TestPage big_dictionary{2, 0, 3, plain_texts({"alpha", "beta", "gamma"})};
    TestPage big_indexes{0, 8, 5, std::string("\x02\x03\x92\x00", 4)};
    TestPage big_amounts{0, 0, 5, le64(100000) + le64(-2) + le64(3) + le64(40) + le64(5)};
    TestRowGroup big{5, {{{big_dictionary, big_indexes}}, {{big_amounts}}}};
    TestPage small_dictionary{2, 0, 1, plain_texts({"z"})};
    TestPage small_indexes{0, 8, 2, std::string("\x01\x03\x00", 3)};
    TestRowGroup small{2, {{{small_dictionary, small_indexes}}, {{TestPage{0, 0, 2, le64(7) + le64(-1)}}}}};
    TestRowGroup empty{0, {{{}, 123456789}, {{}, -5}}};
    TestRowGroup plain{1, {{{TestPage{0, 0, 1, plain_texts({"solo"})}}}, {{TestPage{0, 0, 1, le64(42)}}}}};
    testing::TempFolder folder;
    const ParquetTable table(
        folder.write("report.parquet", testing::parquet_file(columns, {big, small, empty, plain})));
    const std::vector<Rows> expected{
        {{"gamma", "100000"}, {"alpha", "-2"}, {"beta", "3"}, {"gamma", "40"}, {"alpha", "5"}},
        {{"z", "7"}, {"z", "-1"}},
        {},
        {{"solo", "42"}},
    };
    ParquetTable::ReadBuffers buffers;
    const std::size_t chosen[] = {0, 1};
    for (const std::size_t group : {0, 1, 2, 3, 3, 2, 1, 0, 2, 0}) {
        SCOPED_TRACE(group);
        Rows rows;
        table.read_row_group(
            group, chosen, [&](std::span<const std::string_view> t) { rows.emplace_back(t.begin(), t.end()); },
            &buffers);
        EXPECT_EQ(rows, expected[group]);
    }
}

// Damaged files are refused naming the table and what is wrong, at opening
// or at reading, never with a crash.
// Dictionary indexes of bit width 2: a run of five 2s, then 64 bit-packed
// indexes (eight groups, sixteen bytes) counting 0, 1, 2, 0, ...; `bad`
// (when below 64) of them is 3, past the three entries; `extra` values are
// claimed beyond the runs.
std::string indexed_file(std::size_t bad = 64, std::uint8_t repeated = 2, std::int64_t extra = 0) {
    std::string packed(16, '\0');
    for (std::size_t i = 0; i < 64; ++i)
        packed[i / 4] = static_cast<char>(packed[i / 4] | ((i == bad ? 3 : i % 3) << (2 * (i % 4))));
    const std::string body = std::string("\x02\x0A", 2) + static_cast<char>(repeated) + "\x11" + packed;
    const std::int64_t rows = 69 + extra;
    const TestPage dictionary{2, 0, 3, plain_texts({"A", "B", "C"})};
    const TestPage indexes{0, 8, rows, body};
    return testing::parquet_file({{"name", 6, 0, 0}}, {{rows, {{{dictionary, indexes}}}}});
}

TEST(ParquetTable, DictionaryIndexesRepeatedAndBitPacked) {
    testing::TempFolder folder;
    Rows expected(5, {"C"});
    for (std::size_t i = 0; i < 64; ++i) expected.push_back({std::string(1, static_cast<char>('A' + i % 3))});
    EXPECT_EQ(read_all(ParquetTable(folder.write("good.parquet", indexed_file())), {0}), expected);
    // An index past the dictionary, wherever it lies, fails as such, even
    // when the indexes also run short after it.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"repeated", indexed_file(64, 3), "a dictionary index points past its dictionary"},
        {"first bytes", indexed_file(2), "a dictionary index points past its dictionary"},
        {"last bytes", indexed_file(62), "a dictionary index points past its dictionary"},
        {"then short", indexed_file(2, 2, 1), "a dictionary index points past its dictionary"},
        {"short", indexed_file(64, 2, 1), "its levels or dictionary indexes run short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write(std::string(c.name) + ".parquet", c.bytes);
        try {
            read_all(ParquetTable(path), {0});
            ADD_FAILURE() << "read without complaint";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(ParquetTable, DamagedFilesAreRefusedWithTheirName) {
    testing::TempFolder folder;
    const std::string good = testing::read_bytes(kData / "types_gzip_v1.parquet");
    const std::string footer_size = good.substr(good.size() - 8, 4);
    std::string garbage_footer = good;
    for (std::size_t i = good.size() - 60; i < good.size() - 8; ++i) garbage_footer[i] = '\x99';
    std::string lying_footer = good;
    lying_footer.replace(good.size() - 8, 4, le32(1u << 30));
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "does not start and end with PAR1"},
        {"tail kept", good.substr(0, 4) + good.substr(good.size() - 200), "its footer claims"},
        {"wrong magic", "PAR2" + good.substr(4), "does not start and end with PAR1"},
        {"tiny", "PAR1PAR1", "too short"},
        {"footer size", lying_footer, "its footer claims 1073741824 bytes"},
        {"thrift garbage", garbage_footer, "its metadata is damaged"},
        {"page size", spilling_file(1 << 20), "claims 1048576 bytes, more than its column chunk holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write(std::string(c.name) + ".parquet", c.bytes);
        EXPECT_EQ(ParquetTable::looks_like_parquet(path), c.bytes.starts_with("PAR1") && c.bytes.ends_with("PAR1"));
        try {
            const ParquetTable table(path);
            std::vector<std::size_t> columns;
            for (std::size_t i = 0; i < table.column_names().size(); ++i) {
                try {
                    table.check_choosable(i);
                    columns.push_back(i);
                } catch (const FileError&) {}
            }
            read_all(table, columns);
            ADD_FAILURE() << "read without complaint";
        } catch (const FileError& e) {
            EXPECT_EQ(e.path(), path);
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // Every cut of a real file is refused or read, never a crash or another error.
    for (std::size_t size = 0; size < good.size(); size += 7) {
        const std::string path = folder.write("cut.parquet", good.substr(0, size) + good.substr(good.size() - 8));
        try {
            const ParquetTable table(path);
            read_all(table, {0, 1, 5, 8});
        } catch (const FileError&) {}
    }
}

}  // namespace
}  // namespace tabulome
