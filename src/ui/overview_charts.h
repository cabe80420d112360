#pragma once
// The overview's three Qt Charts charts, built from the figures the core
// computed: identifiers per sample (bars), values per sample (box plots) and
// the filters' curves. Bars and boxes stand in the heat map's order (by
// replicate group) and wear the preview's group colours. Each chart knows the
// hover text for a point of its plot area.

#include <QChartView>
#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/overview_figures.h"

namespace tabulome {
struct OverviewSettings;
}

namespace tabulome::ui {

// A chart view that shows, as its tooltip, the text its chart gives for the
// point under the mouse (in the chart's values).
class HoverChartView : public QChartView {
    Q_OBJECT
public:
    using HoverText = std::function<QString(QPointF value)>;
    explicit HoverChartView(QWidget* parent = nullptr);
    // Takes the chart (the one shown before is deleted) and its hover text.
    void show_chart(QChart* chart, HoverText hover_text);
    // The tooltip for a point of the view, as the mouse resting there gets it.
    QString hover_text_at(QPoint position);
    // The chart as on screen, without the controls laid over the view.
    void draw(QPainter& painter);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    HoverText hover_text_;
};

// The samples in the order of the bars: the heat map's order, or the
// matrix's while it is not known.
std::vector<std::size_t> bar_order(const OverviewFigures& figures);

// A sample's colour: its replicate group's in the preview, or one neutral
// colour for samples in no group.
QColor sample_colour(const OverviewFigures& figures, std::size_t sample);

struct BuiltChart {
    QChart* chart;
    HoverChartView::HoverText hover_text;
};

// A chart's text face: the window's family at the given pixel size.
QFont chart_font(const QFont& base, int pixels, bool bold = false);

BuiltChart identifiers_chart(const std::shared_ptr<const OverviewFigures>& figures, const QFont& font);
BuiltChart values_chart(const std::shared_ptr<const OverviewFigures>& figures, const QFont& font);
BuiltChart curves_chart(const FilterCurve& threshold, const FilterCurve& replicate, const OverviewSettings& settings,
                        const QFont& font);

}  // namespace tabulome::ui
