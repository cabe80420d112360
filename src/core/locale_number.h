#pragma once
// The user's decimal separator, from the locale settings of the environment
// (LC_NUMERIC, LC_ALL, LANG): the window's fields read what is typed with it.

#include <string>

namespace tabulome {

// "." when the locale names none.
std::string system_decimal_separator();

}  // namespace tabulome
