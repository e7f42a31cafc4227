#include "MatchingStackPoints.h"

#include <algorithm>
#include <cmath>

namespace matching {

namespace {

// The least count that chance gives some offset of cells with a chance below kStackOffsetChance, where
// each offset collects lambda pairs on average (Poisson's tail).
int LeastStandingOut(double lambda, int cells)
{
    // (the tail P(X >= k) summed down from the top, the terms by their ratios)
    double term = std::exp(-lambda), below = 0.0;
    for (int k = 0; k < 1000; ++k) {
        if (cells * (1.0 - below) < kStackOffsetChance) return std::max(k, 3);
        below += term;
        term *= lambda / (k + 1);
    }
    return 1000;
}

// Whether the star lies within one of the boxes (its ring of pixels about it included) moved by (ox, oy),
// with half a pixel to spare (a copy laid a fraction of a pixel over falls on two pixels).
bool OnABox(const PointStar& s, const std::vector<DefectBox>& defects, double ox, double oy)
{
    for (const DefectBox& d : defects)
        if (s.x - ox >= d.x0 - 0.5 && s.x - ox <= d.x1 + 0.5 && s.y - oy >= d.y0 - 0.5 && s.y - oy <= d.y1 + 0.5)
            return true;
    return false;
}

}  // namespace

std::vector<PointStar> WithoutPointsAt(const std::vector<PointStar>& stars, const std::vector<DefectBox>& defects, int chipX,
                                       int chipY)
{
    std::vector<PointStar> kept;
    for (const PointStar& s : stars)
        if (!OnABox(s, defects, chipX, chipY)) kept.push_back(s);
    return kept;
}

std::vector<PointStar> WithoutStackedPoints(const std::vector<PointStar>& stars, const std::vector<DefectBox>& defects,
                                            int chipX, int chipY)
{
    if (stars.empty() || defects.empty()) return stars;
    constexpr int side = 2 * kStackReach + 1;
    std::vector<int> counts(static_cast<size_t>(side) * side, 0);
    std::vector<double> mx(defects.size()), my(defects.size());
    for (size_t d = 0; d < defects.size(); ++d) {
        mx[d] = 0.5 * (defects[d].x0 + defects[d].x1) + chipX;
        my[d] = 0.5 * (defects[d].y0 + defects[d].y1) + chipY;
    }
    // each pair's offset, to the nearest pixel
    long long pairs = 0;
    for (const PointStar& s : stars)
        for (size_t d = 0; d < defects.size(); ++d) {
            const long ox = std::lround(s.x - mx[d]), oy = std::lround(s.y - my[d]);
            if (std::labs(ox) > kStackReach || std::labs(oy) > kStackReach) continue;
            ++counts[static_cast<size_t>(oy + kStackReach) * side + (ox + kStackReach)];
            ++pairs;
        }
    const int least = LeastStandingOut(static_cast<double>(pairs) / counts.size(), static_cast<int>(counts.size()));
    std::vector<std::pair<int, int>> offsets;
    for (int k = 0; k < static_cast<int>(counts.size()); ++k)
        if (counts[static_cast<size_t>(k)] >= least) offsets.emplace_back(k % side - kStackReach, k / side - kStackReach);
    if (offsets.empty()) return stars;
    std::vector<PointStar> kept;
    for (const PointStar& s : stars) {
        bool copy = false;
        for (const auto& [ox, oy] : offsets)
            if ((copy = OnABox(s, defects, ox + chipX, oy + chipY))) break;
        if (!copy) kept.push_back(s);
    }
    return kept;
}

}  // namespace matching
