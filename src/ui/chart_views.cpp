#include "ui/chart_views.h"

#include <QAreaSeries>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QCategoryAxis>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QHelpEvent>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "filters/study_overview.h"
#include "output/group_colours.h"
#include "output/svg_writer.h"
#include "ui/heat_map_view.h"
#include "ui/widget_helpers.h"

namespace tabulome::ui {

namespace {

const QColor kNoGroupColour(150, 162, 178);
const QColor kThresholdColour(31, 94, 168);
const QColor kReplicateColour(214, 110, 20);
// The opacity of a switched-off filter's curve: still legible, plainly not in force.
constexpr int kOffCurveAlpha = 90;
constexpr double kBarHalfWidth = 0.4;
// A chart draws at most this many bars or boxes, about one per pixel of its
// plot; beyond, neighbouring samples share one, and Qt Charts builds and
// paints a few hundred items rather than thousands.
constexpr std::size_t kMostDrawnSamples = 480;

// How many neighbouring samples share a bar or box.
std::size_t samples_per_block(std::size_t samples) {
    return samples <= kMostDrawnSamples ? 1 : (samples + kMostDrawnSamples - 1) / kMostDrawnSamples;
}

QString number_text(double value, int digits = 3) { return QString::number(value, 'g', digits); }

// The sample under a value's x, or nothing beside the samples.
std::optional<std::size_t> position_at(const QPointF& value, std::size_t count) {
    const double x = std::round(value.x());
    if (x < 0 || x >= static_cast<double>(count) || std::abs(value.x() - x) > 0.5) return std::nullopt;
    return static_cast<std::size_t>(x);
}

QChart* new_chart(const QString& title, const QFont& font) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(chart_font(font, 13, true));
    chart->setBackgroundRoundness(0);
    // Room on the right for the last label of the horizontal axis.
    chart->setMargins(QMargins(6, 4, 18, 4));
    // The chart fills its view, as the heat map does.
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->legend()->hide();
    return chart;
}

void style_axis(QAbstractAxis* axis, const QString& title, const QFont& font) {
    axis->setTitleText(title);
    axis->setTitleFont(chart_font(font, 11));
    axis->setLabelsFont(chart_font(font, 10));
}

// The width a sample axis is laid out for: the plot of a chart in the
// overview's window as it opens. Labels that would not fit are left out
// rather than shown as "...".
constexpr double kSampleAxisPixels = 440;
constexpr double kLabelGap = 6;

// The sample axis: the group numbers under their runs of samples once groups
// exist, otherwise the samples' running numbers.
QCategoryAxis* sample_axis(const OverviewFigures& figures, const std::vector<std::size_t>& order, const QFont& font) {
    auto* axis = new QCategoryAxis;
    const auto count = static_cast<double>(order.size());
    axis->setRange(-0.5, std::max(0.5, count - 0.5));
    axis->setStartValue(-0.5);
    const bool grouped = std::any_of(figures.samples.begin(), figures.samples.end(),
                                     [](const SampleFigures& s) { return s.group >= 1; });
    if (grouped) {
        struct Run {
            std::size_t begin;
            std::size_t end;
            QString label;
        };
        std::vector<Run> runs;
        for (std::size_t begin = 0; begin < order.size();) {
            const std::int32_t group = figures.samples[order[begin]].group;
            std::size_t end = begin + 1;
            while (end < order.size() &&
                   (figures.samples[order[end]].group == group || (group < 1 && figures.samples[order[end]].group < 1)))
                ++end;
            runs.push_back({begin, end, group >= 1 ? QString::number(group) : QStringLiteral("none")});
            begin = end;
        }
        const QFontMetricsF metrics(chart_font(font, 10));
        const double per_sample = kSampleAxisPixels / std::max(1.0, count);
        const auto room = [&](const Run& run) { return metrics.horizontalAdvance(run.label) + kLabelGap; };
        if (std::all_of(runs.begin(), runs.end(), [&](const Run& run) {
                return room(run) <= static_cast<double>(run.end - run.begin) * per_sample;
            })) {
            // Each group's number under its run, the runs' borders as grid lines.
            axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
            for (const Run& run : runs) axis->append(run.label, static_cast<double>(run.end) - 0.5);
        } else {
            // Dozens of groups: only as many numbers as fit side by side, each
            // at the middle of its run, and no grid line between every run.
            axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
            axis->setGridLineVisible(false);
            double free_from = -std::numeric_limits<double>::infinity();
            for (const Run& run : runs) {
                const double middle = static_cast<double>(run.begin + run.end) / 2 - 0.5;
                const double at = (middle + 0.5) * per_sample;
                if (at - room(run) / 2 < free_from) continue;
                axis->append(run.label, middle);
                free_from = at + room(run) / 2;
            }
        }
        style_axis(axis, QStringLiteral("replicate group"), font);
    } else {
        // About a dozen numbers, whatever the count.
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        const std::size_t step = std::max<std::size_t>(1, (order.size() + 11) / 12);
        for (std::size_t i = 0; i < order.size(); i += step)
            axis->append(QString::number(i + 1), static_cast<double>(i));
        style_axis(axis, QStringLiteral("sample"), font);
    }
    return axis;
}

QValueAxis* value_axis(double low, double high, const QString& title, const QFont& font) {
    auto* axis = new QValueAxis;
    axis->setRange(low, high);
    axis->applyNiceNumbers();
    style_axis(axis, title, font);
    return axis;
}

// An axis of counts from 0: its ticks stand at whole numbers only, 1, 2 or
// 5 times a power of ten apart (never "0, 0, 0, 1" for a maximum of 1).
QValueAxis* count_axis(double highest, const QString& title, const QFont& font) {
    const std::vector<double> ticks = nice_ticks(0, std::max(1.0, highest), 5);
    const double step = std::max(1.0, ticks.size() > 1 ? ticks[1] - ticks[0] : 1.0);
    auto* axis = new QValueAxis;
    axis->setRange(0, std::max(1.0, std::ceil(highest / step)) * step);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setLabelFormat(QStringLiteral("%d"));
    style_axis(axis, title, font);
    return axis;
}

void attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

QString sample_heading(const SampleFigures& sample) {
    return from_utf8(sample.name) + QStringLiteral("\n") + from_utf8(group_name(sample.group));
}

}  // namespace

