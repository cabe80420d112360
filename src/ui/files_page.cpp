#include "ui/files_page.h"

#include <QByteArray>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <filesystem>

#include "core/cell_number.h"
#include "core/conversion.h"
#include "core/file_error.h"
#include "core/input_file_search.h"
#include "core/quantification_errors.h"
#include "core/record_condition.h"
#include "core/text/text_decoding.h"
#include "filters/working_model.h"
#include "run/column_choice.h"
#include "run/run_road.h"
#include "ui/guide_frame.h"
#include "ui/user_dialogs.h"
#include "ui/widget_helpers.h"
#include "ui/window_constants.h"
#include "ui/window_observer.h"
#include "ui_files_page.h"

namespace tabulome::ui {

namespace {

constexpr int kItemHeight = 13;
// Where the folder searched last is kept across runs.
constexpr const char* kLastFolderKey = "search/last_folder";
// A listed file's path as the file system's bytes; its text is only the
// decoded form shown, which need not lead back to the file.
constexpr int kPathRole = Qt::UserRole;
// The background of the columns that "sample columns" takes: light enough
// that a name stays readable, apart from the selection's colour.
constexpr QRgb kSampleColumnColour = qRgb(205, 238, 205);

std::vector<int> selected_rows(const QListWidget* list) {
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) rows.push_back(i);
    return rows;
}

QListWidgetItem* list_item(const QString& text) {
    auto* item = new QListWidgetItem(text);
    item->setSizeHint(QSize(0, kItemHeight));
    return item;
}

QListWidgetItem* file_item(const std::string& path) {
    QListWidgetItem* item = list_item(from_utf8(decode_file_name(path)));
    item->setData(kPathRole, QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    return item;
}

std::string listed_path(const QListWidgetItem* item) { return item->data(kPathRole).toByteArray().toStdString(); }

}  // namespace

FilesPage::FilesPage(QWidget* parent) : Panel(parent), ui_(std::make_unique<Ui::FilesPage>()) {
    set_up_form(*ui_);
    // The layout's object names stay for the tests; the code uses names
    // that say what the controls are.
    column_list_ = ui_->CSV_Spalten;
    identifier_tag_ = ui_->Label1;
    column_list_guide_ = ui_->Image_CSV_Spalten1;
    // The controls start at the run's defaults.
    const InputSettings defaults;
    ui_->PLGS_searchString->setText(from_utf8(bar_list_text(defaults.patterns)));
    ui_->diff_separator->setText(from_utf8(defaults.separators.diff_separator));
    ui_->Header_comma_replacer->setText(from_utf8(defaults.separators.header_comma_replacer));
    ui_->Decimal_separator->setCurrentText(from_utf8(defaults.decimal_separator));
    ui_->Header_line->setValue(static_cast<int>(defaults.header_line));
    ui_->delete_quant_error->setChecked(!defaults.keep_quant_errors);
    ui_->sample_names->setCurrentText(from_utf8(sample_naming_text(defaults.sample_names)));
    ui_->combine_repeats->setCurrentText(from_utf8(combining_text(defaults.combine)));
    ui_->samples_from->setCurrentIndex(static_cast<int>(SamplesFrom::one_table_each));
    ui_->second_id_column->addItem(QStringLiteral("none"));
    // A Ctrl+Click there picks a sample column rather than selecting it.
    column_list_->viewport()->installEventFilter(this);
}

FilesPage::~FilesPage() = default;

QStringList FilesPage::tab_order() const {
    return {"tables_from",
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
            "startConv"};
}

void FilesPage::connect_controls() {
    last_folder_ = QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication))
                       .value(QString::fromLatin1(kLastFolderKey))
                       .toString();
    show_standard_folder();
    ui_->tables_from->addItem(QStringLiteral("any program"));
    for (const ProgramLayout& layout : table_layouts()) {
        ui_->tables_from->addItem(from_utf8(layout.name));
        ui_->tables_from->setItemData(ui_->tables_from->count() - 1, from_utf8(layout.description), Qt::ToolTipRole);
    }
    connect(ui_->tables_from, &QComboBox::activated, this, &FilesPage::choose_layout);

    connect(ui_->openPLGS, &QPushButton::clicked, this, &FilesPage::choose_folder);
    // A click or a key that leaves one file selected lists its header.
    connect(ui_->PLGS_files, &QListWidget::itemSelectionChanged, this, [this] {
        list_selected_header();
        update_start_button();
    });
    connect(ui_->use_diff_sep, &QCheckBox::clicked, this, &FilesPage::enable_column_separator);
    connect(ui_->replace_header_commas, &QCheckBox::clicked, this, &FilesPage::enable_header_comma_replacer);
    // A new separator or comma replacement lists the header anew.
    connect(ui_->diff_separator, &QLineEdit::textChanged, this, &FilesPage::refresh_column_list);
    connect(ui_->Header_comma_replacer, &QLineEdit::textChanged, this, &FilesPage::refresh_column_list);
    connect(ui_->Header_line, &QSpinBox::valueChanged, this, &FilesPage::refresh_column_list);
    connect(ui_->sep_tab, &QPushButton::clicked, this, &FilesPage::use_tab_separator);
    connect(ui_->autoselfile, &QCheckBox::clicked, this, &FilesPage::select_files_automatically);
    connect(column_list_, &QListWidget::itemSelectionChanged, this, &FilesPage::take_column_selection);
    connect(ui_->samples_from, &QComboBox::currentIndexChanged, this, &FilesPage::choose_samples_from);
    connect(ui_->samples_column, &QComboBox::currentIndexChanged, this, &FilesPage::take_samples_column);
    // The marks follow the patterns as they are typed, and the identifiers chosen.
    connect(ui_->sample_columns_pattern, &QLineEdit::textChanged, this, &FilesPage::take_column_selection);
    connect(ui_->second_id_column, &QComboBox::currentIndexChanged, this, &FilesPage::take_column_selection);
    connect(ui_->sample_names, &QComboBox::currentIndexChanged, this, &FilesPage::mark_sample_columns);
    connect(ui_->identifier_first, &QRadioButton::clicked, this, &FilesPage::take_item_order);
    connect(ui_->value_first, &QRadioButton::clicked, this, &FilesPage::take_item_order);
    connect(ui_->startConv, &QPushButton::clicked, this, &FilesPage::start_conversion);
}

