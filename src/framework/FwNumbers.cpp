#include "FwNumbers.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

double FwStrtod(const char* text, char** end)
{
    return strtod_l(text, end, CLocale());
}

void FwUseUserLocale()
{
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
}
