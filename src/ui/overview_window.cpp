/*
 * Hosts the overview's charts in a window of their own, two to a row, each with a "Save" button
 * laid over its top right corner, and a status line with a report button below. The controller
 * feeds it curves through show_curves and figures through show_figures. Each call marks the charts
 * drawn from that source as pending, and they are then redrawn one per turn of the event loop from
 * the shared chart_inputs_. Saving a chart or the report asks for a path through the dialogs,
 * refuses the converted input tables and remembers the folder of the last successful save.
 */
#include "ui/overview_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "output/atomic_file.h"
#include "output/excel_export.h"
#include "ui/chart_views.h"
#include "ui/tooltip_style.h"
#include "ui/user_dialogs.h"
#include "ui/widget_helpers.h"
#include "ui/window_constants.h"

namespace tabulome::ui {

// Qt::Window makes this a top-level window that still belongs to owner. The owner's font is copied
// because each chart is drawn with this window's font().
OverviewWindow::OverviewWindow(UserDialogs& dialogs, QWidget* owner) : QWidget(owner, Qt::Window), dialogs_(dialogs) {
    setObjectName(QStringLiteral("overview_window"));
    setWindowTitle(QStringLiteral("Overview - ") + QString::fromLatin1(kProgramTitle));
    if (owner) setFont(owner->font());
    resize(1100, 800);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 4);
    layout->setSpacing(4);
    grid_ = new QGridLayout;
    grid_->setSpacing(6);
    layout->addLayout(grid_, 1);
    int position = 0;
    // The running position lays the charts out row by row: 0 goes to (0,0), 1 to (0,1), 2 to
    // (1,0).
    for (const WindowChart& chart : window_charts()) {
        ChartPane pane = chart.make_pane();
        add_figure(pane.view,
                   {QString::fromLatin1(chart.name), QString::fromLatin1(chart.file_stem),
                    QString::fromLatin1(chart.title), pane.draw},
                   position / 2, position % 2);
        ++position;
        charts_.push_back({&chart, std::move(pane)});
    }
    auto* bottom = new QHBoxLayout;
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("overview_status"));
    bottom->addWidget(status_, 1);
    auto* report_button = new QPushButton(QStringLiteral("Save report…"));
    report_button->setObjectName(QStringLiteral("save_report"));
    set_hint(report_button, QStringLiteral("Save the run with the settings as they stand as one HTML page: its "
                                           "summary, its settings as a tabulome-cli command, a table of the samples "
                                           "and the charts, as tabulome-cli --report writes it."));
    connect(report_button, &QPushButton::clicked, this, &OverviewWindow::save_report);
    bottom->addWidget(report_button);
    layout->addLayout(bottom);

    // Titles and axes stand from the start; the figures follow.
    show_curves({}, {}, {}, {});
    show_figures(std::make_shared<const OverviewFigures>());
}

void OverviewWindow::add_figure(QWidget* figure, const FigureSpec& spec, int row, int column) {
    figure->setObjectName(spec.name);
    grid_->addWidget(figure, row, column);
    // "Save" lies over the chart's top right corner, where the charts leave
    // room; it is not drawn into the saved file.
    auto* save_button = new QToolButton(figure);
    save_button->setObjectName(QStringLiteral("save_") + spec.name);
    save_button->setText(QStringLiteral("Save"));
    save_button->setPopupMode(QToolButton::InstantPopup);
    set_hint(save_button, QStringLiteral("Save this chart as a PNG image, an SVG drawing or a PDF page."));
    auto* menu = new QMenu(save_button);
    const std::pair<FigureFormat, QString> formats[] = {
        {FigureFormat::png, QStringLiteral("PNG image...")},
        {FigureFormat::svg, QStringLiteral("SVG drawing...")},
        {FigureFormat::pdf, QStringLiteral("PDF page...")},
    };
    for (const auto& [format, text] : formats) {
        // A structured binding cannot be captured by a lambda before C++20, so the format is
        // copied first.
        const FigureFormat f = format;
        QAction* action = menu->addAction(text, this, [this, figure, spec, f] {
            // The size is read when the action fires, so the saved file has the chart's size as it
            // is on screen at that moment.
            save(Figure{figure->size(), spec.draw, spec.title}, spec.file_stem, f);
        });
        action->setObjectName(format_suffix(format));
    }
    save_button->setMenu(menu);
    save_button->adjustSize();
    // The filter keeps the button in the corner whenever the figure is resized.
    figure->installEventFilter(this);
}

bool OverviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        // This filter is only installed on figures, by add_figure. The only direct QToolButton
        // child of a figure is its save button, which sits 4 pixels in from the right and top: for
        // a 500 pixel figure and a 50 pixel button, x is 446.
        auto* figure = static_cast<QWidget*>(watched);
        if (auto* button = figure->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            button->move(figure->width() - button->width() - 4, 4);
    }
    return QWidget::eventFilter(watched, event);
}

void OverviewWindow::show_curves(const FilterCurve& threshold, const FilterCurve& replicate,
                                 const OverviewSettings& settings, FilterSwitches switches) {
    chart_inputs_.threshold = threshold;
    chart_inputs_.replicate = replicate;
    chart_inputs_.settings = settings;
    chart_inputs_.switches = switches;
    redraw(ChartSource::curves);
}

