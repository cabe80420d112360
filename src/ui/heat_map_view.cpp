#include "ui/heat_map_view.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <vector>

#include "output/correlation_colours.h"
#include "ui/chart_views.h"
#include "ui/widget_helpers.h"

namespace tabulome::ui {

namespace {

constexpr int kMargin = 8;
constexpr int kTitleHeight = 24;
constexpr int kEdge = 8;  // the group colours' strips
constexpr int kEdgeGap = 2;
constexpr int kScaleWidth = 14;
constexpr int kScaleLabels = 44;

QColor colour_of(Rgb rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

// The colour scale's gradient follows the scale's colours through this many steps.
constexpr int kScaleStops = 32;

}  // namespace

HeatMapView::HeatMapView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setMinimumSize(240, 200);
}

HeatMapCells heat_map_cells(const OverviewFigures& figures) {
    const CorrelationFigures& c = figures.correlation;
    const std::size_t n = c.order.size();
    HeatMapCells made;
    made.lowest = correlation_scale_floor(c);
    // A pixel per pair up to a screen's worth; beyond it a pixel is the mean
    // of its block of pairs, so that thousands of samples draw at once.
    constexpr std::size_t kMostPixels = 1024;
    const std::size_t side = std::clamp<std::size_t>(n, 1, kMostPixels);
    made.pixels = QImage(static_cast<int>(side), static_cast<int>(side), QImage::Format_RGB32);
    made.pixels.fill(colour_of(kNoCorrelation));
    if (n == 0 || c.r.size() != n * n) return made;
    std::vector<std::size_t> pixel_of(n);
    for (std::size_t j = 0; j < n; ++j) pixel_of[j] = j * side / n;
    std::vector<double> sums(side);
    std::vector<std::size_t> counts(side);
    for (std::size_t y = 0; y < side; ++y) {
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(counts.begin(), counts.end(), 0);
        for (std::size_t i = y * n / side; i < (y + 1) * n / side; ++i) {
            const float* row = c.r.data() + c.order[i] * n;
            for (std::size_t j = 0; j < n; ++j) {
                const float r = row[c.order[j]];
                if (!std::isfinite(r)) continue;
                sums[pixel_of[j]] += r;
                ++counts[pixel_of[j]];
            }
        }
        auto* line = reinterpret_cast<QRgb*>(made.pixels.scanLine(static_cast<int>(y)));
        for (std::size_t x = 0; x < side; ++x)
            if (counts[x] > 0)
                line[x] = colour_of(correlation_colour(sums[x] / static_cast<double>(counts[x]), made.lowest)).rgb();
    }
    return made;
}

void HeatMapView::show_figures(std::shared_ptr<const OverviewFigures> figures,
                               std::shared_ptr<const HeatMapCells> cells) {
    figures_ = std::move(figures);
    const HeatMapCells made = cells ? *cells : heat_map_cells(*figures_);
    cells_ = made.pixels;
    lowest_ = made.lowest;
    update();
}

HeatMapView::Layout HeatMapView::layout() const {
    Layout l;
    l.title = QRect(0, kMargin, width(), kTitleHeight);
    constexpr int kBeside = kEdge + kEdgeGap + 8 + kScaleWidth + kScaleLabels;  // strip, gap, scale, labels
    const int top = l.title.bottom() + 1 + kEdge + kEdgeGap;
    const int side = std::max(0, std::min(width() - 2 * kMargin - kBeside, height() - top - kMargin));
    // Strip, cells and scale stand in the middle.
    const int left = (width() - side - kBeside) / 2 + kEdge + kEdgeGap;
    l.cells = QRect(left, top, side, side);
    l.scale = QRect(l.cells.right() + 1 + 8, top, kScaleWidth, side);
    return l;
}

void HeatMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter);
}