HoverChartView::HoverChartView(QWidget* parent) : QChartView(parent) {
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
}

void HoverChartView::show_chart(QChart* chart, HoverText hover_text) {
    QChart* before = this->chart();
    setChart(chart);
    // The view gives the chart it showed back, not away.
    delete before;
    hover_text_ = std::move(hover_text);
}

QString HoverChartView::hover_text_at(QPoint position) {
    if (!hover_text_ || !chart()) return {};
    const QPointF at = chart()->mapFromScene(mapToScene(position));
    if (!chart()->plotArea().contains(at)) return {};
    return hover_text_(chart()->mapToValue(at));
}

void HoverChartView::draw(QPainter& painter) {
    render(&painter, QRectF(QPointF(0, 0), QSizeF(viewport()->size())), viewport()->rect());
}

bool HoverChartView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = hover_text_at(help->pos());
        if (text.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QChartView::viewportEvent(event);
}

SampleBars::SampleBars(QChart* chart, QAbstractSeries* places, std::vector<Bar> bars)
    : QGraphicsItem(chart), chart_(chart), places_(places), bars_(std::move(bars)) {
    // Where Qt Charts draws its series: over the grid and the axes' lines.
    setZValue(4);
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] { prepareGeometryChange(); });
}

QRectF SampleBars::boundingRect() const { return chart_->plotArea(); }

