// The filters count floats read once from the cells; the rules are written
// for the cell texts. These tests hold the fast paths against the rules read
// directly from the texts, over random matrices full of exact ties,
// near-ties, non-numbers, huge values and both decimal separators, and the
// overview's filter curves against the filters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/cell_number.h"
#include "filter_models.h"
#include "filters/column_deletion.h"
#include "filters/column_digest.h"
#include "filters/identical_columns.h"
#include "filters/replicate_threshold.h"
#include "filters/study_overview.h"
#include "filters/threshold_filter.h"
#include "filters/working_model.h"
#include "matrix_fixture.h"

namespace tabulome {
namespace {

// The rules as written, read cell by cell from the texts, are the fuzz
// check's models.
using fuzz::model_duplicate_links;
using fuzz::model_replicate_marks;
using fuzz::model_threshold_marks;

// --- random matrices ---

// Spellings around the thresholds used below (10, 0, huge), with the
// separator filled in: exact ties, values a float cannot tell apart from
// them, and everything that is not a number.
std::vector<std::string> cell_pool(std::string_view sep) {
    const std::string s(sep);
    const std::string other = sep == "," ? "." : ",";
    return {"0",
            "-0",
            "0" + s + "0",
            " 0 ",
            "10",
            "+10",
            "10" + s + "0",
            "1e1",
            "1" + s + "0E+1",
            " 10 ",
            "10" + s + "0000001",
            "9" + s + "9999999",
            "10" + s + "000000000000000000001",
            "9" + s + "99999999999999999999",
            "10" + s + "00000000000001",
            "9" + s + "99999999999999",
            "1" + s + "5",
            "-1" + s + "5",
            "12",
            "9",
            "11",
            "1e-45",
            "-1e-45",
            "1e400",
            "-1e400",
            "1e5000",
            "3" + s + "4028235e38",
            "3" + s + "4028236e38",
            "340282356779733661637539395458142568448",
            "123456789012345678901234",
            "5" + other + "5",
            "abc",
            "ABC",
            "n/a",
            "N/A",
            "",
            " ",
            "-",
            s,
            "1e",
            "0x10",
            "inf",
            "nan",
            "20" + s,
            s + "5",
            "99999999999999999999",
            "1" + s + "00000000000000000001",
            "1" + s + "0000000000000000001"};
}

struct RandomMatrix {
    OutputMatrix matrix;
    std::string separator;
};

RandomMatrix random_matrix(std::mt19937& random, std::size_t samples, std::size_t columns) {
    RandomMatrix result{OutputMatrix(columns, samples + 1), random() % 2 ? "," : "."};
    const auto pool = cell_pool(result.separator);
    OutputMatrix& m = result.matrix;
    for (std::size_t c = 2; c < columns; ++c) {
        // Some columns copy an earlier one, some with the letters' case changed.
        const bool copy = c > 2 && random() % 4 == 0;
        const std::size_t source = copy ? 2 + random() % (c - 2) : 0;
        for (std::size_t r = 1; r <= samples; ++r) {
            std::string text = copy ? std::string(m.cell(source, r)) : pool[random() % pool.size()];
            if (copy && random() % 3 == 0)
                for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            m.set_cell(c, r, text);
        }
    }
    return result;
}

long double parse(std::string_view text) { return *read_cell_number(text, "."); }

const char* const kThresholds[] = {"10",    "0",     "-0",     "9.9999999",    "10.0000001",
                                   "1e-45", "1e400", "-1e400", "3.4028235e38", "3.4028236e38",
                                   "12",    "1.5",   "-1.5"};

TEST(FilterFastPaths, ThresholdListMatchesTheRuleReadFromTheTexts) {
    std::mt19937 random(20261216);
    for (int round = 0; round < 600; ++round) {
        const std::size_t samples = random() % 9;
        const auto [m, sep] = random_matrix(random, samples, 2 + random() % 24);
        const ColumnDigest digest(m, sep);
        for (const char* x : kThresholds) {
            const auto allowed = static_cast<std::int32_t>(random() % (samples + 4)) - 2;
            std::vector<char> marks(m.column_count());
            testing::RecordingObserver quiet;
            build_threshold_list(m, digest, parse(x), allowed, sep, marks, quiet);
            ASSERT_EQ(testing::flags_text(marks), testing::flags_text(model_threshold_marks(m, parse(x), allowed, sep)))
                << "round " << round << ", x " << x << ", A " << allowed;
        }
    }
}

TEST(FilterFastPaths, ReplicateMarksMatchTheRuleReadFromTheTexts) {
    std::mt19937 random(1612);
    const long double counts[] = {1, 2, 2.5L, 0, -1, 3};
    const long double percentages[] = {0, 50, 66, 100, 150, 33};
    for (int round = 0; round < 400; ++round) {
        const std::size_t samples = 1 + random() % 10;
        const auto [m, sep] = random_matrix(random, samples, 2 + random() % 20);
        const ColumnDigest digest(m, sep);
        // Groups 0 (none) to 3; sometimes fewer entries than rows.
        std::vector<Replicate> replicates(random() % 4 == 0 ? samples : samples + 1);
        for (std::size_t i = 1; i < replicates.size(); ++i)
            replicates[i].group_index = static_cast<std::int32_t>(random() % 4);
        for (const char* t : kThresholds) {
            ReplicateRequirement req;
            req.threshold = parse(t);
            req.absolute = random() % 2;
            req.count = counts[random() % 6];
            req.percentage = percentages[random() % 6];
            std::vector<char> marks;
            testing::RecordingObserver quiet;
            build_replicate_marks(m, digest, replicates, req, sep, marks, quiet);
            ASSERT_EQ(testing::flags_text(marks), testing::flags_text(model_replicate_marks(m, replicates, req, sep)))
                << "round " << round << ", T " << t;
        }
    }
}

// The overview's filter curves: at every percentage, the columns the filters
// keep.
TEST(FilterFastPaths, FilterCurvesCountWhatTheFiltersKeepAtEveryPercentage) {
    std::mt19937 random(1216);
    auto unmarked = [](const std::vector<char>& marks) {
        return static_cast<std::size_t>(
            std::count(marks.begin() + std::min<std::size_t>(2, marks.size()), marks.end(), 0));
    };
    for (int round = 0; round < 120; ++round) {
        const std::size_t samples = random() % 10;
        const auto [m, sep] = random_matrix(random, samples, 2 + random() % 20);
        const ColumnDigest digest(m, sep);
        // Groups -1 to 3, some numbers left out; sometimes fewer entries than rows.
        std::vector<Replicate> replicates(random() % 4 == 0 ? samples : samples + 1);
        for (std::size_t i = 1; i < replicates.size(); ++i)
            replicates[i].group_index = static_cast<std::int32_t>(random() % 5) - 1;
        const bool grouped = std::any_of(replicates.begin() + std::min<std::size_t>(1, replicates.size()),
                                         replicates.end(), [](const Replicate& r) { return r.group_index >= 1; });
        for (const char* x : {"10", "0", "-0", "9.9999999", "1e-45", "1e400"}) {
            OverviewSettings settings;
            settings.threshold = settings.replicate_threshold = parse(x);
            const FilterCurve by_threshold = threshold_curve(m, digest, settings, sep);
            const FilterCurve by_replicates = replicate_curve(m, digest, replicates, settings, sep);
            ASSERT_EQ(by_threshold.kept.size(), 101u);
            ASSERT_EQ(by_replicates.kept.size(), grouped ? 101u : 0u) << "round " << round;
            for (int p = 0; p <= 100; ++p) {
                testing::RecordingObserver quiet;
                std::vector<char> marks(m.column_count());
                build_threshold_list(m, digest, parse(x), *allowed_below_count(p, samples), sep, marks, quiet);
                ASSERT_EQ(by_threshold.kept[static_cast<std::size_t>(p)], unmarked(marks))
                    << "round " << round << ", x " << x << ", y " << p;
                if (!grouped) continue;
                build_replicate_marks(m, digest, replicates,
                                      ReplicateRequirement{parse(x), false, 2, static_cast<long double>(p)}, sep, marks,
                                      quiet);
                ASSERT_EQ(by_replicates.kept[static_cast<std::size_t>(p)], unmarked(marks))
                    << "round " << round << ", T " << x << ", P " << p;
            }
        }
    }
}

TEST(FilterFastPaths, MergingFindsExactlyTheColumnsOfEqualFoldedTexts) {
    std::mt19937 random(42);
    for (int round = 0; round < 300; ++round) {
        const auto [m, sep] = random_matrix(random, random() % 6, 2 + random() % 30);
        std::vector<DuplicateLink> links(m.column_count());
        testing::RecordingObserver quiet;
        find_identical_columns(m, ColumnDigest(m, sep), links, quiet);
        const auto expected = model_duplicate_links(m);
        for (std::size_t c = 2; c < m.column_count(); ++c) {
            ASSERT_EQ(links[c].is_duplicate, expected[c] >= 0) << "round " << round << ", column " << c;
            if (links[c].is_duplicate) {
                ASSERT_EQ(links[c].duplicate_of, expected[c]);
            }
        }
    }
}

// "1" and "1,0" are the same number but not the same text: never merged.
TEST(FilterFastPaths, EqualNumbersWrittenDifferentlyAreNotMerged) {
    const OutputMatrix m = testing::matrix_of({"S|ID|a|b|c|d", "s1|1|1|1,0|X|x", "s2|2|2|2|0|0"});
    std::vector<DuplicateLink> links(m.column_count());
    testing::RecordingObserver quiet;
    find_identical_columns(m, ColumnDigest(m, ","), links, quiet);
    EXPECT_FALSE(links[3].is_duplicate);
    EXPECT_TRUE(links[5].is_duplicate);
    EXPECT_EQ(links[5].duplicate_of, 4);
}

// Every float of the digest lies within one step of the exact value's float:
// the margin the filters leave around a threshold. Its sign is the value's,
// also for values too close to 0 for a float.
TEST(FilterFastPaths, DigestFloatsLieWithinOneStepOfTheExactValue) {
    for (const std::string sep : {",", "."}) {
        std::vector<std::string> texts = cell_pool(sep);
        for (const std::string tiny : {"1e-50", "-1e-50", "7e-46", "1e-4000", "-1e-4000", "0e5"}) texts.push_back(tiny);
        for (const std::string& text : texts) {
            const OutputMatrix m = testing::matrix_of({"S|ID|v", "s|1|" + text});
            const ColumnDigest digest(m, sep);
            const float kept = digest.row(1)[2];
            const auto exact = read_cell_number(text, sep);
            ASSERT_EQ(ColumnDigest::is_non_number(kept), !exact) << text;
            if (!exact) {
                EXPECT_EQ(digest.first_non_number(2), 1u) << text;
                continue;
            }
            EXPECT_EQ(digest.first_non_number(2), 2u) << text;
            const float key = ColumnDigest::key(*exact);
            EXPECT_TRUE(kept == key || kept == std::nextafter(key, -HUGE_VALF) ||
                        kept == std::nextafter(key, HUGE_VALF))
                << text << ": " << kept << " against " << key;
            EXPECT_EQ(kept > 0, *exact > 0) << text;
            EXPECT_EQ(kept < 0, *exact < 0) << text;
        }
    }
}

// Deleting columns from a digest gives the digest of the smaller matrix.
TEST(FilterFastPaths, DeletedColumnsLeaveTheDigestOfTheMatrixThatRemains) {
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        auto [m, sep] = random_matrix(random, 1 + random() % 6, 3 + random() % 20);
        ColumnDigest digest(m, sep);
        ColumnMarks marks;
        marks.resize(m.column_count());
        for (std::size_t c = 2; c < m.column_count(); ++c) marks.delete_marks[c] = random() % 2;
        testing::RecordingObserver quiet;
        ColumnDigest gathered = digest;  // nothing marked: nothing removed
        delete_marked_columns(m, marks, quiet, nullptr, [&](const std::vector<bool>& remove) {
            m.remove_columns(remove);
            gathered = digest.without_columns(remove);
            digest.remove_columns(remove);
        });
        const ColumnDigest fresh(m, sep);
        for (const ColumnDigest* d : {&digest, &gathered}) {
            ASSERT_EQ(d->column_count(), m.column_count());
            for (std::size_t c = 2; c < m.column_count(); ++c) {
                EXPECT_EQ(d->hash(c), fresh.hash(c));
                EXPECT_EQ(d->first_non_number(c), fresh.first_non_number(c));
                for (std::size_t r = 1; r < m.row_count(); ++r)
                    EXPECT_TRUE(d->row(r)[c] == fresh.row(r)[c] ||
                                (std::isnan(d->row(r)[c]) && std::isnan(fresh.row(r)[c])));
            }
        }
    }
}

// The working model keeps what it read of the columns across applying: the
// digest follows a deletion when a filter next reads it, and the replicate
// marks of the kept columns stay. Whatever it kept must be what counting
// the matrix anew gives, after any sequence of switches, applies and resets.
TEST(FilterFastPaths, WhatTheModelKeepsAcrossApplyingIsWhatCountingAnewGives) {
    std::mt19937 random(2612);
    const ReplicateRequirement requirement{10, false, 2, 50};
    for (int round = 0; round < 120; ++round) {
        const std::size_t samples = 2 + random() % 7;
        auto [m, sep] = random_matrix(random, samples, 3 + random() % 20);
        for (std::size_t r = 1; r <= samples; ++r)
            m.set_cell(0, r, "sample_" + std::to_string(random() % 3) + "r" + std::to_string(r));
        const bool backup = round % 2 == 0;
        testing::RecordingObserver quiet;
        WorkingModel model(quiet, sep, backup ? WorkingModel::Backup::keep : WorkingModel::Backup::none);
        model.reset_filter_controls();
        model.take_conversion(m);
        model.settle_field(NumericField::threshold_percentage, "50");
        model.settle_field(NumericField::replicate_percentage, "50");
        const auto allowed = static_cast<std::int32_t>(std::lround(samples * 0.5));
        for (int step = 0; step < 8; ++step) {
            // Applying or resetting switches the replicate filter off, which
            // counts its marks for the matrix that remains.
            bool replicate_counted = model.controls().use_replicate;
            switch (random() % 5) {
            case 0:
                model.set_use_threshold(!model.controls().use_threshold);
                break;
            case 1:
                model.set_use_replicate(!model.controls().use_replicate);
                break;
            case 2:
                model.set_merge(!model.controls().merge);
                break;
            case 3:
                model.apply_changes();
                break;
            default:
                if (backup) {
                    model.reset_all();
                } else {
                    model.apply_changes();
                }
            }
            replicate_counted = replicate_counted || model.controls().use_replicate;
            const OutputMatrix& now = model.matrix();
            const std::string where = "round " + std::to_string(round) + ", step " + std::to_string(step);
            if (model.controls().use_threshold) {
                ASSERT_EQ(testing::flags_text(model.marks().of(FilterId::threshold)),
                          testing::flags_text(model_threshold_marks(now, 10, allowed, sep)))
                    << where;
            }
            if (replicate_counted) {
                ASSERT_EQ(testing::flags_text(model.marks().of(FilterId::replicate)),
                          testing::flags_text(model_replicate_marks(now, model.replicates(), requirement, sep)))
                    << where;
            }
            if (model.controls().merge) {
                const auto expected = model_duplicate_links(now);
                for (std::size_t c = 2; c < now.column_count(); ++c)
                    ASSERT_EQ(model.marks().duplicate_links[c].is_duplicate, expected[c] >= 0)
                        << where << ", column " << c;
            }
        }
    }
}

// A matrix large enough to be read on two threads, one half of the rows
// each: the joined hashes and first non-numbers are those of the columns.
TEST(FilterFastPaths, RowsReadOnTwoThreadsJoinIntoTheColumnsDigest) {
    const std::size_t columns = (3u << 20) / 4;  // 4 samples: over two million cells
    OutputMatrix m(columns, 5);
    for (std::size_t c = 2; c < columns; ++c)
        for (std::size_t r = 1; r <= 4; ++r) m.set_cell(c, r, std::to_string((c / 2) * 10 + r));
    // Columns 2k and 2k+1 are equal; 10 and 11 differ in the last row only,
    // 12 and 13 hold letters in the first row (one in capitals) and 14 a
    // non-number in the last row.
    m.set_cell(11, 4, "x");
    m.set_cell(12, 1, "ab");
    m.set_cell(13, 1, "AB");
    m.set_cell(14, 4, "n/a");
    const ColumnDigest digest(m, ",");
    EXPECT_EQ(digest.hash(2), digest.hash(3));
    EXPECT_EQ(digest.hash(columns - 2), digest.hash(columns - 1));
    EXPECT_NE(digest.hash(2), digest.hash(4));
    EXPECT_NE(digest.hash(10), digest.hash(11));
    EXPECT_EQ(digest.hash(12), digest.hash(13));
    EXPECT_EQ(digest.first_non_number(10), 5u);
    EXPECT_EQ(digest.first_non_number(11), 4u);
    EXPECT_EQ(digest.first_non_number(12), 1u);
    EXPECT_EQ(digest.first_non_number(14), 4u);
    EXPECT_EQ(digest.row(3)[columns - 1], static_cast<float>(((columns - 1) / 2) * 10 + 3));

    // The filters split such a matrix's columns over two threads too.
    testing::RecordingObserver quiet;
    for (const long double x : {25.0L, 1e6L, 5000002.0L}) {
        std::vector<char> marks(columns);
        build_threshold_list(m, digest, x, 1, ",", marks, quiet);
        EXPECT_EQ(marks, model_threshold_marks(m, x, 1, ","));
        std::vector<Replicate> replicates(5);
        replicates[1].group_index = replicates[3].group_index = 1;
        replicates[2].group_index = replicates[4].group_index = 2;
        const ReplicateRequirement requirement{x, true, 2, 66};
        build_replicate_marks(m, digest, replicates, requirement, ",", marks, quiet);
        EXPECT_EQ(marks, model_replicate_marks(m, replicates, requirement, ","));
    }
}

}  // namespace
}  // namespace tabulome
