// Built-in name tables of the chart: constellations (in the chart's numbering), the Sun, Moon and
// planets, the planetary moons, meteor showers and the word sets used in property paths.
#pragma once

#include <span>
#include <string_view>

namespace chart {

struct ConstellationName {
    std::string_view abbreviation;  // IAU
    std::string_view latin;
    std::string_view japanese;
};
// 88 entries; entry i is Constellation.No<i+1>.
std::span<const ConstellationName> Constellations();
// 1-based number of the constellation with this abbreviation (case ignored), 0 when none.
int ConstellationByAbbreviation(std::string_view abbreviation);

struct SolarBodyName {
    std::string_view key;       // path word: "sun", "moon", "mercury" ...
    std::string_view english;   // "Mercury"
    std::string_view japanese;  // "水星"
    int ephemerisCode;          // body code of the calendar library (-2 Sun, -1 Moon, 1..9 planets)
};
// Sun, Moon, Mercury .. Pluto in search order, then Earth.
std::span<const SolarBodyName> SolarBodies();
// The nine planet words of Solar.Planet.<Name> (Earth included), capitalised.
std::span<const std::string_view> PlanetWords();

struct PlanetMoonName {
    std::string_view planet;    // "jupiter"
    std::string_view english;   // "Io"
    std::string_view japanese;
    std::string_view numeral;   // "I"
};
std::span<const PlanetMoonName> PlanetMoons();

struct MeteorShowerName {
    std::string_view key;       // "Perseids"
    std::string_view japanese;  // "ペルセウス座γ" (without 流星群)
};
std::span<const MeteorShowerName> MeteorShowers();

// Word sets of the deep-sky paths.
std::span<const std::string_view> DeepSkyLabels();      // Mark, Name, Number, Magnitude
std::span<const std::string_view> DeepSkyCatalogues();  // Messier, NGC, IC
std::span<const std::string_view> DeepSkyKinds();       // in type-code order 0..6

}  // namespace chart
