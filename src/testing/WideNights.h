// A second generated table of raw nights for the image matching (WideSky.h draws them), reaching past the
// first table's (RawNights.h) parameters: each entry a reference and a frame of the same sky drawn from a
// seed over
//   - content: star fields of 3 - 3,000 stars of one profile (gaussian, Moffat, elongated, out-of-focus
//     rings, undersampled), some faint only; the Moon's limb (radius 300 - 2,500 px, craters and maria)
//     crossing the picture wherever the frame lies; a planet (radius 8 - 60 px, limb-darkened, banded)
//     with 1 - 4 moons; a nebula's glows with a few faint stars;
//   - sky: a level, a slope of up to 0.1 ADU/px and a glow, each picture its own;
//   - chip: 0 - 12 % of the pixels hot in clusters of up to 3 x 3, warm columns, the pattern read a pixel
//     over in the frame, cosmic hits of each picture's own;
//   - pictures of 512 - 3,000 px a side, odd sizes among them; frames turned up to 1 degree, readout
//     windows of 55 - 95 % of the reference a side, unmoved frames; the reference a single picture or a
//     stack of 3 - 6 (the running stack a batch composite matches onto: its frames dithered by whole pixels
//     and laid back, their patterns at as many places, their cosmic hits averaged);
//   - the frame within the reach, on its edge or beyond it, at "MaxGap" 0 - 3000.
// The kinds come in a fixed turn, so every stretch of kKindTurns nights holds each of them.
//
// The rules every match keeps (Judge): a placed frame lies within its tolerance of its truth (0.15 px,
// 0.25 px where the seeing's FWHM is below 1.5 px, and for a turned frame its turn (radians) times the
// distance from its centre to its content's light centre on top: the composite moves frames without
// turning them, and the content's place is what it keeps), and within the reach and its ring of one pixel;
// a frame left out within the reach is not named as lying beyond it; within the reach, on a chip whose hot
// pixels cover at most 1 %, these are placed: a star field with at least 20 stars peaking above 10 times the
// noise inside both pictures; a Moon, planet or nebula frame whose content lies in the overlap (the limb
// crosses it, the planet's disk lies in it, half the nebula's light falls in it) and whose light there
// could place it to kPlacingLight; an unmoved frame whose light could.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "CounterRandom.h"
#include "WideSky.h"

namespace widenights {

using widesky::Profile;

// The nights of the table.
constexpr int kTableSize = 600;

enum class Kind { kStars, kMoon, kPlanet, kNebula };
constexpr int kKindTurns = 12;
constexpr Kind kKindTurn[kKindTurns] = {Kind::kStars, Kind::kMoon,  Kind::kStars, Kind::kPlanet, Kind::kStars, Kind::kNebula,
                                        Kind::kStars, Kind::kMoon,  Kind::kStars, Kind::kPlanet, Kind::kStars, Kind::kNebula};

inline const char* KindName(Kind k)
{
    switch (k) {
    case Kind::kStars: return "stars";
    case Kind::kMoon: return "Moon";
    case Kind::kPlanet: return "planet";
    case Kind::kNebula: return "nebula";
    }
    return "";
}

// Hot cover up to this part of the chip: frames the rules require placed.
constexpr double kSparseCover = 0.01;
// A frame's light places it when no estimate from its overlap can be off by more than this (the shift's
// standard error in its least certain direction, px): a seventh of the tightest tolerance.
constexpr double kPlacingLight = 0.02;

// What the pictures of a night show, measured on their light without noise.
struct Facts {
    int brightShared = 0;          // stars peaking above 10 times the noise inside both pictures
    double lightCentreDistance = 0.0;  // from the frame's centre to its content's light centre in the overlap
    bool contentInOverlap = false;     // (Moon, planet, nebula)
    double precision = 1e9;            // the least standard error of a shift from the overlap's light, px
    double tolerance = 0.15;
    bool mustPlace = false;
};

struct Pictures {
    CVelImage reference, frame;
    Facts facts;
};

struct Night {
    int index = 0;
    Kind kind = Kind::kStars;
    widesky::Content content;
    widesky::Chip chip;
    widesky::View reference;               // the reference (the first picture of a stack)
    std::vector<widesky::View> stacked;    // a stack's further pictures, at whole-pixel places
    widesky::View frame;
    int maxGap = 10;
    std::string what;

