#pragma once
// The upper page: the Expert Options, the search for input tables, the file
// list, the header's columns and the choice of identifier and value (or, for
// wide tables, of the identifier and the sample columns), and the
// conversion. Its layout is files_page.ui.

#include <memory>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/sample_columns.h"
#include "core/string_grid.h"
#include "core/text/record_splitting.h"
#include "run/run_settings.h"
#include "run/table_layouts.h"
#include "ui/panel.h"

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace Ui {
class FilesPage;
}

namespace tabulome::ui {

class GuideFrame;

class FilesPage : public Panel {
    Q_OBJECT
public:
    explicit FilesPage(QWidget* parent = nullptr);
    ~FilesPage() override;

    // While a conversion runs, its status goes to the Start button's caption
    // and its progress to the bar beside it.
    bool converting() const { return converting_; }
    void end_converting() { converting_ = false; }
    void show_conversion_status(const QString& text);
    void show_conversion_progress(int position, int maximum);
    // The last table's lines as read, for the debug grid.
    const StringGrid& read_buffer() const { return buffer_; }
    // Searches the folder (its path as the file system's bytes) as the
    // folder chooser's answer would: the list, the header, the guides.
    void search_folder(const std::string& folder);
    // Debug mode: lines added below the header's columns.
    void list_lines(const std::vector<std::string>& lines);

signals:
    // "open PLGS folder" was clicked: the filter boxes go off first.
    void search_started();

protected:
    // Ctrl+Click in the column list while "sample columns" is chosen.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // "samples from": its items' order.
    enum class SamplesFrom { one_table_each = 0, sample_column = 1, sample_columns = 2 };
    QStringList tab_order() const override;
    void connect_controls() override;
    // Controls a conversion reads once, as it starts (settings_from_controls);
    // the header's listing reads the first two as well.
    SeparatorOptions separator_options() const;
    std::size_t header_line() const;
    std::string decimal_separator() const;  // the separator chosen under Expert Options
    // The selected files' paths, as the file system's bytes.
    std::vector<std::string> selected_files() const;
    // "tables from": the program's layout fills the controls it names.
    void choose_layout(int index);
    // The chosen layout's columns, selected in the header just listed.
    void select_layout_columns(const std::vector<std::string>& names);
    // The conversion about to start, as the batch tool would run it: the
    // controls read once, with the chosen columns (the value's unused for
    // wide tables) and the samples' column (-1: none).
    InputSettings settings_from_controls(const ColumnChoice& choice, int samples) const;
    SamplesFrom samples_from() const;
    bool wide_tables() const { return samples_from() == SamplesFrom::sample_columns; }
    // "samples from" enables the controls of its choice.
    void choose_samples_from();
    // A column chosen under "samples in column" means a sample column.
    void take_samples_column();
    // The patterns of "sample columns", and the listed columns that match
    // them (the identifier columns left out).
    std::vector<std::string> sample_column_patterns() const;
    std::vector<SampleColumn> matching_sample_columns() const;
    // Adds the column's exact name as a pattern, or removes it.
    void toggle_sample_column(const QListWidgetItem* item);
    // Marks the columns that match the patterns, each with its sample's name.
    void mark_sample_columns();
    // Whether each condition of "keep records where" reads; the first
    // malformed one is told.
    bool record_conditions_read();
    // Whether the identifier (and value) are chosen as the mode needs.
    bool columns_chosen() const;
    // Whether the conversion takes every table (of `files`) the folder search listed.
    bool converts_whole_folder(const std::vector<std::string>& files) const;
    SampleNaming sample_naming() const;
    // The folder searched last (kept across runs), or the home folder.
    QString standard_folder() const;
    void show_standard_folder();
    void remember_folder(const QString& folder);
    void enable_column_separator();
    void enable_header_comma_replacer();
    void use_tab_separator();
    void choose_folder();
    void list_files(const std::string& folder);
    void list_selected_header();
    void refresh_column_list();
    // The choices of the samples' column and of the second identifier
    // column follow the header listed.
    void list_sample_columns(const std::vector<std::string>& names);
    ColumnChoice column_choice() const;
    void select_files_automatically();
    void select_all_files_after_listing();
    void take_column_selection();
    void take_item_order();
    void place_identifier_label(int item);
    int identifier_item() const;
    void update_start_button();
    void start_conversion();

    std::unique_ptr<Ui::FilesPage> ui_;
    QListWidget* column_list_ = nullptr;  // the first table's column names
    QLabel* identifier_tag_ = nullptr;    // "identifier" beside the chosen column
    GuideFrame* column_list_guide_ = nullptr;
    StringGrid buffer_;
    QString last_folder_;                       // the folder searched last, in this run or an earlier one
    std::string listed_folder_;                 // the folder whose tables are listed, as bytes
    std::vector<std::string> listed_patterns_;  // the file-name patterns it was searched for
    std::string listed_header_file_;            // the table whose header the column list shows
    const ProgramLayout* layout_ = nullptr;     // chosen under "tables from", if any
    InputSettings layout_input_;                // what the layout sets, applied to the defaults
    bool listing_hint_ = false;                 // the column list shows the hint of a failed listing
    std::string told_empty_;                    // the empty table whose header was last taken from another
    bool converting_ = false;
};

}  // namespace tabulome::ui
