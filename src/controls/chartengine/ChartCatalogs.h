// The sky data the chart draws and answers from: stars, deep-sky objects, constellation figures and
// boundaries, the Milky Way outline, and the typed tables built from them. Read from the compact files
// that tools/chart-data converts into <share>/chart/, or built from the engine's built-in minimum when
// those files are missing. A catalogue set is immutable once made; the engine swaps whole sets.
#pragma once

#include "ChartTables.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace chart {

struct CatalogStar {
    double ra = 0.0, dec = 0.0;  // degrees, J2000 at epoch 2000
    float pmRa = 0.0f, pmDec = 0.0f;  // mas/yr (right ascension: mu alpha cos delta)
    float mag = 0.0f;
    float bv = 0.0f;             // NaN = unknown
    std::int32_t hip = 0, hd = 0;
    char spectral[4] = {};
    std::uint8_t bayer = 0, bayerSup = 0;
    std::uint8_t constellation = 255;  // 0-based in the chart's numbering, 255 = not known
    std::uint16_t flamsteed = 0;
    std::int32_t named = 0;      // 1-based entry of the named-star list, 0 = none
    std::int32_t sao = 0;        // SAO number, 0 = none known
    std::uint16_t hr = 0;        // Bright Star (HR) number, 0 = none known
    char variable[8] = {};       // variable-star letters ("RR", "V1500"), "" = none
};

struct DeepSkyEntry {
    char catalogue = 'M';        // 'M', 'N' (NGC) or 'I' (IC)
    int number = 0;
    char secondCatalogue = 0;    // the other designation of a Messier object, 0 = none
    int secondNumber = 0;
    int type = 1;                // 0..6 (planetary .. supernova remnant)
    double ra = 0.0, dec = 0.0;  // degrees J2000
    double mag = 0.0;            // NaN = unknown
    double major = 0.0, minor = 0.0, angle = 0.0;  // arcmin, arcmin, degrees; 0 = unknown
    std::string name;            // common name or ""
};

// A point of a polyline set: figures (group = constellation), boundaries (group = constellation) and
// the Milky Way (group unused). `move` starts a new polyline.
struct SkyPolyPoint {
    std::uint8_t group = 0;
    bool move = false;
    float ra = 0.0f, dec = 0.0f;  // degrees J2000
    std::int32_t star = -1;       // figures: the star (0-based) the vertex stands on, -1 = none
};

struct SkyCatalogs {
    bool fromFiles = false;                // the stars are the converted data (else the built-in minimum)
    // Files of the converted data that were refused, each "path: why"; the parts they hold come from the
    // built-in minimum (stars, deep sky, figures) or stay empty (boundaries, Milky Way).
    std::vector<std::string> refused;
    std::vector<CatalogStar> stars;        // brightest first
    std::vector<int> named;                // named-star entry n (1-based) -> star index n-1 (0-based)
    std::unordered_map<int, int> byHip;    // Hipparcos number -> star index
    std::unordered_map<int, int> byHd, bySao, byHr;  // HD, SAO and HR numbers -> star index
    std::unordered_map<std::string, int> byVariable;  // "RR Lyr" (letters, blank, abbreviation) -> star index
    std::unordered_map<std::uint32_t, int> byDesignation;  // DesignationKey -> star index
    double faintest = 0.0;                 // faintest star magnitude

    std::vector<DeepSkyEntry> deepSky;     // Messier, then NGC, then IC (table order)
    int messierCount = 0, ngcEnd = 0, icEnd = 0;
    std::vector<int> deepSkyNamed;         // entries with a common name (0-based)

    std::vector<SkyPolyPoint> figures, boundaries, milkyWay;
    std::vector<std::pair<double, int>> starsByDec;  // (declination, star index), rising: the place look-up
    std::vector<SkyPolyPoint> milkyWayAreas;  // the Milky Way's areas, each closed (image mode)

    std::shared_ptr<const ChartConstellationTable> constellationTable;
    std::shared_ptr<const std::vector<ChartStarDesignation>> designations;
    std::shared_ptr<const ChartDeepSkyTable> deepSkyTable;

