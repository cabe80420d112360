#pragma once
// The overview: a window of its own, beside the main window and not modal,
// with the charts of window_charts() (chart_views.h) of the matrix as it
// stands: identifiers per sample, values per sample, the columns the filters
// would keep, and the correlation between samples. It only draws the figures it is handed (the overview
// controller computes them); each chart can be saved as PNG, SVG or PDF.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/overview_figures.h"
#include "filters/study_overview.h"
#include "ui/chart_views.h"
#include "ui/figure_files.h"

class QGridLayout;
class QLabel;
class QPainter;

namespace tabulome::ui {

class UserDialogs;
struct SaveRequest;

class OverviewWindow : public QWidget {
    Q_OBJECT
public:
    // A window of its own that belongs to `owner`; it takes the owner's font.
    OverviewWindow(UserDialogs& dialogs, QWidget* owner);

    // The curves first: they come within moments, also while a field is typed.
    void show_curves(const FilterCurve& threshold, const FilterCurve& replicate, const OverviewSettings& settings,
                     FilterSwitches switches);
    // The charts drawn from the figures: bars, boxes and the heat map.
    // `heat_map`, when given, holds the heat map's cells made from these figures.
    void show_figures(const std::shared_ptr<const OverviewFigures>& figures,
                      std::shared_ptr<const HeatMapCells> heat_map = nullptr);
    void show_failure(const QString& text);
    // The status line says that newer figures are on their way.
    void set_computing(bool computing);
    // The tables the matrix was converted from, which no chart may overwrite.
    void set_inputs(std::vector<std::string> files) { inputs_ = std::move(files); }
    // Writes the report page of the run as it stands to a path (the file
    // system's bytes); throws with the message to show.
    using ReportWriter = std::function<void(const std::string& path)>;
    void set_report_writer(ReportWriter writer) { report_writer_ = std::move(writer); }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FigureSpec {
        QString name;       // the figure's object name
        QString file_stem;  // the name the save dialog proposes, without suffix
        QString title;      // the saved file's title
        std::function<void(QPainter&)> draw;
    };
    void add_figure(QWidget* figure, const FigureSpec& spec, int row, int column);
    // Shows the latest inputs in the charts drawn from `source`.
    void redraw(ChartSource source);
    // Shows the first chart still waiting for the latest inputs.
    void show_next_chart();
    void save(const Figure& figure, const QString& file_stem, FigureFormat format);
    // "Save report…": the page the batch tool's --report writes.
    void save_report();
    // The save dialog, the chosen file as bytes, unless cancelled or one of the inputs.
    std::optional<std::string> choose_file(SaveRequest request);

    UserDialogs& dialogs_;
    QGridLayout* grid_ = nullptr;
    // The charts of window_charts(), each in its place.
    struct PlacedChart {
        const WindowChart* chart;
        ChartPane pane;
        bool pending = false;  // to be shown from the latest inputs
    };
    std::vector<PlacedChart> charts_;
    ChartInputs chart_inputs_;  // the latest curves and figures
    QLabel* status_ = nullptr;
    QString summary_;
    std::vector<std::string> inputs_;
    QString save_folder_;  // where the last chart or report was saved, within this run
    ReportWriter report_writer_;
};

}  // namespace tabulome::ui
