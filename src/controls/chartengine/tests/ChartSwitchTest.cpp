// Every display switch of the chart draws what it names: each boolean property the chart's dialogs and
// bars send, taken from the engine's own property table (one object of each numbered kind), is drawn in a
// small frame that shows its object off and on, and the frame must change in the part the switch names
// (a label, a line, a mark or a filled area). The switches the engine does not draw are listed here and
// in the README, and they must indeed change nothing, so the list cannot drift from the truth.
#include "ChartCatalogs.h"
#include "ChartChinese.h"
#include "ChartEngine.h"
#include "ChartFixtureFile.h"
#include "ChartSnapshot.h"
#include "PropertyRegistry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace chart;

namespace switch_test {

enum class Part { Label, Line, Mark, Area, Any };

const char* PartName(Part p)
{
    switch (p) {
    case Part::Label: return "label";
    case Part::Line: return "line";
    case Part::Mark: return "mark";
    case Part::Area: return "area";
    default: return "anything";
    }
}

// What a switch names, by the words of its path (first match).
Part Named(const std::string& key)
{
    auto ends = [&](const char* s) { return key.size() >= std::strlen(s) && key.compare(key.size() - std::strlen(s), std::string::npos, s) == 0; };
    auto has = [&](const char* s) { return key.find(s) != std::string::npos; };
    auto starts = [&](const char* s) { return key.compare(0, std::strlen(s), s) == 0; };
    if (starts("coordinatesline.")) return ends("number.visible") ? Part::Label : Part::Line;
    if (has("tail.surface") || has("tail.visible") || has("orbitalplane") || has("image") || has("halo")) return Part::Area;
    if (has("sun.outline") || has("sun.surface") || has("moon.outline") || has("moon.surface")) return Part::Mark;
    if (ends("name.visible") || ends("abbreviation.visible") || ends("bayerletter.visible") || ends("flamsteednumber.visible") ||
        ends("variablename.visible") || ends("magnitude.visible") || ends("date.visible") || ends("number.visible") ||
        ends(".magnitudelimit"))
        return Part::Label;
    if (has("line") || has("boundary") || has("orbit") || has("outline") || has("vector") || has("perpendicular") ||
        has("eclipticplane") || has("umbra"))
        return Part::Line;
    if (key == "milkyway.visible" || key == "magellaniccloud.visible" || key == "asterism.visible" ||
        key == "chineseconstellation.visible")
        return Part::Line;
    if (has("flip") || has("refraction") || has("propermotion") || has("magnitudelimit") || has("visibleby") ||
        has("skylight") || has("selection"))
        return Part::Any;
    return Part::Mark;
}

// The parts of a frame, each reduced to a comparable text.
struct Parts {
    std::multiset<std::string> labels, marks, lines;
    std::vector<std::string> areas;
    std::string other;
};

std::string Round(double v) { return std::to_string(std::lround(v * 4)); }

Parts PartsOf(const RenderSnapshot& s)
{
    Parts p;
    for (const RenderMark& m : s.marks) {
        if (!m.label.empty() && m.labelSize > 0)
            p.labels.insert(m.label + "@" + Round(m.at.x) + "," + Round(m.at.y) + "s" + std::to_string(m.labelSize) + "c" +
                            std::to_string(m.labelColor.r) + "," + std::to_string(m.labelColor.g) + "," + std::to_string(m.labelColor.b));
        if (m.radius > 0 || m.shape != RenderMark::Disc)
            p.marks.insert(std::to_string(int(m.shape)) + ":" + Round(m.at.x) + "," + Round(m.at.y) + "r" + Round(m.radius) +
                           "h" + Round(m.halfHeight) + "t" + Round(m.rollDeg) + "k" + std::to_string(m.kind) +
                           "c" + std::to_string(m.color.r) + "," + std::to_string(m.color.g) + "," + std::to_string(m.color.b));
    }
    for (const RenderLine& l : s.lines) {
        std::string t = std::to_string(l.points.size()) + "c" + std::to_string(l.color.r) + "," + std::to_string(l.color.g) + "," +
                        std::to_string(l.color.b);
        for (const ScreenPoint& q : l.points) t += ";" + Round(q.x) + "," + Round(q.y);
        p.lines.insert(t);
    }
    for (const RenderAreaLayer& a : s.areas) {
        std::string t = std::to_string(a.polygons.size()) + "o" + Round(a.opacity) + "c" + std::to_string(a.color.r) + "," +
                        std::to_string(a.color.g) + "," + std::to_string(a.color.b);
        for (const auto& poly : a.polygons)
            for (const ScreenPoint& q : poly) t += ";" + Round(q.x) + "," + Round(q.y);
        p.areas.push_back(t);
    }
    p.other = std::to_string(s.background.r) + "," + std::to_string(s.background.g) + "," + std::to_string(s.background.b) +
              (s.antialias ? "a" : "") + std::to_string(s.ground.size());
    return p;
}

bool Differs(const Parts& a, const Parts& b, Part part)
{
    switch (part) {
    case Part::Label: return a.labels != b.labels;
    case Part::Line: return a.lines != b.lines;
    case Part::Mark: return a.marks != b.marks;
    case Part::Area: return a.areas != b.areas;
    default: return a.labels != b.labels || a.lines != b.lines || a.marks != b.marks || a.areas != b.areas || a.other != b.other;
    }
}

// Switches that are no layer of the picture: how the user works the chart, the clock, the time lock,
// the animation, which catalogue file is read. Their effects are tested where they belong.
bool NotALayer(const std::string& key)
{
    static const char* const kinds[] = {"time.", "operation.", "animation.", "clickdata.", "view.center.track",
                                        "view.straightthehorizon", "view.trace", "view.subpixel", "stickonscreen",
                                        "measure.visible", "star.catalog.", "info.visible"};
    for (const char* k : kinds)
        if (key.compare(0, std::strlen(k), k) == 0 || key.find(k) != std::string::npos) return true;
    return false;
}

// Switches the engine does not draw (README: what the system does not do): pictures it has no data for,
// and what the Earth would show of itself.
const std::set<std::string>& NotDrawn()
{
    static const std::set<std::string> keys = {
        "constellation.picture.visible", "constellation.picture.image.visible", "constellation.picture.outline.visible",
        "constellation.picture.outline.color", "constellation.picture.image.color",
        "deepsky.image.visible", "deepsky.image.brightness", "solar.planet.earth.magnitude.visible", "solar.planet.earth.orbit.inthesky.visible",
        // Charon stands less than an arcsecond from Pluto, within Pluto's dot at the narrowest field (0.1 degree).
        "solar.planet.pluto.satellite.charon.visible", "solar.planet.pluto.satellite.charon.japanesename.visible",
        "solar.planet.pluto.satellite.charon.englishname.visible", "solar.planet.pluto.satellite.charon.number.visible"};
    return keys;
}

std::string Instance(std::string spelling)
{
    for (size_t at; (at = spelling.find("%d")) != std::string::npos;) spelling.replace(at, 2, "1");
    return spelling;
}

std::string Fold(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A comet with both tails, or a minor planet, so that their switches have something to draw.
std::string SwitchElements(char kind)
{
    auto record = [](char letter, const char* name, const std::string& orbit, const char* tails) {
        std::string rec(415, ' ');
        rec[0] = letter;
        rec.replace(20, std::strlen(name), name);
        rec.replace(51, orbit.size(), orbit);
        rec.replace(143, std::strlen(tails), tails);
        rec.replace(188, std::strlen(name), name);
        return rec + "\r\n";
    };
    return kind == 'C' ? record('C', "Hale-Bopp",
                                "19970330.937848 0.99496070  0.91741434 130.662021 282.948754  89.217090 2000.0   4.00  4.00",
                                "0.25 0.40 1.0")
                       : record('M', "Ceres", "20221206.865366 0.07863576  2.54906386  73.531625  80.266436  10.586795 2000.0   3.33  0.12", "");
}

// The sky the setting tests draw: Tokyo on 1 April 1997, Hale-Bopp and Ceres from element files written to dir
// and shown; the script that sets it up.
std::string SwitchSkyScript(const QTemporaryDir& dir)
{
    const std::string comets = WriteFixtureFile(dir, "comets.eld", SwitchElements('C'));
    const std::string minorPlanets = WriteFixtureFile(dir, "minorplanets.eld", SwitchElements('M'));
    return "Initialize Velar; Location = location(139.69, 35.69, 40); Time.Timezone = 9;"
           "Time = UT(1997,4,1,12,0,0); solar.comet.file = " + comets + "; solar.minorplanet.file = " + minorPlanets +
           "; Solar.Comet.no1.Visible = TRUE; Solar.MinorPlanet.no1.Visible = TRUE";
}

// A satellite's elements written to dir, for the satellite layers.
std::string SwitchSatellites(const QTemporaryDir& dir)
{
    return WriteFixtureFile(dir, "satellites.tle",
                            "ISS (ZARYA)\n"
                            "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
                            "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n");
}

struct Scene {
    std::string setup;
    int w = 900, h = 450;
};

// Where a switch's object can be seen: the whole sky, the comet, a planet's moons close up, the Earth's
// shadow at the Moon's distance, the solar system from above.
Scene SceneFor(const std::string& key, ChartEngine& engine)
{
    Scene s;
    if (key.find(".satellite.") != std::string::npos && key.compare(0, 13, "solar.planet.") == 0 &&
        key.compare(0, 18, "solar.planet.earth") != 0) {
        const std::string planet = key.substr(13, key.find('.', 13) - 13);
        static const std::map<std::string, double> fields = {{"mars", 0.1}, {"jupiter", 0.4}, {"saturn", 0.15},
                                                             {"uranus", 0.1}, {"neptune", 0.1}, {"pluto", 0.1}};
        const auto it = fields.find(planet);
        // A moon may stand behind its planet or in its shadow: the first of a few hours at which it is drawn.
        const std::string moon = key.substr(0, key.find('.', key.find(".satellite.") + 11));
        const std::string was = engine.Doit("? " + moon + ".Visible");
        engine.Doit(moon + ".Visible = TRUE");
        static std::map<std::string, int> hours;  // found once for each moon
        const auto known = hours.find(moon);
        for (int hour = known == hours.end() ? 12 : known->second; hour < 36; hour += 3) {
            char text[200];
            std::snprintf(text, sizeof text, "Time = UT(1997,4,1,%d,0,0); View.Mode = Mode(EQT); View.Center = Solar.Planet.%s;"
                          "View.Angle = %g", hour, planet.c_str(), it == fields.end() ? 0.5 : it->second);
            s.setup = text;
            s.w = 600, s.h = 600;
            engine.Doit(s.setup);
            const RenderSnapshot snap = engine.WithLock([&](ChartExecutor& e) { return BuildSnapshot(e, s.w, s.h); });
            if (known != hours.end() ||
                std::any_of(snap.marks.begin(), snap.marks.end(), [&](const RenderMark& m) { return Fold(m.reference) == moon; })) {
                hours[moon] = hour;
                break;
            }
        }
        engine.Doit(moon + ".Visible = " + was);
        return s;
    }
    if (key.compare(0, 19, "artificialsatellite") == 0) {  // an evening pass of the space station over Tokyo
        s.setup = "Time.JD = 2454730.8995; View.Mode = Mode(HRZ); View.Angle = 180; View.Center = Hrz(0, 90)";
        return s;
    }
    if (key.compare(0, 23, "deepsky.planetarynebula") == 0) {  // M57
        s.setup = "View.Mode = Mode(EQT); View.Center = EQT(18.8933, 33.0289); View.Angle = 10";
        return s;
    }
    if (key.compare(0, 24, "deepsky.supernovaremnant") == 0) {  // the Veil
        s.setup = "View.Mode = Mode(EQT); View.Center = EQT(20.76, 30.7); View.Angle = 5";
        return s;
    }
    if (key.compare(0, 15, "deepsky.outline") == 0) {  // M1
        s.setup = "View.Mode = Mode(EQT); View.Center = EQT(5.5756, 22.0145); View.Angle = 2";
        return s;
    }
    if (key.compare(0, 11, "solar.comet") == 0 && key.find("tail") != std::string::npos) {
        s.setup = "View.Mode = Mode(EQT); View.Center = Solar.Comet.no1; View.Angle = 20";
        s.w = 400, s.h = 300;
        return s;
    }
    if (key.find("umbra") != std::string::npos) {
        const double ra = std::stod(engine.Doit("? Solar.Sun.Position.RA")), dec = std::stod(engine.Doit("? Solar.Sun.Position.Dec"));
        char text[200];
        std::snprintf(text, sizeof text, "View.Mode = Mode(EQT); View.Center = EQT(%f, %f); View.Angle = 10",
                      std::fmod(ra + 12.0, 24.0), -dec);
        s.setup = text;
        return s;
    }
    auto has = [&](const char* w) { return key.find(w) != std::string::npos; };
    if (has("orbitalplane") || has("eclipticplane") || has("perpendicular") || has(".orbit.visible") ||
        (key.compare(0, 18, "solar.planet.earth") == 0 && key.find(".satellite.") == std::string::npos)) {
        // From above the ecliptic at a slant, where a perpendicular has a length.
        s.setup = "View.Projection = SolarSystemOverLook; View.Coordinate = Ecliptic; View.Angle = 12";
        s.w = 600, s.h = 600;
        return s;
    }
    if (has("refraction")) {
        s.setup = "View.Mode = Mode(HRZ); View.Center = Hrz(0, 10); View.Angle = 90";
        return s;
    }
    if (has("skylight")) {
        s.setup = "Time = UT(1997,4,1,3,0,0); View.Mode = Mode(HRZ); View.Center = Hrz(0, 45); View.Angle = 90";
        return s;
    }
    if (has("propermotion")) {  // Arcturus a thousand years ago
        s.setup = "Time = UT(1000,1,1,0,0,0); View.Mode = Mode(EQT); View.Center = EQT(14.261, 19.18); View.Angle = 5";
        return s;
    }
    if (has("visibleby") || key.compare(0, 11, "deepsky.ngc") == 0) {
        s.setup = "View.Mode = Mode(EQT); View.Center = EQT(12.605773, 25.9876); View.Angle = 3";
        return s;
    }
    if (key.compare(0, 10, "deepsky.ic") == 0) {
        s.setup = "View.Mode = Mode(EQT); View.Center = EQT(5.683, -2.458); View.Angle = 3";
        return s;
    }
    s.setup = "View.Projection = Aitof; View.Coordinate = EquatorialDateMean; View.Angle = 360; View.Center = EQT(6, 0)";
    return s;
}

// What must be on before a switch can show: its parents' Visible, the label a magnitude limit trims, the
// global deep-sky label that a catalogue's or kind's label narrows.
std::vector<std::string> Before(const std::string& spelling, const std::string& key)
{
    std::vector<std::string> out;
    std::string stem = spelling;
    for (size_t dot; (dot = stem.rfind('.')) != std::string::npos;) {
        stem.resize(dot);
        if (PropertyRegistry::Instance().Find(Fold(stem) + ".visible") >= 0 && Fold(stem + ".Visible") != key)
            out.push_back(stem + ".Visible = TRUE");
    }
    std::reverse(out.begin(), out.end());
    if (key.size() > 15 && key.compare(key.size() - 15, 15, ".magnitudelimit") == 0) {
        const std::string label = spelling.substr(0, spelling.size() - 15);
        out.push_back(label + ".Visible = TRUE");
        out.push_back(label + ".MagnitudeLimit.Minimum = 1.5");
    }
    if (key.compare(0, 8, "deepsky.") == 0 && std::count(key.begin(), key.end(), '.') == 3) {
        const std::string label = spelling.substr(spelling.find('.', 8) + 1);
        out.push_back("DeepSky." + label + " = TRUE");
    }
    if (key.find("selection") != std::string::npos) out.push_back("Constellation.Line.Visible = TRUE");
    // The name switches are a choice of language: English shows when Japanese is off.
    if (key.size() > 20 && key.compare(key.size() - 20, 20, ".englishname.visible") == 0)
        out.push_back(spelling.substr(0, spelling.size() - 20) + ".JapaneseName.Visible = FALSE");
    if (key.compare(0, 12, "telescopepos") == 0) out.push_back("TelescopePos = EQT(6, 0)");
    if (key.compare(0, 20, "artificialsatellite.") == 0 && key.find(".no") == std::string::npos)
        out.push_back("ArtificialSatellite.No1.Visible = TRUE");
    // A disc's outline shows where its surface is off.
    for (const char* body : {"solar.sun.outline.visible", "solar.planet.earth.satellite.moon.outline.visible"})
        if (key == body) out.push_back(spelling.substr(0, spelling.size() - 15) + "Surface.Visible = FALSE");
    if (key.find("guider") != std::string::npos) {
        const std::string frame = spelling.substr(0, spelling.find(".Guider"));
        out.push_back(frame + ".Guider.HorizontalSize = 3; " + frame + ".Guider.VerticalSize = 2; " + frame + ".Guider.Distance = 20");
    }
    if (key.compare(0, 9, "star.name") == 0 && key != "star.name.visible") out.push_back("Star.Name.Visible = TRUE");
    return out;
}

// The built-in minimum and a little of what the converted data adds: a Milky Way piece and a Magellanic
// Cloud, a constellation boundary, a variable star, an NGC galaxy and an IC nebula, a Chinese figure.
class SkyWithData : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto cat = std::make_shared<SkyCatalogs>(*BuiltInCatalogs());
        auto poly = [](std::vector<SkyPolyPoint>& out, std::uint8_t group, std::initializer_list<std::pair<float, float>> pts) {
            bool first = true;
            for (auto [ra, dec] : pts) out.push_back({group, first, ra, dec}), first = false;
        };
        poly(cat->milkyWay, 0, {{80, 10}, {95, 10}, {95, 25}, {80, 25}, {80, 10}});
        poly(cat->milkyWay, 1, {{75, -72}, {88, -72}, {88, -66}, {75, -66}, {75, -72}});
        cat->milkyWayAreas = cat->milkyWay;
        poly(cat->boundaries, 0, {{0, 20}, {10, 20}, {10, 40}, {0, 40}});
        std::strcpy(cat->stars[40].variable, "BU");
        DeepSkyEntry galaxy;
        galaxy.catalogue = 'N', galaxy.number = 4565, galaxy.type = 4, galaxy.ra = 189.0866, galaxy.dec = 25.9876;
        galaxy.mag = 11.8, galaxy.major = 15, galaxy.minor = 2, galaxy.angle = 136, galaxy.name = "Needle Galaxy";
        DeepSkyEntry nebula;
        nebula.catalogue = 'I', nebula.number = 434, nebula.type = 1, nebula.ra = 85.245, nebula.dec = -2.458, nebula.mag = 11.0;
        nebula.major = 8, nebula.minor = 6, nebula.name = "Horsehead";
        DeepSkyEntry veil;
        veil.catalogue = 'N', veil.number = 6960, veil.type = 6, veil.ra = 311.4, veil.dec = 30.7, veil.mag = 7.0;
        veil.major = 70, veil.minor = 6, veil.name = "Veil Nebula";
        cat->deepSky.push_back(galaxy);
        cat->deepSky.push_back(veil);
        cat->ngcEnd = int(cat->deepSky.size());
        cat->deepSky.push_back(nebula);
        cat->icEnd = int(cat->deepSky.size());
        SetCurrentCatalogs(cat);
        auto chinese = std::make_shared<ChineseSky>();
        poly(chinese->lines, 0, {{83.0, -1.2}, {85.2, -1.9}, {88.8, 7.4}});
        chinese->figures.push_back({"参", "Shen", true, 85.0, 2.0});
        SetCurrentChineseSky(chinese);
    }
    void TearDown() override
    {
        SetCurrentCatalogs(nullptr);
        SetCurrentChineseSky(nullptr);
    }
};


