#include "core/locale_number.h"

#include <langinfo.h>
#include <locale.h>

namespace tabulome {

std::string system_decimal_separator() {
    // A locale object of its own: the process's current locale may be "C"
    // whatever the user chose.
    const locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return ".";
    std::string separator = nl_langinfo_l(RADIXCHAR, loc);
    freelocale(loc);
    return separator.empty() ? "." : separator;
}

}  // namespace tabulome
