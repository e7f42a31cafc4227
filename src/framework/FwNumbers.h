// Numbers in files are written with a point, whatever the user's locale says. The C library's
// conversions (strtod, printf's %f, sscanf) follow LC_NUMERIC, which Qt sets from LANG when the
// application starts: under de_DE a comma. These hold the file form in every locale.
#pragma once

// strtod in the C locale: the same number, and the same end, under every LC_NUMERIC.
double FwStrtod(const char* text, char** end = nullptr);

// The locale of a started program: the user's for everything (its names' collation and character
// classes above all) but LC_NUMERIC, which stays "C" so that every conversion of a number to or from the
// text of a file reads and writes the file form. Called once at start, after the QApplication (whose
// constructor applies LANG to every category) and before any other thread runs.
void FwUseUserLocale();
