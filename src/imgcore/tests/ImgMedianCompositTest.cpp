#include <gtest/gtest.h>

#include "ImgMedianComposit.h"
#include "ImgTestUtil.h"

namespace {

// Runs a whole stack: every row stores every image with its shift, then Calc.
void Stack(CVelImage& target, const std::vector<const CVelImage*>& images, const std::vector<double>& dx = {})
{
    CImgMedianComposit median(&target);
    for (int y = 0; y < target.GetHeight(); ++y) {
        for (size_t i = 0; i < images.size(); ++i) median.Store(images[i], y, dx.empty() ? 0.0 : dx[i], 0.0, 0.0);
        median.Calc();
        EXPECT_EQ(median.GetCount(), 0);
    }
}

}  // namespace

TEST(ImgMedianComposit, OddAndEvenCountsTakeTheMiddleOrUpperMiddle)
{
    const CVelImage i1 = MakeImage(2, 1, {1, 1}), i5 = MakeImage(2, 1, {5, 2}), i3 = MakeImage(2, 1, {3, 3});
    const CVelImage i4 = MakeImage(2, 1, {4, 4});
    CVelImage target = MakeFlat(2, 1, -1);
    Stack(target, {&i1, &i5, &i3});
    EXPECT_EQ(Samples(target), (std::vector<float>{3, 2}));
    Stack(target, {&i4, &i1, &i3, &i5});
    EXPECT_EQ(Samples(target), (std::vector<float>{4, 3}));
}

TEST(ImgMedianComposit, UncoveredPixelsAreLeftOut)
{
    // The first image moved left by five covers nothing; the second moved right by one misses column 0.
    const CVelImage a = MakeImage(3, 1, {10, 10, 10}), b = MakeImage(3, 1, {20, 20, 20});
    CVelImage target = MakeFlat(3, 1, -1);
    Stack(target, {&a, &b}, {-5.0, 1.0});
    EXPECT_EQ(Samples(target), (std::vector<float>{0, 20, 20}));
}

TEST(ImgMedianComposit, MoreThanTenImagesAndColourPlanes)
{
    std::vector<CVelImage> images;
    for (int i = 0; i < 13; ++i) images.push_back(MakeImage(1, 1, {static_cast<float>(i), 100.0f - i, 7}, 3));
    std::vector<const CVelImage*> ptrs;
    for (const auto& im : images) ptrs.push_back(&im);
    CVelImage target = MakeFlat(1, 1, 0, 3);
    Stack(target, ptrs);
    EXPECT_EQ(Samples(target), (std::vector<float>{6, 94, 7}));
}

TEST(ImgMedianComposit, RowsNeverProcessedKeepTheirSamples)
{
    const CVelImage a = MakeFlat(2, 3, 5);
    CVelImage target = MakeFlat(2, 3, -1);
    {
        CImgMedianComposit median(&target);
        median.Store(&a, 1, 0, 0, 0);
        median.Calc();
    }
    EXPECT_EQ(Samples(target), (std::vector<float>{-1, -1, 5, 5, -1, -1}));
}
