// The read-out window dialog and the sample picture of a camera frame.
#include <gtest/gtest.h>

#include <memory>

#include "CamDlgTestItems.h"
#include "Controls.h"
#include "DialogTemplates.h"
#include "DlgExposureSubarray.h"
#include "MsgBox.h"
#include "SubarraySampleDialog.h"
#include "TestControls.h"
#include "VelImage.h"
#include "ui_SubarraySampleTestDlg.h"

// CTestSample opens on this template, which serves these tests and is built from a Qt form.
constexpr UINT IDD_SUBARRAYSAMPLETEST = 9932;
AFX_DIALOG_TEMPLATE(IDD_SUBARRAYSAMPLETEST, SubarraySampleTestDlg)

namespace {

using Sub = CDlgExposureSubarray;

// Collects the text of each message box and answers it with a value the test can change. The
// dialog starts on a binned chip whose two limits differ.
class SubarrayDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The responder holds this fixture's address, so TearDown has to remove it before the
        // fixture goes. It reads the answer when a box opens, so a test may change it between
        // dialogs.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return answer;
        });
        // A 766 x 510 chip read 2 x 2: corners 0 .. 382 (not 383) and 0 .. 254.
        dialog.m_Camera.m_nImageWidth = 766;
        // Halved, the chip gives 383 by 255 samples, and counting from 0 puts the last ones at 382
        // and 254.
        dialog.m_Camera.m_nImageHeight = 510;
        dialog.m_nBinning = 2;
    }
    void TearDown() override { AfxSetMessageBoxResponder({}); }
    CDlgExposureSubarray dialog;
    std::vector<CString> boxes;
    int answer = IDOK;
};

TEST_F(SubarrayDialog, CornersFollowTheCheckAndStayOnTheBinnedChip)
{
    // The right corner starts on its limit, so one step up must leave it there.
    dialog.m_nX2 = 382;
    AfxTestWhenModal([](CWnd* d) {
        for (int id : {4034, 4039, int(Sub::IDC_SUB_EDT_X1), int(Sub::IDC_SUB_SPN_Y2), int(Sub::IDC_SUB_BTN_SELECTION)})
            EXPECT_FALSE(Enabled(d, id)) << id;
        // Checking the box enables the corners, but the selection button also needs a selection,
        // and this dialog was given none.
        AfxTestClick(d, Sub::IDC_SUB_CHK_SUBARRAY);
        EXPECT_TRUE(Enabled(d, Sub::IDC_SUB_EDT_X1));
        EXPECT_TRUE(Enabled(d, 4036));
        EXPECT_FALSE(Enabled(d, Sub::IDC_SUB_BTN_SELECTION)) << "no selection to take";

        AfxTestSpin(d, Sub::IDC_SUB_SPN_X2, 1);
        EXPECT_EQ(AfxTestText(d, Sub::IDC_SUB_EDT_X2), CString("382"));
        AfxTestSpin(d, Sub::IDC_SUB_SPN_Y1, -1);
        EXPECT_EQ(AfxTestText(d, Sub::IDC_SUB_EDT_Y1), CString("0"));
        AfxTestSpin(d, Sub::IDC_SUB_SPN_Y1, 3);
        EXPECT_EQ(AfxTestText(d, Sub::IDC_SUB_EDT_Y1), CString("3"));
        // A typed corner is held to the chip like a spun one: 999 becomes 254, while 120 is in
        // range and stays.
        AfxTestSetText(d, Sub::IDC_SUB_EDT_Y2, "999");
        EXPECT_EQ(AfxTestText(d, Sub::IDC_SUB_EDT_Y2), CString("254"));
        AfxTestSetText(d, Sub::IDC_SUB_EDT_X1, "120");
        EXPECT_EQ(AfxTestText(d, Sub::IDC_SUB_EDT_X1), CString("120"));
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_bSubArray, 1);
    // The rectangle just carries four numbers: 120 as typed, 3 from the spin, 382 as set at the
    // start and 254 from the limit.
    EXPECT_EQ(CRect(dialog.m_nX1, dialog.m_nY1, dialog.m_nX2, dialog.m_nY2), CRect(120, 3, 382, 254));
}

TEST_F(SubarrayDialog, ASelectionBeyondTheBinnedChipIsTakenOnlyAfterTheWarning)
{
    struct Case {
        CRect selection;
        int answer;
        bool warned;
        CRect result;
    };
    const Case cases[] = {
        {CRect(10, 20, 300, 200), IDOK, false, CRect(10, 20, 300, 200)},
        {CRect(10, 20, 383, 200), IDCANCEL, true, CRect(1, 2, 3, 4)},    // right one beyond: kept as typed
        {CRect(10, 20, 400, 300), IDOK, true, CRect(10, 20, 400, 300)},  // taken as it is, unclamped
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so corners taken over in one do not reach the next.
        CDlgExposureSubarray d2;
        d2.m_Camera = dialog.m_Camera;
        d2.m_nBinning = 2;
        // Switched on beforehand, so the selection button is usable as soon as the dialog opens.
        d2.m_bSubArray = 1;
        // Corners unlike those of the selections, so a refused selection is seen by 1, 2, 3, 4
        // coming back.
        d2.m_nX1 = 1, d2.m_nY1 = 2, d2.m_nX2 = 3, d2.m_nY2 = 4;
        d2.m_rcSelection = c.selection;
        answer = c.answer;
        boxes.clear();
        AfxTestWhenModal([](CWnd* d) {
            ASSERT_TRUE(Enabled(d, Sub::IDC_SUB_BTN_SELECTION));
            AfxTestClick(d, Sub::IDC_SUB_BTN_SELECTION);
            AfxTestClick(d, IDOK);
        });
        ASSERT_EQ(d2.DoModal(), IDOK);
        EXPECT_EQ(!boxes.empty(), c.warned) << c.selection.right;
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0], CString("指定した範囲が、現在のﾋﾞﾆﾝｸﾞ状態より大きくなっています。"));
        }
        EXPECT_EQ(CRect(d2.m_nX1, d2.m_nY1, d2.m_nX2, d2.m_nY2), c.result) << c.selection.right;
    }
}

