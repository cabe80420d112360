// The window driven as a user drives it, on the offscreen platform: the
// upper page from the folder search to the conversion, and the workflow
// around it (greying, guides, beginner mode, help, debug mode).

#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>
#include <map>
#include <optional>

#include "core/input_file_search.h"
#include "fake_dialogs.h"
#include "run/table_layouts.h"
#include "ui/grid_model.h"
#include "ui/guide_frame.h"
#include "ui/main_window.h"
#include "ui/tooltip_style.h"
#include "ui/user_dialogs.h"
#include "window_fixture.h"

using namespace tabulome::ui;

namespace {

using testing::FakeDialogs;

using testing::kHeader;
using testing::write_file;

QStringList item_texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

int selected_count(const QListWidget* list) { return static_cast<int>(list->selectedItems().size()); }

void click_item(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
}

}  // namespace

class MainWindowTest : public testing::WindowTest {
    Q_OBJECT

private:
    QString study_path(const QString& relative) const { return study->filePath(relative); }

    // The red guide frames showing, by name.
    QStringList shown_guides() const {
        QStringList shown;
        for (const GuideFrame* frame : window->findChildren<GuideFrame*>())
            if (frame->objectName().startsWith(QLatin1String("Image_")) && frame->isVisibleTo(window.get()))
                shown << frame->objectName();
        shown.sort();
        return shown;
    }

    // A wide table, a column per sample, alone in its folder, searched and its
    // columns listed: Protein_IDs, Charge, LFQ_intensity_A1, Reverse, LFQ_intensity_B2.
    void write_wide_table() {
        write_file(study_path("wide/w_final_protein.csv"),
                   "Protein IDs,Charge,LFQ intensity A1,Reverse,LFQ intensity B2\r\nP1,2,1.5,,3\r\n");
        dialogs->folders.push_back(study_path("wide"));
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QCOMPARE(item_texts(control<QListWidget>("CSV_Spalten")),
                 (QStringList{"Protein_IDs", "Charge", "LFQ_intensity_A1", "Reverse", "LFQ_intensity_B2"}));
    }

    // The rows of the column list marked as sample columns.
    static std::vector<int> marked_rows(const QListWidget* list) {
        std::vector<int> rows;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::BackgroundRole).isValid()) rows.push_back(i);
        return rows;
    }

    // Searches the study folder and chooses protein.name and protein.fmolOnColumn.
    void search_and_choose_columns() {
        dialogs->folders.push_back(study->path());
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        click_item(control<QListWidget>("CSV_Spalten"), 1);
        click_item(control<QListWidget>("CSV_Spalten"), 2);
    }

