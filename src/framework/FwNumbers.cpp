/*
 * Keeps number text in its file form through one shared C locale object, applied per call or per
 * thread, and a process locale whose LC_NUMERIC is reset.
 */
#include "FwNumbers.h"

#include <clocale>
#include <cstdlib>

namespace {

locale_t CNumbersLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

double FwStrtod(const char* text, char** end)
{
    return strtod_l(text, end, CNumbersLocale());
}

CFwCNumbers::CFwCNumbers() : m_previous(uselocale(CNumbersLocale())) {}

CFwCNumbers::~CFwCNumbers()
{
    uselocale(m_previous);
}

void FwUseUserLocale()
{
    std::setlocale(LC_ALL, "");
    // Must come second, since the LC_ALL call sets LC_NUMERIC too.
    std::setlocale(LC_NUMERIC, "C");
}
