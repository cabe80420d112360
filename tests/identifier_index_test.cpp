#include <gtest/gtest.h>

#include <string>

#include "core/identifier_index.h"

namespace tabulome {
namespace {

std::string upper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

TEST(IdentifierIndex, NumbersInOrderOfFirstAppearanceUnderTheFolding) {
    IdentifierIndex index;
    // Enough identifiers to make the table grow several times; long ones to
    // go through the word-wise hash, short ones for its tail.
    for (int i = 0; i < 5000; ++i) {
        const std::string id = (i % 2 ? "keratin-type-" : "k") + std::to_string(i);
        ASSERT_EQ(index.find_or_add(id), static_cast<std::size_t>(i));
    }
    EXPECT_EQ(index.size(), 5000u);
    for (int i = 0; i < 5000; i += 7) {
        const std::string id = (i % 2 ? "keratin-type-" : "k") + std::to_string(i);
        EXPECT_EQ(index.find_or_add(upper(id)), static_cast<std::size_t>(i)) << id;
    }
    EXPECT_EQ(index.size(), 5000u);
    EXPECT_EQ(index.identifier(3), "keratin-type-3");  // the form first met

    EXPECT_EQ(index.find_or_add("\xC3\xA9tat"), 5000u);
    EXPECT_EQ(index.find_or_add("\xC3\x89TAT"), 5001u);  // accented letters do not fold
    EXPECT_EQ(index.find_or_add("[a]"), 5002u);
    EXPECT_EQ(index.find_or_add("{A}"), 5003u);  // neighbours of the letters are not letters
    EXPECT_EQ(index.find_or_add(""), 5004u);
    EXPECT_EQ(index.find_or_add(" "), 5005u);
    EXPECT_EQ(index.find_or_add(""), 5004u);
}

TEST(IdentifierIndex, FoldedHashIgnoresOnlyTheCaseOfAToZ) {
    EXPECT_EQ(folded_hash("Protein.Name_42"), folded_hash("PROTEIN.NAME_42"));
    EXPECT_EQ(folded_hash("abcdefghijklmnopqrstuvwxyz"), folded_hash("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    EXPECT_NE(folded_hash("@"), folded_hash("`"));                         // 0x40 and 0x60 differ by the case bit only
    EXPECT_NE(folded_hash("a"), folded_hash(std::string_view("a\0", 2)));  // the tail is zero-padded
}

}  // namespace
}  // namespace tabulome
