#pragma once
// Small study folders for the window tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include "fake_dialogs.h"
#include "ui/filter_panel.h"
#include "ui/grid_model.h"
#include "ui/group_column_model.h"
#include "ui/main_window.h"
#include "ui/tooltip_style.h"

namespace tabulome::ui::testing {

inline constexpr int kTestSettleMilliseconds = 200;

inline const char* kHeader = "protein.Entry,protein.name,protein.fmolOnColumn\r\n";

inline void write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QByteArray read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Writes a file whose path is given as the file system's bytes, for names
// that are not UTF-8 and so cannot be spelt as a QString.
inline void write_file_at_bytes(const QByteArray& path, const QByteArray& bytes) {
    std::ofstream file(path.toStdString(), std::ios::binary);
    QVERIFY(file.is_open());
    file.write(bytes.constData(), bytes.size());
    file.close();
    QVERIFY(!file.fail());
}

// Runs a command line as a shell reads it, with tabulome-cli on the PATH:
// its exit status, or -1 when it did not end, and its standard error.
inline std::pair<int, QByteArray> run_batch_command(const QString& command) {
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       QFileInfo(QStringLiteral(TABULOME_CLI_PATH)).absolutePath() + QStringLiteral(":/usr/bin:/bin"));
    shell.setProcessEnvironment(environment);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!shell.waitForFinished(60000)) return {-1, {}};
    return {shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1, shell.readAllStandardError()};
}

// The window exported `file`: the command it copied must write the same
// bytes there. The window's file is kept beside it as FILE.window.
inline void expect_command_writes_the_same(const QString& command, const QString& file) {
    QVERIFY2(command.startsWith(QStringLiteral("tabulome-cli ")), qPrintable(command));
    QFile::remove(file + QStringLiteral(".window"));
    QVERIFY(QFile::rename(file, file + QStringLiteral(".window")));
    const auto [status, errors] = run_batch_command(command);
    QVERIFY2(status == 0, qPrintable(command + QStringLiteral("\n") + errors));
    const QByteArray exported = read_file(file + QStringLiteral(".window"));
    QVERIFY(!exported.isEmpty());
    QVERIFY2(read_file(file) == exported, qPrintable(command));
}

// A window on its own study folder and scripted dialogs, for each test.
class WindowTest : public QObject {
protected:
    // Makes the folder (empty) and the window, shown; call from init().
    void start_window() {
        // Typing settles in a fifth of the real second: the tests need not sleep long.
        set_settle_milliseconds(kTestSettleMilliseconds);
        // Settings of the test's own, never the user's, fresh for each test.
        settings = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings->path());
        study = std::make_unique<QTemporaryDir>();
        dialogs = std::make_unique<FakeDialogs>();
        style = std::make_unique<TooltipStyle>();
        window = std::make_unique<MainWindow>(*dialogs, style.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Call from cleanup().
    void stop_window() {
        window.reset();
        // By its bytes: QTemporaryDir cannot remove names that are not UTF-8.
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(study->path()).toStdString(), ignored);
        study.reset();
        settings.reset();
    }

    // A control of the window, found by its object name as a user's tool would.
    template <class Control>
    Control* control(const char* name) const {
        auto* found = window->findChild<Control*>(QString::fromLatin1(name));
        if (!found) qFatal("the window has no control %s of that kind", name);
        return found;
    }
    // A file in the test's own study folder.
    QString path(const QString& relative) const { return study->filePath(relative); }

    // Two replicates of two conditions (the digit after "s_"); four identifiers:
    //   A and B: 20 in condition 1, 0 in condition 2 (B repeats A)
    //   C: 1 everywhere                D: 20 in one sample only
    void write_replicate_study() {
        const char* values[4][4] = {
            {"20", "20", "1", "20"}, {"20", "20", "1", "0"}, {"0", "0", "1", "0"}, {"0", "0", "1", "0"}};
        const char* names[4] = {"s_1r1", "s_1r2", "s_2r1", "s_2r2"};
        for (int s = 0; s < 4; ++s) {
            QByteArray table = kHeader;
            for (int p = 0; p < 4; ++p)
                table += QByteArray::number(p) + "," + QByteArray(1, static_cast<char>('A' + p)) + "," + values[s][p] +
                         "\r\n";
            write_file(path(QStringLiteral("study/%1_final_protein.csv").arg(QString::fromLatin1(names[s]))), table);
        }
    }

    void convert(const QString& folder) {
        convert_collecting_messages(folder);
        QCOMPARE(window->page_position(), kPageHeight);
        dialogs->messages.clear();
    }

    // As convert(), keeping the messages the conversion showed.
    void convert_collecting_messages(const QString& folder) {
        dialogs->folders.push_back(folder);
        QTest::mouseClick(control<QPushButton>("openPLGS"), Qt::LeftButton);
        dialogs->messages.clear();
        for (int row : {1, 2}) {
            const QRect rect =
                control<QListWidget>("CSV_Spalten")->visualItemRect(control<QListWidget>("CSV_Spalten")->item(row));
            QTest::mouseClick(control<QListWidget>("CSV_Spalten")->viewport(), Qt::LeftButton, Qt::NoModifier,
                              rect.center());
        }
        QTest::mouseClick(control<QPushButton>("startConv"), Qt::LeftButton);
    }

    GridModel* output_model() const { return static_cast<GridModel*>(control<QTableView>("output_list")->model()); }
    GroupColumnModel* group_model() const {
        return static_cast<GroupColumnModel*>(control<QTableView>("Replicate_groups")->model());
    }

    std::unique_ptr<QTemporaryDir> settings;
    std::unique_ptr<QTemporaryDir> study;
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TooltipStyle> style;
    std::unique_ptr<MainWindow> window;
};

}  // namespace tabulome::ui::testing
