#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "matching/MatchingStackPoints.h"

namespace {

// A chip's hot points (single pixels and clusters of 3 x 3, each box with its ring) over 1,000 x 800 px.
std::vector<matching::DefectBox> HotPoints(std::mt19937& random, int count)
{
    std::uniform_int_distribution<int> x(20, 979), y(20, 779), cluster(0, 3);
    std::vector<matching::DefectBox> boxes;
    for (int k = 0; k < count; ++k) {
        const int px = x(random), py = y(random), half = cluster(random) == 0 ? 2 : 1;
        boxes.push_back({px - half, py - half, px + half, py + half});
    }
    return boxes;
}

bool Holds(const std::vector<matching::PointStar>& stars, double x, double y)
{
    for (const matching::PointStar& s : stars)
        if (s.x == x && s.y == y) return true;
    return false;
}

}  // namespace

// A reference stacked from four frames of the chip holds every hot point four times, moved by each frame's
// offset (a copy laid half a pixel over lies between two pixels): the copies are taken out of its stars,
// the sky's stars stay, also those that fall by chance by a hot point; where no offset repeats (a
// reference of another chip's frames, or of sky alone) every star stays. The same about a readout
// window's chip place.
TEST(MatchingStackPoints, TheCopiesOfTheChipsPointsInAStackAreNoStars)
{
    std::mt19937 random(1109);
    const std::vector<matching::DefectBox> hot = HotPoints(random, 400);
    std::uniform_real_distribution<double> sx(10.0, 990.0), sy(10.0, 790.0);
    for (const auto& [chipX, chipY] : std::vector<std::pair<int, int>>{{0, 0}, {112, 26}}) {
        SCOPED_TRACE(chipX);
        std::vector<matching::PointStar> stars;
        const double offsets[4][2] = {{0.0, -1.0}, {8.5, -12.0}, {-9.0, 8.5}, {40.0, 3.0}};
        for (size_t k = 0; k < 25; ++k)
            for (const auto& o : offsets) {
                const matching::DefectBox& b = hot[k * 7];
                stars.push_back({0.5 * (b.x0 + b.x1) + chipX + o[0], 0.5 * (b.y0 + b.y1) + chipY + o[1], 900.0});
            }
        std::vector<matching::PointStar> sky;
        // (away from the copies: a star that falls on one is hidden by it)
        const auto onCopy = [&](double x, double y) {
            for (const matching::DefectBox& b : hot)
                for (const auto& o : offsets)
                    if (x >= b.x0 + o[0] - 4.0 && x <= b.x1 + o[0] + 4.0 && y >= b.y0 + o[1] - 4.0 && y <= b.y1 + o[1] + 4.0)
                        return true;
            return false;
        };
        while (sky.size() < 30) {
            const double x = sx(random), y = sy(random);
            if (!onCopy(x, y)) sky.push_back({x + chipX, y + chipY, 2000.0});
        }
        // (one lies by a hot point, at an offset no other pair repeats)
        sky.push_back({hot[3].x0 + chipX + 20.25, hot[3].y0 + chipY - 30.75, 2500.0});
        stars.insert(stars.end(), sky.begin(), sky.end());
        const std::vector<matching::PointStar> kept = matching::WithoutStackedPoints(stars, hot, chipX, chipY);
        EXPECT_EQ(kept.size(), sky.size());
        for (const matching::PointStar& s : sky) EXPECT_TRUE(Holds(kept, s.x, s.y)) << s.x << ", " << s.y;
        // (the sky's stars alone, and the stars against another chip's points)
        EXPECT_EQ(matching::WithoutStackedPoints(sky, hot, chipX, chipY).size(), sky.size());
        EXPECT_EQ(matching::WithoutStackedPoints(stars, HotPoints(random, 400), chipX, chipY).size(), stars.size());
    }
}