    int Half() const { return maxGap / 2; }
    // The truth: where a match places the frame.
    double Dx() const { return frame.tx; }
    double Dy() const { return frame.ty; }
    bool WithinReach() const { return std::max(std::fabs(Dx()), std::fabs(Dy())) <= Half(); }
    bool Unmoved() const
    {
        return frame.tx == 0.0 && frame.ty == 0.0 && frame.turn == 0.0 && frame.chipX == 0 && frame.chipY == 0 &&
               frame.width == reference.width && frame.height == reference.height;
    }
    double BaseTolerance() const { return content.psf.fwhm < 1.5 ? 0.25 : 0.15; }

    // The reference's samples: a single picture, or the mean of the stack's laid back by their places.
    std::vector<float> ReferenceSamples(bool noisy, bool pattern) const
    {
        const widesky::Chip* c = pattern ? &chip : nullptr;
        std::vector<float> first = widesky::Samples(widesky::ContentLight(content, reference), reference, c, noisy);
        if (stacked.empty()) return first;
        const int w = reference.width, h = reference.height;
        std::vector<double> sum(first.begin(), first.end());
        std::vector<int> count(first.size(), 1);
        for (const widesky::View& v : stacked) {
            const std::vector<float> s = widesky::Samples(widesky::ContentLight(content, v), v, c, noisy);
            const int ox = static_cast<int>(v.tx), oy = static_cast<int>(v.ty);
            // the stack's pixel (x, y) is this picture's (x - ox, y - oy)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int px = x - ox, py = y - oy;
                    if (px < 0 || py < 0 || px >= w || py >= h) continue;
                    const size_t k = static_cast<size_t>(y) * w + x;
                    sum[k] += s[static_cast<size_t>(py) * w + px];
                    ++count[k];
                }
        }
        std::vector<float> mean(first.size());
        for (size_t k = 0; k < mean.size(); ++k) mean[k] = static_cast<float>(sum[k] / count[k]);
        return mean;
    }
    double ReferenceNoise() const { return reference.Noise() / std::sqrt(1.0 + stacked.size()); }

    // The highest pixel of a star of amplitude 1 centred on a pixel.
    double PeakFactor() const
    {
        widesky::Content one;
        one.psf = content.psf;
        const int side = 2 * static_cast<int>(std::ceil(one.psf.Reach())) + 3;
        one.stars.push_back({(side - 1) / 2.0, (side - 1) / 2.0, 1.0});
        widesky::View v;
        v.width = v.height = side;
        const std::vector<double> light = widesky::ContentLight(one, v);
        return *std::max_element(light.begin(), light.end());
    }

