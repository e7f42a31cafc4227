// Numbers in files are written with a point, whatever the user's locale says. The C library's
// conversions (strtod, atof, printf's %f, scanf's %lf) follow LC_NUMERIC, which Qt sets from LANG when the
// application starts: under de_DE a comma. These hold the file form in every locale.
#pragma once

#include <locale.h>

// strtod and atof in the C locale: the same number, and the same end, under every LC_NUMERIC.
double FwStrtod(const char* text, char** end = nullptr);
inline double FwAtof(const char* text) { return FwStrtod(text, nullptr); }

// While one lives, this thread's C conversions (printf, scanf and their kin) use the C locale's numbers;
// the thread's own locale comes back when it goes.
class CFwCNumbers {
public:
    CFwCNumbers();
    ~CFwCNumbers();
    CFwCNumbers(const CFwCNumbers&) = delete;
    CFwCNumbers& operator=(const CFwCNumbers&) = delete;

private:
    locale_t m_previous;
};

// The locale of a started program: the user's for everything (its names' collation and character
// classes above all) but LC_NUMERIC, which stays "C" so that every conversion of a number to or from the
// text of a file reads and writes the file form. Called once at start, after the QApplication (whose
// constructor applies LANG to every category) and before any other thread runs.
void FwUseUserLocale();