QString FilesPage::standard_folder() const {
    if (!last_folder_.isEmpty() && QFileInfo(last_folder_).isDir()) return last_folder_;
    return QDir::homePath();
}

void FilesPage::show_standard_folder() {
    // A long path is shortened in its middle to the box's width; the tooltip
    // names it whole.
    const QString folder = QDir::toNativeSeparators(standard_folder());
    QCheckBox* box = ui_->use_standard_folder;
    const QString prefix = QStringLiteral("Use folder ");
    box->setText(prefix);
    const int room = box->width() - box->sizeHint().width();  // what the folder's name may take
    box->setText(prefix + box->fontMetrics().elidedText(folder, Qt::ElideMiddle, room));
    box->setToolTip(QStringLiteral("Use ") + folder +
                    QStringLiteral(" (the folder searched last) as root. Uncheck to choose other locations on the hard "
                                   "disk."));
}

void FilesPage::remember_folder(const QString& folder) {
    last_folder_ = folder;
    QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication))
        .setValue(QString::fromLatin1(kLastFolderKey), folder);
    show_standard_folder();
}

std::vector<std::string> FilesPage::selected_files() const {
    std::vector<std::string> paths;
    for (int row : selected_rows(ui_->PLGS_files)) paths.push_back(listed_path(ui_->PLGS_files->item(row)));
    return paths;
}

SeparatorOptions FilesPage::separator_options() const {
    SeparatorOptions options;
    options.use_column_separator = ui_->use_diff_sep->isChecked();
    options.diff_separator = ui_->diff_separator->text().toStdString();
    options.replace_header_commas = ui_->replace_header_commas->isChecked();
    options.header_comma_replacer = ui_->Header_comma_replacer->text().toStdString();
    return options;
}

