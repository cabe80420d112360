#pragma once
// Small helpers the window's source files share.

#include <QAbstractButton>
#include <QDate>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QString>
#include <string>
#include <string_view>

#include "ui/window_constants.h"

namespace tabulome::ui {

// The main window's title: the program and its version, and the year.
inline QString window_title() {
    return QString::fromLatin1(kProgramTitle) + QLatin1Char(' ') + QString::number(QDate::currentDate().year());
}

inline QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Mirrors a state held by the core into a control without running the
// control's handler again.
inline void set_text_quietly(QLineEdit* edit, const std::string& text) {
    const QString wanted = from_utf8(text);
    if (edit->text() == wanted) return;
    const QSignalBlocker blocker(edit);
    edit->setText(wanted);
}

inline void set_checked_quietly(QAbstractButton* button, bool checked) {
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

}  // namespace tabulome::ui
