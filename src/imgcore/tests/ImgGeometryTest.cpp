/*
 * Runs crops, mirrorings, turns and cyclic shifts on small pictures and compares the results with
 * samples worked out by hand. Each operation is an image object itself: As gives it a picture to
 * hold, and its Do, Do90 or Do180 then overwrites that picture with the result made from the
 * source pointer. The destination therefore has content before the call, which lets a test tell a
 * refused or skipped run from a finished one. A return of 0 means refusal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "ImgCrop.h"
#include "ImgFlip.h"
#include "ImgRotate.h"
#include "ImgScroll.h"
#include "ImgTestUtil.h"

namespace {

// Samples 0, 1, 2, ... in row order.
CVelImage Ramp(int width, int height, int planes = 1)
{
    // The cast comes first so that the whole product is computed in size_t. Planes follow one
    // another: at 120 x 80, plane 1 starts with the value 9600. Floats hold these whole numbers
    // exactly, so equality checks are sound.
    std::vector<float> v(static_cast<size_t>(width) * height * planes);
    std::iota(v.begin(), v.end(), 0.0f);
    return MakeImage(width, height, v, planes);
}

}  // namespace

TEST(ImgCrop, CutsTheRectangleAndInvalidatesReferencePoints)
{
    const CVelImage src = Ramp(120, 80, 3);
    auto dst = As<CImgCrop>(src);
    // Set beforehand so that the count of 0 below shows the crop dropped the point.
    dst.SetStdPt(0, CfPoint(5, 5));
    ASSERT_NE(dst.Do(CRect(10, 20, 110, 70), &src, 0), 0);
    EXPECT_EQ(dst.GetWidth(), 100);
    EXPECT_EQ(dst.GetHeight(), 50);
    EXPECT_EQ(dst.GetStdPtNum(), 0);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(dst.GetPixelGrayRaw(0, 0, p), src.GetPixelGrayRaw(10, 20, p));
        // The right and bottom edges are exclusive: columns 10 to 109 and rows 20 to 69 are taken.
        EXPECT_EQ(dst.GetPixelGrayRaw(99, 49, p), src.GetPixelGrayRaw(109, 69, p));
    }
}

TEST(ImgCrop, RectanglePastTheSourceIsClippedAndOneOffItIsRefused)
{
    const CVelImage src = Ramp(4, 3);
    auto dst = As<CImgCrop>(src);
    // Only columns 2 to 3 and rows 1 to 2 exist, and row 1 starts at 4, hence 6, 7 and then 10,
    // 11.
    ASSERT_NE(dst.Do(CRect(2, 1, 10, 10), &src, 0), 0);
    EXPECT_EQ(dst.GetWidth(), 2);
    EXPECT_EQ(dst.GetHeight(), 2);
    EXPECT_EQ(Samples(dst), (std::vector<float>{6, 7, 10, 11}));

    auto untouched = As<CImgCrop>(src);
    EXPECT_EQ(untouched.Do(CRect(5, 5, 9, 9), &src, 0), 0);
    EXPECT_EQ(Samples(untouched), Samples(src));
}

TEST(ImgFlip, MirrorsRowsOrColumns)
{
    struct Case {
        int mode;
        std::vector<float> out;
    };
    // Mode 0 swaps the rows, mode 1 the columns, and an unknown mode such as 7 leaves the picture
    // alone.
    const Case cases[] = {{0, {3, 4, 5, 0, 1, 2}}, {1, {2, 1, 0, 5, 4, 3}}, {7, {0, 1, 2, 3, 4, 5}}};
    const CVelImage src = Ramp(3, 2);
    for (const auto& c : cases) {
        auto dst = As<CImgFlip>(src);
        dst.Do(c.mode, &src, 0);
        EXPECT_EQ(Samples(dst), c.out) << "mode " << c.mode;
        // The same done in place.
        auto self = As<CImgFlip>(src);
        // Samples must be exchanged in pairs here: copying row 1 over row 0 first would end in 3 4
        // 5 / 3 4 5.
        self.Do(c.mode, &self, 0);
        EXPECT_EQ(Samples(self), c.out) << "in place, mode " << c.mode;
    }
    const CVelImage column = Ramp(1, 4);
    auto dst = As<CImgFlip>(column);
    dst.Do(1, &column, 0);
    EXPECT_EQ(Samples(dst), Samples(column));
}

TEST(ImgFlip, RefusesASourceOfAnotherSize)
{
    const CVelImage small = Ramp(2, 2);
    auto dst = As<CImgFlip>(Ramp(4, 4));
    EXPECT_EQ(dst.Do(0, &small, 0), 0);
    EXPECT_EQ(Samples(dst), Samples(Ramp(4, 4)));
}

TEST(ImgRotate, QuarterTurnsAndHalfTurn)
{
    // 3 x 2:  0 1 2 / 3 4 5
    CVelImage src = Ramp(3, 2);
    src.CImage::SetLevel(0, 10, 90);
    auto cw = As<CImgRotate>(src);
    ASSERT_NE(cw.Do90(1, &src, 0), 0);
    EXPECT_EQ(cw.GetWidth(), 2);
    EXPECT_EQ(cw.GetHeight(), 3);
    EXPECT_EQ(Samples(cw), (std::vector<float>{3, 0, 4, 1, 5, 2}));  // top-left corner went top-right
    auto ccw = As<CImgRotate>(cw);
    // Overwrites the display levels, so finding 10 and 90 afterwards proves that Do90 took them
    // from its source.
    ccw.CImage::SetLevel(0, 0, 1);
    ASSERT_NE(ccw.Do90(0, &cw, 0), 0);
    EXPECT_EQ(Samples(ccw), Samples(src));
    EXPECT_EQ(ccw.GetLevelMin(0), 10);
    EXPECT_EQ(ccw.GetLevelMax(0), 90);

    auto half = As<CImgRotate>(src);
    ASSERT_NE(half.Do180(&src, 0), 0);
    EXPECT_EQ(Samples(half), (std::vector<float>{5, 4, 3, 2, 1, 0}));
    half.Do180(&half, 0);
    EXPECT_EQ(Samples(half), Samples(src));

    auto wrong = As<CImgRotate>(Ramp(2, 2));
    EXPECT_EQ(wrong.Do180(&src, 0), 0);
}

TEST(ImgRotate, AnyAngleTurnsClockwiseAboutTheCentreAndFills)
{
    // A single bright pixel right of the centre ends below it after a clockwise quarter turn.
    CVelImage src = MakeFlat(9, 9, 1.0f);
    src.SetPixelGrayRaw(6, 4, 100.0f, 0);
    // Deliberately away from the middle (4, 4): the turn must still pivot on the middle, or the
    // bright pixel would not land on (4, 6).
    src.SetStdCtr(1, 1);
    auto dst = As<CImgRotate>(src);
    const double fill[1] = {-5.0};
    ASSERT_EQ(dst.Do(90.0, fill, &src, 0, 0), 1);
    EXPECT_NEAR(dst.GetPixelGrayRaw(4, 6, 0), 100.0f, 1e-3);
    EXPECT_NEAR(dst.GetPixelGrayRaw(6, 4, 0), 1.0f, 1e-3);
    EXPECT_EQ(src.GetStdCtr().x, 1) << "the source's centre is restored";

    // 45 degrees without expand leaves the corners to the fill value.
    auto turned = As<CImgRotate>(src);
    ASSERT_EQ(turned.Do(45.0, fill, &src, 0, 0), 1);
    // The corner lies 4 * sqrt(2), about 5.7 pixels, from the middle, while the source reaches
    // only 4 along the axes, so it maps to a place outside.
    EXPECT_EQ(turned.GetPixelGrayRaw(0, 0, 0), -5.0f);

    // Angle 0 changes nothing.
    auto same = As<CImgRotate>(src);
    // Marks the destination only; the source holds 1 here, so a surviving 42 shows that nothing
    // was copied, even with expand on.
    same.SetPixelGrayRaw(0, 0, 42.0f, 0);
    EXPECT_EQ(same.Do(0.0, fill, &src, 1, 0), 1);
    EXPECT_EQ(same.GetPixelGrayRaw(0, 0, 0), 42.0f);
}

TEST(ImgRotate, ExpandFitsTheWholeTurnedPicture)
{
    const CVelImage src = MakeFlat(100, 50, 7.0f);
    auto dst = As<CImgRotate>(src);
    const double fill[1] = {0.0};
    ASSERT_EQ(dst.Do(90.0, fill, const_cast<CVelImage*>(&src), 1, 0), 1);
    EXPECT_NEAR(dst.GetWidth(), 50, 1);
    EXPECT_NEAR(dst.GetHeight(), 100, 1);
    EXPECT_NEAR(dst.GetPixelGrayRaw(dst.GetWidth() / 2, 2, 0), 7.0f, 1e-4);
}

TEST(ImgScroll, ShiftsCyclically)
{
    // Amounts wrap at the picture's size: 3 across a width of 3 is no shift, and -5 over two rows
    // equals a shift by one.
    struct Case {
        int amount, horizontal;
        std::vector<float> out;
    };
    // 3 x 2: 0 1 2 / 3 4 5
    const Case cases[] = {
        {1, 1, {2, 0, 1, 5, 3, 4}},   // right by one
        {-1, 1, {1, 2, 0, 4, 5, 3}},  // left by one
        {3, 1, {0, 1, 2, 3, 4, 5}},   {-3, 1, {0, 1, 2, 3, 4, 5}},
        {1, 0, {3, 4, 5, 0, 1, 2}},   // up by one
        {-5, 0, {3, 4, 5, 0, 1, 2}},
    };
    const CVelImage src = Ramp(3, 2);
    for (const auto& c : cases) {
        auto dst = As<CImgScroll>(src);
        ASSERT_NE(dst.Do(c.amount, c.horizontal, &src, 0), 0);
        EXPECT_EQ(Samples(dst), c.out) << c.amount << (c.horizontal ? " horizontal" : " vertical");
    }
}
