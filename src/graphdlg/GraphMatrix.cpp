/*
 * Builds the 3-D graph's rotation matrices from angles in degrees; RotatePrm1 joins the two
 * single-axis ones through MulMatrix.
 */
#include "GraphMatrix.h"

#include <cmath>

namespace {
constexpr double kRadian = 3.141592654 / 180.0;
}

void RotateY(double degrees, double out[9])
{
    const double c = std::cos(degrees * kRadian);
    const double s = std::sin(degrees * kRadian);
    const double m[9] = {c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c};
    for (int i = 0; i < 9; ++i) out[i] = m[i];
}

void RotateZ(double degrees, double out[9])
{
    const double c = std::cos(degrees * kRadian);
    const double s = std::sin(degrees * kRadian);
    const double m[9] = {c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0};
    for (int i = 0; i < 9; ++i) out[i] = m[i];
}

void RotatePrm1(double roll, double pitch, double out[9])
{
    double y[9];
    double z[9];
    RotateY(pitch, y);
    RotateZ(roll, z);
    // Matrix products depend on their order: swapping the factors would tilt the surface about
    // another axis.
    MulMatrix(y, z, out);
}
