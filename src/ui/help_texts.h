#pragma once
// The two help texts of the window, one line per paragraph line, sections
// separated by empty lines, each starting with its heading.

#include <QString>

namespace tabulome::ui {

QString help_text_part_one();
QString help_text_part_two();

}  // namespace tabulome::ui
