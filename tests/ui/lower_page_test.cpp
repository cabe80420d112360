// The lower page driven as a user drives it, on the offscreen platform:
// filters on and off, applying and resetting, replicate groups, the group
// column, trimming, the exports, the preview's colours, hover and scrolling.

#include <algorithm>
#include <cerrno>
#include <functional>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "excel_readback.h"
#include "fake_dialogs.h"
#include "output/atomic_file.h"
#include "parquet_writer.h"
#include "ui/export_panel.h"
#include "ui/grid_model.h"
#include "ui/group_column_model.h"
#include "ui/guide_frame.h"
#include "ui/main_window.h"
#include "ui/preview_painting.h"
#include "ui/tooltip_style.h"
#include "ui/up_down.h"
#include "window_fixture.h"

using namespace tabulome::ui;
using tabulome::ui::testing::FakeDialogs;

namespace {

using testing::kHeader;
using testing::write_file;

using testing::read_file;

// A disk with no room left: every write fails as a full one does.
ssize_t write_to_full_disk(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// What the window shows while a workbook is being written, seen from its
// first write.
QWidget* g_window_being_saved = nullptr;
QString g_status_while_saving;
bool g_export_enabled_while_saving = true;
ssize_t write_and_look_at_the_window(int fd, const void* data, std::size_t size) {
    if (g_window_being_saved) {
        g_status_while_saving = g_window_being_saved->findChild<QLabel*>(QStringLiteral("operation"))->text();
        g_export_enabled_while_saving =
            g_window_being_saved->findChild<QPushButton*>(QStringLiteral("Export_button"))->isEnabled();
        g_window_being_saved = nullptr;
    }
    return ::write(fd, data, size);
}

// A close of the window, as the window system delivers it, asked for at the
// export's first write.
QWidget* g_window_to_close = nullptr;
ssize_t write_and_close_the_window(int fd, const void* data, std::size_t size) {
    if (g_window_to_close) {
        QMetaObject::invokeMethod(g_window_to_close, &QWidget::close, Qt::QueuedConnection);
        g_window_to_close = nullptr;
    }
    return ::write(fd, data, size);
}

}  // namespace

// Records a label's text each time it is painted while `when` holds.
class PaintedTexts : public QObject {
public:
    PaintedTexts(QLabel* label, std::function<bool()> when) : label_(label), when_(std::move(when)) {
        label_->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && when_()) texts << label_->text();
        return false;
    }
    QStringList texts;

private:
    QLabel* label_;
    std::function<bool()> when_;
};

class LowerPageTest : public testing::WindowTest {
    Q_OBJECT

private:
    QStringList headers() const {
        QStringList texts;
        for (int c = 0; c < output_model()->columnCount(); ++c)
            texts << output_model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return texts;
    }
    QStringList sample_names() const {
        QStringList texts;
        for (int r = 0; r < output_model()->rowCount(); ++r)
            texts << output_model()->headerData(r, Qt::Vertical, Qt::DisplayRole).toString();
        return texts;
    }
    QStringList group_cells() const {
        QStringList texts;
        for (int r = 0; r < group_model()->rowCount(); ++r)
            texts << group_model()->data(group_model()->index(r, 0), Qt::DisplayRole).toString();
        return texts;
    }
    QVariant header_colour(int grid_column) const {
        return output_model()->headerData(grid_column - 1, Qt::Horizontal, Qt::BackgroundRole);
    }
    QVariant sample_colour(int grid_row) const {
        return output_model()->headerData(grid_row - 1, Qt::Vertical, Qt::BackgroundRole);
    }
    // Clicks the up (times > 0) or down arrow of a counter.
    void click_updown(UpDown* updown, int times) {
        QStyleOptionSpinBox option;
        option.initFrom(updown);
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        option.buttonSymbols = updown->buttonSymbols();
        const QRect arrow = updown->style()->subControlRect(
            QStyle::CC_SpinBox, &option, times > 0 ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, updown);
        for (int i = 0; i < std::abs(times); ++i)
            QTest::mouseClick(updown, Qt::LeftButton, Qt::NoModifier, arrow.center());
    }

private slots:
    void init() {
        start_window();
        write_replicate_study();
        convert(path(QStringLiteral("study")));
    }

    void cleanup() { stop_window(); }

    // Long tables, each record naming its run: the column chosen under
    // "samples in column" makes a row of each run.
    void tables_holding_many_samples_give_a_row_per_sample() {
        write_file(path(QStringLiteral("long/t1_final_protein.csv")),
                   "run,protein,amount\nA,P1,1.5\nA,p1,2\nB,P2,3\n,P3,4\nB,P1,-1\n");
        write_file(path(QStringLiteral("long/t2_final_protein.csv")), "run,protein,amount\nC,P3,7\nA,P3,8\n");
        dialogs->folders.push_back(path(QStringLiteral("long")));
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QComboBox* samples = control<QComboBox>("samples_column");
        QStringList choices;
        for (int i = 0; i < samples->count(); ++i) choices << samples->itemText(i);
        QCOMPARE(choices, (QStringList{"", "run", "protein", "amount"}));
        QCOMPARE(samples->currentIndex(), 0);
        for (int row : {1, 2}) {
            QListWidget* columns = control<QListWidget>("CSV_Spalten");
            QTest::mouseClick(columns->viewport(), Qt::LeftButton, Qt::NoModifier,
                              columns->visualItemRect(columns->item(row)).center());
        }
        control<QCheckBox>("delete_quant_error")->setChecked(false);

        // The value column cannot name the samples: nothing is converted.
        samples->setCurrentIndex(3);
        dialogs->messages.clear();
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        QCOMPARE(dialogs->messages, QStringList{"The column of the values cannot also name the samples."});
        QCOMPARE(sample_names().size(), 4);  // still the study converted before

        samples->setCurrentIndex(1);
        dialogs->messages.clear();
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        QCOMPARE(sample_names(), (QStringList{"A", "B", "C"}));
        QCOMPARE(headers(), (QStringList{"ID", "P1", "P2", "P3"}));
        QCOMPARE(output_model()->data(output_model()->index(0, 3), Qt::DisplayRole).toString(), QStringLiteral("8"));
        QCOMPARE(dialogs->messages.size(), 1);
        QVERIFY2(
            dialogs->messages[0].contains(QStringLiteral("t1_final_protein.csv: 1 record without a sample skipped")),
            qPrintable(dialogs->messages[0]));
    }

    // A wide table, a column per sample, with a second identifier column:
    // the window's matrix and export are what the copied command writes.
    void a_wide_table_converts_as_its_copied_command_does() {
        write_file(path(QStringLiteral("wide/w_final_protein.csv")),
                   "Protein IDs,Charge,LFQ intensity A1,Score,LFQ intensity B2\r\n"
                   "P1,2,1.5,9,3\r\nP1,3,2,9,4\r\nP2,2,5,9,-6\r\n");
        control<QComboBox>("samples_from")->setCurrentIndex(2);
        dialogs->folders.push_back(path(QStringLiteral("wide")));
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QListWidget* columns = control<QListWidget>("CSV_Spalten");
        QTest::mouseClick(columns->viewport(), Qt::LeftButton, Qt::NoModifier,
                          columns->visualItemRect(columns->item(0)).center());
        QTest::keyClicks(control<QLineEdit>("sample_columns_pattern"), QStringLiteral("LFQ intensity *"));
        control<QComboBox>("second_id_column")->setCurrentText(QStringLiteral("Charge"));
        control<QCheckBox>("delete_quant_error")->setChecked(false);
        QVERIFY(control<QPushButton>("startConv")->isEnabled());
        dialogs->messages.clear();
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        QCOMPARE(sample_names(), (QStringList{"A1", "B2"}));
        QVERIFY2(dialogs->messages.isEmpty(), qPrintable(dialogs->messages.join(QLatin1Char('\n'))));
        QCOMPARE(headers(), (QStringList{"ID", "P1/2", "P1/3", "P2/2"}));

        const QString file = path(QStringLiteral("out/wide.csv"));
        QDir().mkpath(path(QStringLiteral("out")));
        control<QRadioButton>("save_as_csv")->setChecked(true);
        dialogs->save_paths.push_back(file);
        QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
        QCOMPARE(read_file(file), QByteArray("Sample;ID;P1/2;P1/3;P2/2;\r\nA1;1;1,5;2;5;\r\nB2;2;3;4;-6;\r\n"));
        QTest::mouseClick(control<QPushButton>("Copy_command"), Qt::LeftButton);
        const QString command = QGuiApplication::clipboard()->text();
        QVERIFY2(command.contains(QStringLiteral(" --id Protein_IDs --id Charge ")) &&
                     command.contains(QStringLiteral(" --sample-columns 'LFQ intensity *' ")) &&
                     !command.contains(QStringLiteral("--value")),
                 qPrintable(command));
        testing::expect_command_writes_the_same(command, file);
    }

