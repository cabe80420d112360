#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_error.h"
#include "core/text/record_splitting.h"
#include "input_models.h"
#include "test_support.h"

namespace tabulome {
namespace {

using Fields = std::vector<std::string>;

TEST(SplitRecord, FieldRule) {
    const struct {
        std::string line;
        Fields fields;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a", ""}},            // a trailing comma gives an empty last field
        {"a, ", {"a"}},               // but not when blanks follow it
        {"a b\tc", {"a", "b", "c"}},  // blanks separate fields
        {"a   b", {"a", "b"}},        // a run of blanks counts once
        {"  a , b  ", {"a", "b"}},
        {"a\x01"
         "b",
         {"a", "b"}},  // codes 1 to 32 are blanks
        {"\"Keratin, type I\",12", {"Keratin, type I", "12"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"\",x", {"", "x"}},
        {"\"open field, to the end", {"open field, to the end"}},
        {"\"ab\"cd,e", {"ab", "cd", "e"}},  // text after a closing quote starts a field
        {"a\"b,c", {"a\"b", "c"}},          // a quote inside an unquoted field is ordinary
        {"", {}},
        {"   ", {}},
        {",", {"", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_record(c.line), c.fields) << c.line;
}

// The field rule written plainly, character by character, to check the fast
// splitter (which scans eight bytes at a time) against. With spaces as text,
// the line is first prepared as the models prepare it (padding dropped, the
// other spaces as "_").
Fields reference_split(std::string line, bool spaces_to_underscores) {
    if (spaces_to_underscores) line = fuzz::model_prepared_line(line);
    auto blank = [](char ch) { return ch >= 1 && ch <= 32; };
    Fields fields;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n && blank(line[i])) ++i;
    while (i < n) {
        std::string field;
        if (line[i] == '"') {
            ++i;
            while (i < n) {
                if (line[i] == '"' && i + 1 < n && line[i + 1] == '"') {
                    field += '"';
                    i += 2;
                } else if (line[i] == '"') {
                    ++i;
                    break;
                } else {
                    field += line[i++];
                }
            }
        } else {
            while (i < n && !blank(line[i]) && line[i] != ',') field += line[i++];
        }
        fields.push_back(field);
        while (i < n && blank(line[i])) ++i;
        if (i < n && line[i] == ',') {
            if (i == n - 1) fields.emplace_back();
            ++i;
            while (i < n && blank(line[i])) ++i;
        }
    }
    return fields;
}

TEST(SplitRecord, AgreesWithThePlainRuleOnLongAndOddLines) {
    // Runs of ordinary characters longer than eight bytes, with every kind of
    // special character at every offset.
    // "!", "+" and NUL stand below "-" as the field ends do, but are text.
    const std::string alphabet[] = {
        "a", "b", " ", ",", "\"", "\t", "\x01", "_", "\xC3\xA9", "!", "~", "\x7F", "\xFF", "+", std::string(1, '\0')};
    const std::size_t kinds = std::size(alphabet);
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        const std::size_t length = next() % 40;
        for (std::size_t k = 0; k < length; ++k) {
            // Mostly ordinary letters, so that long runs occur.
            const auto pick = next() % 30;
            line += pick < 18 ? alphabet[pick % 2] : alphabet[next() % kinds];
        }
        for (const bool spaces : {false, true}) {
            std::string copy = line;
            std::vector<std::string_view> views;
            split_record_in_place(copy, views, SIZE_MAX, spaces);
            const Fields fast(views.begin(), views.end());
            ASSERT_EQ(fast, reference_split(line, spaces)) << ::testing::PrintToString(line) << " spaces " << spaces;

            // Fields passed over keep their places, empty; the others are
            // split as before, whatever was passed over ahead of them.
            const std::uint64_t passed_over = next() | std::uint64_t{next()} << 16;
            copy = line;
            split_record_in_place(copy, views, SIZE_MAX, spaces, passed_over);
            ASSERT_EQ(views.size(), fast.size()) << ::testing::PrintToString(line);
            for (std::size_t f = 0; f < views.size(); ++f)
                ASSERT_EQ(views[f], (passed_over >> f & 1) ? std::string() : fast[f])
                    << ::testing::PrintToString(line) << " field " << f << " spaces " << spaces;
        }
    }
}

TEST(SplitRecord, PaddingIsNoContent) {
    const struct {
        std::string line;
        Fields fields;
    } cases[] = {
        {"     0", {"0"}},                                // padding at the line's start
        {"a,b   ", {"a", "b"}},                           // and at its end
        {"a  ,  b,c", {"a", "b", "c"}},                   // next to the comma
        {"Heat shock 70 , 12", {"Heat_shock_70", "12"}},  // inner spaces stay, as "_"
        {"a,   ", {"a", ""}},                             // a comma with only padding after it ends the line
        {"a \t b", {"a_", "_b"}},                         // spaces next to a blank are no padding
        {"\" a \" , x", {"_a_", "x"}},                    // between quotes they stay
        {"\"a, b\", c", {"a,_b", "c"}},                   // the comma inside quotes is no delimiter
        {"\"open , end  ", {"open_,_end__"}},             // an open quote to the end keeps its spaces
        {"x\"y, z", {"x\"y", "_z"}},                      // an odd count of quotes before the space
        {"x\"y\" , z", {"x\"y\"", "z"}},                  // an even one
        {"   ", {}},
        {" , ", {"", ""}},
    };
    for (const auto& c : cases) {
        std::string copy = c.line;
        std::vector<std::string_view> views;
        split_record_in_place(copy, views, SIZE_MAX, true);
        EXPECT_EQ(Fields(views.begin(), views.end()), c.fields) << c.line;
    }
}

TEST(SplitRecord, StopsAfterTheFieldsAskedFor) {
    std::string line = "\"a\"\"b\",c,d,e";
    std::vector<std::string_view> fields;
    split_record_in_place(line, fields, 2);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0], "a\"b");
    EXPECT_EQ(fields[1], "c");
}

SeparatorOptions with_separator(std::string separator) {
    SeparatorOptions options;
    options.use_column_separator = true;
    options.diff_separator = std::move(separator);
    return options;
}

TEST(HeaderListing, NamesUnderTheSeparatorOptions) {
    SeparatorOptions replacing = with_separator(";");
    replacing.replace_header_commas = true;
    SeparatorOptions commas_only;
    commas_only.replace_header_commas = true;
    const struct {
        std::string line;
        SeparatorOptions options;
        Fields names;
    } cases[] = {
        {"protein.Entry,protein.name,protein.fmolOnColumn",
         {},
         {"protein.Entry", "protein.name", "protein.fmolOnColumn"}},
        {"protein.Entry;protein.name", {}, {"protein.Entry;protein.name"}},
        {"a b,c", {}, {"a_b", "c"}},  // a header line is prepared as a record line
        {"Protein ID\tRazor Spectral Count", {}, {"Protein_ID", "Razor_Spectral_Count"}},
        {" Protein ID ;  Razor Spectral Count ", with_separator(";"), {"Protein_ID", "Razor_Spectral_Count"}},
        {"x,1;y", with_separator(";"), {"x", "1", "y"}},
        {"x,1;y", replacing, {"x.1", "y"}},
        {"a,b,c", commas_only, {"a.b.c"}},  // with commas as separators it joins the header
        {"a\tb\t\tc", {}, {"a", "b", "c"}},
        {"a\tb\t\tc", with_separator("\t"), {"a", "b", "", "c"}},
        {"", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(list_header_names(c.line, c.options), c.names) << c.line;
}

Fields split_cells(const std::string& line, const SeparatorOptions& options, std::size_t columns) {
    RecordSplitter splitter(options, columns);
    std::string copy = line;
    const auto cells = splitter.split(copy);
    return {cells.begin(), cells.end()};
}

TEST(RecordSplitter, PreparesRecordLines) {
    const struct {
        std::string line;
        SeparatorOptions options;
        std::size_t columns;
        Fields cells;
    } cases[] = {
        {"a b,c", {}, 5, {"a_b", "c"}},                                        // spaces stay inside a record's field
        {"  P1 ;     0 ; 1.5  ", with_separator(";"), 5, {"P1", "0", "1.5"}},  // padding at the separator
        {"\" P1 \";\" 0\"", with_separator(";"), 5, {"_P1_", "_0"}},
        {"a,,b", {}, 5, {"a", " ", "b"}},  // an empty field keeps its place as " "
        {"x,1;y", with_separator(";"), 5, {"x,1", "y"}},
        {"a,b c;d", with_separator(""), 5, {"a,b_c;d"}},  // an empty separator replaces nothing
        {"a\tb\t\tc", {}, 5, {"a", "b", "c"}},
        {"a\tb\t\tc", with_separator("\t"), 5, {"a", "b", " ", "c"}},
        {"\"Keratin, type I\",12", {}, 5, {"Keratin,_type_I", "12"}},
        {"a,b,c,d", {}, 2, {"a", "b"}},  // fields beyond the buffer's width are dropped
        {"", {}, 3, {}},
        {"p;\"q;r\",s", with_separator(";"), 5, {"p", "q,r", ",s"}},  // text after the closing quote is a new field
    };
    for (const auto& c : cases) EXPECT_EQ(split_cells(c.line, c.options, c.columns), c.cells) << c.line;
}

TEST(HeaderListing, ReadsTheFirstLineOfAFile) {
    testing::TempFolder folder;
    const std::string file = folder.write("t.csv", "\xEF\xBB\xBFprotein.name,prot\xC3\xA9in\r,x\r\nA,1\r\n");
    EXPECT_EQ(read_header_names(file, {}), (Fields{"protein.name", "prot\xC3\xA9in", "x"}));
    EXPECT_EQ(read_header_names(folder.write("e.csv", ""), {}), Fields{});
    EXPECT_THROW(read_header_names((folder.path() / "none.csv").string(), {}), FileError);
}

TEST(ReplaceAll, LeftToRightWithoutRescanning) {
    std::string text = "aaa";
    replace_all(text, "a", "aa");
    EXPECT_EQ(text, "aaaaaa");
    text = "abab";
    replace_all(text, "ab", "b");
    EXPECT_EQ(text, "bb");
    text = "x";
    replace_all(text, "", "y");
    EXPECT_EQ(text, "x");
}

}  // namespace
}  // namespace tabulome
