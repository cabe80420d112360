// Wide tables: one column per sample, found by patterns over the header.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/sample_columns.h"

namespace tabulome {
namespace {

TEST(SampleColumns, TheStarredPartNamesTheSample) {
    struct Case {
        std::string_view name, pattern;
        std::optional<std::string_view> part;
    };
    const Case cases[] = {
        {"LFQ_intensity_A1", "LFQ intensity *", "A1"},  // a space matches an underscore
        {"lfq_INTENSITY_A1", "LFQ intensity *", "A1"},  // a to z regardless of case
        {"A1_MaxLFQ_Intensity", "* MaxLFQ Intensity", "A1"},
        {"Abundance:_F1:_Sample,_CondA", "Abundance: F*: Sample, *", "1:_Sample,_CondA"},
        {"B_02.raw_Normalized_Area", "*.raw Normalized Area", "B_02"},
        {"Run_Ä1_x", "Run_?1_*", "x"},  // "?" is one character, not one byte
        {"Run_Ä1_x", "Run_*_x", "Ä1"},
        {"anything", "*", "anything"},
        {"Intensity", "Intensity", "Intensity"},     // no star: the whole name
        {"Intensity_A", "Intensity", std::nullopt},  // the whole name must match
        {"Peptides_A1", "LFQ intensity *", std::nullopt},
        {"LFQ_intensity_", "LFQ intensity *", ""},  // the star may match nothing
    };
    for (const Case& c : cases) EXPECT_EQ(starred_part(c.name, c.pattern), c.part) << c.name << " / " << c.pattern;
}

TEST(SampleColumns, ColumnsAreTakenInOrderLeavingOutTheChosenOnesAndPathsNameTheirLastPart) {
    const std::vector<std::string> names{"Protein.Group", "/data/run/A_01.mzML", "C:\\runs\\B_01.mzML", "Genes",
                                         "/data/run/"};
    const std::vector<std::string> every{"*"};
    const std::vector<std::size_t> chosen{0, 3};
    const auto found = find_sample_columns(names, every, chosen, false);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].position, 1u);
    EXPECT_EQ(found[0].name, "A_01.mzML");
    EXPECT_EQ(found[1].position, 2u);
    EXPECT_EQ(found[1].name, "B_01.mzML");
    EXPECT_EQ(found[2].name, "/data/run/");  // no last part: the path as written

    const auto whole = find_sample_columns(names, every, chosen, true);
    EXPECT_EQ(whole[0].name, "/data/run/A_01.mzML");

    // Several patterns: a column matching two is taken once, by the first.
    const std::vector<std::string> header{"ID", "LFQ_A", "Int_B", "LFQ_Int_C"};
    const std::vector<std::string> patterns{"LFQ_*", "Int_*"};
    const auto two = find_sample_columns(header, patterns, std::vector<std::size_t>{0}, false);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[0].name, "A");
    EXPECT_EQ(two[1].name, "B");
    EXPECT_EQ(two[2].name, "Int_C");
}

}  // namespace
}  // namespace tabulome