// The value a numeric or colour setting is changed to: another colour, a larger size, another allowed
// interval, a value well inside the range away from the default.
std::string Changed(const PropertyDef& row)
{
    if (row.type == PType::Color) return "RGB(1,254,3)";
    if (!row.allowedInts.empty()) return std::to_string(row.allowedInts.back() == std::stoi(row.defaultText) ? row.allowedInts.front() : row.allowedInts.back());
    const double v = std::stod(row.defaultText);
    const std::string key = Fold(row.spelling);
    // A magnitude limit shows best made brighter: the chart then leaves out what it drew (the faint end of
    // the data may lie beyond any limit); the bright end of the deep-sky range hides the brightest objects.
    if (key.find("magnitudelimit") != std::string::npos)
        return key == "deepsky.fixedmagnitudelimit.maximum" ? "5" : key.find("propermotion") != std::string::npos ? "-1" : "1";
    double to = v == 0.0 ? 5.0 : v * 2.0;
    if (row.max > row.min) to = std::clamp(to, row.min, row.max);
    if (to == v) to = row.max > row.min ? (v + row.min) / 2.0 : v / 2.0;
    char text[32];
    std::snprintf(text, sizeof text, row.type == PType::Int ? "%.0f" : "%g", to);
    return text;
}

// The switches of one group of the property table (a test each, so that each stays short in the
// sanitizer builds), checked as the file's head says.
void CheckSwitches(const std::function<bool(const std::string&)>& inGroup, int atLeast)
{
    QTemporaryDir dir;
    ChartEngine engine;
    const std::string tle = SwitchSatellites(dir);
    const std::string adf = WriteFixtureFile(dir, "objects.adf", "Title=Test\nAlpha, 6.0, 10.0, 5.0\nBeta, 5.5, -20, 6\n");
    const std::string start = SwitchSkyScript(dir) + "; ADF.#1.File = \"" + adf + "\"; ADF.#1.Visible = TRUE";
    std::vector<std::string> faults;
    int judged = 0;
    for (const PropertyDef& row : PropertyRegistry::Instance().Rows()) {
        if (row.type != PType::Bool || !row.writable || row.defaultText.empty()) continue;
        const std::string spelling = Instance(row.spelling), key = Fold(spelling);
        if (NotALayer(key) || !inGroup(key)) continue;
        // Comet tails belong to comets: a minor planet's tail switches are answered and never drawn.
        if (key.compare(0, 17, "solar.minorplanet") == 0 && key.find("tail") != std::string::npos) continue;
        engine.Doit(start);
        engine.WithLock([&](ChartExecutor& e) { e.SetSatelliteFile(tle); });
        for (const std::string& s : Before(spelling, key)) engine.Doit(s);
        const Scene scene = SceneFor(key, engine);
        engine.Doit(scene.setup);
        const bool now = engine.Doit("? " + spelling) == "TRUE";
        auto frame = [&] { return PartsOf(engine.WithLock([&](ChartExecutor& e) { return BuildSnapshot(e, scene.w, scene.h); })); };
        const Parts a = frame();
        engine.Doit(spelling + (now ? " = FALSE" : " = TRUE"));
        const Parts b = frame();
        const Part part = Named(key);
        const bool listed = NotDrawn().count(key) > 0;
        ++judged;
        if (listed) {
            if (Differs(a, b, Part::Any)) faults.push_back(spelling + ": listed as not drawn, but it changes the frame");
        } else if (!Differs(a, b, part)) {
            faults.push_back(spelling + ": no " + PartName(part) + " changes" + (Differs(a, b, Part::Any) ? " (something else does)" : "") + " [" + scene.setup + "]");
        }
    }
    EXPECT_GE(judged, atLeast);  // the property table was read
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " switches:" << all;
}

