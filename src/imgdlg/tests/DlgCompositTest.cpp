#include "DlgComposit.h"
#include "ImgCmyComposit.h"
#include "ImgComposit.h"
#include "Controls.h"
#include "ImgDlgFixture.h"
#include "RawSky.h"
#include "SliderCtl.h"
#include "TestControls.h"

using namespace imgdlg_test;

namespace {

class CompositDialog : public DialogFixture {
protected:
    // The other image given, the matching button pressed with its square 10 pixels wide (5 either way),
    // the dialog closed.
    void MatchWithGap10(CDlgComposit& dlg, CVelImage& other)
    {
        Run(dlg, [&] {
            dlg.m_pOther = &other;
            AfxTestWhenModal([](CWnd* settings) {
                AfxTestSetText(settings, 1460, "10");
                AfxTestClick(settings, IDOK);
            });
            AfxTestClick(&dlg, 1228);
            AfxTestClick(&dlg, IDCANCEL);
        });
    }
    void SetUp() override
    {
        DialogFixture::SetUp();
        ClearSettings("DlgComposit");
    }
    CString Text(CWnd& dlg, int id)
    {
        CString text;
        dlg.GetDlgItem(id)->GetWindowText(text);
        return text;
    }
};

}  // namespace

TEST_F(CompositDialog, TheTargetItselfIsCombinedWithItsUnprocessedCopy)
{
    UseImage(FixtureImage(3));
    CDlgComposit dlg;
    Run(dlg, [&] {
        AfxTestSelect(&dlg, 1041, 2);  // weighted average
        AfxTestSetText(&dlg, 1178, "30");
        AfxTestSetText(&dlg, 1225, "2");
        AfxTestSetText(&dlg, 1226, "-1");
        AfxTestClick(&dlg, IDOK);
    });
    EXPECT_FALSE(dlg.m_bError);
    CImgComposit op;
    op.CopyImage(original);
    CRect whole(0, 0, original.GetWidth(), original.GetHeight());
    CVelImage first;
    first.CopyImage(original);
    first.CalcMinMax();
    ASSERT_EQ(op.Do(&first, &first, 2.0, -1.0, 0.0, 2, 0.3, 1, 1, 0.95, 0, &whole, TRUE, -1), 1);
    EXPECT_TRUE(SameBits(image, op));
    // The target's display levels are the ones it had.
    EXPECT_EQ(image.GetLevelMin(1), original.GetLevelMin(1));
    EXPECT_EQ(dlg.m_dRateWeight, 30.0);
}

TEST_F(CompositDialog, RatesAndTheDarkBandKeepTheirRanges)
{
    CDlgComposit dlg;
    Run(dlg, [&] {
        AfxTestSelect(&dlg, 1041, 2);
        EXPECT_TRUE(dlg.GetDlgItem(1178)->IsWindowEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(1179)->IsWindowEnabled());
        AfxTestSetText(&dlg, 1178, "300");
        AfxTestSelect(&dlg, 1041, 0);
        EXPECT_EQ(dlg.m_dRate, 300.0);  // the switch leaves it
        NMUPDOWN click{};
        click.hdr.idFrom = 1459;
        click.hdr.code = UDN_DELTAPOS;
        click.iDelta = -1;
        dlg.SendMessage(WM_NOTIFY, 1459, reinterpret_cast<LPARAM>(&click));
        EXPECT_EQ(dlg.m_dRate, 100.0);  // the next click holds it to 0 .. 100
        AfxTestSelect(&dlg, 1041, 9);
        AfxTestSetText(&dlg, 1561, "5");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Text(dlg, 1561), "2");
        AfxTestSelect(&dlg, 1041, 3);
        EXPECT_TRUE(dlg.GetDlgItem(1179)->IsWindowEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(1561)->IsWindowEnabled());
        AfxTestClick(&dlg, IDCANCEL);
    });
}

