// A point held twice: as integers and as doubles. The integers are the doubles truncated toward zero.
// A reference point whose integer x or y is -1 is invalid.
#pragma once

class CfPoint {
public:
    CfPoint() = default;
    CfPoint(int ix, int iy) { Set(ix, iy); }
    CfPoint(double dx, double dy) { Set(dx, dy); }
    CfPoint(const CfPoint&) = default;
    CfPoint& operator=(const CfPoint&) = default;
    virtual ~CfPoint() = default;

    void Set(int ix, int iy)
    {
        x = ix;
        y = iy;
        fx = ix;
        fy = iy;
    }
    void Set(double dx, double dy)
    {
        x = static_cast<int>(dx);
        y = static_cast<int>(dy);
        fx = dx;
        fy = dy;
    }
    bool IsValid() const { return x != -1 && y != -1; }

    int x = 0;
    int y = 0;
    double fx = 0.0;
    double fy = 0.0;
};
