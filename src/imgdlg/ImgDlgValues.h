// The stepping rules every image dialog's numeric controls share.
#pragma once

#include <algorithm>

// A value held inside its range.
inline double ClampValue(double value, double minimum, double maximum)
{
    return std::min(std::max(value, minimum), maximum);
}

// A spin button's click: the control's own position is not used; a notification delta of zero or less adds
// one step, a positive delta subtracts one; the result stays inside the range.
inline double SpinValue(double value, int delta, double step, double minimum, double maximum)
{
    return ClampValue(delta <= 0 ? value + step : value - step, minimum, maximum);
}

// The step of direction buttons and angle spins: 1, 10 while Shift is held, 0.1 while Ctrl is held (Ctrl wins).
double ModifierStep();

// A direction button's move of a point: 0 subtracts the step from y, 1 adds it to y, 2 adds it to x,
// 3 subtracts it from x.
inline void MoveByDirection(int direction, double step, double& x, double& y)
{
    switch (direction) {
    case 0: y -= step; break;
    case 1: y += step; break;
    case 2: x += step; break;
    case 3: x -= step; break;
    default: break;
    }
}
