#pragma once
// Small helpers the window's source files share.

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QString>
#include <string>
#include <string_view>

namespace tabulome::ui {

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