    // "keep records where": records failing a condition are left out, told
    // once per table and condition, and the copied command does the same.
    void record_conditions_leave_records_out_as_the_copied_command_does() {
        write_file(path(QStringLiteral("kept/s1_final_protein.csv")),
                   QByteArray(kHeader) + "1,P1,1\r\n2,REV_P2,2\r\n3,P3,0.5\r\n");
        write_file(path(QStringLiteral("kept/s2_final_protein.csv")), QByteArray(kHeader) + "1,P1,3\r\n2,P3,4\r\n");
        control<QLineEdit>("record_conditions")
            ->setText(QStringLiteral("protein.name != REV_P2 | protein.fmolOnColumn >= 1"));
        convert_collecting_messages(path(QStringLiteral("kept")));
        // s1 loses REV_P2 and P3 (0.5), one record by each condition.
        QCOMPARE(headers(), (QStringList{"ID", "P1", "P3"}));
        QCOMPARE(output_model()->data(output_model()->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("0"));
        QCOMPARE(output_model()->data(output_model()->index(1, 2), Qt::DisplayRole).toString(), QStringLiteral("4"));
        const QString told = dialogs->messages.join(QLatin1Char('\n'));
        QVERIFY2(told.contains(QStringLiteral("s1_final_protein.csv: 1 record")) &&
                     told.contains(QStringLiteral("left out by protein.name != REV_P2")) &&
                     told.contains(QStringLiteral("left out by protein.fmolOnColumn >= 1")) &&
                     !told.contains(QStringLiteral("s2_final_protein.csv")),
                 qPrintable(told));

        const QString file = path(QStringLiteral("out/kept.csv"));
        QDir().mkpath(path(QStringLiteral("out")));
        control<QRadioButton>("save_as_csv")->setChecked(true);
        dialogs->save_paths.push_back(file);
        QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>("Copy_command"), Qt::LeftButton);
        const QString command = QGuiApplication::clipboard()->text();
        QVERIFY2(
            command.contains(QStringLiteral(" --where 'protein.name != REV_P2' --where 'protein.fmolOnColumn >= 1' ")),
            qPrintable(command));
        testing::expect_command_writes_the_same(command, file);
    }

    // A Parquet report, found by its pattern whatever its name: its columns
    // are listed, and a damaged one is refused keeping the matrix before.
    void a_parquet_report_lists_its_columns_and_converts() {
        const std::string bytes = tabulome::testing::string_table_file(
            {"Run", "Protein Group", "PG.MaxLFQ"}, {{"A", "P1", "1.5"}, {"B", "P 2", "2"}, {"A", "P3", "3"}}, 2);
        write_file(path(QStringLiteral("pq/report.dat")), QByteArray::fromStdString(bytes));
        control<QLineEdit>("PLGS_searchString")->setText(QStringLiteral("report.*"));
        dialogs->folders.push_back(path(QStringLiteral("pq")));
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        QListWidget* columns = control<QListWidget>("CSV_Spalten");
        QStringList listed;
        for (int i = 0; i < columns->count(); ++i) listed << columns->item(i)->text();
        QCOMPARE(listed, (QStringList{"Run", "Protein_Group", "PG.MaxLFQ"}));
        QComboBox* samples = control<QComboBox>("samples_column");
        QCOMPARE(samples->count(), 4);
        QCOMPARE(samples->itemText(1), QStringLiteral("Run"));
        for (int row : {1, 2})
            QTest::mouseClick(columns->viewport(), Qt::LeftButton, Qt::NoModifier,
                              columns->visualItemRect(columns->item(row)).center());
        samples->setCurrentIndex(1);
        control<QCheckBox>("delete_quant_error")->setChecked(false);
        dialogs->messages.clear();
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        QCOMPARE(sample_names(), (QStringList{"A", "B"}));
        QCOMPARE(headers(), (QStringList{"ID", "P1", "P_2", "P3"}));
        QCOMPARE(output_model()->data(output_model()->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("1,5"));
        QVERIFY(dialogs->messages.isEmpty());

        write_file(path(QStringLiteral("pq/report.dat")),
                   QByteArray::fromStdString(bytes.substr(0, bytes.size() / 2) + "PAR1"));
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
        QVERIFY(!dialogs->messages.isEmpty());
        QVERIFY2(dialogs->messages.back().contains(path(QStringLiteral("pq/report.dat"))),
                 qPrintable(dialogs->messages.back()));
        QCOMPARE(sample_names(), (QStringList{"A", "B"}));  // the matrix before stays
    }

    void a_doomed_header_keeps_its_text_in_place() {
        // The box of the text's pixels in column C's header, as painted.
        QHeaderView* columns = control<QTableView>("output_list")->horizontalHeader();
        const int section = 3;
        const QRect rect(columns->sectionViewportPosition(section), 0, columns->sectionSize(section),
                         columns->height());
        const auto text_box = [&](bool on_red) {
            const QImage image = columns->viewport()->grab(rect).toImage();
            QRect box;
            for (int y = 3; y < image.height() - 3; ++y)
                for (int x = 3; x < image.width() - 3; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (on_red ? c.red() < 200 || c.green() > 60 : c.lightness() < 110) box |= QRect(x, y, 1, 1);
                }
            return box;
        };
        const QRect plain = text_box(false);
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QCOMPARE(header_colour(4), QVariant(QColor(255, 0, 0)));
        const QRect marked = text_box(true);
        QVERIFY(!plain.isEmpty() && !marked.isEmpty());
        QVERIFY2(std::abs(plain.center().x() - marked.center().x()) <= 1 &&
                     std::abs(plain.center().y() - marked.center().y()) <= 1,
                 qPrintable(QStringLiteral("unmarked text at %1,%2, marked at %3,%4")
                                .arg(plain.center().x())
                                .arg(plain.center().y())
                                .arg(marked.center().x())
                                .arg(marked.center().y())));
    }

    void filters_mark_red_apply_twice_and_reset() {
        QCOMPARE(headers(), (QStringList{"ID", "A", "B", "C", "D"}));
        // Four identifiers and the Sample and ID columns, as the label says, whole.
        QCOMPARE(control<QLabel>("NumOfColsLabel")->text(), QStringLiteral("6"));
        const QLabel* what = control<QLabel>("Label4");
        QCOMPARE(what->text(), QStringLiteral("columns incl. Sample and ID"));
        QVERIFY(what->fontMetrics().horizontalAdvance(what->text()) <= what->contentsRect().width());
        // 10 for at least 20 % of four samples: three may lie below; C (1, 1, 1, 1) goes.
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QCOMPARE(header_colour(4), QVariant(QColor(255, 0, 0)));
        QVERIFY(!header_colour(2).isValid() && !header_colour(5).isValid());
        QCOMPARE(control<QLabel>("numOfColsPreview_label")->text(), QStringLiteral("5"));
        QVERIFY(control<QPushButton>("Apply_changes")->isEnabled() && control<QPushButton>("Reset_all")->isEnabled());
        // Unchecking removes the marks at once.
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QVERIFY(!header_colour(4).isValid());
        QCOMPARE(control<QLabel>("numOfColsPreview_label")->text(), QStringLiteral("6"));
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);

        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        QCOMPARE(headers(), (QStringList{"ID", "A", "B", "D"}));
        QCOMPARE(control<QLabel>("NumOfColsLabel")->text(), QStringLiteral("5"));
        QVERIFY(!control<QCheckBox>("use_threshold")->isChecked());
        QVERIFY(!control<QPushButton>("Apply_changes")->isEnabled() && control<QPushButton>("Reset_all")->isEnabled());
        QVERIFY(!control<GuideFrame>("Image_Apply_changes")->isVisibleTo(window.get()));
        QVERIFY(control<GuideFrame>("Image_Export_Preview")->isVisibleTo(window.get()));
        QVERIFY(!header_colour(4).isValid());  // after applying, nothing is red

        // Merging on the reduced matrix: B repeats A.
        QTest::mouseClick(control<QCheckBox>("merge_homologous"), Qt::LeftButton);
        QCOMPARE(header_colour(3), QVariant(QColor(255, 0, 0)));
        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        QCOMPARE(headers(), (QStringList{"ID", QStringLiteral("A«!»B"), "D"}));
        QCOMPARE(control<QLabel>("NumOfColsLabel")->text(), QStringLiteral("4"));

        QTest::mouseClick(control<QPushButton>("Reset_all"), Qt::LeftButton);
        QCOMPARE(headers(), (QStringList{"ID", "A", "B", "C", "D"}));
        QCOMPARE(control<QLabel>("NumOfColsLabel")->text(), QStringLiteral("6"));
        QCOMPARE(control<QLabel>("numOfColsPreview_label")->text(), QStringLiteral("6"));
        QVERIFY(!control<QCheckBox>("merge_homologous")->isChecked());
    }

