// Times the window on a study, repaints included: the window opens the
// folder and converts it, switches each filter on, edits the threshold
// field, clicks "Apply changes" and "Reset all", and scrolls the preview a
// page at a time. Each time runs from the user's action until the window has
// painted and is idle again. The process's peak memory closes the report.
//
// Usage: window_timing STUDY_FOLDER [ROUNDS]
// Run with QT_QPA_PLATFORM=offscreen and LC_NUMERIC=de_DE.UTF-8 (the cells
// then read as numbers, as in the lab).

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ui/main_window.h"
#include "ui/user_dialogs.h"

using namespace tabulome::ui;

namespace {

class SilentDialogs : public UserDialogs {
public:
    void message(QWidget*, const QString&) override {}
    std::optional<QString> choose_folder(QWidget*, const FolderRequest&) override { return std::nullopt; }
    std::optional<QString> save_file(QWidget*, const SaveRequest&) override { return std::nullopt; }
};

template <class Control>
Control* control(TForm1& window, const char* name) {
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
        std::fprintf(stderr, "usage: window_timing STUDY_FOLDER [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    // The typing has settled at once: the figures are the window's work, not
    // its wait for the end of a burst of keys.
    set_settle_milliseconds(0);
    SilentDialogs dialogs;
    TForm1 window(dialogs, nullptr);
    window.show();
    settle();
    auto click = [&](const char* name) {
        return timed([&] { QTest::mouseClick(control<QAbstractButton>(window, name), Qt::LeftButton); });
    };
    for (int round = 1; round <= rounds; ++round) {
        window.open_folder(argv[1]);
        settle();
        QListWidget* columns = control<QListWidget>(window, "CSV_Spalten");
        columns->clearSelection();
        click_item(columns, QStringLiteral("protein.name"));
        click_item(columns, QStringLiteral("protein.fmolOnColumn"));
        std::printf("round %d\n", round);
        std::printf("  convert            %8.1f ms\n", click("startConv"));
        std::printf("    resident now  %s, peak %s\n", memory("VmRSS").c_str(), memory("VmHWM").c_str());
        std::printf("  threshold on       %8.1f ms\n", click("use_threshold"));
        auto* field = control<QLineEdit>(window, "threshold");
        std::printf("  threshold edited   %8.1f ms\n", timed([&] { field->setText(QStringLiteral("15")); }));
        std::printf("  replicate on       %8.1f ms\n", click("use_ReplThresh"));
        std::printf("  merge on           %8.1f ms\n", click("merge_homologous"));
        std::printf("  apply changes      %8.1f ms\n", click("Apply_changes"));
        std::printf("    resident now  %s, peak %s\n", memory("VmRSS").c_str(), memory("VmHWM").c_str());
        std::printf("  reset all          %8.1f ms\n", click("Reset_all"));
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
    std::printf("peak memory %s\n", memory("VmHWM").c_str());
    return 0;
}
