/*
 * Draws the report's four charts as SVG strings through SvgCanvas, all 960 px wide. The identifier
 * and distribution charts share one plot area, give each sample a band in matrix order and share a
 * group axis of ticks and numbers. The filter-curve chart plots kept columns against 0 to 100 %.
 * The correlation map orders its samples through MapSamples, then draws group strips on two edges,
 * the cells (shared by neighbouring samples in large studies) and a colour scale. Every chart
 * function has the same signature, so all four fit the ReportChart table that report_charts()
 * hands out in page order.
 */
#include "output/report_charts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "output/correlation_colours.h"
#include "output/svg_writer.h"

namespace tabulome {

namespace {

constexpr double kWidth = 960;
constexpr std::string_view kAxis = "#555555";
constexpr std::string_view kGrid = "#e6e6e6";
constexpr std::string_view kThresholdColour = "#1f6fb4";
constexpr std::string_view kReplicateColour = "#e0640f";
// The same, a third of the way from white: the curves of filters that are off.
constexpr std::string_view kThresholdFaintColour = "#b1cde5";
constexpr std::string_view kReplicateFaintColour = "#f4c9ab";
// Used to estimate how wide a number label is, so that overlapping group labels can be skipped.
constexpr double kCharacterWidth = 6.5;  // of an 11 px sans-serif digit, for spacing labels

// A plot area in pixels, with y growing downward, so top is less than bottom.
struct Plot {
    double left;
    double top;
    double right;
    double bottom;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

// The title sits at baseline 24 and the subtitle at 42; each chart's plot starts lower, at 56 or
// more.
void draw_title(SvgCanvas& svg, std::string_view title, std::string_view subtitle = {}) {
    svg.text(12, 24, title, TextAnchor::start, 15, 0, true);
    if (!subtitle.empty()) svg.text(12, 42, subtitle, TextAnchor::start, 11);
}

// Ticks, grid lines and labels on the left, the caption turned upright.
void draw_y_axis(SvgCanvas& svg, const Plot& plot, const LinearScale& scale, const std::vector<double>& ticks,
                 std::string_view caption) {
    // Each tick gets a full-width grid line, a 5 px mark left of the axis and a right-aligned
    // label 8 px further left, moved 4 px down to sit centred on the line.
    for (double tick : ticks) {
        const double y = scale(tick);
        svg.line(plot.left, y, plot.right, y, kGrid);
        svg.line(plot.left - 5, y, plot.left, y, kAxis);
        svg.text(plot.left - 8, y + 4, significant_text(tick, 6), TextAnchor::end);
    }
    svg.line(plot.left, plot.top, plot.left, plot.bottom, kAxis);
    // The caption is rotated by -90 and centred on the plot's height at x 18.
    svg.text(18, (plot.top + plot.bottom) / 2, caption, TextAnchor::middle, 11, -90);
}

// Uses the same colour rule as the report's sample swatches.
std::string colour_of(const OverviewFigures& figures, std::int32_t group) {
    return colour_text(group_colour(figures.group_entries, group));
}

std::string contrast_to(Rgb fill) { return colour_text(text_colour_on(fill)); }

// Group numbers along an edge: each once per run of samples of one group,
// left out where it would overlap the one before. `groups` in the order
// drawn, each sample `band` wide from `start`; the labels' baseline lies at
// `across` (along x), or their right end does (along y, `vertical`).
void draw_group_labels(SvgCanvas& svg, const std::vector<std::int32_t>& groups, double start, double band,
                       double across, bool vertical) {
    // last_end holds the far end of the last label drawn, and a new label needs 8 px of clearance.
    // Example: band 2, start 72, groups {1,1,1,2,2,2}. Group 1 is centred at 75 with half width
    // 3.25, so it is drawn and last_end becomes 78.25. Group 2 is centred at 81; 77.75 is less
    // than 86.25, so it is skipped.
    double last_end = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < groups.size();) {
        std::size_t j = i;
        while (j < groups.size() && groups[j] == groups[i]) ++j;
        // A run of group numbers below 1 gets no label and leaves last_end unchanged.
        if (groups[i] >= 1) {
            const std::string label = std::to_string(groups[i]);
            const double centre = start + (static_cast<double>(i) + static_cast<double>(j)) / 2 * band;
            // Vertical labels are one text line high, so half of them is a fixed 6 px; horizontal
            // ones take 3.25 px per digit.
            const double half = vertical ? 6 : static_cast<double>(label.size()) * kCharacterWidth / 2;
            if (centre - half >= last_end + 8) {
                if (vertical) svg.text(across, centre + 4, label, TextAnchor::end);
                else svg.text(centre, across, label, TextAnchor::middle);
                last_end = centre + half;
            }
        }
        i = j;
    }
}

// The layout shared by the two charts with a bar or box per sample.
constexpr Plot kSamplePlot{72, 56, kWidth - 12, 244};
constexpr double kSampleChartHeight = 272;

// max(samples, 1) keeps the band finite with no samples. The plot is 876 px wide, so 438 samples
// get bands of 2 px.
double sample_band(std::size_t samples) {
    return kSamplePlot.width() / static_cast<double>(std::max<std::size_t>(samples, 1));
}

// A fifth of the band between neighbours while that leaves room to see it.
double sample_gap(double band) { return band >= 4 ? band * 0.2 : 0; }

void draw_sample_axis(SvgCanvas& svg, const OverviewFigures& figures) {
    std::vector<std::int32_t> groups;
    groups.reserve(figures.samples.size());
    for (const SampleFigures& sample : figures.samples) groups.push_back(sample.group);
    const double band = sample_band(groups.size());
    svg.line(kSamplePlot.left, kSamplePlot.bottom, kSamplePlot.right, kSamplePlot.bottom, kAxis);
    // A tick where one group's run ends and the next begins, none closer
    // than a few pixels to the one before.
    double last_tick = -std::numeric_limits<double>::infinity();
    // Starting at i = 1 means no tick sits on the axis's left end. A tick within 4 px of the last
    // one drawn is skipped, so dense boundaries do not smear together.
    for (std::size_t i = 1; i < groups.size(); ++i) {
        const double x = kSamplePlot.left + static_cast<double>(i) * band;
        if (groups[i] == groups[i - 1] || x < last_tick + 4) continue;
        svg.line(x, kSamplePlot.bottom, x, kSamplePlot.bottom + 5, kAxis);
        last_tick = x;
    }
    // Group numbers sit on a baseline 17 px below the axis, under the ticks.
    draw_group_labels(svg, groups, kSamplePlot.left, band, kSamplePlot.bottom + 17, false);
}

void draw_note(SvgCanvas& svg, const Plot& plot, std::string_view note) {
    svg.text((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2, note, TextAnchor::middle, 13);
}

std::string heat_map_label(std::size_t samples) {
    return std::to_string(samples) + (samples == 1 ? " sample" : " samples");
}

std::string identifiers_svg(const OverviewFigures& figures, const CurveCaptions&) {
    SvgCanvas svg(kWidth, kSampleChartHeight, "Identifiers per sample");
    draw_title(svg, "Identifiers per sample",
               "identifier cells that read as a number > 0; samples in matrix order, coloured and numbered by "
               "replicate group");
    // The y range ends at no less than 1, so a study whose samples hold no positive values still
    // gets a usable axis.
    std::size_t most = 0;
    for (const SampleFigures& sample : figures.samples) most = std::max(most, sample.positive);
    const std::vector<double> ticks = nice_ticks(0, static_cast<double>(std::max<std::size_t>(most, 1)), 5);
    const LinearScale y{ticks.front(), ticks.back(), kSamplePlot.bottom, kSamplePlot.top};
    draw_y_axis(svg, kSamplePlot, y, ticks, "identifiers > 0");
    const double band = sample_band(figures.samples.size());
    const double gap = sample_gap(band);
    for (std::size_t i = 0; i < figures.samples.size(); ++i) {
        const SampleFigures& sample = figures.samples[i];
        const double top = y(static_cast<double>(sample.positive));
        // Each bar is centred in its band: it starts at left + i·band + gap/2 and is band − gap
        // wide.
        svg.rect(kSamplePlot.left + static_cast<double>(i) * band + gap / 2, top, band - gap, kSamplePlot.bottom - top,
                 colour_of(figures, sample.group),
                 sample.name + " (" + group_name(sample.group) + "): " + std::to_string(sample.positive) +
                     " identifiers > 0");
    }
    // The note is drawn over the empty plot, and the axis is still drawn after it.
    if (figures.samples.empty()) draw_note(svg, kSamplePlot, "no samples");
    draw_sample_axis(svg, figures);
    return std::move(svg).finish();
}

std::string distribution_svg(const OverviewFigures& figures, const CurveCaptions&) {
    SvgCanvas svg(kWidth, kSampleChartHeight, "Value distribution per sample");
    draw_title(svg, "Value distribution per sample",
               "log10 of each sample's values > 0: median, quartiles, whiskers at 1.5 interquartile ranges; same "
               "order and colours");
    // low and high start at +∞ and −∞. If no sample has a box they stay crossed, so any is false
    // and the axis falls back to 0 to 1.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const SampleFigures& sample : figures.samples) {
        if (!sample.log_box) continue;
        low = std::min(low, sample.log_box->low_whisker);
        high = std::max(high, sample.log_box->high_whisker);
    }
    const bool any = low <= high;
    const std::vector<double> ticks = any ? nice_ticks(low, high, 5) : nice_ticks(0, 1, 5);
    const LinearScale y{ticks.front(), ticks.back(), kSamplePlot.bottom, kSamplePlot.top};
    draw_y_axis(svg, kSamplePlot, y, ticks, "log10 of the value");
    const double band = sample_band(figures.samples.size());
    const double gap = sample_gap(band);
    for (std::size_t i = 0; i < figures.samples.size(); ++i) {
        const SampleFigures& sample = figures.samples[i];
        if (!sample.log_box) continue;
        const BoxFigures& box = *sample.log_box;
        const double left = kSamplePlot.left + static_cast<double>(i) * band + gap / 2;
        const double width = band - gap;
        const double centre = left + width / 2;
        // The hover prefers the sample's true median and falls back to 10 to the power of the log
        // median.
        std::string hover = sample.name + " (" + group_name(sample.group) + "): median " +
                            significant_text(sample.median_positive.value_or(std::pow(10.0, box.median)), 4) +
                            "; log10: median " + decimal_text(box.median, 3) + ", quartiles " +
                            decimal_text(box.first_quartile, 3) + " to " + decimal_text(box.third_quartile, 3) +
                            ", whiskers " + decimal_text(box.low_whisker, 3) + " to " +
                            decimal_text(box.high_whisker, 3);
        if (box.outliers) hover += "; " + std::to_string(box.outliers) + (box.outliers == 1 ? " outlier" : " outliers");
        const Rgb fill = group_colour(figures.group_entries, sample.group);
        svg.begin_group(hover);
        // Grey whiskers of boxes thinner than a line would hide the boxes.
        svg.line(centre, y(box.low_whisker), centre, y(box.high_whisker), width >= 3 ? kAxis : colour_text(fill));
        // Whisker caps, half the box width wide, are drawn only from 6 px on.
        if (width >= 6) {
            svg.line(centre - width / 4, y(box.low_whisker), centre + width / 4, y(box.low_whisker), kAxis);
            svg.line(centre - width / 4, y(box.high_whisker), centre + width / 4, y(box.high_whisker), kAxis);
        }
        // At least a pixel high, so that a box of equal quartiles still shows.
        const double box_top = std::min(y(box.third_quartile), y(box.first_quartile) - 1);
        // The outline is drawn only from 3 px on, for the same reason as the whisker colour.
        svg.rect(left, box_top, width, y(box.first_quartile) - box_top, colour_text(fill), {},
                 width >= 3 ? kAxis : std::string_view{});
        // The median line uses the text colour for the fill, so it shows on any group colour; it
        // is 2 px thick from 3 px widths on.
        svg.line(left, y(box.median), left + width, y(box.median), contrast_to(fill), width >= 3 ? 2 : 1);
        svg.end_group();
    }
    if (!any) draw_note(svg, kSamplePlot, figures.samples.empty() ? "no samples" : "no sample holds a value > 0");
    draw_sample_axis(svg, figures);
    return std::move(svg).finish();
}

std::string filter_curves_svg(const OverviewFigures& figures, const CurveCaptions& captions) {
    // The plot starts at 84, leaving room for the two legend lines at 58 and 74 above it.
    constexpr Plot plot{72, 84, kWidth - 24, 264};
    SvgCanvas svg(kWidth, 292, "Filter curves");
    draw_title(svg, "Filter curves",
               "identifier columns each filter would keep on this matrix, against y for the absolute threshold and "
               "the share P of a group for the replicate threshold");

    // The y range covers the matrix's identifier columns and every kept count of both curves, so
    // neither curve leaves the plot.
    std::size_t most = figures.identifiers;
    for (const FilterCurve* curve : {&figures.threshold_curve, &figures.replicate_curve})
        for (std::size_t kept : curve->kept) most = std::max(most, kept);
    const std::vector<double> y_ticks = nice_ticks(0, static_cast<double>(std::max<std::size_t>(most, 1)), 5);
    const LinearScale y{y_ticks.front(), y_ticks.back(), plot.bottom, plot.top};
    const LinearScale x{0, 100, plot.left, plot.right};
    draw_y_axis(svg, plot, y, y_ticks, "identifier columns kept");
    svg.line(plot.left, plot.bottom, plot.right, plot.bottom, kAxis);
    for (int p = 0; p <= 100; p += 10) {
        svg.line(x(p), plot.bottom, x(p), plot.bottom + 5, kAxis);
        svg.text(x(p), plot.bottom + 18, std::to_string(p) + " %", TextAnchor::middle);
    }

    struct Series {
        const FilterCurve& curve;
        const std::string& caption;
        std::string_view colour;
        std::string_view name;
        bool on;
    };
    // A filter that is off draws in its faint colour and with thinner lines, and its current value
    // is not marked.
    const Series series[] = {
        {figures.threshold_curve, captions.threshold, captions.threshold_on ? kThresholdColour : kThresholdFaintColour,
         "absolute threshold", captions.threshold_on},
        {figures.replicate_curve, captions.replicate, captions.replicate_on ? kReplicateColour : kReplicateFaintColour,
         "replicate threshold", captions.replicate_on}};
    for (std::size_t s = 0; s < 2; ++s) {
        const Series& line = series[s];
        const double legend_y = 58 + static_cast<double>(s) * 16;
        svg.line(plot.left, legend_y - 4, plot.left + 24, legend_y - 4, line.colour, line.on ? 2.5 : 1.5);
        std::string legend = line.caption;
        // A curve with no figures gets only its legend, which gives the curve's reason or "no
        // figures".
        if (line.curve.kept.empty())
            legend += " \xE2\x80\x94 not drawn: " +
                      (line.curve.missing_reason.empty() ? std::string("no figures") : line.curve.missing_reason);
        svg.text(plot.left + 30, legend_y, legend);
        if (line.curve.kept.empty()) continue;

        std::vector<std::pair<double, double>> points;
        // Index p of kept is read as p %, because the x scale runs from 0 to 100.
        for (std::size_t p = 0; p < line.curve.kept.size(); ++p)
            points.emplace_back(x(static_cast<double>(p)), y(static_cast<double>(line.curve.kept[p])));
        svg.polyline(points, line.colour, line.on ? 2 : 1.5);
        // These are invisible circles of radius 3 that carry each point's hover text.
        for (std::size_t p = 0; p < points.size(); ++p)
            svg.circle(points[p].first, points[p].second, 3, "transparent",
                       std::string(line.name) + " at " + std::to_string(p) +
                           " %: " + std::to_string(line.curve.kept[p]) + " columns kept");

        // A filter that is off marks nothing it would delete.
        if (!line.on || !line.curve.marked || !(*line.curve.marked >= 0 && *line.curve.marked <= 100)) continue;
        const double marked = *line.curve.marked;
        const double mx = x(marked);
        svg.line(mx, plot.top, mx, plot.bottom, line.colour, 1.25, true);
        std::string label = "now " + decimal_text(marked, 2) + " %";
        // The curve has points at whole percentages only.
        const std::size_t whole = static_cast<std::size_t>(std::lround(marked));
        if (marked == static_cast<double>(whole) && whole < line.curve.kept.size()) {
            const std::string kept = std::to_string(line.curve.kept[whole]);
            label += ": " + kept + " kept";
            svg.circle(mx, y(static_cast<double>(line.curve.kept[whole])), 4.5, line.colour,
                       std::string(line.name) + " now at " + decimal_text(marked, 2) + " %: " + kept + " columns kept");
        }
        // The label goes to the half of the plot the curve leaves free there.
        const std::size_t near = std::min(whole, line.curve.kept.size() - 1);
        // When the curve lies above the middle, the label goes near the bottom, and the reverse.
        // The second series is shifted 14 px so that the two labels do not collide.
        const bool curve_high = y(static_cast<double>(line.curve.kept[near])) < (plot.top + plot.bottom) / 2;
        const double label_y =
            curve_high ? plot.bottom - 8 - static_cast<double>(s) * 14 : plot.top + 12 + static_cast<double>(s) * 14;
        // Within 120 px of the right edge, the label is placed left of the line and right-aligned.
        const bool to_the_left = mx > plot.right - 120;
        svg.text(to_the_left ? mx - 5 : mx + 5, label_y, label, to_the_left ? TextAnchor::end : TextAnchor::start);
    }
    return std::move(svg).finish();
}

}  // namespace

// Up to 150 samples each gets its own cell. Beyond that, the bin size is ⌈samples / 100⌉: 151
// gives 2 (76 bins), 1000 gives 10, and 1001 gives 11 (92 bins).
std::size_t heat_map_bin_size(std::size_t samples) {
    return samples <= kHeatMapCellsPerEdge ? 1 : (samples + kHeatMapBins - 1) / kHeatMapBins;
}

namespace {

// The origin leaves room for the group strips and labels, which are drawn 16 and 22 px to the left
// of and above the map.
constexpr double kMapLeft = 110;
constexpr double kMapTop = 76;

// The map's samples in its order (the figures' order, or as they come when
// it is not one for every sample), with their names and groups.
struct MapSamples {
    // This is a reference, so a MapSamples must not outlive the figures it was built from.
    const OverviewFigures& figures;
    std::vector<std::size_t> order;
    std::vector<std::int32_t> groups;

