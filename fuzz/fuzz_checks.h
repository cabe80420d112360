#pragma once
// The properties that the fuzz targets check, one plain function per target
// over the raw input bytes. A check returns an empty text when the property
// holds and otherwise says what was violated: the libFuzzer entry aborts on
// it, and the corpus replay among the unit tests fails naming the input file.

#include <string>
#include <string_view>

namespace tabulome::fuzz {

using Check = std::string (*)(std::string_view input);

// Input: an option digit (bit 0: a different separator, bit 1: header commas
// replaced), a digit for the read buffer's width, a digit for the most cells
// asked for (9: no limit), the separator up to a line feed, the comma
// replacement up to a line feed, then the line. Splitting agrees with the
// model of the field rule, the record preparation and the header listing.
std::string check_record_splitting(std::string_view input);

// Input: the decimal separator up to the first line feed, then the cell; with
// no line feed the separator is "," and the whole input is the cell. A plain
// decimal reads as strtold reads it in the C locale; anything else reads as a
// number exactly when the model of the number rule accepts it.
std::string check_cell_number(std::string_view input);

// Input: the bytes of a table file. Reading never fails except on NUL bytes,
// gives valid UTF-8, and its lines, header names and records agree with the
// models of the line and field rules.
std::string check_table_reading(std::string_view input);

// Input: an option digit (bit 0: value first, bit 1: ";" separates columns,
// bit 2: a read buffer three columns wide), then one to three tables
// separated by "|". Every identifier has exactly one column, every sample one
// row, and each cell the value of the sample's last record for it. Read as
// tables that hold many samples, tables in pieces of 8 bytes give what whole
// tables give.
std::string check_conversion(std::string_view input);

// Input: an option digit (bit 0: "." as the decimal separator instead of
// ",", bit 1: absolute replicate mode), a digit for the allowed count (minus
// 2), a digit for the replicate requirement (half of it as R, 15 times it as
// P), the threshold up to a line feed, then the matrix: rows by line feeds,
// cells by tabs. The digest's floats lie within a step of the exact values,
// and the threshold, replicate and merging verdicts are those of the rules
// read from the texts.
std::string check_filter_counts(std::string_view input);

// Input: the bytes of a Parquet file. Opening and reading every flat column
// of every row group gives the row group's records or a FileError naming the
// table, nothing else.
std::string check_parquet_reading(std::string_view input);

struct Target {
    std::string_view name;  // also the name of its corpus folder
    Check check;
};

inline constexpr Target kTargets[] = {
    {"record_splitting", check_record_splitting}, {"cell_number", check_cell_number},
    {"table_reading", check_table_reading},       {"conversion", check_conversion},
    {"filter_counts", check_filter_counts},       {"parquet_reading", check_parquet_reading},
};

}  // namespace tabulome::fuzz