    Facts Measure(const std::vector<double>& frameLight) const
    {
        Facts f;
        const int W = reference.width, H = reference.height, w = frame.width, h = frame.height;
        const double noise = std::max(frame.Noise(), ReferenceNoise());
        const double peak = PeakFactor();
        const double edge = std::min(10.0, content.psf.Reach());
        for (const widesky::Star& s : content.stars) {
            if (s.amplitude * peak <= 10.0 * noise) continue;
            double fx = 0.0, fy = 0.0;
            frame.ToPicture(s.x, s.y, fx, fy);
            if (s.x >= edge && s.y >= edge && s.x <= W - 1 - edge && s.y <= H - 1 - edge && fx >= edge && fy >= edge &&
                fx <= w - 1 - edge && fy <= h - 1 - edge)
                ++f.brightShared;
        }
        // the overlap's light: its centre, the Moon's limb and the nebula's share, and the Fisher information
        // of a shift (the light's slopes against the noise of both pictures)
        double sum = 0.0, sx = 0.0, sy = 0.0, all = 0.0, xx = 0.0, xy = 0.0, yy = 0.0;
        size_t inside = 0, lit = 0, dark = 0;
        const double var0 = frame.Noise() * frame.Noise() + ReferenceNoise() * ReferenceNoise();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t k = static_cast<size_t>(y) * w + x;
                const double l = frameLight[k];
                all += l;
                double rx = 0.0, ry = 0.0;
                frame.ToSky(x, y, rx, ry);
                if (rx < 1.0 || ry < 1.0 || rx > W - 2.0 || ry > H - 2.0) continue;
                ++inside;
                sum += l;
                sx += l * x;
                sy += l * y;
                if (content.moonRadius > 0.0) {
                    if (l > 0.5 * content.moonLevel) ++lit;
                    else if (l < 0.05 * content.moonLevel) ++dark;
                }
                if (x < 1 || y < 1 || x > w - 2 || y > h - 2) continue;
                const double gx = 0.5 * (frameLight[k + 1] - frameLight[k - 1]), gy = 0.5 * (frameLight[k + w] - frameLight[k - w]);
                const double var = var0 + 2.0 * std::max(l, 0.0) / frame.gain;
                xx += gx * gx / var;
                xy += gx * gy / var;
                yy += gy * gy / var;
            }
        if (sum > 0.0) f.lightCentreDistance = std::hypot(sx / sum - frame.Cx(), sy / sum - frame.Cy());
        const double det = xx * yy - xy * xy;
        if (det > 0.0) {
            const double half = 0.5 * (xx + yy) / det, apart = std::sqrt(0.25 * (xx - yy) * (xx - yy) + xy * xy) / det;
            f.precision = std::sqrt(half + apart);
        }
        switch (kind) {
        case Kind::kMoon: f.contentInOverlap = lit >= inside / 20 && dark >= inside / 20 && inside > 0; break;
        case Kind::kPlanet: {
            double px = 0.0, py = 0.0;
            frame.ToPicture(content.planetX, content.planetY, px, py);
            const double m = content.planetRadius + 5.0;
            f.contentInOverlap = content.planetX >= m && content.planetY >= m && content.planetX <= W - 1 - m &&
                                 content.planetY <= H - 1 - m && px >= m && py >= m && px <= w - 1 - m && py <= h - 1 - m;
            break;
        }
        case Kind::kNebula: f.contentInOverlap = all > 0.0 && sum >= 0.5 * all; break;
        default: break;
        }
        f.tolerance = BaseTolerance() + std::fabs(frame.turn) * M_PI / 180.0 * f.lightCentreDistance;
        const bool placesItself = f.precision <= kPlacingLight;
        f.mustPlace = WithinReach() && chip.hotCover <= kSparseCover &&
                      (f.brightShared >= 20 || (kind != Kind::kStars && f.contentInOverlap && placesItself) ||
                       (Unmoved() && placesItself));
        return f;
    }

    Pictures Render() const
    {
        Pictures p;
        p.reference = widesky::ToImage(ReferenceSamples(true, true), reference.width, reference.height);
        const std::vector<double> light = widesky::ContentLight(content, frame);
        p.frame = widesky::ToImage(widesky::Samples(light, frame, &chip, true), frame.width, frame.height);
        p.facts = Measure(light);
        return p;
    }
};

enum class Verdict { kKept, kMisplaced, kLeftOutWithinReach, kNamedBeyondWithinReach };

inline const char* VerdictName(Verdict v)
{
    switch (v) {
    case Verdict::kKept: return "kept";
    case Verdict::kMisplaced: return "misplaced";
    case Verdict::kLeftOutWithinReach: return "left out where required";
    case Verdict::kNamedBeyondWithinReach: return "named beyond the reach within it";
    }
    return "";
}

