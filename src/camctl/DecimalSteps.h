// Times and lengths as the devices count them: whole steps (hundredths of a second, milliseconds), cut
// toward zero as the devices' own units are. A value that is a whole number of steps in decimal but falls a
// hair short of it in binary (1.13 x 100 = 112.999...) keeps its step: the observer's 1.13 s is 113
// hundredths, not 112.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace camctl {

constexpr double kDecimalCutSlack = 1e-9;

// The whole steps of value (steps per unit), cut toward zero; 0 for what is not a number, held to
// [lowest, highest].
inline std::int64_t WholeSteps(double value, double stepsPerUnit, double lowest, double highest)
{
    const double v = value * stepsPerUnit;
    if (!std::isfinite(v)) return 0;
    const double t = std::trunc(v + (v >= 0 ? kDecimalCutSlack : -kDecimalCutSlack));
    return static_cast<std::int64_t>(std::clamp(t, lowest, highest));
}

}  // namespace camctl
