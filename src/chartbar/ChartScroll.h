// The arithmetic of the chart's scroll bars: their ranges and positions in each projection and coordinate
// system, the step sizes, and the new view centre a scroll message asks for. The bar sends what these
// functions give; they ask the engine for the present centre themselves.
#pragma once

#include "FwString.h"
#include "WinTypes.h"

class CCorVel;

struct ChartScrollRange {
    int vMin, vMax, hMin, hMax;
};
struct ChartScrollPos {
    int v, h;
};
struct ChartScrollSteps {
    double line, hPage, vPage;
};

// Scroll-bar codes as the window system sends them.
enum {
    kScrollLineLeft = 0,  // also line up
    kScrollLineRight = 1,  // also line down
    kScrollPageLeft = 2,
    kScrollPageRight = 3,
    kScrollThumbPosition = 4,
    kScrollThumbTrack = 5,
    kScrollTop = 6,
    kScrollBottom = 7,
    kScrollEnd = 8,
};

ChartScrollRange ChartScrollbarRange(const CString& projection, const CString& coordinate);
// Positions for the present view centre; zero without an engine.
ChartScrollPos ChartScrollbarPos(CCorVel* engine, const CString& projection, const CString& coordinate);
ChartScrollSteps ChartScrollStepSizes(int width, int height, double viewAngle, BOOL zoom);
// Into [0, 360); to a latitude: [-90, 90].
double ChartNormalizeLongitude(double x);
double ChartNormalizeLatitude(double y);
// Moves the view centre for one scroll message (codes 0 to 7; 8 does nothing): untracks the centre and sends
// the new one with a redraw. Tracking must have been released before.
void ChartScrollHorizontal(CCorVel* engine, const CString& coordinate, int code, int position,
                           const ChartScrollSteps& steps);
void ChartScrollVertical(CCorVel* engine, const CString& coordinate, int code, int position,
                         const ChartScrollSteps& steps);
