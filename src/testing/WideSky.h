// Pictures of one piece of sky as a cooled camera gives them, drawn from a description of what lies there
// (point stars of one profile, the Moon's limb with its craters, a planet and its moons, a nebula's
// glows), of the picture's own sky (a level, a slope, a glow of its own) and of the chip (hot clusters and
// warm columns at chip places, read noise and photon noise, cosmic hits of the picture's own).
//
// Geometry: the reference's pixel (x, y) shows the sky point (x, y). A picture of w x h pixels, its centre
// c = ((w - 1) / 2, (h - 1) / 2), turned by turn degrees and placed at (tx, ty), shows at its pixel p the
// sky point c + R(turn) (p - c) + (tx, ty): (tx, ty) is where its centre lies, less c, the place a match
// gives (for a picture of the reference's size, its offset; for a smaller one, where its top-left pixel
// lies when unturned). The picture's pixel p is the chip's pixel p + (chipX, chipY) (the reference's origin
// on the chip being (0, 0)): a readout window lies at its origin, a picture read a pixel over at (1, 0).
// A pixel gathers the light over its square (p - 0.5, p + 0.5): profiles and limbs narrower than a few
// pixels are integrated over n x n points of it (an undersampled star's samples then alias as a camera's
// do: their light's centre lies up to 0.01 px off its place, a fit of the gathered profile does not).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CounterRandom.h"
#include "VelImage.h"

namespace widesky {

enum class Profile { kGaussian, kMoffat, kElongated, kRing, kUndersampled };

inline const char* ProfileName(Profile p)
{
    switch (p) {
    case Profile::kGaussian: return "gaussian";
    case Profile::kMoffat: return "Moffat";
    case Profile::kElongated: return "elongated";
    case Profile::kRing: return "ring";
    case Profile::kUndersampled: return "undersampled";
    }
    return "";
}

// A star's light about its place on the sky, 1 at its highest (before the pixels gather it).
struct Psf {
    Profile kind = Profile::kGaussian;
    double fwhm = 3.0;                   // the seeing's (a ring's edges are softened by it)
    double beta = 3.0;                   // a Moffat profile's wings
    double ratio = 1.0, angle = 0.0;     // elongated: long over short axis, the long axis at angle radians
    double ringOuter = 0.0, ringInner = 0.0;  // a ring's radii (out of focus), px
    double axisCos = 1.0, axisSin = 0.0;       // of angle (SetAngle)

    void SetAngle(double a)
    {
        angle = a;
        axisCos = std::cos(a);
        axisSin = std::sin(a);
    }

