// Raw frames of one star field as a cooled camera delivers them before any calibration: a sky with a
// gradient, stars of a few pixels' width (one of them saturated at 65535), photon and read noise,
// whole ADU, and the chip's own pattern, the same in every frame at the same chip places: hot pixels,
// optionally a bad column and the glow of the amplifier in a corner.
//
// Frame pixel (x, y) shows the sky at (x + dx, y + dy): a frame made with (dx, dy) lies at (dx, dy) on the
// one made with (0, 0).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CounterRandom.h"
#include "VelImage.h"

class RawSky {
public:
    int width = 1024, height = 1024;
    int stars = 400;
    double starSigma = 1.2;  // FWHM 2.8 px
    double faintest = 40.0, brightest = 2000.0;  // peaks above the sky, ADU
    int saturated = 1;                           // stars whose cores are cut at 65535
    double saturatedPeak = 70000.0;
    double noise = 20.0;     // the sky's; the stars' own photon noise comes on top
    double sky = 1000.0;
    unsigned field = 1;      // where the stars lie and how bright they are
    // The chip's pattern: hotPixels hot pixels hotLevel ADU above the sky, a column badColumnLevel ADU
    // above (none at 0) and a glow of glowLevel ADU at the corner (0, 0) falling off over glowReach pixels.
    int hotPixels = 0;
    double hotLevel = 2000.0;
    int badColumn = -1;
    double badColumnLevel = 0.0;
    double glowLevel = 0.0, glowReach = 120.0;

    // The frame's samples, row after row; seed makes its own noise.
    std::vector<float> Frame(double dx, double dy, unsigned seed) const
    {
        std::vector<double> light(static_cast<size_t>(width) * height, 0.0);
        Random place{Mix(field * 7919u + 17u)};
        constexpr int kBox = 8;
        for (int i = 0; i < stars; ++i) {
            // over a field wider than the frame, so moved frames keep as many stars
            const double sx = -40.0 + place.Next() * (width + 80.0), sy = -40.0 + place.Next() * (height + 80.0);
            // faintest .. brightest, evenly in magnitude; the first few far beyond the chip's range
            const double peak = i < saturated ? saturatedPeak : faintest * std::pow(brightest / faintest, place.Next());
            const double cx = sx - dx, cy = sy - dy;
            const int x0 = static_cast<int>(std::floor(cx)), y0 = static_cast<int>(std::floor(cy));
            for (int y = std::max(y0 - kBox, 0); y <= std::min(y0 + kBox, height - 1); ++y)
                for (int x = std::max(x0 - kBox, 0); x <= std::min(x0 + kBox, width - 1); ++x) {
                    const double rx = x - cx, ry = y - cy;
                    light[static_cast<size_t>(y) * width + x] +=
                        peak * std::exp(-(rx * rx + ry * ry) / (2.0 * starSigma * starSigma));
                }
        }
        std::vector<float> frame(light.size());
        Random random{Mix(seed * 104729u + 3u)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t k = static_cast<size_t>(y) * width + x;
                const double signal = sky + 0.05 * (x + dx) + 0.03 * (y + dy) + light[k];
                const double value = signal + noise * random.Normal() + std::sqrt(light[k]) * random.Normal() +
                                     Pattern(x, y);
                frame[k] = static_cast<float>(std::clamp(std::round(value), 0.0, 65535.0));
            }
        return frame;
    }

    // The frame as a 32-bit image, one plane.
    CVelImage Image(double dx, double dy, unsigned seed) const
    {
        const std::vector<float> samples = Frame(dx, dy, seed);
        CVelImage frame(-32, width, height, 1, 1.0, 0.0, 1, nullptr, nullptr);
        for (int y = 0; y < height; ++y)
            std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(y) * width, width, frame.GetRowAdr(y, 0));
        return frame;
    }

    // The chip's own pattern at (x, y), ADU.
    double Pattern(int x, int y) const
    {
        double value = 0.0;
        if (glowLevel > 0.0) value += glowLevel * std::exp(-std::hypot(x, y) / glowReach);
        if (x == badColumn) value += badColumnLevel;
        if (IsHot(x, y)) value += hotLevel;
        return value;
    }

    bool IsHot(int x, int y) const
    {
        if (hotPixels <= 0) return false;
        // hotPixels places out of width x height, the same for every frame of the chip
        const std::uint64_t k = static_cast<std::uint64_t>(y) * width + x;
        const std::uint64_t all = static_cast<std::uint64_t>(width) * height;
        return Mix(k + 0x5eedull) % all < static_cast<std::uint64_t>(hotPixels);
    }

private:
    using Random = counterrandom::Random;
    static std::uint64_t Mix(std::uint64_t x) { return counterrandom::Mix(x); }
};