void SampleBars::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->save();
    painter->setClipRect(chart_->plotArea());
    for (const Bar& bar : bars_) {
        const QPointF top_left = chart_->mapToPosition(QPointF(bar.left, bar.height), places_);
        const QPointF bottom_right = chart_->mapToPosition(QPointF(bar.right, 0), places_);
        painter->setPen(QPen(bar.colour.darker(130), 1));
        painter->setBrush(bar.colour);
        painter->drawRect(QRectF(top_left, bottom_right).normalized());
    }
    painter->restore();
}

const SampleBars* sample_bars(const QChart* chart) {
    for (const QGraphicsItem* item : chart->childItems())
        if (const auto* bars = dynamic_cast<const SampleBars*>(item)) return bars;
    return nullptr;
}

std::vector<std::size_t> bar_order(const OverviewFigures& figures) {
    if (figures.correlation.order.size() == figures.samples.size()) return figures.correlation.order;
    std::vector<std::size_t> order(figures.samples.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    return order;
}

namespace {

bool same_box(const std::optional<BoxFigures>& a, const std::optional<BoxFigures>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a ||
           (a->low_whisker == b->low_whisker && a->first_quartile == b->first_quartile && a->median == b->median &&
            a->third_quartile == b->third_quartile && a->high_whisker == b->high_whisker && a->outliers == b->outliers);
}

}  // namespace

bool draws_alike(const OverviewFigures& a, const OverviewFigures& b) {
    if (a.group_entries != b.group_entries || a.identifiers != b.identifiers || a.samples.size() != b.samples.size() ||
        a.correlation.size != b.correlation.size || a.correlation.order != b.correlation.order ||
        a.correlation.r.size() != b.correlation.r.size())
        return false;
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        const SampleFigures& x = a.samples[i];
        const SampleFigures& y = b.samples[i];
        if (x.name != y.name || x.group != y.group || x.positive != y.positive ||
            x.median_positive != y.median_positive || !same_box(x.log_box, y.log_box))
            return false;
    }
    // Bit for bit: a pair without a correlation is NaN in both.
    return a.correlation.r.empty() ||
           std::memcmp(a.correlation.r.data(), b.correlation.r.data(), a.correlation.r.size() * sizeof(float)) == 0;
}

QColor sample_colour(const OverviewFigures& figures, std::size_t sample) {
    const std::int32_t group = figures.samples[sample].group;
    if (group < 1) return kNoGroupColour;
    const Rgb c = group_colour(figures.group_entries, group);
    return QColor(c.red, c.green, c.blue);
}

QFont chart_font(const QFont& base, int pixels, bool bold) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

namespace {

BuiltChart identifier_bars(const ChartInputs& inputs, const QFont& font) {
    const std::shared_ptr<const OverviewFigures>& figures = inputs.figures;
    QChart* chart = new_chart(QStringLiteral("Identifiers per sample"), font);
    const std::vector<std::size_t> order = bar_order(*figures);
    std::size_t highest = 0;
    for (const SampleFigures& s : figures->samples) highest = std::max(highest, s.positive);
    QCategoryAxis* x = sample_axis(*figures, order, font);
    QValueAxis* y =
        count_axis(static_cast<double>(highest) * 1.05, QStringLiteral("identifiers with a value > 0"), font);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Samples that share a bar show the highest of them, in the first one's colour.
    std::vector<SampleBars::Bar> bars;
    const std::size_t block = samples_per_block(order.size());
    for (std::size_t i = 0; i < order.size(); i += block) {
        const std::size_t last = std::min(order.size(), i + block) - 1;
        std::size_t height = 0;
        for (std::size_t j = i; j <= last; ++j) height = std::max(height, figures->samples[order[j]].positive);
        bars.push_back({static_cast<double>(i) - kBarHalfWidth, static_cast<double>(last) + kBarHalfWidth,
                        static_cast<double>(height), sample_colour(*figures, order[i])});
    }
    auto* places = new QLineSeries;
    places->setObjectName(QStringLiteral("sample_places"));
    attach(chart, places, x, y);
    new SampleBars(chart, places, std::move(bars));
    auto hover = [figures, order](QPointF value) -> QString {
        const auto at = position_at(value, order.size());
        if (!at) return {};
        const SampleFigures& s = figures->samples[order[*at]];
        return sample_heading(s) + QStringLiteral("\n%1 identifiers with a value > 0").arg(s.positive);
    };
    return {chart, hover};
}

// A box per sample, in its group's colour.
void add_value_boxes(QChart* chart, const OverviewFigures& figures, const std::vector<std::size_t>& order, double low,
                     QAbstractAxis* x, QAbstractAxis* y) {
    auto* boxes = new QBoxPlotSeries;
    boxes->setObjectName(QStringLiteral("boxes"));
    boxes->setBoxWidth(0.7);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const SampleFigures& s = figures.samples[order[i]];
        auto* set = new QBoxSet;
        if (s.log_box) {
            const BoxFigures& b = *s.log_box;
            set->append({b.low_whisker, b.first_quartile, b.median, b.third_quartile, b.high_whisker});
            const QColor colour = sample_colour(figures, order[i]);
            set->setBrush(colour);
            set->setPen(QPen(colour.lightness() < 90 ? QColor(120, 120, 120) : colour.darker(160), 1));
        } else {
            // A sample with no value > 0 keeps its place, empty.
            set->append({low, low, low, low, low});
            set->setBrush(Qt::transparent);
            set->setPen(QPen(Qt::transparent));
        }
        boxes->append(set);
    }
    attach(chart, boxes, x, y);
}

