// The window's wiring on its own, without the window: the panels' tab
// chains found by object name, and the model's reports passed to the window
// through the observer's interface.

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "ui/panel.h"
#include "ui/panel_context.h"
#include "ui/window_observer.h"

using namespace tabulome::ui;

namespace {

// Records what the observer shows.
class RecordingWindow : public ObservedWindow {
public:
    // Each override only records its call, appending text or pairs in arrival order or bumping a
    // counter, so the tests can compare exactly what the observer passed on and how often.
    void show_message(const QString& text) override { messages << text; }
    void show_step_status(const QString& text) override { statuses << text; }
    void show_step_progress(int position, int maximum) override { progress.emplace_back(position, maximum); }
    void reload_preview() override { ++preview_reloads; }
    void show_apply_guide() override { ++apply_guides; }
    void show_lower_page() override { ++lower_pages; }
    // Returns the member the tests watch with QSignalSpy, so signals the observer sends through
    // this interface land on that same object.
    ModelEvents& model_events() override { return events; }

    QStringList messages;
    QStringList statuses;
    std::vector<std::pair<int, int>> progress;
    int preview_reloads = 0;
    int apply_guides = 0;
    int lower_pages = 0;
    ModelEvents events;
};

// Makes a named QPushButton under the parent, with the given focus policy; the parent owns it, so
// it goes away with the stack-held panel at the end of the test.
QWidget* child(QWidget* parent, const char* name, Qt::FocusPolicy focus = Qt::StrongFocus) {
    auto* widget = new QPushButton(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setFocusPolicy(focus);
    return widget;
}

}  // namespace

class WindowWiringTest : public QObject {
    Q_OBJECT
private slots:
    // The chain follows the order of the names, not the order of creation: "field" is made last
    // yet comes first. "counter" takes no focus, so its place is filled by its children "up" and
    // "down", in the order they were made.
    void a_tab_chain_follows_the_names_and_opens_controls_without_focus() {
        QWidget panel;
        panel.setObjectName(QStringLiteral("trim_panel"));
        QWidget* box = child(&panel, "box");
        QWidget* counter = child(&panel, "counter", Qt::NoFocus);
        QWidget* up = child(counter, "up");
        QWidget* down = child(counter, "down");
        QWidget* field = child(&panel, "field");
        QCOMPARE(find_tab_chain(panel, {"field", "counter", "box"}), (std::vector<QWidget*>{field, up, down, box}));
    }

    // A name with no matching child throws MissingControl, and its text quotes the missing name
    // and gives the panel's object name.
    void a_tab_chain_naming_a_missing_control_says_which_and_where() {
        QWidget panel;
        panel.setObjectName(QStringLiteral("filter_panel"));
        child(&panel, "use_threshold");
        try {
            find_tab_chain(panel, {"use_threshold", "merge_homologous"});
            QFAIL("no error for a missing control");
        } catch (const MissingControl& error) {
            const std::string text = error.what();
            QVERIFY2(text.find("\"merge_homologous\"") != std::string::npos, error.what());
            QVERIFY2(text.find("filter_panel") != std::string::npos, error.what());
        }
    }

    // Twelve warnings give eleven lines: the first ten as written, then one summary line counting
    // the 12 − 10 = 2 left out.
    void warnings_gathered_in_a_step_come_in_one_box_of_ten_and_a_count() {
        RecordingWindow window;
        WindowObserver observer(window);
        for (int i = 1; i <= 12; ++i) observer.warning("table " + std::to_string(i) + " is empty");
        QVERIFY(window.messages.isEmpty());  // nothing shown while the step runs
        observer.show_warnings();
        QCOMPARE(window.messages.size(), 1);
        const QStringList lines = window.messages.front().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 11);
        QCOMPARE(lines.front(), QStringLiteral("table 1 is empty"));
        QCOMPARE(lines[9], QStringLiteral("table 10 is empty"));
        QCOMPARE(lines.back(), QString::fromUtf8("\u2026 and 2 more."));
        observer.show_warnings();  // forgotten once shown
        QCOMPARE(window.messages.size(), 1);
    }

    // Each report is checked on its own channel. The three notification calls leave each of the
    // three counters at one, and each model signal is seen exactly once.
    void reports_reach_the_window_through_its_interface() {
        RecordingWindow window;
        WindowObserver observer(window);
        QSignalSpy changing(&window.events, &ModelEvents::state_changing);
        QSignalSpy changed(&window.events, &ModelEvents::state_changed);
        observer.information("Done.");
        observer.status("reading tables...");
        observer.progress(3, 8);
        observer.progress(9, 8);  // a position past the end shows the end
        // Beyond what a bar counts, in proportion: 3·10⁹ of 6·10⁹ is half.
        observer.progress(3'000'000'000, 6'000'000'000);
        observer.preview_changed();
        observer.filters_changed();
        observer.replicate_list_built();
        observer.state_changing();
        observer.state_changed();
        QCOMPARE(window.messages, QStringList{"Done."});
        QCOMPARE(window.statuses, QStringList{"reading tables..."});
        // 6·10⁹ is beyond the largest int (2,147,483,647), so the pair arrives scaled down by
        // three to 1·10⁹ of 2·10⁹, which fits in an int and keeps the same half.
        QCOMPARE(window.progress, (std::vector<std::pair<int, int>>{{3, 8}, {8, 8}, {1'000'000'000, 2'000'000'000}}));
        QCOMPARE(window.preview_reloads, 1);
        QCOMPARE(window.apply_guides, 1);
        QCOMPARE(window.lower_pages, 1);
        QCOMPARE(changing.count(), 1);
        QCOMPARE(changed.count(), 1);
    }
};

// The test class is declared in this .cpp file, so its moc output is included here. QTEST_MAIN
// supplies the main that runs each private slot as a test.
QTEST_MAIN(WindowWiringTest)
#include "wiring_test.moc"
