/*
 * Converts between sky positions and tangent-plane coordinates, and fits plane maps to paired
 * points. Both fits subtract the mean of each point set, solve for the linear part from sums over
 * the centred points, and then choose the shift that takes one mean to the other. When a fit
 * returns false, map is left as it was.
 */
#include "Tessel2Geometry.h"

#include <cmath>

namespace {
constexpr double kProjectionRad = 3.14159265358979323846 / 180.0;
}

bool Tessel2Project(double ra0, double dec0, double ra, double dec, double* xi, double* eta)
{
    const double d0 = dec0 * kProjectionRad, d = dec * kProjectionRad, da = (ra - ra0) * kProjectionRad;
    const double denom = std::sin(d0) * std::sin(d) + std::cos(d0) * std::cos(d) * std::cos(da);
    // denom is the cosine of the angle from the tangent point, so points 90 degrees away or more
    // are refused before the division; xi and eta are then not written.
    if (denom <= 1e-6) return false;
    *xi = std::cos(d) * std::sin(da) / denom / kProjectionRad;
    *eta = (std::cos(d0) * std::sin(d) - std::sin(d0) * std::cos(d) * std::cos(da)) / denom / kProjectionRad;
    return true;
}

void Tessel2Deproject(double ra0, double dec0, double xi, double eta, double* ra, double* dec)
{
    const double x = xi * kProjectionRad, y = eta * kProjectionRad, d0 = dec0 * kProjectionRad;
    // denom turns negative past the pole, and atan2 then moves ra to the other side: dec0 80 with
    // eta 15 gives about 0.174 - 0.258 = -0.084, and so ra0 + 180 for xi 0.
    const double denom = std::cos(d0) - y * std::sin(d0);
    double a = ra0 + std::atan2(x, denom) / kProjectionRad;
    a = std::fmod(a, 360.0);
    if (a < 0) a += 360.0;
    *ra = a;
    *dec = std::atan2(std::sin(d0) + y * std::cos(d0), std::hypot(x, denom)) / kProjectionRad;
}

Tessel2Affine Tessel2Affine::Inverse() const
{
    const double det = Det();
    Tessel2Affine inv;
    // A map that cannot be inverted gives the identity, so a caller who needs to know must test
    // Det() first.
    if (det == 0.0) return inv;
    inv.a11 = a22 / det;
    inv.a12 = -a12 / det;
    inv.a21 = -a21 / det;
    inv.a22 = a11 / det;
    inv.tx = -(inv.a11 * tx + inv.a12 * ty);
    inv.ty = -(inv.a21 * tx + inv.a22 * ty);
    return inv;
}

bool Tessel2FitSimilarity(const std::vector<Tessel2Point>& from, const std::vector<Tessel2Point>& to, bool mirrored,
                          Tessel2Affine* map)
{
    const size_t n = from.size();
    if (n < 2 || to.size() != n) return false;
    double fx = 0, fy = 0, gx = 0, gy = 0;
    for (size_t i = 0; i < n; ++i) {
        fx += from[i].x;
        fy += mirrored ? -from[i].y : from[i].y;
        gx += to[i].x;
        gy += to[i].y;
    }
    fx /= n, fy /= n, gx /= n, gy /= n;
    // As complex numbers: to = alpha * from' + beta, from' = from or its conjugate.
    double num_re = 0, num_im = 0, den = 0;
    for (size_t i = 0; i < n; ++i) {
        const double u = from[i].x - fx, v = (mirrored ? -from[i].y : from[i].y) - fy;
        const double p = to[i].x - gx, q = to[i].y - gy;
        // alpha is the sum of conj(u + iv) * (p + iq) divided by the sum of u^2 + v^2.
        num_re += p * u + q * v;
        num_im += q * u - p * v;
        den += u * u + v * v;
    }
    if (den <= 1e-300) return false;
    const double pr = num_re / den, pi = num_im / den;
    // z = (pr + i pi)(u + i v') with v' = +-y.
    const double s = mirrored ? -1.0 : 1.0;
    map->a11 = pr;
    // pi multiplies the flipped y, so going back to the plain y changes the signs in this column;
    // a mirrored map has a negative determinant.
    map->a12 = -pi * s;
    map->a21 = pi;
    map->a22 = pr * s;
    map->tx = gx - (pr * fx - pi * fy);
    map->ty = gy - (pi * fx + pr * fy);
    return true;
}

bool Tessel2FitAffine(const std::vector<Tessel2Point>& from, const std::vector<Tessel2Point>& to, Tessel2Affine* map)
{
    const size_t n = from.size();
    if (n < 3 || to.size() != n) return false;
    double mx = 0, my = 0;
    for (const auto& p : from) mx += p.x, my += p.y;
    mx /= n, my /= n;
    double sxx = 0, sxy = 0, syy = 0, gx = 0, gy = 0;
    double bxx = 0, bxy = 0, byx = 0, byy = 0;
    for (size_t i = 0; i < n; ++i) gx += to[i].x, gy += to[i].y;
    gx /= n, gy /= n;
    for (size_t i = 0; i < n; ++i) {
        const double u = from[i].x - mx, v = from[i].y - my;
        const double p = to[i].x - gx, q = to[i].y - gy;
        sxx += u * u, sxy += u * v, syy += v * v;
        bxx += p * u, bxy += p * v, byx += q * u, byy += q * v;
    }
    const double det = sxx * syy - sxy * sxy;
    // The limit is relative to sxx * syy, so the test for points on one line does not depend on
    // the unit of the coordinates.
    if (det <= 1e-12 * (sxx * syy + 1e-300)) return false;
    map->a11 = (bxx * syy - bxy * sxy) / det;
    map->a12 = (bxy * sxx - bxx * sxy) / det;
    map->a21 = (byx * syy - byy * sxy) / det;
    map->a22 = (byy * sxx - byx * sxy) / det;
    map->tx = gx - (map->a11 * mx + map->a12 * my);
    map->ty = gy - (map->a21 * mx + map->a22 * my);
    return true;
}
