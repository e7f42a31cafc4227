/*
 * Splits and rebuilds paths, asks Qt about files, and turns hours and degrees into sexagesimal
 * text. The path functions work on a copy in which backslashes have become slashes. The coordinate
 * functions replace a non-finite value with 0, pick the number of decimals from the mode, let
 * SplitRounded cut the magnitude into whole units, minutes and seconds, and then add the marks
 * and, for degrees, the sign. Nothing is kept between calls.
 */
#include "PathFmt.h"

#include <QFileInfo>
#include <QString>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace {

std::string ToSlashes(const char* path)
{
    std::string s = path ? path : "";
    for (char& c : s) {
        if (c == '\\') c = '/';
    }
    return s;
}

// Length of the root prefix that must keep its separator: "/" or "C:/" (or "C:").
size_t RootLength(const std::string& s)
{
    if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) {
        return (s.size() >= 3 && s[2] == '/') ? 3 : 2;
    }
    return (!s.empty() && s[0] == '/') ? 1 : 0;
}

// The root is never cut: "/file.txt" has its last slash at 0 and a root of 1, so "/" is returned,
// and "C:file" without a slash gives "C:".
std::string FolderOf(const char* path)
{
    const std::string s = ToSlashes(path);
    const size_t root = RootLength(s);
    const size_t slash = s.find_last_of('/');
    if (slash == std::string::npos || slash + 1 <= root) {
        return s.substr(0, root);
    }
    size_t end = slash;
    while (end > root && s[end - 1] == '/') {  // "a//b" -> "a"
        --end;
    }
    return s.substr(0, end);
}

std::string WithExtension(const char* path, const char* extension)
{
    std::string s = ToSlashes(path);
    const size_t slash = s.find_last_of('/');
    // Only a dot behind the first character of the name starts an extension. In "/data.d/comet"
    // the last dot lies before nameStart, which is 8, so nothing is erased.
    const size_t nameStart = slash == std::string::npos ? RootLength(s) : slash + 1;
    const size_t dot = s.find_last_of('.');
    if (dot != std::string::npos && dot > nameStart) {  // a leading dot names the file, not its type
        s.erase(dot);
    }
    std::string ext = extension ? extension : "";
    if (!ext.empty() && ext[0] == '.') {
        ext.erase(0, 1);
    }
    if (!ext.empty()) {
        s += '.';
        s += ext;
    }
    return s;
}

void CopyOut(const std::string& s, char* out)
{
    if (!out) return;
    const size_t n = s.size() < static_cast<size_t>(PATHFMT_MAX_PATH - 1) ? s.size() : PATHFMT_MAX_PATH - 1;
    std::memmove(out, s.data(), n);
    out[n] = '\0';
}

QFileInfo InfoOf(const char* path)
{
    return QFileInfo(QString::fromStdString(ToSlashes(path)));
}

// Formats |value| in units of 1/unitsPerWhole after rounding, as whole (sixtieths) (sixtieths) with
// `decimals` decimals in the last field. wrap > 0 folds a rounded value of wrap wholes to 0.
struct Sexagesimal {
    long long whole;
    int minutes;
    int seconds;
    int fraction;  // in 10^-decimals seconds
};

// Works in whole ticks of the smallest printed unit, so a round-up carries through all fields.
// 23h59m59.97s with one decimal is 863999.7 ticks, rounded to 864000, which is 24 * 36000 and
// wraps to 0. magnitude must not be negative.
Sexagesimal SplitRounded(double magnitude, int decimals, long long wrap)
{
    long long scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    if (!std::isfinite(magnitude)) magnitude = 0.0;
    if (magnitude > 1e9) magnitude = 1e9;  // keeps the integer arithmetic in range
    long long ticks = std::llround(magnitude * 3600.0 * static_cast<double>(scale));
    const long long perWhole = 3600 * scale;
    // Only a value below wrap that rounding has lifted to it is folded; a longitude given as 360
    // or more keeps its whole degrees.
    if (wrap > 0 && ticks >= wrap * perWhole && magnitude < static_cast<double>(wrap)) {
        ticks -= wrap * perWhole;
    }
    Sexagesimal r;
    r.whole = ticks / perWhole;
    long long rest = ticks % perWhole;
    r.minutes = static_cast<int>(rest / (60 * scale));
    rest %= 60 * scale;
    r.seconds = static_cast<int>(rest / scale);
    r.fraction = static_cast<int>(rest % scale);
    return r;
}

