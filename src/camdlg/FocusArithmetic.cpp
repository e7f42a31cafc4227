/*
 * Converts focus slider positions, scroll offsets and polar-reticle angles to pixels or levels and
 * back, each function working from its arguments alone.
 */
#include "FocusArithmetic.h"

#include <algorithm>
#include <cmath>

#include "AngleMath.h"

double FocusPosToLevel(double a0, double a1, int position) { return a0 + (a1 - a0) * (position - 25) * 0.01; }

int FocusLevelToPos(double a0, double a1, double level)
{
    if (a1 == a0) return 75;  // a flat frame: every level sits in the middle
    // Inverse of FocusPosToLevel: with a0 = 100 and a1 = 300, level 200 gives 100 * 100 / 200 + 25
    // = 75.
    return static_cast<int>((level - a0) * 100.0 / (a1 - a0) + 25.0);
}

double FocusPlaneLevelMin(double a0, double a1, double b0, double b1, double level)
{
    if (a1 == a0) return b0;
    return b0 + (b1 - b0) * (level - a0) / (a1 - a0);
}

double FocusPlaneLevelMax(double a0, double a1, double b0, double b1, double level)
{
    if (a1 == a0) return b1;
    return b1 + (b1 - b0) * (level - a1) / (a1 - a0);
}

CRect FlipRectInImage(const CRect& rect, int width)
{
    return CRect(width - rect.right, rect.top, width - rect.left, rect.bottom);
}

int FocusPanScroll(int position, int delta, int maximum)
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    return std::clamp(position + delta, 0, std::max(0, maximum));
}

CPoint FocusRotatePoint(CPoint point, CPoint centre, double rollDeg)
{
    const double r = rollDeg * 0.017453292522222223;
    const double dx = point.x - centre.x, dy = point.y - centre.y;
    return CPoint(static_cast<int>(std::lround(centre.x + dx * std::cos(r) - dy * std::sin(r))),
                  static_cast<int>(std::lround(centre.y + dx * std::sin(r) + dy * std::cos(r))));
}

// The 0.49 sends -2.5 to -3, mirroring 2.5 to 3; adding 0.5 would give -2.
int PolePix(double value) { return static_cast<int>(std::floor(value + (value > 0 ? 0.5 : 0.49))); }

CPoint PolePoint(CPoint centre, double r, double thetaDeg)
{
    const double t = thetaDeg * 3.14159265358979323846 / 180.0;
    return CPoint(centre.x + PolePix(r * std::sin(t)), centre.y + PolePix(r * std::cos(t)));
}

// The mask turns a quotient of 4 into 0.
int PoleQuadrant(double hourAngleDeg) { return static_cast<int>(degmal(hourAngleDeg) / 90.0) & 3; }

CPoint PoleZoomCentre(CPoint centre, int quadrant, int lineHeight)
{
    // The shift is limited by the tighter side: centre (200, 150) with lineHeight 20 gives 130 *
    // 0.85, cut to 110, so quadrant 0 moves the centre to (90, 40).
    const int f = static_cast<int>(std::min(centre.x, centre.y - lineHeight) * 0.85);
    switch (quadrant) {
    case 0: return CPoint(centre.x - f, centre.y - f);
    case 1: return CPoint(centre.x - f, centre.y + f);
    case 2: return CPoint(centre.x + f, centre.y + f);
    case 3: return CPoint(centre.x + f, centre.y - f);
    default: return centre;
    }
}

double PoleBaseScale(int width, int height, int lineHeight)
{
    return std::min(width, height - 2 * lineHeight) / 120.0;
}