InputSettings FilesPage::settings_from_controls(const ColumnChoice& choice, int samples) const {
    InputSettings input;
    const std::vector<std::string> files = selected_files();
    // The folder searched again finds the same tables in the same order
    // when all were converted; otherwise each is named.
    if (converts_whole_folder(files)) {
        input.paths = {listed_folder_};
        input.patterns = listed_patterns_;
    } else {
        input.paths = files;
    }
    // A clicked name is found by its name in every table, as on the command
    // line; a name that reads as "#N" is kept as its position.
    const auto column = [&](std::size_t position) {
        std::string name = column_list_->item(static_cast<int>(position))->text().toStdString();
        return run::column_by_name(name) ? name : "#" + std::to_string(position);
    };
    input.id_column = column(choice.identifier_position);
    const int second_id = ui_->second_id_column->currentIndex() - 1;  // -1: none
    if (second_id >= 0) input.more_id_columns = {column(static_cast<std::size_t>(second_id))};
    // Wide tables' values are in their sample columns: no value column is named.
    if (wide_tables()) input.sample_columns = sample_column_patterns();
    else input.value_column = column(choice.value_position);
    if (samples >= 0) input.sample_column = column(static_cast<std::size_t>(samples));
    input.header_line = header_line();
    input.separators = separator_options();
    input.keep_quant_errors = !ui_->delete_quant_error->isChecked();
    input.decimal_separator = decimal_separator();
    input.sample_names = sample_naming();
    input.combine = combining_from_text(ui_->combine_repeats->currentText().toStdString()).value_or(Combining::last);
    input.conditions = bar_list_from_text(ui_->record_conditions->text().toStdString());
    return input;
}

FilesPage::SamplesFrom FilesPage::samples_from() const {
    return static_cast<SamplesFrom>(std::clamp(ui_->samples_from->currentIndex(), 0, 2));
}

void FilesPage::choose_samples_from() {
    const SamplesFrom from = samples_from();
    ui_->samples_column->setEnabled(from == SamplesFrom::sample_column && ui_->samples_column->count() > 1);
    if (from != SamplesFrom::sample_column) {
        const QSignalBlocker blocker(ui_->samples_column);
        ui_->samples_column->setCurrentIndex(0);
    }
    ui_->sample_columns_pattern->setEnabled(from == SamplesFrom::sample_columns);
    if (!listing_hint_ && column_list_->count() > 0) {
        // Wide tables need the identifier only: a click chooses it, and the
        // value chosen before goes.
        const QSignalBlocker blocker(column_list_);
        if (wide_tables()) {
            const std::vector<int> selected = selected_rows(column_list_);
            const int identifier = selected.empty() ? -1 : identifier_item();
            column_list_->setSelectionMode(QAbstractItemView::SingleSelection);
            column_list_->clearSelection();
            if (identifier >= 0) column_list_->item(identifier)->setSelected(true);
        } else {
            column_list_->setSelectionMode(QAbstractItemView::MultiSelection);
        }
        ui_->item_order->setEnabled(!wide_tables());
    }
    take_column_selection();
}

void FilesPage::take_samples_column() {
    if (ui_->samples_column->currentIndex() > 0 && samples_from() != SamplesFrom::sample_column)
        ui_->samples_from->setCurrentIndex(static_cast<int>(SamplesFrom::sample_column));  // runs choose_samples_from
    update_start_button();
}

std::vector<std::string> FilesPage::sample_column_patterns() const {
    return bar_list_from_text(ui_->sample_columns_pattern->text().toStdString());
}

std::vector<SampleColumn> FilesPage::matching_sample_columns() const {
    if (!wide_tables() || listing_hint_) return {};
    std::vector<std::string> names;
    for (int i = 0; i < column_list_->count(); ++i) names.push_back(column_list_->item(i)->text().toStdString());
    std::vector<std::size_t> identifiers;
    for (int row : selected_rows(column_list_)) identifiers.push_back(static_cast<std::size_t>(row));
    if (ui_->second_id_column->currentIndex() > 0)
        identifiers.push_back(static_cast<std::size_t>(ui_->second_id_column->currentIndex() - 1));
    return find_sample_columns(names, sample_column_patterns(), identifiers, sample_naming() == SampleNaming::path);
}