    double Sigma() const { return fwhm / 2.3548200450309493; }
    double Alpha() const { return fwhm / (2.0 * std::sqrt(std::pow(2.0, 1.0 / beta) - 1.0)); }
    // Beyond this radius the light is 0: the profile is tapered to it over its outer quarter, the same
    // every way, so that the light's centre stays at the star's place.
    double Reach() const
    {
        const double s = Sigma();
        switch (kind) {
        case Profile::kMoffat: return std::min(30.0, Alpha() * std::sqrt(std::pow(1e3, 1.0 / beta) - 1.0));
        case Profile::kElongated: return 5.5 * s * std::sqrt(ratio) + 1.0;
        case Profile::kRing: return ringOuter + 5.0 * s + 1.0;
        default: return 5.5 * s + 1.0;
        }
    }
    // The narrowest feature's scale (px): how finely a pixel's light must be gathered.
    double Finest() const
    {
        switch (kind) {
        case Profile::kMoffat: return 0.5 * Alpha();
        case Profile::kElongated: return Sigma() / std::sqrt(ratio);
        default: return Sigma();
        }
    }
    int Subsamples() const
    {
        const double f = Finest();
        return f < 0.7 ? 5 : f < 1.3 ? 3 : 1;
    }
    // At (u, v) px from the star's place on the sky.
    double At(double u, double v) const
    {
        const double r2 = u * u + v * v, reach = Reach();
        if (r2 >= reach * reach) return 0.0;
        const double s = Sigma();
        double value = 0.0;
        switch (kind) {
        case Profile::kMoffat: value = std::pow(1.0 + r2 / (Alpha() * Alpha()), -beta); break;
        case Profile::kElongated: {
            const double a = axisCos * u + axisSin * v, b = -axisSin * u + axisCos * v;
            value = std::exp(-0.5 * (a * a / (s * s * ratio) + b * b * ratio / (s * s)));
            break;
        }
        case Profile::kRing: {
            const double r = std::sqrt(r2), k = M_SQRT2 * s;
            value = 0.5 * (std::erf((r - ringInner) / k) - std::erf((r - ringOuter) / k));
            break;
        }
        default: value = std::exp(-0.5 * r2 / (s * s)); break;
        }
        const double t = (std::sqrt(r2) - 0.75 * reach) / (0.25 * reach);
        if (t > 0.0) value *= 1.0 - t * t * (3.0 - 2.0 * t);
        return value;
    }
};

struct Star {
    double x, y;  // on the sky
    double amplitude;  // ADU at the profile's highest
};
struct Crater {
    double x, y, radius, depth, rim;
};
struct Glow {
    double x, y, level, major, minor, angle;  // on the sky; sigmas px, angle radians
};

// What lies on the sky, the same in every picture.
struct Content {
    Psf psf;
    std::vector<Star> stars;
    double moonRadius = 0.0, moonX = 0.0, moonY = 0.0, moonLevel = 0.0;
    std::vector<Crater> craters;
    double planetRadius = 0.0, planetX = 0.0, planetY = 0.0, planetLevel = 0.0, planetTilt = 0.0;
    int planetBands = 0;
    std::vector<Glow> glows;
};

// The sky's own light in one picture, ADU at its pixel (x, y): a level, a slope about its centre and a glow
// (the Moon's or a town's light scattered) of its own.
struct SkyLight {
    double level = 1000.0, slopeX = 0.0, slopeY = 0.0;
    double glowLevel = 0.0, glowX = 0.0, glowY = 0.0, glowSigma = 500.0;  // in the picture's pixels
    double At(double x, double y, double cx, double cy) const
    {
        double v = level + slopeX * (x - cx) + slopeY * (y - cy);
        if (glowLevel > 0.0) {
            const double gx = x - glowX, gy = y - glowY;
            v += glowLevel * std::exp(-0.5 * (gx * gx + gy * gy) / (glowSigma * glowSigma));
        }
        return v;
    }
};

// The chip's fixed pattern (ADU above the sky at every chip pixel), its origin at (-margin, -margin) of the
// reference's: hot clusters and warm columns.
struct Chip {
    int width = 0, height = 0, margin = 2;
    std::vector<float> pattern;
    double hotCover = 0.0;  // the part of the reference's pixels that are hot (in clusters or alone)
    int warmColumns = 0;
    double At(int x, int y) const  // chip pixel, the reference's origin at (0, 0)
    {
        x += margin;
        y += margin;
        if (x < 0 || y < 0 || x >= width || y >= height) return 0.0;
        return pattern[static_cast<size_t>(y) * width + x];
    }
};

// A chip for a reference of w x h: cover of its pixels hot in clusters of 1 x 1 .. side x side, each of
// a level between low and high (evenly in magnitude, its pixels 0.5 - 1 x that); columns warm columns of
// 15 - 300 ADU, from a row on.
inline Chip MakeChip(int w, int h, double cover, int side, double low, double high, int columns, std::uint64_t seed)
{
    Chip chip;
    chip.width = w + 2 * chip.margin;
    chip.height = h + 2 * chip.margin;
    chip.pattern.assign(static_cast<size_t>(chip.width) * chip.height, 0.0f);
    counterrandom::Random r{counterrandom::Mix(seed * 2654435761u + 7u)};
    const double meanArea = (side + 1) * (side + 1) / 4.0;
    const int clusters = static_cast<int>(std::lround(cover * chip.width * chip.height / meanArea));
    for (int i = 0; i < clusters; ++i) {
        const int x0 = static_cast<int>(r.Next() * chip.width), y0 = static_cast<int>(r.Next() * chip.height);
        const int cw = 1 + static_cast<int>(r.Next() * side), ch = 1 + static_cast<int>(r.Next() * side);
        const double level = low * std::pow(high / low, r.Next());
        for (int y = y0; y < std::min(y0 + ch, chip.height); ++y)
            for (int x = x0; x < std::min(x0 + cw, chip.width); ++x)
                chip.pattern[static_cast<size_t>(y) * chip.width + x] += static_cast<float>(level * (0.5 + 0.5 * r.Next()));
    }
    size_t hot = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) hot += chip.At(x, y) > 0.0;
    chip.hotCover = static_cast<double>(hot) / (static_cast<double>(w) * h);
    chip.warmColumns = columns;
    for (int i = 0; i < columns; ++i) {
        const int x = static_cast<int>(r.Next() * chip.width), from = static_cast<int>(r.Next() * 0.7 * chip.height);
        const double level = 15.0 * std::pow(20.0, r.Next());
        for (int y = from; y < chip.height; ++y) chip.pattern[static_cast<size_t>(y) * chip.width + x] += static_cast<float>(level);
    }
    return chip;
}

