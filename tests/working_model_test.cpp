// The working model driven as the window's handlers drive it: filters
// switched on and off, fields settling, applying, resetting, trimming.

#include <gtest/gtest.h>

#include "filters/working_model.h"
#include "matrix_fixture.h"
#include "test_support.h"

namespace tabulome {
namespace {

using testing::column_text;
using testing::flags_text;
using testing::matrix_of;
using testing::RecordingObserver;
using testing::row_text;

class Model : public ::testing::Test {
protected:
    void convert(const std::vector<std::string_view>& rows) {
        model.reset_filter_controls();
        model.take_conversion(matrix_of(rows));
    }
    RecordingObserver observer;
    WorkingModel model{observer, ","};
};

// Five samples. With threshold 10 and 20 % (A = 4) a column needs one value
// of at least 10: P2, P3 and P5 go. With 5 and 50 % (A = 3) it needs two of
// at least 5: P1 goes as well.
const std::vector<std::string_view> kFiveSamples = {
    "Sample|ID|P1|P2|P3|P4|P5", "s1|1|12|1|6|20|9", "s2|2|0|1|6|20|0",
    "s3|3|0|1|6|0|0",           "s4|4|0|1|0|0|0",   "s5|5|0|1|0|0|0",
};

TEST_F(Model, ApplyingTwiceWorksOnTheReducedMatrixAndResetBringsBackTheConversion) {
    convert(kFiveSamples);
    EXPECT_EQ(model.kept_column_count(), std::nullopt);
    model.set_use_threshold(true);
    EXPECT_EQ(flags_text(model.marks().delete_marks), "0001101");
    EXPECT_EQ(model.kept_column_count(), 4u);
    model.apply_changes();
    EXPECT_EQ(row_text(model.matrix(), 0), "Sample|ID|P1|P4");
    EXPECT_EQ(row_text(model.matrix(), 1), "s1|1|12|20");
    EXPECT_FALSE(model.controls().use_threshold) << "applying unchecks the filters";
    EXPECT_EQ(model.trace(), "0 0\n1 0\n2 0\n3 0\n4 -1\n5 -1\n6 -1\n");

    model.settle_field(NumericField::threshold, "5");
    model.settle_field(NumericField::threshold_percentage, "50");
    model.set_use_threshold(true);
    model.set_merge(true);
    model.apply_changes();
    EXPECT_EQ(row_text(model.matrix(), 0), "Sample|ID|P4");
    EXPECT_EQ(model.filter_parameters()[FilterId::threshold], "absthr_10-20_5-50");
    model.set_merge(true);
    model.apply_changes();
    EXPECT_EQ(model.filter_parameters()[FilterId::merge], "merged");
    EXPECT_EQ(model.filter_parameters()[FilterId::replicate], "");

    model.reset_all();
    EXPECT_EQ(row_text(model.matrix(), 0), "Sample|ID|P1|P2|P3|P4|P5");
    EXPECT_EQ(column_text(model.matrix(), 6), "P5|9|0|0|0|0");
    EXPECT_EQ(model.kept_column_count(), 7u);
    EXPECT_EQ(model.marks().size(), 7u);
    EXPECT_EQ(model.filter_parameters()[FilterId::threshold] + model.filter_parameters()[FilterId::merge], "");
    EXPECT_EQ(model.controls().field(NumericField::threshold), "5") << "the fields keep their texts";
    model.set_use_threshold(true);
    EXPECT_EQ(flags_text(model.marks().delete_marks), "0011001") << "the filters read the matrix brought back";

    // A new conversion keeps the parameters; only "Reset all" empties them.
    model.set_use_threshold(true);
    model.apply_changes();
    convert(kFiveSamples);
    EXPECT_EQ(model.filter_parameters()[FilterId::threshold], "absthr_5-50");
    EXPECT_EQ(model.controls().field(NumericField::threshold), "10") << "a conversion puts the defaults back";
}

TEST_F(Model, MergingJoinsHeadersAndHeaderTrimmingFollowsTheColumnsThatRemain) {
    convert({"Sample|ID|P2|P3|P4|P5|P6|P7|P8|P9", "s1|1|1|Ab|1,0|aB|x|0|AB|X", "s2|2|2|0|2|0|y|0|0|Y",
             "s3|3|3|5|3|5|z|0|5|Z"});
    model.set_trim_headers(true);
    model.set_header_trim_counts(1, 0);
    EXPECT_EQ(row_text(model.matrix(), 0), "Sample|ID|2|3|4|5|6|7|8|9");
    model.set_merge(true);
    EXPECT_EQ(model.kept_column_count(), 7u);
    model.apply_changes();
    // The join works on the headers as shown...
    EXPECT_EQ(row_text(model.matrix(), 0), "Sample|ID|2|3«!»5«!»8|4|6«!»9|7");
    EXPECT_EQ(row_text(model.matrix(), 1), "s1|1|1|Ab|1,0|x|0");
    // ...and trimming afterwards works on the untrimmed headers of the
    // columns that are really there, joined ones included.
    model.set_header_trim_counts(0, 1);
    EXPECT_EQ(row_text(model.matrix(), 0), "Sample|ID|P|P3«!»P5«!»P|P|P6«!»P|P");
    model.set_trim_headers(false);
    EXPECT_EQ(row_text(model.matrix(), 0), "Sample|ID|P2|P3«!»P5«!»P8|P4|P6«!»P9|P7");

    // Merging again finds nothing more; the joined header stays.
    model.set_merge(true);
    EXPECT_EQ(model.kept_column_count(), 7u);
    model.apply_changes();
    EXPECT_EQ(row_text(model.matrix(), 0), "Sample|ID|P2|P3«!»P5«!»P8|P4|P6«!»P9|P7");

    model.reset_all();
    EXPECT_EQ(row_text(model.matrix(), 0), "Sample|ID|P2|P3|P4|P5|P6|P7|P8|P9");
    EXPECT_FALSE(model.header_trimming().on);
}

// Untrimmed, the matrix is its own backup until the first apply; applying
// must leave the backup as converted though the join wrote into its headers.
TEST_F(Model, TheFirstApplyLeavesTheBackupAsConverted) {
    const std::vector<std::string_view> rows = {"Sample|ID|P2|P3|P4|P5", "s1|1|12|1|12|0", "s2|2|12|1|12|0"};
    convert(rows);
    model.settle_field(NumericField::threshold_percentage, "100");  // no value below 10 allowed
    for (int round = 0; round < 2; ++round) {
        model.set_merge(true);
        model.apply_changes();
        EXPECT_EQ(row_text(model.matrix(), 0), "Sample|ID|P2«!»P4|P3|P5");
        EXPECT_EQ(row_text(model.backup(), 0), "Sample|ID|P2|P3|P4|P5");
        EXPECT_EQ(row_text(model.backup(), 2), "s2|2|12|1|12|0");
        // The filters read the filtered matrix: 12 stays, 1 and 0 go.
        model.set_use_threshold(true);
        EXPECT_EQ(flags_text(model.marks().delete_marks), "00011");
        model.reset_all();
        EXPECT_EQ(row_text(model.matrix(), 0), "Sample|ID|P2|P3|P4|P5");
        model.set_use_threshold(true);
        EXPECT_EQ(flags_text(model.marks().delete_marks), "000101") << "round " << round;
        model.set_use_threshold(false);
    }
}

const std::vector<std::string_view> kReplicates = {
    "Sample|ID|low|one|groupTwo", "sample_1r1|1|0|20|0", "sample_1r2|2|0|0|0", "sample_2r1|3|0|0|20",
    "sample_2r2|4|0|0|20",        "sample_3r1|5|0|0|0",  "sample_3r2|6|0|0|0", "sample_3r3|7|0|0|0",
};

std::vector<std::string> groups_shown(const WorkingModel& model) {
    return {model.group_column().begin(), model.group_column().end()};
}

TEST_F(Model, ReplicateFilterGroupsAutomaticallyAndAppliesWithItsFeature) {
    convert(kReplicates);
    EXPECT_EQ(model.feature_text(), "sample_1r1");
    EXPECT_EQ(model.group_column()[0], "Repl. group");
    model.set_use_replicate(true);
    EXPECT_EQ(model.feature_selection(), (FeatureSelection{7, 1}));
    EXPECT_EQ(model.example_text(), "Example: 1");
    EXPECT_EQ(groups_shown(model), (std::vector<std::string>{"Repl. group", "1", "1", "2", "2", "3", "3", "3", ""}));
    // 66 %: groups of 2, 2 and 3 need 1, 1 and 2 members above 10.
    EXPECT_EQ(flags_text(model.marks().of(FilterId::replicate)), "00100");
    EXPECT_EQ(model.trace(), "0 0\n1 0\n2 -1\n3 0\n4 0\n");
    EXPECT_EQ(model.kept_column_count(), 4u);

    // Absolute mode with 2 members: only group 2 shows "groupTwo".
    model.settle_field(NumericField::replicate_count, "2");
    model.select_replicate_mode(true);
    EXPECT_EQ(flags_text(model.marks().of(FilterId::replicate)), "00110");
    model.apply_changes();
    EXPECT_EQ(model.filter_parameters()[FilterId::replicate], "repthr_10-2abs-1");
    EXPECT_EQ(row_text(model.matrix(), 0), "Sample|ID|groupTwo");
    EXPECT_FALSE(model.controls().use_replicate);
}

TEST_F(Model, TrimmingSampleNamesSwitchesTheReplicateFilterOffAndMovesFeaturePositions) {
    convert(kReplicates);
    model.set_use_replicate(true);
    model.set_trim_samples(true);
    model.set_sample_trim_counts(3, 0);
    EXPECT_EQ(column_text(model.matrix(), 0), "Sample|ple_1r1|ple_1r2|ple_2r1|ple_2r2|ple_3r1|ple_3r2|ple_3r3");
    EXPECT_FALSE(model.controls().use_replicate);
    EXPECT_EQ(model.feature_text(), "ple_1r1");
    EXPECT_EQ(model.feature_selection(), (FeatureSelection{0, 0}));
    EXPECT_EQ(model.example_text(), "Example: ");

    // Position 4 of the shown name is position 8 (1-based) of the untrimmed one.
    model.select_feature({4, 1});
    EXPECT_FALSE(model.controls().auto_selection);
    EXPECT_EQ(model.replicates()[3].feature, "2");
    EXPECT_EQ(groups_shown(model), (std::vector<std::string>{"Repl. group", "1", "1", "2", "2", "3", "3", "3", ""}));

    // Switching the trimming off leaves the filter and the groups alone.
    model.set_use_replicate(true);
    model.set_trim_samples(false);
    EXPECT_TRUE(model.controls().use_replicate);
    EXPECT_EQ(model.replicates()[3].group_index, 2);
    EXPECT_EQ(model.feature_text(), "sample_1r1");
    model.set_trim_samples(true);
    EXPECT_EQ(model.matrix().cell(0, 1), "ple_1r1") << "the counts are kept while the trimming is off";
}

TEST_F(Model, GroupNumbersEditedByHandStayUntilTheFilterIsSwitched) {
    convert(kReplicates);
    model.set_use_replicate(true);
    model.group_column()[3] = "5";
    model.group_column()[4] = "x";
    observer.messages.clear();
    model.leave_group_column();
    EXPECT_EQ(observer.messages, (std::vector<std::string>{"x is not a valid integer.",
                                                           "Row: 3 Repindex2 new:5\rRow: 4 Repindex2 new:x\r"}));
    EXPECT_TRUE(model.manual_groups_active());
    EXPECT_EQ(model.group_column()[4], "2");
    EXPECT_EQ(model.replicates()[3].group_index, 5);

    // A value field's build keeps the hand-made groups...
    model.settle_field(NumericField::replicate_percentage, "50");
    EXPECT_EQ(model.replicates()[3].group_index, 5);
    // ...leaving the column unchanged still reports, with an empty list...
    observer.messages.clear();
    model.leave_group_column();
    EXPECT_EQ(observer.messages, std::vector<std::string>{""});
    // ...and switching the filter regroups.
    model.set_use_replicate(false);
    EXPECT_FALSE(model.manual_groups_active());
    EXPECT_EQ(model.replicates()[3].group_index, 2);
}

TEST_F(Model, PercentageModeWithNoGroupKeepsEveryColumn) {
    convert(kReplicates);
    model.set_use_replicate(true);
    for (std::size_t i = 1; i < model.group_column().size() - 1; ++i) model.group_column()[i] = "0";
    model.leave_group_column();
    EXPECT_EQ(flags_text(model.marks().of(FilterId::replicate)), "00000");
    EXPECT_EQ(model.kept_column_count(), 5u);
}

TEST_F(Model, SwitchingAutoSelectionOnSelectsTheFeatureAnew) {
    convert(kReplicates);
    model.set_use_replicate(true);
    model.select_feature({0, 0});  // all samples in one group
    EXPECT_EQ(model.replicates()[7].group_index, 1);
    model.set_auto_selection(true);
    EXPECT_EQ(model.feature_selection(), (FeatureSelection{7, 1}));
    EXPECT_EQ(model.replicates()[7].group_index, 3);
}

TEST_F(Model, AFieldThatIsNoNumberGetsItsDefaultBackOnceSettled) {
    convert(kFiveSamples);
    model.settle_field(NumericField::threshold, "5");
    model.set_use_threshold(true);
    EXPECT_EQ(flags_text(model.marks().of(FilterId::threshold)), "0001000") << "threshold 5";
    observer.messages.clear();
    model.settle_field(NumericField::threshold, "12a");
    EXPECT_EQ(observer.messages, std::vector<std::string>{"Only numbers allowed in this field."});
    EXPECT_EQ(model.controls().field(NumericField::threshold), "10");
    EXPECT_EQ(flags_text(model.marks().of(FilterId::threshold)), "0001101") << "rebuilt for 10";

    const std::pair<NumericField, const char*> defaults[] = {{NumericField::replicate_threshold, "10"},
                                                             {NumericField::replicate_count, "2"},
                                                             {NumericField::replicate_percentage, "66"}};
    for (const auto& [field, text] : defaults) {
        model.settle_field(field, "3x");
        EXPECT_EQ(model.controls().field(field), text);
    }
    EXPECT_NE(model.percentage_hint().find("66%"), std::string::npos);
}

TEST_F(Model, ABuildMeetingAFieldItCannotUseChangesNoMarks) {
    convert(kFiveSamples);
    model.settle_field(NumericField::threshold, "10,5");
    model.set_use_threshold(true);
    EXPECT_EQ(flags_text(model.marks().of(FilterId::threshold)), "0001101") << "threshold 10,5";
    observer.messages.clear();

    // A percentage whose allowed count does not fit 32 bits.
    model.settle_field(NumericField::threshold_percentage, "1e12");
    EXPECT_EQ(observer.messages,
              std::vector<std::string>{"The percentage 1e12 is out of range for the threshold filter."});
    EXPECT_EQ(flags_text(model.marks().of(FilterId::threshold)), "0001101");

    // A settled text that the separator now in force no longer reads.
    model.set_use_threshold(false);
    model.settle_field(NumericField::threshold_percentage, "20");
    model.set_field_separator(".");
    observer.messages.clear();
    model.set_use_threshold(true);
    EXPECT_EQ(observer.messages, std::vector<std::string>{"\"10,5\" is not a valid number."});
    EXPECT_EQ(flags_text(model.marks().of(FilterId::threshold)), "0001101") << "the list as it was";
    EXPECT_EQ(flags_text(model.marks().delete_marks), "0000000") << "nothing marked for deleting";
}

TEST(ModelReports, AFailedBuildIsAFailureAndACorrectedFieldOnlyInformation) {
    // A batch run ends on a failure only: a new informational message must not end it.
    struct SplitObserver : ModelObserver {
        void information(std::string_view text) override { information_texts.emplace_back(text); }
        void failure(std::string_view text) override { failures.emplace_back(text); }
        std::vector<std::string> information_texts, failures;
    } observer;
    WorkingModel model(observer, ",");
    model.take_conversion(testing::matrix_of(kFiveSamples));
    model.settle_field(NumericField::threshold, "1a");  // the default goes back in, and the user is told
    EXPECT_EQ(observer.information_texts, std::vector<std::string>{std::string(kOnlyNumbersMessage)});
    model.set_use_threshold(true);
    model.settle_field(NumericField::threshold_percentage, "1e12");
    EXPECT_EQ(observer.failures,
              std::vector<std::string>{"The percentage 1e12 is out of range for the threshold filter."});
    EXPECT_EQ(observer.information_texts.size(), 1u);
}

TEST_F(Model, ReplicateFilterWithoutSamplesOrWithAnEmptyNameSelectsNothing) {
    convert({"Sample|ID|A|B"});
    model.set_use_replicate(true);
    EXPECT_EQ(model.feature_selection(), (FeatureSelection{0, 0}));
    EXPECT_EQ(flags_text(model.marks().of(FilterId::replicate)), "0000") << "the empty group 1 needs no member";

    convert({"Sample|ID|A", "abc|1|20", "abd|2|20"});
    model.set_trim_samples(true);
    model.set_sample_trim_counts(3, 0);
    model.set_use_replicate(true);
    EXPECT_EQ(model.feature_selection(), (FeatureSelection{0, 0}));
    EXPECT_EQ(model.replicates()[2].group_index, 1) << "all samples in one group";
}

TEST_F(Model, DebugModeReportsCountsAndGroups) {
    convert({"Sample|ID|A|B", "x1|1|20|0", "x2|2|20|0"});
    model.settle_field(NumericField::threshold_percentage, "100");
    model.set_debug_mode(true);
    observer.messages.clear();
    model.set_use_threshold(true);
    EXPECT_EQ(observer.messages, std::vector<std::string>{"Threshold: 3\rReplicates: 4\rHomologs: 4\rPrefix: 4\r"});
    observer.messages.clear();
    model.set_use_replicate(true);
    ASSERT_EQ(observer.messages.size(), 3u);
    EXPECT_EQ(observer.messages[0], "=0\r1=1\r2=2\r");
    EXPECT_EQ(observer.messages[1], "1 1\r2 1\r");
    model.set_merge(true);
    EXPECT_NE(model.trace().find("\nB«»-1 0"), std::string::npos);
}

TEST_F(Model, ResettingTheControlsBeforeAConversionEmptiesTheGroups) {
    convert(kReplicates);
    model.set_use_replicate(true);
    model.set_trim_samples(true);
    model.set_sample_trim_counts(2, 1);
    model.reset_filter_controls();
    EXPECT_FALSE(model.controls().use_replicate || model.sample_trimming().on);
    EXPECT_EQ(model.sample_trimming().front_shown, 0);
    EXPECT_EQ(model.sample_trimming().front, 2) << "the up-down keeps its value";
    EXPECT_EQ(model.replicates().size(), 8u);
    EXPECT_EQ(model.replicates()[3].group_index, 0);
    EXPECT_EQ(model.group_column()[0], "");
    model.take_conversion(matrix_of(kFiveSamples));
    EXPECT_EQ(model.group_column()[0], "Repl. group");
    EXPECT_EQ(model.marks().size(), 7u);
}

// The overview reads the matrix on another thread between operations: each
// operation, however many it runs inside, must say once that it begins before
// it changes anything, and once that it ended.
TEST(ModelNotices, EveryOperationIsAnnouncedOnceAndChangesTheMatrixOnlyBetweenItsNotices) {
    struct BracketObserver : ModelObserver {
        void state_changing() override {
            log += '(';
            EXPECT_EQ(matrix_text(), text_at_end) << "changed outside an operation, before " << log;
        }
        void state_changed() override {
            log += ')';
            text_at_end = matrix_text();
        }
        void preview_changed() override { log += '.'; }
        void keep_alive() override { log += '*'; }
        std::string matrix_text() const {
            const OutputMatrix& m = model->matrix();
            std::string text = std::to_string(m.column_count()) + ':' + column_text(m, 0);
            for (std::size_t c = 0; c < m.column_count(); ++c) text += '|' + std::string(m.cell(c, 0));
            return text;
        }
        const WorkingModel* model = nullptr;
        std::string log;
        std::string text_at_end;
    } observer;
    WorkingModel model(observer, ",");
    observer.model = &model;
    observer.text_at_end = observer.matrix_text();
    model.reset_filter_controls();
    model.take_conversion(matrix_of(kReplicates));
    model.digest();                                    // the cells read for the filters: the window paints meanwhile
    model.set_use_threshold(true);                     // runs the preview's refresh inside
    model.settle_field(NumericField::threshold, "5");  // edit and settle inside one
    model.set_use_replicate(true);
    model.apply_changes();  // switches three filters off inside
    model.set_trim_samples(true);
    model.set_sample_trim_counts(2, 1);
    model.set_trim_headers(true);
    model.set_header_trim_counts(1, 0);
    model.reset_all();
    const std::string expected = "()()()()()()()()()()()()";
    std::string brackets;
    for (char c : observer.log)
        if (c == '(' || c == ')') brackets += c;
    EXPECT_EQ(brackets, expected);
    // Every repaint, and every pause for the window to paint (the reading
    // for the filters, once per row), came inside an operation.
    int depth = 0;
    std::size_t pauses = 0;
    for (char c : observer.log) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c == '.' || c == '*') {
            EXPECT_EQ(depth, 1) << observer.log;
        }
        pauses += c == '*';
    }
    EXPECT_GE(pauses, matrix_of(kReplicates).row_count() - 1) << observer.log;
}

}  // namespace
}  // namespace tabulome