void FilesPage::toggle_sample_column(const QListWidgetItem* item) {
    // The exact name: a name holding "*" or "?" matches more than itself,
    // which the marks show.
    std::vector<std::string> patterns = sample_column_patterns();
    const std::string name = item->text().toStdString();
    const auto found = std::find(patterns.begin(), patterns.end(), name);
    if (found != patterns.end()) patterns.erase(found);
    else patterns.push_back(name);
    ui_->sample_columns_pattern->setText(from_utf8(bar_list_text(patterns)));  // marks them anew
}

void FilesPage::mark_sample_columns() {
    for (int i = 0; i < column_list_->count(); ++i) {
        column_list_->item(i)->setData(Qt::BackgroundRole, QVariant());
        column_list_->item(i)->setData(Qt::ToolTipRole, QVariant());
    }
    for (const SampleColumn& column : matching_sample_columns()) {
        QListWidgetItem* item = column_list_->item(static_cast<int>(column.position));
        item->setBackground(QColor(kSampleColumnColour));
        item->setToolTip(QStringLiteral("sample ") + from_utf8(column.name));
    }
}

bool FilesPage::record_conditions_read() {
    for (const std::string& condition : bar_list_from_text(ui_->record_conditions->text().toStdString())) {
        try {
            parse_record_condition(condition);
        } catch (const std::invalid_argument& error) {
            context().dialogs.message(window(), QStringLiteral("\"keep records where\": ") + from_utf8(error.what()));
            return false;
        }
    }
    return true;
}

bool FilesPage::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched != column_list_->viewport() || !wide_tables() || listing_hint_ ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick))
        return Panel::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!(mouse->modifiers() & Qt::ControlModifier)) return Panel::eventFilter(watched, event);
    // The press picks the column; its release and a double click change nothing more.
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && column_list_->isEnabled())
        if (const QListWidgetItem* item = column_list_->itemAt(mouse->position().toPoint())) toggle_sample_column(item);
    return true;
}

bool FilesPage::converts_whole_folder(const std::vector<std::string>& files) const {
    return !listed_folder_.empty() && static_cast<int>(files.size()) == ui_->PLGS_files->count();
}

SampleNaming FilesPage::sample_naming() const {
    return sample_naming_from_text(ui_->sample_names->currentText().toStdString()).value_or(SampleNaming::file);
}

std::size_t FilesPage::header_line() const { return static_cast<std::size_t>(ui_->Header_line->value()); }

std::string FilesPage::decimal_separator() const { return ui_->Decimal_separator->currentText().toStdString(); }

void FilesPage::show_conversion_status(const QString& text) {
    // The quantification error removal uses the Start button's caption as its status line.
    ui_->startConv->setText(text);
    ui_->startConv->repaint();
}

void FilesPage::show_conversion_progress(int position, int maximum) {
    ui_->ProgressBar_converting->setMaximum(maximum);
    // Painted with the window's next few-times-a-second paint: painting the
    // bar for each of thousands of tables took longer than reading them.
    ui_->ProgressBar_converting->setValue(position);
}

void FilesPage::choose_layout(int index) {
    layout_ =
        index > 0 && static_cast<std::size_t>(index) <= table_layouts().size() ? &table_layouts()[index - 1] : nullptr;
    if (!layout_) return;
    // The controls a user would set, each set as the layout says and each
    // still free to change: the layout applied to the defaults holds them all.
    layout_input_ = InputSettings{};
    apply_table_layout(*layout_, layout_input_);
    const InputSettings& input = layout_input_;
    ui_->PLGS_searchString->setText(from_utf8(bar_list_text(input.patterns)));
    ui_->sample_names->setCurrentText(from_utf8(sample_naming_text(input.sample_names)));
    ui_->combine_repeats->setCurrentText(from_utf8(combining_text(input.combine)));
    ui_->record_conditions->setText(from_utf8(bar_list_text(input.conditions)));
    {
        const QSignalBlocker blocker(ui_->sample_columns_pattern);
        ui_->sample_columns_pattern->setText(from_utf8(bar_list_text(input.sample_columns)));
    }
    ui_->samples_from->setCurrentIndex(static_cast<int>(!input.sample_columns.empty() ? SamplesFrom::sample_columns
                                                        : input.sample_column         ? SamplesFrom::sample_column
                                                                                      : SamplesFrom::one_table_each));
    const bool other_separator = input.separators.use_column_separator;
    ui_->use_diff_sep->setChecked(other_separator);
    if (other_separator) {
        const QSignalBlocker blocker(ui_->diff_separator);
        ui_->diff_separator->setText(from_utf8(input.separators.diff_separator));
    }
    // Lists the header again with the separator, and selects the columns.
    enable_column_separator();
}

