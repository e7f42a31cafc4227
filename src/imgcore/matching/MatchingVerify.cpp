#include "MatchingVerify.h"

#include <algorithm>
#include <cmath>

namespace matching {

namespace {

thread_local VerifyProbe* g_Probe = nullptr;

// Fewer offsets than this away from the place's hill leave the landscape's scatter unknown.
constexpr int kLeastOthers = 16;

double MedianOfCopy(std::vector<double> v)
{
    const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
}

// The offsets (by index) of the hill about the offset start: those joined to it side by side whose
// likeness is at least floor, and every offset as near the start as twice the furthest of them (at least
// kLeastApart): the hill's own sides, which an extended light's (a planet's disk, the Moon's limb) are
// wide and uneven, are no other place.
constexpr int kLeastApart = 3;

std::vector<unsigned char> HillOf(const std::vector<double>& likeness, int nx, int start, double floor, int& apart)
{
    const int ny = static_cast<int>(likeness.size()) / nx;
    std::vector<unsigned char> hill(likeness.size(), 0);
    std::vector<int> open{start};
    hill[static_cast<size_t>(start)] = 1;
    const int sx = start % nx, sy = start / nx;
    int reach = 0;
    while (!open.empty()) {
        const int k = open.back();
        open.pop_back();
        const int x = k % nx, y = k / nx;
        reach = std::max(reach, std::max(std::abs(x - sx), std::abs(y - sy)));
        for (const auto& [ex, ey] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
            const int u = x + ex, w = y + ey;
            if (u < 0 || w < 0 || u >= nx || w >= ny) continue;
            const size_t j = static_cast<size_t>(w) * nx + u;
            if (hill[j] || !(likeness[j] >= floor)) continue;
            hill[j] = 1;
            open.push_back(static_cast<int>(j));
        }
    }
    apart = std::max(2 * reach, kLeastApart);
    for (int y = std::max(sy - apart, 0); y <= std::min(sy + apart, ny - 1); ++y)
        for (int x = std::max(sx - apart, 0); x <= std::min(sx + apart, nx - 1); ++x) hill[static_cast<size_t>(y) * nx + x] = 1;
    return hill;
}

// A peak one offset narrow along either axis lowered to the higher of that axis's two neighbours (the
// lower of the two axes'): the light of the sky spreads over a few pixels, so its likeness at a whole
// offset is shared by the offsets next to it, while single pixels, columns and rows of the chip's pattern
// that the cleaning left meet themselves at one offset alone. Offsets without a likeness stay so.
std::vector<double> Opened(const std::vector<double>& likeness, int nx)
{
    const int ny = static_cast<int>(likeness.size()) / nx;
    std::vector<double> opened(likeness);
    const auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= nx || y >= ny ? kNoLikeness : likeness[static_cast<size_t>(y) * nx + x];
    };
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            double& v = opened[static_cast<size_t>(y) * nx + x];
            if (!(v > kNoLikeness)) continue;
            const double across = std::max(at(x - 1, y), at(x + 1, y)), down = std::max(at(x, y - 1), at(x, y + 1));
            if (across > kNoLikeness) v = std::min(v, across);
            if (down > kNoLikeness) v = std::min(v, down);
        }
    return opened;
}

// The landscape less its mean over the offsets within kTrendReach (those with a likeness): what the two
// skies' smooth light and the overlap's size make at every offset alike rises and falls slowly across
// the square, and is no place.
constexpr int kTrendReach = 16;

std::vector<double> WithoutTrend(const std::vector<double>& likeness, int nx)
{
    const int ny = static_cast<int>(likeness.size()) / nx;
    // sums of the values and of their count over [0, x) x [0, y)
    const size_t w = static_cast<size_t>(nx) + 1;
    std::vector<double> sum(w * (ny + 1), 0.0), count(w * (ny + 1), 0.0);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const double v = likeness[static_cast<size_t>(y) * nx + x];
            const bool has = v > kNoLikeness;
            const size_t k = (y + 1) * w + x + 1;
            sum[k] = (has ? v : 0.0) + sum[k - 1] + sum[k - w] - sum[k - w - 1];
            count[k] = (has ? 1.0 : 0.0) + count[k - 1] + count[k - w] - count[k - w - 1];
        }
    std::vector<double> out(likeness.size(), kNoLikeness);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const double v = likeness[static_cast<size_t>(y) * nx + x];
            if (!(v > kNoLikeness)) continue;
            const size_t x0 = static_cast<size_t>(std::max(x - kTrendReach, 0)), x1 = static_cast<size_t>(std::min(x + kTrendReach + 1, nx));
            const size_t y0 = static_cast<size_t>(std::max(y - kTrendReach, 0)), y1 = static_cast<size_t>(std::min(y + kTrendReach + 1, ny));
            const double s = sum[y1 * w + x1] - sum[y0 * w + x1] - sum[y1 * w + x0] + sum[y0 * w + x0];
            const double n = count[y1 * w + x1] - count[y0 * w + x1] - count[y1 * w + x0] + count[y0 * w + x0];
            out[static_cast<size_t>(y) * nx + x] = v - s / n;
        }
    return out;
}

}  // namespace

