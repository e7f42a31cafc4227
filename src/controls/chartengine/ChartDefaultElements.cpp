/*
 * Finds the orbital element file the chart starts with, one for comets and one for minor planets,
 * and creates it in the user's data directory when it is not there. The content comes from the
 * shipped chart data if that parses, else from the two tables below, which Record lays out as
 * fixed-column text. BuiltInElementBytes serves twice: it supplies the content of a new file, and
 * it is the pattern by which DefaultElementFile later recognises a copy nobody has edited. One
 * mutex covers the whole sequence of looking, comparing and writing.
 */
#include "ChartDefaultElements.h"

#include "AtomicFile.h"
#include "ChartElements.h"
#include "FwPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>
#include "FwNumbers.h"

namespace chart {

namespace {

// Published osculating elements (J2000 ecliptic and equinox) of JPL's small-body database.
struct BuiltInOrbit {
    const char* id;
    // Written into a field of 30 bytes; anything longer is cut off.
    const char* english;
    const char* japanese;
    int year, month;
    double day;          // perihelion time T (TT), day with fraction
    // With q and e the same two fields serve nearly parabolic comets as well as closed orbits. The
    // semi-major axis follows as q / (1 - e), for Encke 0.33594951 / 0.15166054, about 2.215 AU.
    double e, q;         // eccentricity, perihelion distance (AU)
    double peri, node, incl;
    double h, k;         // comets: H and K of H + 5 log D + K log r; minor planets: H and G
    // Osculating elements match the real motion at this epoch and drift away from it as time
    // passes. It can lie years from perihelion: Halley has T in 1986 and its epoch in 1994.
    int epochYear, epochMonth;
    double epochDay;
};

// Changing a row changes the bytes of the built-in file, so copies written from the earlier table
// no longer compare equal and are then treated as the user's own.
const BuiltInOrbit kComets[] = {
    {"1P", "Halley", "ハレー彗星", 1986, 2, 5.895317, 0.96714291, 0.58597811, 111.332485, 58.420081, 162.262691, 5.5, 10.0, 1994, 2, 17.0},
    {"2P", "Encke", "エンケ彗星", 2017, 3, 10.036684, 0.84833946, 0.33594951, 186.547279, 334.567785, 11.781418, 15.4, 10.0, 2015, 10, 1.0},
    {"9P", "Tempel 1", "テンペル第1彗星", 2016, 8, 2.590876, 0.50958847, 1.54257298, 179.212396, 68.748898, 10.474003, 12.3, 10.0, 2016, 11, 30.0},
    {"12P", "Pons-Brooks", "ポン・ブルックス彗星", 2024, 4, 21.14, 0.95462, 0.78075, 198.987, 255.855, 74.189, 5.0, 10.0, 2024, 4, 21.0},
    {"13P", "Olbers", "オルバース彗星", 1956, 6, 19.135331, 0.93029715, 1.17845061, 64.641207, 86.103128, 44.609886, 5.0, 10.0, 1956, 10, 14.0},
    {"17P", "Holmes", "ホームズ彗星", 2014, 3, 27.495951, 0.43122583, 2.06072403, 24.661919, 326.768530, 19.088264, 8.8, 10.0, 2016, 1, 15.0},
    {"19P", "Borrelly", "ボレリー彗星", 2008, 7, 23.121120, 0.62533240, 1.35077562, 353.368471, 75.392493, 30.362862, 8.9, 10.0, 2011, 10, 17.0},
    {"21P", "Giacobini-Zinner", "ジャコビニ・ツィナー彗星", 2018, 9, 10.265469, 0.71046678, 1.01349375, 172.809160, 195.405145, 32.003034, 13.1, 10.0, 2017, 11, 6.0},
    {"29P", "Schwassmann-Wachmann 1", "シュワスマン・ワハマン第1彗星", 2019, 4, 7.740731, 0.04404024, 5.73356552, 50.447489, 312.575141, 9.379458, 8.6, 10.0, 2012, 2, 21.0},
    {"46P", "Wirtanen", "ウィルタネン彗星", 2018, 12, 12.931202, 0.65875972, 1.05535577, 356.341094, 82.157639, 11.747593, 16.5, 10.0, 2018, 12, 13.0},
    {"55P", "Tempel-Tuttle", "テンペル・タットル彗星", 1998, 2, 28.097734, 0.90555272, 0.97642792, 172.500274, 235.270989, 162.486575, 10.0, 10.0, 1998, 8, 15.0},
    {"67P", "Churyumov-Gerasimenko", "チュリュモフ・ゲラシメンコ彗星", 2021, 11, 2.061659, 0.64971373, 1.21061381, 22.130897, 36.335188, 3.871754, 13.1, 10.0, 2021, 10, 18.0},
    {"81P", "Wild 2", "ヴィルト第2彗星", 2010, 2, 22.553652, 0.53706610, 1.59796084, 41.755175, 136.097299, 3.237276, 8.7, 10.0, 2011, 9, 21.0},
    {"103P", "Hartley 2", "ハートレー第2彗星", 2010, 10, 28.265316, 0.69488838, 1.05867910, 181.209987, 219.758323, 13.619270, 14.2, 10.0, 2010, 11, 30.0},
    {"109P", "Swift-Tuttle", "スイフト・タットル彗星", 1992, 12, 11.999785, 0.96322576, 0.95951616, 152.982168, 139.381192, 113.453817, 4.5, 10.0, 1995, 10, 10.0},
    {"C/1995 O1", "Hale-Bopp", "ヘール・ボップ彗星", 1997, 3, 30.937848, 0.99496070, 0.91741434, 130.662021, 282.948754, 89.217090, 4.0, 10.0, 2008, 9, 15.0},
    {"C/1996 B2", "Hyakutake", "百武彗星", 1996, 5, 1.394145, 0.99989165, 0.23022353, 130.175121, 188.045132, 124.922049, 7.4, 10.0, 1996, 3, 15.0},
    {"C/2020 F3", "NEOWISE", "ネオワイズ彗星", 2020, 7, 3.678897, 0.99917803, 0.29465124, 37.278661, 61.010427, 128.937502, 12.1, 10.0, 2020, 7, 7.0},
};

const BuiltInOrbit kMinorPlanets[] = {
    {"1", "Ceres", "ケレス", 2022, 12, 6.865366, 0.07863576, 2.54906386, 73.531625, 80.266436, 10.586795, 3.33, 0.12, 2022, 8, 9.0},
    {"2", "Pallas", "パラス", 2023, 3, 7.001142, 0.22998645, 2.13252431, 310.842624, 172.917905, 34.927141, 4.12, 0.11, 2022, 8, 9.0},
    {"3", "Juno", "ジュノー", 2023, 4, 2.333237, 0.25677502, 1.98472447, 247.803939, 169.845941, 12.992226, 5.12, 0.32, 2022, 8, 9.0},
    {"4", "Vesta", "ベスタ", 2021, 12, 26.623305, 0.08840189, 2.15318306, 151.257780, 103.800810, 7.140783, 3.20, 0.32, 2022, 8, 9.0},
    {"5", "Astraea", "アストラエア", 2024, 5, 5.803059, 0.18898516, 2.09042330, 358.792382, 141.567502, 5.365417, 7.01, 0.15, 2022, 8, 9.0},
    {"6", "Hebe", "ヘーベ", 2022, 3, 9.883650, 0.20280109, 1.93314758, 239.497619, 138.637020, 14.738269, 5.57, 0.24, 2022, 8, 9.0},
    {"7", "Iris", "イリス", 2021, 7, 26.857148, 0.22957973, 1.83891246, 145.377239, 259.516343, 5.517356, 5.62, 0.15, 2022, 8, 9.0},
    {"8", "Flora", "フローラ", 2024, 2, 1.542673, 0.15624527, 1.85744078, 285.564361, 110.867478, 5.888791, 6.60, 0.28, 2022, 8, 9.0},
    {"9", "Metis", "メティス", 2023, 11, 7.482236, 0.12353618, 2.09083071, 6.091532, 68.897984, 5.576765, 6.32, 0.17, 2022, 8, 9.0},
    {"10", "Hygiea", "ヒギエア", 2022, 7, 15.824788, 0.11137826, 2.79114264, 312.517747, 283.175950, 3.831225, 5.60, 0.15, 2022, 8, 9.0},
    {"11", "Parthenope", "パルテノペ", 2024, 1, 10.907423, 0.09948662, 2.20923916, 195.658545, 125.526285, 4.631433, 6.73, 0.15, 2022, 8, 9.0},
    {"12", "Victoria", "ヴィクトリア", 2021, 7, 24.893997, 0.22066736, 1.81836970, 69.615708, 235.365656, 8.374459, 7.37, 0.22, 2022, 8, 9.0},
    {"433", "Eros", "エロス", 2022, 8, 11.105804, 0.22273284, 1.13337253, 178.932515, 304.291056, 10.827958, 10.31, 0.46, 2022, 8, 9.0},
};

// Overwrites columns in place and never changes the length of the record, so the fields after it
// stay where they are. Shorter text keeps the blanks to its right and longer text is cut. Widths
// count bytes, not characters: チュリュモフ・ゲラシメンコ彗星 has 15 characters but takes 45 of the 60 bytes for
// the Japanese name.
void Put(std::string& rec, size_t col, const std::string& text, size_t width)
{
    rec.replace(col, std::min(text.size(), width), text.substr(0, width));
}

template <typename T>
std::string Fixed(const char* format, T v)
{
    char buffer[64];
    // snprintf takes its decimal mark from the current locale, while the file needs a point. The
    // object is declared before the call and lives until the function returns.
    const CFwCNumbers fileNumbers;
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

// Columns count from 0, and the numeric fields from 51 to 141 have one blank between neighbours. A
// record is 415 bytes plus CR and LF, 417 in all, so the 18 comets make 7506 bytes and the 13
// minor planets 5421.
std::string Record(char kind, const BuiltInOrbit& o)
{
    std::string rec(415, ' ');
    rec[0] = kind;
    Put(rec, 20, o.english, 30);
    // Year, month and day are set without separators in 15 columns. Halley's perihelion becomes
    // "198602 5.895317", the day padded with a blank to nine places.
    auto date = [&rec](size_t col, int year, int month, double day) {
        Put(rec, col, Fixed("%4d", year), 4);
        Put(rec, col + 4, Fixed("%02d", month), 2);
        Put(rec, col + 6, Fixed("%9.6f", day), 9);
    };
    date(51, o.year, o.month, o.day);
    Put(rec, 67, Fixed("%10.8f", o.e), 10);
    Put(rec, 78, Fixed("%11.8f", o.q), 11);
    Put(rec, 90, Fixed("%10.6f", o.peri), 10);
    Put(rec, 101, Fixed("%10.6f", o.node), 10);
    Put(rec, 112, Fixed("%10.6f", o.incl), 10);
    Put(rec, 123, "2000.0", 6);
    Put(rec, 130, Fixed("%6.2f", o.h), 6);
    Put(rec, 137, Fixed("%5.2f", o.k), 5);
    Put(rec, 188, o.id, 15);
    date(204, o.epochYear, o.epochMonth, o.epochDay);
    Put(rec, 252, o.japanese, 60);
    return rec + "\r\n";
}

// The bytes of a file that reads as an element file with at least one object, else empty.
QByteArray ElementBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    std::string why;
    const auto file = ParseElementRecords(bytes.toStdString(), why);
    // Parsing serves only as a test; the result is the file's own bytes, so a copy made from it is
    // identical to the source. A file that cannot be opened, does not parse or holds no objects
    // looks the same to the caller: empty.
    return file && !file->objects.empty() ? bytes : QByteArray();
}

std::mutex g_copyLock;

// Whether the file at path holds the built-in file of its kind byte for byte.
bool IsUnchangedStandIn(const QString& path, bool comets)
{
    const std::string builtIn = BuiltInElementBytes(comets);
    QFile f(path);
    // The size comparison comes first, so a file of another length is ruled out without being
    // opened or read.
    if (f.size() != qint64(builtIn.size()) || !f.open(QIODevice::ReadOnly)) return false;
    return f.readAll().toStdString() == builtIn;
}

// Writes bytes as the file at path, whole or not at all; a file replaced keeps its mode and owner.
bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    CAtomicFile out(path.toStdString());
    if (!out.Create()) return false;
    // A short write returns before Commit, so an incomplete file is never put in place of the old
    // one.
    if (!bytes.isEmpty() && std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out.File()) != size_t(bytes.size()))
        return false;
    return out.Commit();
}

}  // namespace

