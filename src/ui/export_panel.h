#pragma once
// "Export Preview": the matrix as the preview shows it, in the format of the
// radio button checked (an entry of export_formats.h: CSV or an Excel
// workbook of either format), never onto one of the tables it was converted
// from. Its layout is export_panel.ui, but for the formats' radio buttons,
// which it builds from the list of formats.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/atomic_file.h"
#include "output/row_progress.h"
#include "run/run_settings.h"
#include "ui/panel.h"

namespace Ui {
class ExportPanel;
}

namespace tabulome {
struct ExportFormat;
}

namespace tabulome::ui {

struct SaveRequest;

inline constexpr std::string_view kNoCommandMessage =
    "The filters were applied in steps that one command cannot repeat: a filter applied again with other "
    "settings, or replicate groups typed by hand. Use \"Reset all\" and apply the filters once to copy the command.";

// Follows the format's warning that its file holds only the first columns.
inline constexpr std::string_view kMatrixStaysWhole = "\rThe matrix in the window keeps all of them.";

class ExportPanel : public Panel {
    Q_OBJECT
public:
    explicit ExportPanel(QWidget* parent = nullptr);
    ~ExportPanel() override;
    void set_controls_enabled(bool enabled) override;
    // The tables the matrix shown was converted from, as bytes, and the
    // conversion as the batch tool would run it.
    void set_inputs(std::vector<std::string> files, InputSettings input) {
        inputs_ = std::move(files);
        input_ = std::move(input);
    }
    // The run as the batch tool would make the file of the format checked,
    // with the settings as they stand; none when the filters were applied in
    // steps that one run cannot repeat (kNoCommandMessage says which).
    std::optional<RunSettings> run_settings() const;
    // The controls' delimiter and turning, read when a step starts.
    ExportSettings export_settings() const;
    // The window closes: an export being written stops without replacing
    // its file and leaves no temporary file.
    void cancel_export() { cancelled_ = true; }

private:
    // A radio button per entry of export_formats(), in the "as" box that
    // grows with them.
    void add_format_buttons();
    QStringList tab_order() const override;
    void connect_controls() override;
    // "Export Preview": asks for a file and writes the matrix in the format
    // checked.
    void export_checked_format();
    // "Copy as command": the batch tool's command that writes the file of
    // the format checked, with the settings as they stand.
    void copy_command();
    // The file the command writes: the last one exported in that format,
    // else the name the save dialog would propose.
    std::string command_output() const;
    // Saves the matrix in `format`, after its save dialog; where the file
    // would hold only the first columns, after OK to the format's warning.
    void export_branch(const ExportFormat& format);
    // The file the save dialog was given, as the file system's bytes; nothing
    // when it was cancelled or names one of the converted tables.
    std::optional<std::string> choose_output(SaveRequest request);
    // Where the save dialogs open: the folder of the last export, or before
    // any the folder that holds the input tables.
    QString save_folder() const;
    void remember_export(const std::string& output);
    // The format of the radio button checked, if one is.
    const ExportFormat* checked_format() const;
    // The name the save dialogs propose: the filters applied since the last reset.
    std::string proposed_name() const;
    // Writes `output` through `write` into its temporary file, the bar
    // showing how far it got and the window painting meanwhile, and puts it
    // in place unless the window was closed meanwhile: then false. Throws
    // FileError.
    bool write_output(const std::string& output, int rows,
                      const std::function<void(AtomicFile&, const RowProgress&)>& write);

    std::unique_ptr<Ui::ExportPanel> ui_;
    std::vector<std::string> inputs_;
    QString proposed_name_;
    QString last_export_folder_;  // within this run only
    std::string last_export_;     // within this run only
    InputSettings input_;
    bool cancelled_ = false;
};

}  // namespace tabulome::ui