bool Starts(const std::string& key, const char* prefix) { return key.compare(0, std::strlen(prefix), prefix) == 0; }

TEST_F(SkyWithData, EveryPlanetSwitchDrawsWhatItNames)
{
    CheckSwitches([](const std::string& k) { return Starts(k, "solar.planet."); }, 100);
}

TEST_F(SkyWithData, EverySunMoonCometAndMinorPlanetSwitchDrawsWhatItNames)
{
    CheckSwitches([](const std::string& k) { return Starts(k, "solar.") && !Starts(k, "solar.planet."); }, 30);
}

TEST_F(SkyWithData, EveryDeepSkySwitchDrawsWhatItNames)
{
    CheckSwitches([](const std::string& k) { return Starts(k, "deepsky."); }, 40);
}

TEST_F(SkyWithData, EveryOtherDisplaySwitchDrawsWhatItNames)
{
    CheckSwitches([](const std::string& k) { return !Starts(k, "solar.") && !Starts(k, "deepsky."); }, 100);
}

// Every numeric and colour setting of the chart's dialogs (sizes, intervals, brightness, magnitude limits,
// frames, colours and fonts) changes the frame that shows what it sets, with that thing switched on.
TEST_F(SkyWithData, EveryDisplaySettingChangesTheFrame)
{
    QTemporaryDir dir;
    ChartEngine engine;
    const std::string start = SwitchSkyScript(dir);
    std::vector<std::string> faults;
    int judged = 0;
    for (const PropertyDef& row : PropertyRegistry::Instance().Rows()) {
        if ((row.type != PType::Int && row.type != PType::Real && row.type != PType::Color) || !row.writable ||
            row.defaultText.empty())
            continue;
        const std::string spelling = Instance(row.spelling), key = Fold(spelling);
        if (NotALayer(key) || key.compare(0, 9, "location.") == 0 || key.compare(0, 11, "view.center") == 0) continue;
        // Colours and fonts belong to the colour dialog, not to these.
        if (row.type == PType::Color || (key.size() > 5 && key.compare(key.size() - 5, 5, ".size") == 0)) continue;
        engine.Doit(start);
        // What the setting works on: a fixed magnitude range, the label a limit trims, the guide chip's frame.
        if (key.compare(0, 25, "star.fixedmagnitudelimit.") == 0) engine.Doit("Star.FixedMagnitudeLimit = TRUE");
        if (key.compare(0, 28, "deepsky.fixedmagnitudelimit.") == 0) engine.Doit("DeepSky.FixedMagnitudeLimit = TRUE");
        if (const size_t at = key.find(".magnitudelimit.minimum"); at != std::string::npos && key.compare(0, 5, "star.") == 0 &&
                                                                    key.find("automagnitude") == std::string::npos &&
                                                                    key.find("fixedmagnitude") == std::string::npos &&
                                                                    key.find("propermotion") == std::string::npos) {
            const std::string label = spelling.substr(0, at);
            engine.Doit(label + ".Visible = TRUE; " + label + ".MagnitudeLimit = TRUE");
        }
        if (key.find("guider") != std::string::npos) {
            const std::string frame = spelling.substr(0, spelling.find(".Guider"));
            engine.Doit(frame + ".Visible = TRUE; " + frame + ".Guider.Visible = TRUE; " + frame + ".Guider.HorizontalSize = 3; " + frame +
                        ".Guider.VerticalSize = 2; " + frame + ".Guider.Distance = 20");
        }
        if (key.compare(0, 12, "telescopepos") == 0) engine.Doit("TelescopePos = EQT(6, 0); TelescopePos.Visible = TRUE");
        // Switch on what the setting styles: its own Visible, or its owner's.
        std::string owner = spelling;
        for (const char* suffix : {".Color", ".Size"})
            if (owner.size() > std::strlen(suffix) && Fold(owner.substr(owner.size() - std::strlen(suffix))) == Fold(suffix))
                owner.resize(owner.size() - std::strlen(suffix));
        for (std::string stem = owner;; stem.resize(stem.rfind('.'))) {
            if (PropertyRegistry::Instance().Find(Fold(stem) + ".visible") >= 0) {
                for (const std::string& s : Before(stem + ".Visible", Fold(stem) + ".visible")) engine.Doit(s);
                engine.Doit(stem + ".Visible = TRUE");
                break;
            }
            if (stem.find('.') == std::string::npos) break;
        }
        Scene scene = SceneFor(Fold(owner) + ".visible", engine);
        // Camera frames, the eyepiece circle and planet discs at a size where their measures show.
        if (key.compare(0, 12, "angleoffield") == 0 || key.compare(0, 12, "mosaicoffield") == 0 ||
            key.compare(0, 12, "telescopepos") == 0 || key.compare(0, 11, "fieldofview") == 0)
            scene.setup = "View.Mode = Mode(EQT); View.Center = EQT(6, 0); View.Angle = 5";
        if (key.find("disk.multiplier") != std::string::npos)
            scene.setup = "View.Mode = Mode(EQT); View.Center = Solar.Planet.Jupiter; View.Angle = 1";
        engine.Doit(scene.setup);
        auto frame = [&] { return PartsOf(engine.WithLock([&](ChartExecutor& e) { return BuildSnapshot(e, scene.w, scene.h); })); };
        const Parts a = frame();
        const std::string to = Changed(row);
        engine.Doit(spelling + " = " + to);
        const Parts b = frame();
        ++judged;
        const bool listed = NotDrawn().count(key) > 0;
        if (listed) {
            if (Differs(a, b, Part::Any)) faults.push_back(spelling + ": listed as not drawn, but it changes the frame");
        } else if (!Differs(a, b, Part::Any)) {
            faults.push_back(spelling + " = " + to + ": the frame does not change [" + scene.setup + "]");
        }
    }
    EXPECT_GT(judged, 40);  // the property table was read
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " settings:" << all;
}

