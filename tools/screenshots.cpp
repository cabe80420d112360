// Drives the window through the real workflow on a study folder and saves
// pictures of the upper and the lower page and of the overview's window.
//
// Usage: tabulome-screenshots STUDY_FOLDER OUTPUT_FOLDER [LARGE_STUDY_FOLDER]
// With a large study (the benchmark's 400 samples) it also saves the
// overview of that study, its replicate groups found automatically.
// Run with QT_QPA_PLATFORM=offscreen (scripts/screenshots does).

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "ui/main_window.h"
#include "ui/tooltip_style.h"
#include "ui/user_dialogs.h"

using namespace tabulome::ui;

namespace {

// Answers the dialogs as a user would: the study folder, OK to every message.
class ScriptedDialogs : public UserDialogs {
public:
    explicit ScriptedDialogs(QString folder) : folder_(std::move(folder)) {}
    void message(QWidget*, const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    bool confirm(QWidget*, const QString& text) override {
        std::fprintf(stderr, "question: %s\n", qPrintable(text));
        return true;
    }
    std::optional<QString> choose_folder(QWidget*, const FolderRequest&) override { return folder_; }
    void set_folder(QString folder) { folder_ = std::move(folder); }
    std::optional<QString> save_file(QWidget*, const SaveRequest&) override { return std::nullopt; }

private:
    QString folder_;
};

// A control of the window, found by its object name.
template <class Control>
Control* control(MainWindow& window, const char* name) {
    auto* found = window.findChild<Control*>(QString::fromLatin1(name));
    if (!found) qFatal("the window has no control %s", name);
    return found;
}

void click_item(QListWidget* list, const QString& text) {
    const auto items = list->findItems(text, Qt::MatchExactly);
    if (items.isEmpty()) return;
    const QRect rect = list->visualItemRect(items.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Waits until the overview has drawn the figures of the matrix as it stands.
bool wait_for_overview(QWidget& overview) {
    const auto* status = overview.findChild<QLabel*>(QStringLiteral("overview_status"));
    QElapsedTimer waited;
    waited.start();
    while (status->text().isEmpty() || status->text() == QLatin1String("Computing...")) {
        if (waited.elapsed() > 30000) return false;
        QTest::qWait(20);
    }
    return true;
}

bool save(QWidget& window, const QString& path) {
    // Let the window settle, the status line return to idle included.
    QTest::qWait(100);
    const bool ok = window.grab().save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tabulome-screenshots STUDY_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    // Settings of their own: the pictures neither show nor change the user's.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    auto* style = new TooltipStyle;
    QApplication::setStyle(style);
    // The folder as given: a relative one keeps the list free of this machine's paths.
    ScriptedDialogs dialogs(QString::fromLocal8Bit(argv[1]));
    MainWindow window(dialogs, style);
    window.show();
    QApplication::processEvents();
    const QDir out(QString::fromLocal8Bit(argv[2]));

    QTest::mouseClick(control<QPushButton>(window, "openPLGS"), Qt::LeftButton);
    click_item(control<QListWidget>(window, "CSV_Spalten"), QStringLiteral("protein.name"));
    click_item(control<QListWidget>(window, "CSV_Spalten"), QStringLiteral("protein.fmolOnColumn"));
    bool ok = save(window, out.filePath(QStringLiteral("upper-page.png")));
    QTest::mouseClick(control<QPushButton>(window, "startConv"), Qt::LeftButton);
    window.show_page(kPageHeight);
    ok = save(window, out.filePath(QStringLiteral("lower-page.png"))) && ok;
    // The filters on: doomed columns' headers in red, sample names in their
    // replicate group's colour.
    QTest::mouseClick(control<QCheckBox>(window, "use_threshold"), Qt::LeftButton);
    QTest::mouseClick(control<QCheckBox>(window, "use_ReplThresh"), Qt::LeftButton);
    // The example's conditions differ in their first six characters: that
    // feature, selected with the mouse, groups the replicates.
    control<QLineEdit>(window, "replicate_ident_select")->setSelection(0, 6);
    QTest::mouseClick(control<QLineEdit>(window, "replicate_ident_select"), Qt::LeftButton, Qt::NoModifier,
                      QPoint(3, 5));
    control<QLineEdit>(window, "replicate_ident_select")->setSelection(0, 6);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 5),
                        control<QLineEdit>(window, "replicate_ident_select")->mapToGlobal(QPointF(3, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control<QLineEdit>(window, "replicate_ident_select"), &release);
    // The rare identifiers, met last, stand at the right end: most of them go.
    control<QTableView>(window, "output_list")
        ->horizontalScrollBar()
        ->setValue(control<QTableView>(window, "output_list")->horizontalScrollBar()->maximum());
    QTest::qWait(50);
    ok = save(window, out.filePath(QStringLiteral("lower-page-filters.png"))) && ok;
    // The overview of the same state: the samples in their groups' colours.
    QTest::mouseClick(control<QPushButton>(window, "overview_button"), Qt::LeftButton);
    QWidget* overview = control<QWidget>(window, "overview_window");
    ok = wait_for_overview(*overview) && save(*overview, out.filePath(QStringLiteral("overview.png"))) && ok;
    if (argc > 3) {
        // The large study through the same road: search, convert, groups on.
        overview->close();
        dialogs.set_folder(QString::fromLocal8Bit(argv[3]));
        window.show_page(0);
        QTest::mouseClick(control<QPushButton>(window, "openPLGS"), Qt::LeftButton);
        click_item(control<QListWidget>(window, "CSV_Spalten"), QStringLiteral("protein.name"));
        click_item(control<QListWidget>(window, "CSV_Spalten"), QStringLiteral("protein.fmolOnColumn"));
        QTest::mouseClick(control<QPushButton>(window, "startConv"), Qt::LeftButton);
        QTest::mouseClick(control<QCheckBox>(window, "use_ReplThresh"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(window, "overview_button"), Qt::LeftButton);
        ok = wait_for_overview(*overview) &&
             save(*overview, out.filePath(QStringLiteral("overview-400-samples.png"))) && ok;
    }
    return ok ? 0 : 1;
}