    void a_new_conversion_shows_the_preview_from_its_start() {
        // Forty identifiers in forty samples: the preview scrolls both ways.
        for (int sample = 0; sample < 40; ++sample) {
            QByteArray table = testing::kHeader;
            for (int p = 0; p < 40; ++p) table += QByteArray::number(p) + ",P" + QByteArray::number(p) + ",5\r\n";
            write_file(path(QStringLiteral("wide/s%1_final_protein.csv").arg(sample)), table);
        }
        convert(path(QStringLiteral("wide")));
        QTableView* preview = control<QTableView>("output_list");
        QScrollBar* across = preview->horizontalScrollBar();
        QVERIFY(across->maximum() > 0 && preview->verticalScrollBar()->maximum() > 0);
        across->setValue(across->maximum());
        control<QScrollBar>("MainScrollBar")->setValue(control<QScrollBar>("MainScrollBar")->maximum());
        QVERIFY(preview->verticalScrollBar()->value() > 0);
        convert(path(QStringLiteral("wide")));
        QCOMPARE(across->value(), 0);
        QCOMPARE(preview->verticalScrollBar()->value(), 0);
        QCOMPARE(control<QScrollBar>("MainScrollBar")->value(), 1);
    }

    void long_header_names_are_cut_with_an_ellipsis_and_the_title_comes_back_whole() {
        const QByteArray name = "A_very_long_identifier_name_that_no_column_of_the_preview_is_wide_enough_for";
        write_file(path(QStringLiteral("long/a_final_protein.csv")),
                   QByteArray(testing::kHeader) + "1," + name + ",5\r\n");
        convert(path(QStringLiteral("long")));
        auto* columns = static_cast<PreviewHeader*>(control<QTableView>("output_list")->horizontalHeader());
        const int section = 1;  // the ID column is 0
        QCOMPARE(output_model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toByteArray(), name);
        const QString shown = columns->shown_text(section);
        QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() > 3, qPrintable(shown));
        QVERIFY(name.startsWith(shown.chopped(1).toUtf8()));
        QVERIFY(columns->fontMetrics().horizontalAdvance(shown) <= columns->sectionSize(section));

        // Hovering names it whole in the title; leaving gives the title back, year and all.
        const QPoint centre(columns->sectionViewportPosition(section) + columns->sectionSize(section) / 2,
                            columns->height() / 2);
        QMouseEvent move(QEvent::MouseMove, centre, columns->viewport()->mapToGlobal(centre), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(columns->viewport(), &move);
        QCOMPARE(window->windowTitle(), QString::fromUtf8(name));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(columns->viewport(), &leave);
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Tabulome v1.0 ") + QString::number(QDate::currentDate().year()));
    }