void SetVerifyProbe(VerifyProbe* probe)
{
    g_Probe = probe;
}

bool ProbingEveryBest()
{
    return g_Probe && g_Probe->everyBest;
}

bool ProbingChipsMeet()
{
    return g_Probe && g_Probe->chipsMeet;
}

size_t ProbeRecords()
{
    return g_Probe ? g_Probe->scores.size() : 0;
}

void ProbedChipsMeet(const Verification& v, size_t recordsBefore)
{
    if (!g_Probe) return;
    g_Probe->judgedChipsMeet = true;
    g_Probe->atChipsMeet = v;
    // (kept apart from the places the searches looked at)
    g_Probe->scores.resize(std::min(recordsBefore, g_Probe->scores.size()));
    g_Probe->rivals.resize(g_Probe->scores.size());
    g_Probe->places.resize(g_Probe->scores.size());
}

bool JudgingChipPlace()
{
    return !g_Probe || g_Probe->judgeChipPlace;
}

bool Judged(double x, double y, bool sameChip)
{
    return g_Probe || (sameChip && std::max(std::fabs(x), std::fabs(y)) <= kPatternMeets);
}

std::vector<double> Likeness(const Square& s, const std::vector<double>& msd, const SquareSums& ref,
                             const SquareSums& templ, const double* gains, int refWidth, int refHeight)
{
    const int nx = s.Columns();
    const int planes = std::min(ref.planes, templ.planes);
    const double whole = static_cast<double>(s.tw) * s.th;
    const double leastW = kLeastOverlapSide * std::min(s.tw, refWidth), leastH = kLeastOverlapSide * std::min(s.th, refHeight);
    std::vector<double> likeness(msd.size(), kNoLikeness);
    for (size_t k = 0; k < msd.size(); ++k) {
        if (!(msd[k] < kNoOverlap) || planes < 1) continue;
        const int ox = s.x0 + static_cast<int>(k) % nx, oy = s.y0 + static_cast<int>(k) / nx;
        const int c0 = std::clamp(ox, 0, refWidth), c1 = std::clamp(ox + s.tw, 0, refWidth);
        const int r0 = std::clamp(oy, 0, refHeight), r1 = std::clamp(oy + s.th, 0, refHeight);
        if (c1 - c0 < leastW || r1 - r0 < leastH) continue;
        const double n = static_cast<double>(c1 - c0) * (r1 - r0);
        // Over the planes: sum (r - g t)^2 = sum rr + sum g^2 tt - 2 sum g r t, so the cross term follows
        // from the mean squared difference and the sums of squares.
        double rr = 0.0, tt = 0.0, levels = 0.0, refVar = 0.0, templVar = 0.0;
        for (int p = 0; p < planes; ++p) {
            double rs = 0.0, rq = 0.0, ts = 0.0, tq = 0.0;
            ref.sums[p].Sum(c0, c1, r0, r1, rs, rq);
            templ.sums[p].Sum(c0 - ox, c1 - ox, r0 - oy, r1 - oy, ts, tq);
            const double g = gains[p];
            rr += rq;
            tt += g * g * tq;
            levels += g * rs * ts / n;
            refVar += rq - rs * rs / n;
            templVar += g * g * (tq - ts * ts / n);
        }
        if (!(refVar > 0.0) || !(templVar > 0.0)) continue;
        const double cross = 0.5 * (rr + tt - n * planes * msd[k]);
        const double correlation = std::clamp((cross - levels) / std::sqrt(refVar * templVar), -1.0, 1.0);
        likeness[k] = correlation * std::sqrt(n / whole);
    }
    return likeness;
}

