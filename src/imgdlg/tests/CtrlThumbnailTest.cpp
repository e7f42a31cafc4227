#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "CtrlThumbnail.h"
#include "ImgDlgFixture.h"
#include "ImgResolution.h"
#include "ImgResize.h"

namespace {

// A thumbnail control of a given client size on a host window, its picture made and placed.
class ThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.CreateRecorder()); }
    void TearDown() override
    {
        if (thumb.GetSafeHwnd()) thumb.DestroyWindow();
        if (exp.GetSafeHwnd()) exp.DestroyWindow();
        host.DestroyWindow();
    }
    void Show(CCtrlThumbnail& control, CVelImage& picture, int width, int height)
    {
        ASSERT_TRUE(control.Create(nullptr, "", WS_CHILD, CRect(0, 0, width, height), &host, 1299));
        control.SetImage(&picture);
        surface = QImage(width, height, QImage::Format_RGB32);
        CDC dc;
        ASSERT_TRUE(dc.AttachImage(&surface));
        control.MakeThumbnail(&dc);
        control.DrawThumbnail(&dc);
        dc.DeleteDC();
    }
    CRecordingWnd host;
    CCtrlThumbnail thumb;
    CCtrlExpThumbnail exp;
    QImage surface;
};

TEST_F(ThumbnailTest, WithoutAnImageMapsToTheCentres)
{
    CVelImage picture = imgdlg_test::FixtureImage(1, 40, 30);
    ASSERT_TRUE(thumb.Create(nullptr, "", WS_CHILD, CRect(0, 0, 102, 82), &host, 1299));
    thumb.SetImage(&picture);  // no picture made yet
    CPoint q;
    EXPECT_TRUE(thumb.ControlToImage(CPoint(3, 3), q));
    EXPECT_EQ(q, CPoint(20, 15));
    POINT p;
    thumb.ImageToControl(CPoint(0, 0), p);
    EXPECT_EQ(CPoint(p), CPoint(51, 41));
}

