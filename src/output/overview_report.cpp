/*
 * Builds the batch tool's report as one HTML string and writes it out. overview_report_html
 * appends, in this order: the head with its inline style, the run summary beside its parameters,
 * the sample table, and every chart from report_charts() wrapped in a figure. Text that comes from
 * the run (inputs, sample names, labels, values and notes) passes through xml_escaped before it
 * enters the page. Headings and column captions written by this code go in as they are. The path
 * overload writes through an AtomicFile and commits it after the page is appended and flushed.
 */
#include "output/overview_report.h"

#include "output/atomic_file.h"
#include "output/group_colours.h"
#include "output/svg_writer.h"

namespace tabulome {

namespace {

// Everything the page needs to look right, inline: no outside resource.
constexpr std::string_view kStyle = R"(
body { font-family: sans-serif; font-size: 13px; color: #222; max-width: 980px; margin: 24px auto; padding: 0 12px; }
h1 { font-size: 22px; margin-bottom: 4px; }
h2 { font-size: 18px; margin-top: 24px; border-bottom: 1px solid #ccc; padding-bottom: 4px; }
h3 { font-size: 15px; margin: 14px 0 4px; }
p.made { color: #666; margin-top: 0; }
table { border-collapse: collapse; margin: 6px 0 12px; }
th, td { border: 1px solid #d4d4d4; padding: 2px 8px; text-align: left; vertical-align: top; }
th { background: #f3f3f3; }
td.number { text-align: right; font-variant-numeric: tabular-nums; }
.swatch { display: inline-block; width: 10px; height: 10px; margin-right: 6px; border: 1px solid #777; vertical-align: -1px; }
div.samples { max-height: 560px; overflow: auto; display: inline-block; }
div.columns { display: flex; gap: 40px; align-items: flex-start; }
figure { margin: 12px 0 16px; }
svg.chart { max-width: 100%; height: auto; font-family: sans-serif; }
svg.chart text { fill: #222; }
)";

// Builds one two-cell row of the run table; both the label and the value are escaped.
void add_line(std::string& page, std::string_view label, std::string_view value) {
    page += "<tr><th>";
    page += xml_escaped(label);
    page += "</th><td>";
    page += xml_escaped(value);
    page += "</td></tr>\n";
}

// The heading and column captions are inserted unescaped. Every call in this file passes them as
// fixed literals, and only the lines' labels and values are escaped.
void add_table(std::string& page, std::string_view heading, std::string_view left, std::string_view right,
               const std::vector<ReportLine>& lines) {
    page += "<h3>";
    page += heading;
    page += "</h3>\n<table><tr><th>";
    page += left;
    page += "</th><th>";
    page += right;
    page += "</th></tr>\n";
    for (const ReportLine& line : lines) {
        page += "<tr><td>" + xml_escaped(line.label) + "</td><td>" + xml_escaped(line.value) + "</td></tr>\n";
    }
    page += "</table>\n";
}

// Lays out two columns side by side through the "columns" flex style: the run facts, removed
// samples, per-step identifier columns and warnings on the left, and the parameters on the right.
void add_summary(std::string& page, const ReportSummary& summary, const OverviewFigures& figures) {
    page += "<h2>Summary</h2>\n<div class=\"columns\">\n<div>\n<h3>The run</h3>\n<table class=\"summary\">\n";
    page += "<tr><th>Inputs</th><td>";
    // Puts one input per line, with a break before every input except the first.
    for (std::size_t i = 0; i < summary.inputs.size(); ++i) page += (i ? "<br>" : "") + xml_escaped(summary.inputs[i]);
    page += "</td></tr>\n";
    add_line(page, "Tables read", std::to_string(summary.tables_read));
    // The kept samples and identifier columns are counted from the figures, so they describe the
    // same matrix the charts draw.
    add_line(page, "Samples kept", std::to_string(figures.samples.size()));
    add_line(page, "Samples removed", std::to_string(summary.removed_samples.size()));
    add_line(page, "Identifier columns in the matrix", std::to_string(figures.identifiers));
    page += "</table>\n";
    // The removed-samples table appears only when some samples went. The identifier-columns table
    // is always written, and an empty list leaves just its header row.
    if (!summary.removed_samples.empty())
        add_table(page, "Samples removed", "Sample", "Reason", summary.removed_samples);
    add_table(page, "Identifier columns", "After", "Columns", summary.identifier_columns);
    if (!summary.notes.empty()) {
        page += "<h3>Warnings of the run</h3>\n<ul>\n";
        for (const std::string& note : summary.notes) page += "<li>" + xml_escaped(note) + "</li>\n";
        page += "</ul>\n";
    }
    page += "</div>\n<div>\n";
    add_table(page, "Parameters", "Parameter", "Value", summary.parameters);
    page += "</div>\n</div>\n";
}

void add_samples(std::string& page, const OverviewFigures& figures) {
    page +=
        "<h2>Samples</h2>\n<div class=\"samples\"><table class=\"samples\">\n"
        "<tr><th>#</th><th>Sample</th><th>Replicate group</th><th>Identifiers &gt; 0</th>"
        "<th>Median of the positive values</th></tr>\n";
    // Rows are numbered from 1 in the figures' sample order, the order in which the bar and box
    // charts draw the samples.
    for (std::size_t i = 0; i < figures.samples.size(); ++i) {
        const SampleFigures& sample = figures.samples[i];
        page +=
            "<tr><td class=\"number\">" + std::to_string(i + 1) + "</td><td>" + xml_escaped(sample.name) + "</td><td>";
        // The swatch uses the same group_colour call as the charts, so a group looks the same in
        // the table and in the charts. Groups below 1 read "none".
        if (sample.group >= 1)
            page += "<span class=\"swatch\" style=\"background: " +
                    colour_text(group_colour(figures.group_entries, sample.group)) + "\"></span>" +
                    std::to_string(sample.group);
        else page += "none";
        // A sample without a positive median gets a placeholder mark instead of a number.
        page += "</td><td class=\"number\">" + std::to_string(sample.positive) + "</td><td class=\"number\">" +
                (sample.median_positive ? significant_text(*sample.median_positive, 6) : std::string("\xE2\x80\x93")) +
                "</td></tr>\n";
    }
    page += "</table></div>\n";
}

void add_figure(std::string& page, const std::string& svg) {
    page += "<figure>\n";
    page += svg;
    page += "</figure>\n";
}

}  // namespace

std::string overview_report_html(const ReportSummary& summary, const OverviewFigures& figures) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Tabulome study overview</title>\n<style>";
    page += kStyle;
    // TABULOME_VERSION sits between string literals, so it must expand to a string literal that is
    // joined to them at compile time.
    page +=
        "</style>\n</head>\n<body>\n<h1>Study overview</h1>\n<p class=\"made\">Made by tabulome-cli " TABULOME_VERSION
        ": " +
        std::to_string(figures.samples.size()) + " samples \xC3\x97 " + std::to_string(figures.identifiers) +
        " identifiers after the run's filters and trimming.</p>\n";
    add_summary(page, summary, figures);
    add_samples(page, figures);
    page += "<h2>Charts</h2>\n<p>Hover over a bar, box, point or cell to see its sample and value.</p>\n";
    // Each chart's svg function gets the figures and the summary's curve captions; charts appear
    // in the order report_charts() returns them.
    for (const ReportChart& chart : report_charts()) add_figure(page, chart.svg(figures, summary.curves));
    page += "</body>\n</html>\n";
    return page;
}

// Commits only after the other overload returns. A throw while appending or flushing skips the
// commit.
void write_overview_report(const std::string& path, std::string_view page) {
    AtomicFile file(path);
    write_overview_report(file, page);
    file.commit();
}

// The flush here makes a write failure surface before any caller commits the file.
void write_overview_report(AtomicFile& file, std::string_view page) {
    file.writer().append(page);
    file.writer().flush();
}

}  // namespace tabulome
