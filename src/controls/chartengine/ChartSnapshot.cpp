#include "ChartSnapshot.h"

#include "ChartCatalogs.h"
#include "ChartData.h"
#include "ChartExecutor.h"
#include "ChartStars.h"

#include <algorithm>
#include <cmath>

namespace chart {

namespace {

constexpr double kDeg = M_PI / 180.0;

struct ViewFrame {
    const ChartExecutor& exec;
    ChartSky sky;
    CoordSystem system;
    ChartProjection proj;
};

bool Flag(const ChartExecutor& e, std::string_view path) { return e.Value(path) == "TRUE"; }

double Number(const ChartExecutor& e, std::string_view path, double fallback = 0.0)
{
    return ParseNumber(e.Value(path)).value_or(fallback);
}

ChartColor Color(const ChartExecutor& e, std::string_view path)
{
    return ParseColor(e.Value(path)).value_or(ChartColor{128, 128, 128});
}

CoordSystem ViewSystem(const ChartExecutor& e)
{
    const std::string c = e.Value("View.Coordinate");
    if (c == "EquatorialDateMean") return CoordSystem::MeanOfDate;
    if (c == "Ecliptic") return CoordSystem::Ecliptic;
    if (c == "Galactic") return CoordSystem::Galactic;
    return CoordSystem::Horizontal;
}

bool InHours(CoordSystem s)
{
    return s == CoordSystem::J2000 || s == CoordSystem::MeanOfDate || s == CoordSystem::ApparentOfDate ||
           s == CoordSystem::B1950;
}

// A place in the view's system, degrees.
std::optional<std::pair<double, double>> ToView(const ViewFrame& f, CoordSystem from, double a, double b)
{
    auto v = f.sky.Convert(from, a, b, f.system);
    if (!v) return std::nullopt;
    if (InHours(f.system)) v->first *= 15.0;
    return v;
}

std::optional<ScreenPoint> Project(const ViewFrame& f, CoordSystem from, double a, double b)
{
    auto v = ToView(f, from, a, b);
    if (!v) return std::nullopt;
    return f.proj.ToScreen(v->first, v->second);
}

// A curve sampled in its own system, split where it leaves the projectable side or jumps.
void AddCurve(RenderSnapshot& snap, const ViewFrame& f, CoordSystem system, bool alongLongitude, double fixed,
              ChartColor color)
{
    RenderLine line{{}, color, 1.0};
    const double from = alongLongitude ? 0.0 : -90.0, to = alongLongitude ? 360.0 : 90.0;
    const double hoursFactor = InHours(system) ? 1.0 / 15.0 : 1.0;
    const double maxJump = std::max(snap.width, snap.height) * 0.5;
    for (double t = from; t <= to + 1e-9; t += 3.0) {
        const double lon = alongLongitude ? t : fixed, lat = alongLongitude ? fixed : t;
        auto p = Project(f, system, lon * hoursFactor, lat);
        const bool jump = p && !line.points.empty() &&
                          std::hypot(p->x - line.points.back().x, p->y - line.points.back().y) > maxJump;
        if (!p || jump) {
            if (line.points.size() > 1) snap.lines.push_back(line);
            line.points.clear();
        }
        if (p) line.points.push_back(*p);
    }
    if (line.points.size() > 1) snap.lines.push_back(line);
}

void AddGrid(RenderSnapshot& snap, const ViewFrame& f, const std::string& name, CoordSystem system)
{
    const std::string stem = "CoordinatesLine." + name;
    if (!Flag(f.exec, stem + ".Visible")) return;
    const ChartColor color = Color(f.exec, stem + ".Color");
    const double step = std::max(1.0, Number(f.exec, stem + ".Interval", 10.0));
    for (double lat = -90.0 + step; lat < 90.0; lat += step) AddCurve(snap, f, system, true, lat, color);
    for (double lon = 0.0; lon < 360.0; lon += step * (InHours(system) ? 1.5 : 1.0)) AddCurve(snap, f, system, false, lon, color);
}

void AddLine(RenderSnapshot& snap, const ViewFrame& f, const std::string& name, CoordSystem system)
{
    const std::string stem = "CoordinatesLine." + name;
    if (Flag(f.exec, stem + ".Visible")) AddCurve(snap, f, system, true, 0.0, Color(f.exec, stem + ".Color"));
}

void AddHorizon(RenderSnapshot& snap, const ViewFrame& f, bool gnomonic)
{
    if (f.system != CoordSystem::Horizontal) return;
    AddCurve(snap, f, CoordSystem::Horizontal, true, 0.0, {64, 96, 64});
    if (!gnomonic) {
        // In the zenithal projection the horizon is a closed curve around the centre: the ground is inside it
        // when the centre is below the horizon, else outside.
        for (double az = 0.0; az < 360.0; az += 2.0)
            if (auto p = f.proj.ToScreen(az, 0.0)) snap.ground.push_back(*p);
        auto centre = f.proj.FromScreen(snap.width / 2.0, snap.height / 2.0);
        snap.groundInside = centre && centre->second < 0.0;
    }
    const int size = int(Number(f.exec, "Compass.Size", 16));
    const std::pair<double, const char*> points[] = {{0, "S"}, {90, "W"}, {180, "N"}, {270, "E"}};
    for (const auto& [az, label] : points) {
        auto p = f.proj.ToScreen(az, 0.0);
        if (!p) continue;
        RenderMark m;
        m.shape = RenderMark::Circle;
        m.at = *p;
        m.radius = 0.0;
        m.label = label;
        m.labelColor = Color(f.exec, "Compass.Color");
        m.labelSize = size;
        snap.marks.push_back(m);
    }
}

double StarLimit(const ChartExecutor& e)
{
    if (Flag(e, "Star.AutoMagnitudeLimit")) {
        const double angle = std::max(0.1, Number(e, "View.Angle", 120.0));
        return std::min(Number(e, "Star.AutoMagnitudeLimit.Minimum", 8.0), 6.0 + 2.5 * std::log10(120.0 / angle));
    }
    return Number(e, "Star.FixedMagnitudeLimit.Minimum", 8.0);
}

void AddStars(RenderSnapshot& snap, const ViewFrame& f)
{
    const ChartExecutor& e = f.exec;
    if (!Flag(e, "Star.Visible")) return;
    const double limit = StarLimit(e), bright = Number(e, "Star.Brightness", 1.0);
    const bool labels = Flag(e, "Star.Name.Visible");
    const bool japanese = labels && Flag(e, "Star.JapaneseName.Visible");
    const bool english = labels && Flag(e, "Star.EnglishName.Visible");
    const ChartColor jaColor = Color(e, "Star.Name.Color"), enColor = Color(e, "Star.EnglishName.Color");
    const int jaSize = int(Number(e, "Star.Name.Size", 12)), enSize = int(Number(e, "Star.EnglishName.Size", 12));
    const auto cat = CurrentCatalogs();
    const StarPlaceRule rule = StarRule(e.State());
    for (size_t i = 0; i < cat->stars.size(); ++i) {
        const CatalogStar& s = cat->stars[i];
        if (s.mag > limit) break;  // brightest first
        if (s.named && !Flag(e, "Star.NameNo" + std::to_string(s.named) + ".Visible")) continue;
        const auto [ra, dec] = StarPlace(s, rule);
        auto p = Project(f, CoordSystem::J2000, ra, dec);
        if (!p || p->x < -20 || p->y < -20 || p->x > snap.width + 20 || p->y > snap.height + 20) continue;
        RenderMark m;
        m.at = *p;
        m.radius = bright * std::max(0.5, 0.6 * (limit + 1.5 - s.mag));
        m.color = {255, 255, 255};
        m.reference = s.hip > 0 ? "Star.NoH" + std::to_string(s.hip) : "Star.No" + std::to_string(i + 1);
        const BrightStar* named = NamedBrightStar(s.named);
        if (named && (japanese || english)) {
            const bool ja = japanese && !named->japanese.empty();
            m.label = std::string(ja ? named->japanese : named->english);
            m.labelColor = ja ? jaColor : enColor;
            m.labelSize = ja ? jaSize : enSize;
        }
        snap.marks.push_back(m);
    }
}

double DeepSkyLimit(const ChartExecutor& e)
{
    if (Flag(e, "DeepSky.FixedMagnitudeLimit")) return Number(e, "DeepSky.FixedMagnitudeLimit.Minimum", 12.5);
    double limit = 6.0 + 2.5 * std::log10(120.0 / std::max(0.1, Number(e, "View.Angle", 120.0))) + 2.0;
    if (Flag(e, "DeepSky.VisibleByTelescope")) limit = std::min(limit, 11.5);
    else if (Flag(e, "DeepSky.VisibleByBinocular")) limit = std::min(limit, 7.5);
    return limit;
}

void AddDeepSky(RenderSnapshot& snap, const ViewFrame& f)
{
    const ChartExecutor& e = f.exec;
    if (!Flag(e, "DeepSky.Mark.Visible")) return;
    const auto cat = CurrentCatalogs();
    const auto kinds = DeepSkyKinds();
    const double limit = DeepSkyLimit(e);
    const double brightEnd = Flag(e, "DeepSky.FixedMagnitudeLimit") ? Number(e, "DeepSky.FixedMagnitudeLimit.Maximum", 0.0) : -99.0;
    const bool number = Flag(e, "DeepSky.Number.Visible"), name = Flag(e, "DeepSky.Name.Visible");
    const double ppd = f.proj.PixelsPerDegree();
    const char* const catalogueWords[] = {"Messier", "NGC", "IC"};
    for (size_t i = 0; i < cat->deepSky.size(); ++i) {
        const DeepSkyEntry& o = cat->deepSky[i];
        // A Messier object is drawn once, as M.
        if (o.catalogue != 'M' && o.secondCatalogue == 'M') continue;
        const double mag = std::isfinite(o.mag) ? o.mag : 12.0;
        if (mag > limit || mag < brightEnd) continue;
        const std::string kind(kinds[size_t(o.type)]);
        const char* catalogue = catalogueWords[o.catalogue == 'M' ? 0 : o.catalogue == 'N' ? 1 : 2];
        if (!Flag(e, "DeepSky." + kind + ".Mark.Visible") || !Flag(e, std::string("DeepSky.") + catalogue + ".Mark.Visible"))
            continue;
        auto p = Project(f, CoordSystem::J2000, o.ra / 15.0, o.dec);
        if (!p || p->x < -50 || p->y < -50 || p->x > snap.width + 50 || p->y > snap.height + 50) continue;
        RenderMark m;
        m.shape = RenderMark::DeepSky;
        m.kind = o.type;
        m.at = *p;
        m.radius = std::max(4.0, o.major / 60.0 / 2.0 * ppd);
        m.halfHeight = o.major > 0 && o.minor > 0 ? m.radius * o.minor / o.major : m.radius;
        m.rollDeg = o.angle;
        m.color = Color(e, "DeepSky." + kind + ".Mark.Color");
        std::string label;
        if (number && Flag(e, "DeepSky." + kind + ".Number.Visible") && Flag(e, std::string("DeepSky.") + catalogue + ".Number.Visible"))
            label = (o.catalogue == 'M' ? "M" : o.catalogue == 'N' ? "NGC" : "IC") + std::to_string(o.number);
        if (name && !o.name.empty() && Flag(e, "DeepSky." + kind + ".Name.Visible"))
            label += (label.empty() ? "" : " ") + o.name;
        if (!label.empty()) {
            m.label = label;
            m.labelColor = Color(e, "DeepSky." + kind + ".Name.Color");
            m.labelSize = int(Number(e, "DeepSky." + kind + ".Name.Size", 12));
        }
        m.reference = "DeepSky.No" + std::to_string(i + 1);
        snap.marks.push_back(m);
    }
}

void AddBody(RenderSnapshot& snap, const ViewFrame& f, const std::string& ref, double radius, ChartColor color,
             const std::string& label, ChartColor labelColor, int labelSize)
{
    auto ra = ParseNumber(f.exec.Value(ref + ".Position.RA"));
    auto dec = ParseNumber(f.exec.Value(ref + ".Position.Dec"));
    if (!ra || !dec) return;
    auto p = Project(f, CoordSystem::J2000, *ra, *dec);
    if (!p) return;
    RenderMark m;
    m.at = *p;
    m.radius = radius;
    m.color = color;
    m.label = label;
    m.labelColor = labelColor;
    m.labelSize = label.empty() ? 0 : labelSize;
    m.reference = ref;
    snap.marks.push_back(m);
}

void AddSolarSystem(RenderSnapshot& snap, const ViewFrame& f)
{
    const ChartExecutor& e = f.exec;
    const double ppd = f.proj.PixelsPerDegree();
    const std::string moon = "Solar.Planet.Earth.Satellite.Moon";
    auto discRadius = [&](const std::string& stem, double trueDiameterDeg) {
        const double minimum = Number(e, stem + ".Disk.MinimumSize", 10) / 2.0;
        return std::max(minimum, trueDiameterDeg * ppd / 2.0);
    };
    if (Flag(e, "Solar.Sun.Surface.Visible") || Flag(e, "Solar.Sun.Outline.Visible"))
        AddBody(snap, f, "Solar.Sun", discRadius("Solar.Sun", 0.533), {255, 230, 120},
                Flag(e, "Solar.Sun.JapaneseName.Visible") ? "太陽" : "", Color(e, "Solar.Sun.Name.Color"),
                int(Number(e, "Solar.Sun.Name.Size", 10)));
    if (Flag(e, moon + ".Surface.Visible") || Flag(e, moon + ".Outline.Visible"))
        AddBody(snap, f, moon, discRadius(moon, Number(e, "Solar.Moon.Dm", 0.52)), {220, 220, 200},
                Flag(e, moon + ".JapaneseName.Visible") ? "月" : "", Color(e, moon + ".Name.Color"),
                int(Number(e, moon + ".Name.Size", 10)));
    const bool names = Flag(e, "Solar.Planet.Name.Visible");
    for (const SolarBodyName& b : SolarBodies()) {
        if (b.ephemerisCode < 1 || b.key == "earth") continue;
        const std::string ref = "Solar.Planet." + std::string(b.english);
        if (!Flag(e, ref + ".Visible")) continue;
        const bool label = names && Flag(e, ref + ".JapaneseName.Visible");
        AddBody(snap, f, ref, 3.0, {255, 200, 160}, label ? std::string(b.japanese) : "",
                Color(e, "Solar.Planet.Name.Color"), int(Number(e, "Solar.Planet.Name.Size", 12)));
    }
    for (const char* kind : {"Comet", "MinorPlanet"}) {
        const int count = int(Number(e, std::string("Solar.") + kind + ".Count"));
        for (int n = 1; n <= count; ++n) {
            const std::string ref = std::string("Solar.") + kind + ".no" + std::to_string(n);
            if (!Flag(e, ref + ".Visible")) continue;
            AddBody(snap, f, ref, 2.5, {160, 255, 200}, e.Value(ref + ".Name"),
                    Color(e, std::string("Solar.") + kind + ".Name.Color"),
                    int(Number(e, std::string("Solar.") + kind + ".Name.Size", 10)));
        }
    }
}

RenderMark Frame(const ChartExecutor& e, const std::string& stem, ScreenPoint at, double ppd, ChartColor color)
{
    const double f = std::max(1.0, Number(e, stem + ".FocalLength", 1000));
    RenderMark m;
    m.shape = RenderMark::Frame;
    m.at = at;
    m.radius = std::atan(Number(e, stem + ".HorizontalSize", 13.8) / (2.0 * f)) / kDeg * ppd;
    m.halfHeight = std::atan(Number(e, stem + ".VerticalSize", 9.2) / (2.0 * f)) / kDeg * ppd;
    m.rollDeg = Number(e, stem + ".Roll");
    m.color = color;
    m.reference = stem == "AngleOfField" ? "AngleOfField" : "TelescopePos.AngleOfField";
    return m;
}

void AddUserObjects(RenderSnapshot& snap, const ViewFrame& f)
{
    const auto& slots = f.exec.State().adf;
    for (size_t s = 0; s < slots.size(); ++s) {
        const std::string stem = "ADF.#" + std::to_string(s + 1);
        if (!slots[s] || !Flag(f.exec, stem + ".Visible")) continue;
        const bool names = Flag(f.exec, stem + ".Name.Visible");
        for (size_t i = 0; i < slots[s]->objects.size(); ++i) {
            const AdfObject& o = slots[s]->objects[i];
            auto p = Project(f, CoordSystem::J2000, o.raHours, o.decDeg);
            if (!p || p->x < -50 || p->y < -50 || p->x > snap.width + 50 || p->y > snap.height + 50) continue;
            RenderMark m;
            m.shape = RenderMark::Frame;  // a small square
            m.at = *p;
            m.radius = m.halfHeight = 3.0;
            m.color = {200, 160, 255};
            if (names) m.label = o.name, m.labelColor = m.color, m.labelSize = 10;
            m.reference = "Adf.#" + std::to_string(s + 1) + ".No" + std::to_string(i + 1);
            snap.marks.push_back(m);
        }
    }
}

void AddMarkers(RenderSnapshot& snap, const ViewFrame& f)
{
    const ChartExecutor& e = f.exec;
    const ScreenPoint centre{snap.width / 2.0, snap.height / 2.0};
    const double ppd = f.proj.PixelsPerDegree();
    if (Flag(e, "FieldOfView.Visible")) {
        RenderMark m;
        m.shape = RenderMark::Circle;
        m.at = centre;
        m.radius = Number(e, "FieldOfView.Angle", 1.0) / 2.0 * ppd;
        m.color = Color(e, "FieldOfView.Color");
        m.reference = "FieldOfView";
        snap.marks.push_back(m);
    }
    if (Flag(e, "AngleOfField.Visible")) snap.marks.push_back(Frame(e, "AngleOfField", centre, ppd, Color(e, "AngleOfField.Color")));
    auto ra = ParseNumber(e.Value("TelescopePos.Position.RA"));
    auto dec = ParseNumber(e.Value("TelescopePos.Position.Dec"));
    if (Flag(e, "TelescopePos.Visible") && ra && dec) {
        if (auto p = Project(f, CoordSystem::J2000, *ra, *dec)) {
            RenderMark m;
            m.shape = RenderMark::Crosshair;
            m.at = *p;
            m.radius = 8.0;  // 17 x 17 pixels
            m.color = Color(e, "TelescopePos.Color");  // not picked by a click
            snap.marks.push_back(m);
            if (Flag(e, "TelescopePos.AngleOfField.Visible"))
                snap.marks.push_back(Frame(e, "TelescopePos.AngleOfField", *p, ppd, Color(e, "AngleOfField.Color")));
        }
    }
}

}  // namespace

ChartProjection::ChartProjection(double centreLon, double centreLat, double angleDeg, int width, int height,
                                 bool gnomonic, bool lonIncreasesRight, bool flipH, bool flipV)
    : m_lon0(centreLon), m_lat0(centreLat), m_w(width), m_h(height), m_gnomonic(gnomonic), m_right(lonIncreasesRight),
      m_flipH(flipH), m_flipV(flipV)
{
    angleDeg = std::max(0.1, angleDeg);
    // Zenithal: pixels per degree of distance; gnomonic: pixels per unit of tan(distance).
    m_scale = gnomonic ? width / (2.0 * std::tan(std::min(angleDeg, 170.0) / 2.0 * kDeg)) : width / angleDeg;
}

std::optional<ScreenPoint> ChartProjection::ToScreen(double lon, double lat) const
{
    const double dl = (lon - m_lon0) * kDeg, p = lat * kDeg, p0 = m_lat0 * kDeg;
    const double cosRho = std::sin(p0) * std::sin(p) + std::cos(p0) * std::cos(p) * std::cos(dl);
    const double x = std::cos(p) * std::sin(dl);
    const double y = std::cos(p0) * std::sin(p) - std::sin(p0) * std::cos(p) * std::cos(dl);
    double r;
    if (m_gnomonic) {
        if (cosRho < 0.05) return std::nullopt;
        r = m_scale / cosRho;  // x, y are already sin(rho) times the direction
    } else {
        const double rho = std::acos(std::clamp(cosRho, -1.0, 1.0));
        const double s = std::sin(rho);
        if (rho > 179.0 * kDeg) return std::nullopt;
        r = s < 1e-12 ? 0.0 : m_scale * (rho / kDeg) / s;
    }
    double sx = x * r, sy = y * r;
    if (!m_right) sx = -sx;
    if (m_flipH) sx = -sx;
    if (m_flipV) sy = -sy;
    return ScreenPoint{m_w / 2.0 + sx, m_h / 2.0 - sy};
}

std::optional<std::pair<double, double>> ChartProjection::FromScreen(double px, double py) const
{
    double sx = px - m_w / 2.0, sy = m_h / 2.0 - py;
    if (m_flipV) sy = -sy;
    if (m_flipH) sx = -sx;
    if (!m_right) sx = -sx;
    const double dist = std::hypot(sx, sy);
    const double rho = m_gnomonic ? std::atan(dist / m_scale) : dist / m_scale * kDeg;
    if (rho > M_PI) return std::nullopt;
    const double theta = std::atan2(sx, sy);  // from "up" towards increasing longitude
    const double p0 = m_lat0 * kDeg;
    const double lat = std::asin(std::sin(p0) * std::cos(rho) + std::cos(p0) * std::sin(rho) * std::cos(theta));
    const double lon = m_lon0 * kDeg + std::atan2(std::sin(theta) * std::sin(rho),
                                                   std::cos(p0) * std::cos(rho) - std::sin(p0) * std::sin(rho) * std::cos(theta));
    double l = std::fmod(lon / kDeg, 360.0);
    if (l < 0) l += 360.0;
    return std::make_pair(l, lat / kDeg);
}

std::optional<ChartProjection> CurrentProjection(const ChartExecutor& exec, int width, int height)
{
    const ChartSky sky(exec.Sky(), &exec.State(), &exec.Cache());
    const CoordSystem system = ViewSystem(exec);
    auto ra = ParseNumber(exec.Value("View.Center.Position.RA"));
    auto dec = ParseNumber(exec.Value("View.Center.Position.Dec"));
    if (!ra || !dec) return std::nullopt;
    auto c = sky.Convert(CoordSystem::J2000, *ra, *dec, system);
    if (!c) return std::nullopt;
    if (InHours(system)) c->first *= 15.0;
    const bool gnomonic = exec.Value("View.Projection") == "Gnomonic";
    return ChartProjection(c->first, c->second, Number(exec, "View.Angle", 120.0), width, height, gnomonic,
                           system == CoordSystem::Horizontal, Flag(exec, "View.Flip.Horizontal"),
                           Flag(exec, "View.Flip.Vertical"));
}

CoordSystem ViewSystemOf(const ChartExecutor& exec) { return ViewSystem(exec); }

std::string ViewConstructor(const ChartExecutor& exec)
{
    switch (ViewSystem(exec)) {
    case CoordSystem::Horizontal: return "Hrz";
    case CoordSystem::MeanOfDate: return "EQT_DATE";
    case CoordSystem::Ecliptic: return "Ecl";
    default: return "Gal";
    }
}

RenderSnapshot BuildSnapshot(const ChartExecutor& exec, int width, int height)
{
    RenderSnapshot snap;
    snap.width = width;
    snap.height = height;
    snap.antialias = Flag(exec, "View.Subpixel");
    auto proj = CurrentProjection(exec, width, height);
    if (!proj || width <= 0 || height <= 0) return snap;
    const ViewFrame f{exec, ChartSky(exec.Sky(), &exec.State(), &exec.Cache()), ViewSystem(exec), *proj};
    if (Flag(exec, "Skylight.Visible") && f.system == CoordSystem::Horizontal) {
        // Daylight and twilight by the Sun's altitude.
        const double sun = Number(exec, "Solar.Sun.Position.Altitude", -90);
        if (sun > 0) snap.background = {60, 110, 190};
        else if (sun > -6) snap.background = {30, 50, 110};
        else if (sun > -12) snap.background = {12, 20, 60};
        else if (sun > -18) snap.background = {5, 8, 25};
    }
    const bool gnomonic = exec.Value("View.Projection") == "Gnomonic";
    AddGrid(snap, f, "AltAzimuthGrid", CoordSystem::Horizontal);
    AddGrid(snap, f, "Equatorial2000Grid", CoordSystem::J2000);
    AddGrid(snap, f, "EquatorialDateGrid", CoordSystem::MeanOfDate);
    AddGrid(snap, f, "Equatorial1950Grid", CoordSystem::B1950);
    AddGrid(snap, f, "EclipticGrid", CoordSystem::Ecliptic);
    AddGrid(snap, f, "GalacticGrid", CoordSystem::Galactic);
    AddLine(snap, f, "Equator2000", CoordSystem::J2000);
    AddLine(snap, f, "EquatorDate", CoordSystem::MeanOfDate);
    AddLine(snap, f, "Equator1950", CoordSystem::B1950);
    AddLine(snap, f, "Ecliptic", CoordSystem::Ecliptic);
    AddLine(snap, f, "GalacticEquator", CoordSystem::Galactic);
    if (Flag(exec, "CoordinatesLine.Meridian.Visible")) {
        AddCurve(snap, f, CoordSystem::Horizontal, false, 0.0, Color(exec, "CoordinatesLine.Meridian.Color"));
        AddCurve(snap, f, CoordSystem::Horizontal, false, 180.0, Color(exec, "CoordinatesLine.Meridian.Color"));
    }
    AddDeepSky(snap, f);
    AddStars(snap, f);
    AddSolarSystem(snap, f);
    AddUserObjects(snap, f);
    AddHorizon(snap, f, gnomonic);
    AddMarkers(snap, f);
    return snap;
}

}  // namespace chart
