#pragma once
// The overview's fourth chart, which Qt Charts lacks: the correlation between
// samples as a heat map, in the order of the replicate groups, with the
// groups' colours along both edges and a colour scale beside it. Hovering a
// cell shows the pair and its correlation.

#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/overview_figures.h"

namespace tabulome::ui {

// The heat map's cells before scaling to the view: a pixel per pair (a block
// of pairs for thousands of samples), in heat map order, and the lowest
// correlation the scale starts at. Made from the figures alone, on any
// thread: for thousands of samples the overview makes them beside the figures.
struct HeatMapCells {
    QImage pixels;
    double lowest = 0;
};
HeatMapCells heat_map_cells(const OverviewFigures& figures);

class HeatMapView : public QWidget {
    Q_OBJECT
public:
    explicit HeatMapView(QWidget* parent = nullptr);
    // The cells are made here unless they come made from these figures.
    void show_figures(std::shared_ptr<const OverviewFigures> figures,
                      std::shared_ptr<const HeatMapCells> cells = nullptr);
    // The pair of samples (their matrix indices) under a point of the view.
    std::optional<std::pair<std::size_t, std::size_t>> pair_at(QPoint position) const;
    // The tooltip for a point of the view, as the mouse resting there gets it.
    QString hover_text_at(QPoint position) const;
    // The heat map as on screen, without the controls laid over the view.
    void draw(QPainter& painter) const;
    // Its cells before scaling to the view, in heat map order.
    const QImage& pixels() const { return cells_; }
    // Where a white line is drawn between groups, as places in the heat
    // map's order: only between groups both at least kGroupLinePixels wide
    // at the view's size, so that many small groups do not cover the map.
    std::vector<std::size_t> group_lines() const;
    static constexpr int kGroupLinePixels = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Layout {
        QRect title;
        QRect cells;  // the square of cells
        QRect scale;  // the colour scale
    };
    Layout layout() const;

    std::shared_ptr<const OverviewFigures> figures_;
    QImage cells_;       // a pixel per pair (a block of pairs for thousands), in heat map order
    double lowest_ = 0;  // the scale runs from the lowest correlation shown to 1
};

}  // namespace tabulome::ui