// One picture: its size, place, turn, chip window, sky, noise and cosmic hits.
struct View {
    int width = 1024, height = 1024;
    double tx = 0.0, ty = 0.0, turn = 0.0;  // turn in degrees
    int chipX = 0, chipY = 0;
    SkyLight sky;
    double readNoise = 10.0, gain = 2.0;  // ADU; electrons per ADU
    int cosmicHits = 0;
    unsigned seed = 1;

    double Cx() const { return (width - 1) / 2.0; }
    double Cy() const { return (height - 1) / 2.0; }
    void ToSky(double x, double y, double& sx, double& sy) const
    {
        const double a = turn * M_PI / 180.0, c = std::cos(a), s = std::sin(a), ux = x - Cx(), uy = y - Cy();
        sx = Cx() + c * ux - s * uy + tx;
        sy = Cy() + s * ux + c * uy + ty;
    }
    void ToPicture(double sx, double sy, double& x, double& y) const
    {
        const double a = turn * M_PI / 180.0, c = std::cos(a), s = std::sin(a), ux = sx - tx - Cx(), uy = sy - ty - Cy();
        x = Cx() + c * ux + s * uy;
        y = Cy() - s * ux + c * uy;
    }
    // The sky's noise (ADU) at the sky's level.
    double Noise() const { return std::sqrt(readNoise * readNoise + std::max(sky.level, 0.0) / gain); }
};

