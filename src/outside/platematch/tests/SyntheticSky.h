// Synthetic sky fields with known answers, for the matcher's tests, the image-matching worker's tests and
// the matching benchmark: a random star catalogue around a point, and a 16-bit image of part of it.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Tessel2Geometry.h"

namespace synth {

struct SkyStar {
    double ra, dec, mag;
};

// Uniform stars in a cap of radius capDeg around (ra, dec); densityAtLimit stars per square degree down to
// limitMag, counts growing by 10^0.4 per magnitude, none brighter than 3.
inline std::vector<SkyStar> MakeCatalogue(double ra, double dec, double capDeg, double limitMag,
                                          double densityAtLimit, unsigned seed)
{
    constexpr double kRad = M_PI / 180.0;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double area = 2 * M_PI * (1 - std::cos(capDeg * kRad)) / (kRad * kRad);
    const int count = static_cast<int>(densityAtLimit * area);
    std::vector<SkyStar> stars;
    stars.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double cosT = 1 - unit(rng) * (1 - std::cos(capDeg * kRad));
        const double t = std::acos(cosT), phi = 2 * M_PI * unit(rng);
        const double r = std::tan(t) / kRad;  // gnomonic radius, degrees
        SkyStar s{};
        Tessel2Deproject(ra, dec, r * std::sin(phi), r * std::cos(phi), &s.ra, &s.dec);
        s.mag = std::max(3.0, limitMag + std::log10(std::max(unit(rng), 1e-12)) / 0.4);
        stars.push_back(s);
    }
    return stars;
}

struct Field {
    double ra = 0, dec = 0;      // true centre, degrees
    double roll = 0;             // position angle of the image's up direction
    double scale = 1024;         // pixels per degree
    int width = 1024, height = 1024;
    bool mirrored = false;
    double fwhm = 2.5, background = 1000, noise = 10;
    int brightest = 200;         // catalogue stars drawn
    double falseFraction = 0.2;  // of those drawn at a random place instead
    double peakAtMag12 = 60;
    unsigned seed = 1;
};

struct Image {
    int width = 0, height = 0;
    std::vector<float> values;  // row by row
    std::vector<short> Samples() const
    {
        std::vector<short> s(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            s[i] = static_cast<short>(std::clamp(values[i] - 32768.0, -32768.0, 32767.0));
        return s;
    }
};

// Pixel position of a sky position in the field; false when behind the tangent plane.
inline bool SkyToPixel(const Field& f, double ra, double dec, double* x, double* y)
{
    double xi = 0, eta = 0;
    if (!Tessel2Project(f.ra, f.dec, ra, dec, &xi, &eta)) return false;
    if (f.mirrored) eta = -eta;
    const double theta = (f.mirrored ? 180.0 - f.roll : f.roll) * M_PI / 180.0;
    // dz = -scale e^{i theta} (xi + i eta): north up and east left at roll 0.
    const double re = -f.scale * (std::cos(theta) * xi - std::sin(theta) * eta);
    const double im = -f.scale * (std::sin(theta) * xi + std::cos(theta) * eta);
    *x = (f.width - 1) / 2.0 + re;
    *y = (f.height - 1) / 2.0 + im;
    return true;
}

inline Image Render(const Field& f, const std::vector<SkyStar>& catalogue)
{
    std::mt19937 rng(f.seed);
    struct Drawn {
        double x, y, mag;
    };
    std::vector<Drawn> drawn;
    for (const SkyStar& s : catalogue) {
        double x = 0, y = 0;
        if (SkyToPixel(f, s.ra, s.dec, &x, &y) && x >= 0 && y >= 0 && x <= f.width - 1 && y <= f.height - 1)
            drawn.push_back({x, y, s.mag});
    }
    std::sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.mag < b.mag; });
    if (drawn.size() > static_cast<size_t>(f.brightest)) drawn.resize(f.brightest);
    std::uniform_real_distribution<double> ux(0, f.width - 1), uy(0, f.height - 1), unit(0, 1);
    for (Drawn& d : drawn)
        if (unit(rng) < f.falseFraction) d.x = ux(rng), d.y = uy(rng);

    Image img;
    img.width = f.width;
    img.height = f.height;
    img.values.assign(static_cast<size_t>(f.width) * f.height, static_cast<float>(f.background));
    const double sigma = f.fwhm / 2.354820045;
    const int half = static_cast<int>(std::ceil(4 * sigma)) + 1;
    for (const Drawn& d : drawn) {
        const double peak = f.peakAtMag12 * std::pow(10.0, -0.4 * (d.mag - 12.0));
        const int cx = static_cast<int>(std::lround(d.x)), cy = static_cast<int>(std::lround(d.y));
        for (int y = std::max(0, cy - half); y <= std::min(f.height - 1, cy + half); ++y)
            for (int x = std::max(0, cx - half); x <= std::min(f.width - 1, cx + half); ++x) {
                const double r2 = (x - d.x) * (x - d.x) + (y - d.y) * (y - d.y);
                img.values[static_cast<size_t>(y) * f.width + x] += static_cast<float>(peak * std::exp(-r2 / (2 * sigma * sigma)));
            }
    }
    std::normal_distribution<double> noise(0.0, f.noise);
    for (float& v : img.values) v = static_cast<float>(std::clamp(v + noise(rng), 0.0, 65535.0));
    return img;
}

// A point at distance offsetDeg from (ra, dec) in a random direction.
inline void Offset(double ra, double dec, double offsetDeg, unsigned seed, double* outRa, double* outDec)
{
    std::mt19937 rng(seed);
    const double phi = std::uniform_real_distribution<double>(0, 2 * M_PI)(rng);
    const double r = std::tan(offsetDeg * M_PI / 180.0) * 180.0 / M_PI;
    Tessel2Deproject(ra, dec, r * std::sin(phi), r * std::cos(phi), outRa, outDec);
}

}  // namespace synth
