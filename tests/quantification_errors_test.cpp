/*
 * Checks delete_quantification_errors on small OutputMatrix tables whose header row is followed by
 * one row per sample: name, running number, then identifier values. A sample is removed when an
 * identifier cell reads as a number below zero under the given decimal separator, or when its
 * first identifier cell is empty. Recorder captures everything reported through ProgressObserver,
 * so the tests can compare messages, stage names and progress steps. The optional RemovedSample
 * list gives each removed row's index before deletion, its name and its reason.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/quantification_errors.h"
#include "test_support.h"

namespace tabulome {
namespace {

using testing::row_text;

// Keeps every call in the order it arrived, so a test can compare whole sequences.
class Recorder : public ProgressObserver {
public:
    void information(std::string_view text) override { messages.emplace_back(text); }
    void status(std::string_view text) override { statuses.emplace_back(text); }
    void progress(std::size_t position, std::size_t maximum) override { steps.emplace_back(position, maximum); }
    std::vector<std::string> messages;
    std::vector<std::string> statuses;
    std::vector<std::pair<std::size_t, std::size_t>> steps;
};

// Builds a matrix with one row per sample: name, running number, values.
OutputMatrix matrix_of(const std::vector<std::vector<std::string>>& samples, std::size_t identifiers) {
    // OutputMatrix takes the column count first, and set_cell takes the column before the row. For
    // example, one sample {"s1", "1", "-0,5"} with one identifier gives 3 columns and 2 rows.
    OutputMatrix m(2 + identifiers, samples.size() + 1);
    m.set_cell(0, 0, "Sample");
    m.set_cell(1, 0, "ID");
    for (std::size_t c = 0; c < identifiers; ++c) m.set_cell(2 + c, 0, "P" + std::to_string(c + 1));
    for (std::size_t r = 0; r < samples.size(); ++r)
        for (std::size_t c = 0; c < samples[r].size(); ++c) m.set_cell(c, r + 1, samples[r][c]);
    return m;
}

// Row 0, the header, is skipped, so only the surviving samples are compared, as row_text joins
// their cells with |.
std::vector<std::string> remaining_samples(const OutputMatrix& m) {
    std::vector<std::string> names;
    for (std::size_t r = 1; r < m.row_count(); ++r) names.push_back(row_text(m, r));
    return names;
}

TEST(QuantificationErrors, RemovesSamplesWithValuesBelowZero) {
    // With separator , the text -0,5 is -0.5 and its row goes, while -0 equals zero and -x is no
    // number. With separator . the same -0,5 is no number and stays. Blanks before a minus still
    // count, but the name and ID cells (-3, -4) are never read.
    const struct {
        const char* what;
        std::vector<std::vector<std::string>> samples;
        std::string separator;
        std::vector<std::string> kept;
    } cases[] = {
        {"negative anywhere", {{"s1", "1", "1", "-0,5"}, {"s2", "2", "1", "2"}}, ",", {"s2|2|1|2"}},
        {"minus zero and text stay", {{"s1", "1", "-0", "-x"}}, ",", {"s1|1|-0|-x"}},
        {"comma value not a number under a period locale",
         {{"s1", "1", "1", "-0,5"}, {"s2", "2", "-1", "3"}},
         ".",
         {"s1|1|1|-0,5"}},
        {"first rows faulty, numbers keep their gaps",
         {{"a", "1", "-1", "0"},
          {"b", "2", "-2", "0"},
          {"c", "3", "1", "0"},
          {"d", "4", "1", "0"},
          {"e", "5", "1", "0"}},
         ",",
         {"c|3|1|0", "d|4|1|0", "e|5|1|0"}},
        {"only the last faulty", {{"a", "1", "1", "1"}, {"b", "2", "1", "-3"}}, ",", {"a|1|1|1"}},
        {"all faulty", {{"a", "1", "-1", "1"}, {"b", "2", "1", "-1"}}, ",", {}},
        {"blanks before the minus, names and numbers not read",
         {{"a", "1", "1", " -2"}, {"-3", "-4", "0", "  "}, {"c", "3", " 5", ""}},
         ",",
         {"-3|-4|0|  ", "c|3| 5|"}},
        {"empty first identifier cell goes too", {{"a", "1", "", "1"}, {"b", "2", "1", "1"}}, ",", {"b|2|1|1"}},
    };
    for (const auto& c : cases) {
        OutputMatrix m = matrix_of(c.samples, 2);
        Recorder recorder;
        // true turns on a message for each failed quantification; the header row must come through
        // unchanged.
        delete_quantification_errors(m, c.separator, true, recorder);
        EXPECT_EQ(remaining_samples(m), c.kept) << c.what;
        EXPECT_EQ(row_text(m, 0), "Sample|ID|P1|P2") << c.what;
    }
}

// A matrix large enough to be read on two threads: rows on both sides of
// the split, and the last row, are found, and the messages keep row order.
TEST(QuantificationErrors, RowsOfBothHalvesOfALargeMatrixAreFound) {
    // 220000 columns make the matrix large enough to be split across two threads, and the comments
    // below place the split between rows 5 and 6.
    const std::size_t samples = 10, columns = 220000;
    OutputMatrix m(columns, samples + 1);
    for (std::size_t r = 1; r <= samples; ++r) {
        m.set_cell(kSampleColumn, r, "s" + std::to_string(r));
        m.set_cell(kFirstIdentifierColumn, r, "1");
    }
    m.set_cell(columns - 1, 5, "-1");   // the last row read on this thread
    m.set_cell(3, 6, "  -0,5");         // the first row read on the other
    m.set_cell(columns - 1, 10, "-2");  // the last row
    m.set_cell(columns - 2, 9, "-0");   // minus zero is no failure
    Recorder recorder;
    std::vector<RemovedSample> removed;
    // removed lists rows by their index before deletion, in row order, whichever thread found
    // them.
    delete_quantification_errors(m, ",", true, recorder, &removed);
    std::vector<std::string> kept;
    for (std::size_t r = 1; r < m.row_count(); ++r) kept.emplace_back(m.cell(kSampleColumn, r));
    EXPECT_EQ(kept, (std::vector<std::string>{"s1", "s2", "s3", "s4", "s7", "s8", "s9"}));
    ASSERT_EQ(removed.size(), 3u);
    EXPECT_EQ(removed[0].row, 5u);
    EXPECT_EQ(removed[1].row, 6u);
    EXPECT_EQ(removed[2].row, 10u);
    EXPECT_EQ(recorder.messages,
              (std::vector<std::string>{quantification_error_message(5, "s5"), quantification_error_message(6, "s6"),
                                        quantification_error_message(10, "s10")}));
    // The search's progress runs over all 10 sample rows, not the half read
    // on the reporting thread, and never goes back.
    ASSERT_FALSE(recorder.steps.empty());
    EXPECT_EQ(recorder.steps.back(), std::make_pair(std::size_t{10}, std::size_t{10}));
    for (std::size_t i = 1; i < recorder.steps.size(); ++i)
        EXPECT_LE(recorder.steps[i - 1].first, recorder.steps[i].first);
    // A step of at least 8 before the last one shows that the count grew with the other thread's
    // rows, instead of jumping from the reporting thread's 5 to 10.
    EXPECT_GE(recorder.steps[recorder.steps.size() - 2].first, 8u);
}

TEST(QuantificationErrors, RemovedRowsAreListedWithTheirReason) {
    OutputMatrix m = matrix_of({{"ok", "1", "1"}, {"bad", "2", "-1"}, {"blank", "3", ""}, {"worse", "4", "-2"}}, 1);
    Recorder recorder;
    std::vector<RemovedSample> removed;
    delete_quantification_errors(m, ",", false, recorder, &removed);
    // Failed quantifications have messages of their own (here switched off);
    // any other removal is always told, with its reason.
    EXPECT_EQ(recorder.messages,
              std::vector<std::string>{"Sample blank removed: no value in the first identifier column"});
    // Rows keep the index they had before deletion, so blank is row 3 even though bad, row 2, goes
    // as well.
    ASSERT_EQ(removed.size(), 3u);
    const struct {
        std::size_t row;
        const char* name;
        RemovalReason reason;
    } expected[] = {{2, "bad", RemovalReason::value_below_zero},
                    {3, "blank", RemovalReason::empty_first_identifier},
                    {4, "worse", RemovalReason::value_below_zero}};
    for (std::size_t i = 0; i < removed.size(); ++i) {
        EXPECT_EQ(removed[i].row, expected[i].row);
        EXPECT_EQ(removed[i].name, expected[i].name);
        EXPECT_EQ(removed[i].reason, expected[i].reason) << expected[i].name;
    }
    EXPECT_EQ(remaining_samples(m), std::vector<std::string>{"ok|1|1"});
}

TEST(QuantificationErrors, MessagesNameTheOriginalRowsBeforeAnyRemoval) {
    OutputMatrix m = matrix_of({{"ok", "1", "1"}, {"bad1", "2", "-1"}, {"bad2", "3", "-2"}}, 1);
    Recorder recorder;
    delete_quantification_errors(m, ",", true, recorder);
    // Row numbers count the header as row 0 and are taken before deletion, so bad2 stays row 3
    // even though bad1 above it is removed. The parts of each message are joined by a carriage
    // return.
    const std::vector<std::string> expected = {
        "Error found in row 2.\rValue less than 0. Deleting Row.\rSample name is bad1",
        "Error found in row 3.\rValue less than 0. Deleting Row.\rSample name is bad2",
    };
    EXPECT_EQ(recorder.messages, expected);
    // The three stages are reported in this order, each once.
    const std::vector<std::string> stages = {"Searching for errors", "Deleting errors", "Start converting"};
    EXPECT_EQ(recorder.statuses, stages);

    OutputMatrix silent = matrix_of({{"ok", "1", "1"}, {"bad", "2", "-1"}}, 1);
    Recorder quiet;
    delete_quantification_errors(silent, ",", false, quiet);
    EXPECT_TRUE(quiet.messages.empty());
    // Two rows are left, the header and ok: bad is still removed, only without a message.
    EXPECT_EQ(silent.row_count(), 2u);
}

TEST(QuantificationErrors, WithoutIdentifierColumnsOnlyTheHeaderRowStays) {
    // With no identifier columns, no sample has a first identifier value, so every sample is
    // removed and each removal gets its own message.
    OutputMatrix m = matrix_of({{"a", "1"}, {"b", "2"}}, 0);
    Recorder recorder;
    delete_quantification_errors(m, ",", true, recorder);
    EXPECT_EQ(m.row_count(), 1u);
    EXPECT_EQ(recorder.messages,
              (std::vector<std::string>{"Sample a removed: no value in the first identifier column",
                                        "Sample b removed: no value in the first identifier column"}));
}

}  // namespace
}  // namespace tabulome