// Thousands of samples: bands across the blocks of neighbouring samples, the
// whiskers' reach (the lowest low and highest high whisker of each block),
// the quartiles (the median of each quartile over the block) and the median
// line, drawn as a few series.
void add_value_bands(QChart* chart, const OverviewFigures& figures, const std::vector<std::size_t>& order, double low,
                     QAbstractAxis* x, QAbstractAxis* y) {
    const std::size_t block = samples_per_block(order.size());
    auto* low_whiskers = new QLineSeries;
    auto* high_whiskers = new QLineSeries;
    auto* first_quartiles = new QLineSeries;
    auto* third_quartiles = new QLineSeries;
    auto* medians = new QLineSeries;
    medians->setObjectName(QStringLiteral("median_line"));
    const auto middle_of = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    for (std::size_t i = 0; i < order.size(); i += block) {
        const std::size_t end = std::min(order.size(), i + block);
        std::vector<double> q1, q2, q3;
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -lowest;
        for (std::size_t j = i; j < end; ++j) {
            const std::optional<BoxFigures>& box = figures.samples[order[j]].log_box;
            if (!box) continue;
            lowest = std::min(lowest, box->low_whisker);
            highest = std::max(highest, box->high_whisker);
            q1.push_back(box->first_quartile);
            q2.push_back(box->median);
            q3.push_back(box->third_quartile);
        }
        // A block without a value > 0 lies on the axis.
        const bool any = !q2.empty();
        const double at = (static_cast<double>(i) + static_cast<double>(end - 1)) / 2;
        low_whiskers->append(at, any ? lowest : low);
        high_whiskers->append(at, any ? highest : low);
        first_quartiles->append(at, any ? middle_of(q1) : low);
        third_quartiles->append(at, any ? middle_of(q3) : low);
        medians->append(at, any ? middle_of(q2) : low);
    }
    const auto band = [&](QLineSeries* upper, QLineSeries* lower, const QColor& colour, const QString& name) {
        auto* area = new QAreaSeries(upper, lower);
        upper->setParent(area);
        lower->setParent(area);
        area->setObjectName(name);
        area->setBrush(colour);
        area->setPen(QPen(colour.darker(120), 0.5));
        attach(chart, area, x, y);
    };
    band(high_whiskers, low_whiskers, QColor(200, 212, 228), QStringLiteral("whisker_band"));
    band(third_quartiles, first_quartiles, QColor(110, 145, 190), QStringLiteral("quartile_band"));
    medians->setPen(QPen(QColor(20, 40, 80), 1.2));
    attach(chart, medians, x, y);
}

