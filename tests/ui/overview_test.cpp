// The overview's window on the offscreen platform: its button, the charts it
// draws for a small study, how it follows the filters, and saving a chart.

#include <QAction>
#include <QAreaSeries>
#include <QBoxPlotSeries>
#include <QCategoryAxis>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "output/report_charts.h"
#include "ui/chart_views.h"
#include "ui/export_panel.h"
#include "ui/heat_map_view.h"
#include "ui/overview_window.h"
#include "window_fixture.h"

using namespace tabulome::ui;

namespace {

// The bars of the identifiers chart, left to right: their heights and colours.
struct Bars {
    QList<double> heights;
    QList<QColor> colours;
};

Bars bars_of(QChart* chart) {
    std::map<double, std::pair<double, QColor>> by_place;
    if (const SampleBars* item = sample_bars(chart))
        for (const SampleBars::Bar& bar : item->bars()) by_place[(bar.left + bar.right) / 2] = {bar.height, bar.colour};
    Bars bars;
    for (const auto& [place, bar] : by_place) {
        bars.heights << bar.first;
        bars.colours << bar.second;
    }
    return bars;
}

QLineSeries* line_named(QChart* chart, const QString& name) {
    for (QAbstractSeries* series : chart->series())
        if (series->objectName() == name) return qobject_cast<QLineSeries*>(series);
    return nullptr;
}

// The values at which an axis draws its ticks.
QList<double> tick_values(const QValueAxis* axis) {
    QList<double> ticks;
    if (axis->tickType() == QValueAxis::TicksDynamic) {
        const double first = axis->tickAnchor() + std::ceil((axis->min() - axis->tickAnchor()) / axis->tickInterval()) *
                                                      axis->tickInterval();
        for (double t = first; t <= axis->max() + 1e-9; t += axis->tickInterval()) ticks << t;
    } else {
        for (int i = 0; i < axis->tickCount(); ++i)
            ticks << axis->min() + (axis->max() - axis->min()) * i / (axis->tickCount() - 1);
    }
    return ticks;
}

double y_at(QLineSeries* curve, double x) {
    for (const QPointF& p : curve->points())
        if (p.x() == x) return p.y();
    return -1;
}

// The identifiers chart's pane drawn from `figures`, outside the window; its
// view is the caller's. No view when the window has no such chart.
ChartPane identifiers_chart_of(const std::shared_ptr<tabulome::OverviewFigures>& figures, const QFont& font) {
    const auto charts = window_charts();
    const auto found = std::find_if(charts.begin(), charts.end(), [](const WindowChart& c) {
        return QLatin1String(c.name) == QLatin1String("identifiers_chart");
    });
    if (found == charts.end()) return {nullptr, {}, {}};
    ChartPane pane = found->make_pane();
    ChartInputs inputs;
    inputs.figures = figures;
    pane.show(inputs, font);
    return pane;
}

}  // namespace

class OverviewTest : public testing::WindowTest {
    Q_OBJECT

private:
    OverviewWindow* overview() const { return window->findChild<OverviewWindow*>(); }
    QChart* chart(const char* name) const {
        return overview()->findChild<HoverChartView*>(QString::fromLatin1(name))->chart();
    }
    QList<double> bar_heights() const { return bars_of(chart("identifiers_chart")).heights; }
    int box_count() const {
        auto* boxes = qobject_cast<QBoxPlotSeries*>(chart("values_chart")->series().value(0));
        return boxes ? boxes->count() : -1;
    }
    double mark_at(const char* name) const {
        QLineSeries* mark = line_named(chart("curves_chart"), QString::fromLatin1(name));
        return mark ? mark->points().value(0).x() : -1;
    }

    void open_overview() {
        QTest::mouseClick(control<QPushButton>("overview_button"), Qt::LeftButton);
        QVERIFY(overview() && overview()->isVisible());
        QTRY_COMPARE(bar_heights().size(), 4);
    }

private slots:
    void init() {
        start_window();
        write_replicate_study();
    }

    void cleanup() { stop_window(); }

