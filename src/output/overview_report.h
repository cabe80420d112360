#pragma once
// The batch tool's report: one self-contained HTML page with a summary of the
// run, a table of the samples and the study overview's charts as inline
// SVG. It refers to nothing outside itself (no script, style sheet, font or
// image), so it can be mailed or archived as one file.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/overview_figures.h"
#include "output/atomic_file.h"
#include "output/report_charts.h"

namespace tabulome {

// A labelled value of the summary ("Threshold x", "10").
struct ReportLine {
    std::string label;
    std::string value;
};

struct ReportSummary {
    std::vector<std::string> inputs;  // the files and folders named
    std::size_t tables_read = 0;
    std::vector<ReportLine> removed_samples;     // sample name, the reason it went
    std::vector<ReportLine> identifier_columns;  // a step of the run, the identifier columns after it
    std::vector<ReportLine> parameters;
    std::vector<std::string> notes;  // the run's warnings
    CurveCaptions curves;
};

// The whole page.
std::string overview_report_html(const ReportSummary& summary, const OverviewFigures& figures);

// Writes the page to `path` through AtomicFile: on failure it throws
// FileError and leaves no file behind, an old one as it was.
void write_overview_report(const std::string& path, std::string_view page);
// The same into `file`, which the caller commits with the run's other outputs.
void write_overview_report(AtomicFile& file, std::string_view page);

}  // namespace tabulome
