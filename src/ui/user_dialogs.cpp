#include "ui/user_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeView>
#include <QVBoxLayout>
#include <cctype>

#include "core/file_identity.h"
#include "core/text/text_decoding.h"

namespace tabulome::ui {

QString with_line_feeds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

bool refuse_to_overwrite_input(UserDialogs& dialogs, QWidget* parent, const std::string& output,
                               const std::vector<std::string>& inputs) {
    const std::optional<std::string> input = input_overwritten_by(output, inputs);
    if (!input) return false;
    // The core words it to follow "error: "; the window's message box shows a sentence.
    std::string text = overwrite_input_message(decode_file_name(*input));
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    text += '.';
    dialogs.message(parent, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return true;
}

void StandardDialogs::message(QWidget* parent, const QString& text) {
    QMessageBox box(parent);
    box.setWindowTitle(parent ? parent->window()->windowTitle() : QString());
    box.setText(with_line_feeds(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool StandardDialogs::confirm(QWidget* parent, const QString& text) {
    QMessageBox box(parent);
    box.setWindowTitle(parent ? parent->window()->windowTitle() : QString());
    box.setText(with_line_feeds(text));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

std::optional<QString> StandardDialogs::choose_folder(QWidget* parent, const FolderRequest& request) {
    // A folder tree under a root, an instruction above it, a field to type a
    // path into, OK and Cancel; no button for new folders.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("folder_chooser"));
    dialog.setWindowTitle(QObject::tr("Browse for Folder"));
    dialog.resize(520, 480);  // the instruction's lines fit unbroken
    auto* layout = new QVBoxLayout(&dialog);
    auto* instruction = new QLabel(with_line_feeds(request.instruction), &dialog);
    instruction->setWordWrap(true);
    layout->addWidget(instruction);

    auto* model = new QFileSystemModel(&dialog);
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    const QModelIndex root = model->setRootPath(request.root);
    auto* tree = new QTreeView(&dialog);
    tree->setObjectName(QStringLiteral("folder_tree"));
    tree->setModel(model);
    tree->setRootIndex(root);
    for (int column = 1; column < model->columnCount(); ++column) tree->hideColumn(column);
    tree->header()->hide();
    layout->addWidget(tree);

    auto* path_field = new QLineEdit(&dialog);
    path_field->setObjectName(QStringLiteral("folder_path"));
    layout->addWidget(path_field);
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, path_field,
                     [model, path_field](const QModelIndex& current) {
                         if (current.isValid()) path_field->setText(QDir::toNativeSeparators(model->filePath(current)));
                     });

    // The folders load in the background: the marked one is scrolled to
    // again as each folder on its way is read, until the user moves on.
    const QString marked_path = QDir::cleanPath(request.marked);
    const QModelIndex marked = request.marked.isEmpty() ? QModelIndex() : model->index(marked_path);
    if (marked.isValid()) {
        tree->setCurrentIndex(marked);
        tree->scrollTo(marked, QAbstractItemView::PositionAtCenter);
        QObject::connect(model, &QFileSystemModel::directoryLoaded, tree,
                         [model, tree, marked_path](const QString& loaded) {
                             const QModelIndex index = model->index(marked_path);
                             if (tree->currentIndex() != index) return;
                             const QString folder = QDir::cleanPath(loaded);
                             if (marked_path == folder || marked_path.startsWith(folder + QLatin1Char('/')) ||
                                 folder == QLatin1String("/"))
                                 tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
                         });
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QString chosen;
    // A typed path is taken when it names a folder; otherwise the dialog says so and stays.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const QString typed = path_field->text().trimmed();
        if (typed.isEmpty()) return;
        const QFileInfo info(QDir::fromNativeSeparators(typed));
        if (!info.isDir()) {
            QMessageBox::warning(&dialog, dialog.windowTitle(),
                                 QStringLiteral("The folder ") + typed + QStringLiteral(" does not exist."));
            return;
        }
        chosen = QDir::cleanPath(info.absoluteFilePath());
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(tree, &QTreeView::doubleClicked, tree, [tree](const QModelIndex& index) { tree->expand(index); });
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted || chosen.isEmpty()) return std::nullopt;
    return chosen;
}

std::optional<QString> StandardDialogs::save_file(QWidget* parent, const SaveRequest& request) {
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(request.filter_description + QStringLiteral(" (") + request.pattern + QStringLiteral(")"));
    dialog.setDefaultSuffix(request.default_suffix);
    // An existing file is replaced only once the user says so, with the
    // platform's own question: a name proposed twice must not cost an
    // earlier export.
    QString& last = last_saved_[request.title];
    if (!request.folder.isEmpty()) dialog.setDirectory(request.folder);
    dialog.selectFile(request.proposed_name.isEmpty() ? QFileInfo(last).fileName() : request.proposed_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    last = dialog.selectedFiles().front();
    return last;
}

}  // namespace tabulome::ui