void FilesPage::select_layout_columns(const std::vector<std::string>& names) {
    if (!layout_ || names.size() < 2) return;
    const InputSettings& input = layout_input_;
    const auto find = [&](std::string_view column) { return find_column(names, column_name_of(column)); };
    const std::optional<std::size_t> identifier = find(input.id_column);
    const std::optional<std::size_t> value = find(input.value_column);
    if (identifier && wide_tables()) {
        {
            const QSignalBlocker blocker(column_list_);
            column_list_->clearSelection();
            column_list_->item(static_cast<int>(*identifier))->setSelected(true);
        }
        take_column_selection();
    } else if (identifier && value && *identifier != *value) {
        (*identifier < *value ? ui_->identifier_first : ui_->value_first)->setChecked(true);
        {
            const QSignalBlocker blocker(column_list_);
            column_list_->clearSelection();
            column_list_->item(static_cast<int>(*identifier))->setSelected(true);
            column_list_->item(static_cast<int>(*value))->setSelected(true);
        }
        take_column_selection();
    }
    const std::optional<std::size_t> samples = input.sample_column ? find(*input.sample_column) : std::nullopt;
    ui_->samples_column->setCurrentIndex(samples ? static_cast<int>(*samples) + 1 : 0);
    const std::optional<std::size_t> second_id =
        input.more_id_columns.empty() ? std::nullopt : find(input.more_id_columns.front());
    ui_->second_id_column->setCurrentIndex(second_id ? static_cast<int>(*second_id) + 1 : 0);
}

void FilesPage::list_lines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) column_list_->addItem(from_utf8(line));
}

void FilesPage::enable_column_separator() {
    ui_->sep_tab->setEnabled(ui_->use_diff_sep->isChecked());
    ui_->diff_separator->setEnabled(ui_->use_diff_sep->isChecked());
    refresh_column_list();
}

void FilesPage::enable_header_comma_replacer() {
    ui_->Header_comma_replacer->setEnabled(ui_->replace_header_commas->isChecked());
    refresh_column_list();
}

// Setting the text it already has changes nothing and runs no handler.
void FilesPage::use_tab_separator() { ui_->diff_separator->setText(QStringLiteral("\t")); }

void FilesPage::choose_folder() {
    ui_->openPLGS->setEnabled(false);
    emit search_started();

    FolderRequest request;
    const QString standard = standard_folder();
    request.root = ui_->use_standard_folder->isChecked() ? standard : QDir::rootPath();
    request.marked = QFileInfo(last_folder_).isDir() ? last_folder_ : standard;
    request.instruction = QStringLiteral(
        "Choose the folder that holds the result tables (its subfolders are searched too).\r"
        "To see all folders disable \"Use folder ...\" before\r"
        "clicking \"open PLGS folder\".");
    const std::optional<QString> folder = context().dialogs.choose_folder(window(), request);
    if (folder) {
        // The columns are listed anew: the label of the chosen one goes until then.
        identifier_tag_->setVisible(false);
        if (!folder->isEmpty()) remember_folder(*folder);
        list_files(folder->isEmpty() ? std::string() : QFile::encodeName(*folder).toStdString());
    }
    ui_->openPLGS->setEnabled(true);
    context().host.show_page(0);
}

void FilesPage::search_folder(const std::string& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        // Said as such, rather than as a folder without tables.
        const bool exists = std::filesystem::exists(folder, error);
        const QString name = from_utf8(decode_file_name(folder));
        context().dialogs.message(window(),
                                  exists ? name + QStringLiteral(" is not a folder.")
                                         : QStringLiteral("The folder ") + name + QStringLiteral(" does not exist."));
        ui_->Image_openPLGS->setVisible(true);
        context().host.show_page(0);
        return;
    }
    identifier_tag_->setVisible(false);
    emit search_started();
    remember_folder(QFile::decodeName(QByteArray::fromStdString(folder)));
    list_files(folder);
    context().host.show_page(0);
}

