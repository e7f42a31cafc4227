// A saved frame read back through cfitsio, for the programs that link it (the night scenario, the
// start-up and series benchmarks): the header cards a frame must carry, its image to the last row, and its
// cards as values with the ones written twice.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifndef LONGLONG_TYPE
#define LONGLONG_TYPE
#endif
#include <fitsio.h>
#include "FwNumbers.h"

// How many of cards the file lacks, or -1 when cfitsio cannot open it or read its image's last row.
template <typename Cards>
int MissingFitsCards(const std::string& path, const Cards& cards)
{
    int status = 0;
    fitsfile* file = nullptr;
    if (fits_open_file(&file, path.c_str(), READONLY, &status)) return -1;
    int missing = 0;
    for (const char* key : cards) {
        char card[FLEN_CARD] = {};
        int s = 0;
        if (fits_read_card(file, key, card, &s)) ++missing;
    }
    long axes[2] = {0, 0};
    fits_get_img_size(file, 2, axes, &status);
    std::vector<float> row(static_cast<size_t>(axes[0] > 0 ? axes[0] : 1));
    long first[2] = {1, axes[1] > 0 ? axes[1] : 1};
    if (!status && axes[0] > 0) fits_read_pix(file, TFLOAT, first, axes[0], nullptr, row.data(), nullptr, &status);
    fits_close_file(file, &status);
    return status || axes[0] <= 0 || axes[1] <= 0 ? -1 : missing;
}


// The header of a saved frame as cfitsio reads it: each keyword's value (a string without its quotes and
// trailing blanks), the keywords written more than once (COMMENT, HISTORY and blank cards aside), and the
// image's size and type.
struct SavedFrameCards {
    bool readable = false;
    long width = 0, height = 0;
    int bitpix = 0;
    std::map<std::string, std::string> values;
    std::vector<std::string> repeated;

    bool Has(const std::string& key) const { return values.count(key) != 0; }
    std::string Text(const std::string& key) const
    {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    // A number card; NaN when the card is missing or not a number.
    double Number(const std::string& key) const
    {
        const std::string text = Text(key);
        char* end = nullptr;
        const double value = FwStrtod(text.c_str(), &end);
        return text.empty() || (end && *end) ? NAN : value;
    }
};

inline SavedFrameCards ReadSavedFrameCards(const std::string& path)
{
    SavedFrameCards cards;
    int status = 0;
    fitsfile* file = nullptr;
    if (fits_open_file(&file, path.c_str(), READONLY, &status)) return cards;
    int count = 0;
    fits_get_hdrspace(file, &count, nullptr, &status);
    std::set<std::string> seen;
    for (int n = 1; n <= count && !status; ++n) {
        char key[FLEN_KEYWORD] = {}, value[FLEN_VALUE] = {}, comment[FLEN_COMMENT] = {};
        if (fits_read_keyn(file, n, key, value, comment, &status)) break;
        const std::string name = key;
        if (name.empty() || name == "COMMENT" || name == "HISTORY") continue;
        if (!seen.insert(name).second) cards.repeated.push_back(name);
        std::string text = value;
        if (text.size() >= 2 && text.front() == '\'') {
            const size_t close = text.rfind('\'');
            text = text.substr(1, close > 0 ? close - 1 : std::string::npos);
            for (size_t at = text.find("''"); at != std::string::npos; at = text.find("''", at + 1)) text.erase(at, 1);
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        cards.values[name] = text;
    }
    long axes[2] = {0, 0};
    fits_get_img_type(file, &cards.bitpix, &status);
    fits_get_img_size(file, 2, axes, &status);
    fits_close_file(file, &status);
    cards.readable = status == 0;
    cards.width = axes[0];
    cards.height = axes[1];
    return cards;
}

// Sexagesimal text ("05:35:17.300", "-05:23:28.00") as a number of its first unit.
inline bool ParseSexagesimal(const std::string& text, double* value)
{
    int whole = 0, minutes = 0;
    double seconds = 0.0;
    char sign = '+';
    const char* s = text.c_str();
    if (*s == '+' || *s == '-') sign = *s++;
    if (std::sscanf(s, "%d:%d:%lf", &whole, &minutes, &seconds) != 3) return false;
    *value = (whole + minutes / 60.0 + seconds / 3600.0) * (sign == '-' ? -1.0 : 1.0);
    return true;
}

// The start of the exposure as Unix seconds from DATE-OBS, with the time of day of UT or TIME-OBS when the
// date carries none; false without a readable date.
inline bool SavedFrameStart(const SavedFrameCards& cards, double* unixSeconds)
{
    const std::string date = cards.Text("DATE-OBS");
    std::tm tm{};
    if (std::sscanf(date.c_str(), "%d-%d-%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3) return false;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    double dayTime = 0.0;
    const size_t t = date.find('T');
    const std::string clock = t != std::string::npos ? date.substr(t + 1)
                              : cards.Has("UT")      ? cards.Text("UT")
                                                     : cards.Text("TIME-OBS");
    if (!clock.empty() && !ParseSexagesimal(clock, &dayTime)) return false;
    *unixSeconds = static_cast<double>(timegm(&tm)) + dayTime * 3600.0;
    return true;
}
