#pragma once
// Every message box and file dialog of the window goes through this one
// interface, so that tests can answer them without a person.

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tabulome::ui {

struct FolderRequest {
    QString root;         // the chooser shows nothing above this folder
    QString marked;       // marked at the start (the folder chosen last), when it lies within the root
    QString instruction;  // above the folder tree; lines separated by "\r"
};

struct SaveRequest {
    QString title;
    QString filter_description;  // "csv"
    QString pattern;             // "*.csv"
    QString default_suffix;      // added when the typed name has none
    QString proposed_name;       // empty: the name chosen last time
    QString folder;              // where the dialog opens
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // A modal box with one OK button.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // A modal box with OK and Cancel: true for OK.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    // The chosen folder, or nothing when the user cancelled.
    virtual std::optional<QString> choose_folder(QWidget* parent, const FolderRequest& request) = 0;
    // The chosen file, or nothing when the user cancelled.
    virtual std::optional<QString> save_file(QWidget* parent, const SaveRequest& request) = 0;
};

// The real dialogs.
class StandardDialogs : public UserDialogs {
public:
    void message(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    std::optional<QString> choose_folder(QWidget* parent, const FolderRequest& request) override;
    std::optional<QString> save_file(QWidget* parent, const SaveRequest& request) override;

private:
    // Each save dialog, by its title, shows the name chosen in it before
    // when nothing is proposed.
    std::map<QString, QString> last_saved_;
};

// Nothing the window saves may land on a table the matrix was converted
// from: when `output` (the file system's bytes) is one of `inputs`, says so
// and answers true.
bool refuse_to_overwrite_input(UserDialogs& dialogs, QWidget* parent, const std::string& output,
                               const std::vector<std::string>& inputs);

// The window's texts use "\r" for line breaks, as the message texts are
// quoted; Qt wants "\n".
QString with_line_feeds(QString text);

}  // namespace tabulome::ui
