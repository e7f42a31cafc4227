// Raw frames of one star field as a cooled camera delivers them before any calibration: a sky with a
// gradient, stars of a few pixels' width (one of them saturated at 65535), photon and read noise,
// whole ADU, and the chip's own pattern, the same in every frame at the same chip places: hot pixels and
// their small clusters, optionally a bad column and a bad row and the glow of the amplifier in a corner.
// Optionally also what differs in every frame (cosmic-ray hits), a faint extended object in the field and
// a frame turned about its centre.
//
// Frame pixel (x, y) shows the sky at (x + dx, y + dy) (turned by rotation degrees about the frame's
// centre first): a frame made with (dx, dy) lies at (dx, dy) on the one made with (0, 0).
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
    // hotClusters clusters of 1 x 1 up to clusterSide x clusterSide pixels, each pixel 0.6 - 1 x clusterLevel
    // ADU above the sky; a row badRowLevel ADU above (none at 0).
    int hotClusters = 0, clusterSide = 3;
    double clusterLevel = 1500.0;
    int badRow = -1;
    double badRowLevel = 0.0;
    // cosmicHits hits in each frame, each 1 - 3 pixels of cosmicLow .. cosmicHigh ADU.
    int cosmicHits = 0;
    double cosmicLow = 300.0, cosmicHigh = 20000.0;
    double gradientX = 0.05, gradientY = 0.03;  // ADU per pixel of the sky
    // An extended object nebulaLevel ADU high at the field's centre, nebulaSigma pixels wide.
    double nebulaLevel = 0.0, nebulaSigma = 60.0;
    double rotation = 0.0;  // degrees, about the frame's centre

    struct Star {
        double x, y;  // on the sky (the frame made with (0, 0))
        double peak;  // ADU above the sky
    };
    // The field's stars.
    std::vector<Star> Stars() const
    {
        std::vector<Star> all;
        Random place{Mix(field * 7919u + 17u)};
        for (int i = 0; i < stars; ++i) {
            // over a field wider than the frame, so moved frames keep as many stars
            const double sx = -40.0 + place.Next() * (width + 80.0), sy = -40.0 + place.Next() * (height + 80.0);
            // faintest .. brightest, evenly in magnitude; the first few far beyond the chip's range
            const double peak = i < saturated ? saturatedPeak : faintest * std::pow(brightest / faintest, place.Next());
            all.push_back({sx, sy, peak});
        }
        return all;
    }
    // Where the sky point (sx, sy) lies on the frame made with (dx, dy).
    void OnFrame(double sx, double sy, double dx, double dy, double& fx, double& fy) const
    {
        const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
        const double a = rotation * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
        const double ux = sx - dx - cx, uy = sy - dy - cy;
        fx = cx + c * ux + s * uy;
        fy = cy - s * ux + c * uy;
    }
    // The sky point that frame pixel (fx, fy) of the frame made with (dx, dy) shows.
    void OnSky(double fx, double fy, double dx, double dy, double& sx, double& sy) const
    {
        const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
        const double a = rotation * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
        const double ux = fx - cx, uy = fy - cy;
        sx = cx + c * ux - s * uy + dx;
        sy = cy + s * ux + c * uy + dy;
    }

    // The frame's samples, row after row; seed makes its own noise.
    std::vector<float> Frame(double dx, double dy, unsigned seed) const
    {
        std::vector<double> light(static_cast<size_t>(width) * height, 0.0);
        constexpr int kBox = 8;
        for (const Star& star : Stars()) {
            double cx = 0.0, cy = 0.0;
            OnFrame(star.x, star.y, dx, dy, cx, cy);
            const int x0 = static_cast<int>(std::floor(cx)), y0 = static_cast<int>(std::floor(cy));
            for (int y = std::max(y0 - kBox, 0); y <= std::min(y0 + kBox, height - 1); ++y)
                for (int x = std::max(x0 - kBox, 0); x <= std::min(x0 + kBox, width - 1); ++x) {
                    const double rx = x - cx, ry = y - cy;
                    light[static_cast<size_t>(y) * width + x] +=
                        star.peak * std::exp(-(rx * rx + ry * ry) / (2.0 * starSigma * starSigma));
                }
        }
        const std::vector<double> pattern = ChipPattern();
        std::vector<double> hits(light.size(), 0.0);
        Random cosmic{Mix(seed * 48271u + 11u)};
        for (int i = 0; i < cosmicHits; ++i) {
            const int x = static_cast<int>(cosmic.Next() * width), y = static_cast<int>(cosmic.Next() * height);
            const double level = cosmicLow * std::pow(cosmicHigh / cosmicLow, cosmic.Next());
            const int shape = static_cast<int>(cosmic.Next() * 5);  // a pixel, two across, two down, 2 x 2, a short track
            const int cells[5][4][2] = {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {1, 0}, {1, 0}, {1, 0}},
                                        {{0, 0}, {0, 1}, {0, 1}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
                                        {{0, 0}, {1, 1}, {2, 1}, {2, 1}}};
            for (int k = 0; k < 4; ++k) {
                const int hx = x + cells[shape][k][0], hy = y + cells[shape][k][1];
                if (hx < width && hy < height && (k == 0 || cells[shape][k][0] != cells[shape][k - 1][0] ||
                                                  cells[shape][k][1] != cells[shape][k - 1][1]))
                    hits[static_cast<size_t>(hy) * width + hx] += level * (0.6 + 0.4 * cosmic.Next());
            }
        }
        std::vector<float> frame(light.size());
        Random random{Mix(seed * 104729u + 3u)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t k = static_cast<size_t>(y) * width + x;
                double sx = x + dx, sy = y + dy;
                if (rotation != 0.0 || nebulaLevel > 0.0) OnSky(x, y, dx, dy, sx, sy);
                double signal = sky + gradientX * sx + gradientY * sy + light[k];
                if (nebulaLevel > 0.0) {
                    const double nx = sx - width / 2.0, ny = sy - height / 2.0;
                    signal += nebulaLevel * std::exp(-(nx * nx + 0.5 * ny * ny) / (2.0 * nebulaSigma * nebulaSigma));
                }
                const double value = signal + noise * random.Normal() + std::sqrt(light[k]) * random.Normal() +
                                     pattern[k] + hits[k];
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
        if (y == badRow) value += badRowLevel;
        if (IsHot(x, y)) value += hotLevel;
        return value;
    }

    // The pattern of every pixel, row after row, clusters included.
    std::vector<double> ChipPattern() const
    {
        std::vector<double> pattern(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pattern[static_cast<size_t>(y) * width + x] = Pattern(x, y);
        Random chip{Mix(0xc1u + 31u * static_cast<unsigned>(hotClusters))};
        for (int i = 0; i < hotClusters; ++i) {
            const int x0 = static_cast<int>(chip.Next() * width), y0 = static_cast<int>(chip.Next() * height);
            const int w = 1 + static_cast<int>(chip.Next() * clusterSide), h = 1 + static_cast<int>(chip.Next() * clusterSide);
            for (int y = y0; y < std::min(y0 + h, height); ++y)
                for (int x = x0; x < std::min(x0 + w, width); ++x)
                    pattern[static_cast<size_t>(y) * width + x] += clusterLevel * (0.6 + 0.4 * chip.Next());
        }
        return pattern;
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
