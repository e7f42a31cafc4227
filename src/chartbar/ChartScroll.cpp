/*
 * Translates between the view centre and scroll bar positions, both ways. ChartScrollbarRange and
 * ChartScrollbarPos pick their case by the same order of tests, so a position belongs to the range
 * chosen for the same projection and coordinate system. ChartScrollHorizontal and
 * ChartScrollVertical go the other way: they read the present centre, add a step or take the
 * thumb's position, and send the new centre. The thumb formulas there must stay the inverse of
 * those in ChartScrollbarPos, or the view would jump when the thumb is dragged.
 */
#include "ChartScroll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CorVel.h"
#include "StkStr.h"
#include "FwNumbers.h"

namespace {

bool Is(const CString& text, const char* name)
{
    return text.CompareNoCase(name) == 0;
}

double Number(CCorVel* engine, const char* query)
{
    return engine ? FwAtof(engine->Doit(query)) : 0.0;
}

int Round(double x)
{
    // Halves go up, for negative values too: 2.5 gives 3 and -2.5 gives -2.
    return static_cast<int>(std::floor(x + 0.5));
}

int PlanisphereH(CCorVel* engine)
{
    // Turned by half a circle, so that azimuth 0 sits at 180, near the middle of the 0 to 359
    // range. Azimuth 200 gives 380 and then 20.
    int a = static_cast<int>(Number(engine, "? View.Center.Position.Azimuth")) + 180;
    if (a >= 360) a -= 360;
    return a;
}

// The step a code asks for; 0 for the codes that keep the centre.
double Step(int code, const ChartScrollSteps& steps, double page)
{
    switch (code) {
    case kScrollLineLeft: return -steps.line;
    case kScrollLineRight: return steps.line;
    case kScrollPageLeft: return -page;
    case kScrollPageRight: return page;
    default: return 0;
    }
}

bool IsThumb(int code)
{
    return code == kScrollThumbPosition || code == kScrollThumbTrack;
}

}  // namespace

ChartScrollRange ChartScrollbarRange(const CString& projection, const CString& coordinate)
{
    // These projections are tested before the coordinate system and have no vertical travel,
    // whatever the system is.
    if (Is(projection, "Planisphere") || Is(projection, "Equirectangle") || Is(projection, "Aitof"))
        return {0, 0, 0, 359};
    // A globe projection in one of these systems ends here with the full -90 to 90, not with the 0
    // to 90 below.
    if (Is(coordinate, "EquatorialDateMean") || Is(coordinate, "Ecliptic") || Is(coordinate, "Galactic"))
        return {-90, 90, 0, 359};
    if (Is(projection, "CelestialGlobe") || Is(projection, "HemisphereGlobe") || Is(coordinate, "Horizon"))
        return {0, 90, 0, 359};
    return {0, 0, 0, 0};
}

ChartScrollPos ChartScrollbarPos(CCorVel* engine, const CString& projection, const CString& coordinate)
{
    if (Is(projection, "Planisphere")) return {0, PlanisphereH(engine)};
    if (Is(projection, "Equirectangle") || Is(projection, "Aitof"))
        return {0, 360 - static_cast<int>(15.0 * Number(engine, "? View.Center.Position.RA"))};
    // A vertical bar has its lowest value at the top, so the declination is negated to put north
    // there: +30 gives -30. Right ascension is in hours, hence the factor 15, and it runs against
    // the bar: 6 hours is 90 degrees and gives 270.
    if (Is(coordinate, "EquatorialDateMean"))
        return {-Round(Number(engine, "? View.Center.Position.EQT_DATE.Dec")),
                360 - static_cast<int>(15.0 * Number(engine, "? View.Center.Position.EQT_DATE.RA"))};
    if (Is(coordinate, "Ecliptic"))
        return {-Round(Number(engine, "? View.Center.Position.Beta")),
                360 - static_cast<int>(Number(engine, "? View.Center.Position.Lambda"))};
    if (Is(coordinate, "Galactic"))
        return {-Round(Number(engine, "? View.Center.Position.Latitude")),
                360 - static_cast<int>(Number(engine, "? View.Center.Position.Longitude"))};
    if (Is(projection, "CelestialGlobe") || Is(projection, "HemisphereGlobe"))
        return {90 - Round(Number(engine, "? View.Center.Position.Altitude")), PlanisphereH(engine)};
    if (Is(coordinate, "Horizon")) {
        const int v = 90 - Round(Number(engine, "? View.Center.Position.Altitude"));
        int a = static_cast<int>(Number(engine, "? View.Center.Position.Azimuth")) + 180;
        // Unlike in PlanisphereH, 360 is left as it is here, because the next line makes it 359.
        // Azimuth 200 gives 380, 20 and then 19; azimuth 180 gives 360 and then 359.
        if (a > 360) a -= 360;
        if (a != 0) a -= 1;
        return {v, a};
    }
    return {0, 0};
}

ChartScrollSteps ChartScrollStepSizes(int width, int height, double viewAngle, BOOL zoom)
{
    // Fixed steps in degrees when not zoomed. The width test also keeps the division below from
    // dividing by zero.
    if (!zoom || width <= 0) return {12.0, 45.0, 45.0};
    // The vertical angle follows from the window's shape. For 800 by 600 and a view angle of 60, l
    // is 45, the diagonal is 75, and the steps are 5 for a line, 30 for a horizontal page and
    // 11.25 for a vertical one.
    const double l = viewAngle * height / width;
    return {std::sqrt(l * l + viewAngle * viewAngle) / 15.0, viewAngle / 2.0, l / 4.0};
}

