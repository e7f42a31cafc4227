// A generated table of raw nights for the image matching: each entry a reference frame and a frame of
// the same field as a camera gives them before any calibration, drawn from a seed over the whole class
// of what raw frames hold and what observers stack:
//   - star fields: hot pixels (0 - 1 % of the chip, 300 - 20,000 ADU) and their clusters of 1 x 1 up to
//     3 x 3, bad columns and rows, 0 - 300 cosmic-ray hits a frame, fields of faint stars only (some
//     undersampled), gradients and amplifier glow, saturated stars, frames turned by up to half a
//     degree, undersampled stars (FWHM 1.2 - 1.5 px), a faint extended object with few stars;
//   - the Moon's limb crossing the frame (a disk of radius 1,500 - 2,500 px, its maria and craters), a
//     planet (a limb-darkened banded disk of radius 15 - 60 px), a nebula without stars (elongated glows
//     of 150 - 3,000 ADU), one bright star with its bloom column and 5 - 15 faint ones;
//   - chips with a dense pattern: 0 - 10 % of their pixels hot in clusters of 1 x 1 up to 3 x 3 of
//     383 - 19,500 ADU, below and above the stars' brightness;
//   - a satellite's or an aircraft's trail of 3,600 - 12,000 ADU across the reference; clouds (half the
//     frame's light 2 mag fainter) on a frame within 1.5 px of the reference;
// the frame 0 - 30 px off in every direction, whole and fractional, matched with "MaxGap" 0 - 3000 from
// the guess (0, 0); chips of 256 - 512 px a side, some of 1024 x 1024. The kinds come in a fixed turn
// (Scene), so that every stretch of kSceneTurn nights holds each of them.
//
// The rules every entry's match keeps (Judge): a frame is never placed more than 0.15 px from its truth
// (0.25 px where the seeing's FWHM is below 1.5 px); a frame beyond the reach (MaxGap / 2 either way) and
// the ring of one pixel beyond it is left out; a frame left out within the reach is not named as lying
// beyond it; within the reach, on a chip whose hot pixels cover at most 1 %, a frame is placed when its
// overlap holds at least 20 stars peaking above 10 times the noise (in both pictures: trails and clouds
// included), and a frame of the Moon, a planet or a nebula that is a shifted copy of the reference with its
// own noise (not turned, no clouds, no amplifier glow) is placed. Above 1 % it is placed at its truth or
// left out.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "CounterRandom.h"
#include "RawSky.h"

namespace rawnights {

// The nights bench_stack runs; the table test runs the first of them.
constexpr int kTableSize = 1000;

enum class Scene { kStars, kFaintStars, kMoon, kPlanet, kNebula, kBrightStar, kDensePattern, kTrail, kClouds };
// The kinds in turn: night i is of kind kSceneTurn[i % kSceneTurns].
constexpr int kSceneTurns = 20;
constexpr Scene kSceneTurn[kSceneTurns] = {
    Scene::kStars,  Scene::kMoon,       Scene::kDensePattern, Scene::kPlanet, Scene::kStars,
    Scene::kNebula, Scene::kTrail,      Scene::kFaintStars,   Scene::kStars,  Scene::kDensePattern,
    Scene::kMoon,   Scene::kBrightStar, Scene::kClouds,       Scene::kStars,  Scene::kPlanet,
    Scene::kNebula, Scene::kDensePattern, Scene::kStars,      Scene::kTrail,  Scene::kClouds};

inline const char* SceneName(Scene s)
{
    switch (s) {
    case Scene::kStars: return "stars";
    case Scene::kFaintStars: return "faint stars";
    case Scene::kMoon: return "Moon";
    case Scene::kPlanet: return "planet";
    case Scene::kNebula: return "nebula";
    case Scene::kBrightStar: return "one bright star";
    case Scene::kDensePattern: return "dense pattern";
    case Scene::kTrail: return "trail";
    case Scene::kClouds: return "clouds";
    }
    return "";
}

// A hot cover up to this part of the chip: frames the rules require placed.
constexpr double kSparseCover = 0.01;
// The light of a Moon, planet or nebula frame places it where no estimate of its shift can be off by
// more than this (one standard error, pixels): a fifteenth of the placement's tolerance.
constexpr double kPlacingLight = 0.01;

struct Night {
    Scene scene = Scene::kStars;
    RawSky sky;                  // the frame's (the reference is made of it unturned, without its clouds)
    RawSky::Trail referenceTrail;  // a trail across the reference alone
    double dx = 0, dy = 0;       // the frame's truth: its centre lies at (dx, dy) on the reference
    int maxGap = 10;
    double hotCover = 0.0;       // the part of the chip's pixels that are hot
    std::string what;            // the entry in words

