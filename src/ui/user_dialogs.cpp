#include "ui/user_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTreeView>
#include <QVBoxLayout>
#include <cctype>

#include "core/file_identity.h"
#include "core/text_decoding.h"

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

std::optional<QString> StandardDialogs::choose_folder(QWidget* parent, const FolderRequest& request) {
    // A folder tree under a root, an instruction above it, OK and Cancel: no
    // button for new folders and no field to type a path into.
    QDialog dialog(parent);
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
    tree->setModel(model);
    tree->setRootIndex(root);
    for (int column = 1; column < model->columnCount(); ++column) tree->hideColumn(column);
    tree->header()->hide();
    const QModelIndex marked = model->index(request.marked);
    if (marked.isValid()) {
        tree->setCurrentIndex(marked);
        tree->scrollTo(marked);
    }
    layout->addWidget(tree);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(tree, &QTreeView::doubleClicked, tree, [tree](const QModelIndex& index) { tree->expand(index); });
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted || !tree->currentIndex().isValid()) return std::nullopt;
    return model->filePath(tree->currentIndex());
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
