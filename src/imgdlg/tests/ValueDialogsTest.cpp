/*
 * Runs the value dialogs modally on a fixture image and works them by control id: typing,
 * spinning, dragging and clicking. Where OK changes pixels, the target must equal bit for bit what
 * the library operation gives for the same numbers. Some tests also follow the settings through
 * the registry, into a second dialog or back into variables. The function passed to Run executes
 * inside DoModal, so it has to end with a button that closes the dialog; otherwise Run does not
 * return.
 */
#include <gtest/gtest.h>

#include "Controls.h"
#include "DlgAutoLevel.h"
#include "DlgBright.h"
#include "DlgCalculate.h"
#include "DlgColorBalance.h"
#include "DlgContour.h"
#include "ImgBright.h"
#include "ImgCalculation.h"
#include "ImgColorBalance.h"
#include "ImgDlgFixture.h"
#include "ImgFilterMisc.h"
#include "PrcAutoLevel.h"
#include "Registry.h"
#include "TestControls.h"

using imgdlg_test::DialogFixture;
using imgdlg_test::ExpectedResult;
using imgdlg_test::FixtureImage;
using imgdlg_test::SameBits;

namespace {

class ValueDialogsTest : public DialogFixture {
protected:
    static CString Text(CWnd& dlg, int id)
    {
        CString text;
        dlg.GetDlgItem(id)->GetWindowText(text);
        return text;
    }
    // Moves a trackbar as a drag would. SetPos changes the control alone; the WM_HSCROLL message
    // that follows tells the dialog about the new position, which also travels in the upper half
    // of wParam.
    static void Track(CWnd& dlg, int id, int position)
    {
        auto* bar = dynamic_cast<CSliderCtrl*>(dlg.GetDlgItem(id));
        bar->SetPos(position);
        dlg.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(bar));
    }
    static BOOL Enabled(CWnd& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled(); }
};

}  // namespace

