// The rules of the single filters, each on a small matrix.

#include <gtest/gtest.h>

#include "core/name_trimming.h"
#include "filters/column_deletion.h"
#include "filters/header_prefix_filter.h"
#include "filters/identical_columns.h"
#include "filters/preview_refresh.h"
#include "filters/replicate_groups.h"
#include "filters/replicate_threshold.h"
#include "filters/threshold_filter.h"
#include "matrix_fixture.h"
#include "test_support.h"

namespace tabulome {
namespace {

using testing::flags_text;
using testing::matrix_of;
using testing::RecordingObserver;

// The rules on a matrix read for them first, as the working model reads it.
void build_threshold_list(const OutputMatrix& matrix, long double threshold, std::int32_t allowed,
                          std::string_view separator, std::vector<char>& marks, ProgressObserver& observer) {
    // Builds a fresh ColumnDigest from the matrix with the same separator the threshold rule gets,
    // so each call reads the matrix just as the working model would before passing both on to the
    // library overload.
    tabulome::build_threshold_list(matrix, ColumnDigest(matrix, separator), threshold, allowed, separator, marks,
                                   observer);
}
// Same pattern as above: the digest is made from this matrix and separator on every call, so the
// replicate marks never see a digest from another matrix.
void build_replicate_marks(const OutputMatrix& matrix, const std::vector<Replicate>& replicates,
                           const ReplicateRequirement& requirement, std::string_view separator,
                           std::vector<char>& marks, ProgressObserver& observer) {
    tabulome::build_replicate_marks(matrix, ColumnDigest(matrix, separator), replicates, requirement, separator, marks,
                                    observer);
}
// The digest for duplicate detection is always read with a comma separator. So "1,0" and "1" stay
// different texts in homolog_matrix below.
void find_identical_columns(const OutputMatrix& matrix, std::vector<DuplicateLink>& links, ProgressObserver& observer) {
    tabulome::find_identical_columns(matrix, ColumnDigest(matrix, ","), links, observer);
}

// The allowed count is samples × (100 − percentage) / 100, rounded half away from zero. For
// example, 10 samples at 25 % give 7.5, which becomes 8, and 6 at 25 % give 4.5, which becomes 5.
// Percentages above 100 or below 0 give negative or larger counts rather than being clamped.
TEST(AllowedBelowCount, RoundsTheShareHalfAwayFromZero) {
    struct Case {
        std::size_t samples;
        long double percentage;
        std::int32_t allowed;
    };
    // Worked rows: 1 sample at 60 % is 0.4, which rounds to 0, while 1 at 50 % is 0.5, which
    // rounds up to 1. With 0 samples the count is 0 whatever the percentage.
    const Case cases[] = {
        {10, 20, 8},   {10, 25, 8}, {6, 25, 5}, {10, 0, 10}, {10, 100, 0}, {10, 150, -5},
        {10, -50, 15}, {1, 20, 1},  {1, 60, 0}, {1, 50, 1},  {0, 20, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allowed_below_count(c.percentage, c.samples), c.allowed)
            << c.samples << " samples, " << static_cast<double>(c.percentage) << " %";
    // A share so far out of range that the count cannot fit a 32-bit integer yields no count at
    // all. This holds in both directions.
    EXPECT_EQ(allowed_below_count(1e12L, 10), std::nullopt);
    EXPECT_EQ(allowed_below_count(-1e12L, 10), std::nullopt);
}

// Ten samples; the columns after Sample and ID:
//   2 two values reach 10        3 only the first reaches 10
//   4 letters in the first row   5 letters in the last row
//   6 every value equals 10      7 only the last row reaches 10
//   8 decimal comma values below 10
OutputMatrix ten_sample_matrix() {
    // Nine columns: Sample and ID first, then the seven value columns that the comment above
    // describes.
    std::vector<std::string_view> rows = {"Sample|ID|two|one|lettersFirst|lettersLast|equal|lastOnly|comma"};
    // Static and built once, because the string_views pushed into rows point into these strings
    // and must stay alive while matrix_of reads them.
    static const std::vector<std::string> samples = [] {
        std::vector<std::string> s;
        for (int r = 1; r <= 10; ++r) {
            // Only rows 9 and 10 reach the threshold 10, with "10" and "12", so this column has
            // eight values below it.
            const std::string two = r == 9 ? "10" : r == 10 ? "12" : "1";
            const std::string one = r == 1 ? "15" : "1";
            const std::string first = r == 1 ? "n/a" : "0";
            const std::string last = r == 10 ? "n/a" : "0";
            const std::string only = r == 10 ? "50" : "1";
            // Each row is "s<r>|<r>|…". The equal column is always "10" and the comma column
            // always "9,5".
            s.push_back("s" + std::to_string(r) + "|" + std::to_string(r) + "|" + two + "|" + one + "|" + first + "|" +
                        last + "|10|" + only + "|9,5");
        }
        return s;
    }();
    for (const auto& s : samples) rows.push_back(s);
    return matrix_of(rows);
}

// With A = 8, column 3 (nine values below 10) and column 7 are marked, while column 2 (eight
// below) survives. Column 6 survives with every value exactly 10, so a value equal to the
// threshold counts as reaching it. Column 5 is marked even though its last row holds letters.
TEST(ThresholdList, MarksColumnsWithTooManyValuesBelowTheThreshold) {
    const OutputMatrix matrix = ten_sample_matrix();
    struct Case {
        long double percentage;
        std::string_view separator;
        std::string_view marks;  // one flag per column
    };
    const Case cases[] = {
        {20, ",", "000101011"},   // A = 8
        {100, ",", "001101011"},  // A = 0: every value must reach 10
        {10, ",", "000000001"},   // A = 9: one value reaching 10 is enough, also in the last row
        {150, ",", "001101111"},  // A = -5: marked once the first sample cell is a number
        {20, ".", "000101010"},   // "9,5" is no number under a decimal point: the column survives
    };
    for (const Case& c : cases) {
        RecordingObserver observer;
        // Every flag starts at 1, so the expected zeros prove the call writes each entry, Sample
        // and ID included.
        std::vector<char> marks(matrix.column_count(), 1);
        // Dereferencing the optional is sound here, since every percentage in the table gives a
        // count in range for 10 samples.
        build_threshold_list(matrix, 10, *allowed_below_count(c.percentage, 10), c.separator, marks, observer);
        EXPECT_EQ(flags_text(marks), c.marks) << static_cast<double>(c.percentage) << " % with " << c.separator;
        EXPECT_EQ(observer.statuses.back(), "threshold list built.");
    }
}

// With no sample rows, allowed_below_count(20, 0) is 0 and there is nothing to count. Every preset
// 1 must then be cleared to 0.
TEST(ThresholdList, WithoutSamplesEveryColumnSurvives) {
    const OutputMatrix matrix = matrix_of({"Sample|ID|A|B"});
    RecordingObserver observer;
    std::vector<char> marks(4, 1);
    build_threshold_list(matrix, 10, *allowed_below_count(20, 0), ",", marks, observer);
    EXPECT_EQ(flags_text(marks), "0000");
}

// Columns 5 and 8 repeat column 3 up to the case of letters; the last column
// repeats column 6; column 4 differs from column 2 only by "1,0" against "1";
// column 2 equals the running numbers, which never take part.
OutputMatrix homolog_matrix() {
    // Columns 5 (P5) and 8 (P8) equal column 3 apart from letter case. Column 9 equals column 6
    // apart from case. Column 7 is all zeros and has no partner.
    return matrix_of({"Sample|ID|P2|P3|P4|P5|P6|P7|P8|P9", "s1|1|1|Ab|1,0|aB|x|0|AB|X", "s2|2|2|0|2|0|y|0|0|Y",
                      "s3|3|3|5|3|5|z|0|5|Z"});
}

TEST(IdenticalColumns, EveryDuplicatePointsToTheFirstColumnOfItsGroup) {
    const OutputMatrix matrix = homolog_matrix();
    RecordingObserver observer;
    // Every link is preset to {true, 7}, so the expected string shows each entry overwritten. A
    // column that is no duplicate ends with duplicate_of -1.
    std::vector<DuplicateLink> links(matrix.column_count(), DuplicateLink{true, 7});
    find_identical_columns(matrix, links, observer);
    std::string found;
    for (std::size_t c = 0; c < links.size(); ++c)
        found += links[c].is_duplicate ? std::to_string(links[c].duplicate_of) : std::string(".");
    // Read per column: "." means not a duplicate, and a digit is the index of the group's first
    // column. So P5 and P8 link to 3 and P9 links to 6, never to each other.
    EXPECT_EQ(found, ".....3..36");
    EXPECT_EQ(links[0].duplicate_of, -1);
    // Each trace line holds the header, «», duplicate_of, and then 0 for a kept column or -1 for a
    // duplicate. P5 therefore appears as "3 -1".
    EXPECT_TRUE(homolog_trace(matrix, links).starts_with("\nSample«»-1 0\nID«»-1 0\nP2«»-1 0\nP3«»-1 0\n"));
    EXPECT_NE(homolog_trace(matrix, links).find("\nP5«»3 -1\n"), std::string::npos);
}

// With only a header row, every value column has the same empty contents. Column 2 stays the group
// head, and columns 3 and 4 link to it.
TEST(IdenticalColumns, WithoutSamplesEveryColumnDuplicatesTheFirst) {
    const OutputMatrix matrix = matrix_of({"Sample|ID|A|B|C"});
    RecordingObserver observer;
    std::vector<DuplicateLink> links(5);
    find_identical_columns(matrix, links, observer);
    EXPECT_FALSE(links[2].is_duplicate);
    EXPECT_TRUE(links[3].is_duplicate && links[4].is_duplicate);
    EXPECT_EQ(links[4].duplicate_of, 2);
}

// Duplicate headers are appended to their group head's header in column order, joined by «!»,
// while the duplicates keep their own headers. The untrimmed list is joined the same way. Headers
// this short raise no message even in debug mode.
TEST(IdenticalColumns, JoinsHeadersInColumnOrderAndWarnsOfLongOnesInDebugMode) {
    OutputMatrix matrix = matrix_of({"Sample|ID|A|B|C|D", "s1|1|0|0|1|0"});
    std::vector<DuplicateLink> links(6);
    links[3] = {true, 2};
    links[5] = {true, 2};
    std::vector<std::string> untrimmed = {"Sample", "ID", "xA", "xB", "xC", "xD"};
    RecordingObserver observer;
    join_duplicate_headers(matrix, links, true, observer, &untrimmed);
    EXPECT_EQ(testing::row_text(matrix, 0), "Sample|ID|A«!»B«!»D|B|C|D");
    EXPECT_EQ(untrimmed[2], "xA«!»xB«!»xD");
    EXPECT_TRUE(observer.messages.empty());

    // 150 and 60 characters: the message comes before the join, in debug mode only.
    for (bool debug : {false, true}) {
        // Four columns and two rows, since set_cell and cell take the column first and the row
        // second. Row 0 is the header row.
        OutputMatrix wide(4, 2);
        wide.set_cell(2, 0, std::string(150, 'a'));
        wide.set_cell(3, 0, std::string(60, 'b'));
        std::vector<DuplicateLink> pair(4);
        pair[3] = {true, 2};
        RecordingObserver watcher;
        join_duplicate_headers(wide, pair, debug, watcher);
        // The message reports 150 + 60 = 210, the sum of the two header lengths without the
        // separator. The stored header checked below also holds the separator's bytes.
        EXPECT_EQ(watcher.messages,
                  debug ? std::vector<std::string>{"Länge Spaltenheader: 210"} : std::vector<std::string>{});
        EXPECT_EQ(wide.cell(2, 0).size(), 150 + 60 + std::string_view("«!»").size());
    }
}

// The returned states hold "0" for each remaining column and then "-1" for each removed one. This
// follows neither the positions nor the identity of the removed columns: cases "000001" and
// "000010" give the same list.
TEST(ColumnDeletion, RemovesMarkedColumnsKeepingTheOrderOfTheOthers) {
    struct Case {
        std::string_view marks;
        std::string_view header_after;
        std::vector<std::string> states;
    };
    const Case cases[] = {
        {"000110", "Sample|ID|A|D", {"0", "0", "0", "0", "-1", "-1"}},
        {"000001", "Sample|ID|A|B|C", {"0", "0", "0", "0", "0", "-1"}},
        {"000010", "Sample|ID|A|B|D", {"0", "0", "0", "0", "0", "-1"}},
        {"000000", "Sample|ID|A|B|C|D", {"0", "0", "0", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        OutputMatrix matrix = matrix_of({"Sample|ID|A|B|C|D", "s1|1|a|b|c|d"});
        ColumnMarks marks;
        marks.resize(6);
        // Delete marks come from the case string. The threshold mark on column 4 and the duplicate
        // link on column 5 are set so the test can check that they are resized and reset
        // afterwards.
        for (std::size_t k = 0; k < 6; ++k) marks.delete_marks[k] = c.marks[k] == '1';
        marks.of(FilterId::threshold)[4] = 1;
        marks.duplicate_links[5] = {true, 2};
        std::vector<std::string> alongside = {"Sample", "ID", "xA", "xB", "xC", "xD"};
        RecordingObserver observer;
        const auto states = delete_marked_columns(matrix, marks, observer, &alongside);
        EXPECT_EQ(testing::row_text(matrix, 0), c.header_after) << c.marks;
        // Each value cell is its header letter in lower case (ASCII upper case + 32), so a match
        // proves values moved together with their headers.
        for (std::size_t col = 2; col < matrix.column_count(); ++col)
            EXPECT_EQ(matrix.cell(col, 1), std::string(1, static_cast<char>(matrix.cell(col, 0)[0] + 32)))
                << "values move with their headers";
        EXPECT_EQ(states, c.states) << c.marks;
        EXPECT_EQ(alongside.size(), matrix.column_count());
        EXPECT_EQ(alongside.back(), "x" + std::string(1, c.header_after.back()));
        EXPECT_EQ(marks.size(), matrix.column_count());
        EXPECT_EQ(flags_text(marks.delete_marks) + flags_text(marks.of(FilterId::threshold)),
                  std::string(2 * matrix.column_count(), '0'));
        // std::min keeps the index inside the matrix, because fewer than six columns remain in
        // most cases.
        EXPECT_EQ(marks.duplicate_links[std::min<std::size_t>(5, matrix.column_count() - 1)].is_duplicate, false);
    }
    EXPECT_EQ(deletion_trace({"0", "0", "-1"}), "0 0\n1 0\n2 -1\n");
}

// copy_column(matrix, 3, 2) names a column beyond the three-column grid. It only adds the error
// message once. copy_column(matrix, 2, 1) then copies column 2 over column 1, so row 1 becomes
// "s1|a|a".
TEST(ColumnDeletion, CopyingFromBeyondTheGridReportsAndCopiesNothing) {
    OutputMatrix matrix = matrix_of({"Sample|ID|A", "s1|1|a"});
    RecordingObserver observer;
    copy_column(matrix, 3, 2, observer);
    copy_column(matrix, 2, 1, observer);
    EXPECT_EQ(observer.messages, std::vector<std::string>{"Fehler! Index außerhalb der Grenze."});
    EXPECT_EQ(testing::row_text(matrix, 1), "s1|a|a");
}

// Matching is case-sensitive on the whole prefix, and a header equal to the prefix ("REV__" in
// column 6) is marked. "REV_P3" and "rev__P4" are not marked, and neither are Sample or ID.
TEST(HeaderPrefix, MarksTheIdentifiersWhoseNameStartsWithTheText) {
    const OutputMatrix m = matrix_of({"Sample|ID|REV__P1|P2|REV_P3|rev__P4|REV__", "s|1|1|2|3|4|5"});
    std::vector<char> marks;
    mark_header_prefix(m, nullptr, {"REV__"}, marks);
    EXPECT_EQ(flags_text(marks), "0010001") << "case and the whole prefix count";
    mark_header_prefix(m, nullptr, {""}, marks);
    EXPECT_EQ(flags_text(marks), "0000000") << "an empty prefix drops nothing";
    mark_header_prefix(m, nullptr, {}, marks);
    EXPECT_EQ(flags_text(marks), "0000000") << "no prefix drops nothing";
    // The window reads the untrimmed headers it keeps beside trimmed ones.
    const std::vector<std::string> untrimmed = {"Sample", "ID", "P1", "REV__P2", "P3", "P4", "P5"};
    // When untrimmed headers are given, they are matched instead of the matrix headers. Only
    // column 3, "REV__P2" there, is marked.
    mark_header_prefix(m, &untrimmed, {"REV__"}, marks);
    EXPECT_EQ(flags_text(marks), "0001000");
}

TEST(HeaderPrefix, EveryPrefixMarksItsOwnIdentifiers) {
    const OutputMatrix m =
        matrix_of({"Sample|ID|REV__x|CON__y|P1|CON_z|con__w|P2REV__|REV__CON__v", "s|1|1|2|3|4|5|6|7"});
    std::vector<char> marks;
    mark_header_prefix(m, nullptr, {"REV__", "CON__"}, marks);
    // A prefix counts only at the start: "P2REV__" is kept. "REV__CON__v" is marked by its leading
    // REV__.
    EXPECT_EQ(flags_text(marks), "001100001") << "either start, at the start only, case counting";
    mark_header_prefix(m, nullptr, {"", "CON__"}, marks);
    EXPECT_EQ(flags_text(marks), "000100000") << "an empty prefix among others drops nothing";
    const std::vector<std::string> untrimmed = {"Sample", "ID", "P1", "CON__a", "REV__b", "P4", "P5", "P6", "P7"};
    mark_header_prefix(m, &untrimmed, {"REV__", "CON__"}, marks);
    EXPECT_EQ(flags_text(marks), "000110000");
}

// The window's field: prefixes apart by blanks, each once, in the order typed.
TEST(HeaderPrefix, AFieldListsItsPrefixesApartByBlanks) {
    // Tabs separate like blanks. A repeated prefix is kept once, at its first place. Case stays as
    // typed, and non-ASCII bytes pass through unchanged.
    const struct {
        std::string_view text;
        std::vector<std::string> prefixes;
    } cases[] = {
        {"REV__ CON__", {"REV__", "CON__"}},
        {"  CON__   REV__ ", {"CON__", "REV__"}},
        {"REV__\tCON__ REV__", {"REV__", "CON__"}},
        {"REV__", {"REV__"}},
        {"", {}},
        {" \t ", {}},
        {"K\xc3\xa4se_ rev__", {"K\xc3\xa4se_", "rev__"}},
    };
    for (const auto& c : cases) EXPECT_EQ(dropped_prefixes_in(c.text), c.prefixes) << c.text;
}

// The three flags switch threshold, replicate and homolog marks in that order. Threshold marks
// columns 2 to 31, thirty columns, which leaves 70 of 100 kept.
TEST(PreviewRefresh, CombinesTheMarksOfCheckedFiltersOnly) {
    ColumnMarks marks;
    marks.resize(100);
    for (std::size_t c = 2; c < 32; ++c) marks.of(FilterId::threshold)[c] = 1;
    marks.duplicate_links[5] = {true, 2};  // also marked by the threshold
    marks.duplicate_links[40] = {true, 2};
    RecordingObserver observer;
    PreviewCounts counts = refresh_delete_marks(marks, {true, false, false}, observer);
    EXPECT_EQ(counts.kept, 70u);
    // The debug message counts kept columns for every filter whether checked or not. Homologs lose
    // columns 5 and 40, giving 98.
    EXPECT_EQ(preview_debug_message(counts), "Threshold: 70\rReplicates: 100\rHomologs: 98\rPrefix: 100\r");
    counts = refresh_delete_marks(marks, {true, false, true}, observer);
    // Adding homologs removes only column 40, because column 5 already carries a threshold mark:
    // 100 − 30 − 1 = 69.
    EXPECT_EQ(counts.kept, 69u) << "a column marked twice counts once";
    counts = refresh_delete_marks(marks, {false, true, false}, observer);
    EXPECT_EQ(counts.kept, 100u);
    EXPECT_EQ(flags_text(marks.delete_marks), std::string(100, '0'));
    EXPECT_EQ(observer.statuses.back(), "status: idle (preview)");
}

// As the cases show, the start is the first character position where the names differ, and the
// length is the run of differing positions that follows. "a1x" and "b2x" give {0, 2}, and "axc"
// and "byd" give {0, 3}. When nothing differs within the shortest name, its last character is
// chosen, as with {"abc1", "abc12"} giving {3, 1}. No names, or an empty name, give {0, 0}.
TEST(ReplicateFeature, AutomaticSelectionFindsWhereTheNamesDiffer) {
    struct Case {
        std::vector<std::string_view> names;
        FeatureSelection expected;
    };
    const Case cases[] = {
        {{"sample_1r1", "sample_1r2", "sample_2r1", "sample_2r2", "sample_3r1", "sample_3r2", "sample_3r3"}, {7, 1}},
        {{"s_1", "s_2", "s_3"}, {2, 1}},
        {{"abc"}, {2, 1}},
        {{"abc", "abc"}, {2, 1}},
        {{"abc1", "abc12"}, {3, 1}},
        {{"Sample", "sample"}, {0, 1}},
        {{"a1x", "b2x"}, {0, 2}},
        {{"axc", "byd"}, {0, 3}},
        {{"Probe_é1", "Probe_é2"}, {7, 1}},  // positions are characters, not bytes
        {{}, {0, 0}},
        {{"abc", ""}, {0, 0}},
    };
    for (const Case& c : cases) {
        const FeatureSelection s = auto_select_replicate_feature(c.names);
        EXPECT_EQ(s, c.expected) << (c.names.empty() ? "no names" : c.names.front()) << " -> " << s.start << ","
                                 << s.length;
    }
}

std::vector<std::int32_t> groups_of(const std::vector<Replicate>& replicates) {
    std::vector<std::int32_t> groups;
    for (const Replicate& r : replicates) groups.push_back(r.group_index);
    return groups;
}

// The third argument counts characters hidden at the front of shown names. Row 0 always gets group
// 0 and an empty feature. Features are compared ignoring case, so "b" joins "B" in group 1. The
// return value is the number of groups.
TEST(ReplicateFeature, GroupsAreNumberedByFirstOccurrenceIgnoringCase) {
    std::vector<Replicate> replicates;
    EXPECT_EQ(regroup_replicates({"Sample", "xB1", "xA2", "xb3", "xa4"}, {1, 1}, 0, replicates), 2);
    EXPECT_EQ(groups_of(replicates), (std::vector<std::int32_t>{0, 1, 2, 1, 2}));
    EXPECT_EQ(replicates[0].feature, "");
    // The list holds one "feature=group" entry per row, each ended by \r, with row 0's empty
    // feature first.
    EXPECT_EQ(replicate_list_text(replicates), "=0\rB=1\rA=2\rb=1\ra=2\r");

    // Three characters hidden at the front and start 4 in the shown name: the
    // feature is the eighth character of the untrimmed name.
    regroup_replicates({"Sample", "abcdefgXhij", "abcdefgYh", "abcdefgX"}, {4, 1}, 3, replicates);
    // Start 4 in the shown name plus 3 hidden characters is 0-based position 7 in "abcdefgXhij",
    // which is "X". "abcdefgYh" gets the new group 2.
    EXPECT_EQ(replicates[1].feature, "X");
    EXPECT_EQ(groups_of(replicates), (std::vector<std::int32_t>{0, 1, 2, 1}));

    // A selection beyond a name, or of length 0, gives empty features: one group.
    regroup_replicates({"Sample", "ab", "abcdefghijk", "cd"}, {5, 3}, 0, replicates);
    // The selection {5, 3} in "abcdefghijk" takes "fgh". "ab" and "cd" are too short, so both get
    // empty features and share group 1.
    EXPECT_EQ(replicates[2].feature, "fgh");
    EXPECT_EQ(groups_of(replicates), (std::vector<std::int32_t>{0, 1, 2, 1}));
    // A selection of length 0 gives every row the same empty feature. Only one group results.
    EXPECT_EQ(regroup_replicates({"Sample", "ab", "cd"}, {0, 0}, 0, replicates), 1);
}

TEST(ReplicateFeature, GroupNumbersTypedByHandMustBeWhole32BitNumbers) {
    struct Case {
        std::string_view text;
        std::optional<std::int32_t> number;
    };
    // Leading blanks and a plus sign are accepted, but a trailing blank is not. -2147483647 - 1 is
    // written this way because the literal 2147483648 does not fit int before negation.
    const Case cases[] = {{"5", 5},
                          {"  -3", -3},
                          {"+7", 7},
                          {"0", 0},
                          {"2147483647", 2147483647},
                          {"-2147483648", -2147483647 - 1},
                          {"2147483648", std::nullopt},
                          {"7 ", std::nullopt},
                          {"", std::nullopt},
                          {"x", std::nullopt},
                          {"1,5", std::nullopt},
                          {"-", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(parse_group_number(c.text), c.number) << '"' << c.text << '"';
}

TEST(ReplicateFeature, LeavingTheGroupColumnTakesOverValidNumbers) {
    std::vector<Replicate> replicates = {{"", 0}, {"1", 1}, {"1", 1}, {"2", 2}, {"2", 2}};
    std::vector<std::string> cells = {"Repl. group", "1", "1", "5", "x", ""};
    // cells[0] is the column header, and cells[i] belongs to replicate i. "5" replaces group 2 in
    // row 3. "x" is listed and reported, and its cell is reset to the old group "2". The sixth
    // cell has no replicate and shows up in neither list.
    const GroupColumnEdit edit = take_group_column(cells, replicates);
    EXPECT_EQ(edit.change_list, "Row: 3 Repindex2 new:5\rRow: 4 Repindex2 new:x\r");
    EXPECT_EQ(edit.invalid_messages, std::vector<std::string>{"x is not a valid integer."});
    EXPECT_EQ(groups_of(replicates), (std::vector<std::int32_t>{0, 1, 1, 5, 2}));
    EXPECT_EQ(cells[4], "2");
    // A second pass over cells that now match the groups finds no change and returns an empty
    // list.
    EXPECT_EQ(take_group_column(cells, replicates).change_list, "") << "nothing changed: an empty list";
}

// The mark of the one value column of a matrix whose rows hold `values`, the
// rows grouped by `groups`.
bool column_marked(const std::vector<std::string>& values, const std::vector<std::int32_t>& groups,
                   const ReplicateRequirement& requirement, std::string_view separator = ",") {
    // Three columns (Sample, ID, one value column) and one row per value plus the header row.
    // replicates[0] stands for the header row.
    OutputMatrix matrix(3, values.size() + 1);
    std::vector<Replicate> replicates(values.size() + 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        matrix.set_cell(2, i + 1, values[i]);
        replicates[i + 1].group_index = groups[i];
    }
    std::vector<char> marks;
    RecordingObserver observer;
    build_replicate_marks(matrix, replicates, requirement, separator, marks, observer);
    EXPECT_EQ(marks.size(), 3u);
    // Sample and ID are never marked, so only the value column's flag is returned.
    EXPECT_FALSE(marks[0] || marks[1]);
    return marks[2];
}

// Both helpers use threshold 10. absolute() judges by the count argument, and percent() by the
// percentage argument; the other value is ignored in each mode.
ReplicateRequirement absolute(long double count) { return {10, true, count, 66}; }
ReplicateRequirement percent(long double percentage) { return {10, false, 2, percentage}; }

TEST(ReplicateThreshold, KeepsAColumnWhenSomeGroupShowsItClearly) {
    struct Case {
        const char* what;
        std::vector<std::string> values;
        std::vector<std::int32_t> groups;
        ReplicateRequirement requirement;
        bool marked;
    };
    // A value must exceed 10 to count. An absolute count is rounded up, so 2.5 needs 3. A
    // percentage need is the group size × percentage / 100 rounded to nearest: 66 % of 3 is 1.98,
    // which becomes 2, and 10 % of 4 is 0.4, which becomes 0. Rows with group 0 or below are
    // ignored. Groups between 1 and the highest number that have no members need 0.
    const Case cases[] = {
        {"group a reaches 2", {"20", "20", "0", "0"}, {1, 1, 2, 2}, absolute(2), false},
        {"neither group reaches 2", {"20", "0", "20", "0"}, {1, 1, 2, 2}, absolute(2), true},
        {"a value equal to T does not count", {"10", "10", "10", "10"}, {1, 1, 2, 2}, absolute(1), true},
        {"R = 2.5 needs 3 (two are not enough)", {"11", "11", "0"}, {1, 1, 1}, absolute(2.5), true},
        {"R = 2.5 needs 3", {"11", "11", "11"}, {1, 1, 1}, absolute(2.5), false},
        {"a member that is no number keeps the column", {"0", "0", "abc", "0"}, {1, 1, 2, 2}, absolute(2), false},
        {"66 %: a group of 1 needs 1", {"20", "0", "0"}, {1, 2, 2}, percent(66), false},
        {"66 %: a group of 2 needs 1", {"0", "20", "0"}, {1, 2, 2}, percent(66), false},
        {"66 %: a group of 3 needs 2", {"20", "0", "0"}, {1, 1, 1}, percent(66), true},
        {"50 % of 3 is 1.5, rounded to 2", {"20", "0", "0"}, {1, 1, 1}, percent(50), true},
        {"50 % of 3: two members suffice", {"20", "0", "20"}, {1, 1, 1}, percent(50), false},
        {"10 % of 4 rounds to 0: always kept", {"0", "0", "0", "0"}, {1, 1, 1, 1}, percent(10), false},
        {"each group's own size: group 2 of 3 needs 2", {"0", "20", "20", "0"}, {1, 2, 2, 2}, percent(66), false},
        {"each group's own size: one of 3 is too few", {"0", "20", "0", "0"}, {1, 2, 2, 2}, percent(66), true},
        {"a row without a group is never counted", {"0", "0", "50"}, {1, 1, 0}, absolute(1), true},
        {"a row without a group: its letters do not count", {"0", "0", "abc"}, {1, 1, -1}, absolute(1), true},
        {"no group at all, percentage: group 1 is empty and needs 0", {"0", "0"}, {0, 0}, percent(66), false},
        {"no group at all, absolute: nothing reaches 2", {"50", "50"}, {0, 0}, absolute(2), true},
        {"a number group 3 without group 2: group 2 needs 0", {"0", "0"}, {1, 3}, percent(66), false},
    };
    for (const Case& c : cases) EXPECT_EQ(column_marked(c.values, c.groups, c.requirement), c.marked) << c.what;

    // The separator decides what a number is. "10,5" exceeds 10 under a decimal comma, while under
    // a decimal point "9,5" is no number and so keeps the column.
    EXPECT_FALSE(column_marked({"10,5", "0"}, {1, 1}, absolute(1), ",")) << "10,5 > 10 under a decimal comma";
    EXPECT_FALSE(column_marked({"9,5", "0"}, {1, 1}, absolute(1), ".")) << "9,5 is no number under a decimal point";
    EXPECT_TRUE(column_marked({"9,5", "0"}, {1, 1}, absolute(1), ","));
}

TEST(ReplicateThreshold, WideMatricesAreJudgedInBlocksLikeNarrowOnes) {
    // More columns than one block holds, each column's verdict set by its index.
    const std::size_t columns = 9000;
    // 9000 columns and four rows: a header, two members of group a, and one of group b.
    OutputMatrix matrix(columns, 4);
    std::vector<Replicate> replicates = {{"", 0}, {"a", 1}, {"a", 1}, {"b", 2}};
    for (std::size_t c = 2; c < columns; ++c) {
        const bool keep = c % 3 == 0;
        // When c % 3 == 0, group a holds 20 and 30, two values above 10, so the column is kept.
        // Otherwise only the 20 exceeds 10, and the column is marked.
        matrix.set_cell(c, 1, keep ? "20" : "0");
        matrix.set_cell(c, 2, keep ? "30" : "20");
        matrix.set_cell(c, 3, "40");  // group b alone never reaches 2
    }
    std::vector<char> marks;
    RecordingObserver observer;
    build_replicate_marks(matrix, replicates, absolute(2), ",", marks, observer);
    // ASSERT stops at the first wrong column instead of reporting thousands of failures.
    for (std::size_t c = 2; c < columns; ++c) ASSERT_EQ(marks[c], c % 3 != 0) << c;
    EXPECT_EQ(replicate_trace(std::vector<char>{0, 0, 1}), "0 0\n1 0\n2 -1\n");
}

TEST(ReplicateThreshold, GroupSizesAndTheHintTableOfThePercentage) {
    const std::vector<Replicate> replicates = {{"", 0}, {"", 1}, {"", 2}, {"", 1}, {"", 0}};
    // Rows in group 0 are left out. Group 1 has two members and group 2 has one, giving "1 2" and
    // "2 1".
    EXPECT_EQ(group_sizes_text(group_sizes(replicates, 2)), "1 2\r2 1\r");

    const std::string table = percentage_hint_table("66", 66.0L);
    // The needs for 66 % are k × 0.66 rounded to nearest: for example 4 → 2.64 → 3, and 10 → 6.6 →
    // 7.
    const int needed[] = {1, 1, 2, 3, 3, 4, 5, 5, 6, 7};
    std::string expected = "# of techn.    66%\r replicates    \r";
    for (int k = 1; k <= 10; ++k)
        expected += std::string(5, ' ') + (k < 10 ? "  " + std::to_string(k) : "10") + std::string(11, ' ') + "l" +
                    std::string(6, ' ') + std::to_string(needed[k - 1]) + "  \r";
    EXPECT_EQ(table, expected);
    const std::string three = "  3" + std::string(11, ' ') + "l" + std::string(6, ' ') + "2  \r";
    // At 50 %, three replicates need 1.5, which rounds to 2. This is the row searched for here.
    EXPECT_NE(percentage_hint_table("50", 50.0L).find(three), std::string::npos) << "1.5 rounds to 2";
}

// Trimming counts characters, not bytes, so "é" counts as one. Hiding as many characters as the
// name holds, or more, gives an empty name.
TEST(NameTrimming, HidesCharactersAtEitherEnd) {
    struct Case {
        std::string_view text;
        std::size_t front, back;
        std::string_view trimmed;
    };
    const Case cases[] = {
        {"sample_1r1", 3, 0, "ple_1r1"}, {"sample_1r1", 0, 2, "sample_1"}, {"sample_1r1", 6, 4, ""},
        {"sample_1r1", 20, 0, ""},       {"sample_1r1", 0, 20, ""},        {"sample_1r1", 0, 0, "sample_1r1"},
        {"Protéine", 4, 0, "éine"},      {"Protéine", 0, 4, "Prot"},       {"", 1, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trim_name(c.text, c.front, c.back), c.trimmed) << c.text << " " << c.front << ":" << c.back;
}

}  // namespace
}  // namespace tabulome