void FilesPage::list_files(const std::string& folder) {
    std::vector<std::string> files;
    std::vector<std::string> warnings;
    // Several patterns stand in the field with " | " between them.
    std::vector<std::string> patterns = bar_list_from_text(ui_->PLGS_searchString->text().toStdString());
    if (!folder.empty()) files = search_input_files(folder, patterns, &warnings);
    listed_folder_ = folder;
    listed_patterns_ = std::move(patterns);
    // Folders not searched and names that are no table, in one box.
    for (const std::string& warning : warnings) context().observer.warning(warning);
    context().observer.show_warnings();
    {
        const QSignalBlocker blocker(ui_->PLGS_files);
        ui_->PLGS_files->setUpdatesEnabled(false);
        ui_->PLGS_files->clear();
        for (const std::string& file : files) ui_->PLGS_files->addItem(file_item(file));
        ui_->PLGS_files->setUpdatesEnabled(true);
    }
    ui_->numOfFiles->setVisible(true);
    ui_->numOfFiles->setText(QString::number(files.size()) + QStringLiteral(" files found."));
    ui_->numOfFiles->adjustSize();
    if (files.empty()) {
        const std::vector<std::string> folders = folder.empty() ? std::vector<std::string>{} : std::vector{folder};
        context().dialogs.message(window(),
                                  from_utf8(no_files_found_message(folders, listed_patterns_, "\"search for:\"")));
        // Another pattern or another folder; the folder is asked for last, as the step to take.
        ui_->Image_search_string->setVisible(true);
        ui_->Image_openPLGS->setVisible(true);
    } else {
        ui_->PLGS_files->setEnabled(true);
        if (ui_->autoselfile->isChecked()) select_all_files_after_listing();
    }
    update_start_button();
}

void FilesPage::select_all_files_after_listing() {
    {
        const QSignalBlocker blocker(ui_->PLGS_files);
        ui_->PLGS_files->clearSelection();
        ui_->PLGS_files->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    }
    list_selected_header();
    {
        const QSignalBlocker blocker(ui_->PLGS_files);
        ui_->PLGS_files->selectAll();
    }
    update_start_button();
}

void FilesPage::select_files_automatically() {
    if (ui_->PLGS_files->isEnabled() && ui_->autoselfile->isChecked() && ui_->PLGS_files->count() > 0)
        select_all_files_after_listing();
}

void FilesPage::list_selected_header() {
    const std::vector<int> selected = selected_rows(ui_->PLGS_files);
    if (selected.size() != 1) return;
    // The one selected file; after a search that is the first of the list.
    // When it is empty, the header is that of the first listed after it
    // that has one.
    std::vector<std::string> candidates;
    for (int row = selected.front(); row < ui_->PLGS_files->count(); ++row)
        candidates.push_back(listed_path(ui_->PLGS_files->item(row)));
    std::vector<std::string> names;
    try {
        FirstHeader header = read_first_header(candidates, separator_options(), header_line());
        names = std::move(header.names);
        listed_header_file_ = header.file < candidates.size() ? candidates[header.file] : candidates.front();
        // Told once for each table it happens with, not on each listing again.
        const std::string empty = header.file > 0 ? candidates.front() : std::string();
        if (!empty.empty() && empty != told_empty_) {
            context().dialogs.message(
                window(), from_utf8(header.file < candidates.size()
                                        ? empty_first_table_message(candidates.front(), candidates[header.file])
                                        : all_tables_empty_message(candidates.front())));
        }
        told_empty_ = empty;
    } catch (const FileError& error) {
        context().dialogs.message(window(), from_utf8(error.what()));
        return;
    }
    QListWidget* columns = column_list_;
    {
        const QSignalBlocker blocker(columns);
        columns->clear();
        for (const std::string& name : names) columns->addItem(list_item(from_utf8(name)));
    }
    QPalette palette = columns->palette();
    if (names.size() < 2) {
        listing_hint_ = true;
        // The hint follows the names found; its leading line break only
        // separates it from them.
        columns->addItem(list_item(from_utf8(kOneColumnHint.substr(1))));
        palette.setColor(QPalette::Text, palette.color(QPalette::Active, QPalette::Highlight));
        columns->setSelectionMode(QAbstractItemView::NoSelection);
    } else {
        listing_hint_ = false;
        columns->setEnabled(true);
        column_list_guide_->setVisible(true);
        ui_->Image_search_string->setVisible(false);
        ui_->Image_openPLGS->setVisible(false);
        palette.setColor(QPalette::Text, QWidget::palette().color(QPalette::Text));
        columns->setSelectionMode(wide_tables() ? QAbstractItemView::SingleSelection
                                                : QAbstractItemView::MultiSelection);
        ui_->item_order->setEnabled(!wide_tables());
    }
    columns->setPalette(palette);
    list_sample_columns(names.size() < 2 ? std::vector<std::string>{} : names);
    select_layout_columns(names);
    mark_sample_columns();
    update_start_button();
}