    void the_button_lies_in_free_space_of_the_lower_page() {
        QWidget* content = control<QWidget>("form_content");
        QPushButton* button = control<QPushButton>("overview_button");
        const QRect place(button->mapTo(content, QPoint(0, 0)), button->size());
        QVERIFY(place.top() >= kPageHeight && place.bottom() < 2 * kPageHeight);
        // No control of the form, shown or hidden, lies under it: only the
        // form itself holds it. A control shows only within its parents.
        for (QWidget* other : content->findChildren<QWidget*>()) {
            if (other == button || button->isAncestorOf(other)) continue;
            QRect other_place(other->mapTo(content, QPoint(0, 0)), other->size());
            for (QWidget* parent = other->parentWidget(); parent != content; parent = parent->parentWidget())
                other_place &= QRect(parent->mapTo(content, QPoint(0, 0)), parent->size());
            QVERIFY2(!place.intersects(other_place), qPrintable(other->objectName()));
        }
        QCOMPARE(button->text(), QStringLiteral("Overview"));
        QVERIFY(!button->toolTip().isEmpty());
    }

    void the_button_opens_one_overview_of_the_matrix() {
        QVERIFY(!control<QPushButton>("overview_button")->isEnabled());  // nothing converted yet
        convert(path(QStringLiteral("study")));
        QVERIFY(control<QPushButton>("overview_button")->isEnabled());
        QVERIFY2(!overview(), "nothing is made before the window is opened");
        QTest::mouseClick(control<QPushButton>("overview_button"), Qt::LeftButton);
        // Before its figures come, the heat map is empty and hovering it shows nothing.
        auto* map = overview()->findChild<HeatMapView*>("correlation_map");
        QVERIFY(map->hover_text_at(map->rect().center()).isEmpty());
        QTRY_COMPARE(bar_heights().size(), 4);
        // Identifiers with a value > 0 (A B C D = 20 20 1 20, 20 20 1 0, 0 0 1 0, 0 0 1 0), in matrix order while
        // no groups exist.
        QCOMPARE(bar_heights(), (QList<double>{4, 3, 1, 1}));
        QCOMPARE(box_count(), 4);
        QCOMPARE(overview()->findChild<QLabel*>("overview_status")->text(),
                 QStringLiteral("4 samples, 4 identifier columns (6 columns incl. Sample and ID)"));
        // The threshold's curve at x = 10: the samples below 10 are A 2, B 2, C 4, D 3; y = 20 % allows
        // round(0.8 × 4) = 3 of them, y = 50 % two; the field's 20 % is marked.
        QLineSeries* curve = line_named(chart("curves_chart"), QStringLiteral("threshold_curve"));
        QVERIFY(curve);
        QCOMPARE(curve->count(), 101);
        QCOMPARE(y_at(curve, 20), 3.0);
        QCOMPARE(y_at(curve, 50), 2.0);
        // The filter is off: its curve is faint, unmarked, and its legend says so.
        QVERIFY2(curve->name().endsWith(QStringLiteral(" (off)")), qPrintable(curve->name()));
        QVERIFY(curve->pen().color().alpha() < 255);
        QCOMPARE(mark_at("threshold_mark"), -1.0);
        // Switched on, it is drawn in full with the field's 20 % marked.
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QTRY_COMPARE(mark_at("threshold_mark"), 20.0);
        curve = line_named(chart("curves_chart"), QStringLiteral("threshold_curve"));
        QVERIFY2(!curve->name().contains(QStringLiteral("(off)")), qPrintable(curve->name()));
        QCOMPARE(curve->pen().color().alpha(), 255);
        const QString replicate = line_named(chart("curves_chart"), QStringLiteral("replicate_curve"))->name();
        QVERIFY2(replicate.endsWith(QStringLiteral(" (off)")), qPrintable(replicate));

        // Hovering names the sample and its value; the heat map the pair.
        auto* bars = overview()->findChild<HoverChartView*>("identifiers_chart");
        const QPoint first_bar = bars->mapFromScene(
            chart("identifiers_chart")->mapToScene(chart("identifiers_chart")->mapToPosition(QPointF(0, 2))));
        const QString hover = bars->hover_text_at(first_bar);
        QVERIFY2(hover.contains(QStringLiteral("s_1r1_final_protein.csv")) &&
                     hover.contains(QStringLiteral("4 identifiers")),
                 qPrintable(hover));
        QTRY_VERIFY(map->pair_at(map->rect().center()).has_value());
        bool found = false;
        for (int x = 0; x < map->width() && !found; x += 2)
            for (int y = 0; y < map->height() && !found; y += 2)
                if (map->pair_at({x, y}) == std::pair<std::size_t, std::size_t>(0, 1)) {
                    const QString text = map->hover_text_at({x, y});
                    // s_1r1 and s_1r2 share A, B, C; their logs (1.3, 1.3, 0) are equal: r = 1.
                    QVERIFY2(text.contains(QStringLiteral("s_1r1")) && text.contains(QStringLiteral("s_1r2")) &&
                                 text.contains(QStringLiteral("r = 1.000")),
                             qPrintable(text));
                    found = true;
                }
        QVERIFY(found);

        // A second click raises the same window.
        QTest::mouseClick(control<QPushButton>("overview_button"), Qt::LeftButton);
        QCOMPARE(window->findChildren<OverviewWindow*>().size(), 1);
        QVERIFY(overview()->isVisible());
    }

