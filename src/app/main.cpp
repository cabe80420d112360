// tabulome: the desktop window. A folder given on the command line (from a
// shell, or a desktop's "Open with") is searched at once, as if chosen
// through "open PLGS folder".

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/memory_limit.h"
#include "ui/main_window.h"
#include "ui/panel.h"
#include "ui/tooltip_style.h"
#include "ui/user_dialogs.h"

namespace {

constexpr const char* kUsage =
    "Usage: tabulome [FOLDER]\n"
    "Opens the window that builds one matrix (a row per sample, a column per\n"
    "identifier) from per-sample result tables, filters it and exports it.\n"
    "\n"
    "  FOLDER      search this folder for the result tables at start\n"
    "  -h, --help  show this help\n"
    "\n"
    "The batch form of the same road is tabulome-cli.\n";

}  // namespace

int main(int argc, char** argv) {
    tabulome::share_one_heap();
    // Before the application object, which needs a display: help needs none.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    QApplication app(argc, argv);  // takes out the options that Qt knows
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' || !folder.empty()) {
            std::fprintf(stderr, "tabulome: unexpected argument %s\n%s", argv[i], kUsage);
            return 2;
        }
        folder = argv[i];  // the file system's bytes, as given
    }
    QApplication::setApplicationName(QStringLiteral("Tabulome"));
    auto* style = new tabulome::ui::TooltipStyle;
    QApplication::setStyle(style);
    tabulome::ui::StandardDialogs dialogs;
    std::unique_ptr<tabulome::ui::MainWindow> window;
    try {
        window = std::make_unique<tabulome::ui::MainWindow>(dialogs, style);
    } catch (const tabulome::ui::MissingControl& error) {
        // A layout that lost a control: say which, rather than start half-wired.
        std::fprintf(stderr, "tabulome: %s\n", error.what());
        return 1;
    }
    window->show();
    if (!folder.empty()) window->open_folder(folder);
    return QApplication::exec();
}
