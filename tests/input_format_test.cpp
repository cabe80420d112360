// Tables as other programs ship them: packed by gzip or zstd, in UTF-16, and
// files of other kinds that are refused by what they are.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/file_error.h"
#include "core/text/text_file.h"
#include "packing.h"
#include "test_support.h"

namespace tabulome {
namespace {

using fuzz::gzip_member;
using fuzz::zstd_frame;

using namespace std::string_literals;

std::string utf16(std::u16string_view text, bool little_endian) {
    std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        out += little_endian ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

// The reason a read refuses the file with, or "" when it reads.
std::string refusal(const std::string& path) {
    try {
        read_text_file(path);
        return "";
    } catch (const FileError& e) {
        return e.what();
    }
}

const std::string kTable = "name,value\r\nHeat shock 70,1.5\r\nAlbumin \xC3\xA9,2\r\n";

TEST(PackedTables, AreUnpackedWhateverTheirName) {
    testing::TempFolder folder;
    // Two gzip members, as bgzip and concatenated files have; the cut lies
    // inside a record.
    const std::string two_members = gzip_member(kTable.substr(0, 20)) + gzip_member(kTable.substr(20));
    const std::string cases[] = {
        folder.write("two_members.csv", two_members), folder.write("table.zst", zstd_frame(kTable)),
        folder.write("frames.csv", zstd_frame(kTable.substr(0, 7)) + zstd_frame(kTable.substr(7)))};
    for (const std::string& path : cases) {
        EXPECT_EQ(read_text_file(path), kTable) << path;
        EXPECT_EQ(read_first_line(path), "name,value") << path;
    }
    // Larger than the first room the unpacking makes, so that it grows.
    std::string large;
    for (int i = 0; i < 20000; ++i) large += "P" + std::to_string(i) + "," + std::to_string(i) + ".25\n";
    EXPECT_EQ(read_text_file(folder.write("large.gz", gzip_member(large))), large);
    EXPECT_EQ(read_text_file(folder.write("large.zst", zstd_frame(large))), large);
}

TEST(PackedTables, ABrokenOrCutStreamNamesTheTableAndTheByte) {
    testing::TempFolder folder;
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "P" + std::to_string(i) + "," + std::to_string(i * 7) + "\n";
    const std::string gz = gzip_member(text);
    const std::string zst = zstd_frame(text);
    std::string damaged = gz;
    for (std::size_t i = 100; i < 140; ++i) damaged[i] = '\xFF';  // inside the deflate data
    const std::string broken = folder.write("broken.csv.gz", damaged);
    EXPECT_NE(refusal(broken).find(broken + ": its gzip stream is broken at byte "), std::string::npos)
        << refusal(broken);
    const struct {
        std::string name, bytes, message;
    } cut[] = {
        {"cut.csv.gz", gz.substr(0, gz.size() / 2),
         "its gzip stream ends early, at byte " + std::to_string(gz.size() / 2)},
        {"cut.csv.zst", zst.substr(0, zst.size() - 3),
         "its zstd stream ends early, at byte " + std::to_string(zst.size() - 3)},
    };
    for (const auto& c : cut) {
        const std::string path = folder.write(c.name, c.bytes);
        EXPECT_EQ(refusal(path), path + ": " + c.message + "; the file is cut short");
    }
}

TEST(Utf16Tables, AreDecodedInBothByteOrders) {
    testing::TempFolder folder;
    // é (U+00E9) and 𝛼 (U+1D6FC, a surrogate pair) in UTF-8 afterwards.
    const std::u16string text = u"name,value\r\nAlbumin \u00E9,2\r\nAlpha \U0001D6FC,3\r\n";
    const std::string expected = "name,value\r\nAlbumin \xC3\xA9,2\r\nAlpha \xF0\x9D\x9B\xBC,3\r\n";
    for (const bool little : {true, false}) {
        const std::string path = folder.write(little ? "le.csv" : "be.csv", utf16(text, little));
        EXPECT_EQ(read_text_file(path), expected) << path;
        EXPECT_EQ(read_first_line(path), "name,value") << path;
    }
    // Packed UTF-16, as a program on Windows may ship it.
    EXPECT_EQ(read_text_file(folder.write("le.csv.gz", gzip_member(utf16(text, true)))), expected);

    const std::string odd = folder.write("odd.csv", utf16(u"a,b", true) + "x");
    EXPECT_EQ(refusal(odd), odd + ": its UTF-16 text ends in half a character at byte 8");
    const std::string lone = folder.write("lone.csv", utf16(u"a,\xD800"
                                                            u"b",
                                                            true));
    EXPECT_EQ(refusal(lone), lone + ": its UTF-16 text holds a lone surrogate at byte 6");
}

TEST(ForeignFiles, AreRefusedByWhatTheyAre) {
    testing::TempFolder folder;
    const std::string workbook_part = "PK\x03\x04\x14\0\0\0\x08\0"s + std::string(20, '\0') + "xl/workbook.xml";
    const std::string ole_directory = "R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0\0\0W\0o\0r\0k\0b\0o\0o\0k\0"s;
    const struct {
        std::string name, bytes, message;
    } cases[] = {
        {"book.xlsx", workbook_part, " is an Excel workbook; save it as CSV or tab-separated text"},
        // The name does not matter: a workbook saved as .csv is still one.
        {"book.csv", workbook_part, " is an Excel workbook; save it as CSV or tab-separated text"},
        {"old.xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s + std::string(504, '\0') + ole_directory,
         " is an Excel workbook; save it as CSV or tab-separated text"},
        {"data.zip", "PK\x03\x04\x14\0\0\0\x08\0"s + std::string(20, '\0') + "report.tsv", " is a zip archive"},
        // Parquet begins and ends with PAR1: without its end it is cut short.
        {"report.parquet", "PAR1\x15\x04\x15\0"s, " is a Parquet file cut short (it does not end with PAR1)"},
        {"paper.csv", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", " is a PDF"},
        {"no_mark.csv", std::string("n\0a\0m\0e\0,\0v\0\r\0\n\0A\0,\0\x31\0", 22),
         " is UTF-16 text without a byte-order mark"},
        {"binary.csv", "a,b\n\x01\0\x02\x03 rest of a record\n"s, ": holds NUL bytes; it is not a text table"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.write(c.name, c.bytes);
        EXPECT_EQ(refusal(path), path + c.message) << c.name;
        try {
            read_first_line(path);
            ADD_FAILURE() << c.name << " gave a header";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), path + c.message) << c.name;
        }
    }
}

// A long table read in pieces on both cores, and the same table packed: one
// stream, unpacked and split, gives the same matrix.
TEST(PackedTables, ALongTableGivesTheMatrixOfItsPlainText) {
    testing::TempFolder folder;
    std::string text = "run,protein,amount\n";
    for (int i = 0; i < 4000; ++i)
        text += "R" + std::to_string(i % 7) + ",P" + std::to_string(i % 311) + "," + std::to_string(i) + ".5\n";
    class Quiet : public ProgressObserver {
        void information(std::string_view) override {}
    } observer;
    auto convert = [&](const std::string& path) {
        ConversionRequest request = testing::run_protein_amount({path});
        request.piece_bytes = 4096;  // the plain table goes in pieces
        return convert_files(request, observer);
    };
    const OutputMatrix plain = convert(folder.write("report.tsv", text));
    for (const std::string& packed :
         {folder.write("report.tsv.gz", gzip_member(text)), folder.write("report.tsv.zst", zstd_frame(text))}) {
        const OutputMatrix m = convert(packed);
        ASSERT_EQ(m.row_count(), 8u) << packed;  // the header row and R0 to R6
        ASSERT_EQ(m.column_count(), plain.column_count()) << packed;
        for (std::size_t r = 0; r < m.row_count(); ++r)
            EXPECT_EQ(testing::row_text(m, r), testing::row_text(plain, r)) << packed << " row " << r;
    }
}

}  // namespace
}  // namespace tabulome