void HeatMapView::draw(QPainter& painter) const {
    painter.fillRect(rect(), Qt::white);
    const Layout l = layout();
    painter.setFont(chart_font(font(), 13, true));
    painter.setPen(Qt::black);
    painter.drawText(l.title, Qt::AlignCenter,
                     QStringLiteral("Correlation between samples (log10 of shared values > 0)"));
    if (!figures_ || figures_->correlation.order.empty() || l.cells.isEmpty()) return;

    // The cells, each a block of whole pixels, also in a drawing saved as SVG or PDF.
    painter.drawImage(l.cells.topLeft(), cells_.scaled(l.cells.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));

    const std::vector<std::size_t>& order = figures_->correlation.order;
    const auto n = static_cast<double>(order.size());
    const auto edge = [&](std::size_t i) {
        return static_cast<int>(std::lround(static_cast<double>(i) * l.cells.width() / n));
    };
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const QColor colour = sample_colour(*figures_, order[i]);
        const int from = edge(i);
        const int to = edge(i + 1);
        painter.fillRect(QRect(l.cells.left() - kEdgeGap - kEdge, l.cells.top() + from, kEdge, std::max(1, to - from)),
                         colour);
        painter.fillRect(QRect(l.cells.left() + from, l.cells.top() - kEdgeGap - kEdge, std::max(1, to - from), kEdge),
                         colour);
    }
    // Thin white lines between the groups that stay visible.
    painter.setPen(QPen(Qt::white, 1));
    for (const std::size_t i : group_lines()) {
        const int at = edge(i);
        painter.drawLine(l.cells.left() + at, l.cells.top(), l.cells.left() + at, l.cells.bottom());
        painter.drawLine(l.cells.left(), l.cells.top() + at, l.cells.right(), l.cells.top() + at);
    }

    // The colour scale, 1 at the top: one gradient, which a saved SVG or PDF
    // keeps whole instead of as strips with hairline seams between them.
    QLinearGradient gradient(l.scale.topLeft(), l.scale.bottomLeft());
    for (int stop = 0; stop <= kScaleStops; ++stop) {
        const double at = static_cast<double>(stop) / kScaleStops;
        gradient.setColorAt(at, colour_of(correlation_colour(1.0 - (1.0 - lowest_) * at, lowest_)));
    }
    painter.fillRect(l.scale, gradient);
    painter.setPen(Qt::black);
    painter.setFont(chart_font(font(), 10));
    const QRect labels(l.scale.right() + 4, l.scale.top() - 6, kScaleLabels, l.scale.height() + 12);
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("r = 1"));
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignBottom, QString::number(lowest_, 'f', 2));
}

std::vector<std::size_t> HeatMapView::group_lines() const {
    std::vector<std::size_t> lines;
    if (!figures_ || figures_->correlation.order.empty()) return lines;
    const std::vector<std::size_t>& order = figures_->correlation.order;
    const double per_sample = static_cast<double>(layout().cells.width()) / static_cast<double>(order.size());
    // The runs of one group, each from its first place to the next run's.
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 1; i < order.size(); ++i)
        if (figures_->samples[order[i]].group != figures_->samples[order[i - 1]].group) starts.push_back(i);
    starts.push_back(order.size());
    const auto wide = [&](std::size_t run) {
        return static_cast<double>(starts[run + 1] - starts[run]) * per_sample >= kGroupLinePixels;
    };
    for (std::size_t run = 1; run + 1 < starts.size(); ++run)
        if (wide(run - 1) && wide(run)) lines.push_back(starts[run]);
    return lines;
}

std::optional<std::pair<std::size_t, std::size_t>> HeatMapView::pair_at(QPoint position) const {
    const Layout l = layout();
    if (!figures_ || figures_->correlation.order.empty() || !l.cells.contains(position)) return std::nullopt;
    const std::vector<std::size_t>& order = figures_->correlation.order;
    const auto cell = [&](int offset, int side) {
        return std::min(order.size() - 1,
                        static_cast<std::size_t>(offset) * order.size() / static_cast<std::size_t>(side));
    };
    return std::pair(order[cell(position.y() - l.cells.top(), l.cells.height())],
                     order[cell(position.x() - l.cells.left(), l.cells.width())]);
}

QString HeatMapView::hover_text_at(QPoint position) const {
    const auto pair = pair_at(position);
    if (!pair) return {};
    const SampleFigures& a = figures_->samples[pair->first];
    const SampleFigures& b = figures_->samples[pair->second];
    const float r = figures_->correlation.at(pair->first, pair->second);
    return from_utf8(a.name) + QStringLiteral("\n") + from_utf8(b.name) + QStringLiteral("\n") +
           (std::isfinite(r) ? QStringLiteral("r = %1").arg(QString::number(r, 'f', 3))
                             : QStringLiteral("r not defined: fewer than 3 shared values > 0, or no spread"));
}

bool HeatMapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = hover_text_at(help->pos());
        if (text.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

}  // namespace tabulome::ui
