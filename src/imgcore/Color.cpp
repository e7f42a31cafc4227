/*
 * Converts a colour between gamma-encoded RGB, XYZ and L*a*b*, leaving every intermediate result
 * in the object's fields. RgbToLab goes through RgbToXyz, while XyzToRgb and LabToRgb both end in
 * SolveRgb, which reads X, Y and Z and so needs them set first.
 */
#include "Color.h"

#include <cmath>

namespace {

constexpr double kWhite = 5.6508;
constexpr double kLabEpsilon = 0.008856;
constexpr double kLabKappa = 903.29;
constexpr double kSixteenBy116 = 0.13793103448275862;

double LabF(double t)
{
    return t > kLabEpsilon ? std::cbrt(t) : 7.78 * t + kSixteenBy116;
}

// Inverse of LabF for the x and z components.
double LabFInverse(double f, double h)
{
    return f > h ? f * f * f : (f - kSixteenBy116) * 0.12853470437017994;
}

}  // namespace

void CColor::RgbToXyz(double r, double g, double b)
{
    const double m = (r + g + b) * 0.3333333333333333;
    // Gamma acts on the mean, and one factor scales all three channels, so their ratios survive.
    // Grey 0.5 gives k = 0.5^1.2 = 0.435 and a linear 0.218 = 0.5^2.2.
    const double k = m >= 1e-7 ? std::pow(m, 1.2000000000000002) : 1.0;
    R = r * k;
    G = g * k;
    B = b * k;
    X = 2.7689 * R + 1.7517 * G + 1.1302 * B;
    Y = 1.0 * R + 4.5907 * G + 0.0601 * B;
    Z = 0.0 * R + 0.0565 * G + 5.5943 * B;
}

void CColor::SolveRgb()
{
    // This combination of the rows cancels R and G, leaving B; G then follows from the Z row and R
    // from the Y row. Clamping waits until all three are solved.
    double b = ((X - 2.7689 * Y) * 0.0565 + 10.95948923 * Z) * 0.01629590105369801;
    double g = (Z - 5.5943 * b) * 17.699115044247787;
    double r = Y - 4.5907 * g - 0.0601 * b;
    if (r <= 0) r = 0;
    if (g <= 0) g = 0;
    if (b <= 0) b = 0;
    const double m = (r + g + b) * 0.3333333333333333;
    if (m >= 1e-7) {
        // The exponent is -1.2 / 2.2, undoing the forward factor. The threshold keeps black from
        // becoming zero times infinity.
        const double k = std::pow(m, -0.5454545454545454);
        r *= k;
        g *= k;
        b *= k;
    }
    R = r;
    G = g;
    B = b;
}

void CColor::XyzToRgb(double x, double y, double z)
{
    X = x;
    Y = y;
    Z = z;
    SolveRgb();
}

void CColor::RgbToLab(double r, double g, double b)
{
    R = r;
    G = g;
    B = b;
    RgbToXyz(r, g, b);
    const double x = X * 0.17696609329652438;
    const double y = Y * 0.17696609329652438;
    const double z = Z * 0.17696609329652438;
    L = y > kLabEpsilon ? 116.0 * std::cbrt(y) - 16.0 : kLabKappa * y;
    A = 500.0 * (LabF(x) - LabF(y));
    Bb = 200.0 * (LabF(y) - LabF(z));
}

void CColor::LabToRgb(double l, double a, double b)
{
    L = l;
    A = a;
    Bb = b;
    const double fy0 = (l + 16.0) * 0.008620689655172414;
    const double y = l > 7.999536239999999 ? fy0 * fy0 * fy0 : l * 0.0011070641765103123;
    const double fy = LabF(y);
    const double h = std::pow(kLabEpsilon, 0.3333333333333333);
    const double x = LabFInverse(fy + a * 0.002, h);
    const double z = LabFInverse(fy - b * 0.005, h);
    X = kWhite * x;
    Y = kWhite * y;
    Z = kWhite * z;
    SolveRgb();
}
