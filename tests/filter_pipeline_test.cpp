// The filters in one call: each case gives the matrix worked out by hand, and
// the working model, driven as a user drives the filter panel, must give the
// same one.

#include <gtest/gtest.h>

#include <charconv>

#include "filters/filter_pipeline.h"
#include "filters/working_model.h"
#include "matrix_fixture.h"
#include "test_support.h"

namespace tabulome {
namespace {

using testing::matrix_of;
using testing::RecordingObserver;
using testing::row_text;

// Four samples in two conditions (s_1, s_2) of two replicates (r1, r2), read
// with a decimal comma. The automatic selection finds the condition digit
// (start 2, length 1); 4:1 is the replicate number.
//   A reaches 20 in condition 1        B repeats A
//   C is 1 everywhere                  D has 20 once and 0,5 once
//   E reaches 12 in condition 2        F has a cell that is no number
const std::vector<std::string_view> kStudy = {
    "Sample|ID|A|B|C|D|E|F", "s_1r1|1|20|20|1|20|0|0", "s_1r2|2|20|20|1|0,5|0|x",
    "s_2r1|3|0|0|1|0|12|0",  "s_2r2|4|0|0|1|0|12|0",
};

// The rows of kStudy keeping the named columns (after Sample and ID).
std::vector<std::string> study_columns(std::string_view kept) {
    const auto header = testing::split_cells(kStudy[0]);
    std::vector<std::string> rows;
    for (std::string_view row : kStudy) {
        const auto cells = testing::split_cells(row);
        std::string text = std::string(cells[0]) + "|" + std::string(cells[1]);
        for (std::size_t c = 2; c < cells.size(); ++c)
            if (kept.find(header[c]) != std::string_view::npos) text += "|" + std::string(cells[c]);
        rows.push_back(text);
    }
    return rows;
}

std::vector<std::string> rows_of(const OutputMatrix& matrix) {
    std::vector<std::string> rows;
    for (std::size_t r = 0; r < matrix.row_count(); ++r) rows.push_back(row_text(matrix, r));
    return rows;
}

// A number as a user types it into a field under a decimal comma.
std::string field_text(long double value) {
    char digits[64];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    std::string text(digits, end);
    for (char& ch : text)
        if (ch == '.') ch = ',';
    return text;
}

// The same settings through the window's model: fields typed, filters
// switched on, "Apply changes", then the trimming switched on.
OutputMatrix through_working_model(const FilterSettings& settings) {
    RecordingObserver observer;
    WorkingModel model(observer, ",");
    model.take_conversion(matrix_of(kStudy));
    if (const auto& threshold = settings.threshold) {
        model.settle_field(NumericField::threshold, field_text(threshold->threshold));
        model.settle_field(NumericField::threshold_percentage, field_text(threshold->percentage));
        model.set_use_threshold(true);
    }
    if (const auto& replicate = settings.replicate) {
        const ReplicateRequirement& r = replicate->requirement;
        model.settle_field(NumericField::replicate_threshold, field_text(r.threshold));
        model.settle_field(NumericField::replicate_count, field_text(r.count));
        model.settle_field(NumericField::replicate_percentage, field_text(r.percentage));
        model.select_replicate_mode(r.absolute);
        if (replicate->feature) model.select_feature(*replicate->feature);
        model.set_use_replicate(true);
    }
    if (settings.merge) model.set_merge(true);
    if (settings.threshold || settings.replicate || settings.merge) model.apply_changes();
    if (const auto& counts = settings.sample_trimming) {
        model.set_sample_trim_counts(counts->front, counts->back);
        model.set_trim_samples(true);
    }
    if (const auto& counts = settings.header_trimming) {
        model.set_header_trim_counts(counts->front, counts->back);
        model.set_trim_headers(true);
    }
    EXPECT_EQ(observer.messages, std::vector<std::string>{});
    return model.matrix();
}

ReplicateSettings replicates(long double threshold, bool absolute, long double needed,
                             std::optional<FeatureSelection> feature = std::nullopt) {
    ReplicateSettings settings;
    settings.requirement.threshold = threshold;
    settings.requirement.absolute = absolute;
    if (absolute) settings.requirement.count = needed;
    else settings.requirement.percentage = needed;
    settings.feature = feature;
    return settings;
}

FilterSettings with_threshold(ThresholdSettings threshold_settings) {
    FilterSettings settings;
    settings.threshold = threshold_settings;
    return settings;
}

FilterSettings with_replicates(ReplicateSettings replicate_settings) {
    FilterSettings settings;
    settings.replicate = replicate_settings;
    return settings;
}

FilterSettings with_trimming(std::optional<TrimCounts> samples, std::optional<TrimCounts> headers) {
    FilterSettings settings;
    settings.sample_trimming = samples;
    settings.header_trimming = headers;
    return settings;
}

TEST(FilterPipeline, GivesTheMatrixOfTheWorkingModel) {
    struct Case {
        std::string name;
        FilterSettings settings;
        std::vector<std::string> expected;
    };
    FilterSettings combined;
    combined.threshold = ThresholdSettings{0.6L, 50};
    combined.replicate = replicates(10, false, 50, FeatureSelection{4, 1});
    combined.merge = true;
    combined.sample_trimming = TrimCounts{2, 0};
    combined.header_trimming = TrimCounts{0, 1};
    FilterSettings merged;
    merged.merge = true;

    const Case cases[] = {
        // 50 % of four samples: a column goes when three lie below x.
        {"threshold 10, 50 %: C and D have three below 10; F stops counting at x", with_threshold({10, 50}),
         study_columns("ABEF")},
        {"threshold 0.6: 0,5 is below it", with_threshold({0.6L, 50}), study_columns("ABCEF")},
        {"threshold 0.4: 0,5 is not", with_threshold({0.4L, 50}), study_columns("ABCDEF")},
        // The default 20 % allows three of four below x: only C has four.
        {"threshold 10, default 20 %", with_threshold({}), study_columns("ABDEF")},
        {"replicates by condition, two members above 10: D has only one", with_replicates(replicates(10, true, 2)),
         study_columns("ABEF")},
        {"replicates by condition, 50 % of two is one member", with_replicates(replicates(10, false, 50)),
         study_columns("ABDEF")},
        {"replicates by replicate number, two members: only F's x keeps it",
         with_replicates(replicates(10, true, 2, FeatureSelection{4, 1})), study_columns("F")},
        {"merge: B joins A",
         merged,
         {"Sample|ID|A«!»B|C|D|E|F", "s_1r1|1|20|1|20|0|0", "s_1r2|2|20|1|0,5|0|x", "s_2r1|3|0|1|0|12|0",
          "s_2r2|4|0|1|0|12|0"}},
        // Threshold takes D, replicates take C, merging takes B; the joined
        // header and the names are trimmed afterwards.
        {"all together, then trimming",
         combined,
         {"Sample|ID|A«!»||", "1r1|1|20|0|0", "1r2|2|20|0|x", "2r1|3|0|12|0", "2r2|4|0|12|0"}},
        {"trimming alone",
         with_trimming(TrimCounts{0, 2}, TrimCounts{1, 0}),
         {"Sample|ID||||||", "s_1|1|20|20|1|20|0|0", "s_1|2|20|20|1|0,5|0|x", "s_2|3|0|0|1|0|12|0",
          "s_2|4|0|0|1|0|12|0"}},
    };
    for (const Case& c : cases) {
        RecordingObserver observer;
        const OutputMatrix result = run_filter_pipeline(matrix_of(kStudy), c.settings, ",", observer);
        EXPECT_EQ(rows_of(result), c.expected) << c.name;
        EXPECT_EQ(rows_of(through_working_model(c.settings)), c.expected) << c.name << " (working model)";
        EXPECT_EQ(observer.messages, std::vector<std::string>{}) << c.name;
    }
}

TEST(FilterPipeline, RefusesSettingsThatDoNotFitBeforeAnyWork) {
    struct Case {
        FilterSettings settings;
        FilterSetting setting;
        std::string message;
    };
    const Case cases[] = {
        {with_threshold({10, 1e12L}), FilterSetting::threshold_percentage,
         "The percentage 1e+12 is out of range for the threshold filter."},
        // "s_1r1" has five characters: 4:1 is its last one.
        {with_replicates(replicates(10, true, 2, FeatureSelection{5, 1})), FilterSetting::replicate_feature,
         "The replicate feature 5:1 lies outside the first sample name \"s_1r1\"."},
        {with_replicates(replicates(10, true, 2, FeatureSelection{4, 2})), FilterSetting::replicate_feature,
         "The replicate feature 4:2 lies outside the first sample name \"s_1r1\"."},
        {with_trimming(TrimCounts{-1, 0}, std::nullopt), FilterSetting::sample_trimming,
         "The trimming -1:0 of the sample names lies outside 0 to 100."},
        {with_trimming(std::nullopt, TrimCounts{0, 101}), FilterSetting::header_trimming,
         "The trimming 0:101 of the column headers lies outside 0 to 100."},
    };
    for (const Case& c : cases) {
        // A valid filter beside the refused setting must not have started.
        FilterSettings settings = c.settings;
        settings.merge = true;
        RecordingObserver observer;
        try {
            run_filter_pipeline(matrix_of(kStudy), settings, ",", observer);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const FilterError& error) {
            EXPECT_EQ(error.setting(), c.setting) << c.message;
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        EXPECT_EQ(observer.statuses, std::vector<std::string>{}) << c.message;
    }
}

TEST(FilterPipeline, WithoutSamplesAnyFeatureIsTaken) {
    // There is no first sample name to measure the feature against, and no
    // sample to group.
    FilterSettings settings;
    settings.replicate = replicates(10, false, 66, FeatureSelection{30, 2});
    RecordingObserver observer;
    const OutputMatrix result = run_filter_pipeline(matrix_of({"Sample|ID|A|B"}), settings, ",", observer);
    EXPECT_EQ(rows_of(result), std::vector<std::string>{"Sample|ID|A|B"}) << "66 % of no members is none: all stay";
}

}  // namespace
}  // namespace tabulome
