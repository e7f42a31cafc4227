// What one frame of the chart shows, already projected to pixels: built under the engine lock from the
// engine's state, painted afterwards without it. Zenithal (equidistant) and gnomonic projections around
// the view centre in the view's coordinate system; the whole-sky projections are drawn zenithal for now.
#pragma once

#include "ChartValue.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chart {

class ChartExecutor;

struct ScreenPoint {
    double x = 0.0, y = 0.0;
};

struct RenderLine {
    std::vector<ScreenPoint> points;
    ChartColor color;
    double width = 1.0;
};

struct RenderMark {
    enum Shape { Disc, Circle, Crosshair, Frame, DeepSky, Moon } shape = Disc;
    int kind = 0;                // DeepSky: the type code 0..6 (symbol)
    ScreenPoint at;
    double radius = 2.0;         // pixels; Frame: half width
    double halfHeight = 0.0;     // Frame; DeepSky: half the minor axis
    double rollDeg = 0.0;        // Frame, DeepSky (position angle of the major axis)
    double litFraction = 1.0;    // Moon: the illuminated fraction of the disc, 0..1
    double brightLimbDeg = 0.0;  // Moon: direction of the bright limb on the chart, degrees from +x towards +y
    ChartColor color;
    std::string label;
    ChartColor labelColor;
    int labelSize = 0;           // points; 0 = no label
    std::string reference;       // what a click on it picks
    int pickRank = 50;           // lower wins when several marks are under the pointer
};

// Filled polygons drawn as one soft layer (the Milky Way image): their union in one colour at an opacity.
struct RenderAreaLayer {
    std::vector<std::vector<ScreenPoint>> polygons;
    ChartColor color;
    double opacity = 1.0;
};

struct RenderSnapshot {
    int width = 0, height = 0;
    bool antialias = true;
    ChartColor background{0, 0, 0};
    std::vector<RenderAreaLayer> areas;  // over the background, under everything else
    std::vector<RenderLine> lines;
    std::vector<RenderMark> marks;
    std::vector<ScreenPoint> ground;  // the horizon as a closed curve; empty when no ground is drawn
    bool groundInside = false;        // the ground is inside the curve (the view looks below the horizon)
    std::vector<ScreenPoint> groundHole;  // a second closed curve the ground is outside of (may be empty)
};

// The projections of the chart. Zenithal: azimuthal equidistant around the centre; Gnomonic: the tangent
// plane; Planisphere: zenithal around the zenith, the whole sky above the horizon in the smaller side;
// Equirectangle and Aitoff: the whole sphere around the centre's longitude; Globe: the sphere seen from
// outside (orthographic, the near half only).
enum class ProjectionKind { Zenithal, Gnomonic, Planisphere, Equirectangle, Aitoff, Globe };

// Projection of the present view: view-system longitude/latitude (degrees) to pixels and back.
class ChartProjection {
public:
    ChartProjection(ProjectionKind kind, double centreLon, double centreLat, double angleDeg, int width, int height,
                    bool lonIncreasesRight, bool flipH, bool flipV);
    ChartProjection(double centreLon, double centreLat, double angleDeg, int width, int height, bool gnomonic,
                    bool lonIncreasesRight, bool flipH, bool flipV)
        : ChartProjection(gnomonic ? ProjectionKind::Gnomonic : ProjectionKind::Zenithal, centreLon, centreLat,
                          angleDeg, width, height, lonIncreasesRight, flipH, flipV)
    {
    }
    std::optional<ScreenPoint> ToScreen(double lon, double lat) const;
    // Whether the picture of the shorter great-circle way between two places (unit vectors of the view's
    // system, x towards longitude 0, z towards its north pole) is one unbroken stroke: false where the way
    // crosses a whole-sphere map's seam, passes round a globe's far side or behind the tangent plane, or
    // comes near the point opposite the centre that a zenithal map cannot show.
    bool Joins(const std::array<double, 3>& a, const std::array<double, 3>& b) const;
    std::optional<std::pair<double, double>> FromScreen(double x, double y) const;
    // Pixels per degree at the centre of the chart.
    double PixelsPerDegree() const;
    // The part of the picture below latitude 0 of the view's system as the region inside `outer` and outside
    // `inner` (which may be empty), both closed curves; for the kinds drawn around the centre one point per
    // direction from it, `rays` directions.
    bool BelowZeroLatitude(std::vector<ScreenPoint>& outer, std::vector<ScreenPoint>& inner, int rays = 720) const;
    ProjectionKind Kind() const { return m_kind; }

private:
    ProjectionKind m_kind;
    double m_lon0, m_lat0, m_scale;
    double m_sinLat0, m_cosLat0;
    std::array<double, 3> m_centre, m_east;  // unit vectors of the centre and of the way east along its parallel
    int m_w, m_h;
    bool m_right, m_flipH, m_flipV;
};

// The mark a click at (x, y) picks: the highest rank (lowest pickRank) within the pick radius of its mark
// or label, the nearest among equals; frames only when clicked inside them and nothing else is hit.
const RenderMark* PickMark(const RenderSnapshot& snap, double x, double y, double radiusPx = 8.0);

// Builds the frame for a widget of width x height pixels. Call under the engine lock.
RenderSnapshot BuildSnapshot(const ChartExecutor& exec, int width, int height);
// The projection of the present view (for mouse handling). Call under the engine lock.
std::optional<ChartProjection> CurrentProjection(const ChartExecutor& exec, int width, int height);
// The coordinate system the view is drawn in.
CoordSystem ViewSystemOf(const ChartExecutor& exec);
// The view-system name of a coordinate constructor of the present view ("Hrz", "EQT_DATE", "Ecl", "Gal").
std::string ViewConstructor(const ChartExecutor& exec);

}  // namespace chart
