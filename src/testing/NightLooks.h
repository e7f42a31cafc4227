// The looks every window is drawn in: the ordinary one and the night styles red and black, put in force as
// the settings menu puts them (the whole table of system colours), and what a drawing adds to a picture.
#pragma once

#include <QImage>
#include <QRect>
#include <map>
#include <vector>

#include "IconStrip.h"
#include "SysColors.h"

struct TestLook {
    const char* name;
    int scheme;  // -1 the ordinary look, else the night scheme (0 red, 1 black)
};

inline const std::vector<TestLook>& TestLooks()
{
    static const std::vector<TestLook> looks{{"ordinary", -1}, {"red", 0}, {"black", 1}};
    return looks;
}

inline void PutLookInForce(const TestLook& look) { AfxPutNightScheme(look.scheme); }

// Restores the ordinary look when it leaves scope, so that a failed check leaves no night style behind.
struct OrdinaryLookAfter {
    ~OrdinaryLookAfter() { AfxRestoreSysColors(); }
};

inline QRgb TestRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The colours of the pixels of area where two pictures differ (what a drawing added), with their counts.
inline std::map<QRgb, int> AddedColours(const QImage& before, const QImage& after, const QRect& area)
{
    std::map<QRgb, int> added;
    const QImage a = before.convertToFormat(QImage::Format_RGB32), b = after.convertToFormat(QImage::Format_RGB32);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++added[b.pixel(x, y) & 0xFFFFFF];
    return added;
}
