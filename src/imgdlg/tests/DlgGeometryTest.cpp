/*
 * Works the resize, resolution, rotate, scroll and soft binning dialogs through their controls and
 * checks what they leave behind. Where a test ends with OK, the expected picture is made by
 * calling the matching operation directly on original, or on a copy of it, and compared with image
 * bit for bit. Message texts gather in boxes, which shows refused input. Some tests also read the
 * registry after the dialog has closed, or plant values there before it opens.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "DlgGeometry.h"
#include "ImgDlgFixture.h"
#include "ImgDlgStrings.h"
#include "ImgResize.h"
#include "ImgResolution.h"
#include "ImgRotate.h"
#include "ImgScroll.h"
#include "ImgSoftBinning.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

using imgdlg_test::SameBits;

class GeometryDialogs : public imgdlg_test::DialogFixture {};

TEST_F(GeometryDialogs, ResizePlacesThePictureWithTheBackgroundAndResetsReferencePoints)
{
    UseImage(imgdlg_test::FixtureImage(3));
    // Set after UseImage, so that image has a reference point to lose; the count of 0 at the end
    // would otherwise prove nothing.
    image.SetStdPt(0, CfPoint(3, 4));
    CDlgResize dlg;
    dlg.m_crBackground = RGB(10, 200, 30);
    ASSERT_EQ(Run(dlg, [&] {
                  CString shown;
                  dlg.GetDlgItemText(1079, shown);
                  // The number is padded with blanks to five characters.
                  EXPECT_EQ(shown, "   24");
                  AfxTestSetText(&dlg, 1074, "30");
                  AfxTestSpin(&dlg, 1077, 1);  // up: 21
                  AfxTestClick(&dlg, IDOK);
              }),
              IDOK);
    CImgResize expected;
    expected.CopyImage(original);
    // The three components of the background as pixel values in plane order. They differ from each
    // other, so swapped planes would show.
    const float fill[3] = {10, 200, 30};
    ASSERT_TRUE(expected.Do(30, 21, 4, fill, &original, TRUE));
    EXPECT_TRUE(SameBits(image, expected));
    EXPECT_EQ(image.GetStdPtNum(), 0);
}

TEST_F(GeometryDialogs, ZeroSizesAreRefusedAndTheDialogStaysOpen)
{
    for (int which : {0, 1}) {
        // The number of boxes is checked in each round, so the first dialog's message must not be
        // counted for the second.
        boxes.clear();
        UseImage(imgdlg_test::FixtureImage(1));
        CDlgResize resize;
        CDlgResolution resolution;
        // The cast gives both arms of the conditional a common type; the two dialog classes do not
        // convert to each other.
        CPicDialog& dlg = which == 0 ? static_cast<CPicDialog&>(resize) : resolution;
        const int widthId = which == 0 ? 1074 : 1006;
        const int heightId = which == 0 ? 1076 : 1047;
        ASSERT_EQ(Run(dlg, [&] {
                      AfxTestSetText(&dlg, heightId, "0");
                      AfxTestSetText(&dlg, widthId, "0");
                      // Both fields are 0, yet one box is expected, so a click on OK reports once
                      // and not once per field. That Run then returns IDCANCEL shows that OK left
                      // the dialog open.
                      AfxTestClick(&dlg, IDOK);
                      AfxTestClick(&dlg, IDCANCEL);
                  }),
                  IDCANCEL);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], ImgDlgString(8122));
        EXPECT_TRUE(SameBits(image, original));
    }
}

TEST_F(GeometryDialogs, ResolutionKeepsWidthAndHeightInStep)
{
    struct Step { int id; const char* text; int width, height; double wp, hp; };
    struct Case { int w, h, aspect; std::vector<Step> steps; };
    // Aspect 0 keeps the picture's ratio: 200 x 100 at width 300 gives height 150. Aspect 2
    // applies a factor of its own and drops fractions, so the way back is not exact: width 100
    // gives 117, but height 117 gives 99. Aspect 1 leaves the other side alone. The percentages
    // follow the whole pixel counts, so 99 of 100 is 99.
    const Case cases[] = {
        {200, 100, 0, {{1006, "300", 300, 150, 150, 150}, {1047, "50", 100, 50, 50, 50}}},
        {100, 100, 2, {{1006, "100", 100, 117, 100, 117}, {1047, "117", 99, 117, 99, 117}}},
        {200, 100, 1, {{1006, "300", 300, 100, 150, 100}}},
    };
    for (const Case& c : cases) {
        UseImage(imgdlg_test::FixtureImage(1, c.w, c.h));
        CDlgResolution dlg;
        Run(dlg, [&] {
            AfxTestSelect(&dlg, 1051, c.aspect);
            // The steps of a case run in one dialog, each on the state the step before left.
            // Percentages still refer to the picture: after 300 x 150, height 50 is 50 percent of
            // the original 100.
            for (const Step& s : c.steps) {
                AfxTestSetText(&dlg, s.id, s.text);
                EXPECT_EQ(dlg.m_nWidth, s.width) << s.text;
                EXPECT_EQ(dlg.m_nHeight, s.height) << s.text;
                EXPECT_NEAR(dlg.m_dWidthPercent, s.wp, 1e-9) << s.text;
                EXPECT_NEAR(dlg.m_dHeightPercent, s.hp, 1e-9) << s.text;
            }
            AfxTestClick(&dlg, IDCANCEL);
        });
    }
    // Percent: 50 % of the width gives half of both sides with the aspect fixed; bicubic on OK.
    UseImage(imgdlg_test::FixtureImage(3, 40, 20));
    CDlgResolution dlg;
    ASSERT_EQ(Run(dlg, [&] {
                  AfxTestSelect(&dlg, 1471, 1);
                  // With percent selected the pixel field is hidden, so the size goes in through
                  // 1007; m_nWidth and m_nHeight are still kept in pixels.
                  EXPECT_FALSE(dlg.GetDlgItem(1006)->IsWindowVisible());
                  AfxTestSetText(&dlg, 1007, "50");
                  EXPECT_EQ(dlg.m_nWidth, 20);
                  EXPECT_EQ(dlg.m_nHeight, 10);
                  AfxTestSelect(&dlg, 1572, 1);
                  AfxTestClick(&dlg, IDOK);
              }),
              IDOK);
    CImgResolution expected;
    expected.CopyImage(original);
    ASSERT_TRUE(expected.ByCubic(&original, 20, 10, TRUE));
    EXPECT_TRUE(SameBits(image, expected));
    // The default of -1 makes a key that was never written fail the check for 0.
    int method = -1;
    CRegistry::Read("DlgResolution", "Method", -1, &method);
    EXPECT_EQ(method, 0);
}

// Opened again where it was left, the dialog keeps the size its filled controls ask for, as at first.
TEST_F(GeometryDialogs, ResolutionOpensAgainAtItsFirstSize)
{
    UseImage(imgdlg_test::FixtureImage(1, 96, 72));
    // Without stored settings the first round opens as on a first use, and the second finds what
    // the first one left.
    CRegistry::DeleteSection(CRegistry::keyProduct, "DlgResolution");
    QSize sizes[2];
    for (QSize& size : sizes) {
        CDlgResolution dlg;
        Run(dlg, [&] {
            size = dlg.GetWidget()->size();
            AfxTestClick(&dlg, IDCANCEL);
        });
    }
    EXPECT_EQ(sizes[1], sizes[0]);
}

TEST_F(GeometryDialogs, RotateCounterclockwisePassesTheNegativeAngleAndTheLevelledFill)
{
    UseImage(imgdlg_test::FixtureImage(1));
    CDlgRotate dlg;
    dlg.m_crBackground = RGB(255, 255, 255);
    ASSERT_EQ(Run(dlg, [&] {
                  AfxTestSetText(&dlg, 1116, "30");
                  AfxTestClick(&dlg, 1119);
                  AfxTestClick(&dlg, IDOK);
              }),
              IDOK);
    CImgRotate expected;
    expected.CopyImage(original);
    CVelImage source(original);
    // The fill is given in pixel values: 255 of the white background becomes 22000, the upper end
    // of the fixture picture's level.
    const double fill[3] = {22000.0, 22000.0, 22000.0};
    ASSERT_TRUE(expected.Do(-30.0, fill, &source, 1, TRUE));
    EXPECT_TRUE(SameBits(image, expected));
    double angle = 0;
    int clock = -1;
    CRegistry::Read("DlgRotate", "Angle", 0.0, &angle);
    CRegistry::Read("DlgRotate", "Clock", -1, &clock);
    // The sign is not stored with the angle: the operation got -30, while the registry holds 30
    // and the direction as Clock 1.
    EXPECT_EQ(angle, 30.0);
    EXPECT_EQ(clock, 1);

    // The angle spin stops at 360.
    CDlgRotate again;
    Run(again, [&] {
        AfxTestSetText(&again, 1116, "359.5");
        AfxTestSpin(&again, 1117, 1);
        EXPECT_EQ(again.m_dAngle, 360.0);
        AfxTestClick(&again, IDCANCEL);
    });
}

TEST_F(GeometryDialogs, ScrollDirectionsGiveTheSignedAmountAndAxis)
{
    struct Case { int radioId; int amount; int horizontal; };
    // The typed amount is 5 in each case; the radio button alone decides its sign and, through the
    // last value, the axis.
    for (const Case& c : {Case{1420, 5, 1}, Case{1421, -5, 1}, Case{1422, 5, 0}, Case{1423, -5, 0}}) {
        UseImage(imgdlg_test::FixtureImage(1));
        CDlgScroll dlg;
        ASSERT_EQ(Run(dlg, [&] {
                      AfxTestClick(&dlg, c.radioId);
                      AfxTestSetText(&dlg, 1418, "5");
                      AfxTestClick(&dlg, IDOK);
                  }),
                  IDOK);
        CImgScroll expected;
        expected.CopyImage(original);
        ASSERT_TRUE(expected.Do(c.amount, c.horizontal, &original, TRUE));
        EXPECT_TRUE(SameBits(image, expected)) << c.radioId;
    }
}

TEST_F(GeometryDialogs, SoftBinningChecksItsFactorsAndKeepsItsOwnSettings)
{
    // Planted in another dialog's section under the same key name: the 7 must neither appear here
    // nor be overwritten on OK.
    CRegistry::Write("DlgComposit", "BX", 7);
    CDlgSoftBinning dlg;
    ASSERT_EQ(Run(dlg, [&] {
                  EXPECT_EQ(dlg.m_nBinX, 1);  // not the composite dialog's value
                  // 11 is one above the largest factor, 10. It is refused with a box and the
                  // dialog stays open, so the same field can be corrected and confirmed.
                  AfxTestSetText(&dlg, 1212, "11");
                  AfxTestClick(&dlg, IDOK);
                  // Counted before the second OK, so the message is known to belong to the 11.
                  EXPECT_EQ(boxes.size(), 1u);
                  AfxTestSetText(&dlg, 1212, "10");
                  AfxTestSpin(&dlg, 1217, 1);  // stays at 10
                  AfxTestSetText(&dlg, 1213, "3");
                  AfxTestClick(&dlg, IDOK);
              }),
              IDOK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], ImgDlgString(8133));
    CImgSoftBinning expected;
    expected.CopyImage(original);
    ASSERT_TRUE(expected.Do(10, 3, 0, 1, &original, TRUE));
    EXPECT_TRUE(SameBits(image, expected));
    EXPECT_EQ(CRegistry::Read("DlgComposit", "BX", 0), 7);
    EXPECT_EQ(CRegistry::Read("DlgSoftBinning", "BX", 0), 10);
    EXPECT_EQ(CRegistry::Read("DlgSoftBinning", "BY", 0), 3);
}

}  // namespace
