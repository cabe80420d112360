#pragma once
// The overview window's charts, one entry each in window_charts(): its view,
// how it is drawn from the figures the core computed, and its names. Three
// are Qt Charts charts: identifiers per sample (bars), values per sample (box
// plots) and the filters' curves; the fourth is the correlation heat map
// (heat_map_view.h). Bars and boxes stand in the heat map's order (by
// replicate group) and wear the preview's group colours. Each chart knows the
// hover text for a point of its plot area.

#include <QChartView>
#include <QColor>
#include <QGraphicsItem>
#include <QString>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/overview_figures.h"
#include "filters/study_overview.h"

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

// Whether the bars, boxes and heat map drawn from `a` would look as those
// drawn from `b`: the same samples, groups, counts, boxes and correlation.
// The curves are drawn from inputs of their own and do not count.
bool draws_alike(const OverviewFigures& a, const OverviewFigures& b);

// A sample's colour: its replicate group's in the preview, or one neutral
// colour for samples in no group.
QColor sample_colour(const OverviewFigures& figures, std::size_t sample);

// The identifiers chart's bars, painted by one item over its plot: a series
// per run of one colour would have Qt Charts build hundreds of items on the
// window's thread for thousands of samples. The chart keeps one empty series
// on its axes, which maps its values to the plot and back (hover texts).
class SampleBars : public QGraphicsItem {
public:
    struct Bar {
        double left;  // in the sample axis' values
        double right;
        double height;
        QColor colour;
    };
    SampleBars(QChart* chart, QAbstractSeries* places, std::vector<Bar> bars);
    const std::vector<Bar>& bars() const { return bars_; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QChart* chart_;
    QAbstractSeries* places_;
    std::vector<Bar> bars_;
};

// The bars item of an identifiers chart, or null.
const SampleBars* sample_bars(const QChart* chart);

struct BuiltChart {
    QChart* chart;
    HoverChartView::HoverText hover_text;
};

// A chart's text face: the window's family at the given pixel size.
QFont chart_font(const QFont& base, int pixels, bool bold = false);

// Which filters are switched on: a curve of one that is off is drawn faint,
// without the mark of its field, and its legend says so.
struct FilterSwitches {
    bool threshold = true;
    bool replicate = true;
};

// What the window's charts are drawn from: the curves, which come first and
// on their own (they follow a field as it is typed), and the figures.
struct HeatMapCells;

struct ChartInputs {
    std::shared_ptr<const OverviewFigures> figures;
    std::shared_ptr<const HeatMapCells> heat_map;  // made beside the figures, or none: made when drawn
    FilterCurve threshold;
    FilterCurve replicate;
    OverviewSettings settings;
    FilterSwitches switches;
};

// Which of the controller's answers redraws a chart.
enum class ChartSource { figures, curves };

// A chart's view as the window holds it: shown from the inputs, drawn into a
// saved file as on screen (without the controls laid over it).
struct ChartPane {
    QWidget* view;
    std::function<void(const ChartInputs& inputs, const QFont& font)> show;
    std::function<void(QPainter& painter)> draw;
};

struct WindowChart {
    const char* name;       // its view's object name
    const char* file_stem;  // the name the save dialog proposes, without suffix
    const char* title;      // the saved file's title
    ChartSource source;
    ChartPane (*make_pane)();
};

// Every chart of the window, in reading order.
std::span<const WindowChart> window_charts();

}  // namespace tabulome::ui
