// Geometry of the matcher: the gnomonic projection about a tangent point (standard coordinates xi towards
// east, eta towards north, in degrees), 2-D affine maps and their least-squares fits.
#pragma once

#include <vector>

struct Tessel2Point {
    double x, y;
};

// Standard coordinates of (ra, dec) about (ra0, dec0), all degrees; false behind the tangent plane.
bool Tessel2Project(double ra0, double dec0, double ra, double dec, double* xi, double* eta);
void Tessel2Deproject(double ra0, double dec0, double xi, double eta, double* ra, double* dec);

// x' = a11 x + a12 y + tx, y' = a21 x + a22 y + ty.
struct Tessel2Affine {
    double a11 = 1, a12 = 0, a21 = 0, a22 = 1, tx = 0, ty = 0;

    Tessel2Point Apply(Tessel2Point p) const { return {a11 * p.x + a12 * p.y + tx, a21 * p.x + a22 * p.y + ty}; }
    double Det() const { return a11 * a22 - a12 * a21; }
    Tessel2Affine Inverse() const;
};

// Least-squares map from -> to. A similarity keeps shape (scale, rotation, shift); mirrored also flips.
// False when the points cannot fix the map (fewer than 2 for a similarity, 3 for an affine map, or all
// on one spot or one line).
bool Tessel2FitSimilarity(const std::vector<Tessel2Point>& from, const std::vector<Tessel2Point>& to, bool mirrored,
                          Tessel2Affine* map);
bool Tessel2FitAffine(const std::vector<Tessel2Point>& from, const std::vector<Tessel2Point>& to, Tessel2Affine* map);