// The light of the content (ADU above the sky, without noise) at every pixel of the picture, row after row.
inline std::vector<double> ContentLight(const Content& content, const View& v)
{
    const int w = v.width, h = v.height;
    std::vector<double> light(static_cast<size_t>(w) * h, 0.0);
    const double a = v.turn * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
    const auto skyOffset = [&](double du, double dv, double& su, double& sv) {  // a picture offset on the sky
        su = ca * du - sa * dv;
        sv = sa * du + ca * dv;
    };
    // (View::ToSky with the turn's sine and cosine taken once)
    const double cx0 = v.Cx(), cy0 = v.Cy();
    const auto toSky = [&](double x, double y, double& sx, double& sy) {
        skyOffset(x - cx0, y - cy0, sx, sy);
        sx += cx0 + v.tx;
        sy += cy0 + v.ty;
    };
    // the stars (the planet's moons among them), each gathered over its pixels
    const Psf& psf = content.psf;
    const int n = psf.Subsamples();
    const double reach = psf.Reach();
    for (const Star& star : content.stars) {
        double fx = 0.0, fy = 0.0;
        v.ToPicture(star.x, star.y, fx, fy);
        if (fx < -reach - 1 || fy < -reach - 1 || fx > w + reach || fy > h + reach) continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(fx - reach))), x1 = std::min(w - 1, static_cast<int>(std::ceil(fx + reach)));
        const int y0 = std::max(0, static_cast<int>(std::floor(fy - reach))), y1 = std::min(h - 1, static_cast<int>(std::ceil(fy + reach)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                double sum = 0.0;
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i) {
                        double su = 0.0, sv = 0.0;
                        skyOffset(x - 0.5 + (i + 0.5) / n - fx, y - 0.5 + (j + 0.5) / n - fy, su, sv);
                        sum += psf.At(su, sv);
                    }
                light[static_cast<size_t>(y) * w + x] += star.amplitude * sum / (n * n);
            }
    }
    const double seeing = std::max(psf.Sigma(), 0.3);
    // the planet: a limb-darkened disk crossed by bands, its edge softened by the seeing
    if (content.planetRadius > 0.0) {
        const double R = content.planetRadius, t = content.planetTilt * M_PI / 180.0;
        const auto planet = [&](double sx, double sy) {
            const double ux = sx - content.planetX, uy = sy - content.planetY, r = std::hypot(ux, uy);
            if (r > R + 6.0 * seeing) return 0.0;
            const double mu = std::sqrt(std::max(0.0, 1.0 - r * r / (R * R)));
            const double latitude = (-ux * std::sin(t) + uy * std::cos(t)) / R;
            const double bands = 1.0 - 0.15 * (0.5 + 0.5 * std::cos(M_PI * content.planetBands * latitude));
            return content.planetLevel * (0.4 + 0.6 * mu) * bands * 0.5 * std::erfc((r - R) / (M_SQRT2 * seeing));
        };
        double px = 0.0, py = 0.0;
        v.ToPicture(content.planetX, content.planetY, px, py);
        const double box = R + 6.0 * seeing + 2.0;
        const int m = std::max(n, 3);
        for (int y = std::max(0, static_cast<int>(py - box)); y <= std::min(h - 1, static_cast<int>(py + box)); ++y)
            for (int x = std::max(0, static_cast<int>(px - box)); x <= std::min(w - 1, static_cast<int>(px + box)); ++x) {
                double sum = 0.0;
                for (int j = 0; j < m; ++j)
                    for (int i = 0; i < m; ++i) {
                        double sx = 0.0, sy = 0.0;
                        toSky(x - 0.5 + (i + 0.5) / m, y - 0.5 + (j + 0.5) / m, sx, sy);
                        sum += planet(sx, sy);
                    }
                light[static_cast<size_t>(y) * w + x] += sum / (m * m);
            }
    }
    // the nebula's glows
    for (const Glow& g : content.glows) {
        double gx = 0.0, gy = 0.0;
        v.ToPicture(g.x, g.y, gx, gy);
        const double box = 5.0 * g.major + 2.0;
        const double c = std::cos(g.angle), s = std::sin(g.angle);
        for (int y = std::max(0, static_cast<int>(gy - box)); y <= std::min(h - 1, static_cast<int>(gy + box)); ++y)
            for (int x = std::max(0, static_cast<int>(gx - box)); x <= std::min(w - 1, static_cast<int>(gx + box)); ++x) {
                double sx = 0.0, sy = 0.0;
                toSky(x, y, sx, sy);
                const double ux = sx - g.x, uy = sy - g.y, along = c * ux + s * uy, across = -s * ux + c * uy;
                light[static_cast<size_t>(y) * w + x] +=
                    g.level * std::exp(-0.5 * (along * along / (g.major * g.major) + across * across / (g.minor * g.minor)));
            }
    }
    // the Moon: a disk, its limb softened by the seeing, its plains' relief made by craters
    if (content.moonRadius > 0.0) {
        std::vector<float> relief(light.size(), 0.0f);
        for (const Crater& cr : content.craters) {
            double cx = 0.0, cy = 0.0;
            v.ToPicture(cr.x, cr.y, cx, cy);
            const double rimWidth = std::max(0.8, 0.15 * cr.radius), box = cr.radius + 4.0 * rimWidth + 2.0;
            if (cx < -box || cy < -box || cx > w + box || cy > h + box) continue;
            for (int y = std::max(0, static_cast<int>(cy - box)); y <= std::min(h - 1, static_cast<int>(cy + box)); ++y)
                for (int x = std::max(0, static_cast<int>(cx - box)); x <= std::min(w - 1, static_cast<int>(cx + box)); ++x) {
                    double sx = 0.0, sy = 0.0;
                    toSky(x, y, sx, sy);
                    const double ux = sx - cr.x, uy = sy - cr.y, d = std::hypot(ux, uy);
                    const double inside = d < cr.radius ? 1.0 - d * d / (cr.radius * cr.radius) : 0.0;
                    const double e = (d - cr.radius) / rimWidth;
                    relief[static_cast<size_t>(y) * w + x] +=
                        static_cast<float>(-cr.depth * inside * (1.0 + 0.6 * ux / cr.radius) + cr.rim * std::exp(-0.5 * e * e));
                }
        }
        const double R = content.moonRadius;
        const int m = seeing < 0.7 ? 5 : seeing < 1.3 ? 3 : 1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double sx = 0.0, sy = 0.0;
                toSky(x, y, sx, sy);
                const double r = std::hypot(sx - content.moonX, sy - content.moonY);
                if (r > R + 6.0 * seeing) continue;
                const size_t k = static_cast<size_t>(y) * w + x;
                double limb = 0.0;
                if (m > 1 && std::fabs(r - R) < 5.0 * seeing + 1.0) {
                    // (a sharp limb gathered over the pixel's square)
                    for (int j = 0; j < m; ++j)
                        for (int i = 0; i < m; ++i) {
                            double ux = 0.0, uy = 0.0;
                            toSky(x - 0.5 + (i + 0.5) / m, y - 0.5 + (j + 0.5) / m, ux, uy);
                            limb += 0.5 * std::erfc((std::hypot(ux - content.moonX, uy - content.moonY) - R) / (M_SQRT2 * seeing));
                        }
                    limb /= m * m;
                } else {
                    limb = 0.5 * std::erfc((r - R) / (M_SQRT2 * seeing));
                }
                light[k] += content.moonLevel * limb * std::max(0.0, 1.0 + relief[k]);
            }
    }
    return light;
}

