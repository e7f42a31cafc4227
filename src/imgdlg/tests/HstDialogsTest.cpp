/*
 * Tests the dialogs that pair a histogram with a threshold slider: background smoothing, digital
 * development and false colour. Typed values, spins and thumb messages go in while the dialog
 * runs, and the tests watch how its level fields and its axis, the value range shown, follow.
 * After OK the picture must equal, bit for bit, the operation called directly on the original.
 * Failure and preview are covered for false colour, including what is kept for undo.
 */
#include <gtest/gtest.h>

#include "Controls.h"
#include "DlgBkgSmooth.h"
#include "DlgDigitalDvlp.h"
#include "DlgFalseColor.h"
#include "ImgDlgFixture.h"
#include "ImgFalseColor.h"
#include "ImgFilterMisc.h"
#include "ImgFilterSpecial.h"
#include "PrcSpuit.h"
#include "Registry.h"
#include "SliderCtl.h"
#include "TestControls.h"

using imgdlg_test::DialogFixture;
using imgdlg_test::ExpectedResult;
using imgdlg_test::FixtureImage;
using imgdlg_test::SameBits;

namespace {

class HstDialogsTest : public DialogFixture {
protected:
    static void Thumb(CWnd& dlg, UINT message, int position, int slider)
    {
        // The message goes to the dialog, with the thumb position in the low word and the slider's
        // id as lParam, so it is the dialog's handler that is tested.
        dlg.SendMessage(message, MAKEWPARAM(position, 0), slider);
    }
    static int SliderPos(CWnd& dlg, int slider, int thumb)
    {
        HWND s = dlg.GetDlgItem(slider);
        // Any thumb number other than 1 reads the second thumb.
        return thumb == 1 ? CustomGetSliderPos1(s) : CustomGetSliderPos2(s);
    }
};

}  // namespace

TEST_F(HstDialogsTest, BackgroundThresholdWidensTheHistogramAndStrengthIsKept)
{
    CPrcSpuit samples;
    // Declared before the dialog, which keeps a pointer to it, so that it outlives the dialog.
    samples.Set(&image, CPoint(6, 5), 1, CPrcSpuit::Maximum, 0);
    CDlgBkgSmooth dlg;
    dlg.m_pSpuit = &samples;
    Run(dlg, [&] {
        EXPECT_DOUBLE_EQ(dlg.m_dLevel, 900.0);
        EXPECT_DOUBLE_EQ(dlg.m_Axis.high, 22000.0);
        EXPECT_DOUBLE_EQ(dlg.m_dStrength, 0.0);
        // Marker positions are worked out while drawing, so a draw must come before MarkerX. A
        // result of 0 would mean the marker is not shown.
        dlg.m_Hst.Draw(&image, 900.0, 22000.0, -1, nullptr, nullptr);
        EXPECT_GT(dlg.m_Hst.MarkerX(0), 0);  // the document's sample
        AfxTestSetText(&dlg, 1014, "30000");
        // 30000 lies beyond the old end of 22000, so the axis grows to it and the thumb stands at
        // the last position.
        EXPECT_DOUBLE_EQ(dlg.m_Axis.high, 30000.0);
        EXPECT_EQ(SliderPos(dlg, 1069, 1), dlg.m_Axis.bins);
        AfxTestSpin(&dlg, 1068, -1);
        EXPECT_DOUBLE_EQ(dlg.m_dLevel, 29999.0);
        Thumb(dlg, CUSTOM_SLIDER_THUMB1, 64, 1069);
        EXPECT_DOUBLE_EQ(dlg.m_dLevel, dlg.m_Axis.PosToValue(64));
        AfxTestSetText(&dlg, 1017, "1.5");
        // The trackbar counts in hundredths: 1.5 is position 150.
        EXPECT_EQ(dynamic_cast<CSliderCtrl*>(dlg.GetDlgItem(1066))->GetPos(), 150);
        // More steps than the way from 1.5 to 5 needs, so the value has to stop at its limit.
        for (int i = 0; i < 40; ++i) AfxTestSpin(&dlg, 1067, 1);
        EXPECT_DOUBLE_EQ(dlg.m_dStrength, 5.0);
        AfxTestSetText(&dlg, 1017, "2.5");
        AfxTestClick(&dlg, IDOK);
    });
    // Read back from the dialog, because the level came from thumb position 64 and need not be a
    // round number.
    const double level = dlg.m_dLevel;
    const CVelImage expected = ExpectedResult<CImgFilterMisc>(
        original, [&](CImgFilterMisc& op, const CVelImage* s, CRect* r) { op.BkgSmooth(level, 1, 2.5, s, r, TRUE); });
    EXPECT_TRUE(SameBits(image, expected));
    double stored = 0;
    // The default of 0 differs from 2.5, so a missing entry cannot pass the check.
    CRegistry::Read("DlgBkgSmooth", "Blur", 0.0, &stored);
    EXPECT_DOUBLE_EQ(stored, 2.5);
}