// Pointers are compared, not contents. When the controller hands back the figures it already
// showed, nothing is redrawn, and only the summary is set again.
void OverviewWindow::show_figures(const std::shared_ptr<const OverviewFigures>& figures,
                                  std::shared_ptr<const HeatMapCells> heat_map) {
    // The same figures again: the charts drawn from them stand as they are.
    if (figures != chart_inputs_.figures) {
        chart_inputs_.figures = figures;
        chart_inputs_.heat_map = std::move(heat_map);
        redraw(ChartSource::figures);
    }
    // Both counts, named: the main window counts the matrix's columns with
    // the Sample and ID columns, the charts the identifiers alone.
    summary_ = figures->samples.empty()
                   ? QString()
                   : QStringLiteral("%1 samples, %2 identifier columns (%3 columns incl. Sample and ID)")
                         .arg(figures->samples.size())
                         .arg(figures->identifiers)
                         .arg(figures->identifiers + 2);
    status_->setText(summary_);
}

// waiting records whether any chart was pending before this call. If one was, a show_next_chart
// turn is already queued and must not be queued twice. A chart marked again while it is still
// pending is drawn only once, with the latest inputs.
void OverviewWindow::redraw(ChartSource source) {
    bool waiting = false;
    for (PlacedChart& placed : charts_) {
        waiting = waiting || placed.pending;
        if (placed.chart->source == source) placed.pending = true;
    }
    // One chart per turn of the event loop: for thousands of samples a chart
    // takes tens of milliseconds, and the window answers between them.
    if (!waiting) QTimer::singleShot(0, this, &OverviewWindow::show_next_chart);
}

// Charts are drawn in charts_ order, the first pending one first, and another turn is queued only
// while some chart is still pending.
void OverviewWindow::show_next_chart() {
    const auto waiting = std::find_if(charts_.begin(), charts_.end(), [](const PlacedChart& p) { return p.pending; });
    if (waiting == charts_.end()) return;
    waiting->pending = false;
    waiting->pane.show(chart_inputs_, font());
    if (std::any_of(charts_.begin(), charts_.end(), [](const PlacedChart& p) { return p.pending; }))
        QTimer::singleShot(0, this, &OverviewWindow::show_next_chart);
}

// The failure text stays until the next set_computing or show_figures call replaces it.
void OverviewWindow::show_failure(const QString& text) { status_->setText(text); }

void OverviewWindow::set_computing(bool computing) {
    // Turning computing off brings back the summary of the last figures shown.
    status_->setText(computing ? QStringLiteral("Computing...") : summary_);
}

// The dialog opens in the folder of the last save. The chosen name is converted with Qt's file
// name encoding, and a path that is one of the inputs yields nothing.
std::optional<std::string> OverviewWindow::choose_file(SaveRequest request) {
    request.folder = save_folder_;
    const std::optional<QString> chosen = dialogs_.save_file(this, request);
    if (!chosen) return std::nullopt;
    std::string path = QFile::encodeName(*chosen).toStdString();
    if (refuse_to_overwrite_input(dialogs_, this, path, inputs_)) return std::nullopt;
    return path;
}

void OverviewWindow::save(const Figure& figure, const QString& file_stem, FigureFormat format) {
    const QString suffix = format_suffix(format);
    SaveRequest request;
    request.title = QStringLiteral("Save chart");
    request.filter_description = suffix;
    request.pattern = QStringLiteral("*.") + suffix;
    request.default_suffix = suffix;
    request.proposed_name = file_stem + QLatin1Char('.') + suffix;
    const std::optional<std::string> path = choose_file(request);
    if (!path) return;
    try {
        save_figure(figure, format, *path);
    } catch (const std::exception& error) {
        dialogs_.message(this, from_utf8(error.what()));
        return;
    }
    // The folder is remembered only when the save succeeded.
    save_folder_ = QFile::decodeName(QByteArray::fromStdString(folder_of(*path)));
}

void OverviewWindow::save_report() {
    if (!report_writer_) return;
    SaveRequest request;
    request.title = QStringLiteral("Save report");
    request.filter_description = QStringLiteral("html");
    request.pattern = QStringLiteral("*.html");
    request.default_suffix = QStringLiteral("html");
    request.proposed_name = QStringLiteral("report.html");
    const std::optional<std::string> path = choose_file(request);
    if (!path) return;
    // The tables are read again, as the batch tool reads them: on a large
    // study that takes a while.
    status_->setText(QStringLiteral("Writing the report..."));
    status_->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<QString> failure;
    // A std::exception from the writer is caught, so the wait cursor is restored and the summary
    // shown again before any message appears.
    try {
        report_writer_(*path);
    } catch (const std::exception& error) {
        failure = from_utf8(error.what());
    }
    QApplication::restoreOverrideCursor();
    status_->setText(summary_);
    if (failure) {
        dialogs_.message(this, *failure);
        return;
    }
    save_folder_ = QFile::decodeName(QByteArray::fromStdString(folder_of(*path)));
    dialogs_.message(this, from_utf8(kFileSavedMessage));
}

void OverviewWindow::closeEvent(QCloseEvent* event) {
    // The signal goes out before the close is carried out. The controller connects it to cancel,
    // which sets the flag the running computation checks.
    emit closed();
    QWidget::closeEvent(event);
}

}  // namespace tabulome::ui
