#include "ui/export_panel.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRadioButton>
#include <QThreadPool>
#include <memory>

#include "filters/filter_list.h"
#include "filters/working_model.h"
#include "output/atomic_file.h"
#include "output/excel_export.h"
#include "output/export_formats.h"
#include "run/command_line.h"
#include "run/run_road.h"
#include "ui/guide_frame.h"
#include "ui/user_dialogs.h"
#include "ui/widget_helpers.h"
#include "ui_export_panel.h"

namespace tabulome::ui {

namespace {

// The "as" box: a radio button per format, one under the other, and below
// them the checkbox that turns the matrix.
constexpr int kFormatLeft = 8;
constexpr int kFirstFormatTop = 12;
constexpr int kFormatStep = 14;
constexpr int kFormatHeight = 16;
constexpr int kBoxBottomMargin = 2;

}  // namespace

ExportPanel::ExportPanel(QWidget* parent) : Panel(parent), ui_(std::make_unique<Ui::ExportPanel>()) {
    set_up_form(*ui_);
    add_format_buttons();
    ui_->CSV_delimiter->setText(from_utf8(ExportSettings{}.delimiter));
}

ExportPanel::~ExportPanel() = default;

void ExportPanel::add_format_buttons() {
    int top = kFirstFormatTop;
    for (const ExportFormat& format : export_formats()) {
        auto* button = new QRadioButton(from_utf8(format.caption), ui_->SaveAs);
        button->setObjectName(from_utf8(format.control_name));
        button->setGeometry(kFormatLeft, top, format.button_width, kFormatHeight);
        button->setChecked(format.window_default);
        top += kFormatStep;
    }
    ui_->identifiers_as_rows->move(kFormatLeft, top);
    ui_->SaveAs->resize(ui_->SaveAs->width(), top + kFormatHeight + kBoxBottomMargin);
}

QStringList ExportPanel::tab_order() const {
    QStringList order = {"Export_button", "Copy_command"};
    for (const ExportFormat& format : export_formats()) order << from_utf8(format.control_name);
    return order << "identifiers_as_rows"
                 << "CSV_delimiter"
                 << "tab_button";
}

void ExportPanel::connect_controls() {
    connect(ui_->Export_button, &QPushButton::clicked, this, &ExportPanel::export_checked_format);
    connect(ui_->Copy_command, &QPushButton::clicked, this, &ExportPanel::copy_command);
    connect(ui_->tab_button, &QPushButton::clicked, this,
            [this] { ui_->CSV_delimiter->setText(QStringLiteral("\t")); });
}

void ExportPanel::set_controls_enabled(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{ui_->Export_button, ui_->Copy_command, ui_->SaveAs,
                                                            ui_->CSV_delimiter, ui_->tab_button})
        control->setEnabled(enabled);
}

namespace {

// Thrown from an export's progress once the window was closed.
struct ExportCancelled {};

}  // namespace

void ExportPanel::export_checked_format() {
    cancelled_ = false;
    // The delimiter cannot change while a file is written.
    ui_->tab_button->setEnabled(false);
    ui_->CSV_delimiter->setEnabled(false);
    proposed_name_ = from_utf8(proposed_name());
    if (const ExportFormat* format = checked_format()) export_branch(*format);
    ui_->tab_button->setEnabled(true);
    ui_->CSV_delimiter->setEnabled(true);
}

QString ExportPanel::save_folder() const {
    if (!last_export_folder_.isEmpty() || inputs_.empty()) return last_export_folder_;
    // The deepest folder that holds every input table.
    std::string common = folder_of(inputs_.front());
    for (const std::string& input : inputs_)
        while (common != "/" && common != "." &&
               !(input.starts_with(common) && input.size() > common.size() && input[common.size()] == '/'))
            common = folder_of(common);
    return QFile::decodeName(QByteArray::fromStdString(common));
}

void ExportPanel::remember_export(const std::string& output) {
    last_export_folder_ = QFile::decodeName(QByteArray::fromStdString(folder_of(output)));
    last_export_ = output;
}

const ExportFormat* ExportPanel::checked_format() const {
    for (const ExportFormat& format : export_formats()) {
        const auto* button = findChild<QRadioButton*>(QString::fromLatin1(format.control_name));
        if (button && button->isChecked()) return &format;
    }
    return nullptr;
}

std::string ExportPanel::proposed_name() const {
    return proposed_excel_file_name(file_name_parts_in_order(context().model.filter_parameters()));
}

std::string ExportPanel::command_output() const {
    const ExportFormat* checked = checked_format();
    const ExportFormat& format = checked ? *checked : export_formats().front();
    // The batch tool picks the format by the file's ending.
    if (!last_export_.empty() && &export_format_for_file_name(last_export_) == &format) return last_export_;
    const std::string name = proposed_name() + "." + std::string(format.ending);
    const std::string folder = QFile::encodeName(save_folder()).toStdString();
    return folder.empty() ? name : folder + "/" + name;
}

