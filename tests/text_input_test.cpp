#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/table_reader.h"
#include "core/text/text_decoding.h"
#include "core/text/text_file.h"
#include "test_support.h"

namespace tabulome {
namespace {

using Lines = std::vector<std::string>;

TEST(LineReader, LineEndRules) {
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {""}},                    // an empty file is one empty line
        {"\n", {""}},                  // a final LF starts no further line
        {"a\nb", {"a", "b"}},          //
        {"a\nb\n", {"a", "b"}},        //
        {"a\n\n", {"a", ""}},          // but an empty last line counts
        {"a\r\nb\r\n", {"a", "b"}},    // CR before LF belongs to the line end
        {"a\rb\r\nc\r", {"ab", "c"}},  // any other CR is dropped
        {"\r\n\r\n", {"", ""}},        //
        {"x\n\ny", {"x", "", "y"}},    //
    };
    for (const auto& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << ::testing::PrintToString(c.text);
}

TEST(TextFile, CtrlZEndsTheFileAndDecodingFollowsTheBytes) {
    testing::TempFolder folder;
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"a,b\nc\x1A"
         "d,e\n",
         "a,b\nc"},
        {"\x1A"
         "anything",
         ""},
        {"Prot\xC3\xA9in\n", "Prot\xC3\xA9in\n"},                            // valid UTF-8 stays
        {"Prot\xE9in \x80\x9F\n", "Prot\xC3\xA9in \xE2\x82\xAC\xC5\xB8\n"},  // Windows-1252
        {"\xEF\xBB\xBFprotein.name,x\n", "protein.name,x\n"},                // byte-order mark dropped
        {"\x81", "\xC2\x81"},                                                // unassigned byte: same-numbered control
    };
    for (const auto& c : cases) {
        const std::string path = folder.write("t.csv", c.bytes);
        EXPECT_EQ(read_text_file(path), c.text) << ::testing::PrintToString(c.bytes);
    }
}

TEST(TextFile, UnreadableInputIsAClearErrorNamingTheFile) {
    testing::TempFolder folder;
    const std::string binary = folder.write("binary.csv", std::string("a,b\n\0\0\x01", 7));
    try {
        read_text_file(binary);
        FAIL() << "a file with NUL bytes was read as text";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), binary);
        EXPECT_NE(std::string(e.what()).find("NUL"), std::string::npos);
    }
    EXPECT_THROW(read_text_file((folder.path() / "missing.csv").string()), FileError);
    EXPECT_THROW(read_text_file(folder.path().string()), FileError);
    // A FIFO without a writer: refused at once, not waited on.
    const std::string fifo = (folder.path() / "fifo.csv").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        read_text_file(fifo);
        FAIL() << "a FIFO was read as a table";
    } catch (const FileError& e) {
        EXPECT_EQ(e.reason(), "not a regular file");
    }
}

TEST(TextFile, AReusedBufferReadsWhatAStringReads) {
    // One buffer through tables of growing and shrinking sizes, with every
    // decoding: each read must give exactly the text and the first byte that
    // is not UTF-8 of a fresh read into a string.
    testing::TempFolder folder;
    const std::string cases[] = {
        "a,b\nc\n",
        std::string(100000, 'x') + "\n",
        "",
        "\xEF\xBB\xBFname\n",
        "Prot\xE9in\n" + std::string(70000, 'y'),
        "a\x1A"
        "b",
        "\xEF\xBB\xBF",
    };
    TextBuffer buffer;
    for (const std::string& bytes : cases) {
        const std::string path = folder.write("t.csv", bytes);
        std::string expected;
        const std::size_t expected_bad = read_text_file(path, expected);
        EXPECT_EQ(read_text_file(path, buffer), expected_bad) << ::testing::PrintToString(bytes.substr(0, 20));
        EXPECT_EQ(buffer.view(), expected) << ::testing::PrintToString(bytes.substr(0, 20));
    }
    EXPECT_THROW(read_text_file(folder.write("b.csv", std::string("a\0", 2)), buffer), FileError);
}

TEST(TextFile, TheFirstLineIsTheOneOfTheWholeTextRead) {
    // The header is read from the first line alone when it is ASCII; the
    // rest of the file still decides a NUL byte's failure, a Ctrl+Z's end
    // and, for a header that is not ASCII, the decoding.
    testing::TempFolder folder;
    const std::string long_name(3u << 20, 'h');  // longer than one read
    const std::string cases[] = {
        "a,b\r\nc,d\n",
        "a,b",
        "a\x1A,b\nc\n",                                // Ctrl+Z inside the header
        "a,b\nc\x1A\0\0",                              // a NUL byte after the end counts for nothing
        "\xEF\xBB\xBFname,prot\xC3\xA9in\nA,1\n",      // UTF-8 with a byte-order mark
        "\xEF\xBB\xBFname,prot\xC3\xA9in\nA\xE9,1\n",  // the same header read as Windows-1252
        "prot\xE9in,x\n",
        "\n\n",
        long_name + ",b\r\nx\n",
    };
    for (const std::string& bytes : cases) {
        const std::string path = folder.write("t.csv", bytes);
        const std::string text = read_text_file(path);
        std::string expected = text.substr(0, text.find('\n'));
        std::erase(expected, '\r');
        EXPECT_EQ(read_first_line(path), expected) << ::testing::PrintToString(bytes.substr(0, 40));
    }
    EXPECT_EQ(read_first_line(folder.write("w.csv", "\xEF\xBB\xBFn\xC3\xA9,x\nA\xE9\n")),
              "\xC3\xAF\xC2\xBB\xC2\xBFn\xC3\x83\xC2\xA9,x");

    const std::string late_nul = folder.write("nul.csv", "a,b\n" + std::string(2u << 20, 'x') + std::string(1, '\0'));
    try {
        read_first_line(late_nul);
        FAIL() << "a table with a NUL byte gave a header";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), late_nul);
    }
    EXPECT_THROW(read_first_line(folder.path().string()), FileError);
}

