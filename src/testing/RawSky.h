// Raw frames of one star field as a cooled camera delivers them before any calibration: a sky with a
// gradient, stars of a few pixels' width (one of them saturated at 65535), photon and read noise,
// whole ADU, and the chip's own pattern, the same in every frame at the same chip places: hot pixels and
// their small clusters, optionally a bad column and a bad row and the glow of the amplifier in a corner.
// Optionally also what differs in every frame (cosmic-ray hits, a satellite's or an aircraft's trail,
// clouds), extended light on the sky (a faint object, the Moon's limb with its craters, a planet's banded
// disk, a nebula's glows), saturated stars bleeding along their column, and a frame turned about its
// centre.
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
    // Which chip: 0 is the one every sky of the same size and counts shares (its hot pixels and clusters
    // drawn from those alone, its glow at the corner (0, 0)); another number draws a chip of its own, its
    // pattern independent of theirs (its glow at another corner).
    unsigned chipSeed = 0;
    // cosmicHits hits in each frame, each 1 - 3 pixels of cosmicLow .. cosmicHigh ADU.
    int cosmicHits = 0;
    double cosmicLow = 300.0, cosmicHigh = 20000.0;
    double gradientX = 0.05, gradientY = 0.03;  // ADU per pixel of the sky
    // An extended object nebulaLevel ADU high at the field's centre, nebulaSigma pixels wide.
    double nebulaLevel = 0.0, nebulaSigma = 60.0;
    double rotation = 0.0;  // degrees, about the frame's centre
    // clusterLevelLow: where above 0, each cluster's level lies between it and clusterLevel, evenly in
    // magnitude (its pixels 0.6 - 1 x that), else at clusterLevel.
    double clusterLevelLow = 0.0;
    // The Moon: a disk of moonRadius px (none at 0) centred at (moonX, moonY) on the sky, moonLevel ADU
    // above the sky, with maria and craters of its own (drawn from field); its limb softened by the
    // seeing (starSigma).
    double moonRadius = 0.0, moonX = 0.0, moonY = 0.0, moonLevel = 10000.0;
    // A planet: a disk of planetRadius px (none at 0) centred at (planetX, planetY) on the sky,
    // planetLevel ADU at its centre, darkened toward its limb by planetLimb (the part of the centre's light
    // lost there), crossed by planetBands bands planetBandDepth deep, its axis tilted planetTilt degrees.
    double planetRadius = 0.0, planetX = 0.0, planetY = 0.0, planetLevel = 10000.0, planetLimb = 0.5;
    int planetBands = 0;
    double planetBandDepth = 0.2, planetTilt = 0.0;
    // A nebula's glows: each an elongated gaussian on the sky, level ADU at its centre, its sigmas along
    // and across its axis (px), the axis at angle radians.
    struct Glow {
        double x, y, level, major, minor, angle;
    };
    std::vector<Glow> glows;
    // The first star placed at (leadX, leadY) on the sky where leadX is at least 0.
    double leadX = -1.0, leadY = 0.0;
    // Saturated stars bleed along their column, bloomLength px either way of their core (none at 0).
    double bloomLength = 0.0;
    // A trail across this frame alone (a satellite, an aircraft): level ADU at its middle (none at 0),
    // along the line at angle degrees through the frame's centre moved offset px across it, sigma px wide.
    struct Trail {
        double level = 0.0, angle = 0.0, offset = 0.0, sigma = 1.0;
    };
    Trail trail;
    // Clouds over this frame alone: beyond the line at cloudAngle degrees through the frame's centre moved
    // cloudOffset px across it, the light passes cloudTransmission of itself (1: no clouds), over an edge
    // cloudEdge px wide, and the sky there is cloudGlow ADU brighter.
    double cloudTransmission = 1.0, cloudAngle = 0.0, cloudOffset = 0.0, cloudEdge = 30.0, cloudGlow = 0.0;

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
            double sx = -40.0 + place.Next() * (width + 80.0), sy = -40.0 + place.Next() * (height + 80.0);
            // faintest .. brightest, evenly in magnitude; the first few far beyond the chip's range
            const double peak = i < saturated ? saturatedPeak : faintest * std::pow(brightest / faintest, place.Next());
            if (i == 0 && leadX >= 0.0) {
                sx = leadX;
                sy = leadY;
            }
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

    // The part of this frame's light that passes its clouds at frame pixel (fx, fy) (1 without clouds).
    double Transmission(double fx, double fy) const
    {
        if (!(cloudTransmission < 1.0)) return 1.0;
        const double a = cloudAngle * M_PI / 180.0;
        const double across = -(fx - (width - 1) / 2.0) * std::sin(a) + (fy - (height - 1) / 2.0) * std::cos(a) - cloudOffset;
        const double beyond = 0.5 * std::erfc(-across / std::max(cloudEdge, 1e-3));
        return 1.0 - (1.0 - cloudTransmission) * beyond;
    }

    // A crater of the Moon: its place on the sky, its radius (px), how much darker its floor and brighter
    // its rim are than the plain (parts of the Moon's level).
    struct Crater {
        double x, y, radius, depth, rim;
    };
    // The Moon's craters and maria about the frames of this field (maria: wide dark craters without rims).
    std::vector<Crater> Craters() const
    {
        std::vector<Crater> all;
        if (!(moonRadius > 0.0)) return all;
        Random r{Mix(field * 6151u + 29u)};
        constexpr double kMargin = 120.0;
        const double x0 = -kMargin, y0 = -kMargin, spanX = width + 2 * kMargin, spanY = height + 2 * kMargin;
        for (int i = 0; i < 4; ++i)
            all.push_back({x0 + r.Next() * spanX, y0 + r.Next() * spanY, 80.0 + 320.0 * r.Next(), 0.1 + 0.25 * r.Next(), 0.0});
        // (radii 1.5 - 80 px, the small ones far more common: their number beyond a radius falls as its inverse)
        const int count = static_cast<int>(spanX * spanY * 1.2e-3);
        for (int i = 0; i < count; ++i) {
            const double u = r.Next();
            const double radius = 1.5 / (1.0 - u * (1.0 - 1.5 / 80.0));
            const double cx = x0 + r.Next() * spanX, cy = y0 + r.Next() * spanY;
            const double depth = 0.05 + 0.3 * r.Next(), rim = 0.05 + 0.3 * r.Next();
            if (std::hypot(cx - moonX, cy - moonY) < moonRadius - radius) all.push_back({cx, cy, radius, depth, rim});
        }
        return all;
    }

    // The light of the planet and of the nebula's glows at the sky point (sx, sy), ADU.
    double PlanetLight(double sx, double sy) const
    {
        if (!(planetRadius > 0.0)) return 0.0;
        const double ux = sx - planetX, uy = sy - planetY, r = std::hypot(ux, uy);
        if (r > planetRadius + 6.0 * starSigma) return 0.0;
        const double mu = std::sqrt(std::max(0.0, 1.0 - (r * r) / (planetRadius * planetRadius)));
        const double t = planetTilt * M_PI / 180.0;
        const double latitude = (-ux * std::sin(t) + uy * std::cos(t)) / planetRadius;
        const double bands = 1.0 - planetBandDepth * 0.5 * (1.0 + std::cos(M_PI * planetBands * latitude));
        const double edge = 0.5 * std::erfc((r - planetRadius) / (M_SQRT2 * std::max(starSigma, 0.3)));
        // (the limb's light from the disk's edge, where mu is 0)
        return planetLevel * (1.0 - planetLimb * (1.0 - mu)) * bands * edge;
    }

    // The light of the field's stars, its extended objects and this frame's trail on the frame made with
    // (dx, dy), ADU above the sky, row after row (before clouds and noise).
    std::vector<double> ObjectLight(double dx, double dy) const
    {
        std::vector<double> light(static_cast<size_t>(width) * height, 0.0);
        const std::vector<Star> field = Stars();
        for (const Star& star : field) {
            double cx = 0.0, cy = 0.0;
            OnFrame(star.x, star.y, dx, dy, cx, cy);
            const int x0 = static_cast<int>(std::floor(cx)), y0 = static_cast<int>(std::floor(cy));
            // (drawn out to where its light falls below a tenth of an ADU, eight pixels at the least)
            const int kBox = std::max(8, static_cast<int>(std::ceil(starSigma * std::sqrt(2.0 * std::log(std::max(star.peak, 1.0) / 0.1)))));
            for (int y = std::max(y0 - kBox, 0); y <= std::min(y0 + kBox, height - 1); ++y)
                for (int x = std::max(x0 - kBox, 0); x <= std::min(x0 + kBox, width - 1); ++x) {
                    const double rx = x - cx, ry = y - cy;
                    light[static_cast<size_t>(y) * width + x] +=
                        star.peak * std::exp(-(rx * rx + ry * ry) / (2.0 * starSigma * starSigma));
                }
        }
        AddExtendedLight(light, dx, dy);
        if (trail.level > 0.0) {
            const double a = trail.angle * M_PI / 180.0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const double across = -(x - (width - 1) / 2.0) * std::sin(a) + (y - (height - 1) / 2.0) * std::cos(a) - trail.offset;
                    light[static_cast<size_t>(y) * width + x] += trail.level * std::exp(-across * across / (2.0 * trail.sigma * trail.sigma));
                }
        }
        return light;
    }

    // The frame's samples, row after row; seed makes its own noise.
    std::vector<float> Frame(double dx, double dy, unsigned seed) const
    {
        const std::vector<Star> field = Stars();
        const std::vector<double> light = ObjectLight(dx, dy);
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
                const double t = Transmission(x, y);
                const double passed = light[k] * t;
                double signal = sky + gradientX * sx + gradientY * sy + passed;
                if (nebulaLevel > 0.0) {
                    const double nx = sx - width / 2.0, ny = sy - height / 2.0;
                    signal += t * nebulaLevel * std::exp(-(nx * nx + 0.5 * ny * ny) / (2.0 * nebulaSigma * nebulaSigma));
                }
                if (t < 1.0) signal += cloudGlow * (1.0 - t) / (1.0 - cloudTransmission);
                const double value = signal + noise * random.Normal() + std::sqrt(passed) * random.Normal() +
                                     pattern[k] + hits[k];
                frame[k] = static_cast<float>(std::clamp(std::round(value), 0.0, 65535.0));
            }
        // (a saturated star's charge runs along its column)
        if (bloomLength > 0.0)
            for (int i = 0; i < std::min(saturated, static_cast<int>(field.size())); ++i) {
                double cx = 0.0, cy = 0.0;
                OnFrame(field[static_cast<size_t>(i)].x, field[static_cast<size_t>(i)].y, dx, dy, cx, cy);
                const int column = static_cast<int>(std::lround(cx));
                if (column < 0 || column >= width) continue;
                for (int y = std::max(static_cast<int>(std::lround(cy - bloomLength)), 0);
                     y <= std::min(static_cast<int>(std::lround(cy + bloomLength)), height - 1); ++y)
                    frame[static_cast<size_t>(y) * width + column] = 65535.0f;
            }
        return frame;
    }

    // The light of the Moon, the planet and the nebula's glows added to light (the frame made with (dx, dy)).
    void AddExtendedLight(std::vector<double>& light, double dx, double dy) const
    {
        if (!(moonRadius > 0.0) && !(planetRadius > 0.0) && glows.empty()) return;
        // the sky point each pixel shows
        std::vector<double> skyX(light.size()), skyY(light.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t k = static_cast<size_t>(y) * width + x;
                OnSky(x, y, dx, dy, skyX[k], skyY[k]);
                light[k] += PlanetLight(skyX[k], skyY[k]);
            }
        // (each glow within five of its long sigmas)
        for (const Glow& g : glows) {
            double cx = 0.0, cy = 0.0;
            OnFrame(g.x, g.y, dx, dy, cx, cy);
            const int reach = static_cast<int>(5.0 * g.major) + 2;
            const double c = std::cos(g.angle), s = std::sin(g.angle);
            for (int y = std::max(static_cast<int>(cy) - reach, 0); y <= std::min(static_cast<int>(cy) + reach, height - 1); ++y)
                for (int x = std::max(static_cast<int>(cx) - reach, 0); x <= std::min(static_cast<int>(cx) + reach, width - 1); ++x) {
                    const size_t k = static_cast<size_t>(y) * width + x;
                    const double ux = skyX[k] - g.x, uy = skyY[k] - g.y;
                    const double along = c * ux + s * uy, across = -s * ux + c * uy;
                    light[k] += g.level * std::exp(-0.5 * (along * along / (g.major * g.major) + across * across / (g.minor * g.minor)));
                }
        }
        if (!(moonRadius > 0.0)) return;
        // the Moon's relief, a part of its level, crater by crater
        std::vector<double> relief(light.size(), 0.0);
        for (const Crater& c : Craters()) {
            double cx = 0.0, cy = 0.0;
            OnFrame(c.x, c.y, dx, dy, cx, cy);
            const double rimWidth = std::max(0.8, 0.12 * c.radius);
            const double reach = c.radius + 4.0 * rimWidth + 2.0;
            for (int y = std::max(static_cast<int>(cy - reach), 0); y <= std::min(static_cast<int>(cy + reach), height - 1); ++y)
                for (int x = std::max(static_cast<int>(cx - reach), 0); x <= std::min(static_cast<int>(cx + reach), width - 1); ++x) {
                    const size_t k = static_cast<size_t>(y) * width + x;
                    const double ux = skyX[k] - c.x, uy = skyY[k] - c.y, d = std::hypot(ux, uy);
                    const double inside = d < c.radius ? 1.0 - (d * d) / (c.radius * c.radius) : 0.0;
                    // (the floor's sunward side lit, the other in shadow)
                    relief[k] += -c.depth * inside * (1.0 + 0.8 * ux / c.radius) +
                                 c.rim * std::exp(-(d - c.radius) * (d - c.radius) / (2.0 * rimWidth * rimWidth));
                }
        }
        for (size_t k = 0; k < light.size(); ++k) {
            const double r = std::hypot(skyX[k] - moonX, skyY[k] - moonY);
            const double limb = 0.5 * std::erfc((r - moonRadius) / (M_SQRT2 * std::max(starSigma, 0.3)));
            light[k] += moonLevel * limb * std::max(0.0, 1.0 + relief[k]);
        }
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
        if (glowLevel > 0.0) {
            // (at the corner (0, 0); a chip of its own has its amplifier at another corner)
            const int corner = chipSeed ? 1 + static_cast<int>(chipSeed % 3u) : 0;
            const int gx = corner & 1 ? width - 1 - x : x, gy = corner & 2 ? height - 1 - y : y;
            value += glowLevel * std::exp(-std::hypot(gx, gy) / glowReach);
        }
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
        Random chip{Mix(0xc1u + 31u * static_cast<unsigned>(hotClusters) +
                        (chipSeed ? 0x9e3779b97f4a7c15ull * chipSeed : 0ull))};
        for (int i = 0; i < hotClusters; ++i) {
            const int x0 = static_cast<int>(chip.Next() * width), y0 = static_cast<int>(chip.Next() * height);
            const int w = 1 + static_cast<int>(chip.Next() * clusterSide), h = 1 + static_cast<int>(chip.Next() * clusterSide);
            const double level =
                clusterLevelLow > 0.0 ? clusterLevelLow * std::pow(clusterLevel / clusterLevelLow, chip.Next()) : clusterLevel;
            for (int y = y0; y < std::min(y0 + h, height); ++y)
                for (int x = x0; x < std::min(x0 + w, width); ++x)
                    pattern[static_cast<size_t>(y) * width + x] += level * (0.6 + 0.4 * chip.Next());
        }
        return pattern;
    }

    // The part of the chip's pixels that are hot, alone or in clusters.
    double HotCover() const
    {
        RawSky plain = *this;
        plain.glowLevel = 0.0;
        plain.badColumn = plain.badRow = -1;
        const std::vector<double> pattern = plain.ChipPattern();
        const auto hot = std::count_if(pattern.begin(), pattern.end(), [](double v) { return v > 0.0; });
        return pattern.empty() ? 0.0 : static_cast<double>(hot) / static_cast<double>(pattern.size());
    }

    bool IsHot(int x, int y) const
    {
        if (hotPixels <= 0) return false;
        // hotPixels places out of width x height, the same for every frame of the chip
        const std::uint64_t k = static_cast<std::uint64_t>(y) * width + x;
        const std::uint64_t all = static_cast<std::uint64_t>(width) * height;
        const std::uint64_t chip = chipSeed ? Mix(0x0c41b5eedull + chipSeed) : 0ull;
        return Mix(k + 0x5eedull + chip) % all < static_cast<std::uint64_t>(hotPixels);
    }

private:
    using Random = counterrandom::Random;
    static std::uint64_t Mix(std::uint64_t x) { return counterrandom::Mix(x); }
};