ExportSettings ExportPanel::export_settings() const {
    ExportSettings settings;
    settings.delimiter = ui_->CSV_delimiter->text().toStdString();
    settings.identifiers_as_rows = ui_->identifiers_as_rows->isChecked();
    return settings;
}

std::optional<RunSettings> ExportPanel::run_settings() const {
    const std::optional<FilterSettings> filters = context().model.run_filter_settings();
    if (!filters) return std::nullopt;
    RunSettings settings;
    settings.input = input_;
    settings.filters = *filters;
    settings.output = export_settings();
    settings.output.output = command_output();
    return settings;
}

void ExportPanel::copy_command() {
    const std::optional<RunSettings> settings = run_settings();
    if (!settings) {
        context().dialogs.message(window(), from_utf8(kNoCommandMessage));
        return;
    }
    QGuiApplication::clipboard()->setText(from_utf8(run::shell_command(run::command_arguments(*settings))));
    context().host.set_status(QStringLiteral("Command copied to the clipboard."));
}

std::optional<std::string> ExportPanel::choose_output(SaveRequest request) {
    request.folder = save_folder();
    const std::optional<QString> path = context().dialogs.save_file(window(), request);
    if (!path) return std::nullopt;
    std::string output = QFile::encodeName(*path).toStdString();
    if (refuse_to_overwrite_input(context().dialogs, window(), output, inputs_)) return std::nullopt;
    return output;
}

bool ExportPanel::write_output(const std::string& output, int rows,
                               const std::function<void(AtomicFile&, const RowProgress&)>& write) {
    // A large file takes seconds: the window keeps painting and takes a
    // close meanwhile; input waits, so nothing changes the matrix.
    PanelHost& host = context().host;
    QElapsedTimer since_paint;
    since_paint.start();
    const auto progress = [&](std::size_t row, std::size_t) {
        host.show_operation_progress(static_cast<int>(row), rows);
        if (since_paint.elapsed() >= 50) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            since_paint.restart();
        }
        if (cancelled_) throw ExportCancelled{};
    };
    AtomicFile file(output);
    try {
        write(file, progress);
    } catch (const ExportCancelled&) {
        return false;  // the temporary file goes with `file`
    }
    // Every byte written, a close that came meanwhile still keeps the old file.
    file.writer().flush();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (cancelled_) return false;
    // Freeing the blocks of a large file written over takes a while: the
    // old file goes on a pool thread, not the window's.
    auto replaced = std::make_shared<ReplacedFile>(file.commit_holding_replaced());
    QThreadPool::globalInstance()->start([replaced = std::move(replaced)]() mutable { replaced.reset(); });
    return true;
}

void ExportPanel::export_branch(const ExportFormat& format) {
    WorkingModel& model = context().model;
    const ExportSettings settings = export_settings();
    const bool turned = settings.identifiers_as_rows;
    // Only the file holds fewer columns: the format writes its first ones
    // and the matrix in the window stays whole, whatever comes after OK.
    const std::string warning = column_cut_warning(format, model.matrix().column_count(), turned);
    if (!warning.empty() && !context().dialogs.confirm(window(), from_utf8(warning + std::string(kMatrixStaysWhole))))
        return;
    SaveRequest request;
    request.title = from_utf8(format.dialog_title);
    request.filter_description = from_utf8(format.ending);
    request.pattern = QStringLiteral("*.") + from_utf8(format.ending);
    request.default_suffix = from_utf8(format.dialog_suffix);
    // Every format proposes the name of the filters applied, with its ending
    // added in lower case; and every finished save says so alike.
    request.proposed_name = proposed_name_;
    const std::optional<std::string> chosen = choose_output(request);
    if (!chosen) return;
    const std::string& output = *chosen;
    // A workbook takes long: the controls are greyed while it is written.
    // The status and the bar tell how far it got.
    PanelHost& host = context().host;
    if (format.workbook) host.set_buttons_enabled(false);
    host.set_status(from_utf8(format.saving_status));
    const int rows = static_cast<int>(turned ? model.matrix().column_count() : model.matrix().row_count());
    host.show_operation_progress(0, rows);
    bool written = false;
    try {
        written = write_output(output, rows, [&](AtomicFile& file, const RowProgress& progress) {
            run::write_matrix(model.matrix(), format, settings, file, progress);
        });
    } catch (const std::exception& error) {
        if (format.workbook) host.restore_buttons();
        // Not saved: said so, and the frame around the button stays.
        context().dialogs.message(window(), from_utf8(error.what()));
        return;
    }
    if (format.workbook) host.restore_buttons();
    if (!written) return;  // the window was closed: nobody to tell
    remember_export(output);
    if (!format.workbook) host.set_status(QStringLiteral("status: idle"));
    context().dialogs.message(window(), from_utf8(kFileSavedMessage));
    ui_->Image_Export_Preview->setVisible(false);
}

}  // namespace tabulome::ui