// The sample dialog with its protected parts opened.
class CTestSample : public CSubarraySampleDialog {
public:
    CTestSample() : CSubarraySampleDialog(IDD_SUBARRAYSAMPLETEST, nullptr) {}
    using CSubarraySampleDialog::m_nHPos;
    using CSubarraySampleDialog::m_pSample;
    using CSubarraySampleDialog::m_pSampleOrg;
};

// 60 x 40, two planes; sample (x, y) of plane p is 1000 p + 10 x + y, levels per plane.
CVelImage Frame()
{
    // Plane 0 reaches 590 + 39 = 629 at most, so a sample read from the wrong plane cannot pass
    // for the right one.
    CVelImage image(-32, 60, 40, 2, 1.0, 0.0, 1, nullptr, nullptr);
    for (int p = 0; p < 2; ++p)
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) *image.GetImageAdr(x, y, p) = static_cast<float>(1000 * p + 10 * x + y);
    // Different levels for the planes, so a sample that took them from the other plane would be
    // noticed.
    image.SetLevel(0, 5.0, 500.0);
    image.SetLevel(1, 1000.0, 1600.0);
    return image;
}

float At(CVelImage* image, int x, int y, int plane) { return *image->GetImageAdr(x, y, plane); }

TEST(SubarraySample, ThePartOfTheFrameIsSampledWithTheFramesLevelsAndMirrored)
{
    CVelImage frame = Frame();
    CTestSample dlg;
    // Put in order this is (20, 10) to (50, 30), which gives a sample of 30 by 20.
    dlg.SetSampleRect(CRect(50, 30, 20, 10));  // the wrong way round: normalised
    // Set before the dialog opens, so the sample is already there when the checks begin.
    dlg.SetCurrentImage(&frame, FALSE, FALSE, 0, 0);
    AfxTestWhenModal([&](CWnd* d) {
        ASSERT_NE(dlg.m_pSample, nullptr);
        EXPECT_EQ(dlg.m_pSampleOrg, nullptr) << "the shown sample is the only copy";
        EXPECT_EQ(dlg.m_pSample->GetWidth(), 30);
        EXPECT_EQ(dlg.m_pSample->GetHeight(), 20);
        for (int p = 0; p < 2; ++p) {
            // Sample (0, 0) is the frame's (20, 10), and (29, 19) is its (49, 29). The right and
            // bottom edges, 50 and 30, are not part of the sample.
            EXPECT_EQ(At(dlg.m_pSample, 0, 0, p), 1000 * p + 200 + 10);
            EXPECT_EQ(At(dlg.m_pSample, 29, 19, p), 1000 * p + 490 + 29);
        }
        EXPECT_EQ(dlg.m_pSample->GetLevelMin(1), 1000.0);
        EXPECT_EQ(dlg.m_pSample->GetLevelMax(0), 500.0);

        dlg.FlipSampleImage();
        // Columns change places and rows do not: column 0 now holds the frame's column 49, and row
        // 5 is still its row 15, so plane 1 gives 1505.
        EXPECT_EQ(At(dlg.m_pSample, 0, 5, 1), 1000 + 490 + 15);
        EXPECT_EQ(At(dlg.m_pSample, 29, 5, 1), 1000 + 200 + 15);
        EXPECT_EQ(At(&frame, 20, 5, 1), 1000 + 200 + 5) << "the source stays as it is";

        const int before = dlg.m_nHPos;
        int minimum = 0, maximum = 0;
        static_cast<CScrollBar*>(d->GetDlgItem(CPicSampleDialog::kHScrollId))->GetScrollRange(&minimum, &maximum);
        dlg.FlipScroll();
        // The position is reflected within its range: with a range of 0 to 100, 30 would become
        // 70.
        EXPECT_EQ(dlg.m_nHPos, minimum + maximum - before);

        dlg.InitAllImages();
        EXPECT_EQ(dlg.m_pSample, nullptr);
        EXPECT_EQ(dlg.m_pSampleOrg, nullptr);
        dlg.MakeSampleImage(TRUE);  // nothing left to sample from
        EXPECT_EQ(dlg.m_pSample, nullptr);
        AfxTestClick(d, IDCANCEL);
    });
    dlg.DoModal();
}