BuiltChart value_boxes(const ChartInputs& inputs, const QFont& font) {
    const std::shared_ptr<const OverviewFigures>& figures = inputs.figures;
    QChart* chart = new_chart(QStringLiteral("Values per sample (log10 of those > 0)"), font);
    const std::vector<std::size_t> order = bar_order(*figures);
    double low = 0;
    double high = 1;
    bool any = false;
    for (const SampleFigures& s : figures->samples) {
        if (!s.log_box) continue;
        low = any ? std::min(low, s.log_box->low_whisker) : s.log_box->low_whisker;
        high = any ? std::max(high, s.log_box->high_whisker) : s.log_box->high_whisker;
        any = true;
    }
    if (high - low < 0.1) high = low + 1;
    QCategoryAxis* x = sample_axis(*figures, order, font);
    const double room = (high - low) * 0.05;
    QValueAxis* y = value_axis(low - room, high + room, QStringLiteral("log10 of the value"), font);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    if (samples_per_block(order.size()) > 1) {
        add_value_bands(chart, *figures, order, low, x, y);
    } else {
        add_value_boxes(chart, *figures, order, low, x, y);
    }
    auto hover = [figures, order](QPointF value) -> QString {
        const auto at = position_at(value, order.size());
        if (!at) return {};
        const SampleFigures& s = figures->samples[order[*at]];
        QString text = sample_heading(s);
        if (!s.log_box) return text + QStringLiteral("\nno value > 0");
        const BoxFigures& b = *s.log_box;
        text += QStringLiteral("\nmedian %1 (log10 %2)")
                    .arg(number_text(s.median_positive.value_or(std::pow(10.0, b.median)), 4), number_text(b.median));
        text += QStringLiteral("\nquartiles %1 to %2 (log10)")
                    .arg(number_text(b.first_quartile), number_text(b.third_quartile));
        text +=
            QStringLiteral("\nwhiskers %1 to %2 (log10)").arg(number_text(b.low_whisker), number_text(b.high_whisker));
        if (b.outliers) text += QStringLiteral("\n%1 values beyond the whiskers").arg(b.outliers);
        return text;
    };
    return {chart, hover};
}