TEST_F(CompositDialog, TwoExposuresGiveTheTargetTheirWholeSpan)
{
    CVelImage other = FixtureImage(1);
    image.GetFitsHeader().Add("DATE-OBS= '2020-01-01T10:00:00'");
    image.GetFitsHeader().Add("EXPTIME =                 60.0");
    other.GetFitsHeader().Add("DATE-OBS= '2020-01-01T10:01:30'");
    other.GetFitsHeader().Add("EXPTIME =                 60.0");
    CDlgComposit dlg;
    Run(dlg, [&] {
        dlg.m_pOther = &other;
        AfxTestClick(&dlg, IDOK);
    });
    double exposure = 0;
    ASSERT_TRUE(image.GetFitsHeader().GetExposureTime(&exposure));
    EXPECT_EQ(exposure, 120.0);
    tagADATE start{}, end{};
    ASSERT_TRUE(image.GetFitsHeader().GetDateTime(&start));
    ASSERT_TRUE(image.GetFitsHeader().GetEndDateTime(&end));
    EXPECT_EQ(start.hour * 60 + start.minute, 600);
    EXPECT_EQ(end.hour * 60 + end.minute, 602);
    EXPECT_NEAR(end.second, 30.0, 1e-6);
}

TEST_F(CompositDialog, CmyBuildsAColourImageFromThreeFrames)
{
    CDlgCmyComposit dlg;
    Run(dlg, [&] {
        AfxTestSetText(&dlg, 1281, "1");  // magenta x
        dlg.SendMessage(CUSTOM_DIRECTION_BUTTON, 1, 1287);  // yellow one down
        AfxTestClick(&dlg, IDOK);
    });
    EXPECT_FALSE(dlg.m_bError);
    CImgCmyComposit op;
    op.CopyImage(original);
    op.ToColor();
    CRect whole(0, 0, original.GetWidth(), original.GetHeight());
    op.Do(&original, 0, 0, 0, &original, 1, 0, 0, &original, 0, 1, 0, &whole, 1, TRUE);
    EXPECT_TRUE(SameBits(image, op));
    EXPECT_EQ(image.GetPlanes(), 3);
}

TEST_F(CompositDialog, CmyRegistersFromTheOtherImagesReferencePoints)
{
    CDlgCmyComposit dlg;
    CVelImage a = FixtureImage(1), b = FixtureImage(1);
    dlg.m_Group[0].image = &a;
    dlg.m_Group[1].image = &b;
    dlg.m_Group[2].image = &b;
    dlg.m_Group[0].x = 5;
    dlg.RegisterFromReference(0);  // no reference points anywhere: 0
    EXPECT_EQ(dlg.m_Group[0].x, 0.0);
    EXPECT_EQ(dlg.m_Group[0].rotation, 0.0);
    a.SetStdPt(0, CfPoint(10, 10));
    b.SetStdPt(0, CfPoint(13, 8));
    dlg.RegisterFromReference(0);
    double x = 0, y = 0, r = 0;
    b.GetFitPrm(&a, x, y, r, 0, 0, 0);
    EXPECT_EQ(dlg.m_Group[0].x, x);
    EXPECT_EQ(dlg.m_Group[0].y, y);
}

namespace {

// A sky of 60 x 50 pixels (a sloping background, a nebula, two sharp stars) moved so that it lies at
// (dx, dy) on the unmoved one.
CVelImage SkyAt(int dx, int dy)
{
    CVelImage sky(-32, 60, 50, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) {
            const double u = x + dx, v = y + dy;
            const double value = 1000.0 + 0.5 * u + 2000.0 * std::exp(-((u - 30) * (u - 30) + (v - 25) * (v - 25)) / 150.0) +
                                 900.0 * std::exp(-((u - 15) * (u - 15) + (v - 12) * (v - 12)) / 2.0) +
                                 1200.0 * std::exp(-((u - 45) * (u - 45) + (v - 36) * (v - 36)) / 2.0);
            *sky.GetImageAdr(x, y, 0) = static_cast<float>(value);
        }
    sky.SetLevel(0, 0.0, 4000.0);
    return sky;
}

}  // namespace

