#pragma once
// The study overview's four charts as inline SVG for the batch tool's report,
// drawn from the plain figures alone: identifiers per sample, the value
// distribution per sample, the filter curves and the sample correlation.

#include <cstddef>
#include <string>

#include "core/overview_figures.h"
#include "output/group_colours.h"

namespace tabulome {

// The legend texts of the two filter curves (the settings they are drawn for).
struct CurveCaptions {
    std::string threshold;
    std::string replicate;
};

// Bars of the identifiers > 0 per sample, in matrix order, coloured by group.
std::string identifiers_chart(const OverviewFigures& figures);

// Box plots of log10 of the positive values per sample, same order and colours.
std::string distribution_chart(const OverviewFigures& figures);

// The columns kept against the percentage, both curves, each with its
// current value marked.
std::string filter_curve_chart(const OverviewFigures& figures, const CurveCaptions& captions);

// The correlation heat map in the figures' order, group colours along both
// edges, with its colour scale.
std::string correlation_chart(const OverviewFigures& figures);

// Up to this many samples the heat map has a cell per pair; beyond, samples
// next to each other in its order share a cell, at most kHeatMapBins along
// an edge, so that a study of thousands stays a page a browser opens at once.
inline constexpr std::size_t kHeatMapCellsPerEdge = 150;
inline constexpr std::size_t kHeatMapBins = 100;

// How many samples share a cell of the heat map's edge.
std::size_t heat_map_bin_size(std::size_t samples);

}  // namespace tabulome
