#include <gtest/gtest.h>

#include <unistd.h>
#include <string>
#include <vector>

#include "core/sample_naming.h"

namespace tabulome {
namespace {

TEST(SampleNaming, EachNamingTakesItsPartOfThePath) {
    const struct {
        const char* path;
        const char* searched;
        SampleNaming naming;
        const char* name;
    } cases[] = {
        {"/data/study/A1/protein.tsv", "/data/study", SampleNaming::file, "protein.tsv"},
        {"/data/study/A1/protein.tsv", "/data/study", SampleNaming::folder, "A1"},
        {"/data/study/A1/protein.tsv", "/data/study", SampleNaming::path, "A1/protein.tsv"},
        // The search writes the folder as given, with one "/" after it.
        {"/data/study/run 2/q/quant.sf", "/data/study/", SampleNaming::path, "run 2/q/quant.sf"},
        {"study/x.csv", "study", SampleNaming::path, "x.csv"},
        // A table named directly: its path as given, its folder's name.
        {"../tables/B7/quant.sf", "", SampleNaming::path, "../tables/B7/quant.sf"},
        {"../tables/B7/quant.sf", "", SampleNaming::folder, "B7"},
        {"tables//B7//quant.sf", "", SampleNaming::folder, "B7"},
        // A folder that only shares the searched folder's first letters is not below it.
        {"/data/study2/a.csv", "/data/study", SampleNaming::path, "/data/study2/a.csv"},
        // A table in the root has no folder: its file name stands.
        {"/quant.sf", "", SampleNaming::folder, "quant.sf"},
        // Bytes that are not UTF-8 are decoded as in file names.
        {"/d/\xe9t\xe9/a.csv", "/d", SampleNaming::folder, "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sample_name_for(c.path, c.searched, c.naming), c.name) << c.path << " " << c.searched;
}

TEST(SampleNaming, ATableWithoutFolderIsNamedByTheWorkingFolder) {
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    const std::string cwd(here);
    const std::string own = cwd == "/" ? "quant.sf" : cwd.substr(cwd.find_last_of('/') + 1);
    EXPECT_EQ(sample_name_for("quant.sf", "", SampleNaming::folder), own);
    EXPECT_EQ(sample_name_for("./quant.sf", "", SampleNaming::folder), own);
}

TEST(SampleNaming, TheNamingsReadBackFromTheirTexts) {
    for (const SampleNaming naming : {SampleNaming::file, SampleNaming::folder, SampleNaming::path})
        EXPECT_EQ(sample_naming_from_text(sample_naming_text(naming)), naming);
    EXPECT_EQ(sample_naming_from_text("Folder"), std::nullopt);
}

TEST(SampleNaming, SharedNamesAreListedOnceEachTheFirstFew) {
    EXPECT_EQ(shared_sample_names_message({"a", "b", "c"}, "--sample-names folder"), "");
    EXPECT_EQ(shared_sample_names_message({"p.tsv", "x", "p.tsv", "y", "x", "p.tsv"}, "--sample-names folder"),
              "2 sample names are shared by several tables: \"p.tsv\" (3 tables), \"x\" (2 tables); to tell them "
              "apart, try --sample-names folder");
    EXPECT_EQ(shared_sample_names_message({"a", "a", "b", "b", "c", "c", "d", "d"}, "H"),
              "4 sample names are shared by several tables: \"a\" (2 tables), \"b\" (2 tables), \"c\" (2 tables), "
              "…; to tell them apart, try H");
    // A front end that names no way gets the list alone.
    EXPECT_EQ(shared_sample_names_message({"a", "a"}, ""),
              "1 sample name is shared by several tables: \"a\" (2 tables)");
}

}  // namespace
}  // namespace tabulome