namespace {

// A raw frame of 1024 x 1024 from a camera whose chip has 105 hot pixels of 2000 ADU: 400 stars, one of
// them saturated, noise and a gradient, moved so that it lies at (dx, dy) on the frame made unmoved.
CVelImage RawFrameAt(double dx, double dy, unsigned seed)
{
    RawSky sky;
    sky.hotPixels = 105;
    CVelImage frame = sky.Image(dx, dy, seed);
    frame.SetLevel(0, 0.0, 4000.0);
    return frame;
}

}  // namespace

// The square reaches 5 pixels either way for 10: images up to that far off are placed (raw frames at their
// stars, to 0.15 pixels: the hot pixels they share, which meet where the frames are not moved at all, place
// none of them there); one in the ring a pixel further only at its true place; an image further off is not
// moved and the user is told what to change.
TEST_F(CompositDialog, TheMatchingButtonPlacesTheOtherImageOrSaysItLiesBeyondTheRange)
{
    struct Case {
        double dx, dy;
        bool placed, raw;
    };
    unsigned seed = 2;
    for (const Case c : {Case{3, -2, true, false}, Case{-9, 1, false, false}, Case{4.4, 0.0, true, true},
                         Case{-4.6, 2.0, true, true}, Case{4.9, -4.9, true, true}, Case{5.6, 0.0, false, true},
                         Case{-12.6, 9.2, false, true}, Case{15.8, -15.3, false, true}}) {
        UseImage(c.raw ? RawFrameAt(0.0, 0.0, 1) : SkyAt(0, 0));
        CVelImage other = c.raw ? RawFrameAt(c.dx, c.dy, seed++) : SkyAt(static_cast<int>(c.dx), static_cast<int>(c.dy));
        boxes.clear();
        CDlgComposit dlg;
        MatchWithGap10(dlg, other);
        const double within = c.raw ? 0.15 : 0.11;
        // an image in the ring a pixel beyond the reach: at its true place, or not moved and told
        if (std::max(std::fabs(c.dx), std::fabs(c.dy)) > 5.0 && std::max(std::fabs(c.dx), std::fabs(c.dy)) <= 6.0 &&
            boxes.empty()) {
            EXPECT_NEAR(dlg.m_dX, c.dx, within) << c.dx << "," << c.dy;
            EXPECT_NEAR(dlg.m_dY, c.dy, within) << c.dx << "," << c.dy;
            continue;
        }
        EXPECT_NEAR(dlg.m_dX, c.placed ? c.dx : 0.0, within) << c.dx << "," << c.dy;
        EXPECT_NEAR(dlg.m_dY, c.placed ? c.dy : 0.0, within) << c.dx << "," << c.dy;
        if (c.placed) {
            EXPECT_TRUE(boxes.empty()) << c.dx << "," << c.dy;
        } else {
            ASSERT_EQ(boxes.size(), 1u) << c.dx << "," << c.dy;
            EXPECT_NE(boxes[0].Find("MaxGap"), -1) << boxes[0].GetString();
        }
    }
}

// An image whose light places it nowhere (a sky without stars, only its noise) within the range: it is not
// moved, and the user is told that its light did not place it, not that it lies beyond the range.
TEST_F(CompositDialog, TheMatchingButtonSaysWhenTheLightPlacesNothing)
{
    RawSky plain;
    plain.stars = 0;
    UseImage(plain.Image(0.0, 0.0, 1));
    CVelImage other = plain.Image(2.0, -1.0, 2);
    boxes.clear();
    CDlgComposit dlg;
    MatchWithGap10(dlg, other);
    EXPECT_EQ(dlg.m_dX, 0.0);
    EXPECT_EQ(dlg.m_dY, 0.0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Find("MaxGap"), -1) << boxes[0].GetString();
    EXPECT_NE(boxes[0].Find("光で位置が決まりません"), -1) << boxes[0].GetString();
}