// What a colour or font of the colour dialog styles, switched on and in view: the owner's switches, as
// statements, by the key's beginning (first match); the scene comes from the first switch.
struct StyleOwner {
    const char* prefix;
    const char* on;
};
const StyleOwner kStyleOwners[] = {
    {"coordinatesline.eclipticaxis", "View.Projection = SolarSystemOverLook; View.Coordinate = Ecliptic; View.Angle = 12"},
    {"compass", "View.Mode = Mode(HRZ); View.Center = Hrz(0, 10); View.Angle = 180"},
    {"star.name", "Star.JapaneseName.Visible = TRUE"},
    {"star.englishname", "Star.JapaneseName.Visible = FALSE; Star.EnglishName.Visible = TRUE"},
    {"star.bayerletter", "Star.JapaneseName.Visible = FALSE; Star.BayerLetter.Visible = TRUE"},
    {"star.flamsteednumber", "Star.JapaneseName.Visible = FALSE; Star.FlamsteedNumber.Visible = TRUE"},
    {"star.magnitude", "Star.JapaneseName.Visible = FALSE; Star.Magnitude.Visible = TRUE"},
    {"constellation.name", "Constellation.JapaneseName.Visible = TRUE"},
    {"constellation.englishname", "Constellation.JapaneseName.Visible = FALSE; Constellation.EnglishName.Visible = TRUE"},
    {"constellation.abbreviation", "Constellation.JapaneseName.Visible = FALSE; Constellation.Abbreviation.Visible = TRUE"},
    {"constellation.boundary", "Constellation.Boundary.Visible = TRUE"},
    {"asterism", "Asterism.Visible = TRUE; Asterism.Name.Visible = TRUE"},
    {"deepsky.outline", "DeepSky.Outline.Visible = TRUE; View.Mode = Mode(EQT); View.Center = EQT(0.712, 41.27); View.Angle = 10"},
    {"milkyway", "Milkyway.Visible = TRUE"},
    {"magellaniccloud", "MagellanicCloud.Visible = TRUE"},
    {"solar.sun.outline", "Solar.Sun.Surface.Visible = FALSE; Solar.Sun.Outline.Visible = TRUE"},
    {"solar.sun.englishname", "Solar.Sun.JapaneseName.Visible = FALSE; Solar.Sun.EnglishName.Visible = TRUE"},
    {"solar.moon.outline", "Solar.Moon.Surface.Visible = FALSE; Solar.Moon.Outline.Visible = TRUE"},
    {"solar.moon.englishname", "Solar.Moon.JapaneseName.Visible = FALSE; Solar.Moon.EnglishName.Visible = TRUE"},
    {"solar.earth.umbra", "Solar.Planet.Earth.Umbra.Outline.Visible = TRUE; View.Mode = Mode(EQT); View.Center = EQT(12.725979, -4.682808); View.Angle = 10"},
    {"solar.earth.penumbra", "Solar.Planet.Earth.Penumbra.Outline.Visible = TRUE; View.Mode = Mode(EQT); View.Center = EQT(12.725979, -4.682808); View.Angle = 10"},
    {"solar.planet.englishname", "Solar.Planet.Jupiter.JapaneseName.Visible = FALSE; Solar.Planet.Jupiter.EnglishName.Visible = TRUE"},
    {"solar.planet.orbitalplane", "Solar.Planet.Mars.OrbitalPlane.Visible = TRUE; View.Projection = SolarSystemOverLook; View.Coordinate = Ecliptic; View.Angle = 12"},
    {"solar.planet.orbit", "Solar.Planet.Jupiter.Orbit.InTheSky.Visible = TRUE"},
    {"solar.planet.vector", "Solar.Planet.Vector.Span = 30"},
    {"solar.planet.satellite.englishname", "Solar.Planet.Jupiter.Satellite.Io.Visible = TRUE; Solar.Planet.Jupiter.Satellite.Io.JapaneseName.Visible = FALSE; Solar.Planet.Jupiter.Satellite.Io.EnglishName.Visible = TRUE; View.Mode = Mode(EQT); View.Center = Solar.Planet.Jupiter; View.Angle = 0.4"},
    {"solar.planet.satellite.number", "Solar.Planet.Jupiter.Satellite.Io.Visible = TRUE; Solar.Planet.Jupiter.Satellite.Io.JapaneseName.Visible = FALSE; Solar.Planet.Jupiter.Satellite.Io.Number.Visible = TRUE; View.Mode = Mode(EQT); View.Center = Solar.Planet.Jupiter; View.Angle = 0.4"},
    {"solar.planet.satellite", "Solar.Planet.Jupiter.Satellite.Io.Visible = TRUE; View.Mode = Mode(EQT); View.Center = Solar.Planet.Jupiter; View.Angle = 0.4"},
    {"solar.comet.englishname", "Solar.Comet.no1.EnglishName.Visible = TRUE"},
    {"solar.comet.name", "Solar.Comet.no1.JapaneseName.Visible = TRUE"},
    {"solar.comet.magnitude", "Solar.Comet.no1.Magnitude.Visible = TRUE"},
    {"solar.minorplanet.englishname", "Solar.MinorPlanet.no1.EnglishName.Visible = TRUE"},
    {"solar.minorplanet.name", "Solar.MinorPlanet.no1.JapaneseName.Visible = TRUE"},
    {"solar.minorplanet.magnitude", "Solar.MinorPlanet.no1.Magnitude.Visible = TRUE"},
    {"artificialsatellite", "ArtificialSatellite.No1.Visible = TRUE; ArtificialSatellite.Name.Visible = TRUE; Time.JD = 2454730.8995; View.Mode = Mode(HRZ); View.Angle = 180; View.Center = Hrz(0, 90)"},
    {"fieldofview", "FieldOfView.Visible = TRUE; View.Mode = Mode(EQT); View.Center = EQT(6, 0); View.Angle = 5"},
    {"angleoffield", "AngleOfField.Visible = TRUE; View.Mode = Mode(EQT); View.Center = EQT(6, 0); View.Angle = 5"},
    {"telescopepos", "TelescopePos = EQT(6, 0); TelescopePos.Visible = TRUE"},
    {"meteor.swarm", "meteor.swarm.Perseids.radiant.visible = TRUE; Time = UT(1997,8,12,15,0,0)"},
    {"clickdata.mark", "ClickData.Object = Solar.Planet.Jupiter"},
};

