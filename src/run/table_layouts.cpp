#include "run/table_layouts.h"

#include <algorithm>

#include "core/record_condition.h"
#include "core/text/record_splitting.h"

namespace tabulome {

namespace {

// Column names as each program's documentation names them.
// clang-format off
constexpr ProgramLayout kLayouts[] = {
    {"instrument", "this instrument's own protein tables (the defaults)", {"*final_protein.csv"}, "",
     "protein.name", "protein.fmolOnColumn", "", SampleNaming::file, Combining::last},
    // The group's quantity repeats on each of its precursors: the first gives the cell.
    {"dia-report", "a DIA report (DIA-NN's report.tsv), one long table with a run column", {"*report.tsv"}, "\t",
     "Protein.Group", "PG.MaxLFQ", "Run", SampleNaming::file, Combining::first},
    {"protein-tsv", "a search engine's protein.tsv (FragPipe), one folder per experiment", {"protein.tsv"}, "\t",
     "Protein ID", "Total Intensity", "", SampleNaming::folder, Combining::last},
    // Several evidences (charges, modifications) of one protein in a run add up.
    {"evidence", "a search engine's evidence.txt (MaxQuant), long with a raw-file column", {"evidence.txt"}, "\t",
     "Leading razor protein", "Intensity", "Raw file", SampleNaming::file, Combining::sum},
    {"long-report", "a long protein report (Spectronaut), one row per precursor and run", {"*.tsv"}, "\t",
     "PG.ProteinGroups", "PG.Quantity", "R.FileName", SampleNaming::file, Combining::first},
    // Feature-level rows: a protein's features add up in each run.
    {"msstats", "MSstats input, long, comma-separated (Run; for TMT, --sample-column Reference)", {"*.csv"}, "",
     "ProteinName", "Intensity", "Run", SampleNaming::file, Combining::sum},
    {"quant-sf", "a transcript quantifier's quant.sf (salmon), one folder per sample", {"quant.sf*"}, "\t",
     "Name", "NumReads", "", SampleNaming::folder, Combining::last},
    {"rsem-genes", "RSEM's gene results, a table per sample named after it", {"*.genes.results*"}, "\t",
     "gene_id", "expected_count", "", SampleNaming::file, Combining::last},
    // Wide tables: a row per protein or precursor, a column per sample.
    // MaxQuant flags the groups its users leave out with "+" (the column
    // empty otherwise): decoys, contaminants and groups found only by a
    // modification site. The majority protein IDs name a group by its main
    // proteins ("Protein IDs" lists every member).
    {"protein-groups", "a search engine's proteinGroups.txt (MaxQuant), wide: LFQ intensity per sample",
     {"proteinGroups.txt"}, "\t", "Majority protein IDs", "", "", SampleNaming::file, Combining::last,
     {"LFQ intensity *"}, {}, {"Reverse != +", "Potential contaminant != +", "Only identified by site != +"}},
    // The columns "<sample> Intensity" and "<sample> Unique Intensity" stand
    // beside the MaxLFQ ones; "Protein" is the sequence header, as the FASTA names it.
    {"combined-protein", "a search engine's combined_protein.tsv (FragPipe), wide: MaxLFQ intensity per sample",
     {"combined_protein.tsv"}, "\t", "Protein", "", "", SampleNaming::file, Combining::last,
     {"* MaxLFQ Intensity"}},
    // DIA-NN's documentation says a column per run and no more; the plainest
    // reading of its matrices is a column headed by the run's file as DIA-NN
    // was given it, with its folder as its interface gives it: a name holding
    // a folder separator is a run (named by its file), the annotation columns
    // hold none.
    {"pg-matrix", "a DIA protein group matrix (DIA-NN's report.pg_matrix.tsv), wide: a column per run",
     {"*pg_matrix.tsv"}, "\t", "Protein.Group", "", "", SampleNaming::file, Combining::last, {"*/*", "*\\*"}},
    {"pr-matrix", "a DIA precursor matrix (DIA-NN's report.pr_matrix.tsv), wide: a column per run",
     {"*pr_matrix.tsv"}, "\t", "Precursor.Id", "", "", SampleNaming::file, Combining::last, {"*/*", "*\\*"}},
};
// clang-format on

}  // namespace

std::span<const ProgramLayout> table_layouts() { return kLayouts; }

const ProgramLayout* find_table_layout(std::string_view name) {
    for (const ProgramLayout& layout : kLayouts)
        if (layout.name == name) return &layout;
    return nullptr;
}

std::string table_layout_names() {
    std::string text;
    for (const ProgramLayout& layout : kLayouts) text += (text.empty() ? "" : ", ") + std::string(layout.name);
    return text;
}

std::vector<std::string> layout_patterns(const ProgramLayout& layout) {
    return {layout.patterns.begin(), layout.patterns.end()};
}

void apply_table_layout(const ProgramLayout& layout, InputSettings& input) {
    input.patterns = layout_patterns(layout);
    input.separators.use_column_separator = !layout.separator.empty();
    if (!layout.separator.empty()) input.separators.diff_separator = layout.separator;
    input.id_column = layout.id_column;
    input.more_id_columns = layout_texts(layout.more_id_columns);
    // A wide layout reads no value column: the one set stays for an option
    // that turns the sample columns off again.
    if (!layout.value_column.empty()) input.value_column = layout.value_column;
    if (layout.sample_column.empty()) input.sample_column.reset();
    else input.sample_column = std::string(layout.sample_column);
    input.sample_columns = layout_texts(layout.sample_columns);
    input.sample_names = layout.sample_names;
    input.combine = layout.combine;
    input.conditions = layout_texts(layout.conditions);
}

std::string table_layout_listing(std::span<const ProgramLayout> layouts) {
    std::string text;
    for (const ProgramLayout& layout : layouts) {
        text += std::string(layout.name) + ": " + std::string(layout.description) + "\n   ";
        for (const std::string_view pattern : layout.patterns) text += " --pattern '" + std::string(pattern) + "'";
        if (!layout.separator.empty())
            text += layout.separator == "\t" ? " --separator '\\t'"
                                             : " --separator '" + std::string(layout.separator) + "'";
        if (!layout.sample_column.empty()) text += " --sample-column '" + std::string(layout.sample_column) + "'";
        for (const std::string_view pattern : layout.sample_columns)
            text += " --sample-columns '" + std::string(pattern) + "'";
        text += " --id '" + std::string(layout.id_column) + "'";
        for (const std::string_view column : layout.more_id_columns) text += " --id '" + std::string(column) + "'";
        if (!layout.value_column.empty()) text += " --value '" + std::string(layout.value_column) + "'";
        text += " --sample-names " + std::string(sample_naming_text(layout.sample_names));
        text += " --combine " + std::string(combining_text(layout.combine));
        for (const std::string_view condition : layout.conditions) text += " --where '" + std::string(condition) + "'";
        text += "\n";
    }
    return text;
}

bool table_layout_expects(const ProgramLayout& layout, const InputSettings& input, std::string_view column) {
    // A later table's message names the column as headers' names are read.
    const auto names = [&](std::string_view by_layout) {
        return by_layout == column || column_name_of(by_layout) == column;
    };
    const auto chosen = [&](std::string_view by_layout, const std::string& in_use) {
        return !by_layout.empty() && by_layout == in_use && names(by_layout);
    };
    // A list the layout set counts while it stands whole: its option, given, replaces it.
    const auto listed = [&](const auto& by_layout, const std::vector<std::string>& in_use, auto column_of) {
        return layout_texts(by_layout) == in_use &&
               std::ranges::any_of(by_layout, [&](std::string_view text) { return names(column_of(text)); });
    };
    const auto itself = [](std::string_view text) { return text; };
    // The layouts' conditions all read: each layout's round trip through the
    // command line in the tests reads them as --where does.
    const auto condition_column = [](std::string_view text) { return parse_record_condition(text).column; };
    return chosen(layout.id_column, input.id_column) || chosen(layout.value_column, input.value_column) ||
           (input.sample_column && chosen(layout.sample_column, *input.sample_column)) ||
           listed(layout.more_id_columns, input.more_id_columns, itself) ||
           listed(layout.sample_columns, input.sample_columns, itself) ||
           listed(layout.conditions, input.conditions, condition_column);
}

std::string table_layout_note(const ProgramLayout& layout) {
    return " — the layout " + std::string(layout.name) + " expects it";
}

FileError with_layout_named(const FileError& error, const ProgramLayout* layout, const InputSettings& input) {
    // The conversion's words: "no column NAME (its columns: …)".
    static constexpr std::string_view kStart = "no column ";
    const std::string& reason = error.reason();
    const auto end = reason.find(" (its columns: ");
    if (!layout || !reason.starts_with(kStart) || end == std::string::npos) return error;
    const std::string column = reason.substr(kStart.size(), end - kStart.size());
    if (!table_layout_expects(*layout, input, column)) return error;
    return FileError(error.path(), reason + table_layout_note(*layout));
}

}  // namespace tabulome