// Another program puts a new version in place the usual way: written beside
// the table, then renamed over it.
void rename_new_version_over(const testing::TempFolder& folder, const std::string& path, const std::string& text) {
    const std::string fresh = folder.write("new-version.tmp", text);
    ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
}

std::string long_table(const std::string& run) {
    std::string text = "run,protein,amount\n";
    for (int i = 0; i < 200; ++i) text += run + ",P" + std::to_string(i) + "," + std::to_string(i) + "\n";
    return text;
}

TEST(TableReader, ATableThatChangesBetweenItsPiecesStopsTheReading) {
    // Read inline, one piece a call: each change comes between two pieces.
    // Without one descriptor for all pieces, the later pieces would read the
    // new version and the samples of both would mix without a word.
    testing::TempFolder folder;
    const std::string path = (folder.path() / "report.csv").string();
    const TableLayout layout{3, 1, 2, {}, 0, 64};
    const struct {
        const char* change;
        std::size_t after_parts;  // pieces read before the change
        std::function<void()> make;
    } cases[] = {
        {"none", 0, [] {}},
        {"renamed over after the first piece", 1, [&] { rename_new_version_over(folder, path, long_table("B")); }},
        {"renamed over before any piece", 0, [&] { rename_new_version_over(folder, path, long_table("B")); }},
        {"same size renamed over", 3, [&] { rename_new_version_over(folder, path, long_table("X")); }},
        {"appended to", 2, [&] { std::ofstream(path, std::ios::app) << "A,P9,9\n"; }},
        {"cut short", 1, [&] { std::filesystem::resize_file(path, 700); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        folder.write("report.csv", long_table("A"));
        const std::vector<std::string> files{path};
        TableReader reader(files, layout, false, 0);
        std::size_t records = 0, part = 0;
        try {
            for (;; ++part) {
                if (part == c.after_parts) c.make();
                const ParsedTable* table = reader.next();
                if (!table) break;
                for (std::size_t i = 0; i < table->records.size(); ++i) EXPECT_EQ(table->sample(i), "A");
                records += table->records.size();
            }
            EXPECT_STREQ(c.change, "none") << "the change went unnoticed";
            EXPECT_GT(part, 20u);
            EXPECT_EQ(records, 200u);
        } catch (const FileError& e) {
            EXPECT_STRNE(c.change, "none");
            EXPECT_EQ(std::string(e.what()), path + " changed while it was read");
        }
    }
}

TEST(TextFile, AWholeTableRenamedOverWhileReadIsAChange) {
    testing::TempFolder folder;
    const std::string path = folder.write("t.csv", "a,b\n1,2\n");
    const TableFile same(path);
    EXPECT_NO_THROW(same.check_unchanged());
    const TableFile file(path);
    std::string start(4, '\0');
    ASSERT_EQ(file.read_at(0, start.data(), 4), 4u);
    rename_new_version_over(folder, path, "a,b\n3,4\n");  // same size, a new file
    EXPECT_THROW(file.check_unchanged(), FileError);
    EXPECT_EQ(read_text_file(path), "a,b\n3,4\n") << "a version read through is taken";
}

TEST(TextDecoding, TheFirstByteThatIsNotUtf8IsFound) {
    const struct {
        std::string bytes;
        std::size_t offset;
    } cases[] = {
        {"plain", std::string::npos},
        {"Prot\xE9ine", 4},
        {"0123456789abcdef\xC3\xA9 then \xFF", 24},  // 16 + 2 + 6: past the ASCII fast path
        {"\xE2\x82", 0},                             // cut short at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(first_invalid_utf8(c.bytes), c.offset) << ::testing::PrintToString(c.bytes);
        std::string text = c.bytes;
        EXPECT_EQ(decode_input_text(text), c.offset);
        EXPECT_TRUE(is_valid_utf8(text));
    }
    EXPECT_EQ(decode_file_name("b\xE9_final_protein.csv"), "b\xC3\xA9_final_protein.csv");
}

TEST(TextDecoding, Utf8Validation) {
    EXPECT_TRUE(is_valid_utf8("plain ascii text that is longer than a word"));
    EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x98\x80 \xE2\x82\xAC"));
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(is_valid_utf8("abc\xE2\x82"));       // cut short
    EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // past U+10FFFF
}

}  // namespace
}  // namespace tabulome