    void the_window_holds_each_chart_of_its_list_in_reading_order() {
        convert(path(QStringLiteral("study")));
        open_overview();
        QWidget* previous = nullptr;
        for (const WindowChart& entry : window_charts()) {
            auto* view = overview()->findChild<QWidget*>(QString::fromLatin1(entry.name));
            QVERIFY2(view && view->isVisible(), entry.name);
            QVERIFY(view->findChild<QToolButton*>(QStringLiteral("save_") + QString::fromLatin1(entry.name)));
            // Two to a row, left to right and then down.
            if (previous) {
                const bool same_row = view->y() == previous->y();
                QVERIFY2(same_row ? view->x() > previous->x() : view->y() > previous->y(), entry.name);
            }
            previous = view;
        }
        // The report draws the same charts under the same names, in the
        // same order: a chart added to one list and not the other fails here.
        QStringList window_names, report_names;
        for (const WindowChart& entry : window_charts()) window_names << QString::fromLatin1(entry.name);
        for (const tabulome::ReportChart& chart : tabulome::report_charts())
            report_names << QString::fromLatin1(chart.name.data(), static_cast<int>(chart.name.size()));
        QCOMPARE(window_names, report_names);
    }

    void thousands_of_samples_draw_a_pixel_for_each_block_of_pairs() {
        // 2,048 samples on 1,024 pixels: each pixel is the mean r of two by
        // two pairs. Odd columns hold 0.5 (the lowest r, the scale's floor),
        // even ones 1, so a pixel's mean is 0.75, the middle stop (33, 145,
        // 140); the first pixel lacks one pair: (1 + 1 + 0.5) / 3, two
        // thirds of the way from that stop to the next (94, 201, 98).
        const std::size_t n = 2048;
        auto figures = std::make_shared<tabulome::OverviewFigures>();
        figures->samples.resize(n);
        figures->correlation.size = n;
        figures->correlation.r.resize(n * n);
        for (std::size_t i = 0; i < n; ++i) {
            figures->correlation.order.push_back(i);
            for (std::size_t j = 0; j < n; ++j) figures->correlation.r[i * n + j] = j % 2 ? 0.5f : 1.0f;
        }
        figures->correlation.r[1] = std::nanf("");
        HeatMapView map;
        map.show_figures(figures);
        const QImage& pixels = map.pixels();
        QCOMPARE(pixels.size(), QSize(1024, 1024));
        QCOMPARE(pixels.pixelColor(0, 0), QColor(74, 182, 112));
        QCOMPARE(pixels.pixelColor(1, 0), QColor(33, 145, 140));
        QCOMPARE(pixels.pixelColor(1023, 1023), QColor(33, 145, 140));
    }