Verification Verify(const Square& s, const std::vector<double>& raw, double x, double y, bool sameChip)
{
    Verification v;
    const int nx = s.Columns();
    if (nx < 1 || raw.size() != static_cast<size_t>(nx) * s.Rows()) return v;
    const std::vector<double> likeness = WithoutTrend(Opened(raw, nx), nx);
    // The place's peak: the likest offset within a pixel of it.
    int peakAt = -1;
    for (int oy = static_cast<int>(std::floor(y - 1.0)); oy <= static_cast<int>(std::ceil(y + 1.0)); ++oy)
        for (int ox = static_cast<int>(std::floor(x - 1.0)); ox <= static_cast<int>(std::ceil(x + 1.0)); ++ox) {
            if (ox < s.x0 || ox > s.x1 || oy < s.y0 || oy > s.y1 || std::fabs(ox - x) > 1.0 || std::fabs(oy - y) > 1.0) continue;
            const int k = (oy - s.y0) * nx + (ox - s.x0);
            if (likeness[static_cast<size_t>(k)] > kNoLikeness &&
                (peakAt < 0 || likeness[static_cast<size_t>(k)] > likeness[static_cast<size_t>(peakAt)]))
                peakAt = k;
        }
    if (peakAt < 0) return v;
    const double peak = likeness[static_cast<size_t>(peakAt)];
    std::vector<double> all;
    for (const double l : likeness)
        if (l > kNoLikeness) all.push_back(l);
    // Its hill: the offsets joined to it above half its height over the landscape's middle.
    int apart = 0;
    const std::vector<unsigned char> hill = HillOf(likeness, nx, peakAt, 0.5 * (peak + MedianOfCopy(all)), apart);
    std::vector<double> others;
    double rival = kNoLikeness;
    // (on one chip, a place away from where the chips meet is not set against the offsets along the axes
    // through them: the chip's pattern that the cleaning left meets itself there whatever the sky does,
    // its clusters about (0, 0), its bad rows at every offset across and its bad columns at every offset
    // down)
    const bool inZone = sameChip && std::max(std::fabs(x), std::fabs(y)) <= kPatternMeets;
    const bool apartFromChip = !inZone && sameChip;
    for (size_t k = 0; k < likeness.size(); ++k) {
        if (hill[k] || !(likeness[k] > kNoLikeness)) continue;
        const int ox = s.x0 + static_cast<int>(k) % nx, oy = s.y0 + static_cast<int>(k) / nx;
        if (apartFromChip && std::min(std::abs(ox), std::abs(oy)) <= kPatternMeets) continue;
        others.push_back(likeness[k]);
        if (likeness[k] > rival) {
            rival = likeness[k];
            v.rivalX = ox;
            v.rivalY = oy;
        }
    }
    if (others.size() < static_cast<size_t>(kLeastOthers)) {
        // (where the chips meet, a place that cannot be judged is not given: the pattern may have drawn
        // the search there, as it drew a Moon frame of a chip of 11 % hot pixels read a pixel over 74 px
        // off its truth; an unmoved Moon frame whose hill fills every square looked at is judged again on
        // the frame without the pattern's points, ImgMatching.cpp's StandsWithoutPattern)
        v.wanted = apart + kTrendReach;
        v.verdict = inZone ? Verdict::kPatternOutweighs : Verdict::kStands;
        return v;
    }
    const double level = MedianOfCopy(others);
    for (double& o : others) o = std::fabs(o - level);
    const double scatter = std::max(1.4826 * MedianOfCopy(others), 1e-12);
    v.score = (peak - rival) / scatter;
    const double margin = g_Probe ? g_Probe->margin : kVerifiedMargin;
    if (g_Probe) {
        g_Probe->scores.push_back(v.score);
        g_Probe->rivals.push_back({v.rivalX, v.rivalY});
        g_Probe->places.push_back({x, y});
    }
    // (a place elsewhere is not refused: there right places stand up to 150 (first generator) and 391
    // (second) scatters below another, see kVerifiedMargin)
    if (!inZone || v.score >= margin) v.verdict = Verdict::kStands;
    else v.verdict = Verdict::kPatternOutweighs;
    return v;
}

}  // namespace matching