    // 1-based entry of a designation ('M', 'N', 'I' and number) in the deep-sky table, 0 = none.
    int DeepSkyIndex(char catalogue, int number) const;
};

// The constellation (0-based, chart numbering) whose boundary holds a J2000 place, from the boundary data
// of the set; -1 when the set has none or no polygon holds it.
int ConstellationAt(const SkyCatalogs& catalogs, double raDeg, double decDeg);

// Key of a star's designation: constellation (0-based), Bayer letter and superscript, or Flamsteed number.
std::uint32_t DesignationKey(int constellation, int bayer, int sup, int flamsteed);

// The Milky Way file's points split into the outline and the areas. Each point's flag: 1 begins an area,
// 2 is a vertex of the area reached along a seam where it meets its neighbour (the outline breaks there),
// 0 continues the outline. Each area is closed back to where it began.
void SplitMilkyWay(const std::vector<SkyPolyPoint>& points, const std::vector<std::uint8_t>& flags,
                   std::vector<SkyPolyPoint>& outline, std::vector<SkyPolyPoint>& areas);
// The star of a designation in a look-up text, folded (no blanks, lower case): "hip32349", "hd48915",
// "sao151881", "hr2491", a variable's "rrlyr" or "v1500cyg"; -1 when none (0-based index).
int StarByCatalogueNumber(const SkyCatalogs& catalogs, const std::string& folded);
// "RR Lyr", "" for a star that is not a variable.
std::string VariableText(const CatalogStar& star);

// The built-in minimum (the same object every call).
std::shared_ptr<const SkyCatalogs> BuiltInCatalogs();
// Reads the converted files of dir, each on its own: a missing or damaged file costs only its own part
// (listed in `refused`). Null when dir holds none of the files (the data is not installed).
std::shared_ptr<const SkyCatalogs> LoadCatalogs(const std::string& dir);
// The set the engine uses: the converted files of <share>/chart when they are there, else the built-in minimum.
std::shared_ptr<const SkyCatalogs> CurrentCatalogs();
// Replaces the set in use (tests); null loads again on the next use.
void SetCurrentCatalogs(std::shared_ptr<const SkyCatalogs> catalogs);

// Moves a J2000 place (degrees) by a proper motion (mas/yr, right ascension as mu alpha cos delta) over
// the given years, straight along the tangent plane (no radial velocity).
void MoveByProperMotion(double& raDeg, double& decDeg, double pmRa, double pmDec, double years);
// A star's J2000 place (hours, degrees) at an epoch `years` after 2000, moved by its proper motion when
// `move` is set and the star is not fainter than `limit`.
struct StarPlaceRule {
    double years = 0.0;
    bool move = true;
    double limit = 17.2;
};
std::pair<double, double> StarPlace(const CatalogStar& star, const StarPlaceRule& rule);
// The star (0-based) a figure's vertex at a J2000 place (degrees, epoch 2000) stands on: the brightest of
// the set within an arc minute, -1 when there is none.
int FigureStarAt(const SkyCatalogs& catalogs, double raDeg, double decDeg);
// The constellation figures with each vertex that stands on a star moved to where that star is drawn.
std::vector<SkyPolyPoint> FiguresAt(const SkyCatalogs& catalogs, const StarPlaceRule& rule);
// Other figures (asterisms, the Chinese figures) likewise: each vertex tied to its star here and moved.
std::vector<SkyPolyPoint> OnTheirStars(const SkyCatalogs& catalogs, std::vector<SkyPolyPoint> points,
                                       const StarPlaceRule& rule);
// 惑星状星雲 .. 超新星残骸 of a type code 0..6.
std::string_view DeepSkyTypeName(int type);
// The Greek letter of a Bayer number 1..24 (UTF-8), "" otherwise.
std::string_view GreekLetter(int bayer);
// Its name in Latin letters ("alpha"), "" otherwise.
std::string_view GreekLetterName(int bayer);
// "α2", "61" or "" for a star.
std::string StarDesignationText(const CatalogStar& star);

}  // namespace chart
