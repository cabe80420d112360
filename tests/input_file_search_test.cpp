#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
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
        {"\xC3\xA9.csv", "?.csv", true},          // "?" is one character, not one byte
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
        a + "/w_final_protein.csv",
        a + "/x_final_protein.csv",
        a + "/B/y_final_protein.csv",
        a + "/B/z_FINAL_PROTEIN.CSV",
        a + "/C9/c_final_protein.csv",
        a + "/C10/c_final_protein.csv",
        a + "/p_final_protein.csv/inner_final_protein.csv",
    };
    EXPECT_EQ(search_input_files(a, {"*final_protein.csv"}), expected);
    EXPECT_EQ(search_input_files(a + "/", {"*final_protein.csv"}), expected);  // no doubled slash
    EXPECT_TRUE(search_input_files("", {"*"}).empty());
    EXPECT_TRUE(search_input_files(a, {"nothing*"}).empty());
}

TEST(InputFileSearch, PatternWithoutWildcardsFindsThatNameEverywhere) {
    testing::TempFolder root;
    root.write("run.csv", "");
    root.write("d/RUN.CSV", "");
    root.write("d/run.csv.old", "");
    const auto found = search_input_files(root.path().string(), {"run.csv"});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(sample_name_of(found[1]), "RUN.CSV");
}

// A file matching several patterns is found once, and the files keep the
// order of the tree, not that of the patterns.
TEST(InputFileSearch, AnyOfSeveralPatternsFindsEachFileOnceInTheTreesOrder) {
    testing::TempFolder root;
    root.write("b.tsv", "");
    root.write("a_final_protein.csv", "");
    root.write("notes.pdf", "");
    root.write("sub/d.tsv", "");
    root.write("sub/c_final_protein.csv", "");
    const std::string r = root.path().string();
    EXPECT_EQ(search_input_files(r, {"*.tsv", "*final_protein.csv", "b*"}),
              (std::vector<std::string>{r + "/a_final_protein.csv", r + "/b.tsv", r + "/sub/c_final_protein.csv",
                                        r + "/sub/d.tsv"}));
    EXPECT_TRUE(search_input_files(r, {}).empty());
}

