// Replays the inputs kept in fuzz/corpus through the fuzz targets' property
// checks, so that every test run covers what the fuzzer found worth keeping,
// with the ordinary compiler and without libFuzzer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "input_models.h"
#include "test_support.h"

namespace tabulome {

namespace fuzz {
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }
}  // namespace fuzz

namespace {

class FuzzCorpus : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzCorpus, EveryKeptInputKeepsTheProperty) {
    const std::filesystem::path folder = std::filesystem::path(TABULOME_FUZZ_CORPUS) / GetParam().name;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << "no kept inputs in " << folder;
    for (const auto& input : inputs) {
        const std::string failure = GetParam().check(testing::read_bytes(input));
        EXPECT_TRUE(failure.empty()) << input << ": " << failure;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(fuzz::kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// The checks are only as good as their models; these are worked by hand from
// the rules.
TEST(FuzzModels, FieldAndLineRules) {
    using Texts = std::vector<std::string>;
    EXPECT_EQ(fuzz::model_fields(" a,,b \"c \"\"d\"\"\"e, "), (Texts{"a", "", "b", "c \"d\"", "e"}));
    EXPECT_EQ(fuzz::model_fields("x,"), (Texts{"x", ""}));
    EXPECT_EQ(fuzz::model_fields("\"open, field"), (Texts{"open, field"}));
    SeparatorOptions semicolons;
    semicolons.use_column_separator = true;
    semicolons.diff_separator = ";";
    // Cells asked for beyond the column count are given; without a number
    // asked for, the column count holds.
    EXPECT_EQ(fuzz::model_record_cells("x,1;y z;;w", semicolons, 3, 9), (Texts{"x,1", "y_z", " ", "w"}));
    EXPECT_EQ(fuzz::model_record_cells("x,1;y z;;w", semicolons, 3, SIZE_MAX), (Texts{"x,1", "y_z", " "}));
    // Padding next to the separator, at the line's ends, not between quotes.
    EXPECT_EQ(fuzz::model_record_cells(" a ; \" b \" ;c d ", semicolons, 5, SIZE_MAX), (Texts{"a", "_b_", "c_d"}));
    EXPECT_EQ(fuzz::model_prepared_line("x\"y, z"), "x\"y,_z");
    EXPECT_EQ(fuzz::model_header_names("x,1;y z", semicolons), (Texts{"x", "1", "y_z"}));
    EXPECT_EQ(fuzz::model_lines("a\r\nb\rc\n\r"), (Texts{"a", "bc", ""}));
    EXPECT_EQ(fuzz::model_lines("a\n"), Texts{"a"});
    EXPECT_EQ(fuzz::model_lines(""), Texts{""});
}

TEST(FuzzModels, NumberAndEncodingRules) {
    const struct {
        std::string cell;
        std::optional<std::string> c_text;
    } numbers[] = {
        {" -12,5e+3 ", "-12.5e+3"}, {",", "0."},          {"+,e7", "+0.e7"},       {"5,", "5."},
        {"e5", std::nullopt},       {"1e", std::nullopt}, {"1,2,3", std::nullopt}, {"\t1", std::nullopt},
    };
    for (const auto& n : numbers) EXPECT_EQ(fuzz::model_number_text(n.cell, ","), n.c_text) << n.cell;
    EXPECT_EQ(fuzz::model_first_invalid_utf8("ok \xC3\xA9 \xE0\x9F\x80"), 6u);  // overlong three-byte form
    EXPECT_EQ(fuzz::model_first_invalid_utf8("\xF4\x8F\xBF\xBF"), std::string::npos);
    EXPECT_EQ(fuzz::model_first_invalid_utf8("\xED\xA0\x80"), 0u);  // surrogate
    EXPECT_EQ(fuzz::model_code_points("a\xC3\xA9\xF0\x9F\x98\x80"), (std::vector<char32_t>{'a', 0xE9, 0x1F600}));
    EXPECT_EQ(fuzz::model_fold("AbZ\xC3\x89"), "abz\xC3\x89");
}

}  // namespace
}  // namespace tabulome