// Whether a match of the night (placed at (x, y) or left out; namedBeyond: left out as lying beyond the
// reach) keeps the rules.
inline Verdict Judge(const Night& n, const Facts& f, bool placed, double x, double y, bool namedBeyond)
{
    if (placed) {
        // (a frame placed beyond the reach's ring is misplaced too: its truth lies further)
        if (std::hypot(x - n.Dx(), y - n.Dy()) > f.tolerance || std::max(std::fabs(x), std::fabs(y)) > n.Half() + 1.0)
            return Verdict::kMisplaced;
        return Verdict::kKept;
    }
    if (f.mustPlace) return Verdict::kLeftOutWithinReach;
    if (namedBeyond && n.WithinReach()) return Verdict::kNamedBeyondWithinReach;
    return Verdict::kKept;
}

namespace detail {

struct Draw {
    counterrandom::Random r;
    double Pick(double a, double b) { return a + (b - a) * r.Next(); }
    double LogPick(double a, double b) { return a * std::pow(b / a, r.Next()); }
    bool Chance(double p) { return r.Next() < p; }
    int Int(int a, int b) { return a + static_cast<int>(r.Next() * (b - a + 1)); }  // a .. b
    double Sign() { return r.Next() < 0.5 ? -1.0 : 1.0; }
};

inline void Append(std::string& what, const char* format, double a = 0, double b = 0, double c = 0, double d = 0)
{
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    what += text;
}

// A picture's own sky: its level within a fifth of level, a slope of up to 0.1 ADU/px, half of them a glow.
inline widesky::SkyLight OwnSky(Draw& d, double level, int w, int h)
{
    widesky::SkyLight s;
    s.level = level * d.Pick(0.8, 1.2);
    const double slope = d.Pick(0.0, 0.1), a = d.Pick(0.0, 2.0 * M_PI);
    s.slopeX = slope * std::cos(a);
    s.slopeY = slope * std::sin(a);
    if (d.Chance(0.5)) {
        s.glowLevel = d.LogPick(20.0, 600.0);
        s.glowSigma = d.Pick(0.3, 1.2) * std::max(w, h);
        s.glowX = (w - 1) / 2.0 + d.Pick(-0.7, 0.7) * w;
        s.glowY = (h - 1) / 2.0 + d.Pick(-0.7, 0.7) * h;
    }
    return s;
}

}  // namespace detail

// The sky region every picture of the night shows (the reference's and the frame's corners on the sky, the
// stack's places), widened by margin.
inline void Region(const Night& n, double margin, double& x0, double& y0, double& x1, double& y1)
{
    x0 = 0.0;
    y0 = 0.0;
    x1 = n.reference.width - 1.0;
    y1 = n.reference.height - 1.0;
    for (const widesky::View* v : {&n.frame}) {
        for (const double cx : {0.0, v->width - 1.0})
            for (const double cy : {0.0, v->height - 1.0}) {
                double sx = 0.0, sy = 0.0;
                v->ToSky(cx, cy, sx, sy);
                x0 = std::min(x0, sx);
                y0 = std::min(y0, sy);
                x1 = std::max(x1, sx);
                y1 = std::max(y1, sy);
            }
    }
    for (const widesky::View& v : n.stacked) {
        x0 = std::min(x0, v.tx);
        y0 = std::min(y0, v.ty);
        x1 = std::max(x1, v.tx + v.width - 1.0);
        y1 = std::max(y1, v.ty + v.height - 1.0);
    }
    x0 -= margin;
    y0 -= margin;
    x1 += margin;
    y1 += margin;
}