    // The figures' order is used only when it has exactly n entries; otherwise the display order
    // is the identity 0 to n−1.
    MapSamples(const OverviewFigures& figures, std::size_t n) : figures(figures), order(figures.correlation.order) {
        if (order.size() != n) {
            order.resize(n);
            for (std::size_t i = 0; i < n; ++i) order[i] = i;
        }
        groups.resize(n);
        for (std::size_t d = 0; d < n; ++d) {
            const SampleFigures* s = sample(d);
            // A display slot with no matching sample gets group 0 and is drawn as no group.
            groups[d] = s ? s->group : 0;
        }
    }
    // A correlation index past the sample list returns null instead of reading outside it.
    const SampleFigures* sample(std::size_t display) const {
        const std::size_t index = order[display];
        return index < figures.samples.size() ? &figures.samples[index] : nullptr;
    }
    std::string name_of(std::size_t display) const {
        const SampleFigures* s = sample(display);
        // Without a sample, the fallback name numbers it from 1 by its original index.
        return s ? s->name : "sample " + std::to_string(order[display] + 1);
    }
};

// The group colours along both edges: a strip per sample that names it, or,
// where cells are shared, per run of one group; the group numbers beside.
void draw_map_edges(SvgCanvas& svg, const MapSamples& samples, double side, std::size_t per_bin) {
    const std::vector<std::int32_t>& groups = samples.groups;
    const std::size_t n = groups.size();
    // Pixels per sample along an edge, whether or not the cells are shared.
    const double edge = side / static_cast<double>(n);
    for (std::size_t d = 0; d < n;) {
        std::size_t end = d + 1;
        // Without sharing, every sample gets its own strip. With sharing, each run of one group
        // becomes a single strip whose hover names its range.
        if (per_bin > 1)
            while (end < n && groups[end] == groups[d]) ++end;
        const std::string hover =
            end == d + 1 ? samples.name_of(d) + " (" + group_name(groups[d]) + "), sample " + std::to_string(d + 1)
                         : group_name(groups[d]) + ": samples " + std::to_string(d + 1) + " to " + std::to_string(end) +
                               " (" + samples.name_of(d) + " to " + samples.name_of(end - 1) + ")";
        const std::string colour = colour_of(samples.figures, groups[d]);
        const double at = static_cast<double>(d) * edge;
        // Every strip but the last overlaps the next by 0.3 px, so no seam shows between strips.
        const double length = static_cast<double>(end - d) * edge + (end < n ? 0.3 : 0);
        svg.rect(kMapLeft - 16, kMapTop + at, 10, length, colour, hover);
        svg.rect(kMapLeft + at, kMapTop - 16, length, 10, colour, hover);
        d = end;
    }
    draw_group_labels(svg, groups, kMapTop, edge, kMapLeft - 22, true);
    draw_group_labels(svg, groups, kMapLeft, edge, kMapTop - 22, false);
}

// The map's cells: a pair's r, or where cells are shared the mean r of a bin
// of pairs, each with its hover text; a shared map says so below.
void draw_map_cells(SvgCanvas& svg, const MapSamples& samples, double side, std::size_t per_bin, double floor) {
    const CorrelationFigures& c = samples.figures.correlation;
    const std::vector<std::size_t>& order = samples.order;
    const std::size_t n = order.size();
    // Cells overlap their right and lower neighbours by a little, so that no
    // seam of background shows between them.
    const std::size_t bins = (n + per_bin - 1) / per_bin;
    const double cell = side / static_cast<double>(bins);
    // The last row and column are not enlarged, so the map stays exactly side wide.
    const double drawn = cell + (bins > 1 ? 0.3 : 0);
    // Gives a bin's first and last display numbers, counted from 1, with the last clamped to n.
    auto span = [&](std::size_t bin) {
        const std::size_t first = bin * per_bin;
        const std::size_t last = std::min(n, first + per_bin) - 1;
        return std::to_string(first + 1) + "\xE2\x80\x93" + std::to_string(last + 1);
    };
    for (std::size_t a = 0; a < bins; ++a) {
        for (std::size_t b = 0; b < bins; ++b) {
            double value;
            std::string hover;
            if (per_bin == 1) {
                // The matrix is indexed by original sample index through order, while the cells
                // are laid out in display order.
                value = c.at(order[a], order[b]);
                hover = samples.name_of(a) + " \xC3\x97 " + samples.name_of(b) + ": " +
                        (std::isnan(value) ? std::string("no r (fewer than 3 identifiers > 0 in both, or no spread)")
                                           : "r = " + decimal_text(value, 3));
            } else {
                double sum = 0;
                std::size_t pairs = 0;
                // The mean covers every pair in the two bins whose r is not NaN, including each
                // sample with itself on diagonal bins. With no such pair the value is NaN.
                for (std::size_t i = a * per_bin; i < std::min(n, (a + 1) * per_bin); ++i)
                    for (std::size_t j = b * per_bin; j < std::min(n, (b + 1) * per_bin); ++j) {
                        const float r = c.at(order[i], order[j]);
                        if (std::isnan(r)) continue;
                        sum += r;
                        ++pairs;
                    }
                value = pairs ? sum / static_cast<double>(pairs) : std::nan("");
                hover = "samples " + span(a) + " \xC3\x97 " + span(b) + ": " +
                        (pairs ? "mean r " + decimal_text(value, 3) + " of " + std::to_string(pairs) + " pairs"
                               : std::string("no pair with r"));
            }
            svg.rect(kMapLeft + static_cast<double>(b) * cell, kMapTop + static_cast<double>(a) * cell,
                     b + 1 < bins ? drawn : cell, a + 1 < bins ? drawn : cell,
                     colour_text(correlation_colour(value, floor)), hover);
        }
    }
    // The explanatory line below the map appears only when cells are shared.
    if (per_bin > 1)
        svg.text(kMapLeft, kMapTop + side + 16,
                 heat_map_label(n) + ": each cell is the mean r of " + std::to_string(per_bin) + " \xC3\x97 " +
                     std::to_string(per_bin) + " neighbouring samples, numbered in the map's order (hover the edges)",
                 TextAnchor::start);
}

// The colour scale beside the map, r from the floor at the bottom to 1 at
// the top, and the colour of no value.
void draw_correlation_scale(SvgCanvas& svg, double side, double floor) {
    // The scale stands 48 px right of the map and is 200 px tall from the map's top.
    const double scale_left = kMapLeft + side + 48;
    constexpr double kScaleHeight = 200;
    constexpr int kStops = 32;
    // floor maps to the bottom of the scale and 1 to its top.
    const LinearScale scale{floor, 1, kMapTop + kScaleHeight, kMapTop};
    // One gradient, 1 at the top: strips of colour left hairline seams between them.
    std::vector<std::pair<double, std::string>> stops;
    // There are 33 stops, from r = 1 at the top to r = floor at the bottom; k = 16 gives r = (1 +
    // floor) / 2.
    for (int k = 0; k <= kStops; ++k) {
        const double at = static_cast<double>(k) / kStops;
        stops.emplace_back(at, colour_text(correlation_colour(1 - (1 - floor) * at, floor)));
    }
    svg.gradient_rect(scale_left, scale(1), 16, scale(floor) - scale(1), stops, "correlation-scale");
    // Three ticks: the floor, the midpoint and 1.
    for (const double tick : {floor, (floor + 1) / 2, 1.0}) {
        svg.line(scale_left + 16, scale(tick), scale_left + 21, scale(tick), kAxis);
        svg.text(scale_left + 25, scale(tick) + 4, decimal_text(tick, 2));
    }
    svg.text(scale_left, kMapTop - 8, "r", TextAnchor::start, 12, 0, true);
    // A swatch below the scale shows the colour cells get when they have no value.
    svg.rect(scale_left, kMapTop + kScaleHeight + 20, 16, 16, colour_text(kNoCorrelation));
    svg.text(scale_left + 22, kMapTop + kScaleHeight + 32, "no value");
}

std::string correlation_svg(const OverviewFigures& figures, const CurveCaptions&) {
    const CorrelationFigures& c = figures.correlation;
    const std::size_t n = c.size;
    // A few samples need no large cells; the colour scale beside needs 280 px.
    const double side = std::clamp(24.0 * static_cast<double>(n), 280.0, 600.0);
    // The extra 24 px below the map holds the note a shared map writes there.
    SvgCanvas svg(kWidth, kMapTop + side + 24, "Sample correlation");
    draw_title(svg, "Sample correlation",
               "Pearson r of log10 values over the identifiers both samples hold > 0; samples ordered by "
               "replicate group, the group colours along both edges");
    // When r is not n × n, only the note is drawn. This keeps c.at from indexing a matrix of the
    // wrong size.
    if (n == 0 || c.r.size() != n * n) {
        draw_note(svg, {kMapLeft, kMapTop, kMapLeft + side, kMapTop + side}, "no samples to correlate");
        return std::move(svg).finish();
    }
    // The floor is computed once, so the cells and the scale share the same colour mapping.
    const double floor = correlation_scale_floor(c);
    const MapSamples samples(figures, n);
    const std::size_t per_bin = heat_map_bin_size(n);
    draw_map_edges(svg, samples, side, per_bin);
    draw_map_cells(svg, samples, side, per_bin, floor);
    draw_correlation_scale(svg, side, floor);
    return std::move(svg).finish();
}

// The report's charts, in the page's order; the names are the window's.
constexpr ReportChart kReportCharts[] = {
    {"identifiers_chart", identifiers_svg},
    {"values_chart", distribution_svg},
    {"curves_chart", filter_curves_svg},
    {"correlation_map", correlation_svg},
};

}  // namespace

// The span refers to a static array, so it stays valid for the life of the program.
std::span<const ReportChart> report_charts() { return kReportCharts; }

}  // namespace tabulome