void FilesPage::list_sample_columns(const std::vector<std::string>& names) {
    // The first entry (empty; "none") stands for no column; a column chosen
    // before stays chosen while the new header has it.
    for (QComboBox* choice : {ui_->samples_column, ui_->second_id_column}) {
        const QSignalBlocker blocker(choice);
        const QString first = choice->itemText(0);
        const QString chosen = choice->currentIndex() > 0 ? choice->currentText() : QString();
        choice->clear();
        choice->addItem(first);
        for (const std::string& name : names) choice->addItem(from_utf8(name));
        const int again = chosen.isEmpty() ? -1 : choice->findText(chosen, Qt::MatchExactly);
        choice->setCurrentIndex(again > 0 ? again : 0);
    }
    ui_->samples_column->setEnabled(!names.empty() && samples_from() == SamplesFrom::sample_column);
    ui_->second_id_column->setEnabled(!names.empty());
}

void FilesPage::refresh_column_list() {
    const std::vector<int> selected = selected_rows(ui_->PLGS_files);
    if (selected.empty()) return;
    {
        const QSignalBlocker blocker(ui_->PLGS_files);
        ui_->PLGS_files->clearSelection();
        ui_->PLGS_files->item(selected.front())->setSelected(true);
    }
    list_selected_header();
    {
        const QSignalBlocker blocker(ui_->PLGS_files);
        for (int row : selected) ui_->PLGS_files->item(row)->setSelected(true);
    }
    update_start_button();
}

int FilesPage::identifier_item() const {
    const std::vector<int> selected = selected_rows(column_list_);
    if (selected.empty()) return 0;
    return ui_->value_first->isChecked() && !wide_tables() ? selected.back() : selected.front();
}

void FilesPage::place_identifier_label(int item) {
    identifier_tag_->move(identifier_tag_->x(), column_list_->y() + item * kItemHeight);
}

void FilesPage::take_column_selection() {
    if (selected_rows(column_list_).size() > 2) {
        context().dialogs.message(window(), QStringLiteral("Please select at most 2 items."));
        const QSignalBlocker blocker(column_list_);
        column_list_->clearSelection();
    }
    mark_sample_columns();
    // Without a listing there is no choice to guide, only the button to keep right.
    if (listing_hint_ || column_list_->count() == 0) {
        update_start_button();
        return;
    }
    int item = 0;
    const bool chosen = columns_chosen();
    if (chosen) item = identifier_item();
    identifier_tag_->setVisible(chosen);
    column_list_guide_->setVisible(!chosen);
    ui_->Image_Start_converting->setVisible(chosen);
    update_start_button();
    ui_->ProgressBar_converting->setEnabled(false);
    place_identifier_label(item);
}

bool FilesPage::columns_chosen() const {
    // Wide tables: the identifier and at least one sample column.
    const std::size_t selected = selected_rows(column_list_).size();
    return wide_tables() ? selected == 1 && !matching_sample_columns().empty() : selected == 2;
}