// The content of the night's kind over its region (the pictures' places set).
inline void MakeContent(Night& n, detail::Draw& d, int starCount)
{
    widesky::Content& c = n.content;
    const int W = n.reference.width, H = n.reference.height;
    const double noise = n.reference.Noise();
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Region(n, c.psf.Reach() + 4.0, x0, y0, x1, y1);
    const double regionArea = (x1 - x0) * (y1 - y0), density = starCount / (static_cast<double>(W) * H);
    const auto faintStars = [&](int count, double low, double high) {
        for (int i = 0; i < count; ++i)
            c.stars.push_back({d.Pick(0.05, 0.95) * W, d.Pick(0.05, 0.95) * H, noise * d.LogPick(low, high)});
    };
    switch (n.kind) {
    case Kind::kStars: {
        const bool faint = d.Chance(0.2);
        const int count = static_cast<int>(std::lround(density * regionArea));
        for (int i = 0; i < count; ++i) {
            // mostly faint: 2 - 5,000 times the noise, the brightest cut at the chip's top
            double amplitude = noise * 2.0 * std::pow(2500.0, std::pow(d.r.Next(), 1.7));
            if (faint) amplitude *= 0.15;
            c.stars.push_back({d.Pick(x0, x1), d.Pick(y0, y1), amplitude});
        }
        if (faint) n.what += ", faint stars only";
        break;
    }
    case Kind::kMoon: {
        c.moonRadius = d.LogPick(300.0, 2500.0);
        c.moonLevel = d.Pick(2000.0, 30000.0);
        const double a = d.Pick(0.0, 2.0 * M_PI), across = d.Pick(-0.35, 0.35) * std::min(W, H);
        c.moonX = (W - 1) / 2.0 + (c.moonRadius + across) * std::cos(a);
        c.moonY = (H - 1) / 2.0 + (c.moonRadius + across) * std::sin(a);
        // maria, and craters of 1.5 - 60 px (the small far more common) over the region
        const int maria = d.Int(1, 4);
        for (int i = 0; i < maria; ++i)
            c.craters.push_back({d.Pick(x0, x1), d.Pick(y0, y1), d.Pick(60.0, 250.0), d.Pick(0.1, 0.3), 0.0});
        const int count = static_cast<int>(regionArea * 2.5e-4);
        for (int i = 0; i < count; ++i) {
            const double radius = 1.5 / (1.0 - d.r.Next() * (1.0 - 1.5 / 60.0));
            const double cx = d.Pick(x0, x1), cy = d.Pick(y0, y1), depth = d.Pick(0.05, 0.35), rim = d.Pick(0.05, 0.35);
            if (std::hypot(cx - c.moonX, cy - c.moonY) < c.moonRadius - radius) c.craters.push_back({cx, cy, radius, depth, rim});
        }
        faintStars(d.Int(0, 4), 5.0, 30.0);
        detail::Append(n.what, ", the Moon's limb (radius %.0f, %.0f ADU) %.0f px off the centre", c.moonRadius, c.moonLevel, across);
        break;
    }
    case Kind::kPlanet: {
        c.planetRadius = d.LogPick(8.0, 60.0);
        c.planetLevel = d.LogPick(2000.0, 40000.0);
        c.planetTilt = d.Pick(-30.0, 30.0);
        c.planetBands = d.Int(2, 8);
        c.planetX = (W - 1) / 2.0 + d.Pick(-0.3, 0.3) * W;
        c.planetY = (H - 1) / 2.0 + d.Pick(-0.3, 0.3) * H;
        const int moons = d.Int(1, 4);
        for (int i = 0; i < moons; ++i) {
            const double r = c.planetRadius * d.Pick(1.5, 12.0), a = d.Pick(0.0, 2.0 * M_PI);
            c.stars.push_back({c.planetX + r * std::cos(a), c.planetY + r * std::sin(a), c.planetLevel * d.Pick(0.03, 0.3)});
        }
        faintStars(d.Int(0, 6), 5.0, 20.0);
        detail::Append(n.what, ", a planet (radius %.1f, %.0f ADU) with %.0f moons", c.planetRadius, c.planetLevel, moons);
        break;
    }
    case Kind::kNebula: {
        const int glows = d.Int(4, 14);
        for (int i = 0; i < glows; ++i) {
            widesky::Glow g{};
            g.x = d.Pick(-0.1, 1.1) * W;
            g.y = d.Pick(-0.1, 1.1) * H;
            g.level = noise * d.LogPick(3.0, 60.0);
            g.minor = d.LogPick(3.0, 40.0);
            g.major = g.minor * d.Pick(1.2, 5.0);
            g.angle = d.Pick(0.0, M_PI);
            c.glows.push_back(g);
        }
        const int stars = d.Int(2, 10);
        faintStars(stars, 6.0, 25.0);
        detail::Append(n.what, ", a nebula of %.0f glows and %.0f faint stars", glows, stars);
        break;
    }
    }
}

