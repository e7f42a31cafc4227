// A generated table of raw nights for the image matching: each entry a reference frame and a frame of
// the same field as a camera gives them before any calibration, drawn from a seed over the whole class
// of what raw frames hold: hot pixels (0 - 1 % of the chip, 300 - 20,000 ADU) and their clusters of 1 x 1
// up to 3 x 3, bad columns and rows, 0 - 300 cosmic-ray hits a frame, fields of faint stars only,
// gradients and amplifier glow, saturated stars, frames turned by up to half a degree, undersampled stars
// (FWHM 1.2 - 1.5 px, of the ordinary brightness), an extended object with few stars; the frame 0 - 30 px off in every direction,
// whole and fractional, matched with "MaxGap" 0 - 50 from the guess (0, 0); chips of 256 - 512 px a
// side, some of 1024 x 1024.
//
// The rules every entry's match keeps (Judge): a frame is never placed more than 0.15 px from its truth
// (0.25 px where the stars are undersampled); a frame beyond the reach (MaxGap / 2 either way) and the
// ring of one pixel beyond it is left out; a frame within the reach whose overlap holds at least 20 stars
// peaking above 10 times the noise is placed.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "CounterRandom.h"
#include "RawSky.h"

namespace rawnights {

constexpr int kTableSize = 400;

struct Night {
    RawSky sky;           // the frame's (the reference is made of it unturned)
    double dx = 0, dy = 0;  // the frame's truth: its centre lies at (dx, dy) on the reference
    int maxGap = 10;
    bool undersampled = false;
    std::string what;     // the entry in words

    // The reference (made with (0, 0), unturned) and the frame.
    CVelImage Reference() const
    {
        RawSky plain = sky;
        plain.rotation = 0.0;
        return plain.Image(0.0, 0.0, 1);
    }
    CVelImage Frame() const { return sky.Image(dx, dy, 2); }