// The picture's samples, row after row, from its content's light: its sky, the chip's pattern where
// pattern (else none), noise and cosmic hits where noisy, whole ADU of 0 - 65535.
inline std::vector<float> Samples(const std::vector<double>& light, const View& v, const Chip* chip, bool noisy)
{
    const int w = v.width, h = v.height;
    std::vector<float> out(light.size());
    counterrandom::Random noise{counterrandom::Mix(v.seed * 104729ull + 5u)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t k = static_cast<size_t>(y) * w + x;
            const double signal = v.sky.At(x, y, v.Cx(), v.Cy()) + light[k];
            double value = signal;
            if (chip) value += chip->At(x + v.chipX, y + v.chipY);
            if (noisy) value += std::sqrt(v.readNoise * v.readNoise + std::max(signal, 0.0) / v.gain) * noise.Normal();
            out[k] = static_cast<float>(value);
        }
    if (noisy) {
        // cosmic hits: short tracks of 1 - 6 pixels in any direction
        counterrandom::Random hits{counterrandom::Mix(v.seed * 48271ull + 13u)};
        for (int i = 0; i < v.cosmicHits; ++i) {
            double x = hits.Next() * w, y = hits.Next() * h;
            const int length = 1 + static_cast<int>(hits.Next() * 6);
            const double a = hits.Next() * 2.0 * M_PI, level = 200.0 * std::pow(150.0, hits.Next());
            for (int s = 0; s < length; ++s, x += std::cos(a), y += std::sin(a)) {
                const int px = static_cast<int>(x), py = static_cast<int>(y);
                if (px >= 0 && py >= 0 && px < w && py < h) out[static_cast<size_t>(py) * w + px] += static_cast<float>(level * (0.5 + 0.5 * hits.Next()));
            }
        }
    }
    if (noisy)
        for (float& s : out) s = static_cast<float>(std::clamp(std::round(static_cast<double>(s)), 0.0, 65535.0));
    return out;
}

// Samples of w x h, row after row, as a 32-bit one-plane image.
inline CVelImage ToImage(const std::vector<float>& samples, int w, int h)
{
    CVelImage image(-32, w, h, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < h; ++y) std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(y) * w, w, image.GetRowAdr(y, 0));
    return image;
}

}  // namespace widesky
