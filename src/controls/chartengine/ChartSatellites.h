// Artificial satellites: the two-line element file of the user's data folder (read as hostile data: its
// size, line lengths and set count are bounded and every element line's checksum is checked; a damaged
// file is refused whole), and what an observer at a site sees of a satellite: its topocentric place,
// altitude and azimuth, whether the Sun lights it, and its passes above the horizon.
#pragma once

#include "Sgp4.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chart {

constexpr long long kMaxSatelliteFileBytes = 32LL * 1024 * 1024;
constexpr size_t kMaxSatellites = 100000;
constexpr size_t kMaxSatelliteLineBytes = 160;

struct Satellite {
    std::string name;    // the title line, else the catalogue number
    std::string number;  // catalogue number
    Sgp4Orbit orbit;
};

struct SatelliteSet {
    std::vector<Satellite> satellites;  // in file order: ArtificialSatellite.No<n> is entry n-1
};

// Element sets of a text: an optional title line before each pair of element lines; blank lines skipped.
// nullopt with why (and the line number) when any line is damaged.
std::optional<SatelliteSet> ParseSatelliteText(const std::string& text, std::string& why);
std::optional<SatelliteSet> ReadSatelliteFile(const std::string& path, std::string& why);
// The file the engine reads: satellites.tle in the chart folder of the user's data folder.
std::string DefaultSatelliteFile();

struct ObserverSite {
    double latitude = 35.0, longitude = 135.0;  // degrees, east positive
    double heightM = 0.0;
};

struct SatelliteLook {
    double raDeg = 0.0, decDeg = 0.0;  // topocentric, true equator and equinox of date (geometric)
    double altitudeDeg = 0.0;          // geometric (no refraction)
    double azimuthDeg = 0.0;           // from south through west, like the rest of the chart
    double rangeKm = 0.0;
    bool sunlit = false;               // outside the Earth's shadow
};

// What the site sees at jdUt (UT), or nullopt when the model fails at that time.
std::optional<SatelliteLook> LookAt(const Sgp4Orbit& orbit, const ObserverSite& site, double jdUt);

// A pass over the site: the moments the satellite's geometric altitude crosses `horizonDeg` upwards and
// downwards and its highest point between them, each only when it lies inside the searched window.
struct SatellitePass {
    std::optional<double> rise, culmination, set;  // Julian dates UT
    double maxAltitudeDeg = 0.0;
};

// The pass in progress at jdUt, else the next one that rises before untilJd; its events are looked for
// between fromJd and untilJd. nullopt when the satellite is not above the horizon then.
std::optional<SatellitePass> PassAround(const Sgp4Orbit& orbit, const ObserverSite& site, double jdUt, double fromJd,
                                        double untilJd, double horizonDeg);

}  // namespace chart
