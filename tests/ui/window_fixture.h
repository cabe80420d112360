#pragma once
// Small study folders for the window tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "fake_dialogs.h"
#include "ui/main_window.h"
#include "ui/tooltip_style.h"

namespace tabulome::ui::testing {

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

// A window on its own study folder and scripted dialogs, for each test.
class WindowTest : public QObject {
protected:
    // Makes the folder (empty) and the window, shown; call from init().
    void start_window() {
        study = std::make_unique<QTemporaryDir>();
        dialogs = std::make_unique<FakeDialogs>();
        style = std::make_unique<TooltipStyle>();
        window = std::make_unique<TForm1>(*dialogs, style.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Call from cleanup().
    void stop_window() {
        window.reset();
        study.reset();
    }

    std::unique_ptr<QTemporaryDir> study;
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TooltipStyle> style;
    std::unique_ptr<TForm1> window;
};

}  // namespace tabulome::ui::testing
