/*
 * Drives the planet map, mosaic and RGB composite dialogs through their controls and compares the
 * target with the same image operation called directly on a copy of the original. A test puts a
 * target in place with UseImage, then a script queued with AfxTestWhenModal, or handed to Run,
 * works the controls by id once the dialog is open. The script's last click, OK or Cancel, ends
 * the modal loop, and only then does the test body go on to compare pixels.
 */
#include <gtest/gtest.h>

#include "DlgExpansion.h"
#include "DlgMosic.h"
#include "DlgRgbCmpst.h"
#include "ImgDlgFixture.h"
#include "ImgExpansion.h"
#include "ImgMosic.h"
#include "ImgRgbCmpst.h"
#include "Keys.h"
#include "Registry.h"
#include "SliderCtl.h"
#include "TestControls.h"

namespace {

using imgdlg_test::SameBits;

class CompositeDialogs : public imgdlg_test::DialogFixture {};

// ---- planet map

TEST_F(CompositeDialogs, PlanetMapStartsFromTheSourceAndWritesOnlyTheNewImage)
{
    // The source is 64 x 48, so the starting centre checked below is its middle, 32 and 24, and
    // the starting radius of 12 is a quarter of its height.
    CVelImage source = imgdlg_test::FixtureImage(1, 64, 48);
    const CVelImage sourceBefore(source);
    UseImage(CVelImage(-32, 36, 18, 1, 1.0, 0.0, 1, nullptr, nullptr));
    CDlgExpansion dlg;
    dlg.Set(&doc, &image, &source);
    // The script has to be queued before DoModal, which does not return until the script has
    // closed the dialog.
    AfxTestWhenModal([&](CWnd*) {
        EXPECT_EQ(dlg.m_dX, 32.0);
        EXPECT_EQ(dlg.m_dY, 24.0);
        EXPECT_EQ(dlg.m_dRadius, 12.0);
        AfxTestSelect(&dlg, 1322, 1);  // Jupiter
        EXPECT_DOUBLE_EQ(dlg.m_Thumbnail.GetRatio(), 0.935);
        // One spin step from 359.5 ends at exactly 360 and does not wrap round to 0.
        AfxTestSetText(&dlg, 1316, "359.5");
        AfxTestSpin(&dlg, 1317, 1);
        EXPECT_EQ(dlg.m_dRotation, 360.0);
        AfxTestSetText(&dlg, 1316, "20");
        AfxTestSetText(&dlg, 1319, "15");
        AfxTestCheck(&dlg, 1310, 1);
        // Shift turns the step of the direction button from 1 into 10. It is released before the
        // second press, or that one would move by 10 as well: 32 + 10 = 42 across, 24 - 1 = 23
        // down.
        AfxTestSetKeyState(VK_SHIFT, TRUE);
        dlg.SendMessage(CUSTOM_DIRECTION_BUTTON, 2, 1446);  // right by 10
        AfxTestClearKeyStates();
        dlg.SendMessage(CUSTOM_DIRECTION_BUTTON, 0, 1446);  // up by 1
        AfxTestClick(&dlg, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(SameBits(source, sourceBefore));
    CImgExpansion expected;
    expected.CopyImage(original);
    // The angles are the ones typed last: 15 from field 1319 and 20 from field 1316, which
    // replaced the 360 the spin had left there.
    expected.Do(&source, 42.0, 23.0, 12.0, 15.0, 20.0, 0.935, 1, nullptr, TRUE);
    EXPECT_TRUE(SameBits(image, expected));
}

// ---- mosaic

TEST_F(CompositeDialogs, MosaicFittingGrowsTheImageAndSetsTheBaseOffset)
{
    // The fitted size spans both images. The target is 24 x 20; a second of the same size at (-10,
    // 5) reaches from -10 to 24 across and from 0 to 25 down, which gives 34 x 25 with the target
    // 10 pixels in from the left. The 10 x 8 one at (2, 3) lies wholly inside, so nothing grows.
    struct Case { double x, y; int width, height, baseX, baseY; };
    for (const Case& c : {Case{-10, 5, 34, 25, 10, 0}, Case{2, 3, 24, 20, 0, 0}}) {
        UseImage(imgdlg_test::FixtureImage(1));
        CVelImage second = c.x == 2 ? imgdlg_test::FixtureImage(1, 10, 8) : imgdlg_test::FixtureImage(1);
        CDlgMosic dlg;
        Bind(dlg);
        AfxTestWhenModal([&](CWnd*) {
            dlg.ChooseSecond(&second);
            AfxTestSetText(&dlg, 1264, c.x == 2 ? "2" : "-10");
            AfxTestSetText(&dlg, 1265, c.x == 2 ? "3" : "5");
            AfxTestClick(&dlg, 1271);
            // Fitting resizes the target at once, without waiting for OK, so the size is read
            // while the dialog is still open.
            EXPECT_EQ(image.GetWidth(), c.width);
            EXPECT_EQ(image.GetHeight(), c.height);
            EXPECT_EQ(dlg.m_nBaseX, c.baseX);
            EXPECT_EQ(dlg.m_nBaseY, c.baseY);
            AfxTestClick(&dlg, IDCANCEL);
        });
        dlg.DoModal();
    }
}

TEST_F(CompositeDialogs, MosaicOkCombinesByTheMethodEvenWithTheMeanDisplayTicked)
{
    UseImage(imgdlg_test::FixtureImage(3));
    view->picture = &image;  // the view's whole image follows the fitted size
    CVelImage second = imgdlg_test::FixtureImage(3, 20, 16);
    CDlgMosic dlg;
    dlg.m_crBackground = RGB(0, 0, 255);
    Bind(dlg);
    AfxTestWhenModal([&](CWnd*) {
        dlg.ChooseSecond(&second);
        AfxTestSelect(&dlg, 1425, 2);  // the brighter
        AfxTestSetText(&dlg, 1264, "8");
        AfxTestSetText(&dlg, 1266, "12");
        // The mean display is ticked on purpose: the expected image below is still built with
        // method 2, so the tick must not reach the result.
        AfxTestCheck(&dlg, 1270, 1);
        AfxTestClick(&dlg, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(dlg.m_bAddView);
    CImgMosic expected;
    expected.CopyImage(original);
    // The size comes from the target as the dialog left it, so the bit comparison covers the
    // content, and the growth is checked by itself in the last line.
    ASSERT_TRUE(expected.ChangeSize(dlg.m_nBaseX + image.GetWidth() - dlg.m_nBaseX, image.GetHeight()));
    const float transparent[3] = {0, 0, 0};
    // The same blue as m_crBackground above, written out as one float for each plane.
    const float background[3] = {0, 0, 255};
    expected.Do(&original, dlg.m_nBaseX, dlg.m_nBaseY, &second, 8, 0, 12, 2, transparent, background, 1, 0, nullptr,
                TRUE);
    EXPECT_TRUE(SameBits(image, expected));
    EXPECT_GT(image.GetWidth(), original.GetWidth());
}

TEST_F(CompositeDialogs, TransparentColourIsPickedFromThePictureOnly)
{
    CVelImage picked = imgdlg_test::FixtureImage(3, 40, 30);
    CDlgMosicSetTcolor dlg;
    dlg.m_pImage = &picked;
    AfxTestWhenModal([&](CWnd*) {
        // The thumbnail must have been painted before a point can be mapped on it, so the paint is
        // forced and the waiting events are handled first.
        dlg.m_Thumbnail.UpdateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(dlg.m_Thumbnail.HasPicture());
        POINT inside;
        dlg.m_Thumbnail.ImageToControl(CPoint(6, 5), inside);
        // The click is sent to the dialog and not to the thumbnail, so the point goes from
        // thumbnail to screen and from there to dialog coordinates.
        CPoint at(inside);
        dlg.m_Thumbnail.ClientToScreen(&at);
        dlg.ScreenToClient(&at);
        dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        EXPECT_EQ(dlg.m_dR, picked.GetPixelGrayRaw(6, 5, 0));
        EXPECT_EQ(dlg.m_dB, picked.GetPixelGrayRaw(6, 5, 2));
        // A marker that a picked pixel would overwrite; finding it unchanged shows that the click
        // outside was ignored.
        dlg.m_dR = -1;
        dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));  // outside the picture
        EXPECT_EQ(dlg.m_dR, -1);
        AfxTestClick(&dlg, IDCANCEL);
    });
    dlg.DoModal();
}

// ---- RGB composite

TEST_F(CompositeDialogs, RgbCompositeWithoutItsImagesFailsAndLeavesTheImage)
{
    CVelImage red = imgdlg_test::FixtureImage(1);
    CDlgRgbCmpst dlg;
    // DoModal still returns IDOK when the combination fails; the failure shows only in m_bError
    // and in the single message box.
    ASSERT_EQ(Run(dlg, [&] {
                  dlg.ChooseImage(CDlgRgbCmpst::RED, &red);
                  dlg.ChooseImage(CDlgRgbCmpst::GREEN, nullptr);  // an image that could not be read
                  AfxTestClick(&dlg, IDOK);
              }),
              IDOK);
    EXPECT_TRUE(dlg.m_bError);  // reported as a failure
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(SameBits(image, original));
}

TEST_F(CompositeDialogs, RgbCompositeCombinesTheThreeMovedImages)
{
    // The three sources differ in size, so the composite cannot rely on their having equal
    // dimensions.
    CVelImage red = imgdlg_test::FixtureImage(1), green = imgdlg_test::FixtureImage(1, 24, 20),
              blue = imgdlg_test::FixtureImage(1, 22, 18);
    CDlgRgbCmpst dlg;
    ASSERT_EQ(Run(dlg, [&] {
                  dlg.ChooseImage(CDlgRgbCmpst::RED, &red);
                  dlg.ChooseImage(CDlgRgbCmpst::GREEN, &green);
                  dlg.ChooseImage(CDlgRgbCmpst::BLUE, &blue);
                  dlg.SendMessage(CUSTOM_DIRECTION_BUTTON, 2, 1016);  // green right by 1
                  // Typing and spinning treat the range differently: a typed 400 is kept and
                  // reaches Do as it is, while the spin below stops at 360.
                  AfxTestSetText(&dlg, 1034, "400");                 // accepted as typed
                  EXPECT_EQ(dlg.m_dAngle[2], 400.0);
                  AfxTestSetText(&dlg, 1004, "359.5");
                  AfxTestSpin(&dlg, 1007, 1);
                  EXPECT_EQ(dlg.m_dAngle[0], 360.0);
                  AfxTestSetText(&dlg, 1004, "5");
                  AfxTestClick(&dlg, IDOK);
              }),
              IDOK);
    EXPECT_FALSE(dlg.m_bError);
    CImgRgbCmpst expected;
    expected.CopyImage(original);
    // The copy has to be a colour image before Do fills its planes from the three sources.
    expected.ToColor();
    const int all[3] = {1, 1, 1};
    ASSERT_TRUE(expected.Do(&red, 0, 0, 5, &green, 1, 0, 0, &blue, 0, 0, 400, nullptr, 0, all, TRUE));
    EXPECT_TRUE(SameBits(image, expected));
}

TEST_F(CompositeDialogs, RgbPlacementFollowsTheReferencePointsOfAnotherColour)
{
    CVelImage red = imgdlg_test::FixtureImage(1), green = imgdlg_test::FixtureImage(1);
    red.SetStdPt(0, CfPoint(5, 6));
    green.SetStdPt(0, CfPoint(8, 10));
    CDlgRgbCmpst dlg;
    Run(dlg, [&] {
        dlg.ChooseImage(CDlgRgbCmpst::GREEN, &green);
        EXPECT_EQ(dlg.m_dX[1], 0.0);  // the other two have no reference points: only reset
        // With blue taken out, green is the only other colour left with reference points, so red
        // can be placed only from green.
        dlg.m_pSource[2] = nullptr;
        dlg.ChooseImage(CDlgRgbCmpst::RED, &red);
        double dx = 0, dy = 0, angle = 0;
        // The expected placement is asked of green with red as the argument, the direction the
        // dialog must use too; swapping the two would describe moving green onto red.
        green.GetFitPrm(&red, dx, dy, angle, 0, 0, 0);
        EXPECT_EQ(dlg.m_dX[0], dx);
        EXPECT_EQ(dlg.m_dY[0], dy);
        AfxTestClick(&dlg, IDCANCEL);
    });
}

}  // namespace