    void thousands_of_samples_share_their_bars_and_boxes_by_blocks() {
        // 1,440 samples in no group: blocks of three neighbours, 480 of them.
        // Sample i holds 10·(i mod 3) identifiers; its box runs from
        // -5-(i mod 3) over quartiles -(i mod 3) and 2+(i mod 3) to 5+(i mod 3),
        // median i mod 3. A block's bar is its highest, 20; its bands reach its
        // lowest and highest whisker, -7 and 7, and the median quartiles, -1 and
        // 3; its median line stands at the median of medians, 1.
        const std::size_t n = 1440;
        auto figures = std::make_shared<tabulome::OverviewFigures>();
        figures->samples.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double k = static_cast<double>(i % 3);
            figures->samples[i].positive = 10 * (i % 3);
            figures->samples[i].log_box = tabulome::BoxFigures{-5 - k, -k, k, 2 + k, 5 + k, 0};
        }
        ChartInputs inputs;
        inputs.figures = figures;
        const auto chart_of = [&](const char* name) -> QChart* {
            for (const WindowChart& chart : window_charts())
                if (QString::fromLatin1(chart.name) == QString::fromLatin1(name)) {
                    ChartPane pane = chart.make_pane();
                    pane.view->setParent(window.get());
                    pane.show(inputs, window->font());
                    return static_cast<QChartView*>(pane.view)->chart();
                }
            return nullptr;
        };
        const Bars bars = bars_of(chart_of("identifiers_chart"));
        QCOMPARE(bars.heights.size(), 480);
        QVERIFY(std::all_of(bars.heights.begin(), bars.heights.end(), [](double h) { return h == 20; }));

