#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/record_condition.h"

namespace tabulome {
namespace {

using Op = ConditionOperator;

TEST(RecordCondition, ReadsColumnOperatorAndValue) {
    const struct {
        const char* text;
        const char* column;
        Op op;
        const char* value;
        double number;
    } cases[] = {
        {"Potential_contaminant != +", "Potential_contaminant", Op::not_equal, "+", 0},
        {"  Protein ID=P1 ", "Protein ID", Op::equal, "P1", 0},  // spaces within the column stay
        {"Score<=2.5", "Score", Op::less_or_equal, "2.5", 2.5},
        {"Score >= -1e3", "Score", Op::greater_or_equal, "-1e3", -1000},
        {"#3 < 0.001", "#3", Op::less, "0.001", 0.001},
        {"Intensity > 0", "Intensity", Op::greater, "0", 0},
        {"Gene = ", "Gene", Op::equal, "", 0},  // an empty field
        {"Gene !=", "Gene", Op::not_equal, "", 0},
        // The first operator is taken; the value may hold others.
        {"Modification = Oxidation=M", "Modification", Op::equal, "Oxidation=M", 0},
        {"Note => x", "Note", Op::equal, "> x", 0},
        {"a!b = c", "a!b", Op::equal, "c", 0},  // "!" alone is no operator
    };
    for (const auto& c : cases) {
        const RecordCondition condition = parse_record_condition(c.text);
        EXPECT_EQ(condition.column, c.column) << c.text;
        EXPECT_EQ(condition.op, c.op) << c.text;
        EXPECT_EQ(condition.value, c.value) << c.text;
        EXPECT_EQ(condition.number, c.number) << c.text;
    }
}

TEST(RecordCondition, AMalformedConditionIsRefusedNamingIt) {
    const struct {
        const char* text;
        std::string message;
    } cases[] = {
        {"Potential_contaminant",
         "\"Potential_contaminant\" has no operator; write COLUMN OP VALUE, OP one of =, !=, <, <=, >, >="},
        {"", "\"\" has no operator; write COLUMN OP VALUE, OP one of =, !=, <, <=, >, >="},
        {" = x", "\" = x\" names no column before ="},
        {"<= 3", "\"<= 3\" names no column before <="},
        {"Score > 1,5", "\"Score > 1,5\": > compares numbers, and \"1,5\" is no number written with a period"},
        {"Score < abc", "\"Score < abc\": < compares numbers, and \"abc\" is no number written with a period"},
        {"Score >=", "\"Score >=\": >= compares numbers, and \"\" is no number written with a period"},
        {"Score > 1e999", "\"Score > 1e999\": > compares numbers, and \"1e999\" is no number written with a period"},
    };
    for (const auto& c : cases) {
        try {
            parse_record_condition(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(RecordCondition, HoldsComparesTextsOrNumbers) {
    const struct {
        const char* condition;
        const char* field;
        bool kept;
        const char* decimal_separator = ",";
    } cases[] = {
        // Texts, exactly.
        {"Potential_contaminant != +", "+", false},
        {"Potential_contaminant != +", "", true},
        {"Potential_contaminant != +", "++", true},
        {"Gene = ALB", "ALB", true},
        {"Gene = ALB", "alb", false},
        {"Gene =", "", true},
        {"Gene =", "ALB", false},
        {"Gene !=", "", false},
        // Numbers: a point or a comma as the decimal mark.
        {"Score > 10", "10", false},
        {"Score > 10", "10.5", true},
        {"Score > 10", "10,5", true},
        {"Score > 10", "1e2", true},
        {"Score >= 10", "10", true},
        {"Score >= 10", "9,99", false},
        {"Score < 0.5", "0,25", true},
        {"Score < 0.5", "-1", true},
        {"Score < 0.5", "0.5", false},
        {"Score <= 0.5", "0,5", true},
        {"Score <= 0.5", "0.500001", false},
        {"Score > 1e300", "1e400", true},  // beyond a double, still a number
        // A field that is no number fails every comparison of numbers.
        {"Score > 10", "abc", false},
        {"Score < 10", "", false},
        {"Score < 10", "NA", false},
        {"Score < 10000", "1,234.5", false},  // a thousands separator is no decimal mark
        {"Score >= 0", "1.2.3", false},
        // The tables' own decimal separator reads too.
        {"Score < 1", "0\u066B5", true, "\u066B"},
        {"Score < 1", "0\u066B5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(holds(parse_record_condition(c.condition), c.field, c.decimal_separator), c.kept)
            << c.condition << " on \"" << c.field << "\"";
}

TEST(RecordCondition, TheWarningCountsTheRecordsAndWritesTheConditionPlainly) {
    EXPECT_EQ(records_left_out_message("/data/a.tsv", 43, parse_record_condition("Potential_contaminant!=+")),
              "/data/a.tsv: 43 records left out by Potential_contaminant != +");
    EXPECT_EQ(records_left_out_message("b.tsv", 1, parse_record_condition("  Score   >=2.5")),
              "b.tsv: 1 record left out by Score >= 2.5");
    EXPECT_EQ(records_left_out_message("c.tsv", 2, parse_record_condition("Gene != ")),
              "c.tsv: 2 records left out by Gene !=");
}

}  // namespace
}  // namespace tabulome