TEST_F(HstDialogsTest, DigitalDevelopmentMaskOnlyForColour)
{
    {
        CDlgDigitalDvlp grey;
        grey.m_dHighlight = 22000.0;
        Run(grey, [&] {
            // With one plane there are no other channels to take a mask from, so the choices are
            // disabled.
            EXPECT_FALSE(grey.GetDlgItem(1063)->IsWindowEnabled());
            EXPECT_FALSE(grey.GetDlgItem(1072)->IsWindowEnabled());
            // 900 + 2 * 21100 = 43100, and 22000 is halfway between 900 and 43100.
            EXPECT_DOUBLE_EQ(grey.m_Axis.high, 900.0 + 2 * (22000.0 - 900.0));  // the highlight in the middle
            AfxTestClick(&grey, IDCANCEL);
        });
    }
    UseImage(FixtureImage(3));
    CDlgDigitalDvlp dlg;
    dlg.m_dHighlight = 15000.0;
    Run(dlg, [&] {
        EXPECT_TRUE(dlg.GetDlgItem(1086)->IsWindowEnabled());
        AfxTestCheck(&dlg, 1086);  // blue result from s
        AfxTestCheck(&dlg, 1063 + 1);  // red result from g
        AfxTestSetText(&dlg, 1009, "0.5");
        AfxTestSpin(&dlg, 1058, 1);
        AfxTestClick(&dlg, IDOK);
    });
    // The index is the result plane and the value its source: red from g is 1 and blue from s is
    // 3. Green was not touched and keeps 1, its own plane. The highlight is 15001 after one spin
    // from 15000.
    const int mask[3] = {1, 1, 3};
    EXPECT_EQ(dlg.m_nMask[0], 1);
    EXPECT_EQ(dlg.m_nMask[2], 3);
    const CVelImage expected = ExpectedResult<CImgFilterSpecial>(
        original, [&](CImgFilterSpecial& op, const CVelImage* s, CRect* r) { op.DigitalDvlp(15001.0, 0.5, s, mask, r, TRUE); });
    EXPECT_TRUE(SameBits(image, expected));
}

TEST_F(HstDialogsTest, FalseColourThumbsKeepTheGapAndTheRangeButtonsZoom)
{
    CDlgFalseColor dlg;
    Run(dlg, [&] {
        const double gap = dlg.m_dGap;
        EXPECT_GT(gap, 0.0);
        Thumb(dlg, CUSTOM_SLIDER_THUMB1, dlg.m_Axis.bins, 1130);
        // The thumb is pushed to the far end, but the minimum stops one gap below the maximum.
        EXPECT_DOUBLE_EQ(dlg.m_dMin, dlg.m_dMax - gap);
        AfxTestSetText(&dlg, 1131, "9000");
        AfxTestSetText(&dlg, 1133, "11000");
        const double width = dlg.m_Axis.Width();
        EXPECT_TRUE(dlg.GetDlgItem(1139)->IsWindowEnabled());
        AfxTestClick(&dlg, 1139);
        EXPECT_DOUBLE_EQ(dlg.m_Axis.Width(), width / 2);
        // Zooming in halves the width around the middle of the two thresholds, 10000. A width of
        // 8000 would become 4000, from 8000 to 12000.
        EXPECT_DOUBLE_EQ(dlg.m_Axis.low, 10000.0 - width / 4);
        AfxTestClick(&dlg, 1140);
        // Zooming out multiplies by 1.4: half the first width times 1.4 is 0.7 of it.
        EXPECT_DOUBLE_EQ(dlg.m_Axis.Width(), width * 0.7);
        AfxTestSelect(&dlg, 1136, 5);
        AfxTestSetText(&dlg, 1137, "0");  // used as 1
        AfxTestClick(&dlg, IDOK);
    });
    EXPECT_FALSE(dlg.m_bError);
    CVelImage expected = ExpectedResult<CImgFalseColor>(original, [&](CImgFalseColor& op, const CVelImage* s, CRect* r) {
        // The source has one plane and the result three, so the target is turned into a colour
        // image before the mapping fills it.
        op.ToColor();
        op.Do(9000.0, 11000.0, 5, 1, s, r, TRUE);
    });
    EXPECT_EQ(image.GetPlanes(), 3);
    EXPECT_TRUE(SameBits(image, expected));
}

TEST_F(HstDialogsTest, FalseColourPreviewOfAGreyImageAndAnEmptyRange)
{
    CDlgFalseColor dlg;
    Run(dlg, [&] {
        AfxTestCheck(&dlg, 120, 0);
        AfxTestCheck(&dlg, 120, 1);
        // The preview has already turned the shared image into colour while the dialog is still
        // open, so the one-plane original must be kept elsewhere.
        EXPECT_EQ(image.GetPlanes(), 3);
        AfxTestClick(&dlg, IDCANCEL);
    });
    // The unprocessed picture, for the document to take back, is still the one-plane image.
    EXPECT_TRUE(dlg.m_bPreviewed || !undo.IsEmpty());
    EXPECT_TRUE(SameBits(undo, original));

    UseImage(FixtureImage(1));
    CDlgFalseColor empty;
    Run(empty, [&] {
        AfxTestSetText(&empty, 1131, "5000");
        // Equal limits leave a range of zero width.
        AfxTestSetText(&empty, 1133, "5000");
        AfxTestClick(&empty, IDOK);
    });
    // Nothing to map: the picture stays as it was and the failure is told.
    EXPECT_TRUE(empty.m_bError);
    EXPECT_TRUE(SameBits(image, original));
    EXPECT_FALSE(boxes.empty());
}