// Every colour and font of the chart's colour dialog (105 items) changes the frame that shows what it styles.
TEST_F(SkyWithData, EveryColourAndFontChangesTheFrame)
{
    QTemporaryDir dir;
    ChartEngine engine;
    const std::string tle = SwitchSatellites(dir);
    const std::string start = SwitchSkyScript(dir) +
                              "; View.Projection = Aitof; View.Coordinate = EquatorialDateMean; View.Angle = 360;"
                              " View.Center = EQT(6, 0)";
    std::vector<std::string> faults;
    int judged = 0;
    for (const PropertyDef& row : PropertyRegistry::Instance().Rows()) {
        const std::string spelling = Instance(row.spelling), key = Fold(spelling);
        const bool colour = row.type == PType::Color;
        const bool font = row.type == PType::Int && key.size() > 5 && key.compare(key.size() - 5, 5, ".size") == 0;
        if (!colour && !font) continue;
        engine.Doit(start);
        engine.WithLock([&](ChartExecutor& e) { e.SetSatelliteFile(tle); });
        // The owner: the table above, else the layer of the same name with its parents and its numbers on.
        std::string owner = key.substr(0, key.rfind('.'));
        bool found = false;
        for (const StyleOwner& o : kStyleOwners)
            if (owner.compare(0, std::strlen(o.prefix), o.prefix) == 0) {
                engine.Doit(o.on);
                found = true;
                break;
            }
        // A deep-sky kind's name and magnitude fonts: the label begins with that part.
        const bool deepSkyKind = key.compare(0, 8, "deepsky.") == 0 && std::count(key.begin(), key.end(), '.') == 3;
        if (!found && deepSkyKind && (owner.find(".name") != std::string::npos || owner.find(".magnitude") != std::string::npos)) {
            const std::string kind = spelling.substr(8, spelling.find('.', 8) - 8);
            engine.Doit(owner.find(".name") != std::string::npos ? "DeepSky.Number.Visible = FALSE; DeepSky.Name.Visible = TRUE"
                                                                  : "DeepSky.Number.Visible = FALSE; DeepSky.Magnitude.Visible = TRUE");
            engine.Doit(SceneFor(Fold("DeepSky." + kind + ".Mark.Visible"), engine).setup);
            found = true;
        }
        if (!found) {
            const std::string visible = spelling.substr(0, spelling.rfind('.')) + ".Visible";
            for (const std::string& s : Before(visible, Fold(visible))) engine.Doit(s);
            engine.Doit(visible + " = TRUE");
            if (const size_t at = visible.find(".Number.Visible"); at != std::string::npos) engine.Doit(visible.substr(0, at) + ".Visible = TRUE");
            if (const size_t at = Fold(visible).find(".catalognumber."); at != std::string::npos)
                engine.Doit(visible.substr(0, at) + ".Number.Visible = TRUE");
            const Scene scene = SceneFor(Fold(visible), engine);
            engine.Doit(scene.setup);
        }
        auto frame = [&] { return PartsOf(engine.WithLock([&](ChartExecutor& e) { return BuildSnapshot(e, 600, 600); })); };
        const Parts a = frame();
        engine.Doit(spelling + (colour ? " = RGB(1,254,3)" : " = 21"));
        const Parts b = frame();
        ++judged;
        const bool listed = NotDrawn().count(key) > 0;
        if (listed) {
            if (Differs(a, b, Part::Any)) faults.push_back(spelling + ": listed as not drawn, but it changes the frame");
        } else if (!Differs(a, b, Part::Any)) {
            faults.push_back(spelling + ": the frame does not change");
        }
    }
    EXPECT_GE(judged, 105);  // the property table was read
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " colours and fonts:" << all;
}

}  // namespace switch_test
