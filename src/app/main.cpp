// tabulome: the desktop window.

#include <QApplication>

#include "ui/main_window.h"
#include "ui/tooltip_style.h"
#include "ui/user_dialogs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tabulome"));
    auto* style = new tabulome::ui::TooltipStyle;
    QApplication::setStyle(style);
    tabulome::ui::StandardDialogs dialogs;
    tabulome::ui::TForm1 window(dialogs, style);
    window.show();
    return QApplication::exec();
}