// The reference made a stack: count more pictures of its chip, each of its own sky, noise and cosmic hits,
// dithered by whole pixels up to 15 either way and laid back (the running stack of a batch composite).
inline void AddStack(Night& n, detail::Draw& d, int count)
{
    const widesky::View& ref = n.reference;
    for (int i = 0; i < count; ++i) {
        widesky::View v = ref;
        v.tx = std::round(d.Pick(-15.0, 15.0));
        v.ty = std::round(d.Pick(-15.0, 15.0));
        v.sky = detail::OwnSky(d, ref.sky.level, ref.width, ref.height);
        v.cosmicHits = d.Chance(0.6) ? static_cast<int>(d.Pick(0.0, 400.0) * ref.width * ref.height / 1e6) : 0;
        v.seed = ref.seed + 100u + static_cast<unsigned>(n.stacked.size());
        n.stacked.push_back(v);
    }
    detail::Append(n.what, ", the reference a stack of %.0f", count + 1);
}

// The night with its reference made a stack of count + 1 pictures (as it is where it has one already).
inline Night Stacked(Night n, int count)
{
    if (!n.stacked.empty()) return n;
    detail::Draw d{counterrandom::Random{counterrandom::Mix(0x5717acull + static_cast<unsigned>(n.index))}};
    AddStack(n, d, count);
    return n;
}