    // The reference (made with (0, 0), unturned, its trail, no clouds) and the frame.
    CVelImage Reference() const
    {
        RawSky plain = sky;
        plain.rotation = 0.0;
        plain.cloudTransmission = 1.0;
        plain.cloudGlow = 0.0;
        plain.trail = referenceTrail;
        return plain.Image(0.0, 0.0, 1);
    }
    CVelImage Frame() const { return sky.Image(dx, dy, 2); }

    // Stars peaking above 10 times the noise in both pictures (the frame's through its clouds) that lie on
    // both, away from their edges.
    int BrightStarsShared() const
    {
        int n = 0;
        for (const RawSky::Star& s : sky.Stars()) {
            double fx = 0.0, fy = 0.0;
            sky.OnFrame(s.x, s.y, dx, dy, fx, fy);
            if (s.peak * std::min(1.0, sky.Transmission(fx, fy)) <= 10.0 * sky.noise) continue;
            const auto inside = [&](double x, double y) { return x >= 3 && y >= 3 && x <= sky.width - 4 && y <= sky.height - 4; };
            if (inside(s.x, s.y) && inside(fx, fy)) ++n;
        }
        return n;
    }
    // The frame is the reference's light shifted, with its own noise and the same chip pattern (no turn,
    // no clouds, no glow the chip adds).
    bool ShiftedCopy() const
    {
        return sky.rotation == 0.0 && !(sky.cloudTransmission < 1.0) && !(sky.glowLevel > 0.0) && !(sky.trail.level > 0.0) &&
               !(referenceTrail.level > 0.0);
    }
    bool Extended() const { return scene == Scene::kMoon || scene == Scene::kPlanet || scene == Scene::kNebula; }
    // How closely the reference's light (known here without its noise) can place a frame that is its
    // shifted copy: the standard error of a shift in its least certain direction that no estimate beats
    // (the Cramer-Rao bound: the light's slopes against the noise both pictures have, the sky's and the
    // light's own photons').
    double LightPrecision() const
    {
        const std::vector<double> light = sky.ObjectLight(0.0, 0.0);
        const int w = sky.width, h = sky.height;
        double xx = 0.0, xy = 0.0, yy = 0.0;
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x) {
                const size_t k = static_cast<size_t>(y) * w + x;
                const double gx = 0.5 * (light[k + 1] - light[k - 1]), gy = 0.5 * (light[k + w] - light[k - w]);
                const double variance = 2.0 * (sky.noise * sky.noise + light[k]);
                xx += gx * gx / variance;
                xy += gx * gy / variance;
                yy += gy * gy / variance;
            }
        const double det = xx * yy - xy * xy;
        if (!(det > 0.0)) return 1e9;
        // (the inverse's larger eigenvalue)
        const double half = 0.5 * (xx + yy) / det, apart = std::sqrt(0.25 * (xx - yy) * (xx - yy) + xy * xy) / det;
        return std::sqrt(half + apart);
    }
    bool WithinReach() const { return std::max(std::fabs(dx), std::fabs(dy)) <= maxGap / 2; }
    // Whether the rules require the frame placed.
    bool MustPlace() const
    {
        return WithinReach() && hotCover <= kSparseCover &&
               (BrightStarsShared() >= 20 || (Extended() && ShiftedCopy() && LightPrecision() <= kPlacingLight));
    }
    double Tolerance() const { return sky.starSigma * 2.3548 < 1.5 ? 0.25 : 0.15; }
};