    void sample_names_on_group_colours_are_written_to_read() {
        // Group 1 is pure blue (10, 10, 246): its names must not be black.
        QTest::mouseClick(control<QCheckBox>("use_ReplThresh"), Qt::LeftButton);
        QCOMPARE(sample_colour(1), QVariant(QColor(10, 10, 246)));
        QHeaderView* rows = control<QTableView>("output_list")->verticalHeader();
        const QImage image = rows->viewport()->grab().toImage();
        const int top = rows->sectionViewportPosition(0);
        int dark = 0;
        int light = 0;
        for (int y = top; y < top + rows->sectionSize(0); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::max({pixel.red(), pixel.green(), pixel.blue()}) < 80) ++dark;
                if (std::min({pixel.red(), pixel.green(), pixel.blue()}) > 200) ++light;
            }
        QCOMPARE(dark, 0);
        QVERIFY(light > 20);  // the name, in white
    }

    void the_feature_example_stays_clear_of_the_other_filter_controls() {
        QTest::mouseClick(control<QCheckBox>("use_ReplThresh"), Qt::LeftButton);
        // A long feature selected with the mouse: the whole name.
        QLineEdit* feature = control<QLineEdit>("replicate_ident_select");
        feature->setSelection(0, 23);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), feature->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(feature, &release);
        QLabel* example = control<QLabel>("Label9");
        QTRY_COMPARE(example->text(), QStringLiteral("Example: s_1r1_final_protein.csv"));
        QWidget* panel = control<QWidget>("Panel1");
        const auto place = [panel](QWidget* w) { return QRect(w->mapTo(panel, QPoint(0, 0)), w->size()); };
        QVERIFY(example->fontMetrics().horizontalAdvance(example->text()) <= example->width());
        QVERIFY(panel->rect().contains(place(example)));
        for (const char* name : {"RadioGroup1", "rep_thresh_UsePercent", "replicate_percOFreps",
                                 "rep_thresh_UseAbsolut", "replicate_numberOFreps", "Label15", "replicate_ident_select",
                                 "Label10", "repl_auto_selection", "merge_homologous", "Apply_changes", "Reset_all"})
            QVERIFY2(!place(example).intersects(place(control<QWidget>(name))), name);
    }

    void replicate_groups_automatic_and_by_selection() {
        QVERIFY(!control<QTableView>("Replicate_groups")->isEnabled());
        QTest::mouseClick(control<QCheckBox>("use_ReplThresh"), Qt::LeftButton);
        QVERIFY(control<QTableView>("Replicate_groups")->isEnabled());
        QCOMPARE(group_cells(), (QStringList{"1", "1", "2", "2", ""}));
        QCOMPARE(control<QLabel>("Label9")->text(), QStringLiteral("Example: 1"));
        // Five replicate entries: base 2; group 1 is (10, 10, 246), group 2 (10, 10, 10).
        QCOMPARE(sample_colour(1), QVariant(QColor(10, 10, 246)));
        QCOMPARE(sample_colour(2), QVariant(QColor(10, 10, 246)));
        QCOMPARE(sample_colour(3), QVariant(QColor(10, 10, 10)));
        // 66 % of two is one member above 10: only C (1 everywhere) goes.
        QCOMPARE(header_colour(4), QVariant(QColor(255, 0, 0)));
        QCOMPARE(control<QLabel>("numOfColsPreview_label")->text(), QStringLiteral("5"));

        // The replicate number instead, chosen with the mouse.
        control<QLineEdit>("replicate_ident_select")->setSelection(4, 1);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5),
                            control<QLineEdit>("replicate_ident_select")->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(control<QLineEdit>("replicate_ident_select"), &release);
        QTRY_COMPARE(group_cells(), (QStringList{"1", "2", "1", "2", ""}));
        QVERIFY(!control<QCheckBox>("repl_auto_selection")->isChecked());
        QCOMPARE(control<QLineEdit>("replicate_ident_select")->selectedText(), QStringLiteral("1"));
        QCOMPARE(sample_colour(2), QVariant(QColor(10, 10, 10)));

        // The hint table follows the percentage; 50 % of 3 is 2 members.
        control<QLineEdit>("replicate_percOFreps")->selectAll();
        QTest::keyClicks(control<QLineEdit>("replicate_percOFreps"), QStringLiteral("50"));
        QVERIFY(
            control<QLineEdit>("replicate_percOFreps")->toolTip().startsWith(QStringLiteral("# of techn.    50%\n")));
        QVERIFY(
            control<QLineEdit>("replicate_percOFreps")->toolTip().contains(QStringLiteral("  3           l      2  ")));

        // Auto selection back on selects the condition again.
        QTest::mouseClick(control<QCheckBox>("repl_auto_selection"), Qt::LeftButton);
        QCOMPARE(group_cells(), (QStringList{"1", "1", "2", "2", ""}));

        // Applying records the feature in the proposed file name.
        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        QVERIFY(!control<QCheckBox>("use_ReplThresh")->isChecked());
        QVERIFY(!control<QTableView>("Replicate_groups")->isEnabled());
        QVERIFY(!sample_colour(1).isValid());
        control<QRadioButton>("save_as_excel2007")->setChecked(true);
        QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
        QCOMPARE(dialogs->save_requests.back().proposed_name, QStringLiteral("___repthr_10-50perc-1___"));
    }

    void typing_goes_on_after_a_pause_that_let_a_field_settle() {
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QLineEdit* threshold = control<QLineEdit>("threshold");
        threshold->setFocus();
        threshold->selectAll();
        QTest::keyClicks(threshold, QStringLiteral("2"));
        // The settled field greys the panel while its filter is rebuilt.
        QTest::qWait(3 * testing::kTestSettleMilliseconds);
        QCOMPARE(QApplication::focusWidget(), threshold);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
        QCOMPARE(threshold->text(), QStringLiteral("25"));
        // A click on a filter box leaves the focus with the box.
        QTest::mouseClick(control<QCheckBox>("merge_homologous"), Qt::LeftButton);
        control<QCheckBox>("merge_homologous")->setFocus();
        QTest::mouseClick(control<QCheckBox>("merge_homologous"), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), control<QCheckBox>("merge_homologous"));
    }

    void the_status_line_keeps_a_steps_text_while_it_runs() {
        // Long steps let the window paint; the idle reset must wait for their end.
        window->set_buttons_enabled(false);
        QTest::qWait(50);  // the greyed preview has painted itself
        window->set_status(QStringLiteral("deleting columns..."));
        control<QTableView>("output_list")->viewport()->repaint();  // painting while the step runs
        QTest::qWait(50);
        QCOMPARE(control<QLabel>("operation")->text(), QStringLiteral("deleting columns..."));
        window->set_buttons_enabled(true);
        QTRY_COMPARE(control<QLabel>("operation")->text(), QStringLiteral("status: idle"));
    }

    void a_greyed_step_such_as_apply_says_busy_until_it_is_over() {
        // Each text the status line paints while Apply runs greyed, as a user sees it.
        QLabel* status = control<QLabel>("operation");
        PaintedTexts painted(status, [this] { return !control<QCheckBox>("use_threshold")->isEnabled(); });
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QTest::mouseClick(control<QCheckBox>("merge_homologous"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        const QString seen = painted.texts.join(QStringLiteral(" | "));
        QVERIFY2(painted.texts.contains(QStringLiteral("busy...")), qPrintable(seen));
        for (const QString& text : painted.texts)
            QVERIFY2(!text.startsWith(QStringLiteral("status: idle")), qPrintable(seen));
        QTRY_COMPARE(control<QLabel>("operation")->text(), QStringLiteral("status: idle"));
    }

    void editing_the_group_column_puts_hand_made_groups_in_force() {
        QTest::mouseClick(control<QCheckBox>("use_ReplThresh"), Qt::LeftButton);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        control<QTableView>("Replicate_groups")->setFocus();
        QVERIFY(group_model()->setData(group_model()->index(2, 0), QStringLiteral("5"), Qt::EditRole));
        QVERIFY(group_model()->setData(group_model()->index(3, 0), QStringLiteral("x"), Qt::EditRole));
        control<QTableView>("output_list")->setFocus();
        QTRY_COMPARE(dialogs->messages,
                     (QStringList{"x is not a valid integer.", "Row: 3 Repindex2 new:5\rRow: 4 Repindex2 new:x\r"}));
        QCOMPARE(group_cells(), (QStringList{"1", "1", "5", "2", ""}));
        QVERIFY(control<GuideFrame>("manual_repl_list_active")->isVisibleTo(window.get()));
        // Switching the filter gives the hand-made groups up.
        QTest::mouseClick(control<QCheckBox>("use_ReplThresh"), Qt::LeftButton);
        QVERIFY(!control<GuideFrame>("manual_repl_list_active")->isVisibleTo(window.get()));
    }

    void a_trim_count_can_be_typed_and_its_arrows_repeat_at_the_style_rate() {
        QTest::mouseClick(control<QCheckBox>("trim_sample_name"), Qt::LeftButton);
        UpDown* back = control<UpDown>("UpDown4");
        // The spin box's own arrows repeat at the style's rate; no button repeats at a rate of its own.
        QVERIFY(qobject_cast<QAbstractSpinBox*>(back));
        for (const QAbstractButton* button : back->findChildren<QAbstractButton*>())
            QVERIFY2(!button->autoRepeat(), qPrintable(button->objectName()));
        back->setFocus();
        back->selectAll();
        QTest::keyClicks(back, QStringLiteral("12"));
        QCOMPARE(sample_names().front(), QStringLiteral("s_1r1_final_protein.csv"));  // not before it is complete
        QTest::keyClick(back, Qt::Key_Return);
        QCOMPARE(sample_names(), (QStringList{"s_1r1_final", "s_1r2_final", "s_2r1_final", "s_2r2_final"}));
        // Letters are not taken; the arrow keys step from the typed count.
        QTest::keyClicks(back, QStringLiteral("x"));
        QTest::keyClick(back, Qt::Key_Return);
        QCOMPARE(back->value(), 12);
        QTest::keyClick(back, Qt::Key_Up);
        QCOMPARE(sample_names().front(), QStringLiteral("s_1r1_fina"));
    }

    void trimming_names_before_and_after_applying() {
        QTest::mouseClick(control<QCheckBox>("use_ReplThresh"), Qt::LeftButton);
        QTest::mouseClick(control<QCheckBox>("trim_sample_name"), Qt::LeftButton);
        QVERIFY(control<UpDown>("UpDown4")->isVisibleTo(window.get()));
        QVERIFY(!control<QCheckBox>("use_ReplThresh")->isChecked());  // positions in the names move
        click_updown(control<UpDown>("UpDown4"), -1);
        QCOMPARE(control<UpDown>("UpDown4")->text(), QStringLiteral("0"));  // not below 0
        click_updown(control<UpDown>("UpDown4"), 18);
        QCOMPARE(control<UpDown>("UpDown4")->text(), QStringLiteral("18"));
        // The highest count shows whole in the field.
        const QLineEdit* field = control<UpDown>("UpDown4")->findChild<QLineEdit*>();
        QVERIFY(field);
        QVERIFY2(field->fontMetrics().horizontalAdvance(QStringLiteral("100")) <= field->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 px of text in %2 px")
                                .arg(field->fontMetrics().horizontalAdvance(QStringLiteral("100")))
                                .arg(field->contentsRect().width())));
        QCOMPARE(sample_names(), (QStringList{"s_1r1", "s_1r2", "s_2r1", "s_2r2"}));
        QCOMPARE(control<QLineEdit>("replicate_ident_select")->text(), QStringLiteral("s_1r1"));

        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        QTest::mouseClick(control<QCheckBox>("trim_col_head"), Qt::LeftButton);
        click_updown(control<UpDown>("col_fupdown"), 1);
        QCOMPARE(headers(), (QStringList{"ID", "", "", ""}));  // one-letter headers, first letter hidden
        QTest::mouseClick(control<QCheckBox>("trim_col_head"), Qt::LeftButton);
        QCOMPARE(headers(), (QStringList{"ID", "A", "B", "D"}));  // the columns that are really there
        QVERIFY(!control<UpDown>("col_fupdown")->isVisibleTo(window.get()));

        QTest::mouseClick(control<QCheckBox>("trim_sample_name"), Qt::LeftButton);
        QCOMPARE(sample_names().front(), QStringLiteral("s_1r1_final_protein.csv"));
    }

    // The command the window copies writes, from the same tables, the very
    // file the window exported: filters applied in two steps, names trimmed,
    // in a text format and a workbook.
    void the_copied_command_writes_the_file_the_window_exported() {
        QTest::mouseClick(control<QCheckBox>("use_ReplThresh"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        QTest::mouseClick(control<QCheckBox>("merge_homologous"), Qt::LeftButton);
        // Switched on first, the filter follows the text once it has settled.
        QTest::mouseClick(control<QCheckBox>("drop_prefix"), Qt::LeftButton);
        QTest::keyClicks(control<QLineEdit>("prefix_text"), QStringLiteral("D"));
        QTRY_COMPARE(header_colour(4), QVariant(QColor(255, 0, 0)));  // D, after A and B, is marked
        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        QVERIFY(!control<QCheckBox>("drop_prefix")->isChecked());
        QTest::mouseClick(control<QCheckBox>("trim_sample_name"), Qt::LeftButton);
        click_updown(control<UpDown>("UpDown4"), 18);
        // C (1 everywhere) has no member above 10; D has one of two in its
        // group, and 66 % of two rounds to one, but its name starts with D;
        // B repeats A.
        QCOMPARE(headers(), (QStringList{"ID", QString::fromUtf8("A\u00AB!\u00BBB")}));
        QCOMPARE(sample_names().front(), QStringLiteral("s_1r1"));
        control<QLineEdit>("CSV_delimiter")->setText(QStringLiteral(","));

        const QString folder = path(QStringLiteral("out"));
        QDir().mkpath(folder);
        QVERIFY(!control<QPushButton>("Copy_command")->isHidden());
        const std::pair<const char*, const char*> formats[] = {{"save_as_csv", "csv"}, {"save_as_excel2007", "xlsx"}};
        for (const auto& [format, ending] : formats) {
            control<QRadioButton>(format)->setChecked(true);
            const QString file = folder + QStringLiteral("/matrix.") + QString::fromLatin1(ending);
            dialogs->save_paths.push_back(file);
            QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
            QTest::mouseClick(control<QPushButton>("Copy_command"), Qt::LeftButton);
            testing::expect_command_writes_the_same(QGuiApplication::clipboard()->text(), file);
            if (QTest::currentTestFailed()) return;
        }

        // The same filter applied again with other settings is no one command.
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        control<QLineEdit>("threshold")->setText(QStringLiteral("0.5"));
        QTest::mouseClick(control<QCheckBox>("use_threshold"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        dialogs->messages.clear();
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(control<QPushButton>("Copy_command"), Qt::LeftButton);
        QCOMPARE(dialogs->messages, QStringList{QString::fromUtf8(kNoCommandMessage)});
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    }

    // Decoys and contaminants in one field, apart by a space: both go, and
    // the copied command gives each its own option.
    void every_prefix_typed_in_the_field_drops_its_identifiers() {
        for (const char* sample : {"s1", "s2"})
            write_file(path(QStringLiteral("decoys/%1_final_protein.csv").arg(QLatin1String(sample))),
                       QByteArray(kHeader) + "1,REV__x,1\r\n2,CON__y,2\r\n3,P1,3\r\n4,CON_z,4\r\n");
        convert(path(QStringLiteral("decoys")));
        QCOMPARE(headers(), (QStringList{"ID", "REV__x", "CON__y", "P1", "CON_z"}));

        QTest::keyClicks(control<QLineEdit>("prefix_text"), QStringLiteral("REV__ CON__"));
        QTest::mouseClick(control<QCheckBox>("drop_prefix"), Qt::LeftButton);
        // Sample, ID, P1 and CON_z (one underscore) are left after the filter.
        QCOMPARE(control<QLabel>("numOfColsPreview_label")->text(), QStringLiteral("4"));
        QCOMPARE(header_colour(2), QVariant(QColor(255, 0, 0)));
        QCOMPARE(header_colour(3), QVariant(QColor(255, 0, 0)));
        QVERIFY(!header_colour(4).isValid() && !header_colour(5).isValid());
        QTest::mouseClick(control<QPushButton>("Apply_changes"), Qt::LeftButton);
        QCOMPARE(headers(), (QStringList{"ID", "P1", "CON_z"}));

        const QString file = path(QStringLiteral("out/matrix.csv"));
        QDir().mkpath(path(QStringLiteral("out")));
        control<QRadioButton>("save_as_csv")->setChecked(true);
        dialogs->save_paths.push_back(file);
        QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
        QCOMPARE(read_file(file), QByteArray("Sample;ID;P1;CON_z;\r\ns1_final_protein.csv;1;3;4;\r\n"
                                             "s2_final_protein.csv;2;3;4;\r\n"));
        QTest::mouseClick(control<QPushButton>("Copy_command"), Qt::LeftButton);
        const QString command = QGuiApplication::clipboard()->text();
        QVERIFY2(command.contains(QStringLiteral(" --drop-prefix REV__ --drop-prefix CON__ ")), qPrintable(command));
        testing::expect_command_writes_the_same(command, file);
    }

    // Several patterns in the search field, " | " between them: a table
    // matching two is listed once, in the tree's order, and the copied
    // command gives each pattern its own option.
    void several_patterns_in_the_search_field_find_the_tables_of_each() {
        write_file(path(QStringLiteral("multi/s1_final_protein.csv")), QByteArray(kHeader) + "1,P1,1\r\n");
        write_file(path(QStringLiteral("multi/sub/s2 protein.tsv")), QByteArray(kHeader) + "1,P1,2\r\n");
        write_file(path(QStringLiteral("multi/s3_final_protein.tsv")), QByteArray(kHeader) + "1,P2,3\r\n");
        write_file(path(QStringLiteral("multi/notes.txt")), "no table");
        control<QLineEdit>("PLGS_searchString")
            ->setText(QStringLiteral(" *final_protein.* |s2 protein.tsv|  *_protein.tsv"));
        convert(path(QStringLiteral("multi")));
        QCOMPARE(sample_names(), (QStringList{"s1_final_protein.csv", "s3_final_protein.tsv", "s2 protein.tsv"}));

        const QString file = path(QStringLiteral("out/matrix.csv"));
        QDir().mkpath(path(QStringLiteral("out")));
        control<QRadioButton>("save_as_csv")->setChecked(true);
        dialogs->save_paths.push_back(file);
        QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>("Copy_command"), Qt::LeftButton);
        const QString command = QGuiApplication::clipboard()->text();
        QVERIFY2(command.contains(QStringLiteral(
                     " --pattern '*final_protein.*' --pattern 's2 protein.tsv' --pattern '*_protein.tsv' ")),
                 qPrintable(command));
        testing::expect_command_writes_the_same(command, file);
    }

    void the_study_options_reach_the_matrix_the_exports_and_the_command() {
        // One folder per sample, the same file name in each, P1 twice in A1.
        write_file(path(QStringLiteral("per/A1/x_final_protein.csv")),
                   QByteArray(kHeader) + "1,P1,1\r\n2,p1,2\r\n3,P2,4\r\n");
        write_file(path(QStringLiteral("per/A2/x_final_protein.csv")), QByteArray(kHeader) + "1,P1,3\r\n");
        control<QComboBox>("sample_names")->setCurrentText(QStringLiteral("folder"));
        control<QComboBox>("combine_repeats")->setCurrentText(QStringLiteral("sum"));
        convert(path(QStringLiteral("per")));
        // The preview stays a row per sample.
        QCOMPARE(sample_names(), (QStringList{"A1", "A2"}));
        QCOMPARE(headers(), (QStringList{"ID", "P1", "P2"}));

        control<QCheckBox>("identifiers_as_rows")->setChecked(true);
        const QString folder = path(QStringLiteral("out"));
        QDir().mkpath(folder);
        const std::pair<const char*, const char*> formats[] = {
            {"save_as_csv", "csv"}, {"save_as_excel", "xls"}, {"save_as_excel2007", "xlsx"}};
        for (const auto& [format, ending] : formats) {
            control<QRadioButton>(format)->setChecked(true);
            const QString file = folder + QStringLiteral("/turned.") + QString::fromLatin1(ending);
            dialogs->save_paths.push_back(file);
            QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
            if (QString::fromLatin1(ending) == QStringLiteral("csv"))
                QCOMPARE(read_file(file), QByteArray("Sample;A1;A2;\r\nID;1;2;\r\nP1;3;3;\r\nP2;4;0;\r\n"));
            QTest::mouseClick(control<QPushButton>("Copy_command"), Qt::LeftButton);
            const QString command = QGuiApplication::clipboard()->text();
            QVERIFY2(command.contains(QStringLiteral(" --sample-names folder --combine sum ")) &&
                         command.contains(QStringLiteral(" --identifiers-as-rows ")),
                     qPrintable(command));
            testing::expect_command_writes_the_same(command, file);
            if (QTest::currentTestFailed()) return;
        }
    }

    void exports_write_every_format() {
        const QString folder = path(QStringLiteral("out"));
        QDir().mkpath(folder);
        // CSV with the delimiter typed; the dialog proposes the name of the
        // filters applied and adds a lower-case ending, as for workbooks.
        control<QRadioButton>("save_as_csv")->setChecked(true);
        control<QLineEdit>("CSV_delimiter")->setText(QStringLiteral(","));
        dialogs->save_paths.push_back(folder + QStringLiteral("/m.csv"));
        QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
        QCOMPARE(dialogs->save_requests.back().title, QStringLiteral("Save as CSV-file"));
        QCOMPARE(dialogs->save_requests.back().pattern, QStringLiteral("*.csv"));
        QCOMPARE(dialogs->save_requests.back().proposed_name, QStringLiteral("______"));  // nothing applied yet
        QCOMPARE(dialogs->save_requests.back().default_suffix, QStringLiteral("csv"));
        QVERIFY(read_file(folder + QStringLiteral("/m.csv"))
                    .startsWith("Sample,ID,A,B,C,D,\r\ns_1r1_final_protein.csv,1,20,20,1,20,\r\n"));
        QCOMPARE(dialogs->messages, QStringList{"File saved!"});
        QVERIFY(control<QPushButton>("tab_button")->isEnabled() && control<QLineEdit>("CSV_delimiter")->isEnabled());
        QTest::mouseClick(control<QPushButton>("tab_button"), Qt::LeftButton);
        QCOMPARE(control<QLineEdit>("CSV_delimiter")->text(), QStringLiteral("\t"));

        // Both Excel formats, read back with real readers.
        tabulome::testing::ExpectedSheet expected;
        const char* header[] = {"Sample", "ID", "A", "B", "C", "D"};
        for (int c = 0; c < 6; ++c) expected.cells.push_back(tabulome::testing::text_cell(0, c, header[c]));
        const char* names[] = {"s_1r1", "s_1r2", "s_2r1", "s_2r2"};
        const double values[4][4] = {{20, 20, 1, 20}, {20, 20, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
        for (int r = 0; r < 4; ++r) {
            expected.cells.push_back(
                tabulome::testing::text_cell(r + 1, 0, std::string(names[r]) + "_final_protein.csv"));
            expected.cells.push_back(tabulome::testing::number_cell(r + 1, 1, r + 1));
            for (int c = 0; c < 4; ++c)
                expected.cells.push_back(tabulome::testing::number_cell(r + 1, c + 2, values[r][c]));
        }
        for (QRadioButton* format :
             {control<QRadioButton>("save_as_excel"), control<QRadioButton>("save_as_excel2007")}) {
            const bool older = format == control<QRadioButton>("save_as_excel");
            const QString file = folder + (older ? QStringLiteral("/m.xls") : QStringLiteral("/m.xlsx"));
            format->setChecked(true);
            control<GuideFrame>("Image_Export_Preview")->setVisible(true);
            dialogs->messages.clear();
            dialogs->save_paths.push_back(file);
            QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
            const SaveRequest& request = dialogs->save_requests.back();
            QCOMPARE(request.title, QStringLiteral("Save as Excel Worksheet"));
            QCOMPARE(request.pattern, older ? QStringLiteral("*.xls") : QStringLiteral("*.xlsx"));
            QCOMPARE(request.proposed_name, QStringLiteral("______"));  // nothing applied yet
            QCOMPARE(request.default_suffix, older ? QStringLiteral("xls") : QStringLiteral("xlsx"));
            QCOMPARE(dialogs->messages, QStringList{"File saved!"});
            QVERIFY(!control<GuideFrame>("Image_Export_Preview")->isVisibleTo(window.get()));
            tabulome::testing::TempFolder scratch;
            const auto back = tabulome::testing::read_back(file.toStdString(), expected, scratch);
            QVERIFY2(back.status == 0, back.report.c_str());
        }

        // A folder that does not exist: said so, no "File saved!", the frame stays.
        control<GuideFrame>("Image_Export_Preview")->setVisible(true);
        dialogs->messages.clear();
        dialogs->save_paths.push_back(folder + QStringLiteral("/missing/m.xlsx"));
        QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
        QCOMPARE(dialogs->messages.size(), 1);
        QVERIFY(dialogs->messages.front().contains(QStringLiteral("missing/m.xlsx")));
        QVERIFY(control<GuideFrame>("Image_Export_Preview")->isVisibleTo(window.get()));
    }

    void a_step_that_reports_often_does_not_paint_the_bar_each_time() {
        // Merging 12,000 columns reports 1,200 times; painting the bar at each
        // report made "Apply changes" take seconds.
        QProgressBar* bar = control<QProgressBar>("operation_progress_bar");
        window->set_buttons_enabled(false);  // a step runs
        QTest::qWait(50);
        PaintCounter counter;
        bar->installEventFilter(&counter);
        for (int position = 0; position < 1000; position += 10) window->show_operation_progress(position, 1000);
        QVERIFY2(counter.paints < 20, qPrintable(QString::number(counter.paints)));
        QTRY_COMPARE(bar->value(), 990);  // the last report shows a moment later
        bar->removeEventFilter(&counter);
        window->set_buttons_enabled(true);
    }

    void saving_a_workbook_greys_the_window_and_shows_how_far_it_got() {
        QDir().mkpath(path(QStringLiteral("out")));
        for (QRadioButton* format :
             {control<QRadioButton>("save_as_excel"), control<QRadioButton>("save_as_excel2007")}) {
            format->setChecked(true);
            dialogs->messages.clear();
            dialogs->save_paths.push_back(path(QStringLiteral("out/m.xlsx")));
            g_window_being_saved = window.get();
            g_status_while_saving.clear();
            const tabulome::WriteCall previous = tabulome::set_write_call(write_and_look_at_the_window);
            QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
            tabulome::set_write_call(previous);
            QCOMPARE(g_status_while_saving, QStringLiteral("saving to Excel file..."));
            QVERIFY(!g_export_enabled_while_saving);
            QCOMPARE(dialogs->messages, QStringList{"File saved!"});
            QVERIFY(control<QPushButton>("Export_button")->isEnabled());
            QProgressBar* bar = control<QProgressBar>("operation_progress_bar");
            QCOMPARE(bar->maximum(), 5);  // the header and four samples
            QTRY_COMPARE(control<QLabel>("operation")->text(), QStringLiteral("status: idle"));
        }
    }

    void a_disk_that_fills_during_the_save_gives_no_file_saved() {
        const QString file = path(QStringLiteral("out/m.xlsx"));
        write_file(file, "the old workbook");
        for (QRadioButton* format : {control<QRadioButton>("save_as_excel"), control<QRadioButton>("save_as_excel2007"),
                                     control<QRadioButton>("save_as_csv")}) {
            format->setChecked(true);
            control<GuideFrame>("Image_Export_Preview")->setVisible(true);
            dialogs->messages.clear();
            dialogs->save_paths.push_back(file);
            const tabulome::WriteCall previous = tabulome::set_write_call(write_to_full_disk);
            QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
            tabulome::set_write_call(previous);
            QCOMPARE(dialogs->messages.size(), 1);
            QVERIFY2(dialogs->messages.front().contains(QStringLiteral("No space left on device")),
                     qPrintable(dialogs->messages.front()));
            QVERIFY(control<GuideFrame>("Image_Export_Preview")->isVisibleTo(window.get()));
            QCOMPARE(read_file(file), QByteArray("the old workbook"));
            QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
            // Nothing was applied since the conversion: the failed save gives
            // back the controls as it found them.
            QVERIFY(!control<QPushButton>("Apply_changes")->isEnabled());
            QVERIFY(!control<QPushButton>("Reset_all")->isEnabled());
            QVERIFY(control<QPushButton>("Export_button")->isEnabled());
        }
    }

    void the_save_dialog_asks_before_replacing_a_file() {
        // The real dialog, answered as a user would: the file, then the
        // question it asks over it.
        const QString file = path(QStringLiteral("out/m.csv"));
        write_file(file, "an earlier export");
        StandardDialogs real;
        SaveRequest request;
        request.title = QStringLiteral("Save as CSV-file");
        request.filter_description = QStringLiteral("csv");
        request.pattern = QStringLiteral("*.csv");
        request.default_suffix = QStringLiteral("csv");
        request.folder = path(QStringLiteral("out"));
        QString question;
        const auto answer = [&](QMessageBox::StandardButton reply) {
            question.clear();
            QTimer::singleShot(0, window.get(), [&, reply] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                QTimer::singleShot(0, dialog, [&, reply, dialog] {
                    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                        question = box->text();
                        box->button(reply)->click();
                    }
                    if (reply == QMessageBox::No) QTimer::singleShot(0, dialog, &QDialog::reject);  // still open
                });
                dialog->selectFile(file);
                QMetaObject::invokeMethod(dialog, "accept");  // as the Save button does
            });
            return real.save_file(window.get(), request);
        };
        QCOMPARE(answer(QMessageBox::No), std::optional<QString>());
        QVERIFY2(question.contains(QStringLiteral("already exists")), qPrintable(question));
        QCOMPARE(answer(QMessageBox::Yes), std::optional<QString>(file));
        QVERIFY2(question.contains(QStringLiteral("already exists")), qPrintable(question));
        QCOMPARE(read_file(file), QByteArray("an earlier export"));  // asking wrote nothing
    }

    void closing_the_window_during_an_export_keeps_the_old_file() {
        QApplication::setQuitOnLastWindowClosed(false);
        const QString file = path(QStringLiteral("out/m.xlsx"));
        write_file(file, "the old workbook");
        for (QRadioButton* format : {control<QRadioButton>("save_as_excel"), control<QRadioButton>("save_as_excel2007"),
                                     control<QRadioButton>("save_as_csv")}) {
            window->show();
            format->setChecked(true);
            dialogs->messages.clear();
            dialogs->save_paths.push_back(file);
            g_window_to_close = window.get();
            const tabulome::WriteCall previous = tabulome::set_write_call(write_and_close_the_window);
            QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
            tabulome::set_write_call(previous);
            QVERIFY(!window->isVisible());
            QVERIFY2(dialogs->messages.isEmpty(), qPrintable(dialogs->messages.join(QLatin1Char('|'))));
            QCOMPARE(read_file(file), QByteArray("the old workbook"));
            QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
        }
        window->show();
        QVERIFY(control<QPushButton>("Export_button")->isEnabled());
    }

    void warnings_of_many_tables_come_in_one_box() {
        for (int i = 0; i < 12; ++i)
            write_file(path(QStringLiteral("latin/p%1_final_protein.csv").arg(i)),
                       QByteArray(kHeader) + "1,Prot\xE9ine,2\r\n");
        convert_collecting_messages(path(QStringLiteral("latin")));
        QCOMPARE(dialogs->messages.size(), 1);
        const QStringList lines = dialogs->messages.front().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 11);
        QVERIFY2(lines.front().endsWith(QStringLiteral("p0_final_protein.csv is not valid UTF-8 (first bad byte at "
                                                       "offset 55); it was read as Windows-1252.")),
                 qPrintable(lines.front()));
        QCOMPARE(lines.back(), QStringLiteral("\u2026 and 2 more."));
        QVERIFY2(headers().contains(QStringLiteral("Prot\u00E9ine")), qPrintable(headers().join(QLatin1Char('|'))));
    }

    void no_format_exports_onto_a_table_the_matrix_was_converted_from() {
        QDir().mkpath(path(QStringLiteral("out")));
        QVERIFY(
            QFile::link(path(QStringLiteral("study/s_2r1_final_protein.csv")), path(QStringLiteral("out/link.xlsx"))));
        struct Case {
            QRadioButton* format;
            QString output;  // as the save dialog answers
            QString input;   // as the search listed it
        };
        const Case cases[] = {
            {control<QRadioButton>("save_as_csv"), path(QStringLiteral("study/s_1r1_final_protein.csv")),
             path(QStringLiteral("study/s_1r1_final_protein.csv"))},
            {control<QRadioButton>("save_as_excel"), path(QStringLiteral("out/../study/s_1r2_final_protein.csv")),
             path(QStringLiteral("study/s_1r2_final_protein.csv"))},
            {control<QRadioButton>("save_as_excel2007"), path(QStringLiteral("out/link.xlsx")),
             path(QStringLiteral("study/s_2r1_final_protein.csv"))},
        };
        for (const Case& c : cases) {
            const QByteArray before = read_file(c.input);
            QVERIFY(before.startsWith(kHeader));
            c.format->setChecked(true);
            control<GuideFrame>("Image_Export_Preview")->setVisible(true);
            dialogs->messages.clear();
            dialogs->save_paths.push_back(c.output);
            QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
            QVERIFY2(dialogs->save_paths.empty(), qPrintable(c.output));
            QCOMPARE(dialogs->messages, QStringList{QStringLiteral("Refusing to overwrite the input table ") + c.input +
                                                    QStringLiteral(".")});
            QCOMPARE(read_file(c.input), before);
            QVERIFY2(control<GuideFrame>("Image_Export_Preview")->isVisibleTo(window.get()),
                     "not saved: the frame stays");
            QVERIFY(control<QPushButton>("tab_button")->isEnabled() &&
                    control<QLineEdit>("CSV_delimiter")->isEnabled());
        }

        // A new file beside the tables is written as ever.
        dialogs->messages.clear();
        dialogs->save_paths.push_back(path(QStringLiteral("study/matrix.xlsx")));
        QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
        QCOMPARE(dialogs->messages, QStringList{"File saved!"});
        QVERIFY(read_file(path(QStringLiteral("study/matrix.xlsx"))).startsWith("PK"));
    }

    // Only the .xls file holds the first 256 columns: whatever comes after
    // the warning (Cancel there, or OK and then the save dialog cancelled, a
    // failed write or a written file), the matrix in the window keeps every
    // column, its counts say so, and a CSV export after it writes them all.
    void the_older_excel_format_writes_256_columns_and_the_matrix_keeps_them_all() {
        QByteArray table = kHeader;
        for (int p = 0; p < 300; ++p) table += QByteArray::number(p) + ",P" + QByteArray::number(p) + ",1\r\n";
        write_file(path(QStringLiteral("wide/w_final_protein.csv")), table);
        convert(path(QStringLiteral("wide")));
        QCOMPARE(control<QLabel>("NumOfColsLabel")->text(), QStringLiteral("302"));
        const QString count_after_filters = control<QLabel>("numOfColsPreview_label")->text();  // no filter is on
        QDir().mkpath(path(QStringLiteral("out")));
        const QString xls = path(QStringLiteral("out/wide.xls"));
        const QString csv = path(QStringLiteral("out/wide.csv"));
        // Sample, ID and P0..P299; the one sample has 1 everywhere.
        QByteArray whole_csv = "Sample;ID;";
        for (int p = 0; p < 300; ++p) whole_csv += "P" + QByteArray::number(p) + ";";
        whole_csv += "\r\nw_final_protein.csv;1;" + QByteArray("1;").repeated(300) + "\r\n";
        const QString warning = QStringLiteral(
            "The .xls file will hold only the first 256 columns, \"Sample\" and \"ID\" included: Excel versions lower "
            "than 2007 take no more. The last 46 of the 302 columns are left out of it.\r"
            "The matrix in the window keeps all of them.");
        const QString no_space = QStringLiteral("No space left on device");
        struct Case {
            const char* name;
            bool ok;            // the answer to the warning
            QString save_path;  // the save dialog's answer (empty: cancelled); none asked after Cancel
            bool disk_full;     // every write fails
            QString message;    // the one message after the warning, or a part of it; empty: none
        };
        const Case cases[] = {
            {"Cancel at the warning", false, {}, false, {}},
            {"OK, then the save dialog cancelled", true, {}, false, {}},
            {"OK, then a failed write", true, xls, true, no_space},
            {"OK, then the file written", true, xls, false, QStringLiteral("File saved!")},
        };
        for (const Case& c : cases) {
            QFile::remove(xls);
            control<QRadioButton>("save_as_excel")->setChecked(true);
            dialogs->messages.clear();
            dialogs->questions.clear();
            dialogs->confirm_answers = {c.ok};
            const std::size_t asked_before = dialogs->save_requests.size();
            if (c.ok) dialogs->save_paths.push_back(c.save_path);
            const tabulome::WriteCall previous = c.disk_full ? tabulome::set_write_call(write_to_full_disk) : nullptr;
            QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
            if (c.disk_full) tabulome::set_write_call(previous);

            QCOMPARE(dialogs->questions, QStringList{warning});
            QVERIFY2(dialogs->save_requests.size() == asked_before + (c.ok ? 1 : 0), c.name);
            QVERIFY2(dialogs->save_paths.empty(), c.name);
            if (c.message.isEmpty()) {
                QVERIFY2(dialogs->messages.isEmpty(), qPrintable(dialogs->messages.join(QLatin1Char('|'))));
            } else {
                QCOMPARE(dialogs->messages.size(), 1);
                QVERIFY2(dialogs->messages.front().contains(c.message), qPrintable(dialogs->messages.front()));
            }
            QCOMPARE(QFile::exists(xls), c.message == QStringLiteral("File saved!"));
            if (QFile::exists(xls)) {
                // Read back: A1:IV2, "Sample", "ID" and P0..P253 over the sample's row.
                tabulome::testing::ExpectedSheet expected;
                expected.range = "A1:IV2";
                expected.cells = {
                    tabulome::testing::text_cell(0, 0, "Sample"), tabulome::testing::text_cell(0, 1, "ID"),
                    tabulome::testing::text_cell(1, 0, "w_final_protein.csv"), tabulome::testing::number_cell(1, 1, 1)};
                for (int p = 0; p < 254; ++p) {
                    expected.cells.push_back(tabulome::testing::text_cell(0, p + 2, "P" + std::to_string(p)));
                    expected.cells.push_back(tabulome::testing::number_cell(1, p + 2, 1));
                }
                tabulome::testing::TempFolder scratch;
                const auto back = tabulome::testing::read_back(xls.toStdString(), expected, scratch);
                QVERIFY2(back.status == 0, back.report.c_str());
                // The command the window copies writes the same file.
                QTest::mouseClick(control<QPushButton>("Copy_command"), Qt::LeftButton);
                testing::expect_command_writes_the_same(QGuiApplication::clipboard()->text(), xls);
                if (QTest::currentTestFailed()) return;
            }

            // The window's matrix is whole: its columns, counts and a later export.
            QCOMPARE(output_model()->columnCount(), 301);
            QCOMPARE(headers().back(), QStringLiteral("P299"));
            QCOMPARE(control<QLabel>("NumOfColsLabel")->text(), QStringLiteral("302"));
            QCOMPARE(control<QLabel>("numOfColsPreview_label")->text(), count_after_filters);
            control<QRadioButton>("save_as_csv")->setChecked(true);
            dialogs->messages.clear();
            dialogs->save_paths.push_back(csv);
            QTest::mouseClick(control<QPushButton>("Export_button"), Qt::LeftButton);
            QCOMPARE(dialogs->messages, QStringList{"File saved!"});
            QVERIFY2(read_file(csv) == whole_csv, c.name);
        }
    }

    void hovering_shows_names_in_the_title() {
        const auto move_to = [](QWidget* widget, QPoint at) {
            QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(widget, &move);
        };
        // Where the mouse's moves really go: the headers' viewports.
        QHeaderView* columns = control<QTableView>("output_list")->horizontalHeader();
        move_to(columns->viewport(), QPoint(columns->sectionViewportPosition(1) + 10, 5));
        QCOMPARE(window->windowTitle(), QStringLiteral("A"));
        QCOMPARE(control<QTableView>("output_list")->toolTip(), QStringLiteral("A"));
        QHeaderView* rows = control<QTableView>("output_list")->verticalHeader();
        move_to(rows->viewport(), QPoint(10, rows->sectionViewportPosition(2) + 5));
        QCOMPARE(window->windowTitle(), QStringLiteral("s_2r1_final_protein.csv"));
        move_to(control<QTableView>("output_list")->viewport(), QPoint(130, 30));
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Tabulome v1.0 ") + QString::number(QDate::currentDate().year()));
        QCOMPARE(control<QTableView>("output_list")->toolTip(),
                 QStringLiteral("s_2r1_final_protein.csv"));  // the last name stays
    }

    void one_scroll_bar_moves_the_preview_and_the_group_column() {
        for (int s = 1; s <= 40; ++s)
            write_file(path(QStringLiteral("many/m%1_final_protein.csv").arg(s, 2, 10, QLatin1Char('0'))),
                       QByteArray(kHeader) + "1,A," + QByteArray::number(s) + "\r\n");
        convert(path(QStringLiteral("many")));
        QTest::mouseClick(control<QCheckBox>("use_ReplThresh"), Qt::LeftButton);
        QCOMPARE(control<QScrollBar>("MainScrollBar")->minimum(), 1);
        QVERIFY(control<QScrollBar>("MainScrollBar")->maximum() > 10);
        control<QScrollBar>("MainScrollBar")->setValue(10);
        QCOMPARE(control<QTableView>("output_list")->verticalScrollBar()->value(), 9);
        QCOMPARE(control<QTableView>("Replicate_groups")->verticalScrollBar()->value(), 9);
        // The group number beside a sample belongs to its row.
        const int first = control<QTableView>("output_list")->rowAt(0);
        QCOMPARE(control<QTableView>("Replicate_groups")->rowAt(0), first);
        control<QScrollBar>("MainScrollBar")->setValue(control<QScrollBar>("MainScrollBar")->maximum());
        QCOMPARE(control<QTableView>("Replicate_groups")->verticalScrollBar()->value(),
                 control<QTableView>("output_list")->verticalScrollBar()->value());
    }
};

QTEST_MAIN(LowerPageTest)
#include "lower_page_test.moc"