double ChartNormalizeLongitude(double x)
{
    double y = (x / 360.0 - std::floor(x / 360.0)) * 360.0;
    if (y < 0) y += 360.0;
    // A tiny negative x can round to exactly 360 above; this brings it back to 0.
    if (y >= 360.0) y -= 360.0;
    return y;
}

double ChartNormalizeLatitude(double y)
{
    double v = ChartNormalizeLongitude(y);
    // Values past 180 are the negative latitudes: -10 becomes 350 and then -10 again, while 95
    // stays 95 and is clamped to 90.
    if (v > 180.0) v -= 360.0;
    return std::clamp(v, -90.0, 90.0);
}

void ChartScrollHorizontal(CCorVel* engine, const CString& coordinate, int code, int position,
                           const ChartScrollSteps& steps)
{
    // Leaving before the first statement means that an end message does not switch tracking off.
    if (!engine || code == kScrollEnd || code < 0 || code > kScrollEnd) return;
    engine->Doit("View.Center.Track = FALSE");
    CString statement;
    if (Is(coordinate, "Horizon")) {
        double x = Number(engine, "? View.Center.Position.Azimuth") + Step(code, steps, steps.hPage);
        if (IsThumb(code)) {
            // Undoes the shift made in ChartScrollbarPos: position 19 gives -160 and then azimuth
            // 200.
            x = position - 180 + 1;
            if (x <= 0) x += 360;
        }
        statement.Format("View.Center = Hrz(%f, *)", ChartNormalizeLongitude(x));
    } else {
        const char* query = nullptr;
        const char* format = nullptr;
        double scale = 1.0;
        if (Is(coordinate, "EquatorialDateMean")) {
            query = "? View.Center.Position.EQT_DATE.RA";
            format = "View.Center = EQT_DATE(%f, *)";
            scale = 15.0;
        } else if (Is(coordinate, "Ecliptic")) {
            query = "? View.Center.Position.Lambda";
            format = "View.Center = Ecl(%f, *)";
        } else if (Is(coordinate, "Galactic")) {
            query = "? View.Center.Position.Longitude";
            format = "View.Center = Gal(%f, *)";
        }
        // The longitude grows to the left.
        double x = query ? scale * Number(engine, query) : 0.0;
        // A step to the right lowers the longitude: from 5 with a step of 12 it becomes -7, which
        // is normalized to 353.
        x -= Step(code, steps, steps.hPage);
        // The bar holds 360 minus the longitude, so the negated position is the same angle after
        // normalizing: 270 gives -270 and then 90, which the scale turns into 6 hours.
        if (IsThumb(code)) x = -position;
        if (format) statement.Format(format, ChartNormalizeLongitude(x) / scale);
    }
    engine->Doit(statement + "; Show Velar");
}

void ChartScrollVertical(CCorVel* engine, const CString& coordinate, int code, int position,
                         const ChartScrollSteps& steps)
{
    if (!engine || code == kScrollEnd || code < 0 || code > kScrollEnd) return;
    engine->Doit("View.Center.Track = FALSE");
    CString statement;
    // Line up (code 0) raises the centre.
    const double step = -Step(code, steps, steps.vPage);
    if (Is(coordinate, "Horizon")) {
        // Refraction is switched off before the altitude is read, so that the value read and the
        // value set are on the same footing. The statement that sets the centre switches it on
        // again, ahead of the redraw, if it was on before.
        const bool refraction = CStkStr(engine->Doit("? View.AtmosphericRefraction")).IsTrue() != 0;
        if (refraction) engine->Doit("View.AtmosphericRefraction = FALSE");
        double y = Number(engine, "? View.Center.Position.Altitude") + step;
        if (IsThumb(code)) y = 90 - position;
        y = ChartNormalizeLatitude(y);
        // The centre is kept between the horizon and the zenith, in line with the 0 to 90 range of
        // the bar.
        if (y <= 0) y = 0.0;
        if (y >= 90) y = 90.0;
        statement.Format(refraction ? "View.Center = Hrz(*, %f); View.AtmosphericRefraction = TRUE"
                                    : "View.Center = Hrz(*, %f)",
                         y);
    } else {
        const char* query = "? ";
        const char* format = nullptr;
        if (Is(coordinate, "EquatorialDateMean")) {
            query = "? View.Center.Position.EQT_DATE.Dec";
            format = "View.Center = EQT_DATE(*, %f)";
        } else if (Is(coordinate, "Ecliptic")) {
            query = "? View.Center.Position.Beta";
            format = "View.Center = Ecl(*, %f)";
        } else if (Is(coordinate, "Galactic")) {
            query = "? View.Center.Position.Latitude";
            format = "View.Center = Gal(*, %f)";
        }
        double y = Number(engine, query) + step;
        // The position is the negated latitude, so the sign is turned back.
        if (IsThumb(code)) y = -position;
        if (format) statement.Format(format, ChartNormalizeLatitude(y));
    }
    engine->Doit(statement + "; Show Velar");
}
