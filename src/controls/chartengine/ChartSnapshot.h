// What one frame of the chart shows, already projected to pixels: built under the engine lock from the
// engine's state, painted afterwards without it. Zenithal (equidistant) and gnomonic projections around
// the view centre in the view's coordinate system; the whole-sky projections are drawn zenithal for now.
#pragma once

#include "ChartValue.h"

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
    enum Shape { Disc, Circle, Crosshair, Frame, DeepSky } shape = Disc;
    int kind = 0;                // DeepSky: the type code 0..6 (symbol)
    ScreenPoint at;
    double radius = 2.0;         // pixels; Frame: half width
    double halfHeight = 0.0;     // Frame; DeepSky: half the minor axis
    double rollDeg = 0.0;        // Frame, DeepSky (position angle of the major axis)
    ChartColor color;
    std::string label;
    ChartColor labelColor;
    int labelSize = 0;           // points; 0 = no label
    std::string reference;       // what a click on it picks
};

struct RenderSnapshot {
    int width = 0, height = 0;
    bool antialias = true;
    ChartColor background{0, 0, 0};
    std::vector<RenderLine> lines;
    std::vector<RenderMark> marks;
    std::vector<ScreenPoint> ground;  // the horizon as a closed curve; empty when no ground is drawn
    bool groundInside = false;        // the ground is inside the curve (the view looks below the horizon)
};

// Projection of the present view: view-system longitude/latitude (degrees) to pixels and back.
class ChartProjection {
public:
    ChartProjection(double centreLon, double centreLat, double angleDeg, int width, int height, bool gnomonic,
                    bool lonIncreasesRight, bool flipH, bool flipV);
    std::optional<ScreenPoint> ToScreen(double lon, double lat) const;
    std::optional<std::pair<double, double>> FromScreen(double x, double y) const;
    double PixelsPerDegree() const { return m_gnomonic ? m_scale * 3.14159265358979323846 / 180.0 : m_scale; }

private:
    double m_lon0, m_lat0, m_scale;
    int m_w, m_h;
    bool m_gnomonic, m_right, m_flipH, m_flipV;
};

// Builds the frame for a widget of width x height pixels. Call under the engine lock.
RenderSnapshot BuildSnapshot(const ChartExecutor& exec, int width, int height);
// The projection of the present view (for mouse handling). Call under the engine lock.
std::optional<ChartProjection> CurrentProjection(const ChartExecutor& exec, int width, int height);
// The coordinate system the view is drawn in.
CoordSystem ViewSystemOf(const ChartExecutor& exec);
// The view-system name of a coordinate constructor of the present view ("Hrz", "EQT_DATE", "Ecl", "Gal").
std::string ViewConstructor(const ChartExecutor& exec);

}  // namespace chart