BuiltChart filter_curves(const ChartInputs& inputs, const QFont& font) {
    const FilterCurve& threshold = inputs.threshold;
    const FilterCurve& replicate = inputs.replicate;
    const OverviewSettings& settings = inputs.settings;
    QChart* chart = new_chart(QStringLiteral("Identifier columns the filters keep"), font);
    chart->legend()->show();
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(chart_font(font, 10));
    std::size_t highest = 1;
    for (const FilterCurve* curve : {&threshold, &replicate})
        for (std::size_t kept : curve->kept) highest = std::max(highest, kept);
    QValueAxis* x = value_axis(0, 100, QStringLiteral("y, or share of a group (%)"), font);
    x->setTickCount(11);
    x->setLabelFormat(QStringLiteral("%d"));
    QValueAxis* y = count_axis(static_cast<double>(highest), QStringLiteral("columns kept"), font);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    const auto field = [](const std::optional<long double>& value) {
        return value ? number_text(static_cast<double>(*value), 6) : QStringLiteral("?");
    };
    const struct {
        const FilterCurve& curve;
        QString name;
        QString mark;  // what the dashed line stands for, %1 its percentage
        QString object;
        QColor colour;
        bool on;
    } lines[] = {
        {threshold, QStringLiteral("absolute threshold, x = %1").arg(field(settings.threshold)),
         QStringLiteral("dashed: y = %1 %"), QStringLiteral("threshold"), kThresholdColour, inputs.switches.threshold},
        {replicate, QStringLiteral("replicate threshold, T = %1").arg(field(settings.replicate_threshold)),
         QStringLiteral("dashed: %1 % of a group"), QStringLiteral("replicate"), kReplicateColour,
         inputs.switches.replicate},
    };
    for (const auto& line : lines) {
        auto* series = new QLineSeries;
        series->setObjectName(line.object + QStringLiteral("_curve"));
        // A filter that is off keeps its curve, to choose a setting by, faint
        // and thin, and no mark: nothing it would delete is marked.
        QColor colour = line.colour;
        if (!line.on) colour.setAlpha(kOffCurveAlpha);
        series->setPen(QPen(colour, line.on ? 2 : 1.5));
        for (std::size_t p = 0; p < line.curve.kept.size(); ++p)
            series->append(static_cast<double>(p), static_cast<double>(line.curve.kept[p]));
        attach(chart, series, x, y);
        const QString off = line.on ? QString() : QStringLiteral(" (off)");
        if (line.curve.kept.empty()) {
            series->setName(line.name + QStringLiteral(": ") + from_utf8(line.curve.missing_reason) + off);
            continue;
        }
        if (!line.on) {
            series->setName(line.name + off);
            continue;
        }
        const std::optional<double> marked = line.curve.marked;
        if (!marked || *marked < 0 || *marked > 100) {
            series->setName(line.name);
            continue;
        }
        // The value now in the filter's field, as a dashed line across the plot.
        series->setName(line.name + QStringLiteral("; ") + line.mark.arg(number_text(*marked, 6)));
        auto* mark = new QLineSeries;
        mark->setObjectName(line.object + QStringLiteral("_mark"));
        mark->setPen(QPen(line.colour, 1.5, Qt::DashLine));
        mark->append({{*marked, 0}, {*marked, static_cast<double>(highest)}});
        attach(chart, mark, x, y);
        for (QLegendMarker* marker : chart->legend()->markers(mark)) marker->setVisible(false);
    }
    auto hover = [threshold, replicate](QPointF value) -> QString {
        const double p = std::round(value.x());
        if (p < 0 || p > 100) return {};
        const auto at = static_cast<std::size_t>(p);
        QString text = QStringLiteral("%1 %").arg(at);
        if (at < threshold.kept.size())
            text += QStringLiteral("\nabsolute threshold: %1 columns kept").arg(threshold.kept[at]);
        if (at < replicate.kept.size())
            text += QStringLiteral("\nreplicate threshold: %1 columns kept").arg(replicate.kept[at]);
        return text;
    };
    return {chart, hover};
}

// A Qt Charts chart in a view that shows its hover texts.
ChartPane hover_chart_pane(BuiltChart (*build)(const ChartInputs&, const QFont&)) {
    auto* view = new HoverChartView;
    return {view,
            [view, build](const ChartInputs& inputs, const QFont& font) {
                BuiltChart built = build(inputs, font);
                view->show_chart(built.chart, std::move(built.hover_text));
            },
            [view](QPainter& painter) { view->draw(painter); }};
}

ChartPane heat_map_pane() {
    auto* view = new HeatMapView;
    return {view,
            [view](const ChartInputs& inputs, const QFont&) { view->show_figures(inputs.figures, inputs.heat_map); },
            [view](QPainter& painter) { view->draw(painter); }};
}

// The window's charts, in reading order over its grid of two columns.
const WindowChart kWindowCharts[] = {
    {"identifiers_chart", "identifiers-per-sample", "Identifiers per sample", ChartSource::figures,
     [] { return hover_chart_pane(identifier_bars); }},
    {"values_chart", "values-per-sample", "Values per sample", ChartSource::figures,
     [] { return hover_chart_pane(value_boxes); }},
    {"curves_chart", "filter-curves", "Identifier columns the filters keep", ChartSource::curves,
     [] { return hover_chart_pane(filter_curves); }},
    {"correlation_map", "sample-correlation", "Correlation between samples", ChartSource::figures, heat_map_pane},
};

}  // namespace

std::span<const WindowChart> window_charts() { return kWindowCharts; }

}  // namespace tabulome::ui
