// The small sums of the focus window and the polar-scope reticle, kept apart so they can be checked alone.
#pragma once

#include "Geometry.h"

// Level slider positions 0..150 against display levels: positions 25 and 125 are the automatic minimum
// a0 and maximum a1, so the ends reach a quarter of the automatic span beyond them.
double FocusPosToLevel(double a0, double a1, int position);
// Truncated; a flat frame (a1 == a0) gives the middle position 75.
int FocusLevelToPos(double a0, double a1, double level);
// The display level of another plane that follows plane 0's level: its own automatic levels b0, b1 scaled
// by where level lies against a0, a1 (minimum side or maximum side); a flat plane 0 keeps b0 or b1.
double FocusPlaneLevelMin(double a0, double a1, double b0, double b1, double level);
double FocusPlaneLevelMax(double a0, double a1, double b0, double b1, double level);
// The rectangle mirrored left to right within a width.
CRect FlipRectInImage(const CRect& rect, int width);
// A scroll position moved by a drag of delta image pixels, held in 0..maximum.
int FocusPanScroll(int position, int delta, int maximum);
// A point turned by rollDeg around centre (screen axes: y down).
CPoint FocusRotatePoint(CPoint point, CPoint centre, double rollDeg);

// Polar-scope reticle pixel rule: 0.5 added to a positive value, 0.49 to any other, then the floor.
int PolePix(double value);
// The point at radius r and angle thetaDeg around centre: 0 degrees points down, angles grow to the right.
CPoint PolePoint(CPoint centre, double r, double thetaDeg);
// The zoom quadrant (0..3) of an hour angle in degrees and the shifted centre that brings it into view.
int PoleQuadrant(double hourAngleDeg);
CPoint PoleZoomCentre(CPoint centre, int quadrant, int lineHeight);
// Pixels per arcminute of a client area (the reticle spans +-60 arcminutes between the text bands).
double PoleBaseScale(int width, int height, int lineHeight);