TEST(SubarraySample, AReadOutWindowIsPlacedAtItsOffsetAndASourceCanBeSetWhileOpen)
{
    CVelImage frame = Frame();
    CVelImage window(-32, 20, 10, 2, 1.0, 0.0, 1, nullptr, nullptr);
    // Window values are negative and frame values are not, so each sample tells which image it
    // came from. Columns stay below 100 and cannot be mistaken for rows.
    for (int p = 0; p < 2; ++p)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) *window.GetImageAdr(x, y, p) = -1.0f - static_cast<float>(x + 100 * y);
    CTestSample dlg;
    AfxTestWhenModal([&](CWnd* d) {
        EXPECT_EQ(dlg.m_pSample, nullptr) << "no source yet";
        // No sample rectangle was set, and the sample comes out 60 wide, the whole frame.
        dlg.SetCurrentImage(&frame, TRUE, FALSE, 0, 0);
        dlg.MakeSampleImage(TRUE);
        ASSERT_NE(dlg.m_pSample, nullptr);
        EXPECT_EQ(dlg.m_pSample->GetWidth(), 60);
        EXPECT_EQ(At(dlg.m_pSample, 7, 3, 0), 73.0f);

        // The window pasted over the whole-frame sample at (30, 20).
        dlg.SetCurrentImage(&window, FALSE, TRUE, 30, 20);
        dlg.MakeSampleImage(TRUE);
        EXPECT_EQ(At(dlg.m_pSample, 30, 20, 0), -1.0f);
        // Sample (49, 29) is the window's last one, (19, 9): -1 - 19 - 900 = -920.
        EXPECT_EQ(At(dlg.m_pSample, 49, 29, 1), -1.0f - 19 - 900);
        EXPECT_EQ(At(dlg.m_pSample, 29, 20, 0), 10 * 29 + 20.0f) << "outside the window: the frame's samples";

        // Mirrored as it is placed: the window itself ends turned, and so does its place in the sample.
        dlg.MakeSample(TRUE, TRUE);
        // The window's own memory is turned: its first column now holds what was in column 19.
        EXPECT_EQ(At(&window, 0, 0, 0), -1.0f - 19);
        EXPECT_EQ(At(&window, 19, 9, 1), -1.0f - 900);
        EXPECT_EQ(At(dlg.m_pSample, 30, 20, 0), -1.0f - 19);
        EXPECT_EQ(At(dlg.m_pSample, 49, 29, 1), -1.0f - 900);
        // Just right of the window the frame's sample is still 520, so the paste covers the same
        // columns as before and its neighbour is not turned.
        EXPECT_EQ(At(dlg.m_pSample, 50, 20, 0), 10 * 50 + 20.0f);
        AfxTestClick(d, IDCANCEL);
    });
    dlg.DoModal();
}

// A whole frame mirrored while it is copied: the frame and the sample both hold it turned, for widths
// around the eight-sample groups, rows off the vector alignment, and with an odd middle sample.
TEST(SubarraySample, AWholeFrameIsMirroredWhereItLiesAndInTheSample)
{
    // Width 1 has nothing to swap, 8 and 16 fill whole groups, 7, 9 and 17 miss them by one, and
    // 61 leaves a remainder with an odd middle.
    for (const int width : {1, 2, 7, 8, 9, 16, 17, 61}) {
        SCOPED_TRACE(width);
        CVelImage frame(-32, width, 3, 2, 1.0, 0.0, 1, nullptr, nullptr);
        for (int p = 0; p < 2; ++p)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x) *frame.GetImageAdr(x, y, p) = static_cast<float>(1000 * p + 100 * y + x);
        // Declared after the frame, so the dialog that was given the frame's address is destroyed
        // first.
        CTestSample dlg;
        AfxTestWhenModal([&](CWnd* d) {
            dlg.SetCurrentImage(&frame, TRUE, FALSE, 0, 0);
            dlg.MakeSample(TRUE, TRUE);
            ASSERT_NE(dlg.m_pSample, nullptr);
            // Mismatches are counted and reported once, as a failure for each of up to 732
            // comparisons would bury the width that caused it.
            int wrong = 0;
            for (int p = 0; p < 2; ++p)
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < width; ++x) {
                        // With width 8, column 0 must hold what was in column 7, in the same row
                        // and plane.
                        const float expected = static_cast<float>(1000 * p + 100 * y + (width - 1 - x));
                        wrong += At(&frame, x, y, p) != expected;
                        wrong += At(dlg.m_pSample, x, y, p) != expected;
                    }
            EXPECT_EQ(wrong, 0);
            AfxTestClick(d, IDCANCEL);
        });
        dlg.DoModal();
    }
}

}  // namespace
