#include "ChartSnapshot.h"

#include "ChartCatalogs.h"
#include "ChartChinese.h"
#include "ChartCxs.h"
#include "ChartData.h"
#include "ChartExecutor.h"
#include "ChartMoons.h"
#include "ChartShowers.h"
#include "ChartSmallClasses.h"
#include "ChartSatellites.h"
#include "ChartStars.h"
#include "ChartTails.h"

#include <libnova/libnova.h>
// libnova defines the epoch as a macro; our coordinate-system enumerator has the same name.
#undef B1950

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace chart {

namespace {

constexpr double kDeg = M_PI / 180.0;

// J2000 unit vectors to the view's system in one orthogonal map, fitted at the view centre through the
// sky model (precession, nutation, aberration, the site's horizon); refraction is added to altitudes after.
// The map is a rotation, or a rotation with one axis reversed where the view's system turns the other way
// round (azimuth runs west from south while right ascension runs east).
struct FastSky {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    bool refraction = false;
    bool valid = false;
};

void UnitVector(double lonDeg, double latDeg, double v[3])
{
    const double l = lonDeg * kDeg, b = latDeg * kDeg;
    v[0] = std::cos(b) * std::cos(l);
    v[1] = std::cos(b) * std::sin(l);
    v[2] = std::sin(b);
}

struct ViewFrame {
    const ChartExecutor& exec;
    ChartSky sky;
    CoordSystem system;
    ChartProjection proj;
    FastSky fast;                  // J2000 -> view
    std::map<CoordSystem, FastSky> fits;  // other systems of the grids -> view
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
    // The planisphere and the hemisphere globe fix their own system; the solar-system views the ecliptic.
    const std::string p = e.Value("View.Projection");
    if (p == "Planisphere" || p == "HemisphereGlobe") return CoordSystem::Horizontal;
    if (p.compare(0, 11, "SolarSystem") == 0) return CoordSystem::Ecliptic;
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

// sky must answer true (unrefracted) altitudes; `refraction` adds it to the fitted places. The rotation
// takes places of `from` (degrees) to the view's system around (raDeg, decDeg) of `from`.
FastSky FitFastSky(const ChartSky& sky, CoordSystem system, bool refraction, double raDeg, double decDeg,
                   CoordSystem from = CoordSystem::J2000)
{
    // Two points near the centre and their places in the view's system give the rotation; a third off the
    // great circle through them tells whether the view's system is a mirror image of the source's.
    FastSky f;
    // The centre and the points five degrees from it in two directions square to each other, found with
    // vectors so that a centre on a pole (where every right ascension is the same point) has them too.
    const double step = 5.0 * kDeg;
    double c[3], east[3] = {0.0, 1.0, 0.0};
    UnitVector(raDeg, decDeg, c);
    if (const double n = std::hypot(c[0], c[1]); n > 1e-9) east[0] = -c[1] / n, east[1] = c[0] / n;
    const double north[3] = {c[1] * east[2] - c[2] * east[1], c[2] * east[0] - c[0] * east[2], c[0] * east[1] - c[1] * east[0]};
    double pts[3][2] = {{raDeg, decDeg}, {}, {}};
    for (int i = 1; i < 3; ++i) {
        const double* t = i == 1 ? east : north;
        double v[3];
        for (int k = 0; k < 3; ++k) v[k] = std::cos(step) * c[k] + std::sin(step) * t[k];
        pts[i][0] = std::atan2(v[1], v[0]) / kDeg;
        if (pts[i][0] < 0.0) pts[i][0] += 360.0;
        pts[i][1] = std::asin(std::clamp(v[2], -1.0, 1.0)) / kDeg;
    }
    double p[3][3], q[3][3];
    for (int i = 0; i < 3; ++i) {
        const double k = InHours(from) ? 15.0 : 1.0;
        auto v = sky.Convert(from, pts[i][0] / k, pts[i][1], system);
        if (!v) return f;
        const double a = v->first * (InHours(system) ? 15.0 : 1.0), b = v->second;
        UnitVector(pts[i][0], pts[i][1], p[i]);
        UnitVector(a, b, q[i]);
    }
    auto frame = [](const double a[3], const double b[3], double out[3][3]) {
        double e2[3], d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        for (int k = 0; k < 3; ++k) e2[k] = b[k] - d * a[k];
        const double n = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
        for (int k = 0; k < 3; ++k) e2[k] /= n;
        const double e3[3] = {a[1] * e2[2] - a[2] * e2[1], a[2] * e2[0] - a[0] * e2[2], a[0] * e2[1] - a[1] * e2[0]};
        for (int k = 0; k < 3; ++k) out[k][0] = a[k], out[k][1] = e2[k], out[k][2] = e3[k];
    };
    double A[3][3], B[3][3];
    frame(p[0], p[1], A);
    frame(q[0], q[1], B);
    const double sideA = p[2][0] * A[0][2] + p[2][1] * A[1][2] + p[2][2] * A[2][2];
    const double sideB = q[2][0] * B[0][2] + q[2][1] * B[1][2] + q[2][2] * B[2][2];
    if ((sideA < 0.0) != (sideB < 0.0))
        for (int k = 0; k < 3; ++k) B[k][2] = -B[k][2];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) f.m[r][c] = B[r][0] * A[c][0] + B[r][1] * A[c][1] + B[r][2] * A[c][2];
    f.refraction = refraction && system == CoordSystem::Horizontal;
    f.valid = true;
    return f;
}

// The sky model's refraction (degrees) of a true altitude, tabulated once every 0.02 degrees and
// interpolated (within a tenth of an arc second): the fast path adds it to every star.
double FastRefraction(double trueAlt)
{
    constexpr double kFrom = -2.0, kStep = 0.02;
    constexpr int kCount = 4601;  // -2 .. 90
    static const std::vector<double> table = [] {
        std::vector<double> t(kCount);
        for (int i = 0; i < kCount; ++i) t[size_t(i)] = Refraction(kFrom + i * kStep);
        return t;
    }();
    if (!(trueAlt >= kFrom)) return 0.0;
    const double x = (trueAlt - kFrom) / kStep;
    const int i = std::min(int(x), kCount - 2);
    const double w = x - i;
    return table[size_t(i)] + w * (table[size_t(i) + 1] - table[size_t(i)]);
}

// The view-system place (degrees) of a J2000 place (degrees) through the fitted rotation.
std::pair<double, double> FastView(const FastSky& f, double raDeg, double decDeg)
{
    double u[3], v[3];
    UnitVector(raDeg, decDeg, u);
    for (int r = 0; r < 3; ++r) v[r] = f.m[r][0] * u[0] + f.m[r][1] * u[1] + f.m[r][2] * u[2];
    double lon = std::atan2(v[1], v[0]) / kDeg;
    if (lon < 0) lon += 360.0;
    double lat = std::asin(std::clamp(v[2], -1.0, 1.0)) / kDeg;
    if (f.refraction) lat += FastRefraction(lat);
    return {lon, lat};
}

std::optional<ScreenPoint> ProjectFast(const ViewFrame& f, double raDeg, double decDeg)
{
    if (!f.fast.valid) return Project(f, CoordSystem::J2000, raDeg / 15.0, decDeg);
    const auto [lon, lat] = FastView(f.fast, raDeg, decDeg);
    return f.proj.ToScreen(lon, lat);
}

bool OnScreen(const RenderSnapshot& snap, const ScreenPoint& p, double margin)
{
    return p.x >= -margin && p.y >= -margin && p.x <= snap.width + margin && p.y <= snap.height + margin;
}

// A place in the view's system and where the projection puts it.
struct Placed {
    std::array<double, 3> sky;  // the unit vector of the view-system place
    ScreenPoint at;
};

// A view-system place (degrees) on the chart.
std::optional<Placed> PlaceView(const ViewFrame& f, double lon, double lat)
{
    auto p = f.proj.ToScreen(lon, lat);
    if (!p) return std::nullopt;
    Placed placed{{}, *p};
    UnitVector(lon, lat, placed.sky.data());
    return placed;
}

// A J2000 place (degrees) on the chart, through the fitted rotation where there is one.
std::optional<Placed> PlaceJ2000(const ViewFrame& f, double raDeg, double decDeg)
{
    if (f.fast.valid) {
        const auto [lon, lat] = FastView(f.fast, raDeg, decDeg);
        return PlaceView(f, lon, lat);
    }
    auto v = ToView(f, CoordSystem::J2000, raDeg / 15.0, decDeg);
    return v ? PlaceView(f, v->first, v->second) : std::nullopt;
}

// Strokes of one colour and width made of places joined in order: a stroke ends where the projection
// breaks between two places, and each piece is cut to the chart (with a margin of two pixels, so that
// the ends a cut makes lie off the chart); places off the chart between two on it still join them.
class StrokeBuilder {
public:
    StrokeBuilder(RenderSnapshot& snap, const ChartProjection& proj, ChartColor color, double width)
        : m_snap(snap), m_proj(proj), m_line{{}, color, width}
    {
    }
    ~StrokeBuilder() { End(); }
    void Add(const Placed& p)
    {
        if (m_last && m_proj.Joins(m_last->sky, p.sky)) Segment(m_last->at, p.at);
        else End();
        m_last = p;
    }
    // The next place starts a new stroke.
    void End()
    {
        Flush();
        m_last.reset();
    }
    const std::optional<Placed>& Last() const { return m_last; }

private:
    void Flush()
    {
        if (m_line.points.size() > 1) m_snap.lines.push_back(m_line);
        m_line.points.clear();
    }
    // The part of the segment p-q on the chart and its margin (Liang and Barsky's clipping).
    void Segment(const ScreenPoint& p, const ScreenPoint& q)
    {
        constexpr double kMargin = 2.0;
        const double dx = q.x - p.x, dy = q.y - p.y;
        double t0 = 0.0, t1 = 1.0;
        const double edges[4][2] = {{-dx, p.x + kMargin}, {dx, m_snap.width + kMargin - p.x},
                                    {-dy, p.y + kMargin}, {dy, m_snap.height + kMargin - p.y}};
        for (const auto& [d, room] : edges) {
            if (d == 0.0) {
                if (room < 0.0) return Flush();
                continue;
            }
            const double t = room / d;
            if (d < 0.0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
            if (t0 > t1) return Flush();
        }
        if (t0 > 0.0 || m_line.points.empty()) {
            Flush();
            m_line.points.push_back(t0 > 0.0 ? ScreenPoint{p.x + t0 * dx, p.y + t0 * dy} : p);
        }
        m_line.points.push_back(t1 < 1.0 ? ScreenPoint{p.x + t1 * dx, p.y + t1 * dy} : q);
        if (t1 < 1.0) Flush();
    }

    RenderSnapshot& m_snap;
    const ChartProjection& m_proj;
    RenderLine m_line;
    std::optional<Placed> m_last;
};

// Polylines of J2000 points (degrees), one stroke per run of points of one group, broken where the
// projection breaks.
void AddPolylines(RenderSnapshot& snap, const ViewFrame& f, const std::vector<SkyPolyPoint>& pts,
                  const std::function<std::optional<ChartColor>(int group)>& colorOf, double width = 1.0)
{
    std::optional<StrokeBuilder> stroke;
    int group = -1;
    for (const SkyPolyPoint& pt : pts) {
        if (pt.group != group) {
            stroke.reset();
            group = pt.group;
            if (auto color = colorOf(group)) stroke.emplace(snap, f.proj, *color, width);
        }
        if (!stroke) continue;
        if (pt.move) stroke->End();
        if (auto p = PlaceJ2000(f, pt.ra, pt.dec)) stroke->Add(*p);
        else stroke->End();
    }
}

// A line of constant longitude or latitude of a system, sampled every 3 degrees and, where it crosses the
// chart, more finely until the strokes lie within a quarter of a pixel of the line.
void AddCurve(RenderSnapshot& snap, const ViewFrame& f, CoordSystem system, bool alongLongitude, double fixed,
              ChartColor color)
{
    const double from = alongLongitude ? 0.0 : -90.0, to = alongLongitude ? 360.0 : 90.0;
    const double hoursFactor = InHours(system) ? 1.0 / 15.0 : 1.0;
    const auto fit = f.fits.find(system);
    auto place = [&](double t) -> std::optional<Placed> {
        const double lon = alongLongitude ? t : fixed, lat = alongLongitude ? fixed : t;
        if (system == f.system) return PlaceView(f, lon, lat);
        if (fit != f.fits.end() && fit->second.valid) {
            const auto [vl, vb] = FastView(fit->second, lon, lat);
            return PlaceView(f, vl, vb);
        }
        auto v = ToView(f, system, lon * hoursFactor, lat);
        return v ? PlaceView(f, v->first, v->second) : std::nullopt;
    };
    StrokeBuilder stroke(snap, f.proj, color, 1.0);
    const double w = snap.width, h = snap.height;
    // The places strictly between ta (placed a) and tb (placed b) that keep the strokes on the line.
    std::function<void(double, const Placed&, double, const Placed&, int)> refine =
        [&](double ta, const Placed& a, double tb, const Placed& b, int depth) {
            const double chord = std::hypot(b.at.x - a.at.x, b.at.y - a.at.y);
            if (depth >= 12 || chord < 1.0) return;
            // A stroke wholly off the chart (give or take the bulge of the line) needs no more places.
            const double bulge = chord / 2.0 + 2.0;
            if (std::max(a.at.x, b.at.x) < -bulge || std::min(a.at.x, b.at.x) > w + bulge ||
                std::max(a.at.y, b.at.y) < -bulge || std::min(a.at.y, b.at.y) > h + bulge)
                return;
            const double tm = (ta + tb) / 2.0;
            const auto m = place(tm);
            if (!m || !f.proj.Joins(a.sky, m->sky) || !f.proj.Joins(m->sky, b.sky)) return;
            if (std::hypot(m->at.x - (a.at.x + b.at.x) / 2.0, m->at.y - (a.at.y + b.at.y) / 2.0) <= 0.25 && depth >= 1) return;
            refine(ta, a, tm, *m, depth + 1);
            stroke.Add(*m);
            refine(tm, *m, tb, b, depth + 1);
        };
    double lastT = from;
    for (double t = from; t <= to + 1e-9; t += 3.0) {
        const auto p = place(t);
        if (!p) {
            stroke.End();
            continue;
        }
        if (const auto& last = stroke.Last(); last && f.proj.Joins(last->sky, p->sky))
            refine(lastT, *last, t, *p, 0);
        stroke.Add(*p);
        lastT = t;
    }
}

// A number written on a line of a coordinate system at (lon, lat) degrees of that system, when on the chart.
void AddLineNumber(RenderSnapshot& snap, const ViewFrame& f, CoordSystem system, double lon, double lat, std::string text,
                   const std::string& stem)
{
    const auto p = Project(f, system, InHours(system) ? lon / 15.0 : lon, lat);
    if (!p || !OnScreen(snap, *p, 0)) return;
    RenderMark m;
    m.shape = RenderMark::Disc;
    m.radius = 0.0;
    m.at = *p;
    m.label = std::move(text);
    m.labelColor = Color(f.exec, stem + ".Number.Color");
    m.labelSize = int(Number(f.exec, stem + ".Number.Size", 12));
    m.pickRank = 96;
    if (m.labelSize > 0) snap.marks.push_back(m);
}

std::string LongitudeText(CoordSystem system, double lon)
{
    char text[16];
    if (InHours(system)) std::snprintf(text, sizeof text, "%gh", std::round(lon / 15.0 * 10.0) / 10.0);
    else std::snprintf(text, sizeof text, "%g°", std::round(lon));
    return text;
}

std::string LatitudeText(double lat)
{
    char text[16];
    std::snprintf(text, sizeof text, "%+g°", std::round(lat));
    return text;
}

// The view centre in a system (degrees), for where a grid's numbers are written.
std::pair<double, double> CentreIn(const ViewFrame& f, CoordSystem system)
{
    auto ra = ParseNumber(f.exec.Value("View.Center.Position.RA")), dec = ParseNumber(f.exec.Value("View.Center.Position.Dec"));
    if (!ra || !dec) return {0.0, 0.0};
    auto c = f.sky.Convert(CoordSystem::J2000, *ra, *dec, system);
    if (!c) return {0.0, 0.0};
    return {c->first * (InHours(system) ? 15.0 : 1.0), c->second};
}

void AddGrid(RenderSnapshot& snap, const ViewFrame& f, const std::string& name, CoordSystem system)
{
    const std::string stem = "CoordinatesLine." + name;
    if (!Flag(f.exec, stem + ".Visible")) return;
    const ChartColor color = Color(f.exec, stem + ".Color");
    const double step = std::max(1.0, Number(f.exec, stem + ".Interval", 10.0));
    const double lonStep = step * (InHours(system) ? 1.5 : 1.0);
    for (double lat = -90.0 + step; lat < 90.0; lat += step) AddCurve(snap, f, system, true, lat, color);
    for (double lon = 0.0; lon < 360.0; lon += lonStep) AddCurve(snap, f, system, false, lon, color);
    if (!Flag(f.exec, stem + ".Number.Visible")) return;
    // Each parallel numbered where it crosses the centre's meridian, each meridian where it crosses the
    // centre's parallel (kept off the poles, where the meridians meet).
    const auto [clon, clat] = CentreIn(f, system);
    const double onMeridian = std::floor(clon / lonStep + 0.5) * lonStep;
    for (double lat = -90.0 + step; lat < 90.0; lat += step) AddLineNumber(snap, f, system, onMeridian, lat, LatitudeText(lat), stem);
    const double onParallel = std::clamp(std::floor(clat / step + 0.5) * step, -80.0, 80.0);
    for (double lon = 0.0; lon < 360.0; lon += lonStep) AddLineNumber(snap, f, system, lon, onParallel, LongitudeText(system, lon), stem);
}

void AddLine(RenderSnapshot& snap, const ViewFrame& f, const std::string& name, CoordSystem system)
{
    const std::string stem = "CoordinatesLine." + name;
    if (!Flag(f.exec, stem + ".Visible")) return;
    AddCurve(snap, f, system, true, 0.0, Color(f.exec, stem + ".Color"));
    if (!Flag(f.exec, stem + ".Number.Visible")) return;
    const double step = InHours(system) ? 15.0 : 10.0;  // every hour, or every ten degrees
    for (double lon = 0.0; lon < 360.0; lon += step) AddLineNumber(snap, f, system, lon, 0.0, LongitudeText(system, lon), stem);
}

void AddHorizon(RenderSnapshot& snap, const ViewFrame& f)
{
    if (f.system != CoordSystem::Horizontal) return;
    AddCurve(snap, f, CoordSystem::Horizontal, true, 0.0, {64, 96, 64});
    // The ground, traced along the directions from the centre where the projection is drawn around it, so
    // that a centre on the horizon (where the horizon is a straight line through it) draws the sky above and
    // the ground below as any other does.
    snap.groundInside = f.proj.BelowZeroLatitude(snap.ground, snap.groundHole);
    // The cardinal points, then the four between them and the eight between those, each set in its own
    // font (a size of 0 leaves a set out).
    struct Points {
        const char* font;
        int rank;
        std::vector<std::pair<double, const char*>> at;
    };
    const Points sets[] = {
        {"Compass", 0, {{0, "S"}, {90, "W"}, {180, "N"}, {270, "E"}}},
        {"Compass.4PointsOf8Points", 1, {{45, "SW"}, {135, "NW"}, {225, "NE"}, {315, "SE"}}},
        {"Compass.8PointsOf16Points", 2,
         {{22.5, "SSW"}, {67.5, "WSW"}, {112.5, "WNW"}, {157.5, "NNW"}, {202.5, "NNE"}, {247.5, "ENE"}, {292.5, "ESE"}, {337.5, "SSE"}}}};
    for (const Points& set : sets) {
        const int size = int(Number(f.exec, std::string(set.font) + ".Size", set.rank == 0 ? 16 : 12));
        if (size <= 0) continue;
        const ChartColor color = Color(f.exec, std::string(set.font) + ".Color");
        for (const auto& [az, label] : set.at) {
            auto p = f.proj.ToScreen(az, 0.0);
            if (!p) continue;
            RenderMark m;
            m.shape = RenderMark::Circle;
            m.at = *p;
            m.radius = 0.0;
            m.label = label;
            m.labelColor = color;
            m.labelSize = size;
            m.pickRank = set.rank;  // not an object (never picked): its letters are placed before every name
            snap.marks.push_back(m);
        }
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
    // A fixed range also has a bright end: stars brighter than it are left out.
    const double brightEnd = Flag(e, "Star.AutoMagnitudeLimit") ? -99.0 : Number(e, "Star.FixedMagnitudeLimit.Maximum", -2.0);
    // The label kinds in the order a label says them, each with its magnitude limit, colour and font size
    // (the variable letters in the Bayer letters' style); a label takes the style of its first part.
    const bool labels = Flag(e, "Star.Name.Visible");
    struct LabelKind {
        bool on;
        double faintest;
        ChartColor color;
        int size;
    };
    auto kind = [&](const char* label, const char* style) {
        const std::string stem = std::string("Star.") + label, styleStem = std::string("Star.") + style;
        return LabelKind{labels && Flag(e, stem + ".Visible"),
                         Flag(e, stem + ".MagnitudeLimit") ? Number(e, stem + ".MagnitudeLimit.Minimum", 4.0) : 99.0,
                         Color(e, styleStem + ".Color"), int(Number(e, styleStem + ".Size", 12))};
    };
    const LabelKind japanese = kind("JapaneseName", "Name"), english = kind("EnglishName", "EnglishName"),
                    bayer = kind("BayerLetter", "BayerLetter"), flamsteed = kind("FlamsteedNumber", "FlamsteedNumber"),
                    variable = kind("VariableName", "BayerLetter"), magnitude = kind("Magnitude", "Magnitude");
    const auto cat = CurrentCatalogs();
    const StarPlaceRule rule = StarRule(e.State());
    for (size_t i = 0; i < cat->stars.size(); ++i) {
        const CatalogStar& s = cat->stars[i];
        if (s.mag > limit) break;  // brightest first
        if (s.mag < brightEnd) continue;
        if (s.named && !Flag(e, "Star.NameNo" + std::to_string(s.named) + ".Visible")) continue;
        const auto [ra, dec] = StarPlace(s, rule);
        auto p = ProjectFast(f, ra * 15.0, dec);
        if (!p || !OnScreen(snap, *p, 20)) continue;
        RenderMark m;
        m.at = *p;
        m.radius = bright * std::max(0.5, 0.6 * (limit + 1.5 - s.mag));
        m.color = {255, 255, 255};
        m.reference = s.hip > 0 ? "Star.NoH" + std::to_string(s.hip) : "Star.No" + std::to_string(i + 1);
        m.pickRank = 20;
        if (labels) {
            const BrightStar* named = NamedBrightStar(s.named);
            auto add = [&](const LabelKind& k, std::string_view text) {
                if (!k.on || text.empty() || s.mag > k.faintest) return false;
                if (m.label.empty()) m.labelColor = k.color, m.labelSize = k.size;
                else m.label += ' ';
                m.label += text;
                return true;
            };
            if (named && !add(japanese, named->japanese)) add(english, named->english);
            if (s.bayer) add(bayer, StarDesignationText(s));
            if (s.flamsteed) add(flamsteed, std::to_string(s.flamsteed));
            add(variable, s.variable);
            if (magnitude.on) {
                char text[16];
                std::snprintf(text, sizeof text, "%.1f", double(s.mag));
                add(magnitude, text);
            }
        }
        snap.marks.push_back(m);
    }
}

// Stars of the extension catalogue in use that are fainter than the standard data, from the zones the
// view can touch, each zone brightest first.
void AddExtensionStars(RenderSnapshot& snap, const ViewFrame& f, double centreRaDeg, double centreDecDeg)
{
    const ChartExecutor& e = f.exec;
    const ExtensionCatalog* ext = ActiveExtension(e.State());
    if (!ext || !Flag(e, "Star.Visible")) return;
    const double limit = StarLimit(e), bright = Number(e, "Star.Brightness", 1.0);
    const double from = CurrentCatalogs()->faintest;  // brighter stars come from the standard data
    if (limit <= from) return;
    int classMask = 0;
    const bool gsc = ext->Header().kind == CxsKind::GscAct;
    if (gsc) {
        const char* classes[] = {"Star", "Galaxy", "Blend", "NonStar", "Artifact"};
        for (int b = 0; b < 5; ++b)
            if (Flag(e, std::string("Star.Catalog.Gsc.") + classes[b] + ".Visible")) classMask |= 1 << b;
    }
    const ProjectionKind kind = f.proj.Kind();
    const bool local = kind == ProjectionKind::Zenithal || kind == ProjectionKind::Gnomonic;
    const double radius = local ? std::hypot(snap.width, snap.height) / 2.0 / std::max(1e-6, f.proj.PixelsPerDegree()) + 1.0 : 180.0;
    constexpr size_t kMaxDrawn = 300000;
    size_t drawn = 0;
    for (int band = 0; band < kCxsBands; ++band) {
        const double lo = -90.0 + 7.5 * band, hi = lo + 7.5;
        if (hi < centreDecDeg - radius || lo > centreDecDeg + radius) continue;
        const double widest = std::max(std::fabs(lo), std::fabs(hi));
        const bool allRa = radius >= 90.0 || widest + radius >= 89.0;
        const double halfWidth = allRa ? 180.0 : radius / std::cos(std::min(89.0, widest + radius) * kDeg) + 3.75;
        for (int column = 0; column < kCxsColumns; ++column) {
            double diff = std::fmod(7.5 * column + 3.75 - centreRaDeg + 540.0, 360.0) - 180.0;
            if (!allRa && std::fabs(diff) > halfWidth) continue;
            const auto [first, count] = ext->Zone(band * kCxsColumns + column);
            for (std::uint32_t i = first; i < first + count && drawn < kMaxDrawn; ++i) {
                const CxsStar s = ext->Star(i);
                const double mag = s.v ? *s.v : s.vt ? *s.vt : 99.0;
                if (mag > limit) break;  // brightest first
                if (mag <= from || (gsc && s.classes && !(s.classes & classMask))) continue;
                auto p = ProjectFast(f, s.raDeg, s.decDeg);
                if (!p || !OnScreen(snap, *p, 20)) continue;
                RenderMark m;
                m.at = *p;
                m.radius = bright * std::max(0.5, 0.6 * (limit + 1.5 - mag));
                m.color = {255, 255, 255};
                m.reference = "Star.Xno" + std::to_string(i + 1);
                m.pickRank = 20;
                snap.marks.push_back(m);
                ++drawn;
            }
        }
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
    // The switches of every kind and catalogue, read once for the frame.
    struct KindStyle {
        bool mark, number, name;
        ChartColor markColor, nameColor;
        int nameSize;
    } kindStyle[7];
    for (size_t k = 0; k < 7; ++k) {
        const std::string stem = "DeepSky." + std::string(kinds[k]);
        kindStyle[k] = {Flag(e, stem + ".Mark.Visible"), Flag(e, stem + ".Number.Visible"), Flag(e, stem + ".Name.Visible"),
                        Color(e, stem + ".Mark.Color"), Color(e, stem + ".Name.Color"), int(Number(e, stem + ".Name.Size", 12))};
    }
    bool catalogueMark[3], catalogueNumber[3], catalogueName[3], catalogueMagnitude[3], kindMagnitude[7];
    for (int c = 0; c < 3; ++c) {
        catalogueMark[c] = Flag(e, std::string("DeepSky.") + catalogueWords[c] + ".Mark.Visible");
        catalogueNumber[c] = Flag(e, std::string("DeepSky.") + catalogueWords[c] + ".Number.Visible");
        catalogueName[c] = Flag(e, std::string("DeepSky.") + catalogueWords[c] + ".Name.Visible");
        catalogueMagnitude[c] = Flag(e, std::string("DeepSky.") + catalogueWords[c] + ".Magnitude.Visible");
    }
    for (size_t k = 0; k < 7; ++k) kindMagnitude[k] = Flag(e, "DeepSky." + std::string(kinds[k]) + ".Magnitude.Visible");
    const bool magnitude = Flag(e, "DeepSky.Magnitude.Visible"), outline = Flag(e, "DeepSky.Outline.Visible");
    const ChartColor outlineColor = Color(e, "DeepSky.Outline.Color");
    for (size_t i = 0; i < cat->deepSky.size(); ++i) {
        const DeepSkyEntry& o = cat->deepSky[i];
        // A Messier object is drawn once, as M.
        if (o.catalogue != 'M' && o.secondCatalogue == 'M') continue;
        const double mag = std::isfinite(o.mag) ? o.mag : 12.0;
        if (mag > limit || mag < brightEnd) continue;
        const int c = o.catalogue == 'M' ? 0 : o.catalogue == 'N' ? 1 : 2;
        const KindStyle& style = kindStyle[o.type];
        if (!style.mark || !catalogueMark[c]) continue;
        auto p = ProjectFast(f, o.ra, o.dec);
        if (!p || !OnScreen(snap, *p, 50)) continue;
        RenderMark m;
        m.shape = RenderMark::DeepSky;
        m.kind = o.type;
        m.at = *p;
        m.radius = std::max(4.0, o.major / 60.0 / 2.0 * ppd);
        m.halfHeight = o.major > 0 && o.minor > 0 ? m.radius * o.minor / o.major : m.radius;
        m.rollDeg = o.angle;
        m.color = style.markColor;
        // The label takes the font of its first part: the catalogue number, the name or the magnitude.
        std::string label, font;
        const std::string kindStem = "DeepSky." + std::string(kinds[size_t(o.type)]);
        if (number && style.number && catalogueNumber[c]) {
            label = (o.catalogue == 'M' ? "M" : o.catalogue == 'N' ? "NGC" : "IC") + std::to_string(o.number);
            font = kindStem + ".CatalogNumber";
        }
        if (font.empty() && name && !o.name.empty() && style.name && catalogueName[c]) font = kindStem + ".Name";
        if (font.empty()) font = kindStem + ".Magnitude";
        if (name && !o.name.empty() && style.name && catalogueName[c]) label += (label.empty() ? "" : " ") + o.name;
        if (magnitude && kindMagnitude[o.type] && catalogueMagnitude[c] && std::isfinite(o.mag)) {
            char text[16];
            std::snprintf(text, sizeof text, "%.1f", o.mag);
            label += (label.empty() ? "" : " ") + std::string(text);
        }
        if (!label.empty()) {
            m.label = label;
            m.labelColor = Color(e, font + ".Color");
            m.labelSize = int(Number(e, font + ".Size", 12));
        }
        m.reference = "DeepSky.No" + std::to_string(i + 1);
        m.pickRank = 30;
        snap.marks.push_back(m);
        // The outline at the object's true size and shape, once that is larger than its symbol.
        const double trueRadius = o.major / 60.0 / 2.0 * ppd;
        if (outline && trueRadius > 4.0) {
            const double minor = o.minor > 0 ? trueRadius * o.minor / o.major : trueRadius, turn = -o.angle * kDeg;
            RenderLine ring;
            ring.color = outlineColor;
            for (int k = 0; k <= 48; ++k) {
                const double t = k * M_PI / 24, x = minor * std::cos(t), y = trueRadius * std::sin(t);
                ring.points.push_back({m.at.x + x * std::cos(turn) - y * std::sin(turn), m.at.y + x * std::sin(turn) + y * std::cos(turn)});
            }
            snap.lines.push_back(ring);
        }
    }
}

// The outline pieces as closed polygons, projected; a piece that leaves the projectable side, breaks with
// the projection or lies wholly outside the chart is left out.
void AddAreas(RenderSnapshot& snap, const ViewFrame& f, const std::vector<SkyPolyPoint>& pts,
              const std::function<RenderAreaLayer*(int group)>& layerOf)
{
    size_t i = 0;
    while (i < pts.size()) {
        size_t j = i + 1;
        while (j < pts.size() && !pts[j].move && pts[j].group == pts[i].group) ++j;
        RenderAreaLayer* layer = layerOf(pts[i].group);
        std::vector<Placed> placed;
        bool whole = layer != nullptr && j - i > 2;
        for (size_t k = i; whole && k < j; ++k) {
            auto p = PlaceJ2000(f, pts[k].ra, pts[k].dec);
            whole = p && (placed.empty() || f.proj.Joins(placed.back().sky, p->sky));
            if (whole) placed.push_back(*p);
        }
        if (whole) whole = f.proj.Joins(placed.back().sky, placed.front().sky);
        if (whole) {
            std::vector<ScreenPoint> polygon;
            double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
            for (const Placed& p : placed) {
                polygon.push_back(p.at);
                x0 = std::min(x0, p.at.x), x1 = std::max(x1, p.at.x), y0 = std::min(y0, p.at.y), y1 = std::max(y1, p.at.y);
            }
            if (x1 >= 0 && y1 >= 0 && x0 <= snap.width && y0 <= snap.height) layer->polygons.push_back(std::move(polygon));
        }
        i = j;
    }
}

void AddMilkyWay(RenderSnapshot& snap, const ViewFrame& f)
{
    const ChartExecutor& e = f.exec;
    const bool milky = Flag(e, "Milkyway.Visible"), clouds = Flag(e, "MagellanicCloud.Visible");
    if (!milky && !clouds) return;
    const auto& points = CurrentCatalogs()->milkyWay;
    // The image: the band's pieces filled as one layer, as bright as the brightness asks; the program sends
    // the clouds a quarter of the band's brightness, so theirs counts four times.
    const bool milkyImage = milky && Flag(e, "Milkyway.Image.Visible");
    const bool cloudImage = clouds && Flag(e, "MagellanicCloud.Image.Visible");
    if (milkyImage || cloudImage) {
        const ChartColor glow{150, 170, 210};
        constexpr double kOpacity = 0.22;
        RenderAreaLayer band{{}, glow, std::min(1.0, kOpacity * Number(e, "Milkyway.Image.Brightness", 1.0))};
        RenderAreaLayer cloud{{}, glow, std::min(1.0, 4.0 * kOpacity * Number(e, "MagellanicCloud.Image.Brightness", 0.25))};
        AddAreas(snap, f, CurrentCatalogs()->milkyWayAreas, [&](int group) -> RenderAreaLayer* {
            if (group == 0) return milkyImage ? &band : nullptr;
            return cloudImage ? &cloud : nullptr;
        });
        for (RenderAreaLayer* layer : {&band, &cloud})
            if (!layer->polygons.empty()) snap.areas.push_back(std::move(*layer));
    }
    const bool milkyOutline = milky && Flag(e, "Milkyway.Outline.Visible");
    const bool cloudOutline = clouds && Flag(e, "MagellanicCloud.Outline.Visible");
    if (!milkyOutline && !cloudOutline) return;
    const ChartColor milkyColor = Color(e, "Milkyway.Outline.Color"), cloudColor = Color(e, "MagellanicCloud.Outline.Color");
    AddPolylines(snap, f, points, [&](int group) -> std::optional<ChartColor> {
        if (group == 0) return milkyOutline ? std::optional(milkyColor) : std::nullopt;
        return cloudOutline ? std::optional(cloudColor) : std::nullopt;
    });
}

void AddConstellations(RenderSnapshot& snap, const ViewFrame& f)
{
    const ChartExecutor& e = f.exec;
    const auto cat = CurrentCatalogs();
    const auto cons = Constellations();
    std::vector<bool> selected(cons.size());
    for (size_t i = 0; i < cons.size(); ++i) selected[i] = Flag(e, "Constellation.No" + std::to_string(i + 1) + ".Selection");
    auto pick = [&](const char* path) {
        const ChartColor c = Color(e, path);
        return [&selected, c](int group) -> std::optional<ChartColor> {
            return group >= 0 && size_t(group) < selected.size() && selected[size_t(group)] ? std::optional(c) : std::nullopt;
        };
    };
    if (Flag(e, "Constellation.Boundary.Visible")) AddPolylines(snap, f, cat->boundaries, pick("Constellation.Boundary.Color"));
    // A figure's vertices stand on its stars, which are drawn where their proper motion has taken them.
    if (Flag(e, "Constellation.Line.Visible"))
        AddPolylines(snap, f, FiguresAt(*cat, StarRule(e.State())), pick("Constellation.Line.Color"));

    const bool japanese = Flag(e, "Constellation.JapaneseName.Visible");
    const bool latin = Flag(e, "Constellation.EnglishName.Visible");
    const bool abbr = Flag(e, "Constellation.Abbreviation.Visible");
    if (!japanese && !latin && !abbr) return;
    const char* stem = japanese ? "Constellation.Name" : latin ? "Constellation.EnglishName" : "Constellation.Abbreviation";
    const ChartColor color = Color(e, std::string(stem) + ".Color");
    const int size = int(Number(e, std::string(stem) + ".Size", 12));
    const auto labels = ConstellationLabelPoints();
    for (size_t i = 0; i < cons.size(); ++i) {
        if (!selected[i] || size <= 0) continue;
        auto p = ProjectFast(f, labels[i].raHours * 15.0, labels[i].decDeg);
        if (!p || !OnScreen(snap, *p, 0)) continue;
        std::string text;
        for (auto [on, name] : {std::pair{japanese, cons[i].japanese}, {latin, cons[i].latin}, {abbr, cons[i].abbreviation}})
            if (on) text += (text.empty() ? "" : " ") + std::string(name);
        RenderMark m;
        m.shape = RenderMark::Circle;
        m.radius = 0.0;
        m.at = *p;
        m.label = text;
        m.labelColor = color;
        m.labelSize = size;
        m.reference = "Constellation." + std::string(cons[i].abbreviation);
        m.pickRank = 90;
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
    // Sun, Moon, planets, comets, minor planets: above every other class when several are under the pointer.
    m.pickRank = ref == "Solar.Sun" ? 1 : ref.find(".Moon") != std::string::npos ? 2
                 : ref.compare(0, 13, "Solar.Planet.") == 0 ? 3 : ref.compare(0, 11, "Solar.Comet") == 0 ? 4 : 5;
    snap.marks.push_back(m);
}

// The Moon's phase: its illuminated fraction, and the way to its bright limb on the chart, which is the
// way along the great circle from the Moon towards the Sun.
void ShowMoonPhase(RenderMark& m, const ViewFrame& f)
{
    const ChartExecutor& e = f.exec;
    const std::string moon = "Solar.Planet.Earth.Satellite.Moon";
    auto place = [&](const std::string& ref, double v[3]) {
        auto ra = ParseNumber(e.Value(ref + ".Position.RA")), dec = ParseNumber(e.Value(ref + ".Position.Dec"));
        if (ra && dec) UnitVector(*ra * 15.0, *dec, v);
        return ra && dec;
    };
    double mv[3], sv[3];
    if (!place(moon, mv) || !place("Solar.Sun", sv)) return;
    const double cosSep = mv[0] * sv[0] + mv[1] * sv[1] + mv[2] * sv[2];
    double t[3];
    for (int k = 0; k < 3; ++k) t[k] = sv[k] - cosSep * mv[k];
    const double n = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    if (n < 1e-9) return;  // the Sun straight behind or before the Moon: no way to tell
    // A step of a tenth of a degree towards the Sun, projected like the Moon itself.
    const double step = 0.1 * kDeg;
    double p[3];
    for (int k = 0; k < 3; ++k) p[k] = mv[k] * std::cos(step) + t[k] / n * std::sin(step);
    const double ra = std::atan2(p[1], p[0]) / kDeg, dec = std::asin(std::clamp(p[2], -1.0, 1.0)) / kDeg;
    auto toward = Project(f, CoordSystem::J2000, std::fmod(ra + 360.0, 360.0) / 15.0, dec);
    if (!toward || (toward->x == m.at.x && toward->y == m.at.y)) return;
    m.shape = RenderMark::Moon;
    m.litFraction = std::clamp(Number(e, moon + ".PhysicalTable.K", 1.0), 0.0, 1.0);
    m.brightLimbDeg = std::atan2(toward->y - m.at.y, toward->x - m.at.x) / kDeg;
}

// The moons of the drawn planets, once the view is wide enough apart to show them beside their planet;
// a moon behind its planet or in its shadow is not drawn.
void AddPlanetMoons(RenderSnapshot& snap, const ViewFrame& f)
{
    const ChartExecutor& e = f.exec;
    const double ppd = f.proj.PixelsPerDegree();
    tagOBS site{};
    tagATIME rec{};
    SetATimeJd(e.Sky().jdUt, e.Sky().timezone, &site, &rec);
    const auto moons = PlanetMoons();
    for (size_t i = 0; i < moons.size(); ++i) {
        const PlanetMoonName& m = moons[i];
        std::string planet(m.planet);
        planet[0] = char(planet[0] - 'a' + 'A');
        const std::string stem = "Solar.Planet." + planet;
        const std::string ref = stem + ".Satellite." + std::string(m.english);
        if (!Flag(e, ref + ".Visible") || !Flag(e, stem + ".Visible")) continue;
        const auto place = PlanetMoonPlace(int(i), rec.jdTt);
        if (!place || place->state == MoonPlace::Occulted || place->state == MoonPlace::Eclipsed) continue;
        if (std::hypot(place->eastArcsec, place->northArcsec) / 3600.0 * ppd < 4.0) continue;
        // The label takes the font of its first part: the name in its language, or the number.
        std::string label, font = "Solar.Planet.Satellite.Number";
        if (Flag(e, ref + ".JapaneseName.Visible")) label = m.japanese, font = "Solar.Planet.Satellite.Name";
        else if (Flag(e, ref + ".EnglishName.Visible")) label = m.english, font = "Solar.Planet.Satellite.EnglishName";
        if (Flag(e, ref + ".Number.Visible")) label += (label.empty() ? "" : " ") + std::string(m.numeral);
        const double radius = std::clamp(2.8 - 0.25 * (place->magnitude - 5.0), 1.0, 2.8);
        AddBody(snap, f, ref, radius, {230, 230, 210}, label, Color(e, font + ".Color"), int(Number(e, font + ".Size", 10)));
    }
}

// A mark of the small classes: a symbol with an optional label; not picked unless it has a reference.
RenderMark SymbolMark(RenderMark::Shape shape, ScreenPoint at, double radius, ChartColor color, std::string label,
                      ChartColor labelColor, int labelSize, int pickRank)
{
    RenderMark m;
    m.shape = shape;
    m.at = at;
    m.radius = radius;
    m.color = color;
    m.labelSize = label.empty() ? 0 : labelSize;
    m.label = std::move(label);
    m.labelColor = labelColor;
    m.pickRank = pickRank;
    return m;
}

// A line of text under a body's name (its magnitude, the date): a mark of no size that only carries it.
void AddTextUnder(RenderSnapshot& snap, const RenderMark& body, int line, std::string text, ChartColor color, int size)
{
    if (text.empty() || size <= 0) return;
    RenderMark m;
    m.shape = RenderMark::Disc;
    m.radius = 0.0;
    m.at = {body.at.x + body.radius, body.at.y - body.radius + line * (size * 1.4 + 2.0)};
    m.color = color;
    m.label = std::move(text);
    m.labelColor = color;
    m.labelSize = size;
    m.pickRank = body.pickRank + 1;
    snap.marks.push_back(m);
}

// The chart's date as it is written beside a body.
std::string ChartDate(const ChartExecutor& e)
{
    char text[40];
    std::snprintf(text, sizeof text, "%d/%02d/%02d", int(Number(e, "Time.Year")), int(Number(e, "Time.Month")),
                  int(Number(e, "Time.Day")));
    return text;
}

// The magnitude as it is written beside a body; "" when the body has none.
std::string MagnitudeText(const ChartExecutor& e, const std::string& ref)
{
    const auto v = ParseNumber(e.Value(ref + ".Magnitude"));
    if (!v) return {};
    char text[24];
    std::snprintf(text, sizeof text, "%.1f等", *v);
    return text;
}

// The body's track among the stars: its places a month either side of the chart's time, a point every
// two days, with a dot every ten days so that the way it moves can be read.
// With `perpendicular`, each dot is joined to the ecliptic straight down its circle of ecliptic longitude.
void AddSkyTrack(RenderSnapshot& snap, const ViewFrame& f, const ChartObject& obj, ChartColor color, bool perpendicular)
{
    SkyContext ctx = f.exec.Sky();
    const double now = ctx.jdUt;
    RenderLine line;
    line.color = color;
    auto flush = [&] {
        if (line.points.size() > 1) snap.lines.push_back(line);
        line.points.clear();
    };
    for (int day = -30; day <= 30; day += 2) {
        ctx.jdUt = now + day;
        const ChartSky sky(ctx, &f.exec.State(), nullptr);
        const auto place = sky.PlaceOf(obj);
        const auto p = place ? Project(f, CoordSystem::J2000, place->ra, place->dec) : std::nullopt;
        if (!p) {
            flush();
            continue;
        }
        // A jump across the picture is the track leaving one side of a whole-sky map for the other.
        if (!line.points.empty() && std::hypot(p->x - line.points.back().x, p->y - line.points.back().y) > snap.width / 2.0)
            flush();
        line.points.push_back(*p);
        if (day % 10 != 0) continue;
        if (day != 0) snap.marks.push_back(SymbolMark(RenderMark::Disc, *p, 1.5, color, "", color, 0, 95));
        if (!perpendicular) continue;
        const auto ecl = f.sky.Convert(CoordSystem::J2000, place->ra, place->dec, CoordSystem::Ecliptic);
        const auto foot = ecl ? Project(f, CoordSystem::Ecliptic, ecl->first, 0.0) : std::nullopt;
        if (foot) snap.lines.push_back(RenderLine{{*p, *foot}, color, 1.0});
    }
    flush();
}

// The motion vector: from the body's place to where it will be `span` days on, drawn `multiplier` times
// as long.
void AddMotionVector(RenderSnapshot& snap, const ViewFrame& f, const ChartObject& obj, const RenderMark& body,
                     const std::string& kindStem)
{
    const ChartExecutor& e = f.exec;
    if (!Flag(e, kindStem + ".Vector.Visible") || !OnScreen(snap, body.at, 50)) return;
    SkyContext ctx = e.Sky();
    ctx.jdUt += std::clamp(Number(e, kindStem + ".Vector.Span", 1), 1.0, 100.0);
    const auto later = ChartSky(ctx, &e.State(), nullptr).PlaceOf(obj);
    const auto now = f.sky.PlaceOf(obj);
    if (!later || !now) return;
    const auto a = Project(f, CoordSystem::J2000, now->ra, now->dec), b = Project(f, CoordSystem::J2000, later->ra, later->dec);
    if (!a || !b) return;
    const double k = std::clamp(Number(e, kindStem + ".Vector.Multiplier", 1), 1.0, 100.0);
    const ScreenPoint end{body.at.x + (b->x - a->x) * k, body.at.y + (b->y - a->y) * k};
    if (std::hypot(end.x - body.at.x, end.y - body.at.y) > snap.width) return;  // across a whole-sky map's seam
    snap.lines.push_back(RenderLine{{body.at, end}, Color(e, kindStem + ".Vector.Color"), 1.0});
}

// A comet's tails as the element record gives them: each as a soft surface (brighter near the nucleus)
// or as an outline, or both, as its switches say. The tails are worked out in space and hung on the
// nucleus where the chart draws it.
void AddCometTails(RenderSnapshot& snap, const ViewFrame& f, const std::string& ref, int number, const RenderMark& head)
{
    const ChartExecutor& e = f.exec;
    const DataListState& list = e.State().lists[0];
    if (!list.elements || number < 1 || size_t(number) > list.elements->objects.size()) return;
    const double jd = e.Sky().jdUt;
    const ElementRecord& r = ChooseElementSet(*list.elements, list.elements->objects[size_t(number) - 1], jd);
    if (!r.usable) return;
    // The turn that takes the nucleus's two-body direction onto its drawn place.
    auto ra = ParseNumber(e.Value(ref + ".Position.RA")), dec = ParseNumber(e.Value(ref + ".Position.Dec"));
    if (!ra || !dec) return;
    double drawn[3];
    UnitVector(*ra * 15.0, *dec, drawn);
    const SpaceVector geo = [&] {
        const SpaceVector h = OrbitHeliocentric(r, jd), s = SunGeocentric(jd);
        return SpaceVector{h[0] + s[0], h[1] + s[1], h[2] + s[2]};
    }();
    const double gn = std::sqrt(geo[0] * geo[0] + geo[1] * geo[1] + geo[2] * geo[2]);
    if (gn <= 0.0) return;
    const double g[3] = {geo[0] / gn, geo[1] / gn, geo[2] / gn};
    double axis[3] = {g[1] * drawn[2] - g[2] * drawn[1], g[2] * drawn[0] - g[0] * drawn[2], g[0] * drawn[1] - g[1] * drawn[0]};
    const double sinA = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const double cosA = g[0] * drawn[0] + g[1] * drawn[1] + g[2] * drawn[2];
    if (sinA > 0.0)
        for (double& a : axis) a /= sinA;
    auto onChart = [&](const std::vector<SpaceVector>& outline) {
        std::vector<ScreenPoint> pts;
        for (const SpaceVector& v : outline) {
            // Rodrigues' turn about `axis` by the angle between the two directions.
            const double k[3] = {axis[0], axis[1], axis[2]};
            const double kv[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
            const double kdv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
            double w[3];
            for (int i = 0; i < 3; ++i) w[i] = sinA > 0.0 ? v[i] * cosA + kv[i] * sinA + k[i] * kdv * (1.0 - cosA) : v[i];
            const double lon = std::fmod(std::atan2(w[1], w[0]) / kDeg + 360.0, 360.0);
            const double lat = std::atan2(w[2], std::hypot(w[0], w[1])) / kDeg;
            const auto p = Project(f, CoordSystem::J2000, lon / 15.0, lat);
            if (!p) return std::vector<ScreenPoint>{};
            pts.push_back(*p);
        }
        if (!pts.empty()) pts.front() = head.at;  // exactly on the drawn nucleus
        return pts;
    };
    struct Tail {
        const char* name;
        ChartColor color;
    };
    for (const Tail& t : {Tail{"IonTail", {110, 160, 255}}, Tail{"DustTail", {255, 235, 190}}}) {
        const std::string stem = ref + "." + t.name;
        if (!Flag(e, stem + ".Visible")) continue;
        const bool ion = t.name[0] == 'I';
        const bool surface = Flag(e, stem + ".Surface.Visible"), outline = Flag(e, stem + ".Outline.Visible");
        if (!surface && !outline) continue;
        const auto whole = onChart(ion ? IonTailOutline(r, jd) : DustTailOutline(r, jd));
        if (whole.size() < 3) continue;
        if (surface) {
            RenderAreaLayer layer{{whole}, t.color, 0.28};
            snap.areas.push_back(layer);
            // The part nearer the nucleus once more, so that the tail fades towards its end.
            const auto inner = ion ? std::vector<ScreenPoint>{} : onChart(DustTailOutline(r, jd, 0.45));
            if (inner.size() > 2) snap.areas.push_back(RenderAreaLayer{{inner}, t.color, 0.25});
        }
        if (outline) {
            RenderLine line;
            line.points = whole;
            line.points.push_back(whole.front());
            line.color = t.color;
            snap.lines.push_back(line);
        }
    }
}

// The Earth's umbra and penumbra where the Moon's orbit crosses them: circles round the point opposite the
// Sun, of the radii that eclipse predictions use (the atmosphere widens the shadow by a fiftieth).
void AddEarthShadow(RenderSnapshot& snap, const ViewFrame& f)
{
    const ChartExecutor& e = f.exec;
    const bool umbra = Flag(e, "Solar.Planet.Earth.Umbra.Outline.Visible");
    const bool penumbra = Flag(e, "Solar.Planet.Earth.Penumbra.Outline.Visible");
    if (!umbra && !penumbra) return;
    const auto ra = ParseNumber(e.Value("Solar.Sun.Position.RA")), dec = ParseNumber(e.Value("Solar.Sun.Position.Dec"));
    const auto moonKm = ParseNumber(e.Value("Solar.Planet.Earth.Satellite.Moon.GeocentricDistance"));
    const auto sunAu = ParseNumber(e.Value("Solar.Sun.TopocentricDistance"));
    if (!ra || !dec || !moonKm || *moonKm <= 0.0) return;
    const double moonParallax = std::asin(6378.14 / *moonKm) / kDeg;
    const double sunParallax = 8.794 / 3600.0 / sunAu.value_or(1.0);
    const double sunRadius = Number(e, "Solar.Sun.Dm", 0.533) / 2.0;
    double axis[3];
    UnitVector(std::fmod(*ra * 15.0 + 180.0, 360.0), -*dec, axis);
    double east[3] = {-axis[1], axis[0], 0.0};
    const double en = std::hypot(east[0], east[1]);
    if (en < 1e-9) east[0] = 1.0, east[1] = 0.0;
    else east[0] /= en, east[1] /= en;
    const double north[3] = {axis[1] * east[2] - axis[2] * east[1], axis[2] * east[0] - axis[0] * east[2],
                             axis[0] * east[1] - axis[1] * east[0]};
    auto circle = [&](double radiusDeg, ChartColor color) {
        RenderLine line;
        line.color = color;
        const double r = radiusDeg * kDeg;
        for (int i = 0; i <= 72; ++i) {
            const double a = i * M_PI / 36;
            double v[3];
            for (int k = 0; k < 3; ++k) v[k] = axis[k] * std::cos(r) + (east[k] * std::cos(a) + north[k] * std::sin(a)) * std::sin(r);
            const double lon = std::fmod(std::atan2(v[1], v[0]) / kDeg + 360.0, 360.0), lat = std::asin(std::clamp(v[2], -1.0, 1.0)) / kDeg;
            const auto p = Project(f, CoordSystem::J2000, lon / 15.0, lat);
            if (!p) {
                if (line.points.size() > 1) snap.lines.push_back(line);
                line.points.clear();
                continue;
            }
            line.points.push_back(*p);
        }
        if (line.points.size() > 1) snap.lines.push_back(line);
    };
    if (umbra) circle(1.02 * (0.998340 * moonParallax - sunRadius + sunParallax), Color(e, "Solar.Earth.Umbra.Outline.Color"));
    if (penumbra) circle(1.02 * (0.998340 * moonParallax + sunRadius + sunParallax), Color(e, "Solar.Earth.Penumbra.Outline.Color"));
}

// The name a body is labelled with under its Japanese and English name switches ("" with both off).
// The font of a body's name: `fontStem`.Name, or `fontStem`.EnglishName when the name is shown in English.
std::pair<ChartColor, int> NameFont(const ChartExecutor& e, const std::string& ref, std::string_view japanese,
                                    const std::string& fontStem, int defaultSize)
{
    const bool english = !(Flag(e, ref + ".JapaneseName.Visible") && !japanese.empty()) && Flag(e, ref + ".EnglishName.Visible");
    const std::string stem = fontStem + (english ? ".EnglishName" : ".Name");
    return {Color(e, stem + ".Color"), int(Number(e, stem + ".Size", defaultSize))};
}

std::string BodyName(const ChartExecutor& e, const std::string& ref, std::string_view japanese, std::string_view english)
{
    if (Flag(e, ref + ".JapaneseName.Visible") && !japanese.empty()) return std::string(japanese);
    if (Flag(e, ref + ".EnglishName.Visible") || Flag(e, ref + ".JapaneseName.Visible")) return std::string(english);
    return {};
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
    const std::string date = ChartDate(e);
    // The Sun and the Moon: a disc (surface), or only its rim in the outline colour; the name in the language
    // chosen, the date under it; the Sun's halo a soft glow three times its size.
    struct Disc {
        std::string ref, stem;
        double diameter;
        ChartColor color;
        const char *japanese, *english;
    };
    for (const Disc& d : {Disc{"Solar.Sun", "Solar.Sun", Number(e, "Solar.Sun.Dm", 0.533), {255, 230, 120}, "太陽", "Sun"},
                          Disc{moon, "Solar.Moon", Number(e, "Solar.Moon.Dm", 0.52), {220, 220, 200}, "月", "Moon"}}) {
        const bool surface = Flag(e, d.ref + ".Surface.Visible"), outline = Flag(e, d.ref + ".Outline.Visible");
        if (!surface && !outline) continue;
        const size_t before = snap.marks.size();
        const auto [nameColor, nameSize] = NameFont(e, d.ref, d.japanese, d.stem, 10);
        AddBody(snap, f, d.ref, discRadius(d.ref, d.diameter), d.color, BodyName(e, d.ref, d.japanese, d.english), nameColor, nameSize);
        if (snap.marks.size() == before) continue;
        RenderMark& body = snap.marks.back();
        if (d.ref == moon) ShowMoonPhase(body, f);
        if (!surface) {
            body.shape = RenderMark::Circle;
            body.color = Color(e, d.stem + ".Outline.Color");
        }
        const RenderMark copy = body;
        if (d.ref == "Solar.Sun" && Flag(e, "Solar.Sun.Halo.Visible") && OnScreen(snap, copy.at, 3.0 * copy.radius)) {
            std::vector<ScreenPoint> glow;
            for (int i = 0; i < 48; ++i)
                glow.push_back({copy.at.x + 3.0 * copy.radius * std::cos(i * M_PI / 24), copy.at.y + 3.0 * copy.radius * std::sin(i * M_PI / 24)});
            snap.areas.push_back(RenderAreaLayer{{glow}, {255, 240, 200}, 0.3});
        }
        if (Flag(e, d.ref + ".Date.Visible")) AddTextUnder(snap, copy, 1, date, nameColor, nameSize);
    }
    AddEarthShadow(snap, f);
    const bool names = Flag(e, "Solar.Planet.Name.Visible");
    const auto words = PlanetWords();
    for (const SolarBodyName& b : SolarBodies()) {
        if (b.ephemerisCode < 1 || b.key == "earth") continue;
        const std::string ref = "Solar.Planet." + std::string(b.english);
        if (!Flag(e, ref + ".Visible")) continue;
        ChartObject obj;
        obj.kind = ObjectKind::Planet;
        for (size_t i = 0; i < words.size(); ++i)
            if (FoldAscii(words[i]) == FoldAscii(b.english)) obj.index = int(i);
        if (Flag(e, ref + ".Orbit.InTheSky.Visible"))
            AddSkyTrack(snap, f, obj, Color(e, "Solar.Planet.Orbit.Color"), Flag(e, ref + ".Orbit.Perpendicular.Visible"));
        const std::string label = names ? BodyName(e, ref, b.japanese, b.english) : "";
        // A disc at its apparent size (times the multiplier) once that is larger than the dot.
        const double disc = Number(e, ref + ".Dm") / 7200.0 * Number(e, "Solar.Planet.Disk.Multiplier", 1) * ppd;
        const auto [nameColor, nameSize] = NameFont(e, ref, b.japanese, "Solar.Planet", 12);
        const size_t before = snap.marks.size();
        AddBody(snap, f, ref, std::max(3.0, disc), {255, 200, 160}, label, nameColor, nameSize);
        if (snap.marks.size() == before) continue;
        const RenderMark body = snap.marks.back();
        AddMotionVector(snap, f, obj, body, "Solar.Planet");
        int line = 1;
        if (Flag(e, ref + ".Magnitude.Visible")) AddTextUnder(snap, body, line++, MagnitudeText(e, ref), nameColor, nameSize);
        if (Flag(e, ref + ".Date.Visible")) AddTextUnder(snap, body, line++, date, nameColor, nameSize);
    }
    AddPlanetMoons(snap, f);
    for (const char* kind : {"Comet", "MinorPlanet"}) {
        const std::string stem = std::string("Solar.") + kind;
        const int count = int(Number(e, stem + ".Count"));
        const ChartColor magnitudeColor = Color(e, stem + ".Magnitude.Color");
        const int magnitudeSize = int(Number(e, stem + ".Magnitude.Size", 10));
        for (int n = 1; n <= count; ++n) {
            const std::string ref = stem + ".no" + std::to_string(n);
            if (!Flag(e, ref + ".Visible")) continue;
            ChartObject obj;
            obj.kind = kind[0] == 'C' ? ObjectKind::Comet : ObjectKind::MinorPlanet;
            obj.index = n;
            if (Flag(e, ref + ".Orbit.InTheSky.Visible"))
                AddSkyTrack(snap, f, obj, Color(e, "Solar.Planet.Orbit.Color"), Flag(e, stem + ".Orbit.Perpendicular.Visible"));
            const size_t before = snap.marks.size();
            const std::string japanese = e.Value(ref + ".JapaneseName");
            const auto [nameColor, nameSize] = NameFont(e, ref, japanese, stem, 10);
            AddBody(snap, f, ref, 2.5, {160, 255, 200}, BodyName(e, ref, japanese, e.Value(ref + ".EnglishName")), nameColor, nameSize);
            if (snap.marks.size() == before) continue;
            const RenderMark body = snap.marks.back();
            // A tail reaches into the chart only from a nucleus not far outside it.
            if (kind[0] == 'C' && OnScreen(snap, body.at, std::max(snap.width, snap.height))) AddCometTails(snap, f, ref, n, body);
            AddMotionVector(snap, f, obj, body, stem);
            int line = 1;
            if (Flag(e, ref + ".Magnitude.Visible"))
                AddTextUnder(snap, body, line++, MagnitudeText(e, ref), magnitudeColor, magnitudeSize);
            if (Flag(e, ref + ".Date.Visible")) AddTextUnder(snap, body, line++, date, nameColor, nameSize);
        }
    }
}

// The small classes switched on: a small ring per object, its name under `<class>.Name.Visible`.
void AddSmallClasses(RenderSnapshot& snap, const ViewFrame& f)
{
    const ChartExecutor& e = f.exec;
    static const ChartColor kColors[kSmallClassCount] = {
        {255, 160, 160}, {255, 110, 110}, {255, 230, 160}, {200, 220, 255}, {220, 200, 255}, {200, 255, 220},
        {160, 255, 255}, {160, 200, 255}, {255, 150, 100}, {220, 180, 255}, {255, 140, 200}, {190, 190, 255}};
    for (int c = 0; c < kSmallClassCount; ++c) {
        const std::string key(SmallClassKey(SmallClass(c)));
        if (!Flag(e, key + ".Visible")) continue;
        const bool names = Flag(e, key + ".Name.Visible");
        for (const SmallObject& o : SmallClassObjects(SmallClass(c))) {
            const auto p = ProjectFast(f, o.raHours * 15.0, o.decDeg);
            if (!p || !OnScreen(snap, *p, 50)) continue;
            // Not picked: these classes have no click reference.
            snap.marks.push_back(SymbolMark(RenderMark::Circle, *p, 4.0, kColors[c], names ? std::string(o.name) : "",
                                            kColors[c], 10, 70));
        }
    }
}

// Asterisms: their figure and their name at the middle of their stars.
void AddAsterisms(RenderSnapshot& snap, const ViewFrame& f)
{
    const ChartExecutor& e = f.exec;
    if (!Flag(e, "Asterism.Visible")) return;
    const ChartColor line = Color(e, "Asterism.Line.Color");
    const bool names = Flag(e, "Asterism.Name.Visible");
    const auto all = Asterisms();
    std::vector<SkyPolyPoint> points;
    for (size_t i = 0; i < all.size(); ++i) {
        for (size_t k = 0; k < all[i].line.size(); ++k)
            points.push_back({std::uint8_t(i), k == 0, float(all[i].line[k].raHours * 15.0), float(all[i].line[k].decDeg)});
        if (!names) continue;
        const SkyPoint c = AsterismCentre(all[i]);
        const auto p = ProjectFast(f, c.ra * 15.0, c.dec);
        if (!p || !OnScreen(snap, *p, 0)) continue;
        snap.marks.push_back(SymbolMark(RenderMark::Disc, *p, 0.0, line, std::string(all[i].name),
                                        Color(e, "Asterism.Name.Color"), int(Number(e, "Asterism.Name.Size", 12)), 90));
    }
    AddPolylines(snap, f, OnTheirStars(*CurrentCatalogs(), std::move(points), StarRule(e.State())),
                 [&](int) { return std::optional<ChartColor>(line); });
}

// The Chinese figures and, under ChineseConstellation.Name.Visible, their names at the middle of their
// stars; nothing when the converted data has none.
void AddChineseConstellations(RenderSnapshot& snap, const ViewFrame& f)
{
    const ChartExecutor& e = f.exec;
    if (!Flag(e, "ChineseConstellation.Visible")) return;
    const auto sky = CurrentChineseSky();
    const ChartColor line{150, 105, 60}, name{225, 180, 120};
    AddPolylines(snap, f, OnTheirStars(*CurrentCatalogs(), sky->lines, StarRule(e.State())),
                 [&](int) { return std::optional<ChartColor>(line); });
    if (!Flag(e, "ChineseConstellation.Name.Visible")) return;
    for (const ChineseFigure& c : sky->figures) {
        if (!c.hasPlace) continue;
        const auto p = ProjectFast(f, c.raDeg, c.decDeg);
        if (!p || !OnScreen(snap, *p, 0)) continue;
        snap.marks.push_back(SymbolMark(RenderMark::Disc, *p, 0.0, line, c.name, name, 11, 90));
    }
}

// The calendar's marks on the ecliptic of date, with their names under JapaneseCalendar.Name.Visible.
void AddCalendarMarks(RenderSnapshot& snap, const ViewFrame& f)
{
    const ChartExecutor& e = f.exec;
    if (!Flag(e, "JapaneseCalendar.Visible")) return;
    const bool names = Flag(e, "JapaneseCalendar.Name.Visible");
    const ChartColor color{255, 200, 120};
    for (const CalendarMark& c : CalendarMarks()) {
        const auto p = Project(f, CoordSystem::Ecliptic, c.sunLongitude, 0.0);
        if (!p || !OnScreen(snap, *p, 20)) continue;
        snap.marks.push_back(SymbolMark(RenderMark::Crosshair, *p, 4.0, color, names ? std::string(c.name) : "", color, 10, 90));
    }
}

// Radiants of the showers switched on, at their place of the chart's date.
void AddRadiants(RenderSnapshot& snap, const ViewFrame& f)
{
    const ChartExecutor& e = f.exec;
    const auto showers = MeteorShowers();
    const ChartColor color = Color(e, "Meteor.Swarm.Radiant.Color");
    for (size_t i = 0; i < showers.size(); ++i) {
        const std::string ref = "meteor.swarm." + std::string(showers[i].key) + ".radiant";
        if (!Flag(e, ref + ".Visible")) continue;
        const RadiantPlace r = RadiantAt(int(i), e.Sky().jdUt);
        const auto p = ProjectFast(f, r.raDeg, r.decDeg);
        if (!p || !OnScreen(snap, *p, 50)) continue;
        RenderMark m = SymbolMark(RenderMark::Circle, *p, 6.0, color, std::string(showers[i].japanese),
                                  Color(e, "Meteor.Swarm.Radiant.Name.Color"),
                                  int(Number(e, "Meteor.Swarm.Radiant.Name.Size", 12)), 40);
        m.reference = ref;
        snap.marks.push_back(m);
    }
}

// Satellites switched on, where they are above the horizon: a dot (bright while the Sun lights them, dim in
// the Earth's shadow) with its name and number, and its track over the sky from ten minutes before to ten
// minutes after the chart time with a tick at every minute.
void AddSatellites(RenderSnapshot& snap, const ViewFrame& f)
{
    const ChartExecutor& e = f.exec;
    const auto& set = e.State().satellites;
    if (!set) return;
    const bool names = Flag(e, "ArtificialSatellite.Name.Visible"), numbers = Flag(e, "ArtificialSatellite.Number.Visible");
    const ChartColor labelColor = Color(e, "ArtificialSatellite.Name.Color");
    const int labelSize = int(Number(e, "ArtificialSatellite.Name.Size", 10));
    const SkyContext ctx = e.Sky();
    const ObserverSite site{ctx.latitude, ctx.longitude, ctx.altitudeM};
    const bool horizontal = f.system == CoordSystem::Horizontal;
    const auto& flags = e.State().values[size_t(PropertyRegistry::Instance().Find("artificialsatellite.no#.visible"))];
    for (size_t i = 0; i < set->satellites.size() && i < flags.size(); ++i) {
        if (!flags[i].flag) continue;
        const Satellite& sat = set->satellites[i];
        auto place = [&](const SatelliteLook& look) -> std::optional<Placed> {
            double alt = look.altitudeDeg;  // apparent, as the horizontal constructor takes it
            if (ctx.refraction && alt > -2.0) alt += 1.02 / std::tan((alt + 10.3 / (alt + 5.11)) * kDeg) / 60.0;
            auto v = horizontal ? ToView(f, CoordSystem::Horizontal, look.azimuthDeg, alt)
                                : ToView(f, CoordSystem::ApparentOfDate, look.raDeg / 15.0, look.decDeg);
            return v ? PlaceView(f, v->first, v->second) : std::nullopt;
        };
        {
            const ChartColor trackColor{90, 130, 200};
            StrokeBuilder track(snap, f.proj, trackColor, 1.0);
            constexpr int kSamples = 60;  // 20 seconds apart
            for (int k = -kSamples / 2; k <= kSamples / 2; ++k) {
                auto look = LookAt(sat.orbit, site, ctx.jdUt + k * 20.0 / 86400.0);
                auto p = look && look->altitudeDeg >= 0.0 ? place(*look) : std::nullopt;
                if (!p) {
                    track.End();
                    continue;
                }
                track.Add(*p);
                if (k % 3 == 0 && k != 0) {
                    RenderMark tick;
                    tick.at = p->at;
                    tick.radius = 1.2;
                    tick.color = trackColor;
                    tick.pickRank = 1000;  // the track is not an object of its own
                    snap.marks.push_back(tick);
                }
            }
        }
        auto now = LookAt(sat.orbit, site, ctx.jdUt);
        auto p = now && now->altitudeDeg >= 0.0 ? place(*now) : std::nullopt;
        if (!p || !OnScreen(snap, p->at, 20)) continue;
        RenderMark m;
        m.at = p->at;
        m.radius = 2.5;
        m.color = now->sunlit ? ChartColor{255, 255, 170} : ChartColor{110, 110, 140};
        std::string label = names ? sat.name : "";
        if (numbers) label += label.empty() ? sat.number : " (" + sat.number + ")";
        m.label = label;
        m.labelColor = labelColor;
        m.labelSize = label.empty() ? 0 : labelSize;
        m.reference = "ArtificialSatellite.No" + std::to_string(i + 1);
        m.pickRank = 6;  // after the solar system, before the stars
        snap.marks.push_back(m);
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
            m.pickRank = 60;
            snap.marks.push_back(m);
        }
    }
}

// The galactic centre and north pole, and the apex of the Sun's way among the stars, with their names.
void AddSkyPoints(RenderSnapshot& snap, const ViewFrame& f)
{
    struct Point {
        const char* key;
        double raHours, decDeg;
        const char* name;
    };
    static const Point points[] = {{"GalacticCenterAndPole", 17.761122, -29.007811, "銀河中心"},
                                   {"GalacticCenterAndPole", 12.857143, 27.128336, "銀河北極"},
                                   {"SolarMotion", 18.0, 30.0, "太陽向点"}};
    const ChartColor color{255, 190, 130};
    for (const Point& pt : points) {
        const std::string key = pt.key;
        if (!Flag(f.exec, key + ".Visible")) continue;
        const auto p = Project(f, CoordSystem::J2000, pt.raHours, pt.decDeg);
        if (!p || !OnScreen(snap, *p, 20)) continue;
        snap.marks.push_back(SymbolMark(RenderMark::Circle, *p, 5.0, color, Flag(f.exec, key + ".Name.Visible") ? pt.name : "",
                                        color, 10, 80));
    }
}

// A camera frame and, when its guider is shown and has a size, the guide chip's frame beside it: on the
// frame's lower side at the guider's distance, turned with the frame.
void AddFrame(RenderSnapshot& snap, const ChartExecutor& e, const std::string& stem, ScreenPoint at, double ppd, ChartColor color)
{
    const RenderMark m = Frame(e, stem, at, ppd, color);
    snap.marks.push_back(m);
    if (!Flag(e, stem + ".Guider.Visible")) return;
    const double focal = std::max(1.0, Number(e, stem + ".FocalLength", 1000));
    const double gw = Number(e, stem + ".Guider.HorizontalSize"), gh = Number(e, stem + ".Guider.VerticalSize");
    if (gw <= 0.0 || gh <= 0.0) return;
    const double d = std::atan(Number(e, stem + ".Guider.Distance") / focal) / kDeg * ppd;
    const double turn = -m.rollDeg * kDeg;
    RenderMark g = m;
    g.at = {at.x - d * std::sin(turn), at.y + d * std::cos(turn)};
    g.radius = std::atan(gw / (2.0 * focal)) / kDeg * ppd;
    g.halfHeight = std::atan(gh / (2.0 * focal)) / kDeg * ppd;
    g.reference.clear();
    snap.marks.push_back(g);
}

// The mosaic: Row x Column frames overlapping by the given share, centred on the chart and turned together.
void AddMosaic(RenderSnapshot& snap, const ChartExecutor& e, ScreenPoint centre, double ppd)
{
    if (!Flag(e, "MosaicOfField.Visible")) return;
    const RenderMark one = Frame(e, "MosaicOfField", centre, ppd, Color(e, "AngleOfField.Color"));
    const int rows = std::clamp(int(Number(e, "MosaicOfField.Row", 2)), 1, 20);
    const int columns = std::clamp(int(Number(e, "MosaicOfField.Column", 2)), 1, 20);
    const double keep = 1.0 - std::clamp(Number(e, "MosaicOfField.Overlap", 0.1), 0.0, 0.9);
    const double turn = -one.rollDeg * kDeg;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const double dx = (c - (columns - 1) / 2.0) * 2.0 * one.radius * keep;
            const double dy = (r - (rows - 1) / 2.0) * 2.0 * one.halfHeight * keep;
            RenderMark m = one;
            m.at = {centre.x + dx * std::cos(turn) - dy * std::sin(turn), centre.y + dx * std::sin(turn) + dy * std::cos(turn)};
            m.reference = "AngleOfField";
            snap.marks.push_back(m);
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
    // The click mark: a ring round the object picked last (or the point of the sky clicked), until it is cleared.
    if (const ChartState& st = e.State(); !st.clickObject.empty()) {
        const std::optional<SkyPoint> at = st.clickPosition ? st.clickPosition : st.clickMark;
        if (const auto p = at ? Project(f, CoordSystem::J2000, at->ra, at->dec) : std::nullopt)
            snap.marks.push_back(SymbolMark(RenderMark::Circle, *p, 7.0, Color(e, "ClickData.Mark.Color"), "", {}, 0, 99));
    }
    if (Flag(e, "AngleOfField.Visible")) AddFrame(snap, e, "AngleOfField", centre, ppd, Color(e, "AngleOfField.Color"));
    AddMosaic(snap, e, centre, ppd);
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
                AddFrame(snap, e, "TelescopePos.AngleOfField", *p, ppd, Color(e, "AngleOfField.Color"));
        }
    }
}

}  // namespace

namespace {

double Wrap180(double d)
{
    d = std::fmod(d + 180.0, 360.0);
    if (d < 0) d += 360.0;
    return d - 180.0;
}

// Aitoff: (longitude difference, latitude) in radians -> plane (x in -pi..pi, y in -pi/2..pi/2).
std::pair<double, double> AitoffForward(double dl, double phi)
{
    const double alpha = std::acos(std::clamp(std::cos(phi) * std::cos(dl / 2.0), -1.0, 1.0));
    const double sinc = alpha < 1e-12 ? 1.0 : std::sin(alpha) / alpha;
    return {2.0 * std::cos(phi) * std::sin(dl / 2.0) / sinc, std::sin(phi) / sinc};
}

}  // namespace

ChartProjection::ChartProjection(ProjectionKind kind, double centreLon, double centreLat, double angleDeg, int width,
                                 int height, bool lonIncreasesRight, bool flipH, bool flipV)
    : m_kind(kind), m_lon0(centreLon), m_lat0(centreLat), m_w(width), m_h(height), m_right(lonIncreasesRight),
      m_flipH(flipH), m_flipV(flipV)
{
    angleDeg = std::max(0.1, angleDeg);
    const double small = std::max(1, std::min(width, height));
    switch (kind) {
    case ProjectionKind::Zenithal: m_scale = width / angleDeg; break;  // pixels per degree of distance
    case ProjectionKind::Gnomonic: m_scale = width / (2.0 * std::tan(std::min(angleDeg, 170.0) / 2.0 * kDeg)); break;
    case ProjectionKind::Planisphere:
        m_lat0 = 90.0;  // the zenith in the middle, the horizon on the smaller side
        m_scale = small * 0.96 / 180.0;
        break;
    case ProjectionKind::Equirectangle: m_lat0 = 0.0, m_scale = width / std::min(angleDeg, 360.0); break;
    case ProjectionKind::Aitoff: m_lat0 = 0.0, m_scale = width / (2.0 * M_PI) * 360.0 / std::min(angleDeg, 360.0); break;
    case ProjectionKind::Globe: m_scale = small * 0.96 / 2.0; break;  // the globe's radius
    }
    m_sinLat0 = std::sin(m_lat0 * kDeg);
    m_cosLat0 = std::cos(m_lat0 * kDeg);
    const double l0 = m_lon0 * kDeg;
    m_centre = {m_cosLat0 * std::cos(l0), m_cosLat0 * std::sin(l0), m_sinLat0};
    m_east = {-std::sin(l0), std::cos(l0), 0.0};
}

double ChartProjection::PixelsPerDegree() const
{
    switch (m_kind) {
    case ProjectionKind::Gnomonic:
    case ProjectionKind::Globe: return m_scale * kDeg;
    case ProjectionKind::Aitoff: return m_scale * kDeg;
    default: return m_scale;
    }
}

std::optional<ScreenPoint> ChartProjection::ToScreen(double lon, double lat) const
{
    double sx = 0, sy = 0;
    const double dl = Wrap180(lon - m_lon0) * kDeg, p = lat * kDeg;
    if (m_kind == ProjectionKind::Equirectangle) {
        sx = dl / kDeg * m_scale;
        sy = lat * m_scale;
    } else if (m_kind == ProjectionKind::Aitoff) {
        const auto [x, y] = AitoffForward(dl, p);
        sx = x * m_scale;
        sy = y * m_scale;
    } else {
        const double sp = std::sin(p), cp = std::cos(p), cdl = std::cos(dl);
        const double cosRho = m_sinLat0 * sp + m_cosLat0 * cp * cdl;
        const double x = cp * std::sin(dl);
        const double y = m_cosLat0 * sp - m_sinLat0 * cp * cdl;
        double r;
        if (m_kind == ProjectionKind::Gnomonic) {
            if (cosRho < 0.05) return std::nullopt;
            r = m_scale / cosRho;  // x, y are already sin(rho) times the direction
        } else if (m_kind == ProjectionKind::Globe) {
            if (cosRho < 0.0) return std::nullopt;  // the far side
            r = m_scale;
        } else {
            const double rho = std::acos(std::clamp(cosRho, -1.0, 1.0));
            const double s = std::sin(rho);
            if (rho > 179.0 * kDeg) return std::nullopt;
            r = s < 1e-12 ? 0.0 : m_scale * (rho / kDeg) / s;
        }
        sx = x * r;
        sy = y * r;
    }
    if (!m_right) sx = -sx;
    if (m_flipH) sx = -sx;
    if (m_flipV) sy = -sy;
    return ScreenPoint{m_w / 2.0 + sx, m_h / 2.0 - sy};
}

bool ChartProjection::Joins(const std::array<double, 3>& a, const std::array<double, 3>& b) const
{
    auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    const double cosAb = dot(a.data(), b.data());
    // The way as p(t) = a cos t + u sin t, u square to a towards b: a point p of its great circle lies on it
    // when p.u >= 0 and p.a >= a.b.
    double u[3];
    for (int k = 0; k < 3; ++k) u[k] = b[size_t(k)] - cosAb * a[size_t(k)];
    const double n = std::sqrt(dot(u, u));
    if (n < 1e-12) return cosAb > 0.0;  // the same place, or two opposite ones with no one way between them
    for (double& x : u) x /= n;
    auto within = [&](const double* p) { return dot(p, u) > 1e-12 && dot(p, a.data()) > cosAb + 1e-12; };
    if (m_kind == ProjectionKind::Equirectangle || m_kind == ProjectionKind::Aitoff) {
        // The seam is the half great circle through the poles opposite the centre's longitude: the way
        // crosses it where it passes the plane of the centre's meridian behind the poles.
        const double ea = dot(a.data(), m_east.data()), eu = dot(u, m_east.data());
        const double r = std::hypot(ea, eu);
        if (r < 1e-15) return true;  // the way runs along the centre's meridian
        for (double side : {1.0, -1.0}) {
            double q[3];
            for (int k = 0; k < 3; ++k) q[k] = side * (eu * a[size_t(k)] - ea * u[k]) / r;
            if (within(q) && q[0] * m_centre[0] + q[1] * m_centre[1] < 0.0) return false;
        }
        return true;
    }
    // The other kinds break where the way comes too far from the centre: the least cosine of the distance
    // from the centre along the way, at an end or where the way passes farthest from it.
    const double ca = dot(m_centre.data(), a.data()), cu = dot(m_centre.data(), u);
    double least = std::min(ca, dot(m_centre.data(), b.data()));
    if (const double r = std::hypot(ca, cu); r > 1e-15) {
        const double farthest[3] = {-(ca * a[0] + cu * u[0]) / r, -(ca * a[1] + cu * u[1]) / r, -(ca * a[2] + cu * u[2]) / r};
        if (within(farthest)) least = -r;
    }
    switch (m_kind) {
    case ProjectionKind::Gnomonic: return least >= 0.05;
    case ProjectionKind::Globe: return least >= 0.0;
    default: return least >= std::cos(179.0 * kDeg);
    }
}

bool ChartProjection::BelowZeroLatitude(std::vector<ScreenPoint>& outer, std::vector<ScreenPoint>& inner, int rays) const
{
    outer.clear();
    inner.clear();
    auto screen = [&](double sx, double sy) {
        if (!m_right) sx = -sx;
        if (m_flipH) sx = -sx;
        if (m_flipV) sy = -sy;
        return ScreenPoint{m_w / 2.0 + sx, m_h / 2.0 - sy};
    };
    if (m_kind == ProjectionKind::Equirectangle) {
        // The lower half of the map.
        const double x = 180.0 * m_scale, y = -90.0 * m_scale;
        outer = {screen(-x, 0.0), screen(x, 0.0), screen(x, y), screen(-x, y)};
        return true;
    }
    if (m_kind == ProjectionKind::Aitoff) {
        // The lower half of the ellipse: the equator, then the rim down to the pole and up again.
        outer = {screen(-M_PI * m_scale, 0.0), screen(M_PI * m_scale, 0.0)};
        for (int side : {1, -1})
            for (int i = 0; i <= 90; ++i) {
                const double lat = -(side > 0 ? i : 90 - i) * kDeg;
                const auto [x, y] = AitoffForward(side * M_PI, lat);
                outer.push_back(screen(x * m_scale, y * m_scale));
            }
        return true;
    }
    // The kinds drawn around the centre: along each direction from it, the distance on the sky (rho) to the
    // distance on the picture, and the farthest distance drawn.
    double farthest = 179.0 * kDeg;
    std::function<double(double)> radius = [&](double rho) { return rho / kDeg * m_scale; };
    if (m_kind == ProjectionKind::Gnomonic) {
        farthest = std::acos(0.05);
        radius = [&](double rho) { return m_scale * std::tan(rho); };
    } else if (m_kind == ProjectionKind::Globe) {
        farthest = M_PI / 2.0;  // the rim of the near half
        radius = [&](double rho) { return m_scale * std::sin(rho); };
    }
    auto at = [&](double theta, double r) { return screen(r * std::sin(theta), r * std::cos(theta)); };
    // Ground up to the farthest distance goes on to the frame's corners, except on a globe, whose rim ends it.
    const double corners = std::hypot(m_w, m_h);
    std::vector<ScreenPoint> nearPoints, farPoints;
    std::vector<bool> ground;
    for (int i = 0; i < rays; ++i) {
        // Along the direction theta (from up towards increasing longitude) the sine of the latitude at the
        // distance rho is A cos(rho) + B sin(rho) = R cos(rho - delta): one change of sign within 180 degrees,
        // so the part below zero is a single stretch starting at the centre or ending at the far edge. A
        // centre on latitude 0 is no special case.
        const double theta = 2.0 * M_PI * i / rays;
        const double a = m_sinLat0, b = m_cosLat0 * std::cos(theta);
        double near = 0.0, far = 0.0;  // the stretch below zero, empty when equal
        if (std::hypot(a, b) > 1e-12) {
            double cross = std::atan2(b, a) + M_PI / 2.0;  // where the sign changes, in [0, pi)
            cross = std::fmod(cross, M_PI);
            if (cross < 0.0) cross += M_PI;
            if (cross < 1e-12) cross = M_PI;
            const bool belowFirst = std::fabs(a) > 1e-12 ? a < 0.0 : b < 0.0;
            if (belowFirst) far = std::min(cross, farthest);
            else if (cross < farthest) near = cross, far = farthest;
        }
        if (far <= near) near = far = 0.0;
        double farRadius = radius(far);
        if (far >= farthest && m_kind != ProjectionKind::Globe) farRadius = std::max(farRadius, corners);
        farPoints.push_back(at(theta, farRadius));
        nearPoints.push_back(at(theta, radius(near)));
        ground.push_back(far > near);
    }
    const int groundRays = int(std::count(ground.begin(), ground.end(), true));
    if (groundRays == 0) return true;
    if (m_sinLat0 <= 1e-12 || groundRays == rays) {
        // The ground holds the centre (the region along each direction out to its far end), or it is a ring
        // all round: the far ends bound it, and the near ends are the ring's hole.
        outer = farPoints;
        if (m_sinLat0 > 1e-12) inner = nearPoints;
        return true;
    }
    // The centre above the horizon and the ground on one side: one band, along its far ends from one side
    // of it to the other and back along its near ends (the horizon).
    int first = 0;
    while (!(ground[size_t(first)] && !ground[size_t((first + rays - 1) % rays)])) ++first;
    int count = 0;
    while (count < rays && ground[size_t((first + count) % rays)]) ++count;
    for (int k = 0; k < count; ++k) outer.push_back(farPoints[size_t((first + k) % rays)]);
    for (int k = count - 1; k >= 0; --k) outer.push_back(nearPoints[size_t((first + k) % rays)]);
    return true;
}

std::optional<std::pair<double, double>> ChartProjection::FromScreen(double px, double py) const
{
    double sx = px - m_w / 2.0, sy = m_h / 2.0 - py;
    if (m_flipV) sy = -sy;
    if (m_flipH) sx = -sx;
    if (!m_right) sx = -sx;
    auto reduce = [](double l) {
        l = std::fmod(l, 360.0);
        return l < 0 ? l + 360.0 : l;
    };
    if (m_kind == ProjectionKind::Equirectangle) {
        const double dl = sx / m_scale, lat = sy / m_scale;
        if (std::fabs(dl) > 180.0 || std::fabs(lat) > 90.0) return std::nullopt;
        return std::make_pair(reduce(m_lon0 + dl), lat);
    }
    if (m_kind == ProjectionKind::Aitoff) {
        const double x = sx / m_scale, y = sy / m_scale;
        if ((x * x) / (4.0 * M_PI * M_PI / 4.0) + (y * y) / (M_PI * M_PI / 4.0) > 1.0 + 1e-9) return std::nullopt;
        // Newton's method on the forward formulas, from the equirectangular guess.
        double l = x / 2.0, p = std::clamp(y, -M_PI / 2 + 1e-9, M_PI / 2 - 1e-9);
        for (int i = 0; i < 50; ++i) {
            const auto [fx, fy] = AitoffForward(l, p);
            const double ex = fx - x, ey = fy - y;
            if (std::hypot(ex, ey) < 1e-12) break;
            const double h = 1e-7;
            const auto [ax, ay] = AitoffForward(l + h, p);
            const auto [bx, by] = AitoffForward(l, p + h);
            const double j11 = (ax - fx) / h, j21 = (ay - fy) / h, j12 = (bx - fx) / h, j22 = (by - fy) / h;
            const double det = j11 * j22 - j12 * j21;
            if (std::fabs(det) < 1e-15) break;
            l -= (j22 * ex - j12 * ey) / det;
            p -= (-j21 * ex + j11 * ey) / det;
            p = std::clamp(p, -M_PI / 2, M_PI / 2);
        }
        return std::make_pair(reduce(m_lon0 + l / kDeg), p / kDeg);
    }
    const double dist = std::hypot(sx, sy);
    double rho;
    if (m_kind == ProjectionKind::Gnomonic) rho = std::atan(dist / m_scale);
    else if (m_kind == ProjectionKind::Globe) {
        if (dist > m_scale) return std::nullopt;
        rho = std::asin(dist / m_scale);
    } else rho = dist / m_scale * kDeg;
    if (rho > M_PI) return std::nullopt;
    const double theta = std::atan2(sx, sy);  // from "up" towards increasing longitude
    const double lat = std::asin(m_sinLat0 * std::cos(rho) + m_cosLat0 * std::sin(rho) * std::cos(theta));
    const double lon = m_lon0 * kDeg + std::atan2(std::sin(theta) * std::sin(rho),
                                                   m_cosLat0 * std::cos(rho) - m_sinLat0 * std::sin(rho) * std::cos(theta));
    return std::make_pair(reduce(lon / kDeg), lat / kDeg);
}

static ProjectionKind ProjectionOf(const ChartExecutor& exec)
{
    const std::string p = exec.Value("View.Projection");
    if (p == "Gnomonic") return ProjectionKind::Gnomonic;
    if (p == "Planisphere") return ProjectionKind::Planisphere;
    if (p == "Equirectangle") return ProjectionKind::Equirectangle;
    if (p == "Aitof") return ProjectionKind::Aitoff;
    if (p == "CelestialGlobe" || p == "HemisphereGlobe") return ProjectionKind::Globe;
    return ProjectionKind::Zenithal;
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
    // On (or within the replies' rounding of) a pole of the view's system the longitude of the conversion
    // is any at all: a centre given in that system is taken as given, and one given otherwise turns the
    // picture as a centre beside the pole along longitude 0 does.
    const ChartPosition& given = exec.State().viewCenter;
    if (given.objectRef.empty() && given.system == system && std::fabs(given.b) > 90.0 - 1e-3)
        *c = {given.a * (InHours(system) ? 15.0 : 1.0), given.b};
    else if (std::fabs(c->second) > 90.0 - 1e-4)
        c->first = 0.0;
    const ProjectionKind kind = ProjectionOf(exec);
    // The sky seen from inside has east to the left with north up; a globe seen from outside the other way.
    bool right = system == CoordSystem::Horizontal;
    if (kind == ProjectionKind::Globe) right = !right;
    return ChartProjection(kind, c->first, c->second, Number(exec, "View.Angle", 120.0), width, height, right,
                           Flag(exec, "View.Flip.Horizontal"), Flag(exec, "View.Flip.Vertical"));
}

CoordSystem ViewSystemOf(const ChartExecutor& exec) { return ViewSystem(exec); }

const RenderMark* PickMark(const RenderSnapshot& snap, double x, double y, double radiusPx)
{
    const RenderMark* best = nullptr;
    double bestDist = 0.0;
    const RenderMark* frame = nullptr;
    for (const RenderMark& m : snap.marks) {
        if (m.reference.empty()) continue;
        if (m.shape == RenderMark::Frame || (m.shape == RenderMark::Circle && m.radius > radiusPx)) {
            // Field frames and the eyepiece circle: only a click inside them, and only when nothing else is hit.
            const double dx = x - m.at.x, dy = y - m.at.y;
            const double c = std::cos(m.rollDeg * kDeg), s = std::sin(m.rollDeg * kDeg);
            const double u = dx * c - dy * s, v = dx * s + dy * c;
            const bool inside = m.shape == RenderMark::Circle ? std::hypot(dx, dy) <= m.radius
                                                              : std::fabs(u) <= m.radius && std::fabs(v) <= m.halfHeight;
            if (inside && !frame) frame = &m;
            continue;
        }
        double d = std::hypot(m.at.x - x, m.at.y - y) -
                   (m.shape == RenderMark::Disc || m.shape == RenderMark::Moon ? m.radius : 0.0);
        if (m.labelSize > 0 && !m.label.empty()) {
            // The label's box, drawn from the mark's upper right.
            const double left = m.at.x + m.radius + 2.0, bottom = m.at.y - m.radius - 2.0;
            const double height = m.labelSize, width = m.labelSize * 0.75 * double(m.label.size()) / 2.0;
            const double lx = std::max({left - x, 0.0, x - (left + width)});
            const double ly = std::max({(bottom - height) - y, 0.0, y - bottom});
            d = std::min(d, std::hypot(lx, ly));
        } else if (m.pickRank >= 90) {
            continue;  // a name is picked on its label only
        }
        if (d > radiusPx) continue;
        // Equal ranks: the nearest, except stars, where the brightest (drawn first) wins.
        if (!best || m.pickRank < best->pickRank || (m.pickRank == best->pickRank && m.pickRank != 20 && d < bestDist))
            best = &m, bestDist = d;
    }
    return best ? best : frame;
}

std::string ViewConstructor(const ChartExecutor& exec)
{
    switch (ViewSystem(exec)) {
    case CoordSystem::Horizontal: return "Hrz";
    case CoordSystem::MeanOfDate: return "EQT_DATE";
    case CoordSystem::Ecliptic: return "Ecl";
    default: return "Gal";
    }
}

namespace {

// The planets of the solar-system views: heliocentric ecliptic places of date and the sidereal period.
struct SpacePlanet {
    std::string_view english;
    void (*helio)(double, ln_helio_posn*);
    double periodDays;
};
constexpr SpacePlanet kSpacePlanets[] = {
    {"Mercury", ln_get_mercury_helio_coords, 87.969},  {"Venus", ln_get_venus_helio_coords, 224.701},
    {"Earth", ln_get_earth_helio_coords, 365.256},     {"Mars", ln_get_mars_helio_coords, 686.980},
    {"Jupiter", ln_get_jupiter_helio_coords, 4332.59}, {"Saturn", ln_get_saturn_helio_coords, 10759.22},
    {"Uranus", ln_get_uranus_helio_coords, 30688.5},   {"Neptune", ln_get_neptune_helio_coords, 60182.0},
    {"Pluto", ln_get_pluto_helio_coords, 90560.0},
};

// The solar-system views: the Sun in the middle, each planet's orbit and the planet where it is at the
// chart's time, seen from the north pole of the ecliptic of date (OverLook: from 30 degrees above it), the
// equinox to the right; View.Angle astronomical units across the width.
void BuildSolarSystemView(RenderSnapshot& snap, const ChartExecutor& e, bool overLook)
{
    const double scale = snap.width / std::max(0.01, Number(e, "View.Angle", 60.0));  // pixels per AU
    const double height = (overLook ? 30.0 : 90.0) * kDeg;  // of the viewpoint above the ecliptic
    const bool flipH = Flag(e, "View.Flip.Horizontal"), flipV = Flag(e, "View.Flip.Vertical");
    // libnova gives the ecliptic and equinox of J2000; the chart's ecliptic is that of the date, so the
    // longitudes go on by the general precession in longitude.
    const double jd = e.State().jdUt;
    const double centuries = (jd - 2451545.0) / 36525.0;
    const double precession = (5029.0966 * centuries + 1.11113 * centuries * centuries) / 3600.0;  // degrees
    auto place = [&](const ln_helio_posn& h) {
        const double l = (h.L + precession) * kDeg, b = h.B * kDeg;
        const double x = h.R * std::cos(b) * std::cos(l), y = h.R * std::cos(b) * std::sin(l), z = h.R * std::sin(b);
        double sx = x * scale, sy = (y * std::sin(height) + z * std::cos(height)) * scale;
        if (flipH) sx = -sx;
        if (flipV) sy = -sy;
        return ScreenPoint{snap.width / 2.0 + sx, snap.height / 2.0 - sy};
    };
    const ChartColor orbitColor = Color(e, "Solar.Planet.Orbit.Color"), planeColor = Color(e, "Solar.Planet.OrbitalPlane.Color");
    const bool names = Flag(e, "Solar.Planet.Name.Visible");
    // Heliocentric rectangular places (ecliptic, AU) as the view shows them.
    auto placeXyz = [&](double x, double y, double z) {
        const double r = std::sqrt(x * x + y * y + z * z);
        ln_helio_posn h{std::atan2(y, x) / kDeg, r > 0 ? std::asin(std::clamp(z / r, -1.0, 1.0)) / kDeg : 0.0, r};
        return place(h);
    };
    // An orbit given as points in space: its line, its plane as a faint surface between it and the Sun, a
    // circle in the ecliptic as far out as the orbit reaches, and perpendiculars from the orbit down to the
    // ecliptic, as the switches say.
    auto drawOrbit = [&](const std::vector<std::array<double, 3>>& pts, bool closed, bool line, bool plane, bool ecliptic,
                         bool perpendicular) {
        if (pts.size() < 2) return;
        std::vector<ScreenPoint> path;
        for (const auto& q : pts) path.push_back(placeXyz(q[0], q[1], q[2]));
        if (line) snap.lines.push_back(RenderLine{path, orbitColor, 1.0});
        if (plane) {
            std::vector<ScreenPoint> surface = path;
            if (!closed) surface.push_back({snap.width / 2.0, snap.height / 2.0});
            snap.areas.push_back(RenderAreaLayer{{surface}, planeColor, 0.25});
        }
        if (ecliptic) {
            double reach = 0.0;
            for (const auto& q : pts) reach = std::max(reach, std::hypot(q[0], q[1]));
            RenderLine circle;
            circle.color = planeColor;
            for (int i = 0; i <= 96; ++i)
                circle.points.push_back(placeXyz(reach * std::cos(i * M_PI / 48), reach * std::sin(i * M_PI / 48), 0.0));
            snap.lines.push_back(circle);
        }
        if (perpendicular)
            for (size_t i = 0; i < pts.size(); i += std::max<size_t>(1, pts.size() / 24))
                snap.lines.push_back(RenderLine{{path[i], placeXyz(pts[i][0], pts[i][1], 0.0)}, orbitColor, 1.0});
    };
    for (const SpacePlanet& p : kSpacePlanets) {
        const std::string ref = "Solar.Planet." + std::string(p.english);
        if (!Flag(e, ref + ".Visible")) continue;
        {
            // One revolution from the present place, closed.
            constexpr int kSteps = 120;
            std::vector<std::array<double, 3>> pts;
            for (int i = 0; i <= kSteps; ++i) {
                ln_helio_posn h{};
                p.helio(jd + p.periodDays * (i % kSteps) / kSteps, &h);
                const double l = h.L * kDeg, b = h.B * kDeg;
                pts.push_back({h.R * std::cos(b) * std::cos(l), h.R * std::cos(b) * std::sin(l), h.R * std::sin(b)});
            }
            drawOrbit(pts, true, Flag(e, ref + ".Orbit.Visible"), Flag(e, ref + ".OrbitalPlane.Visible"),
                      Flag(e, ref + ".EclipticPlane.Visible"), Flag(e, ref + ".Orbit.Perpendicular.Visible"));
        }
        ln_helio_posn h{};
        p.helio(jd, &h);
        RenderMark m;
        m.at = place(h);
        m.radius = 3.0;
        m.color = p.english == "Earth" ? ChartColor{110, 160, 255} : ChartColor{255, 200, 160};
        for (const SolarBodyName& b : SolarBodies())
            if (b.english == p.english && names) {
                m.label = BodyName(e, ref, b.japanese, b.english);
                std::tie(m.labelColor, m.labelSize) = NameFont(e, ref, b.japanese, "Solar.Planet", 12);
            }
        if (m.label.empty()) m.labelSize = 0;
        m.reference = ref;
        m.pickRank = 3;
        snap.marks.push_back(m);
        int line = 1;
        const int textSize = int(Number(e, "Solar.Planet.Name.Size", 12));
        const ChartColor textColor = Color(e, "Solar.Planet.Name.Color");
        if (Flag(e, ref + ".Magnitude.Visible")) AddTextUnder(snap, m, line++, MagnitudeText(e, ref), textColor, textSize);
        if (Flag(e, ref + ".Date.Visible")) AddTextUnder(snap, m, line++, ChartDate(e), textColor, textSize);
    }
    // Arrows from the Sun towards the equinox and towards the ecliptic's north pole, a fifth of the view long.
    {
        const double length = std::max(0.01, Number(e, "View.Angle", 60.0)) / 5.0;
        const struct {
            double l, b;
            const char* key;
        } axes[] = {{-precession, 0.0, "CoordinatesLine.EclipticAxis.X.Color"}, {0.0, 90.0, "CoordinatesLine.EclipticAxis.Z.Color"}};
        const ScreenPoint sun{snap.width / 2.0, snap.height / 2.0};
        for (const auto& axis : axes) {
            const ScreenPoint tip = place(ln_helio_posn{axis.l, axis.b, length});
            const double dx = tip.x - sun.x, dy = tip.y - sun.y, n = std::hypot(dx, dy);
            const ChartColor color = Color(e, axis.key);
            snap.lines.push_back(RenderLine{{sun, tip}, color, 1.0});
            if (n < 1.0) continue;  // seen end on
            const double ux = dx / n, uy = dy / n, head = std::min(8.0, n / 3.0);
            snap.lines.push_back(RenderLine{{{tip.x - head * (ux + 0.5 * uy), tip.y - head * (uy - 0.5 * ux)}, tip,
                                             {tip.x - head * (ux - 0.5 * uy), tip.y - head * (uy + 0.5 * ux)}},
                                            color, 1.0});
        }
    }
    // Comets and minor planets: the orbit from the elements (a whole ellipse, or the arc of an open orbit out
    // to 50 AU), and the body where it is, with its name under the name switches.
    for (const char* kind : {"Comet", "MinorPlanet"}) {
        const std::string stem = std::string("Solar.") + kind;
        const DataListState& list = e.State().lists[kind[0] == 'C' ? 0 : 1];
        if (!list.elements) continue;
        const bool plane = Flag(e, stem + ".OrbitalPlane.Visible"), ecliptic = Flag(e, stem + ".EclipticPlane.Visible");
        const bool perpendicular = Flag(e, stem + ".Orbit.Perpendicular.Visible");
        for (size_t n = 1; n <= list.elements->objects.size(); ++n) {
            const std::string ref = stem + ".no" + std::to_string(n);
            if (!Flag(e, ref + ".Visible")) continue;
            const ElementRecord& r = ChooseElementSet(*list.elements, list.elements->objects[n - 1], jd);
            if (!r.usable) continue;
            const OrbitAxes axes = EclipticAxes(r);  // referred to J2000 whatever the record's equinox
            const double reach = r.e < 1.0 ? M_PI : std::min(std::acos(std::max(-1.0, -1.0 / r.e)) - 1e-3,
                                                              std::acos(std::clamp((r.q * (1 + r.e) / 50.0 - 1.0) / r.e, -1.0, 1.0)));
            std::vector<std::array<double, 3>> pts;
            for (int i = 0; i <= 180; ++i) {
                const double nu = -reach + 2.0 * reach * i / 180.0;
                const double rad = r.q * (1.0 + r.e) / (1.0 + r.e * std::cos(nu));
                const double x = rad * std::cos(nu), y = rad * std::sin(nu);
                pts.push_back({x * axes.perihelion[0] + y * axes.motion[0], x * axes.perihelion[1] + y * axes.motion[1],
                               x * axes.perihelion[2] + y * axes.motion[2]});
            }
            drawOrbit(pts, r.e < 1.0, Flag(e, ref + ".Orbit.Visible"), plane, ecliptic, perpendicular);
            // The body: its equatorial J2000 place turned back to the ecliptic.
            const SpaceVector q = OrbitHeliocentric(r, jd);
            constexpr double kObliquity = 23.4392911 * kDeg;
            RenderMark m;
            m.at = placeXyz(q[0], q[1] * std::cos(kObliquity) + q[2] * std::sin(kObliquity),
                            -q[1] * std::sin(kObliquity) + q[2] * std::cos(kObliquity));
            m.radius = 2.5;
            m.color = {160, 255, 200};
            const std::string japanese = e.Value(ref + ".JapaneseName");
            m.label = BodyName(e, ref, japanese, e.Value(ref + ".EnglishName"));
            std::tie(m.labelColor, m.labelSize) = NameFont(e, ref, japanese, stem, 10);
            if (m.label.empty()) m.labelSize = 0;
            m.reference = ref;
            m.pickRank = kind[0] == 'C' ? 4 : 5;
            snap.marks.push_back(m);
        }
    }
    RenderMark sun;
    sun.at = {snap.width / 2.0, snap.height / 2.0};
    sun.radius = 5.0;
    sun.color = {255, 230, 120};
    sun.label = BodyName(e, "Solar.Sun", "太陽", "Sun");
    std::tie(sun.labelColor, sun.labelSize) = NameFont(e, "Solar.Sun", "太陽", "Solar.Sun", 10);
    if (sun.label.empty()) sun.labelSize = 0;
    sun.reference = "Solar.Sun";
    sun.pickRank = 1;
    snap.marks.push_back(sun);
}

// The relative luminance of a colour (sRGB) and the contrast of two, 1 to 21, as text is measured on screens.
double Luminance(const ChartColor& c)
{
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(const ChartColor& a, const ChartColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The least a line or label keeps against the sky under it: what text needs to be read at a glance.
constexpr double kSkyContrast = 3.0;

// Under the day or twilight sky a line, label or symbol in the chart's own colours (the defaults of the
// settings, the horizon's) that does not keep 3:1 against the sky takes the nearest shade of itself that does:
// a label a lighter one, a line or symbol a darker one where the sky is light enough for that (the blue day
// sky), so that the many lines do not light up the chart, else a lighter one. A colour chosen in the settings
// is drawn as chosen.
ChartColor ShadeOnSky(const ChartColor& c, const ChartColor& sky, bool darkFirst)
{
    const auto towards = [&](int to, double t) {
        return ChartColor{int(std::lround(c.r + (to - c.r) * t)), int(std::lround(c.g + (to - c.g) * t)),
                          int(std::lround(c.b + (to - c.b) * t))};
    };
    const std::array<int, 2> ends = darkFirst ? std::array<int, 2>{0, 255} : std::array<int, 2>{255, 0};
    for (int to : ends)
        for (int step = 1; step <= 20; ++step)
            if (const ChartColor shade = towards(to, step / 20.0); Contrast(shade, sky) >= kSkyContrast) return shade;
    return c;
}

void KeepReadableOnSky(RenderSnapshot& snap, const ChartExecutor& exec)
{
    const std::set<int> chosen = exec.ChosenColours();
    std::map<std::pair<int, bool>, ChartColor> shades;
    const auto readable = [&](ChartColor& c, bool darkFirst) {
        const int rgb = (c.r << 16) | (c.g << 8) | c.b;
        if (chosen.count(rgb) || Contrast(c, snap.background) >= kSkyContrast) return;
        auto [it, fresh] = shades.try_emplace({rgb, darkFirst});
        if (fresh) it->second = ShadeOnSky(c, snap.background, darkFirst);
        c = it->second;
    };
    for (RenderLine& line : snap.lines) readable(line.color, true);
    for (RenderMark& mark : snap.marks) {
        if (mark.labelSize > 0) readable(mark.labelColor, false);
        if (mark.radius > 0.0 && mark.shape != RenderMark::Disc && mark.shape != RenderMark::Moon) readable(mark.color, true);
    }
}

}  // namespace

RenderSnapshot BuildSnapshot(const ChartExecutor& exec, int width, int height)
{
    RenderSnapshot snap;
    snap.width = width;
    snap.height = height;
    snap.antialias = Flag(exec, "View.Subpixel");
    if (const std::string projection = exec.Value("View.Projection"); projection.compare(0, 11, "SolarSystem") == 0) {
        if (width > 0 && height > 0) BuildSolarSystemView(snap, exec, projection != "SolarSystem");
        return snap;
    }
    auto proj = CurrentProjection(exec, width, height);
    if (!proj || width <= 0 || height <= 0) return snap;
    ViewFrame f{exec, ChartSky(exec.Sky(), &exec.State(), &exec.Cache()), ViewSystem(exec), *proj, {}, {}};
    {
        SkyContext plain = exec.Sky();
        const bool refraction = plain.refraction;
        plain.refraction = false;
        const ChartSky trueSky(plain, &exec.State(), &exec.Cache());
        auto ra = ParseNumber(exec.Value("View.Center.Position.RA")), dec = ParseNumber(exec.Value("View.Center.Position.Dec"));
        if (ra && dec) {
            f.fast = FitFastSky(trueSky, f.system, refraction, *ra * 15.0, *dec);
            for (CoordSystem s : {CoordSystem::MeanOfDate, CoordSystem::B1950, CoordSystem::Ecliptic,
                                  CoordSystem::Galactic, CoordSystem::Horizontal}) {
                if (s == f.system) continue;
                auto c = trueSky.Convert(CoordSystem::J2000, *ra, *dec, s);
                if (c) f.fits[s] = FitFastSky(trueSky, f.system, refraction, c->first * (InHours(s) ? 15.0 : 1.0), c->second, s);
            }
        }
    }
    bool skylight = false;
    if (Flag(exec, "Skylight.Visible") && f.system == CoordSystem::Horizontal) {
        // Daylight and twilight by the Sun's altitude.
        const double sun = Number(exec, "Solar.Sun.Position.Altitude", -90);
        skylight = sun > -18;
        if (sun > 0) snap.background = {60, 110, 190};
        else if (sun > -6) snap.background = {30, 50, 110};
        else if (sun > -12) snap.background = {12, 20, 60};
        else if (sun > -18) snap.background = {5, 8, 25};
    }
    AddMilkyWay(snap, f);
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
        if (Flag(exec, "CoordinatesLine.Meridian.Number.Visible"))  // the altitude every ten degrees, south and north
            for (double az : {0.0, 180.0})
                for (double alt = 10.0; alt < 90.0; alt += 10.0)
                    AddLineNumber(snap, f, CoordSystem::Horizontal, az, alt, LatitudeText(alt).substr(1), "CoordinatesLine.Meridian");
    }
    AddSkyPoints(snap, f);
    AddConstellations(snap, f);
    AddAsterisms(snap, f);
    AddChineseConstellations(snap, f);
    AddCalendarMarks(snap, f);
    AddDeepSky(snap, f);
    AddStars(snap, f);
    AddSmallClasses(snap, f);
    if (auto ra = ParseNumber(exec.Value("View.Center.Position.RA")), dec = ParseNumber(exec.Value("View.Center.Position.Dec")); ra && dec)
        AddExtensionStars(snap, f, *ra * 15.0, *dec);
    AddSolarSystem(snap, f);
    AddRadiants(snap, f);
    AddSatellites(snap, f);
    AddUserObjects(snap, f);
    AddHorizon(snap, f);
    AddMarkers(snap, f);
    if (skylight) KeepReadableOnSky(snap, exec);
    return snap;
}

}  // namespace chart