// width, height: where above 0, the reference's size instead of the night's own (the rest of the night
// drawn as it is: another night's sky on a chip of that size, for pairs without a place).
inline Night Make(int index, int width = 0, int height = 0)
{
    using detail::Append;
    detail::Draw d{counterrandom::Random{counterrandom::Mix(0x110110ull + static_cast<unsigned>(index))}};
    Night n;
    n.index = index;
    n.kind = kKindTurn[index % kKindTurns];
    // sizes of 512 - 3,000 px, most below 1,000, odd ones among them
    const auto side = [&] { return 512 + static_cast<int>(std::lround(2488.0 * std::pow(d.r.Next(), 3.0))); };
    int W = side(), H = d.Chance(0.5) ? W : side();
    if (width > 0 && height > 0) {
        W = width;
        H = height;
    }
    widesky::View& ref = n.reference;
    ref.width = W;
    ref.height = H;
    ref.readNoise = d.Pick(5.0, 25.0);
    ref.gain = d.Pick(1.0, 3.0);
    ref.cosmicHits = d.Chance(0.6) ? static_cast<int>(d.Pick(0.0, 400.0) * W * H / 1e6) : 0;
    const double level = d.Pick(200.0, 3000.0);
    ref.sky = detail::OwnSky(d, level, W, H);
    ref.seed = 1000u + 7u * static_cast<unsigned>(index);
    n.what = "#" + std::to_string(index) + " " + KindName(n.kind) + ", " + std::to_string(W) + "x" + std::to_string(H);
    // the star's profile: star fields go through the five in turn
    widesky::Psf& psf = n.content.psf;
    const int profile = n.kind == Kind::kStars ? (index / 2) % 5 : (d.Chance(0.7) ? 0 : d.Chance(0.5) ? 1 : 4);
    psf.kind = static_cast<Profile>(profile);
    psf.fwhm = d.Pick(1.8, 5.0);
    switch (psf.kind) {
    case Profile::kMoffat: psf.beta = d.Pick(2.0, 4.5); break;
    case Profile::kElongated:
        psf.ratio = d.Pick(1.3, 2.5);
        psf.SetAngle(d.Pick(0.0, M_PI));
        break;
    case Profile::kRing:
        psf.fwhm = d.Pick(1.5, 3.5);
        psf.ringOuter = d.Pick(4.0, 12.0);
        psf.ringInner = psf.ringOuter * d.Pick(0.3, 0.55);
        break;
    case Profile::kUndersampled: psf.fwhm = d.Pick(0.8, 1.5); break;
    default: break;
    }
    n.what += std::string(", ") + widesky::ProfileName(psf.kind);
    Append(n.what, " stars of FWHM %.2f", psf.fwhm);
    if (psf.kind == Profile::kRing) Append(n.what, " (rings of %.1f px)", psf.ringOuter);
    // the chip
    const double roll = d.r.Next();
    const double cover = roll < 0.25 ? d.Pick(0.01, 0.12) : roll < 0.65 ? d.Pick(0.0, 0.01) : roll < 0.85 ? d.Pick(0.0, 0.001) : 0.0;
    const int columns = d.Chance(0.4) ? d.Int(1, 4) : 0;
    const double low = d.LogPick(100.0, 3000.0);
    n.chip = widesky::MakeChip(W, H, cover, 3, low, std::min(40000.0, low * d.LogPick(1.0, 20.0)), columns,
                               static_cast<std::uint64_t>(index) + 77u);
    Append(n.what, ", hot %.2f %% in clusters of %.0f - %.0f ADU", 100.0 * n.chip.hotCover, low,
           std::min(40000.0, low * 20.0));
    if (columns) Append(n.what, ", %.0f warm columns", columns);
    if (ref.cosmicHits) Append(n.what, ", %.0f cosmic hits", ref.cosmicHits);
    // the reach
    const double gapRoll = d.r.Next();
    n.maxGap = gapRoll < 0.25 ? d.Int(0, 10) : gapRoll < 0.6 ? d.Int(11, 60) : gapRoll < 0.85 ? d.Int(61, 500) : d.Int(501, 3000);
    const int half = n.maxGap / 2;
    // the frame: a readout window, read a pixel over, turned, unmoved
    widesky::View& f = n.frame;
    f = ref;
    f.seed = ref.seed + 1u;
    f.sky = detail::OwnSky(d, level, W, H);
    f.cosmicHits = d.Chance(0.6) ? static_cast<int>(d.Pick(0.0, 400.0) * W * H / 1e6) : 0;
    const double shape = d.r.Next();
    const bool unmoved = shape < 0.12, window = !unmoved && shape < 0.3, over = !unmoved && !window && shape < 0.4;
    if (window) {
        f.width = static_cast<int>(W * d.Pick(0.55, 0.95));
        f.height = static_cast<int>(H * d.Pick(0.55, 0.95));
        f.chipX = d.Int(0, W - f.width);
        f.chipY = d.Int(0, H - f.height);
        f.sky = detail::OwnSky(d, level, f.width, f.height);
        Append(n.what, ", a readout window of %.0f x %.0f at (%.0f, %.0f) of the chip", f.width, f.height, f.chipX, f.chipY);
    } else if (over) {
        f.chipX = d.Chance(0.5) ? static_cast<int>(d.Sign()) : 0;
        f.chipY = f.chipX == 0 || d.Chance(0.5) ? static_cast<int>(d.Sign()) : 0;
        Append(n.what, ", its pattern read (%.0f, %.0f) over", f.chipX, f.chipY);
    }
    if (!unmoved) {
        // within the reach, on its edge or beyond it; the overlap at least about a third a side
        const double limitX = 0.55 * std::min(W, f.width), limitY = 0.55 * std::min(H, f.height);
        const double where = d.r.Next();
        if (window && where < 0.3 && half >= 3) {
            // where the window lies on the chip, moved a little
            f.chipX = std::min(f.chipX, half - 2);
            f.chipY = std::min(f.chipY, half - 2);
            f.tx = f.chipX + d.Pick(-2.0, 2.0);
            f.ty = f.chipY + d.Pick(-2.0, 2.0);
            n.what += ", moved a little from its chip place";
        } else if (where < 0.45 || half > std::min(limitX, limitY) - 3.0) {
            f.tx = d.Pick(-1.0, 1.0) * std::min<double>(half, limitX);
            f.ty = d.Pick(-1.0, 1.0) * std::min<double>(half, limitY);
        } else if (where < 0.7) {
            f.tx = d.Sign() * (half + d.Pick(-1.5, 1.5));
            f.ty = d.Pick(-1.0, 1.0) * std::min<double>(half + 1.5, limitY);
            if (d.Chance(0.5)) std::swap(f.tx, f.ty);
            n.what += ", on the reach's edge";
        } else {
            const double far = std::min(limitX, limitY);
            f.tx = d.Sign() * d.Pick(half + 1.5, std::max(half + 1.5, std::min(far, half + 1.5 + 0.3 * far)));
            f.ty = d.Pick(-1.0, 1.0) * std::min<double>(std::max(half, 1), limitY);
            if (d.Chance(0.5)) std::swap(f.tx, f.ty);
            n.what += ", beyond the reach";
        }
        if (d.Chance(0.25)) {
            f.tx = std::round(f.tx);
            f.ty = std::round(f.ty);
        }
        if (d.Chance(0.25)) {
            f.turn = d.Sign() * d.Pick(0.05, 1.0);
            Append(n.what, ", turned %.2f deg", f.turn);
        }
    } else {
        f.sky = ref.sky;  // (the same sky, its own noise)
        f.sky.level = ref.sky.level;
        n.what += ", unmoved";
    }
    // the reference a stack of 3 - 6 pictures dithered by whole pixels
    if (d.Chance(0.15)) AddStack(n, d, d.Int(2, 5));
    const int stars = static_cast<int>(std::lround(3.0 * std::pow(1000.0, d.r.Next())));
    MakeContent(n, d, stars);
    if (n.kind == Kind::kStars) Append(n.what, ", %.0f stars", stars);
    Append(n.what, "; at (%.2f, %.2f), MaxGap %.0f", f.tx, f.ty, n.maxGap);
    return n;
}