        QChart* values = chart_of("values_chart");
        QLineSeries* medians = line_named(values, QStringLiteral("median_line"));
        QVERIFY(medians);
        QCOMPARE(medians->count(), 480);
        QCOMPARE(medians->at(0), QPointF(1, 1));  // the middle of samples 0 to 2
        QCOMPARE(medians->at(479), QPointF(1438, 1));
        const auto band = [&](const char* name) {
            for (QAbstractSeries* series : values->series())
                if (series->objectName() == QString::fromLatin1(name)) return qobject_cast<QAreaSeries*>(series);
            return static_cast<QAreaSeries*>(nullptr);
        };
        QCOMPARE(band("quartile_band")->upperSeries()->at(7).y(), 3.0);
        QCOMPARE(band("quartile_band")->lowerSeries()->at(7).y(), -1.0);
        QCOMPARE(band("whisker_band")->upperSeries()->at(7).y(), 7.0);
        QCOMPARE(band("whisker_band")->lowerSeries()->at(7).y(), -7.0);
    }

    void ten_thousand_samples_draw_as_one_item_of_a_few_hundred_bars() {
        // 10,000 samples in 1,000 groups of ten, each its own colour: blocks of
        // 21 neighbours ((10,000 + 479) / 480), 477 bars over all the groups,
        // each the highest of its block (i mod 7 reaches 6 in any full one) in the
        // colour of its first sample. One item paints them; the chart's only
        // series is the empty one that carries its axes.
        const std::size_t n = 10000;
        auto figures = std::make_shared<tabulome::OverviewFigures>();
        figures->group_entries = n + 1;
        figures->samples.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            figures->samples[i].group = static_cast<std::int32_t>(i / 10 + 1);
            figures->samples[i].positive = i % 7;
        }
        ChartPane pane = identifiers_chart_of(figures, window->font());
        QVERIFY(pane.view);
        std::unique_ptr<QWidget> view(pane.view);
        QChart* drawn = static_cast<HoverChartView*>(pane.view)->chart();
        QCOMPARE(drawn->series().size(), 1);
        const SampleBars* item = sample_bars(drawn);
        QVERIFY(item);
        const std::vector<SampleBars::Bar>& bars = item->bars();
        QCOMPARE(bars.size(), std::size_t{477});
        for (std::size_t k = 0; k < bars.size(); ++k) {
            QCOMPARE(bars[k].left, 21.0 * static_cast<double>(k) - 0.4);
            QCOMPARE(bars[k].right, std::min(21.0 * static_cast<double>(k) + 20, 9999.0) + 0.4);
            // The last block, samples 9,996 to 9,999, holds 0 to 3.
            QCOMPARE(bars[k].height, k + 1 < bars.size() ? 6.0 : 3.0);
            QCOMPARE(bars[k].colour, sample_colour(*figures, 21 * k));
        }
        // Hovering still names each sample, not its block.
        view->resize(900, 400);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto* hover_view = static_cast<HoverChartView*>(pane.view);
        const QPoint at = hover_view->mapFromScene(drawn->mapToScene(drawn->mapToPosition(QPointF(9995, 1))));
        QVERIFY2(hover_view->hover_text_at(at).contains(QStringLiteral("group 1000")),
                 qPrintable(hover_view->hover_text_at(at)));
    }

    void a_field_edit_leaves_the_charts_of_the_matrix_as_they_are() {
        convert(path(QStringLiteral("study")));
        open_overview();
        auto* status = overview()->findChild<QLabel*>("overview_status");
        QTRY_VERIFY(status->text() != QStringLiteral("Computing..."));
        // Tracked: a chart that is rebuilt is deleted.
        const QPointer<QChart> bars = chart("identifiers_chart");
        const QPointer<QChart> values = chart("values_chart");
        const qint64 map = overview()->findChild<HeatMapView*>("correlation_map")->pixels().cacheKey();
        // The field's new curve comes, then the figures, equal to those shown.
        QLineEdit* percentage = control<QLineEdit>("th_percentage");
        percentage->selectAll();
        QTest::keyClicks(percentage, QStringLiteral("50"));
        QTRY_COMPARE(y_at(line_named(chart("curves_chart"), QStringLiteral("threshold_curve")), 50), 2.0);
        QTRY_VERIFY(status->text() != QStringLiteral("Computing..."));
        QVERIFY(bars && values);
        QCOMPARE(chart("identifiers_chart"), bars.data());
        QCOMPARE(chart("values_chart"), values.data());
        QCOMPARE(overview()->findChild<HeatMapView*>("correlation_map")->pixels().cacheKey(), map);
        // A changed matrix redraws them.
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        QTRY_COMPARE(bar_heights(), (QList<double>{2, 2, 0, 0}));
        QVERIFY(!values);
    }

    void a_study_of_many_groups_keeps_its_charts_legible() {
        // The benchmark study's shape: 400 samples in 134 groups of three (the
        // last of one), in the heat map's order.
        const std::size_t n = 400;
        auto figures = std::make_shared<tabulome::OverviewFigures>();
        figures->group_entries = n + 1;
        figures->samples.resize(n);
        figures->correlation.size = n;
        figures->correlation.r.assign(n * n, 0.5f);
        for (std::size_t i = 0; i < n; ++i) {
            figures->samples[i].group = static_cast<std::int32_t>(i / 3 + 1);
            figures->samples[i].positive = 10;
            figures->correlation.order.push_back(i);
        }
        // Runs of three samples are too narrow for a line each: none is drawn.
        HeatMapView map;
        map.resize(600, 520);
        map.show_figures(figures);
        QVERIFY(map.group_lines().empty());

        // The bars: only as many group numbers as fit, no grid line at every
        // run, and neighbouring groups in clearly different colours.
        ChartPane pane = identifiers_chart_of(figures, window->font());
        QVERIFY(pane.view);
        std::unique_ptr<QWidget> view(pane.view);
        QChart* drawn = static_cast<HoverChartView*>(pane.view)->chart();
        auto* axis = qobject_cast<QCategoryAxis*>(drawn->axes(Qt::Horizontal).value(0));
        QVERIFY(axis);
        const QStringList labels = axis->categoriesLabels();
        QVERIFY2(labels.size() >= 5 && labels.size() <= 40, qPrintable(labels.join(QLatin1Char(' '))));
        QCOMPARE(labels.front(), QStringLiteral("1"));
        QVERIFY(!axis->isGridLineVisible());
        const QList<QColor> colours = bars_of(drawn).colours;
        QCOMPARE(colours.size(), qsizetype{400});
        for (qsizetype i = 3; i < colours.size(); i += 3) {
            const int apart = std::abs(colours[i].hslHue() - colours[i - 1].hslHue());
            QVERIFY2(std::min(apart, 360 - apart) >= 60, qPrintable(QString::number(i)));
            QVERIFY(colours[i].lightness() > 60 && colours[i].lightness() < 200);
        }

        // A few large groups keep their lines.
        for (std::size_t i = 0; i < n; ++i) figures->samples[i].group = static_cast<std::int32_t>(i / 100 + 1);
        map.show_figures(figures);
        QCOMPARE(map.group_lines(), (std::vector<std::size_t>{100, 200, 300}));
    }

    void the_overview_follows_the_fields_the_filters_and_the_groups() {
        convert(path(QStringLiteral("study")));
        open_overview();
        // The curve follows the field as it is typed, before the typing settles.
        QLineEdit* percentage = control<QLineEdit>("th_percentage");
        for (QTimer* settle : percentage->findChildren<QTimer*>()) settle->setInterval(3'600'000);
        percentage->selectAll();
        QTest::keyClicks(percentage, QStringLiteral("50"));
        QTRY_COMPARE(y_at(line_named(chart("curves_chart"), QStringLiteral("threshold_curve")), 50), 2.0);

        // x = 10 for 50 %: two samples may lie below; C and D go.
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QTRY_COMPARE(mark_at("threshold_mark"), 50.0);
        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        QTRY_COMPARE(bar_heights(), (QList<double>{2, 2, 0, 0}));
        QTRY_COMPARE(overview()->findChild<QLabel*>("overview_status")->text(),
                     QStringLiteral("4 samples, 2 identifier columns (4 columns incl. Sample and ID)"));

        // Groups: the bars take the preview's colours (five entries: group 1 is
        // (10, 10, 246), group 2 (10, 10, 10)).
        QTest::mouseClick(control<QCheckBox>("use_ReplThresh"), Qt::LeftButton);
        QTRY_COMPARE(bars_of(chart("identifiers_chart")).colours,
                     (QList<QColor>{QColor(10, 10, 246), QColor(10, 10, 246), QColor(10, 10, 10), QColor(10, 10, 10)}));

        // Closed, it computes nothing: the charts stay as they were until it opens again.
        overview()->close();
        QTest::mouseClick(control<QPushButton>("Reset_all"), Qt::LeftButton);
        QTest::qWait(100);
        QCOMPARE(bar_heights(), (QList<double>{2, 2, 0, 0}));
        QTest::mouseClick(control<QPushButton>("overview_button"), Qt::LeftButton);
        QTRY_COMPARE(bar_heights(), (QList<double>{4, 3, 1, 1}));
    }

    // "Save report…" writes the page that the batch tool's --report writes
    // for the command the window copies.
    void the_report_is_the_batch_tools_page_of_the_run() {
        convert(path(QStringLiteral("study")));
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QTest::mouseClick(control<QCheckBox>("merge_homologous"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        open_overview();
        const QString page = path(QStringLiteral("report.html"));
        dialogs->save_paths.push_back(page);
        QTest::mouseClick(overview()->findChild<QPushButton*>("save_report"), Qt::LeftButton);
        QCOMPARE(dialogs->save_requests.back().pattern, QStringLiteral("*.html"));
        QCOMPARE(dialogs->messages, QStringList{QStringLiteral("File saved!")});
        const QByteArray saved = testing::read_file(page);
        // The page names its settings as the command that makes it again.
        QVERIFY(saved.contains("tabulome-cli --threshold 10 --merge --output "));

        QTest::mouseClick(control<QPushButton>("Copy_command"), Qt::LeftButton);
        testing::expect_command_writes_the_same(
            QGuiApplication::clipboard()->text() + QStringLiteral(" --report '") + page + QStringLiteral("' --quiet"),
            page);
        if (QTest::currentTestFailed()) return;

        // A filter applied again with other settings has no command, so no
        // report either; the old page stays.
        control<QLineEdit>("threshold")->setText(QStringLiteral("0.5"));
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        dialogs->messages.clear();
        dialogs->save_paths.push_back(page);
        QTest::mouseClick(overview()->findChild<QPushButton*>("save_report"), Qt::LeftButton);
        QCOMPARE(dialogs->messages, QStringList{QString::fromUtf8(kNoCommandMessage)});
        QCOMPARE(testing::read_file(page), saved);
    }

    void count_axes_tick_at_whole_numbers() {
        // One identifier in each sample: the counts run to 1.
        for (const char* name : {"a", "b", "c"})
            testing::write_file(path(QStringLiteral("ones/%1_final_protein.csv").arg(QLatin1String(name))),
                                QByteArray(testing::kHeader) + "1,P1,5\r\n");
        convert(path(QStringLiteral("ones")));
        QTest::mouseClick(control<QPushButton>("overview_button"), Qt::LeftButton);
        QTRY_COMPARE(bar_heights(), (QList<double>{1, 1, 1}));
        for (const char* name : {"identifiers_chart", "curves_chart"}) {
            auto* axis = qobject_cast<QValueAxis*>(chart(name)->axes(Qt::Vertical).value(0));
            QVERIFY2(axis, name);
            const QList<double> ticks = tick_values(axis);
            QVERIFY2(ticks.size() >= 2 && ticks.contains(0) && ticks.contains(1), name);
            for (double tick : ticks)
                QVERIFY2(tick == std::round(tick), qPrintable(QStringLiteral("%1: tick %2").arg(name).arg(tick)));
        }
    }

    void a_chart_is_saved_as_png_svg_or_pdf_but_never_onto_a_table() {
        convert(path(QStringLiteral("study")));
        open_overview();
        QMenu* menu = overview()->findChild<QToolButton*>("save_identifiers_chart")->menu();
        const auto save_as = [&](const char* format, const QString& file) {
            dialogs->save_paths.push_back(file);
            menu->findChild<QAction*>(QString::fromLatin1(format))->trigger();
        };
        save_as("png", path(QStringLiteral("bars.png")));
        QCOMPARE(dialogs->save_requests.back().pattern, QStringLiteral("*.png"));
        QCOMPARE(dialogs->save_requests.back().proposed_name, QStringLiteral("identifiers-per-sample.png"));
        const QImage image = QImage(path(QStringLiteral("bars.png")), "PNG").convertToFormat(QImage::Format_RGB32);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), 2 * overview()->findChild<QWidget*>("identifiers_chart")->size());
        // The chart, not a blank page: the bars' colour is there.
        const QRgb bar = bars_of(chart("identifiers_chart")).colours.value(0).rgb();
        qsizetype bar_pixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) bar_pixels += image.pixel(x, y) == bar;
        QVERIFY2(bar_pixels > image.width() * image.height() / 50, qPrintable(QString::number(bar_pixels)));
        save_as("svg", path(QStringLiteral("bars.svg")));
        const QByteArray svg = testing::read_file(path(QStringLiteral("bars.svg")));
        QVERIFY(svg.contains("<svg") && svg.contains("Identifiers per sample"));
        // The heat map's colour scale is saved as one gradient, not as strips with seams.
        dialogs->save_paths.push_back(path(QStringLiteral("map.svg")));
        overview()->findChild<QToolButton*>("save_correlation_map")->menu()->findChild<QAction*>("svg")->trigger();
        const QByteArray map = testing::read_file(path(QStringLiteral("map.svg")));
        QVERIFY(map.contains("<svg"));
        QVERIFY2(map.contains("<linearGradient"), map.left(2000).constData());
        save_as("pdf", path(QStringLiteral("bars.pdf")));
        QVERIFY(testing::read_file(path(QStringLiteral("bars.pdf"))).startsWith("%PDF-"));
        QVERIFY(dialogs->messages.isEmpty());

        const QString table = path(QStringLiteral("study/s_1r1_final_protein.csv"));
        const QByteArray before = testing::read_file(table);
        save_as("png", table);
        QCOMPARE(dialogs->messages,
                 QStringList{QStringLiteral("Refusing to overwrite the input table ") + table + QStringLiteral(".")});
        QCOMPARE(testing::read_file(table), before);
    }
};

QTEST_MAIN(OverviewTest)
#include "overview_test.moc"