inline Night Make(int index)
{
    counterrandom::Random r{counterrandom::Mix(0x101000ull + static_cast<unsigned>(index))};
    const auto pick = [&](double a, double b) { return a + (b - a) * r.Next(); };
    const auto chance = [&](double p) { return r.Next() < p; };
    const auto logPick = [&](double a, double b) { return a * std::pow(b / a, r.Next()); };
    Night n;
    n.scene = kSceneTurn[index % kSceneTurns];
    RawSky& s = n.sky;
    s.width = 256 + 64 * static_cast<int>(r.Next() * 5);
    s.height = 256 + 64 * static_cast<int>(r.Next() * 5);
    s.field = 1000u + static_cast<unsigned>(index);
    const double area = static_cast<double>(s.width) * s.height;
    s.stars = std::max(30, static_cast<int>(pick(300.0, 1200.0) * area / 1e6));
    s.saturated = chance(0.3) ? 1 + static_cast<int>(r.Next() * 4) : 0;
    char text[200];
    std::snprintf(text, sizeof text, "#%d %s, %dx%d", index, SceneName(n.scene), s.width, s.height);
    n.what = text;
    // the chip's pattern
    if (chance(0.5)) {
        s.hotPixels = static_cast<int>(pick(0.0, 0.01) * area);
        s.hotLevel = logPick(300.0, 20000.0);
        std::snprintf(text, sizeof text, ", %d hot pixels of %.0f", s.hotPixels, s.hotLevel);
        n.what += text;
    }
    if (n.scene == Scene::kDensePattern) {
        // (clusters of 1 - 3 x 1 - 3 pixels, 4 on average, each of its own level)
        const double cover = pick(0.0, 0.1);
        s.hotClusters = static_cast<int>(cover * area / 4.0);
        s.clusterSide = 3;
        s.clusterLevelLow = logPick(383.0, 19500.0);
        s.clusterLevel = std::min(19500.0, s.clusterLevelLow * logPick(1.0, 10.0));
        std::snprintf(text, sizeof text, ", %d clusters up to 3x3 of %.0f - %.0f", s.hotClusters, s.clusterLevelLow,
                      s.clusterLevel);
        n.what += text;
    } else if (chance(0.4)) {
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
    const bool faint = n.scene == Scene::kFaintStars || (n.scene == Scene::kStars && chance(0.2));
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
    const bool undersampled = chance(faint ? 0.4 : 0.2);
    s.starSigma = (undersampled ? pick(1.2, 1.5) : pick(1.8, 4.0)) / 2.3548;
    std::snprintf(text, sizeof text, ", FWHM %.2f", s.starSigma * 2.3548);
    n.what += text;
    if (chance(0.2) && !n.Extended()) {
        s.rotation = pick(-0.5, 0.5);
        std::snprintf(text, sizeof text, ", turned %.2f deg", s.rotation);
        n.what += text;
    } else if (chance(0.15) && n.Extended()) {
        s.rotation = pick(-0.5, 0.5);
        std::snprintf(text, sizeof text, ", turned %.2f deg", s.rotation);
        n.what += text;
    }
    switch (n.scene) {
    case Scene::kStars:
        if (chance(0.1)) {
            s.nebulaLevel = pick(500.0, 5000.0);
            s.nebulaSigma = pick(20.0, 60.0);
            s.stars = 5 + static_cast<int>(r.Next() * 15);
            n.what += ", an extended object with few stars";
        }
        break;
    case Scene::kMoon: {
        s.moonRadius = pick(1500.0, 2500.0);
        s.moonLevel = pick(3000.0, 30000.0);
        // (the limb within a third of the chip of its centre, at any angle)
        const double angle = pick(0.0, 2.0 * M_PI), across = pick(-0.3, 0.3) * std::min(s.width, s.height);
        s.moonX = s.width / 2.0 + (s.moonRadius + across) * std::cos(angle);
        s.moonY = s.height / 2.0 + (s.moonRadius + across) * std::sin(angle);
        s.stars = static_cast<int>(r.Next() * 4);
        s.saturated = 0;
        std::snprintf(text, sizeof text, ", the Moon's limb (radius %.0f, %.0f ADU) %.0f px off the centre", s.moonRadius,
                      s.moonLevel, across);
        n.what += text;
        break;
    }
    case Scene::kPlanet:
        s.planetRadius = pick(15.0, 60.0);
        s.planetLevel = pick(2000.0, 30000.0);
        s.planetLimb = pick(0.3, 0.8);
        s.planetBands = 2 + static_cast<int>(r.Next() * 7);
        s.planetBandDepth = pick(0.05, 0.3);
        s.planetTilt = pick(-30.0, 30.0);
        s.planetX = s.width / 2.0 + pick(-0.2, 0.2) * s.width;
        s.planetY = s.height / 2.0 + pick(-0.2, 0.2) * s.height;
        s.stars = static_cast<int>(r.Next() * 5);
        s.saturated = 0;
        std::snprintf(text, sizeof text, ", a planet (radius %.0f, %.0f ADU, %d bands)", s.planetRadius, s.planetLevel,
                      s.planetBands);
        n.what += text;
        break;
    case Scene::kNebula: {
        const int glows = 6 + static_cast<int>(r.Next() * 11);
        for (int i = 0; i < glows; ++i) {
            RawSky::Glow g{};
            g.x = pick(-0.1, 1.1) * s.width;
            g.y = pick(-0.1, 1.1) * s.height;
            g.level = logPick(150.0, 3000.0);
            g.minor = logPick(1.2, 12.0);
            g.major = g.minor * pick(1.5, 6.0);
            g.angle = pick(0.0, M_PI);
            s.glows.push_back(g);
        }
        s.stars = 0;
        s.saturated = 0;
        std::snprintf(text, sizeof text, ", a nebula of %d glows", glows);
        n.what += text;
        break;
    }
    case Scene::kBrightStar:
        s.stars = 6 + static_cast<int>(r.Next() * 11);
        s.saturated = 1;
        s.saturatedPeak = logPick(1e5, 2e6);
        s.bloomLength = pick(10.0, 150.0);
        s.leadX = pick(0.2, 0.8) * s.width;
        s.leadY = pick(0.2, 0.8) * s.height;
        s.faintest = 40.0;
        s.brightest = 400.0;
        std::snprintf(text, sizeof text, ", one bright star blooming %.0f px and %d faint ones", s.bloomLength, s.stars - 1);
        n.what += text;
        break;
    case Scene::kTrail:
        n.referenceTrail.level = pick(3600.0, 12000.0);
        n.referenceTrail.angle = pick(0.0, 180.0);
        n.referenceTrail.offset = pick(-0.4, 0.4) * std::min(s.width, s.height);
        n.referenceTrail.sigma = pick(0.7, 2.0);
        std::snprintf(text, sizeof text, ", a trail of %.0f at %.0f deg across the reference", n.referenceTrail.level,
                      n.referenceTrail.angle);
        n.what += text;
        break;
    case Scene::kClouds:
        s.cloudTransmission = std::pow(10.0, -0.4 * 2.0);
        s.cloudAngle = pick(0.0, 360.0);
        s.cloudOffset = pick(-0.1, 0.1) * std::min(s.width, s.height);
        s.cloudEdge = pick(5.0, 60.0);
        s.cloudGlow = pick(0.0, 300.0);
        n.what += ", clouds over half the frame";
        break;
    default: break;
    }
    n.maxGap = chance(0.85) ? static_cast<int>(r.Next() * 51) : static_cast<int>(logPick(51.0, 3001.0));
    const int half = n.maxGap / 2;
    const double u = r.Next();
    if (n.scene == Scene::kClouds) {  // near the reference
        n.dx = pick(-1.5, 1.5);
        n.dy = pick(-1.5, 1.5);
    } else if (u < 0.5) {  // within the reach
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
    if (chance(0.08) && s.nebulaLevel == 0.0 && n.scene != Scene::kPlanet && n.scene != Scene::kBrightStar) {
        const double grown = 1024.0 * 1024.0 / area;
        const double scaleX = 1024.0 / s.width, scaleY = 1024.0 / s.height;
        s.width = s.height = 1024;
        if (n.scene != Scene::kMoon) s.stars = static_cast<int>(s.stars * grown);
        s.hotPixels = static_cast<int>(s.hotPixels * grown);
        s.hotClusters = static_cast<int>(s.hotClusters * grown);
        for (RawSky::Glow& g : s.glows) {
            g.x *= scaleX;
            g.y *= scaleY;
        }
        // (the Moon's limb as far from the new chip's centre)
        s.moonX += 512.0 - 512.0 / scaleX;
        s.moonY += 512.0 - 512.0 / scaleY;
        n.what += ", on a 1024 x 1024 chip";
    }
    n.hotCover = s.HotCover();
    std::snprintf(text, sizeof text, "; hot cover %.2f %%; at (%.2f, %.2f), MaxGap %d", 100.0 * n.hotCover, n.dx, n.dy,
                  n.maxGap);
    n.what += text;
    return n;
}

enum class Verdict { kKept, kMisplaced, kLeftOutWithinReach, kNamedBeyondWithinReach };

// Whether a match of the night (placed at (x, y) or not; namedBeyond: left out as lying beyond the reach)
// keeps the rules.
inline Verdict Judge(const Night& n, bool placed, double x, double y, bool namedBeyond = false)
{
    const int half = n.maxGap / 2;
    if (placed) {
        // (a frame placed beyond the reach and its ring is misplaced too: its truth lies further)
        if (std::hypot(x - n.dx, y - n.dy) > n.Tolerance() || std::max(std::fabs(x), std::fabs(y)) > half + 1.0)
            return Verdict::kMisplaced;
        return Verdict::kKept;
    }
    if (n.MustPlace()) return Verdict::kLeftOutWithinReach;
    if (n.WithinReach() && namedBeyond) return Verdict::kNamedBeyondWithinReach;
    return Verdict::kKept;
}

}  // namespace rawnights