    // Stars peaking above 10 times the noise that lie on both pictures, away from their edges.
    int BrightStarsShared() const
    {
        int n = 0;
        for (const RawSky::Star& s : sky.Stars()) {
            if (s.peak <= 10.0 * sky.noise) continue;
            double fx = 0.0, fy = 0.0;
            sky.OnFrame(s.x, s.y, dx, dy, fx, fy);
            const auto inside = [&](double x, double y) { return x >= 3 && y >= 3 && x <= sky.width - 4 && y <= sky.height - 4; };
            if (inside(s.x, s.y) && inside(fx, fy)) ++n;
        }
        return n;
    }
    double Tolerance() const { return undersampled ? 0.25 : 0.15; }
};

inline Night Make(int index)
{
    counterrandom::Random r{counterrandom::Mix(0x92000ull + static_cast<unsigned>(index))};
    const auto pick = [&](double a, double b) { return a + (b - a) * r.Next(); };
    const auto chance = [&](double p) { return r.Next() < p; };
    const auto logPick = [&](double a, double b) { return a * std::pow(b / a, r.Next()); };
    Night n;
    RawSky& s = n.sky;
    s.width = 256 + 64 * static_cast<int>(r.Next() * 5);
    s.height = 256 + 64 * static_cast<int>(r.Next() * 5);
    s.field = 1000u + static_cast<unsigned>(index);
    const double area = static_cast<double>(s.width) * s.height;
    s.stars = std::max(30, static_cast<int>(pick(300.0, 1200.0) * area / 1e6));
    s.saturated = chance(0.3) ? 1 + static_cast<int>(r.Next() * 4) : 0;
    char text[160];
    std::snprintf(text, sizeof text, "#%d %dx%d %d stars", index, s.width, s.height, s.stars);
    n.what = text;
    if (chance(0.5)) {
        s.hotPixels = static_cast<int>(pick(0.0, 0.01) * area);
        s.hotLevel = logPick(300.0, 20000.0);
        std::snprintf(text, sizeof text, ", %d hot pixels of %.0f", s.hotPixels, s.hotLevel);
        n.what += text;
    }
    if (chance(0.4)) {
        s.hotClusters = static_cast<int>(pick(5.0, 0.001 * area));
        s.clusterSide = 1 + static_cast<int>(r.Next() * 3);
        s.clusterLevel = logPick(300.0, 20000.0);
        std::snprintf(text, sizeof text, ", %d clusters up to %dx%d of %.0f", s.hotClusters, s.clusterSide,
                      s.clusterSide, s.clusterLevel);
        n.what += text;
    }
    if (chance(0.3)) {
        s.badColumn = static_cast<int>(r.Next() * s.width);
        s.badColumnLevel = pick(100.0, 3000.0);
        n.what += ", a bad column";
    }
    if (chance(0.3)) {
        s.badRow = static_cast<int>(r.Next() * s.height);
        s.badRowLevel = pick(100.0, 3000.0);
        n.what += ", a bad row";
    }
    if (chance(0.5)) {
        s.cosmicHits = static_cast<int>(r.Next() * 301);
        std::snprintf(text, sizeof text, ", %d cosmic hits", s.cosmicHits);
        n.what += text;
    }
    const bool faint = chance(0.2);
    if (faint) {
        s.faintest = 30.0;
        s.brightest = 300.0;
        s.saturated = 0;
        n.what += ", faint stars only";
    }
    if (chance(0.3)) {
        s.glowLevel = pick(500.0, 5000.0);
        s.gradientX = pick(-0.3, 0.3);
        s.gradientY = pick(-0.3, 0.3);
        n.what += ", glow and a gradient";
    }
    // (a faint star one pixel wide is a hot pixel by its shape: undersampled stars come at the ordinary
    // brightness)
    n.undersampled = chance(0.2) && !faint;
    s.starSigma = (n.undersampled ? pick(1.2, 1.5) : pick(1.8, 4.0)) / 2.3548;
    std::snprintf(text, sizeof text, ", FWHM %.2f", s.starSigma * 2.3548);
    n.what += text;
    if (chance(0.2)) {
        s.rotation = pick(-0.5, 0.5);
        std::snprintf(text, sizeof text, ", turned %.2f deg", s.rotation);
        n.what += text;
    }
    if (chance(0.1)) {
        s.nebulaLevel = pick(500.0, 5000.0);
        s.nebulaSigma = pick(20.0, 60.0);
        s.stars = 5 + static_cast<int>(r.Next() * 15);
        n.what += ", an extended object with few stars";
    }
    n.maxGap = static_cast<int>(r.Next() * 51);
    const int half = n.maxGap / 2;
    const double u = r.Next();
    if (u < 0.5) {  // within the reach
        n.dx = pick(-half, half);
        n.dy = pick(-half, half);
    } else if (u < 0.65) {  // in the ring beyond it
        n.dx = (chance(0.5) ? 1 : -1) * pick(half, half + 1.0);
        n.dy = pick(-half - 1.0, half + 1.0);
        if (chance(0.5)) std::swap(n.dx, n.dy);
    } else {
        n.dx = pick(-30.0, 30.0);
        n.dy = pick(-30.0, 30.0);
    }
    if (chance(0.3)) {
        n.dx = std::round(n.dx);
        n.dy = std::round(n.dy);
    }
    n.dx = std::clamp(n.dx, -30.0, 30.0);
    n.dy = std::clamp(n.dy, -30.0, 30.0);
    // (some on a chip of 1024 x 1024, its field as dense and its pattern as thick, where a turn moves the
    // corners furthest; cosmic hits as many a frame)
    if (chance(0.08) && s.nebulaLevel == 0.0) {
        const double grown = 1024.0 * 1024.0 / area;
        s.width = s.height = 1024;
        s.stars = static_cast<int>(s.stars * grown);
        s.hotPixels = static_cast<int>(s.hotPixels * grown);
        s.hotClusters = static_cast<int>(s.hotClusters * grown);
        n.what += ", on a 1024 x 1024 chip";
    }
    std::snprintf(text, sizeof text, "; at (%.2f, %.2f), MaxGap %d", n.dx, n.dy, n.maxGap);
    n.what += text;
    return n;
}

enum class Verdict { kKept, kMisplaced, kLeftOutWithinReach };

// Whether a match of the night (placed at (x, y) or not) keeps the rules.
inline Verdict Judge(const Night& n, bool placed, double x, double y)
{
    const int half = n.maxGap / 2;
    if (placed) {
        // (a frame placed beyond the reach and its ring is misplaced too: its truth lies further)
        if (std::hypot(x - n.dx, y - n.dy) > n.Tolerance() || std::max(std::fabs(x), std::fabs(y)) > half + 1.0)
            return Verdict::kMisplaced;
        return Verdict::kKept;
    }
    if (std::max(std::fabs(n.dx), std::fabs(n.dy)) <= half && n.BrightStarsShared() >= 20) return Verdict::kLeftOutWithinReach;
    return Verdict::kKept;
}

}  // namespace rawnights