int DecimalsOf(int mode, int wide, int normal, int precise)
{
    return mode == 1 ? wide : (mode == 3 ? precise : normal);
}

CString SecondsText(const Sexagesimal& v, int decimals)
{
    CString t;
    if (decimals == 0) {
        t.Format("%02d", v.seconds);
    } else {
        // The fraction is padded to the number of decimals: 4 with two decimals must print as .04,
        // not .4.
        t.Format("%02d.%0*d", v.seconds, decimals, v.fraction);
    }
    return t;
}

const char* const kDegreeMark = "\xEF\xBE\x9F";  // half-width degree mark of the chart texts

}  // namespace

void GetPathName(const char* path, char* folder)
{
    CopyOut(FolderOf(path), folder);
}

void GetPathName(const CString& path, CString& folder)
{
    folder = CString(FolderOf(path.GetString()));
}

void SetExtension(char* path, const char* extension)
{
    if (!path) return;
    // WithExtension builds its own string before anything is written, so path can be both source
    // and target; its buffer must have room for the longer result.
    CopyOut(WithExtension(path, extension), path);
}

void SetExtension(CString& path, const char* extension)
{
    path = CString(WithExtension(path.GetString(), extension));
}

BOOL DoesFileExist(const char* path)
{
    if (!path || !*path) return FALSE;
    return InfoOf(path).isFile() ? TRUE : FALSE;
}

long long GetFileSizeByName(const char* path)
{
    if (!path || !*path) return -1;
    const QFileInfo info = InfoOf(path);
    if (!info.isFile() || !info.isReadable()) return -1;
    return info.size();
}

CString CoordFormatRA(double hours, int mode)
{
    if (!std::isfinite(hours)) hours = 0.0;
    double h = std::fmod(hours, 24.0);
    // fmod keeps the sign of its first argument: -1 stays -1 and becomes 23 here.
    if (h < 0.0) h += 24.0;
    const int decimals = DecimalsOf(mode, 2, 1, 3);
    const Sexagesimal v = SplitRounded(h, decimals, 24);
    CString t;
    t.Format("%02lldh%02dm%ss", v.whole, v.minutes, SecondsText(v, decimals).GetString());
    return t;
}

CString CoordFormatLongitude(double degrees, int mode)
{
    if (!std::isfinite(degrees)) degrees = 0.0;
    const int decimals = DecimalsOf(mode, 1, 0, 2);
    // Negative values get wrap 0, so a difference that rounds to -360 is not folded to zero.
    const Sexagesimal v = SplitRounded(std::fabs(degrees), decimals, degrees >= 0.0 ? 360 : 0);
    // The sign is decided after rounding, so a tiny negative value that prints as all zeros gets
    // no minus.
    const bool negative = degrees < 0.0 && (v.whole || v.minutes || v.seconds || v.fraction);
    CString t;
    t.Format("%s%03lld%s%02d'%s\"", negative ? "-" : "", v.whole, kDegreeMark, v.minutes,
             SecondsText(v, decimals).GetString());
    return t;
}

CString CoordFormatLatitude(double degrees, int mode)
{
    if (!std::isfinite(degrees)) degrees = 0.0;
    const int decimals = DecimalsOf(mode, 1, 0, 2);
    const Sexagesimal v = SplitRounded(std::fabs(degrees), decimals, 0);
    const bool negative = degrees < 0.0 && (v.whole || v.minutes || v.seconds || v.fraction);
    CString t;
    t.Format("%c%02lld%s%02d'%s\"", negative ? '-' : '+', v.whole, kDegreeMark, v.minutes,
             SecondsText(v, decimals).GetString());
    return t;
}
