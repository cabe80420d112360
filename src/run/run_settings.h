#pragma once
// One run from result tables to a file, as both front ends describe it: the
// batch tool reads it from its command line, the window gathers it from its
// controls and can write it as that command line (command_line.h). The
// defaults of every setting live here and in the filter settings it holds.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_number.h"
#include "core/sample_naming.h"
#include "core/text/record_splitting.h"
#include "core/value_combining.h"
#include "filters/filter_pipeline.h"

namespace tabulome {

struct InputSettings {
    // Folders searched for files matching any of `patterns`, or tables named
    // one by one; their order is the order of the samples.
    std::vector<std::string> paths;
    std::vector<std::string> patterns = {"*final_protein.csv"};
    // Columns by header name, or "#N" (0-based) for a position.
    std::string id_column = "protein.name";
    // Further identifier columns: the identifier is all of their fields, the
    // first column's first, joined by "/".
    std::vector<std::string> more_id_columns;
    std::string value_column = "protein.fmolOnColumn";
    std::optional<std::string> sample_column;  // none: a table per sample
    // Wide tables: the patterns of the header names that are samples, a
    // value in each per record; the value column is then not read.
    std::vector<std::string> sample_columns;
    std::size_t header_line = 1;  // the lines above it are skipped
    SeparatorOptions separators;
    bool keep_quant_errors = false;  // samples with values below 0 stay
    std::string decimal_separator = std::string(kDefaultDecimalSeparator);
    SampleNaming sample_names = SampleNaming::file;  // for tables that each hold one sample
    Combining combine = Combining::last;             // records of a sample naming one identifier again
    // "COLUMN OP VALUE" texts as given (record_condition.h): a record is kept
    // only where all hold.
    std::vector<std::string> conditions;
    bool operator==(const InputSettings&) const = default;
};

struct ExportSettings {
    std::optional<std::string> output;  // none: CSV on standard output
    std::optional<std::string> report;  // the HTML overview's file, if asked for
    std::string delimiter = ";";        // between the cells of a CSV
    bool identifiers_as_rows = false;   // every export turned: a row per identifier, a column per sample
    bool operator==(const ExportSettings&) const = default;
};

struct RunSettings {
    InputSettings input;
    FilterSettings filters;
    ExportSettings output;
    bool operator==(const RunSettings&) const = default;
};

}  // namespace tabulome