private slots:
    void init() {
        start_window();
        // Folder A holds one table, its subfolder B two more; notes.txt does not match.
        write_file(study_path("A/a_final_protein.csv"), QByteArray(kHeader) + "1,ALB,12.5\r\n2,Keratin,0.25\r\n");
        write_file(study_path("A/B/b_final_protein.csv"), QByteArray(kHeader) + "1,keratin,3\r\n3,MYG,-1\r\n");
        write_file(study_path("A/B/c_FINAL_PROTEIN.CSV"), QByteArray(kHeader) + "1,ALB,7\r\n");
        write_file(study_path("A/empty_final_protein.csv"), QByteArray(kHeader));
        write_file(study_path("A/notes.txt"), "not a table");
    }

    void cleanup() { stop_window(); }

    void controls_stand_where_the_layout_table_puts_them() {
        // Places as the design's table gives them, relative to the control's
        // parent there (the form, or a panel frame): a slip in a layout file shows.
        const struct {
            const char* name;
            const char* parent;
            QRect place;
        } cases[] = {
            {"Image_openPLGS", "form_content", {0, 64, 145, 41}},
            {"openPLGS", "form_content", {8, 72, 129, 25}},
            {"CSV_Spalten", "form_content", {192, 400, 801, 313}},
            {"use_threshold", "Panel1", {8, 24, 137, 25}},
            {"Export_button", "form_content", {768, 776, 75, 37}},
            {"tab_button", "form_content", {932, 789, 41, 21}},
            {"UpDown4", "form_content", {484, 937, 40, 21}},
            {"sample_names", "Expert_Options", {86, 4, 70, 19}},
            {"combine_repeats", "Expert_Options", {86, 24, 70, 19}},
            {"tables_from", "form_content", {328, 34, 113, 21}},
            {"Decimal_separator", "Expert_Options", {86, 44, 41, 19}},
            {"Header_line", "Expert_Options", {318, 4, 50, 19}},
            {"use_diff_sep", "Expert_Options", {184, 24, 145, 17}},
            {"identifiers_as_rows", "SaveAs", {8, 54, 125, 16}},
            {"output_list", "form_content", {80, 988, 905, 542}},
        };
        for (const auto& c : cases) {
            QWidget* widget = control<QWidget>(c.name);
            const QRect place(widget->mapTo(control<QWidget>(c.parent), QPoint(0, 0)), widget->size());
            QVERIFY2(place == c.place, qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                      .arg(QLatin1String(c.name))
                                                      .arg(place.x())
                                                      .arg(place.y())
                                                      .arg(place.width())
                                                      .arg(place.height())));
        }
    }

    void the_lower_page_shows_whole_and_the_wheel_scrolls_by_lines() {
        // Each control of the lower page lies within it: shown, none is cut at its top.
        QWidget* content = control<QWidget>("form_content");
        for (QWidget* part : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect place = part->geometry();
            if (place.left() >= kPageWidth || place.top() < kPageHeight - 40) continue;  // debug or upper page
            QVERIFY2(place.top() >= kPageHeight && place.bottom() < 2 * kPageHeight, qPrintable(part->objectName()));
        }
        // A notch of the wheel scrolls a few lines, not a page.
        QWidget* viewport = control<QScrollArea>("form_scroll")->viewport();
        const QPointF at(500, 300);
        QWheelEvent notch(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &notch);
        QVERIFY2(window->page_position() > 0 && window->page_position() < kPageHeight / 4,
                 qPrintable(QString::number(window->page_position())));
    }

    void tab_walks_the_controls_page_by_page_across_the_panels() {
        // The design's order: the window's own controls between the panels'
        // chains; an up-down stands for its two arrows.
        const QStringList expected = {"HelpBtn1",
                                      "Beginner_mode",
                                      "tables_from",
                                      "sample_names",
                                      "combine_repeats",
                                      "use_diff_sep",
                                      "diff_separator",
                                      "sep_tab",
                                      "replace_header_commas",
                                      "Header_comma_replacer",
                                      "Decimal_separator",
                                      "Header_line",
                                      "samples_from",
                                      "samples_column",
                                      "sample_columns_pattern",
                                      "second_id_column",
                                      "record_conditions",
                                      "openPLGS",
                                      "PLGS_searchString",
                                      "use_standard_folder",
                                      "autoselfile",
                                      "PLGS_files",
                                      "CSV_Spalten",
                                      "identifier_first",
                                      "value_first",
                                      "delete_quant_error",
                                      "no_quant_error_mess",
                                      "startConv",
                                      "HelpTXT1",
                                      "CloseHelp1",
                                      "use_threshold",
                                      "threshold",
                                      "th_percentage",
                                      "use_ReplThresh",
                                      "repThresholdEdit",
                                      "rep_thresh_UseAbsolut",
                                      "replicate_numberOFreps",
                                      "rep_thresh_UsePercent",
                                      "replicate_percOFreps",
                                      "replicate_ident_select",
                                      "repl_auto_selection",
                                      "merge_homologous",
                                      "Apply_changes",
                                      "Reset_all",
                                      "HelpBtn2",
                                      "Export_button",
                                      "save_as_csv",
                                      "save_as_excel",
                                      "save_as_excel2007",
                                      "identifiers_as_rows",
                                      "CSV_delimiter",
                                      "tab_button",
                                      "overview_button",
                                      "trim_sample_name",
                                      "UpDown3",
                                      "UpDown4",
                                      "trim_col_head",
                                      "col_fupdown",
                                      "col_lupdown",
                                      "upButton",
                                      "Replicate_groups",
                                      "output_list",
                                      "HelpTXT2",
                                      "CloseHelp2",
                                      "buffer_grid",
                                      "backup_grid",
                                      "Ausgabe"};
        const auto name_of = [](QWidget* w) {
            const QString name = w->objectName();
            return name == QLatin1String("up") || name == QLatin1String("down")
                       ? w->parentWidget()->objectName() + QLatin1Char('/') + name
                       : name;
        };
        // One round of the focus chain from the first control, keeping the
        // controls named above in the order met.
        QStringList walked;
        QWidget* first = control<QWidget>("HelpBtn1");
        QWidget* w = first;
        do {
            if (expected.contains(name_of(w)) && !walked.contains(name_of(w))) walked << name_of(w);
            w = w->nextInFocusChain();
        } while (w != first);
        QCOMPARE(walked, expected);
    }

    void start_up_shows_the_upper_page_with_its_first_guides() {
        const QString year = QString::number(QDate::currentDate().year());
        QCOMPARE(window->windowTitle(), QStringLiteral("Tabulome v1.0 ") + year);
        // No folder searched yet: the home folder.
        QCOMPARE(control<QCheckBox>("use_standard_folder")->text(),
                 QStringLiteral("Use folder ") + QDir::toNativeSeparators(QDir::homePath()));
        QCOMPARE(window->page_position(), 0);
        QCOMPARE(control<QLabel>("numOfFiles")->text(), QStringLiteral("numOfFiles"));
        for (QWidget* w : std::initializer_list<QWidget*>{
                 control<QPushButton>("startConv"), control<QListWidget>("PLGS_files"),
                 control<QListWidget>("CSV_Spalten"), control<QGroupBox>("item_order"),
                 control<QCheckBox>("use_threshold"), control<QCheckBox>("merge_homologous"),
                 control<QPushButton>("Apply_changes"), control<QPushButton>("Export_button"),
                 control<QGroupBox>("SaveAs"), control<QLineEdit>("replicate_ident_select")})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        for (QWidget* w : std::initializer_list<QWidget*>{
                 control<QLineEdit>("replicate_percOFreps"), control<QRadioButton>("rep_thresh_UsePercent"),
                 control<QRadioButton>("rep_thresh_UseAbsolut"), control<QPushButton>("openPLGS")})
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        QCOMPARE(shown_guides(), QStringList{"Image_openPLGS"});
        QCOMPARE(style->wake_up_delay(), 0);
        // The percentage's tooltip is the table of members needed, twelve lines.
        QCOMPARE(control<QLineEdit>("replicate_percOFreps")->toolTip().count(QLatin1Char('\n')), 12);
        QVERIFY(control<QLineEdit>("replicate_percOFreps")->toolTip().startsWith(QStringLiteral("# of techn.    66%")));
        QCOMPARE(control<QPushButton>("HelpBtn1")->toolTipDuration(), 500 * 10);  // "Show help." has 10 characters
    }

    void the_controls_start_as_the_design_shows_them() {
        // The texts a user sees before touching anything, as the design has
        // them: set at start from the run's defaults and the list of formats.
        const std::pair<const char*, const char*> texts[] = {
            {"PLGS_searchString", "*final_protein.csv"},
            {"diff_separator", ";"},
            {"Header_comma_replacer", "."},
            {"threshold", "10"},
            {"th_percentage", "20"},
            {"repThresholdEdit", "10"},
            {"replicate_numberOFreps", "2"},
            {"replicate_percOFreps", "66"},
            {"CSV_delimiter", ";"},
        };
        for (const auto& [name, text] : texts) QVERIFY2(control<QLineEdit>(name)->text() == QLatin1String(text), name);
        QCOMPARE(control<QComboBox>("Decimal_separator")->currentText(), QStringLiteral(","));
        QCOMPARE(control<QComboBox>("sample_names")->currentText(), QStringLiteral("file"));
        QCOMPARE(control<QComboBox>("combine_repeats")->currentText(), QStringLiteral("last"));
        QCOMPARE(control<QSpinBox>("Header_line")->value(), 1);
        QVERIFY(control<QCheckBox>("delete_quant_error")->isChecked());
        QVERIFY(control<QCheckBox>("repl_auto_selection")->isChecked());
        QVERIFY(control<QRadioButton>("rep_thresh_UsePercent")->isChecked());
        QVERIFY(!control<QRadioButton>("rep_thresh_UseAbsolut")->isChecked());
        // The formats' buttons, one under the other in the "as" box, Excel checked.
        const struct {
            const char* name;
            const char* caption;
            QRect place;
            bool checked;
        } formats[] = {
            {"save_as_csv", "CSV", {8, 12, 50, 16}, false},
            {"save_as_excel", "Excel", {8, 26, 125, 16}, true},
            {"save_as_excel2007", "Excel (2007 or higher)", {8, 40, 128, 16}, false},
        };
        for (const auto& f : formats) {
            auto* button = control<QRadioButton>(f.name);
            QCOMPARE(button->parentWidget(), control<QGroupBox>("SaveAs"));
            QCOMPARE(button->text(), QString::fromUtf8(f.caption));
            QCOMPARE(button->geometry(), f.place);
            QCOMPARE(button->isChecked(), f.checked);
            // Greyed with the box, never on its own; the box's tooltip tells of them all.
            QVERIFY2(!button->testAttribute(Qt::WA_ForceDisabled) && button->toolTip().isEmpty(), f.name);
        }
        QCOMPARE(control<QGroupBox>("SaveAs")->geometry(), QRect(91, 7, 137, 72));
    }

    void a_folder_given_at_start_is_searched_as_if_chosen() {
        window->open_folder(QFile::encodeName(study->path()).toStdString());
        QVERIFY(dialogs->folder_requests.empty());  // no chooser was needed
        QCOMPARE(control<QListWidget>("PLGS_files")->count(), 4);
        QCOMPARE(control<QLabel>("numOfFiles")->text(), QStringLiteral("4 files found."));
        QCOMPARE(item_texts(control<QListWidget>("CSV_Spalten")),
                 (QStringList{"protein.Entry", "protein.name", "protein.fmolOnColumn"}));
        // The guides stand on the next step: choosing the two columns.
        QVERIFY(control<GuideFrame>("Image_CSV_Spalten1")->isVisibleTo(window.get()));
        QVERIFY(!control<GuideFrame>("Image_openPLGS")->isVisibleTo(window.get()));
        // The chooser opens there afterwards.
        dialogs->folders.push_back(QString());
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QCOMPARE(dialogs->folder_requests.back().marked, study->path());
    }

    void the_folder_searched_last_is_kept_across_runs() {
        search_and_choose_columns();
        QVERIFY(control<QLabel>("Label1")->isVisibleTo(window.get()));
        // Cancelling changes nothing: the label of the identifier column stays.
        dialogs->folders.push_back(QString());
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QVERIFY(control<QLabel>("Label1")->isVisibleTo(window.get()));
        QCOMPARE(control<QListWidget>("CSV_Spalten")->selectedItems().size(), 2);

        // The next run offers it, in the box and in the chooser, which shows
        // only what lies below it while the box is checked.
        window.reset();
        window = std::make_unique<MainWindow>(*dialogs, style.get());
        window->show();
        // Shortened in its middle to the box's width; the tooltip names it whole.
        const QCheckBox* box = control<QCheckBox>("use_standard_folder");
        const QString folder = QDir::toNativeSeparators(study->path());
        // The temporary folder's name is random, and so is how much of its end
        // fits: the box keeps the start and the last character, and shows
        // where it cut.
        const QString full = QStringLiteral("Use folder ") + folder;
        QVERIFY2(box->text() == full || (box->text().startsWith(QStringLiteral("Use folder ") + folder.left(5)) &&
                                         box->text().endsWith(folder.right(1)) && box->text().contains(QChar(0x2026))),
                 qPrintable(box->text()));
        QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->text()));
        QVERIFY(box->toolTip().contains(folder));
        dialogs->folders.push_back(QString());
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QCOMPARE(dialogs->folder_requests.back().root, study->path());
        QCOMPARE(dialogs->folder_requests.back().marked, study->path());
        control<QCheckBox>("use_standard_folder")->setChecked(false);
        dialogs->folders.push_back(QString());
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QCOMPARE(dialogs->folder_requests.back().root, QDir::rootPath());
        QCOMPARE(dialogs->folder_requests.back().marked, study->path());
    }

    void a_folder_named_at_start_that_is_missing_is_said_so() {
        window->open_folder(QFile::encodeName(study_path("gone")).toStdString());
        QCOMPARE(dialogs->messages,
                 QStringList{QStringLiteral("The folder ") + study_path("gone") + QStringLiteral(" does not exist.")});
        dialogs->messages.clear();
        window->open_folder(QFile::encodeName(study_path("A/notes.txt")).toStdString());
        QCOMPARE(dialogs->messages, QStringList{study_path("A/notes.txt") + QStringLiteral(" is not a folder.")});
        // Neither is remembered.
        QCOMPARE(control<QCheckBox>("use_standard_folder")->text(),
                 QStringLiteral("Use folder ") + QDir::toNativeSeparators(QDir::homePath()));
    }

    void the_folder_chooser_takes_a_typed_path_and_shows_the_marked_folder() {
        // Enough folders that the marked one lies below the tree's first screen.
        for (int i = 0; i < 80; ++i)
            QDir().mkpath(study_path(QStringLiteral("tree/d%1").arg(i, 2, 10, QLatin1Char('0'))));
        QDir().mkpath(study_path("typed/here"));
        StandardDialogs real;
        FolderRequest request;
        request.root = study_path("tree");
        request.marked = study_path("tree/d77");
        bool marked_shown = false;
        const auto answer = [&](QDialog* chooser) {
            auto* tree = chooser->findChild<QTreeView*>(QStringLiteral("folder_tree"));
            auto* path_field = chooser->findChild<QLineEdit*>(QStringLiteral("folder_path"));
            QVERIFY(tree && path_field);
            QTRY_COMPARE(QDir::fromNativeSeparators(path_field->text()), study_path("tree/d77"));
            QTRY_VERIFY(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex())));
            marked_shown = true;
            path_field->setText(QDir::toNativeSeparators(study_path("typed/here/")));
            QTest::keyClick(path_field, Qt::Key_Return);
        };
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!chooser) return;
            answer(chooser);
            if (chooser->isVisible()) chooser->reject();  // a failed check must not leave it open
        });
        const std::optional<QString> chosen = real.choose_folder(window.get(), request);
        QVERIFY(marked_shown);
        QCOMPARE(chosen, std::optional<QString>(study_path("typed/here")));
    }

    void dialogs_open_where_the_user_was_within_the_run() {
        dialogs->folders.push_back(study_path("A/B"));
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        dialogs->folders.push_back(QString());  // cancelled: it opened at the folder chosen last
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QCOMPARE(dialogs->folder_requests.back().marked, study_path("A/B"));

        dialogs->folders.push_back(study_path("A"));
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        click_item(control<QListWidget>("CSV_Spalten"), 1);
        click_item(control<QListWidget>("CSV_Spalten"), 2);
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        // Before any export the save dialog opens in the folder of the inputs,
        // then in the folder of the last export, whichever format.
        control<QRadioButton>("save_as_csv")->setChecked(true);
        QDir().mkpath(study_path("out"));
        dialogs->save_paths.push_back(study_path("out/m.csv"));
        QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
        QCOMPARE(dialogs->save_requests.back().folder, study_path("A"));
        control<QRadioButton>("save_as_excel2007")->setChecked(true);
        dialogs->save_paths.push_back(QString());
        QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
        QCOMPARE(dialogs->save_requests.back().folder, study_path("out"));
    }

    void search_lists_files_and_the_first_header() {
        dialogs->folders.push_back(study->path());
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QCOMPARE(dialogs->folder_requests.size(), std::size_t{1});
        QCOMPARE(dialogs->folder_requests[0].instruction,
                 QStringLiteral("Choose the folder that holds the result tables (its subfolders are searched too).\r"
                                "To see all folders disable \"Use folder ...\" before\r"
                                "clicking \"open PLGS folder\"."));
        QCOMPARE(dialogs->folder_requests[0].root, QDir::homePath());  // nothing searched before: home
        QCOMPARE(dialogs->folder_requests[0].marked, QDir::homePath());
        // The files of a folder come before those of its subfolders.
        QCOMPARE(item_texts(control<QListWidget>("PLGS_files")),
                 (QStringList{study_path("A/a_final_protein.csv"), study_path("A/empty_final_protein.csv"),
                              study_path("A/B/b_final_protein.csv"), study_path("A/B/c_FINAL_PROTEIN.CSV")}));
        QCOMPARE(control<QLabel>("numOfFiles")->text(), QStringLiteral("4 files found."));
        QCOMPARE(selected_count(control<QListWidget>("PLGS_files")), 4);
        QVERIFY(control<QListWidget>("PLGS_files")->isEnabled() && control<QPushButton>("openPLGS")->isEnabled());
        QCOMPARE(item_texts(control<QListWidget>("CSV_Spalten")),
                 (QStringList{"protein.Entry", "protein.name", "protein.fmolOnColumn"}));
        QVERIFY(control<QListWidget>("CSV_Spalten")->isEnabled() && control<QGroupBox>("item_order")->isEnabled());
        QVERIFY(control<GuideFrame>("Image_CSV_Spalten1")->isVisibleTo(window.get()));
        QVERIFY(control<MarkerLabel>("Image_CSV_Spalten2")->isVisibleTo(window.get()) &&
                control<MarkerLabel>("Image_CSV_Spalten3")->isVisibleTo(window.get()));
        QVERIFY(!control<GuideFrame>("Image_openPLGS")->isVisibleTo(window.get()) &&
                !control<GuideFrame>("Image_search_string")->isVisibleTo(window.get()));
        QVERIFY(!control<QPushButton>("startConv")->isEnabled());
        QCOMPARE(window->page_position(), 0);
        QVERIFY(dialogs->messages.isEmpty());

        // Cancelling the chooser keeps the list; a search that finds nothing
        // says so, and what the folder holds instead.
        dialogs->folders.push_back(QString());
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QCOMPARE(control<QListWidget>("PLGS_files")->count(), 4);
        control<QLineEdit>("PLGS_searchString")->setText(QStringLiteral("*.xyz"));
        dialogs->folders.push_back(study->path());
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QCOMPARE(
            dialogs->messages,
            QStringList{QStringLiteral("No files found. The folder \"") + study->path() +
                        QStringLiteral("\" holds no file named \"*.xyz\"; its tables include: A/a_final_protein.csv, "
                                       "A/empty_final_protein.csv, A/notes.txt, A/B/b_final_protein.csv, "
                                       "A/B/c_FINAL_PROTEIN.CSV (\"search for:\" chooses the file names).")});
        QCOMPARE(control<QLabel>("numOfFiles")->text(), QStringLiteral("0 files found."));
        QCOMPARE(shown_guides(), QStringList{"Image_openPLGS"});
        QVERIFY2(control<QListWidget>("PLGS_files")->isEnabled(), "stays enabled, and empty");
        QCOMPARE(control<QListWidget>("PLGS_files")->count(), 0);
    }

    void an_empty_first_table_lends_the_listing_to_the_next_header() {
        write_file(study_path("E/a_final_protein.csv"), QByteArray());
        write_file(study_path("E/b_final_protein.csv"), QByteArray(kHeader) + "1,ALB,3\r\n");
        dialogs->folders.push_back(study_path("E"));
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QCOMPARE(item_texts(control<QListWidget>("CSV_Spalten")),
                 (QStringList{"protein.Entry", "protein.name", "protein.fmolOnColumn"}));
        QCOMPARE(dialogs->messages,
                 QStringList{QStringLiteral("The first table ") + study_path("E/a_final_protein.csv") +
                             QStringLiteral(" is empty; the columns are those of ") +
                             study_path("E/b_final_protein.csv") + QStringLiteral(".")});
        // Listed again as the separators change: not told again.
        QTest::mouseClick(control<QCheckBox>("replace_header_commas"), Qt::LeftButton);
        QCOMPARE(dialogs->messages.size(), 1);
    }

    void a_one_column_header_shows_the_hint_until_the_separator_is_set() {
        write_file(study_path("semi/s_final_protein.csv"),
                   "protein.Entry;protein.name;protein.fmolOnColumn\r\n1;ALB;2\r\n");
        dialogs->folders.push_back(study_path("semi"));
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QCOMPARE(item_texts(control<QListWidget>("CSV_Spalten")),
                 (QStringList{"protein.Entry;protein.name;protein.fmolOnColumn",
                              "Only one column found. Choose the right column separator in Expert options."}));
        QVERIFY2(!control<QListWidget>("CSV_Spalten")->isEnabled(), "a failed first listing leaves the list disabled");
        QVERIFY(!control<QPushButton>("startConv")->isEnabled());

        QVERIFY(!control<QLineEdit>("diff_separator")->isEnabled());
        QTest::mouseClick(control<QCheckBox>("use_diff_sep"), Qt::LeftButton);
        QVERIFY(control<QLineEdit>("diff_separator")->isEnabled() && control<QPushButton>("sep_tab")->isEnabled());
        QCOMPARE(item_texts(control<QListWidget>("CSV_Spalten")),
                 (QStringList{"protein.Entry", "protein.name", "protein.fmolOnColumn"}));
        QVERIFY(control<QListWidget>("CSV_Spalten")->isEnabled());
        // Each keystroke in the separator field lists the header again.
        control<QLineEdit>("diff_separator")->clear();
        QCOMPARE(control<QListWidget>("CSV_Spalten")->count(), 2);
        QTest::keyClicks(control<QLineEdit>("diff_separator"), QStringLiteral(";"));
        QCOMPARE(control<QListWidget>("CSV_Spalten")->count(), 3);
        QTest::mouseClick(control<QPushButton>("sep_tab"), Qt::LeftButton);
        QCOMPARE(control<QLineEdit>("diff_separator")->text(), QStringLiteral("\t"));
        QCOMPARE(control<QListWidget>("CSV_Spalten")->count(), 2);
    }

    void choosing_two_columns_enables_the_start_and_places_the_identifier_label() {
        dialogs->folders.push_back(study->path());
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        click_item(control<QListWidget>("CSV_Spalten"), 0);
        QVERIFY(!control<QPushButton>("startConv")->isEnabled());
        QVERIFY(!control<QLabel>("Label1")->isVisibleTo(window.get()));
        click_item(control<QListWidget>("CSV_Spalten"), 2);  // plain clicks add to the selection
        QCOMPARE(selected_count(control<QListWidget>("CSV_Spalten")), 2);
        QVERIFY(control<QPushButton>("startConv")->isEnabled());
        QVERIFY(control<QLabel>("Label1")->isVisibleTo(window.get()));
        QCOMPARE(control<QLabel>("Label1")->y(), control<QListWidget>("CSV_Spalten")->y() + 0 * 13);
        QVERIFY(control<GuideFrame>("Image_Start_converting")->isVisibleTo(window.get()));
        QVERIFY(!control<GuideFrame>("Image_CSV_Spalten1")->isVisibleTo(window.get()) &&
                !control<MarkerLabel>("Image_CSV_Spalten2")->isVisibleTo(window.get()));
        QTest::mouseClick(control<QRadioButton>("value_first"), Qt::LeftButton);
        QCOMPARE(control<QLabel>("Label1")->y(), control<QListWidget>("CSV_Spalten")->y() + 2 * 13);

        click_item(control<QListWidget>("CSV_Spalten"), 1);
        QCOMPARE(dialogs->messages, QStringList{"Please select at most 2 items."});
        QCOMPARE(selected_count(control<QListWidget>("CSV_Spalten")), 0);
        QVERIFY(!control<QPushButton>("startConv")->isEnabled());
        QVERIFY(!control<QLabel>("Label1")->isVisibleTo(window.get()));
        QVERIFY(control<GuideFrame>("Image_CSV_Spalten1")->isVisibleTo(window.get()) &&
                !control<GuideFrame>("Image_Start_converting")->isVisibleTo(window.get()));

        // Two columns again, then no file selected: no start.
        click_item(control<QListWidget>("CSV_Spalten"), 1);
        click_item(control<QListWidget>("CSV_Spalten"), 2);
        QVERIFY(control<QPushButton>("startConv")->isEnabled());
        control<QListWidget>("PLGS_files")->clearSelection();
        QVERIFY(!control<QPushButton>("startConv")->isEnabled());
    }

    void converting_builds_the_matrix_and_opens_the_lower_page() {
        search_and_choose_columns();
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        // The empty file is reported; the sample with -1 is removed with its message.
        QCOMPARE(dialogs->messages,
                 (QStringList{
                     "File empty_final_protein.csv is empty.",
                     "Error found in row 3.\rValue less than 0. Deleting Row.\rSample name is b_final_protein.csv"}));
        QCOMPARE(window->page_position(), kPageHeight);
        // Sample, ID, ALB, Keratin (keratin is the same identifier) and MYG.
        QCOMPARE(control<QLabel>("NumOfColsLabel")->text(), QStringLiteral("5"));
        QCOMPARE(output_model()->columnCount(), 4);  // the sample names are the fixed column
        QCOMPARE(output_model()->rowCount(), 3);
        QCOMPARE(output_model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("ALB"));
        QCOMPARE(output_model()->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(),
                 QStringLiteral("c_FINAL_PROTEIN.CSV"));
        QCOMPARE(output_model()->data(output_model()->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("12,5"));
        QCOMPARE(control<QPushButton>("startConv")->text(), QStringLiteral("Start converting"));
        QVERIFY(control<QPushButton>("startConv")->isEnabled() &&
                control<QCheckBox>("delete_quant_error")->isEnabled());
        QVERIFY(control<QCheckBox>("use_threshold")->isEnabled() &&
                control<QPushButton>("Export_button")->isEnabled() &&
                control<QCheckBox>("trim_sample_name")->isEnabled());
        QVERIFY(!control<QPushButton>("Apply_changes")->isEnabled() && !control<QPushButton>("Reset_all")->isEnabled());
        QVERIFY(!control<QTableView>("Replicate_groups")->isEnabled());
        QCOMPARE(shown_guides(), QStringList{"Image_Filter_operations"});
        QCOMPARE(control<QLineEdit>("replicate_ident_select")->text(), QStringLiteral("a_final_protein.csv"));
        QCOMPARE(control<QLabel>("numOfColsPreview_label")->text(), QString());

        // Once idle, the status line returns to "status: idle".
        QTRY_COMPARE(control<QLabel>("operation")->text(), QStringLiteral("status: idle"));

        // Going up hides the lower guides.
        QTest::mouseClick(control<QPushButton>("upButton"), Qt::LeftButton);
        QCOMPARE(window->page_position(), 0);
        QVERIFY(!control<GuideFrame>("Image_Filter_operations")->isVisibleTo(window.get()));
    }

    void a_file_name_that_is_not_utf8_is_shown_decoded_and_read_by_its_bytes() {
        // The byte E9 alone is not UTF-8; as Windows-1252 it is "é", U+00E9.
        const QString decoded = QStringLiteral("b") + QChar(0x00E9) + QStringLiteral("_final_protein.csv");
        const QByteArray folder = QFile::encodeName(study_path("latin"));
        write_file(study_path("latin/a_final_protein.csv"), QByteArray(kHeader) + "1,ALB,2\r\n");
        testing::write_file_at_bytes(folder + "/b\xE9_final_protein.csv",
                                     QByteArray(kHeader) + "1,ALB,3\r\n2,MYG,4\r\n");

        dialogs->folders.push_back(study_path("latin"));
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QCOMPARE(item_texts(control<QListWidget>("PLGS_files")),
                 (QStringList{study_path("latin/a_final_protein.csv"), study_path("latin/") + decoded}));
        click_item(control<QListWidget>("CSV_Spalten"), 1);
        click_item(control<QListWidget>("CSV_Spalten"), 2);
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        QCOMPARE(dialogs->messages, QStringList{});
        QCOMPARE(window->page_position(), kPageHeight);
        QCOMPARE(output_model()->rowCount(), 2);
        QCOMPARE(output_model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(),
                 QStringLiteral("a_final_protein.csv"));
        QCOMPARE(output_model()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), decoded);
        // Its MYG value: the table was read.
        QCOMPARE(output_model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("MYG"));
        QCOMPARE(output_model()->data(output_model()->index(1, 2), Qt::DisplayRole).toString(), QStringLiteral("4"));

        // The export knows that table by its bytes: saving through a link to it
        // is refused, and the message names it decoded.
        const QString link = study_path("export.csv");
        QCOMPARE(::symlink((folder + "/b\xE9_final_protein.csv").constData(), QFile::encodeName(link).constData()), 0);
        const QByteArray before = testing::read_file(link);
        QVERIFY(before.startsWith(kHeader));
        control<QRadioButton>("save_as_csv")->setChecked(true);
        dialogs->save_paths.push_back(link);
        QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
        QVERIFY(dialogs->save_paths.empty());
        QCOMPARE(dialogs->messages, QStringList{QStringLiteral("Refusing to overwrite the input table ") +
                                                study_path("latin/") + decoded + QStringLiteral(".")});
        QCOMPARE(testing::read_file(link), before);
    }

    void special_files_named_like_tables_are_not_listed() {
        // Reading a FIFO waits for a writer that never comes; a device is no table.
        QCOMPARE(::mkfifo(QFile::encodeName(study_path("A/x_final_protein.csv")).constData(), 0600), 0);
        QCOMPARE(::symlink("/dev/null", QFile::encodeName(study_path("A/y_final_protein.csv")).constData()), 0);
        dialogs->folders.push_back(study->path());
        dialogs->messages.clear();
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        // Both named in one box.
        QCOMPARE(dialogs->messages,
                 QStringList{study_path("A/x_final_protein.csv") + QStringLiteral(": not a regular file, skipped\n") +
                             study_path("A/y_final_protein.csv") + QStringLiteral(": not a regular file, skipped")});
        // Checked before anything opens the listed files, so that a listed FIFO
        // fails here instead of blocking the conversion below.
        QCOMPARE(item_texts(control<QListWidget>("PLGS_files")),
                 (QStringList{study_path("A/a_final_protein.csv"), study_path("A/empty_final_protein.csv"),
                              study_path("A/B/b_final_protein.csv"), study_path("A/B/c_FINAL_PROTEIN.CSV")}));
        QCOMPARE(control<QLabel>("numOfFiles")->text(), QStringLiteral("4 files found."));
        click_item(control<QListWidget>("CSV_Spalten"), 1);
        click_item(control<QListWidget>("CSV_Spalten"), 2);
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        QCOMPARE(window->page_position(), kPageHeight);
        QCOMPARE(output_model()->rowCount(), 3);
    }

    void a_numeric_field_acts_once_its_typing_has_settled() {
        search_and_choose_columns();
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        dialogs->messages.clear();
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QVERIFY(control<QCheckBox>("use_threshold")->isChecked());
        QVERIFY(control<QPushButton>("Apply_changes")->isEnabled() && control<QPushButton>("Reset_all")->isEnabled());
        QVERIFY(control<GuideFrame>("Image_Apply_changes")->isVisibleTo(window.get()));
        // Three samples may have two values below 10: ALB (12,5 in a) stays, Keratin
        // (0,25, 0, 0) and MYG (0, 0, 0) go; Sample, ID and ALB are left.
        QCOMPARE(control<QLabel>("numOfColsPreview_label")->text(), QStringLiteral("3"));

        control<QLineEdit>("threshold")->selectAll();
        QTest::keyClicks(control<QLineEdit>("threshold"), QStringLiteral("12a"));
        QCOMPARE(control<QLineEdit>("threshold")->text(), QStringLiteral("12a"));
        QVERIFY(dialogs->messages.isEmpty());  // nothing acts while the typing goes on
        QTRY_COMPARE_WITH_TIMEOUT(control<QLineEdit>("threshold")->text(), QStringLiteral("10"), 3000);
        QCOMPARE(dialogs->messages, QStringList{"Only numbers allowed in this field."});
        QTest::qWait(2 * testing::kTestSettleMilliseconds);
        QCOMPARE(dialogs->messages.size(), 1);  // the default put back does not complain again
    }

    // Whatever the user starts while a field is still being typed works with
    // the text the field shows, and a step elsewhere leaves the typing alone.
    void a_step_taken_while_a_field_is_typed_works_with_its_text() {
        search_and_choose_columns();
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        QLineEdit* threshold = control<QLineEdit>("threshold");
        for (QTimer* settle : threshold->findChildren<QTimer*>())
            settle->setInterval(3'600'000);  // settles only when made to
        threshold->selectAll();
        QTest::keyClicks(threshold, QStringLiteral("13"));
        QTest::mouseClick(control<QCheckBox>("trim_sample_name"), Qt::LeftButton);
        QCOMPARE(threshold->text(), QStringLiteral("13"));
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QVERIFY(control<QCheckBox>("use_threshold")->isChecked());
        // No value reaches 13: ALB (12,5 at most) goes too; Sample and ID are left.
        QCOMPARE(control<QLabel>("numOfColsPreview_label")->text(), QStringLiteral("2"));
        QCOMPARE(threshold->text(), QStringLiteral("13"));

        dialogs->messages.clear();
        threshold->selectAll();
        QTest::keyClicks(threshold, QStringLiteral("12a"));
        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        QCOMPARE(dialogs->messages, QStringList{"Only numbers allowed in this field."});
        QCOMPARE(threshold->text(), QStringLiteral("10"));
        // Applied with the default put back: ALB (12,5 in a) stays beside Sample and ID.
        QCOMPARE(output_model()->columnCount(), 2);  // the sample names are the fixed column
    }

    // The values' separator is the comma the conversion wrote; what the user
    // types is read as the user writes numbers (the C locale here: a point).
    // "tables from" fills the controls the program's layout names, and the
    // columns once the header is listed; the conversion follows.
    void a_program_chosen_fills_the_controls_and_chooses_the_columns() {
        write_file(study_path("dia/run_report.tsv"),
                   "File.Name\tRun\tProtein.Group\tPrecursor.Id\tPG.MaxLFQ\n"
                   "a.raw\tr1\tP1\tAAK2\t10.5\n"
                   "a.raw\tr1\tP1\tCCR3\t10.5\n"
                   "a.raw\tr1\tP2\tDDK2\t3\n"
                   "b.raw\tr2\tP1\tAAK2\t7\n");
        QComboBox* from = control<QComboBox>("tables_from");
        const int dia = from->findText(QStringLiteral("dia-report"));
        QVERIFY(dia > 0);
        from->setCurrentIndex(dia);
        emit from->activated(dia);
        QCOMPARE(control<QLineEdit>("PLGS_searchString")->text(), QStringLiteral("*report.tsv"));
        QVERIFY(control<QCheckBox>("use_diff_sep")->isChecked());
        QCOMPARE(control<QLineEdit>("diff_separator")->text(), QStringLiteral("\t"));
        QCOMPARE(control<QComboBox>("combine_repeats")->currentText(), QStringLiteral("first"));

        dialogs->folders.push_back(study_path("dia"));
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QStringList chosen;
        for (const QListWidgetItem* item : control<QListWidget>("CSV_Spalten")->selectedItems()) chosen << item->text();
        chosen.sort();
        QCOMPARE(chosen, (QStringList{"PG.MaxLFQ", "Protein.Group"}));
        QCOMPARE(control<QComboBox>("samples_column")->currentText(), QStringLiteral("Run"));
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        QCOMPARE(output_model()->rowCount(), 2);  // r1 and r2
        QCOMPARE(output_model()->data(output_model()->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("10,5"));
        QCOMPARE(output_model()->data(output_model()->index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("7"));

        // A later table without the layout's value column is refused, naming the layout.
        write_file(study_path("dia/zz_report.tsv"), "Run\tProtein.Group\tPG.Quantity\nr3\tP1\t5\n");
        dialogs->folders.push_back(study_path("dia"));
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        dialogs->messages.clear();
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        QCOMPARE(dialogs->messages.size(), 1);
        QVERIFY2(dialogs->messages.front().contains(QStringLiteral("zz_report.tsv: no column PG.MaxLFQ")) &&
                     dialogs->messages.front().endsWith(QString::fromUtf8(" \u2014 the layout dia-report expects it")),
                 qPrintable(dialogs->messages.front()));
        QCOMPARE(output_model()->rowCount(), 2);  // the previous matrix stays
    }

    // "samples from" enables the controls of its choice, and Start follows
    // what each needs: identifier and value, the sample column too, or the
    // identifier and a matching sample column.
    void samples_from_enables_the_controls_of_its_choice() {
        write_wide_table();
        QComboBox* from = control<QComboBox>("samples_from");
        QComboBox* samples = control<QComboBox>("samples_column");
        QLineEdit* pattern = control<QLineEdit>("sample_columns_pattern");
        QListWidget* columns = control<QListWidget>("CSV_Spalten");
        QPushButton* start = control<QPushButton>("startConv");
        QStringList modes;
        for (int i = 0; i < from->count(); ++i) modes << from->itemText(i);
        QCOMPARE(modes, (QStringList{"one table per sample", "a sample column", "sample columns"}));
        QCOMPARE(from->currentIndex(), 0);
        QVERIFY(!samples->isEnabled() && !pattern->isEnabled());

        const struct {
            int mode;
            bool column_enabled, pattern_enabled;
            int selected;  // of two clicks, the ones that stay selected
        } cases[] = {{0, false, false, 2}, {1, true, false, 2}, {2, false, true, 1}};
        for (const auto& c : cases) {
            columns->clearSelection();
            from->setCurrentIndex(c.mode);
            QCOMPARE(samples->isEnabled(), c.column_enabled);
            QCOMPARE(pattern->isEnabled(), c.pattern_enabled);
            QCOMPARE(control<QGroupBox>("item_order")->isEnabled(), c.mode != 2);
            click_item(columns, 0);
            click_item(columns, 2);
            QCOMPARE(selected_count(columns), c.selected);
        }
        // Wide tables: the last click is the identifier; Start waits for a sample column.
        QCOMPARE(columns->selectedItems().front()->text(), QStringLiteral("LFQ_intensity_A1"));
        click_item(columns, 0);
        QVERIFY(!start->isEnabled());
        QCOMPARE(shown_guides(), QStringList{"Image_CSV_Spalten1"});
        QTest::keyClicks(pattern, QStringLiteral("LFQ intensity *"));
        QVERIFY(start->isEnabled());
        QCOMPARE(shown_guides(), QStringList{"Image_Start_converting"});

        // Back to a value column: the identifier stays, the value is clicked.
        from->setCurrentIndex(1);
        QCOMPARE(selected_count(columns), 1);
        click_item(columns, 2);
        QVERIFY2(!start->isEnabled(), "a sample column is not chosen yet");
        samples->setCurrentIndex(samples->findText(QStringLiteral("Charge")));
        QVERIFY(start->isEnabled());
        // Choosing a column sets the mode; "one table per sample" empties it.
        from->setCurrentIndex(0);
        QCOMPARE(samples->currentIndex(), 0);
        QVERIFY(start->isEnabled());
        samples->setCurrentIndex(1);
        QCOMPARE(from->currentIndex(), 1);
    }

    // With "sample columns", Ctrl+Click adds or removes a column's exact
    // name as a pattern; the matching columns are marked, the identifiers not.
    void ctrl_click_picks_sample_columns_and_the_list_marks_the_matches() {
        write_wide_table();
        control<QComboBox>("samples_from")->setCurrentIndex(2);
        QListWidget* columns = control<QListWidget>("CSV_Spalten");
        QLineEdit* pattern = control<QLineEdit>("sample_columns_pattern");
        click_item(columns, 0);
        click_item(columns, 2, Qt::ControlModifier);
        QCOMPARE(pattern->text(), QStringLiteral("LFQ_intensity_A1"));
        QCOMPARE(marked_rows(columns), (std::vector<int>{2}));
        QCOMPARE(columns->item(2)->background().color(), QColor(205, 238, 205));
        QCOMPARE(columns->item(2)->toolTip(), QStringLiteral("sample LFQ_intensity_A1"));  // no star: the whole name
        QCOMPARE(selected_count(columns), 1);  // the identifier alone stays selected
        QVERIFY(columns->item(0)->isSelected());
        click_item(columns, 4, Qt::ControlModifier);
        QCOMPARE(pattern->text(), QStringLiteral("LFQ_intensity_A1 | LFQ_intensity_B2"));
        QCOMPARE(marked_rows(columns), (std::vector<int>{2, 4}));
        click_item(columns, 2, Qt::ControlModifier);
        QCOMPARE(pattern->text(), QStringLiteral("LFQ_intensity_B2"));
        QCOMPARE(marked_rows(columns), (std::vector<int>{4}));
        QVERIFY(columns->item(2)->toolTip().isEmpty());

        // Typed patterns mark as they change; the identifier and the second
        // identifier column are never samples.
        pattern->setText(QStringLiteral("LFQ intensity * | *e*"));
        QCOMPARE(marked_rows(columns), (std::vector<int>{1, 2, 3, 4}));  // Charge, Reverse by "*e*"
        QCOMPARE(columns->item(4)->toolTip(), QStringLiteral("sample B2"));
        control<QComboBox>("second_id_column")->setCurrentText(QStringLiteral("Charge"));
        QCOMPARE(marked_rows(columns), (std::vector<int>{2, 3, 4}));
        click_item(columns, 3);                                       // Reverse as the identifier
        QCOMPARE(marked_rows(columns), (std::vector<int>{0, 2, 4}));  // Protein_IDs has an "e"
        // Without "sample columns" nothing is marked, and Ctrl+Click selects again.
        control<QComboBox>("samples_from")->setCurrentIndex(0);
        QVERIFY(marked_rows(columns).empty());
        click_item(columns, 4, Qt::ControlModifier);
        QCOMPARE(selected_count(columns), 2);
        QCOMPARE(pattern->text(), QStringLiteral("LFQ intensity * | *e*"));
    }

    // A layout sets "samples from", the sample columns and the conditions as
    // it has them, and empties what it does not name.
    void a_layout_fills_the_wide_table_controls() {
        QComboBox* from = control<QComboBox>("tables_from");
        for (const tabulome::ProgramLayout& layout : tabulome::table_layouts()) {
            control<QComboBox>("samples_from")->setCurrentIndex(1);
            control<QLineEdit>("sample_columns_pattern")->setText(QStringLiteral("junk *"));
            control<QLineEdit>("record_conditions")->setText(QStringLiteral("junk = 1"));
            const int index = from->findText(QString::fromUtf8(layout.name.data(), layout.name.size()));
            from->setCurrentIndex(index);
            emit from->activated(index);
            tabulome::InputSettings expected;
            tabulome::apply_table_layout(layout, expected);
            const int mode = !expected.sample_columns.empty() ? 2 : expected.sample_column ? 1 : 0;
            QCOMPARE(control<QComboBox>("samples_from")->currentIndex(), mode);
            QCOMPARE(control<QLineEdit>("sample_columns_pattern")->text().toStdString(),
                     tabulome::bar_list_text(expected.sample_columns));
            QCOMPARE(control<QLineEdit>("record_conditions")->text().toStdString(),
                     tabulome::bar_list_text(expected.conditions));
            QCOMPARE(control<QLineEdit>("sample_columns_pattern")->isEnabled(), mode == 2);
        }
    }

    // Each condition is read as Start is clicked: a malformed one is told,
    // named, and nothing is converted.
    void a_malformed_condition_is_refused_with_a_message() {
        const struct {
            const char* conditions;
            const char* told;
        } cases[] = {
            {"protein.name != x | protein.name",
             "\"keep records where\": \"protein.name\" has no operator; write COLUMN OP VALUE, OP one of =, !=, <, "
             "<=, >, >="},
            {"protein.fmolOnColumn > 1,5", "\"protein.fmolOnColumn > 1,5\""},
            {"= 2", "\"= 2\""},
        };
        search_and_choose_columns();
        for (const auto& c : cases) {
            control<QLineEdit>("record_conditions")->setText(QString::fromUtf8(c.conditions));
            dialogs->messages.clear();
            QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
            QCOMPARE(dialogs->messages.size(), 1);
            QVERIFY2(dialogs->messages.front().startsWith(QStringLiteral("\"keep records where\": ")) &&
                         dialogs->messages.front().contains(QString::fromUtf8(c.told)),
                     qPrintable(dialogs->messages.front()));
            QCOMPARE(window->page_position(), 0);
            QCOMPARE(output_model()->rowCount(), 0);
            QVERIFY(control<QPushButton>("startConv")->isEnabled());
        }
    }

    void the_fields_read_numbers_as_the_user_writes_them() {
        search_and_choose_columns();
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        dialogs->messages.clear();
        QLineEdit* threshold = control<QLineEdit>("threshold");
        threshold->selectAll();
        QTest::keyClicks(threshold, QStringLiteral("12.5"));
        QTest::qWait(3 * testing::kTestSettleMilliseconds);
        QCOMPARE(threshold->text(), QStringLiteral("12.5"));
        QVERIFY(dialogs->messages.isEmpty());
        threshold->selectAll();
        QTest::keyClicks(threshold, QStringLiteral("12,5"));
        QTRY_COMPARE_WITH_TIMEOUT(threshold->text(), QStringLiteral("10"), 3000);
        QCOMPARE(dialogs->messages, QStringList{"Only numbers allowed in this field."});
    }

    void a_point_or_a_comma_as_decimal_separator_reads_the_same_numbers() {
        // d failed with -0.5, which the conversion writes as "-0,5".
        write_file(study_path("A/B/d_final_protein.csv"), QByteArray(kHeader) + "1,ALB,-0.5\r\n2,Keratin,0.5\r\n");
        QComboBox* separator = control<QComboBox>("Decimal_separator");
        QCOMPARE(separator->currentText(), QStringLiteral(","));
        search_and_choose_columns();
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        // Under the comma d goes as failed, as b does; of a, empty and c
        // only ALB reaches 10 (12,5 in a): Sample, ID and ALB are left.
        QCOMPARE(output_model()->rowCount(), 3);
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QCOMPARE(control<QLabel>("numOfColsPreview_label")->text(), QStringLiteral("3"));

        // The tables write points: read with the point they are the same
        // numbers, in the matrix with commas, and every step reads them so.
        // Converted again, d goes as before, and the filter keeps ALB alone.
        separator->setCurrentIndex(separator->findText(QStringLiteral(".")));
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        QCOMPARE(output_model()->rowCount(), 3);
        QCOMPARE(output_model()->data(output_model()->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("12,5"));
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QCOMPARE(control<QLabel>("numOfColsPreview_label")->text(), QStringLiteral("3"));
    }

    void a_header_below_a_preamble_is_listed_and_read_from_its_line() {
        // Two lines of preamble, the second with as many fields as a record.
        const QByteArray preamble = "Exported 2026-01-05\r\nInstrument,QTOF 2,serial 7\r\n";
        write_file(study_path("P/p1_final_protein.csv"), preamble + kHeader + "1,ALB,12.5\r\n2,MYG,3\r\n");
        write_file(study_path("P/p2_final_protein.csv"), preamble + kHeader + "1,MYG,4\r\n");
        dialogs->folders.push_back(study_path("P"));
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QListWidget* columns = control<QListWidget>("CSV_Spalten");
        // Line 1 is one name: its space became "_".
        QCOMPARE(item_texts(columns).first(), QStringLiteral("Exported_2026-01-05"));

        control<QSpinBox>("Header_line")->setValue(3);
        QCOMPARE(item_texts(columns), (QStringList{"protein.Entry", "protein.name", "protein.fmolOnColumn"}));
        click_item(columns, 1);
        click_item(columns, 2);
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        QCOMPARE(output_model()->rowCount(), 2);
        QCOMPARE(output_model()->columnCount(), 3);  // ID, ALB, MYG: no preamble text among them
        QCOMPARE(output_model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("ALB"));
        QCOMPARE(output_model()->data(output_model()->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("12,5"));
        QCOMPARE(output_model()->data(output_model()->index(1, 2), Qt::DisplayRole).toString(), QStringLiteral("4"));
    }

    void quantification_errors_can_stay_or_go_without_messages() {
        // Its first identifier, ALB, has no value: it goes, and that is always told.
        write_file(study_path("A/B/d_final_protein.csv"), QByteArray(kHeader) + "1,ALB\r\n2,Keratin,4\r\n");
        search_and_choose_columns();
        control<QCheckBox>("no_quant_error_mess")->setChecked(true);
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        QCOMPARE(dialogs->messages,
                 (QStringList{"File empty_final_protein.csv is empty.",
                              "Sample d_final_protein.csv removed: no value in the first identifier column"}));
        QCOMPARE(output_model()->rowCount(), 3);

        dialogs->messages.clear();
        control<QCheckBox>("delete_quant_error")->setChecked(false);
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        QCOMPARE(output_model()->rowCount(), 5);  // the faulty sample and the one without ALB stay
    }

    void a_table_that_cannot_be_read_leaves_the_window_usable() {
        search_and_choose_columns();
        write_file(study_path("A/B/b_final_protein.csv"), QByteArray("x\0y", 3));
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        QCOMPARE(dialogs->messages.size(), 2);  // the empty file, then the failure
        QVERIFY(dialogs->messages.back().contains(QStringLiteral("b_final_protein.csv")));
        QVERIFY(control<QPushButton>("startConv")->isEnabled());
        QCOMPARE(control<QPushButton>("startConv")->text(), QStringLiteral("Start converting"));
        QVERIFY2(!control<QCheckBox>("use_threshold")->isEnabled(), "no matrix yet: the filters stay greyed");
        QCOMPARE(window->page_position(), 0);
        QCOMPARE(control<QProgressBar>("ProgressBar_converting")->value(), 0);  // not left half full
    }

    void a_guide_stands_on_the_one_usable_control_to_use_next() {
        // Each guide and the control it surrounds.
        const std::map<QString, QString> guided = {{"Image_openPLGS", "openPLGS"},
                                                   {"Image_search_string", "PLGS_searchString"},
                                                   {"Image_CSV_Spalten1", "CSV_Spalten"},
                                                   {"Image_Start_converting", "startConv"},
                                                   {"Image_Filter_operations", "use_threshold"},
                                                   {"Image_Export_Preview", "Export_button"},
                                                   {"Image_Apply_changes", "Apply_changes"}};
        QStringList on_greyed;  // guides seen on a greyed control
        int looked = 0;
        const auto look = [&] {
            ++looked;
            const QStringList shown = shown_guides();
            if (shown.size() > 1) on_greyed << shown.join(QLatin1Char('+'));
            for (const QString& frame : shown)
                if (!control<QWidget>(qPrintable(guided.at(frame)))->isEnabled()) on_greyed << frame;
        };
        look();
        search_and_choose_columns();
        QCOMPARE(shown_guides(), QStringList{"Image_Start_converting"});
        // The conversion's messages come while it runs, everything greyed.
        dialogs->on_message = look;
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        dialogs->on_message = nullptr;
        QVERIFY(looked > 1);
        look();
        QCOMPARE(shown_guides(), QStringList{"Image_Filter_operations"});
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QCOMPARE(shown_guides(), QStringList{"Image_Apply_changes"});
        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        QCOMPARE(shown_guides(), QStringList{"Image_Export_Preview"});
        QVERIFY2(on_greyed.isEmpty(), qPrintable(on_greyed.join(QLatin1Char(' '))));

        // Off, no frame and no arrow shows; on again, the guide comes back.
        QTest::mouseClick(control<QPushButton>("upButton"), Qt::LeftButton);
        dialogs->folders.push_back(study->path());
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QCOMPARE(shown_guides(), QStringList{"Image_CSV_Spalten1"});
        QVERIFY(control<MarkerLabel>("Image_CSV_Spalten2")->isVisibleTo(window.get()));
        QTest::mouseClick(control<QCheckBox>("Beginner_mode"), Qt::LeftButton);
        QCOMPARE(shown_guides(), QStringList{});
        for (const char* marker : {"Image_CSV_Spalten2", "Image_CSV_Spalten3"})
            QVERIFY2(!control<MarkerLabel>(marker)->isVisibleTo(window.get()), marker);
        QTest::mouseClick(control<QCheckBox>("Beginner_mode"), Qt::LeftButton);
        QCOMPARE(shown_guides(), QStringList{"Image_CSV_Spalten1"});
        QVERIFY(control<MarkerLabel>("Image_CSV_Spalten3")->isVisibleTo(window.get()));
    }

    void beginner_mode_help_and_debug_mode() {
        QTest::mouseClick(control<QCheckBox>("Beginner_mode"), Qt::LeftButton);
        QCOMPARE(style->wake_up_delay(), 1000);
        QTest::mouseClick(control<QCheckBox>("Beginner_mode"), Qt::LeftButton);
        QCOMPARE(style->wake_up_delay(), 0);

        QTest::mouseClick(control<QPushButton>("HelpBtn1"), Qt::LeftButton);
        QVERIFY(control<QPlainTextEdit>("HelpTXT1")->isVisibleTo(window.get()) &&
                control<QPushButton>("CloseHelp1")->isVisibleTo(window.get()));
        QVERIFY(control<QPlainTextEdit>("HelpTXT1")->toPlainText().startsWith(QStringLiteral("Help (part I)\n")));
        QTest::mouseClick(control<QPushButton>("CloseHelp1"), Qt::LeftButton);
        QVERIFY(!control<QPlainTextEdit>("HelpTXT1")->isVisibleTo(window.get()) &&
                !control<QPushButton>("CloseHelp1")->isVisibleTo(window.get()));
        QTest::mouseClick(control<QPushButton>("HelpBtn2"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>("HelpBtn2"), Qt::LeftButton);
        QVERIFY(!control<QPlainTextEdit>("HelpTXT2")->isVisibleTo(window.get()));
        const QStringList lines = control<QPlainTextEdit>("HelpTXT2")->toPlainText().split(QLatin1Char('\n'));
        qsizetype last = -1;
        for (const char* heading :
             {"Help (part II)", "Filter operations", "Absolute threshold", "Replication threshold",
              "Merging of identical columns", "Output preview", "Trim sample header / Trim column header",
              "Export preview", "Status bar", "Overview"}) {
            const qsizetype at = lines.indexOf(QString::fromLatin1(heading));
            QVERIFY2(at > last, heading);
            last = at;
        }

        // d in the search field does nothing; d on the button switches debug mode on.
        QTest::keyClick(control<QLineEdit>("PLGS_searchString"), Qt::Key_D);
        QVERIFY(dialogs->messages.isEmpty());
        control<QPushButton>("openPLGS")->setFocus();
        QTest::keyClick(control<QPushButton>("openPLGS"), Qt::Key_D);
        QCOMPARE(dialogs->messages, QStringList{"Debug Mode On"});
        QVERIFY(control<QPlainTextEdit>("Ausgabe")->isVisibleTo(window.get()) &&
                control<QTableView>("buffer_grid")->isVisibleTo(window.get()) &&
                control<QTableView>("backup_grid")->isVisibleTo(window.get()));
        QCOMPARE(control<QPlainTextEdit>("Ausgabe")->toPlainText(), QStringLiteral("Ausgabe"));
        QTest::mouseDClick(window->findChild<QWidget*>(QStringLiteral("form_content")), Qt::LeftButton, Qt::NoModifier,
                           QPoint(650, 100));
        QCOMPARE(dialogs->messages.back(), QStringLiteral("0"));
        QTest::keyClick(control<QPlainTextEdit>("Ausgabe"), Qt::Key_D, Qt::ShiftModifier);
        QCOMPARE(dialogs->messages.back(), QStringLiteral("Debug Mode Off"));
        QVERIFY(!control<QPlainTextEdit>("Ausgabe")->isVisibleTo(window.get()));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