// The result depends on nothing but the tables and the format, which is what makes the byte
// comparison in IsUnchangedStandIn possible.
std::string BuiltInElementBytes(bool comets)
{
    std::string out;
    if (comets)
        for (const BuiltInOrbit& o : kComets) out += Record('C', o);
    else
        for (const BuiltInOrbit& o : kMinorPlanets) out += Record('M', o);
    return out;
}

std::string DefaultElementFile(bool comets)
{
    const char* name = comets ? "comets.eld" : "minorplanets.eld";
    const QString user = QString::fromUtf8(AfxGetUserDataDir().GetString()) + "/" + name;
    const QString shippedPath = QString::fromUtf8(AfxGetShareDir().GetString()) + "/chart/" + name;
    // Held until the return, so two threads asking at once cannot both find the file missing and
    // write it, or replace it between the comparison and the write.
    std::lock_guard<std::mutex> guard(g_copyLock);
    if (QFileInfo::exists(user)) {
        // A copy of the built-in file that nobody has changed stands in for the chart data only until the
        // data is there; any other copy is the user's, kept as it is.
        if (!IsUnchangedStandIn(user, comets)) return user.toStdString();
        // The result of the write is left aside, because the path is returned either way and the
        // existing copy already holds usable built-in elements.
        if (const QByteArray shipped = ElementBytes(shippedPath); !shipped.isEmpty()) WriteWhole(user, shipped);
        return user.toStdString();
    }
    QByteArray bytes = ElementBytes(shippedPath);
    if (bytes.isEmpty()) bytes = QByteArray::fromStdString(BuiltInElementBytes(comets));
    // The user's data directory may not exist yet on a first run. If the file cannot be written,
    // the caller gets an empty string instead of a path.
    QDir().mkpath(QFileInfo(user).path());
    return WriteWhole(user, bytes) ? user.toStdString() : std::string();
}

}  // namespace chart