TEST_F(ThumbnailTest, SmallImageIsShownAtFullScaleCentredOnTheCanvas)
{
    CVelImage picture = imgdlg_test::FixtureImage(1, 40, 30);
    Show(thumb, picture, 102, 82);
    EXPECT_DOUBLE_EQ(thumb.GetScale(), 1.0);
    int w = 0, h = 0;
    thumb.GetThumbSize(w, h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    // The canvas (100 x 80 at (1, 1)) is the image placed centred with the fill 32 around it.
    CImgResize canvas;
    canvas.CopyImage(picture);
    const float fill[3] = {32, 32, 32};
    ASSERT_TRUE(canvas.Do(100, 80, 4, fill, &picture, 0));
    const int expectedFill = canvas.GetPixelGray256(0, 0, 0);
    EXPECT_EQ(qRed(surface.pixel(1, 1)), expectedFill);
    EXPECT_EQ(qRed(surface.pixel(1 + 30 + 6, 1 + 25 + 5)), canvas.GetPixelGray256(30 + 6, 25 + 5, 0));
    // Image (0, 0) lies at the picture's corner (1 + 30, 1 + 25).
    POINT p;
    thumb.ImageToControl(CPoint(0, 0), p);
    EXPECT_EQ(CPoint(p), CPoint(31, 26));
    CPoint q;
    EXPECT_TRUE(thumb.ControlToImage(CPoint(31 + 40, 26 + 30), q));  // one pixel beyond the corner
    EXPECT_EQ(q, CPoint(40, 30));
    EXPECT_FALSE(thumb.ControlToImage(CPoint(31 + 41, 40), q));
    EXPECT_FALSE(thumb.ControlToImage(CPoint(40, 26 + 31), q));
    EXPECT_FALSE(thumb.ControlToImage(CPoint(30, 40), q));
}

TEST_F(ThumbnailTest, LargeImageIsScaledDownAndPointsRoundTripWithinAPixel)
{
    CVelImage picture = imgdlg_test::FixtureImage(3, 300, 170);
    Show(thumb, picture, 102, 82);
    EXPECT_DOUBLE_EQ(thumb.GetScale(), 100.0 / 300.0);
    int w = 0, h = 0;
    thumb.GetThumbSize(w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 56);
    for (CPoint q : {CPoint(0, 0), CPoint(150, 85), CPoint(299, 169), CPoint(17, 123)}) {
        POINT p;
        thumb.ImageToControl(q, p);
        CPoint back;
        ASSERT_TRUE(thumb.ControlToImage(p, back)) << q.x << "," << q.y;
        EXPECT_LE(std::abs(back.x - q.x), 1.0 / thumb.GetScale()) << q.x;
        EXPECT_LE(std::abs(back.y - q.y), 1.0 / thumb.GetScale()) << q.y;
    }
    for (CPoint p : {CPoint(40, 30), CPoint(1, 13), CPoint(100, 68)}) {
        CPoint q;
        ASSERT_TRUE(thumb.ControlToImage(p, q));
        POINT back;
        thumb.ImageToControl(q, back);
        EXPECT_LE(std::abs(back.x - p.x), 1);
        EXPECT_LE(std::abs(back.y - p.y), 1);
    }
    // The picture's pixels are the resampled image placed on the canvas.
    CImgResolution scaled;
    scaled.CopyImage(picture);
    ASSERT_TRUE(scaled.Do(&picture, 100, 56, 0));
    POINT p;
    thumb.ImageToControl(CPoint(150, 85), p);
    EXPECT_EQ(qGreen(surface.pixel(p.x, p.y)), scaled.GetPixelGray256(50, 28, 1));
}

TEST_F(ThumbnailTest, DiscOutlineHandlesAndDragging)
{
    CVelImage picture = imgdlg_test::FixtureImage(1, 200, 200);
    Show(exp, picture, 102, 102);  // scale 0.5, picture at (1, 1)
    exp.SetParam(CPoint(100, 100), 40.0, 0.0, 1.0);
    CPoint outline[73];
    exp.CalcOutline(outline);
    // Ratio 1 and roll 0: a circle; the equator runs horizontally from the 180 to the 0 degree point. With
    // pi taken as 3.141592654 the sines of 180 and 90 degrees come out just off, so truncation moves a
    // coordinate of those points by one.
    for (const CPoint& q : outline) EXPECT_NEAR(std::hypot(q.x - 100.0, q.y - 100.0), 40.0, 1.5);
    EXPECT_EQ(exp.GetHandlePoint(0), CPoint(140, 100));
    EXPECT_EQ(exp.GetHandlePoint(2), CPoint(60, 99));
    EXPECT_EQ(exp.GetHandlePoint(1), CPoint(99, 140));

    // Flattened: the 90-degree point lies ratio x R from the centre.
    exp.SetParam(CPoint(100, 100), 40.0, 0.0, 0.935);
    exp.CalcOutline(outline);
    EXPECT_EQ(exp.GetHandlePoint(1), CPoint(99, 137));

    POINT c0;
    exp.ImageToControl(CPoint(140, 100), c0);
    // Dragging either equator end turns the disc toward the mouse.
    for (CPoint end : {CPoint(140, 100), CPoint(60, 100)}) {
        exp.SetParam(CPoint(100, 100), 40.0, 0.0, 1.0);
        POINT p;
        exp.ImageToControl(end, p);
        exp.LButtonDown(0, CPoint(p));
        POINT target;
        exp.ImageToControl(CPoint(100, 140), target);  // straight below the centre
        EXPECT_TRUE(exp.MouseMove(0, CPoint(target)));
        exp.LButtonUp(0, CPoint(target));
        CPoint centre;
        double radius = 0, roll = 0;
        exp.GetParam(centre, radius, roll);
        EXPECT_DOUBLE_EQ(roll, 89.9);  // 180 / 3.141592654 is a little below 180 / pi
    }
    // The 90-degree handle sets the radius, truncated to one decimal; the centre handle the centre.
    exp.SetParam(CPoint(100, 100), 40.0, 0.0, 1.0);
    POINT h90, to;
    exp.ImageToControl(CPoint(100, 140), h90);
    exp.LButtonDown(0, CPoint(h90));
    exp.ImageToControl(CPoint(100, 170), to);
    EXPECT_TRUE(exp.MouseMove(0, CPoint(to)));
    CPoint centre;
    double radius = 0, roll = 0;
    exp.GetParam(centre, radius, roll);
    EXPECT_DOUBLE_EQ(radius, 70.0);
    exp.LButtonUp(0, CPoint(to));
    EXPECT_FALSE(exp.MouseMove(0, CPoint(to)));  // no longer dragging

    exp.SetParam(CPoint(100, 100), 40.0, 0.0, 1.0);
    POINT cp;
    exp.ImageToControl(CPoint(100, 100), cp);
    exp.LButtonDown(0, CPoint(cp));
    EXPECT_TRUE(exp.MouseMove(0, CPoint(cp.x + 10, cp.y - 5)));
    exp.GetParam(centre, radius, roll);
    EXPECT_EQ(centre, CPoint(120, 90));
    // Beyond the picture the handle stays.
    EXPECT_FALSE(exp.MouseMove(0, CPoint(101 - 1, 200)));
    exp.GetParam(centre, radius, roll);
    EXPECT_EQ(centre, CPoint(120, 90));
}

}  // namespace
