// Guide frames for the guide-loop machines' tests: a star found at a position, and a recorded row.
#pragma once

#include "GuideLoopBase.h"

inline CGuideStar FoundStar(double x, double y, double level)
{
    CGuideStar s;
    s.found = 1;
    s.x = x;
    s.y = y;
    s.level = level;
    return s;
}

// A recorded frame: framed, found, x, y, level.
inline CGuideStar RecordedStar(const double row[5])
{
    CGuideStar s;
    s.framed = static_cast<int>(row[0]);
    s.found = static_cast<int>(row[1]);
    s.x = row[2], s.y = row[3], s.level = row[4];
    return s;
}