TEST_F(ValueDialogsTest, BrightnessTakesEditsSpinsAndTrackbarsWithinItsRange)
{
    // The dialog must arrive at the same average, and the expected result below is computed with
    // it.
    const double grey = original.GetAvrGray256f(0);
    CDlgBright dlg;
    const INT_PTR result = Run(dlg, [&] {
        EXPECT_DOUBLE_EQ(dlg.m_dAvrGray, grey);
        // The trackbar counts from 0 while the brightness runs from -100 to 100: position 0 means
        // -100, and position 200 means 100.
        Track(dlg, 1104, 0);
        EXPECT_DOUBLE_EQ(dlg.m_dBright, -100.0);
        EXPECT_EQ(Text(dlg, 1102), "-100");
        AfxTestSpin(&dlg, 1103, -1);  // at the limit: stays
        EXPECT_DOUBLE_EQ(dlg.m_dBright, -100.0);
        AfxTestSetText(&dlg, 1102, "150");  // typed beyond the range: pulled back
        EXPECT_DOUBLE_EQ(dlg.m_dBright, 100.0);
        EXPECT_EQ(Text(dlg, 1102), "100");
        EXPECT_EQ(dynamic_cast<CSliderCtrl*>(dlg.GetDlgItem(1104))->GetPos(), 200);
        AfxTestSetText(&dlg, 1102, "12");
        // A positive count in AfxTestSpin raises the value, the reverse of the delta given to
        // SpinValue. Two spins bring the contrast to 2.
        AfxTestSpin(&dlg, 1106, 1);
        AfxTestSpin(&dlg, 1106, 1);
        EXPECT_DOUBLE_EQ(dlg.m_dContrast, 2.0);
        AfxTestClick(&dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    const CVelImage expected = ExpectedResult<CImgBright>(original, [&](CImgBright& op, const CVelImage* s, CRect* r) {
        op.Do(12.0, 2.0, grey, s, r, TRUE);
    });
    EXPECT_TRUE(SameBits(image, expected));
    // After OK the undo image holds the picture as it was before the dialog.
    EXPECT_TRUE(SameBits(undo, original));
}

TEST_F(ValueDialogsTest, BrightnessCancelAfterPreviewAndPartialSelection)
{
    CDlgBright dlg;
    Run(dlg, [&] {
        AfxTestSetText(&dlg, 1102, "40");
        // Both flags are needed: before the preview has begun, m_bInPreview alone would already
        // let the wait end. PumpUntil gives up after 5000 rounds without failing, hence the check
        // that follows.
        PumpUntil([&] { return dlg.m_bPreviewed && !dlg.m_bInPreview; });
        EXPECT_TRUE(dlg.m_bPreviewed);
        AfxTestClick(&dlg, IDCANCEL);
    });
    // The document brings the picture back from the undo image after a preview.
    EXPECT_TRUE(dlg.m_bPreviewed);
    EXPECT_TRUE(SameBits(undo, original));

    UseImage(FixtureImage(1));
    // Has to come after UseImage, which clears the selection.
    view->selection = CRect(4, 3, 14, 11);
    CDlgBright partial;
    Run(partial, [&] {
        AfxTestSetText(&partial, 1105, "30");
        AfxTestClick(&partial, IDOK);
    });
    // The average grey is that of the whole plane, even though only the selection is changed.
    const double grey = original.GetAvrGray256f(0);
    // A copy rather than the blank that ExpectedResult starts from, because pixels outside the
    // selection must keep their values.
    CVelImage expected(original);
    CRect area = view->selection;
    ImgApply<CImgBright>(expected, [&](CImgBright& op) { op.Do(0.0, 30.0, grey, &original, &area, TRUE); });
    EXPECT_TRUE(SameBits(image, expected));
}

TEST_F(ValueDialogsTest, ColourBalanceOnAColourImage)
{
    UseImage(FixtureImage(3));
    CDlgColorBalance dlg;
    Run(dlg, [&] {
        AfxTestSetText(&dlg, 1141, "25");
        // Position 100 stands for 0 on this trackbar, so 90 means 90 - 100 = -10.
        Track(dlg, 1144, 90);  // green -10
        AfxTestSpin(&dlg, 1148, -1);
        AfxTestClick(&dlg, IDOK);
    });
    const CVelImage expected = ExpectedResult<CImgColorBalance>(
        original, [&](CImgColorBalance& op, const CVelImage* s, CRect* r) { op.Do(25.0, -10.0, -1.0, s, r, TRUE); });
    EXPECT_TRUE(SameBits(image, expected));
}

TEST_F(ValueDialogsTest, ContourStoresItsStepAndFlag)
{
    {
        CDlgContour dlg;
        Run(dlg, [&] {
            EXPECT_EQ(dlg.m_nStep, 10);  // no stored settings: the defaults
            EXPECT_EQ(dlg.m_bOutOfLevel, 0);
            EXPECT_EQ(dlg.m_bPreview, TRUE);
            AfxTestSetText(&dlg, 1582, "256");
            AfxTestSpin(&dlg, 1583, 1);  // kept at 256
            // Had the spin before it passed the limit, this one would end at 256; it ends at 255,
            // the step expected below.
            AfxTestSpin(&dlg, 1583, -1);
            AfxTestCheck(&dlg, 1581);
            AfxTestClick(&dlg, IDOK);
        });
    }
    const CVelImage expected = ExpectedResult<CImgFilterMisc>(
        original, [&](CImgFilterMisc& op, const CVelImage* s, CRect* r) { op.ContourFilter(255, 1, s, r, TRUE); });
    EXPECT_TRUE(SameBits(image, expected));
    // Both start at 0, as do the defaults given to Read, so a missing entry cannot pass for 255 or
    // 1.
    int step = 0, outOfLevel = 0;
    CRegistry::Read("DlgContour", "Step", 0, &step, CRegistry::integer);
    CRegistry::Read("DlgContour", "DrawOutOfLevel", 0, &outOfLevel, CRegistry::flag);
    EXPECT_EQ(step, 255);
    EXPECT_EQ(outOfLevel, 1);
    // A second dialog must open with the stored step instead of the default 10.
    CDlgContour again;
    Run(again, [&] {
        EXPECT_EQ(again.m_nStep, 255);
        AfxTestClick(&again, IDCANCEL);
    });
}

TEST_F(ValueDialogsTest, ArithmeticDefaultsCutCheckAndDivisionByZero)
{
    CDlgCalculate dlg;
    Run(dlg, [&] {
        auto* combo = dynamic_cast<CComboBox*>(dlg.GetDlgItem(1073));
        EXPECT_EQ(combo->GetCurSel(), 0);
        EXPECT_EQ(Text(dlg, 1072), "0");
        EXPECT_EQ(dynamic_cast<CButton*>(dlg.GetDlgItem(1181))->GetCheck(), 1);
        // The check box follows the chosen operation: it is disabled for entries 0 and 3 and
        // enabled for entry 1.
        EXPECT_FALSE(Enabled(dlg, 1181));
        AfxTestSelect(&dlg, 1073, 1);
        EXPECT_TRUE(Enabled(dlg, 1181));
        AfxTestCheck(&dlg, 1181, 0);
        AfxTestSelect(&dlg, 1073, 3);
        EXPECT_FALSE(Enabled(dlg, 1181));
        EXPECT_EQ(dynamic_cast<CButton*>(dlg.GetDlgItem(1181))->GetCheck(), 0);  // state kept
        AfxTestClick(&dlg, IDOK);  // divide by 0: refused, still open
        // The refusal shows as one message box while the dialog stays up, so the step can go on
        // and correct the value.
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(dlg.IsWindowVisible());
        // The value -2.5, list entry 3 and the cleared check box are the first three arguments of
        // the operation below.
        AfxTestSetText(&dlg, 1072, "-2.5");
        AfxTestClick(&dlg, IDOK);
    });
    // The refused first attempt must not leave the error flag set.
    EXPECT_FALSE(dlg.m_bError);
    const CVelImage expected = ExpectedResult<CImgCalculation>(
        original, [&](CImgCalculation& op, const CVelImage* s, CRect* r) { op.Do(-2.5, 3, 0, s, r, TRUE); });
    EXPECT_TRUE(SameBits(image, expected));
    int operation = -1;
    double value = 0;
    CRegistry::Read("DlgCalculate", "Operater", 0, &operation, CRegistry::integer);
    CRegistry::Read("DlgCalculate", "Value", 0.0, &value);
    EXPECT_EQ(operation, 3);
    EXPECT_DOUBLE_EQ(value, -2.5);
}

TEST_F(ValueDialogsTest, AutoLevelButtonThenCancelLeavesTheImage)
{
    CPrcAutoLevel::WriteReg(2.0, 5.0, 1);
    CDlgAutoLevel dlg;
    const INT_PTR result = Run(dlg, [&] {
        EXPECT_DOUBLE_EQ(dlg.m_dLower, 2.0);
        // The stored flag 1 appears as m_nColor 0. The radio choice runs opposite to the flag:
        // selecting 1393 further down stores 0.
        EXPECT_EQ(dlg.m_nColor, 0);
        for (int i = 0; i < 30; ++i) AfxTestSpin(&dlg, 1162, 1);
        EXPECT_DOUBLE_EQ(dlg.m_dLower, 3.0);
        AfxTestClick(&dlg, 1469);
        // The button changes the display levels at once, with the dialog still open.
        EXPECT_NE(image.GetLevelMin(0), 900.0);
        AfxTestClick(&dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.m_bApplied, 1);
    // Cancel brings back the levels FixtureImage set, 900 and 22000, while m_bApplied still tells
    // that the button was used.
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 900.0);
    EXPECT_DOUBLE_EQ(image.GetLevelMax(0), 22000.0);
    EXPECT_TRUE(SameBits(image, original));

    CDlgAutoLevel ok;
    Run(ok, [&] {
        AfxTestSetText(&ok, 1163, "7.5");
        AfxTestCheck(&ok, 1393);
        AfxTestClick(&ok, IDOK);
    });
    double low = 0, high = 0;
    // Starts at 1 so that the 0 checked below must come from the registry.
    int perPlane = 1;
    CPrcAutoLevel::ReadReg(&low, &high, &perPlane);
    // The second dialog never touched the lower limit, so the 3.0 spun in the first one outlived
    // its Cancel.
    EXPECT_DOUBLE_EQ(low, 3.0);
    EXPECT_DOUBLE_EQ(high, 7.5);
    EXPECT_EQ(perPlane, 0);
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 900.0);  // OK stores only
}
