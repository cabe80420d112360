#pragma once
// The study overview's charts as inline SVG for the batch tool's report, one
// entry each in report_charts(), drawn from the plain figures alone.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/overview_figures.h"
#include "output/group_colours.h"

namespace tabulome {

// The legend texts of the two filter curves (the settings they are drawn
// for), and whether each filter is on: the curve of one that is off is drawn
// faint, without the mark of its setting.
struct CurveCaptions {
    std::string threshold;
    std::string replicate;
    bool threshold_on = true;
    bool replicate_on = true;
};

// A chart of the report: its name (that of the same chart in the window) and
// its drawing, inline SVG from the figures alone.
struct ReportChart {
    std::string_view name;
    std::string (*svg)(const OverviewFigures& figures, const CurveCaptions& captions);
};

// Every chart, in the page's order: identifiers > 0 per sample (bars in
// matrix order, coloured by group), box plots of log10 of the positive values
// per sample, the columns each filter keeps against its percentage (the
// current values marked), and the correlation heat map in the figures'
// order with the group colours along both edges and its colour scale.
std::span<const ReportChart> report_charts();

// Up to this many samples the heat map has a cell per pair; beyond, samples
// next to each other in its order share a cell, at most kHeatMapBins along
// an edge, so that a study of thousands stays a page a browser opens at once.
inline constexpr std::size_t kHeatMapCellsPerEdge = 150;
inline constexpr std::size_t kHeatMapBins = 100;

// How many samples share a cell of the heat map's edge.
std::size_t heat_map_bin_size(std::size_t samples);

}  // namespace tabulome
