#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <random>
#include <vector>

#include "matching/MatchingStars.h"
#include "VelImage.h"

namespace {

// A sky of 1000 ADU with noise of 10 and one thing at (40.0 + fx, 30.0 + fy) drawn by put.
template <typename Put>
CVelImage Sky(Put put)
{
    CVelImage image(-32, 80, 60, 1, 1.0, 0.0, 1, nullptr, nullptr);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 10.0);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) image.GetRowAdr(y, 0)[x] = static_cast<float>(1000.0 + noise(random) + put(x, y));
    return image;
}

std::vector<matching::PointStar> StarsOf(const CVelImage& image)
{
    const std::vector<unsigned char> none;
    return matching::PointStars(matching::StarPicture{image, 0, matching::NoiseOf(image, 0), none});
}

}  // namespace

// A star is told from the chip's defects by the shape of its light: a star of any width from a FWHM of
// 1.2 px up (an undersampled one), wherever it lies on its pixel, is a star, placed within a few hundredths of a pixel; a hot
// pixel beside a weaker one, a hot pixel on a cluster's corner, clusters of 2 x 2 and 3 x 3 with their
// flat tops and sharp edges are none.
TEST(MatchingStars, AStarIsToldFromTheChipsDefectsByTheShapeOfItsLight)
{
    for (const double fwhm : {1.2, 1.5, 2.5, 4.0})
        for (const double fx : {0.0, 0.2, 0.35, 0.5})
            for (const double fy : {0.0, 0.3, 0.5}) {
                const double sigma = fwhm / 2.3548;
                const CVelImage image = Sky([&](int x, int y) {
                    const double rx = x - 40.0 - fx, ry = y - 30.0 - fy;
                    return 3000.0 * std::exp(-(rx * rx + ry * ry) / (2.0 * sigma * sigma));
                });
                const auto stars = StarsOf(image);
                ASSERT_EQ(stars.size(), 1u) << "FWHM " << fwhm << " at +" << fx << ", +" << fy;
                EXPECT_NEAR(stars[0].x, 40.0 + fx, 0.05) << "FWHM " << fwhm << " at +" << fx << ", +" << fy;
                EXPECT_NEAR(stars[0].y, 30.0 + fy, 0.05) << "FWHM " << fwhm << " at +" << fx << ", +" << fy;
            }
    struct Defect {
        const char* what;
        std::vector<std::array<int, 3>> pixels;  // x, y, ADU
    };
    for (const Defect& d : {Defect{"a hot pixel beside a weaker one", {{40, 30, 23000}, {41, 30, 11000}}},
                            Defect{"a hot pixel on a cluster's corner", {{40, 30, 10000}, {40, 29, 2900}, {41, 29, 3200}, {42, 29, 2300}}},
                            Defect{"a 2 x 2 cluster", {{40, 30, 1500}, {41, 30, 1100}, {40, 31, 1300}, {41, 31, 950}}},
                            Defect{"a 3 x 3 cluster", {{39, 29, 3000}, {40, 29, 2200}, {41, 29, 2700}, {39, 30, 1900}, {40, 30, 2900},
                                                      {41, 30, 2500}, {39, 31, 2100}, {40, 31, 2800}, {41, 31, 2400}}}}) {
        const CVelImage image = Sky([&](int x, int y) {
            for (const auto& p : d.pixels)
                if (p[0] == x && p[1] == y) return static_cast<double>(p[2]);
            return 0.0;
        });
        EXPECT_TRUE(StarsOf(image).empty()) << d.what;
    }
}
