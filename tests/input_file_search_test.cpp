#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/input_file_search.h"
#include "test_support.h"

namespace tabulome {
namespace {

namespace fs = std::filesystem;

TEST(FilePattern, WildcardsOverTheWholeName) {
    const struct {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"x_final_protein.csv", "*final_protein.csv", true},
        {"z_FINAL_PROTEIN.CSV", "*final_protein.csv", true},
        {"final_protein.csv", "*final_protein.csv", true},  // "*" may match nothing
        {"x_final_protein.csv.bak", "*final_protein.csv", false},
        {"a.csv", "?.csv", true},
        {"ab.csv", "?.csv", false},
        {"\xC3\xA9.csv", "?.csv", true},  // "?" is one character, not one byte
        {"\xC3\x89.csv", "\xC3\xA9.csv", false},  // only a to z fold
        {"sample.csv", "SAMPLE.CSV", true},
        {"sample.csv", "sample", false},
        {"abcabd", "*ab?", true},
        {"anything", "*", true},
        {"", "*", true},
        {"a", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches_file_pattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(NaturalOrder, DigitsByValueTextFolded) {
    std::vector<std::string> names = {"s10", "S2", "s1", "s01", "b", "A", "s2", "s1a", "s001"};
    std::sort(names.begin(), names.end(), natural_less);
    // s001, s01 and s1 have the same value; their bytes order them.
    const std::vector<std::string> expected = {"A", "b", "s001", "s01", "s1", "s1a", "S2", "s2", "s10"};
    EXPECT_EQ(names, expected);
}

TEST(InputFileSearch, FilesBeforeSubfoldersDepthFirst) {
    testing::TempFolder root;
    root.write("A/x_final_protein.csv", "");
    root.write("A/B/z_FINAL_PROTEIN.CSV", "");
    root.write("A/B/y_final_protein.csv", "");
    root.write("A/B/notes.txt", "");
    root.write("A/C10/c_final_protein.csv", "");
    root.write("A/C9/c_final_protein.csv", "");
    root.write("A/p_final_protein.csv/inner_final_protein.csv", "");  // a folder with a matching name
    root.write("A/w_final_protein.csv", "");
    const std::string a = (root.path() / "A").string();
    const std::vector<std::string> expected = {
        a + "/w_final_protein.csv",         a + "/x_final_protein.csv",
        a + "/B/y_final_protein.csv",       a + "/B/z_FINAL_PROTEIN.CSV",
        a + "/C9/c_final_protein.csv",      a + "/C10/c_final_protein.csv",
        a + "/p_final_protein.csv/inner_final_protein.csv",
    };
    EXPECT_EQ(search_input_files(a, "*final_protein.csv"), expected);
    EXPECT_EQ(search_input_files(a + "/", "*final_protein.csv"), expected);  // no doubled slash
    EXPECT_TRUE(search_input_files("", "*").empty());
    EXPECT_TRUE(search_input_files(a, "nothing*").empty());
}

TEST(InputFileSearch, PatternWithoutWildcardsFindsThatNameEverywhere) {
    testing::TempFolder root;
    root.write("run.csv", "");
    root.write("d/RUN.CSV", "");
    root.write("d/run.csv.old", "");
    const auto found = search_input_files(root.path().string(), "run.csv");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(sample_name_of(found[1]), "RUN.CSV");
}

TEST(InputFileSearch, LinksToFoldersAreNotFollowed) {
    testing::TempFolder root;
    root.write("data/a_final_protein.csv", "");
    fs::create_directory_symlink(root.path() / "data", root.path() / "data" / "loop");
    fs::create_symlink(root.path() / "data" / "a_final_protein.csv", root.path() / "data" / "b_final_protein.csv");
    const auto found = search_input_files(root.path().string(), "*final_protein.csv");
    ASSERT_EQ(found.size(), 2u);  // the file and the link to a file; the folder loop ends
    EXPECT_EQ(sample_name_of(found[0]), "a_final_protein.csv");
    EXPECT_EQ(sample_name_of(found[1]), "b_final_protein.csv");
}

TEST(InputFileSearch, UnreadableFoldersAreSkipped) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    testing::TempFolder root;
    root.write("open/a_final_protein.csv", "");
    root.write("closed/b_final_protein.csv", "");
    fs::permissions(root.path() / "closed", fs::perms::none);
    const auto found = search_input_files(root.path().string(), "*final_protein.csv");
    fs::permissions(root.path() / "closed", fs::perms::owner_all);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(sample_name_of(found[0]), "a_final_protein.csv");
}

TEST(SampleName, IsTheFileNameWithItsExtension) {
    EXPECT_EQ(sample_name_of("/data/run 1/s1_final_protein.csv"), "s1_final_protein.csv");
    EXPECT_EQ(sample_name_of("plain.csv"), "plain.csv");
}

}  // namespace
}  // namespace tabulome
