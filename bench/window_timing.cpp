// Times the window on a study, repaints included: the window opens the
// folder and converts it, switches each filter on, edits the threshold
// field, clicks "Apply changes" and "Reset all", opens the overview and
// edits the field again, and scrolls the preview a page at a time. Each time
// runs from the user's action until the window has painted and is idle
// again; the overview's charts, computed on a thread of their own, are timed
// until they are drawn, with the longest the window was busy meanwhile. The
// peak memory before the overview was first opened and the process's peak
// close the report.
//
// Usage: window_timing STUDY_FOLDER [ROUNDS [PATTERN SAMPLE_COLUMN]]
// With PATTERN and SAMPLE_COLUMN the study is long tables: the window
// searches for PATTERN and reads each record's sample from SAMPLE_COLUMN.
// Run with QT_QPA_PLATFORM=offscreen. The window reads the cells with the
// decimal comma whatever the locale, as in the lab.

#include <QAbstractSeries>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ui/filter_panel.h"
#include "ui/main_window.h"
#include "ui/user_dialogs.h"

using namespace tabulome::ui;

namespace {

class SilentDialogs : public UserDialogs {
public:
    void message(QWidget*, const QString&) override {}
    bool confirm(QWidget*, const QString&) override { return true; }
    std::optional<QString> choose_folder(QWidget*, const FolderRequest&) override { return std::nullopt; }
    std::optional<QString> save_file(QWidget*, const SaveRequest&) override { return std::nullopt; }
};

template <class Control>
Control* control(MainWindow& window, const char* name) {
    auto* found = window.findChild<Control*>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "no control %s\n", name);
        std::exit(1);
    }
    return found;
}

void click_item(QListWidget* list, const QString& text) {
    const auto items = list->findItems(text, Qt::MatchExactly);
    if (items.isEmpty()) {
        std::fprintf(stderr, "no column %s\n", qPrintable(text));
        std::exit(1);
    }
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(items.front()).center());
}

// Lets the window run its timers and paint everything pending.
void settle() {
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

// Milliseconds from the action until the window is idle again.
double timed(const std::function<void()>& action) {
    QElapsedTimer clock;
    clock.start();
    action();
    settle();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

struct Wait {
    double until_done;    // ms from the action until `done` holds
    double longest_busy;  // ms, the longest the event loop did not come round
};

// Runs the action, then the event loop until `done` holds; a timer that
// fires every millisecond measures how long the window was busy at most,
// also within an action that lets the event loop run now and then (the
// conversion, which shows its progress).
Wait waited(const std::function<void()>& action, const std::function<bool()>& done) {
    QElapsedTimer clock;
    QElapsedTimer since_tick;
    double longest = 0;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, static_cast<double>(since_tick.nsecsElapsed()) / 1e6);
        since_tick.restart();
    });
    clock.start();
    since_tick.start();
    ticks.start();
    action();
    longest = std::max(longest, static_cast<double>(since_tick.nsecsElapsed()) / 1e6);
    since_tick.restart();
    while (!done()) {
        if (clock.elapsed() > 300000) {
            std::fprintf(stderr, "the overview did not finish\n");
            std::exit(1);
        }
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    settle();
    return {static_cast<double>(clock.nsecsElapsed()) / 1e6, longest};
}

