#include "run/table_layouts.h"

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
    input.value_column = layout.value_column;
    if (layout.sample_column.empty()) input.sample_column.reset();
    else input.sample_column = std::string(layout.sample_column);
    input.sample_names = layout.sample_names;
    input.combine = layout.combine;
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
        text += " --id '" + std::string(layout.id_column) + "' --value '" + std::string(layout.value_column) + "'";
        text += " --sample-names " + std::string(sample_naming_text(layout.sample_names));
        text += " --combine " + std::string(combining_text(layout.combine)) + "\n";
    }
    return text;
}

bool table_layout_expects(const ProgramLayout& layout, const InputSettings& input, std::string_view column) {
    // A later table's message names the column as headers' names are read.
    const auto chosen = [&](std::string_view by_layout, const std::string& in_use) {
        return !by_layout.empty() && by_layout == in_use &&
               (by_layout == column || column_name_of(by_layout) == column);
    };
    return chosen(layout.id_column, input.id_column) || chosen(layout.value_column, input.value_column) ||
           (input.sample_column && chosen(layout.sample_column, *input.sample_column));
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