// The search field's form: " | " between the patterns.
TEST(FilePatterns, SplitAtBarsTrimmedAndJoinedAgain) {
    const struct {
        const char* text;
        std::vector<std::string> patterns;
    } cases[] = {
        {"*.csv", {"*.csv"}},
        {"*final_protein.csv | *.tsv", {"*final_protein.csv", "*.tsv"}},
        {"  run 1.csv|*.tsv  ", {"run 1.csv", "*.tsv"}},  // spaces within a pattern stay
        {"a || b |", {"a", "b"}},
        {" | ", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(bar_list_from_text(c.text), c.patterns) << c.text;
    EXPECT_EQ(bar_list_text({"*final_protein.csv", "run 1.csv"}), "*final_protein.csv | run 1.csv");
    EXPECT_EQ(bar_list_text({}), "");
}

TEST(FilePatterns, TableNamesAreKnownByTheirEnding) {
    const struct {
        const char* name;
        bool table;
    } cases[] = {
        {"a.csv", true},           {"B.TSV", true},       {"x.tab", true},
        {"notes.txt", true},       {"r.parquet", true},   {"quant.sf", true},
        {"s.genes.results", true}, {"a.csv.gz", true},    {"a.tsv.ZST", true},
        {"quant.sf.gz", true},     {"a.gz", false},       {"a.csv.gz.gz", false},
        {"a.csv.bak", false},      {"report.pdf", false}, {"csv", false},
        {"a.xlsx", false},
    };
    for (const auto& c : cases) EXPECT_EQ(looks_like_table_name(c.name), c.table) << c.name;
}

TEST(NoFilesFound, NamesTheFoldersThePatternsAndUpToFiveTables) {
    testing::TempFolder root;
    // Seven tables and two other files; the first five in the search's order are named.
    root.write("many/b.CSV", "");
    root.write("many/a.tsv", "");
    root.write("many/notes.pdf", "");
    root.write("many/z/c.txt.gz", "");
    root.write("many/z/f.sf", "");
    root.write("many/z/e.tab", "");
    root.write("many/z/d.parquet", "");
    root.write("many/y/g.csv", "");
    root.write("many/y/readme", "");
    root.write("none/report.pdf", "");
    root.write("two/t.csv", "");
    root.write("other/u.tsv", "");
    const std::string r = root.path().string();
    EXPECT_EQ(no_files_found_message({r + "/many"}, {"*final_protein.csv", "*.xyz"}, "--pattern"),
              "No files found. The folder \"" + r +
                  "/many\" holds no file named \"*final_protein.csv\" or \"*.xyz\"; its 7 tables include: a.tsv, "
                  "b.CSV, y/g.csv, z/c.txt.gz, z/d.parquet (--pattern chooses the file names).");
    EXPECT_EQ(
        no_files_found_message({r + "/none/"}, {"*final_protein.csv"}, "--pattern"),
        "No files found. The folder \"" + r + "/none/\" holds no file named \"*final_protein.csv\", nor any table.");
    // Below several folders the tables are named with their folder.
    EXPECT_EQ(no_files_found_message({r + "/two", r + "/other"}, {"a*", "b*", "c*"}, "--pattern"),
              "No files found. The folders \"" + r + "/two\" and \"" + r +
                  "/other\" hold no file named \"a*\", \"b*\" or \"c*\"; their tables include: " + r + "/two/t.csv, " +
                  r + "/other/u.tsv (--pattern chooses the file names).");
    EXPECT_EQ(no_files_found_message({r + "/two"}, {}, "\"search for:\""),
              "No files found. No file-name pattern was given (\"search for:\" chooses the file names).");
}

TEST(InputFileSearch, LinksToFoldersAreFollowedAndEachFolderSearchedOnce) {
    testing::TempFolder root, elsewhere;
    root.write("data/a_final_protein.csv", "");
    elsewhere.write("runs/x_final_protein.csv", "");
    const fs::path data = root.path() / "data";
    fs::create_symlink(data / "a_final_protein.csv", data / "b_final_protein.csv");
    fs::create_directory_symlink(data, data / "loop");                       // back to its own folder
    fs::create_directory_symlink(root.path(), data / "m_up");                // back to the top
    fs::create_directory_symlink(elsewhere.path() / "runs", data / "more");  // out of the tree
    fs::create_directory_symlink(elsewhere.path() / "runs", data / "same");  // the same folder again
    const std::string d = data.string();
    EXPECT_EQ(search_input_files(root.path().string(), {"*final_protein.csv"}),
              (std::vector<std::string>{d + "/a_final_protein.csv", d + "/b_final_protein.csv",
                                        d + "/more/x_final_protein.csv"}));
}

// Runs `work` as the user nobody when this process is root (root reads every
// folder), in a child process; returns what it returned.
// The work starts in `folder`, entered before the user changes: a new
// machine's root folder may be closed to other users (a fresh chroot's is
// 0700), and the folders above the test's are not what it is about.
std::string as_unprivileged_user(const std::string& folder, const std::function<std::string()>& work) {
    int out[2];
    if (::pipe(out) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        if (::chdir(folder.c_str()) != 0) ::_exit(2);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const std::string result = work();
        const bool written = ::write(out[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(out[1]);
    std::string result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed " + std::to_string(status);
    return result;
}

TEST(InputFileSearch, FoldersThatCannotBeReadAreNamedOnce) {
    testing::TempFolder root;
    root.write("open/a_final_protein.csv", "");
    root.write("closed/b_final_protein.csv", "");
    root.write("closed/deeper/c_final_protein.csv", "");
    root.write("listable/d_final_protein.csv", "");
    root.write("listable/e_final_protein.csv", "");
    const fs::path top = root.path();
    // Open to others except as marked, so that a user other than the owner
    // meets only the closed folders.
    fs::permissions(top, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    fs::permissions(top / "closed", fs::perms::none);
    // Its names can be listed but not looked up: it counts once, not per name.
    fs::permissions(top / "listable", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string result = as_unprivileged_user(top.string(), [&] {
        std::vector<std::string> warnings;
        std::string text;
        for (const std::string& file : search_input_files(".", {"*final_protein.csv"}, &warnings))
            text += "found " + file + "\n";
        for (const std::string& warning : warnings) text += warning + "\n";
        return text;
    });
    fs::permissions(top / "closed", fs::perms::owner_all);
    fs::permissions(top / "listable", fs::perms::owner_all);
    EXPECT_EQ(result,
              "found ./open/a_final_protein.csv\n"
              "./closed: not searched: Permission denied\n"
              "./listable: not searched: Permission denied\n");
    std::vector<std::string> warnings;
    EXPECT_TRUE(search_input_files((top / "missing").string(), {"*"}, &warnings).empty());
    EXPECT_EQ(warnings,
              std::vector<std::string>{(top / "missing").string() + ": not searched: No such file or directory"});
}

TEST(InputFileSearch, SpecialFilesAreLeftOutAndNamed) {
    testing::TempFolder root;
    root.write("a_final_protein.csv", "");
    const std::string fifo = (root.path() / "x_final_protein.csv").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((root.path() / "other.fifo").c_str(), 0600), 0);  // not matching: not named
    fs::create_symlink("/dev/null", root.path() / "y_final_protein.csv");
    std::vector<std::string> warnings;
    const auto found = search_input_files(root.path().string(), {"*final_protein.csv"}, &warnings);
    EXPECT_EQ(found, std::vector<std::string>{(root.path() / "a_final_protein.csv").string()});
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            fifo + ": not a regular file, skipped",
                            (root.path() / "y_final_protein.csv").string() + ": not a regular file, skipped"}));
}

TEST(InputFileSearch, AVeryDeepTreeIsSearchedWithoutRecursion) {
    // 3,000 levels: deeper than a recursive search survives in a sanitizer
    // build; made relative to each level, as no path that long can be named.
    testing::TempFolder root;
    const int top = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(top, 0);
    int level = ::dup(top);
    for (int depth = 0; depth < 3000; ++depth) {
        ASSERT_EQ(::mkdirat(level, "d", 0700), 0);
        const int next = ::openat(level, "d", O_RDONLY | O_DIRECTORY);
        ::close(level);
        level = next;
        if (depth == 100) ::close(::openat(level, "deep_final_protein.csv", O_CREAT | O_WRONLY, 0600));
    }
    ::close(level);
    const auto found = search_input_files(root.path().string(), {"*final_protein.csv"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(sample_name_of(found[0]), "deep_final_protein.csv");
    // Taking the tree down needs the same care.
    level = top;
    std::vector<int> levels;
    for (int depth = 0; depth < 3000; ++depth) {
        levels.push_back(level);
        level = ::openat(level, "d", O_RDONLY | O_DIRECTORY);
    }
    ::close(level);
    ::unlinkat(levels[101], "deep_final_protein.csv", 0);
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        ::unlinkat(*it, "d", AT_REMOVEDIR);
        ::close(*it);
    }
}

TEST(SampleName, IsTheFileNameWithItsExtensionDecodedAsTablesAre) {
    EXPECT_EQ(sample_name_of("/data/run 1/s1_final_protein.csv"), "s1_final_protein.csv");
    EXPECT_EQ(sample_name_of("plain.csv"), "plain.csv");
    EXPECT_EQ(sample_name_of("/d\xE9/b\xE9.csv"), "b\xC3\xA9.csv");  // Windows-1252 where not UTF-8
}

}  // namespace
}  // namespace tabulome
