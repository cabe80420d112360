#pragma once
// The correlation heat map's colours, the same in the window and in the
// report. Correlations between samples of one study mostly lie between 0.85
// and 1, so the scale runs from the lowest correlation shown up to 1, over
// colours whose steps look even: weak replicates stand out.

#include "core/overview_figures.h"
#include "output/group_colours.h"

namespace tabulome {

// A pair without a value (NaN).
inline constexpr Rgb kNoCorrelation{200, 200, 200};

// The bottom of the scale: the lowest r of the figures, at most 0.99 so that
// the scale never shrinks to a point; 0.99 when no pair has a value.
double correlation_scale_floor(const CorrelationFigures& figures);

// r's colour on the scale from `floor` (dark blue) over teal to 1 (yellow);
// values outside it take the nearer end.
Rgb correlation_colour(double r, double floor);

}  // namespace tabulome