// A guided series' night: an unmoved field of 100 stars of 300 - 18,000 ADU, of the profile and FWHM fwhm,
// on a chip of 768 x 512 px, cover of it hot in clusters of up to 2 x 2 px; the frame the reference's view
// with noise of its own, to be moved by the fraction of a pixel guiding leaves (frame.tx, frame.ty).
inline Night GuidedNight(double fwhm, double cover, widesky::Profile profile = widesky::Profile::kGaussian,
                         double ring = 4.0)
{
    constexpr int kWidth = 768, kHeight = 512, kStars = 100;
    Night night;
    night.kind = Kind::kStars;
    night.maxGap = 50;
    night.content.psf.kind = profile;
    night.content.psf.fwhm = fwhm;
    if (profile == widesky::Profile::kElongated) {
        night.content.psf.ratio = 1.6;
        night.content.psf.SetAngle(0.5);
    }
    // (out of focus: rings of the wide table's (4 - 12 px), their edges as sharp as the seeing)
    if (profile == widesky::Profile::kRing) {
        night.content.psf.ringOuter = ring;
        night.content.psf.ringInner = 0.45 * ring;
    }
    counterrandom::Random r{counterrandom::Mix(static_cast<std::uint64_t>(fwhm * 1000 + cover * 1e5))};
    for (int i = 0; i < kStars; ++i)
        night.content.stars.push_back({8 + r.Next() * (kWidth - 16), 8 + r.Next() * (kHeight - 16), 300.0 * std::pow(60.0, r.Next())});
    night.chip = widesky::MakeChip(kWidth, kHeight, cover, 2, 100.0, 3000.0, 0, 17);
    night.reference.width = night.frame.width = kWidth;
    night.reference.height = night.frame.height = kHeight;
    night.reference.seed = 1;
    night.frame.seed = 2;
    char what[96];
    std::snprintf(what, sizeof what, "a guided series' frame, %s stars of FWHM %.1f, %.1f %% hot", widesky::ProfileName(profile), fwhm,
                  100 * cover);
    night.what = what;
    return night;
}

}  // namespace widenights