void FilesPage::take_item_order() {
    const bool any = !selected_rows(column_list_).empty();
    identifier_tag_->setVisible(any);
    place_identifier_label(any ? identifier_item() : 0);
}

void FilesPage::update_start_button() {
    // A conversion needs files and the columns of a good listing: identifier
    // and value, or for wide tables the identifier and a sample column; and
    // "a sample column" needs the column.
    const bool samples_named = samples_from() != SamplesFrom::sample_column || ui_->samples_column->currentIndex() > 0;
    ui_->startConv->setEnabled(!converting_ && !listing_hint_ && !selected_rows(ui_->PLGS_files).empty() &&
                               columns_chosen() && samples_named);
}

// The identifier and value positions from the two selected column names;
// wide tables have only the identifier, which stands for both.
ColumnChoice FilesPage::column_choice() const {
    std::vector<std::size_t> columns;
    for (int i = 0; i < column_list_->count(); ++i)
        if (column_list_->item(i)->isSelected()) columns.push_back(static_cast<std::size_t>(i));
    if (wide_tables()) return {columns.at(0), columns.at(0)};
    return choose_columns(columns.at(0), columns.at(1), ui_->value_first->isChecked());
}

void FilesPage::start_conversion() {
    if (!ui_->startConv->isEnabled()) return;
    if (!record_conditions_read()) return;
    const ColumnChoice choice = column_choice();
    const int samples = samples_from() == SamplesFrom::sample_column ? ui_->samples_column->currentIndex() - 1 : -1;
    if (samples >= 0 && static_cast<std::size_t>(samples) == choice.value_position) {
        // Its decimal separator is rewritten in place: it cannot name samples too.
        context().dialogs.message(window(), from_utf8(kValueColumnNamesSamplesMessage));
        return;
    }
    PanelHost& host = context().host;
    WorkingModel& model = context().model;
    host.set_buttons_enabled(false);
    ui_->startConv->setEnabled(false);
    model.reset_filter_controls();
    converting_ = true;

    InputSettings input = settings_from_controls(choice, samples);
    run::RunTables tables;
    tables.files = selected_files();
    // Named as the batch tool names them: below the folder searched when the
    // whole folder is converted, else by the paths as given.
    tables.folders.assign(tables.files.size(), converts_whole_folder(tables.files) ? listed_folder_ : std::string());
    ui_->ProgressBar_converting->setRange(0, static_cast<int>(tables.files.size()));
    ui_->ProgressBar_converting->setValue(0);

    OutputMatrix matrix;
    try {
        // The columns listed are the first header; its names include the
        // debug mode's lines, which widen the read buffer as they always did.
        std::vector<std::string> names;
        for (int i = 0; i < column_list_->count(); ++i) names.push_back(column_list_->item(i)->text().toStdString());
        ConversionRequest request = run::conversion_request(input, tables, names, listed_header_file_, layout_);
        request.hints = {.sample_names = "\"sample names\": folder (Expert Options)",
                         .combine = "\"repeated IDs\" (Expert Options)"};
        // A table lacking a column the chosen program's layout names says so.
        matrix = run::convert_tables(request, input, layout_, context().observer, &buffer_);
        context().observer.show_warnings();
        ui_->delete_quant_error->setEnabled(false);
        run::remove_failed_quantifications(matrix, input, context().observer, !ui_->no_quant_error_mess->isChecked());
        context().observer.show_warnings();  // the samples removed for another reason
    } catch (const std::exception& error) {
        // The previous matrix stays; the window is usable again.
        context().observer.show_warnings();
        converting_ = false;
        ui_->startConv->setText(QStringLiteral("Start converting"));
        ui_->ProgressBar_converting->setValue(0);  // nothing was converted
        context().dialogs.message(window(), from_utf8(error.what()));
        host.conversion_failed();
        ui_->delete_quant_error->setEnabled(true);
        update_start_button();
        return;
    }
    host.take_conversion(std::move(matrix), std::move(tables.files),
                         std::move(input));  // ends the converting state on the way
    ui_->Image_Start_converting->setVisible(false);
    ui_->delete_quant_error->setEnabled(true);
    update_start_button();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ui_->ProgressBar_converting->setValue(0);
}

}  // namespace tabulome::ui