// A line of /proc/self/status: "VmHWM" the peak resident memory, "VmRSS" the present.
std::string memory(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_timing STUDY_FOLDER [ROUNDS [PATTERN SAMPLE_COLUMN]]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const bool long_tables = argc > 4;
    // The typing has settled at once: the figures are the window's work, not
    // its wait for the end of a burst of keys.
    set_settle_milliseconds(0);
    SilentDialogs dialogs;
    MainWindow window(dialogs, nullptr);
    window.show();
    settle();
    auto click = [&](const char* name) {
        return timed([&] { QTest::mouseClick(control<QAbstractButton>(window, name), Qt::LeftButton); });
    };
    std::string road_peak;
    for (int round = 1; round <= rounds; ++round) {
        if (long_tables) control<QLineEdit>(window, "PLGS_searchString")->setText(QString::fromLocal8Bit(argv[3]));
        window.open_folder(argv[1]);
        settle();
        if (long_tables) {
            auto* samples = control<QComboBox>(window, "samples_column");
            const int at = samples->findText(QString::fromLocal8Bit(argv[4]));
            if (at < 0) {
                std::fprintf(stderr, "no sample column %s\n", argv[4]);
                return 1;
            }
            samples->setCurrentIndex(at);
            settle();
        }
        QListWidget* columns = control<QListWidget>(window, "CSV_Spalten");
        columns->clearSelection();
        click_item(columns, QStringLiteral("protein.name"));
        click_item(columns, QStringLiteral("protein.fmolOnColumn"));
        std::printf("round %d\n", round);
        const Wait converted =
            waited([&] { QTest::mouseClick(control<QAbstractButton>(window, "startConv"), Qt::LeftButton); },
                   [] { return true; });
        std::printf("  convert            %8.1f ms; the window busy %.1f ms at most\n", converted.until_done,
                    converted.longest_busy);
        std::printf("    resident now  %s, peak %s\n", memory("VmRSS").c_str(), memory("VmHWM").c_str());
        std::printf("  threshold on       %8.1f ms\n", click("use_threshold"));
        auto* field = control<QLineEdit>(window, "threshold");
        std::printf("  threshold edited   %8.1f ms\n", timed([&] { field->setText(QStringLiteral("15")); }));
        std::printf("  replicate on       %8.1f ms\n", click("use_ReplThresh"));
        std::printf("  merge on           %8.1f ms\n", click("merge_homologous"));
        std::printf("  apply changes      %8.1f ms\n", click("Apply_changes"));
        std::printf("    resident now  %s, peak %s\n", memory("VmRSS").c_str(), memory("VmHWM").c_str());
        std::printf("  reset all          %8.1f ms\n", click("Reset_all"));
        // The road from folder to file sets the window's peak; the overview,
        // opened on demand, adds its own (the correlation's pair sums grow
        // with the samples squared), shown apart.
        road_peak = memory("VmHWM");
        // The overview: opened, then the field edited while it is open.
        QWidget* overview = nullptr;
        const auto drawn = [&] {
            overview = window.findChild<QWidget*>(QStringLiteral("overview_window"));
            const QString status =
                overview ? overview->findChild<QLabel*>(QStringLiteral("overview_status"))->text() : QString();
            return !status.isEmpty() && status != QLatin1String("Computing...");
        };
        const Wait opened = waited(
            [&] { QTest::mouseClick(control<QAbstractButton>(window, "overview_button"), Qt::LeftButton); }, drawn);
        std::printf("  overview opened    %8.1f ms until drawn; the window busy %.1f ms at most\n", opened.until_done,
                    opened.longest_busy);
        const auto curve_named = [&](const char* text) {
            return [&, text] {
                const QChart* chart = overview->findChild<QChartView*>(QStringLiteral("curves_chart"))->chart();
                return !chart->series().isEmpty() && chart->series().front()->name().contains(QLatin1String(text));
            };
        };
        const Wait curves = waited([&] { field->setText(QStringLiteral("20")); }, curve_named("x = 20"));
        const Wait all = waited([] {}, drawn);
        std::printf(
            "  threshold edited   %8.1f ms until its curve is drawn, %.1f ms more for all; the window busy "
            "%.1f ms at most\n",
            curves.until_done, all.until_done, std::max(curves.longest_busy, all.longest_busy));
        overview->close();
        auto* scroll = control<QScrollBar>(window, "MainScrollBar");
        std::vector<double> pages;
        for (int page = 0; page < 20; ++page)
            pages.push_back(timed([&] { scroll->triggerAction(QAbstractSlider::SliderPageStepAdd); }));
        std::sort(pages.begin(), pages.end());
        std::printf("  scroll a page      %8.1f ms median, %.1f ms slowest of 20\n", pages[pages.size() / 2],
                    pages.back());
        field->setText(QStringLiteral("10"));
        settle();
    }
    std::printf("peak memory before the overview %s\n", road_peak.c_str());
    std::printf("peak memory %s\n", memory("VmHWM").c_str());
    return 0;
}
