// Object references: turns the leading segments of a path into an object of the chart (a point of the
// sky, the Sun, a planet, a constellation, a comet ...), writes its canonical reference, and says how an
// object-relative suffix (".Position.RA", ".Name", ".Visible" ...) is answered.
#pragma once

#include "ChartCatalogs.h"
#include "ChartParser.h"
#include "ChartState.h"

#include <optional>
#include <string>

namespace chart {

enum class ObjectKind {
    Point, Sun, Moon, Planet, PlanetMoon, Constellation, Comet, MinorPlanet, Satellite, Radiant,
    FieldOfView, AngleOfField, TelescopeFrame, TelescopePos, ClickMark, MagellanicCloud, Star, Adf, DeepSky,
    Nova, SuperNova, Asterism, ExtensionStar
};

struct ChartObject {
    ObjectKind kind = ObjectKind::Point;
    int index = 0;         // table index (planet word, moon, constellation 1.., list number 1.., shower,
                           // star and deep-sky entry 1.. of the catalogue set in use, extension star
                           // 1.. of the extension catalogue in use)
    int slot = 0;          // Adf: the user object slot 1..40
    SkyPoint point;        // Point, TelescopePos, ClickMark: J2000
    ChartPosition given;   // Point: the constructor as written (system and components)
};

// The object named by the first segments of ref; consumed = how many segments it took. A constructor
// used as an object may not hold "*".
std::optional<ChartObject> ResolveObject(const ChartRef& ref, size_t& consumed, const ChartState& state);

// A coordinate constructor call: system and components ("*" marks keepA/keepB when allowKeep).
std::optional<ChartPosition> ParseCoordinateConstructor(const RefSegment& seg, bool allowKeep);
std::optional<ChartPosition> ParseCoordinateConstructor(std::string_view text, bool allowKeep);
// "EQT(ra,dec)" and the other constructor spellings of a stored position.
std::string FormatPosition(const ChartPosition& p);

// How star places move with the chart's time (Star.ProperMotion and its magnitude limit).
StarPlaceRule StarRule(const ChartState& state);

// 1-based star of a designation text: a Greek letter (UTF-8 or its Latin name) with an optional
// superscript digit, or a Flamsteed number, then a Japanese constellation name or an abbreviation
// ("α2ケンタウルス", "61Cyg", "deltacep"); 0 when none.
int StarByDesignation(const SkyCatalogs& catalogs, std::string_view text);

// The reference the engine emits for an object (no blanks, ';' or '"').
std::string CanonicalReference(const ChartObject& obj);

// How an object-relative suffix is answered: a reply text, a property row to read or write (key and
// index), a value the sky model computes (empty until it does), or unknown.
struct ObjectAnswer {
    enum Kind { Reply, Row, Sky, Unknown } kind = Unknown;
    std::string text;  // Reply: the reply; Row: the row key
    int index = 0;     // Row: index for numbered rows
};
ObjectAnswer AnswerObject(const ChartObject& obj, std::string_view foldedSuffix);

}  // namespace chart
