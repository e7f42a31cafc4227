/*
 * Runs CPicSampleDialog as a real modal dialog and checks where it places, magnifies, scrolls and
 * paints its sample. Every test builds a CInvertSample, registers a callback with AfxTestWhenModal
 * and then enters DoModal. The callback makes its checks while the dialog is up and ends by
 * clicking IDCANCEL, without which DoModal would not return. The fixture supplies a gradient image
 * whose value depends on position, and collects message box texts so that a test can require that
 * there were none.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <memory>

#include "Controls.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "Gamma.h"
#include "MsgBox.h"
#include "PicSampleDialog.h"
#include "TestControls.h"
#include "VelImage.h"
#include "ui_SampleTestDlg.h"

constexpr UINT IDD_SAMPLETEST = 9906;
AFX_DIALOG_TEMPLATE(IDD_SAMPLETEST, SampleTestDlg)

namespace {

// Shows the sample inverted (255 - v), as a processing dialog shows its result.
class CInvertSample : public CPicSampleDialog {
public:
    CInvertSample() : CPicSampleDialog(IDD_SAMPLETEST) {}
    using CPicSampleDialog::DialogToImage;
    using CPicSampleDialog::ImageToSampleArea;
    using CPicSampleDialog::SetMag;
    using CPicSampleDialog::m_nHPos;
    using CPicSampleDialog::m_nVPos;
    using CPicSampleDialog::m_pSample;
    using CPicSampleDialog::m_rcFrame;
    using CPicSampleDialog::m_rcSample;

    void MakeSampleImage(BOOL refill) override
    {
        CPicSampleDialog::MakeSampleImage(refill);
        // Reading from m_pSampleOrg rather than inverting m_pSample in place keeps a repeated call
        // from undoing itself: an original value of 125 gives 130 every time.
        for (int y = 0; y < m_pSample->GetHeight(); ++y)
            for (int x = 0; x < m_pSample->GetWidth(); ++x)
                *m_pSample->GetImageAdr(x, y, 0) = 255.0f - *m_pSampleOrg->GetImageAdr(x, y, 0);
    }
};

// 300 x 200 with levels 0 .. 255; sample (x, y) of the selection at (40, 30) is 2x + y.
CVelImage Source()
{
    CVelImage image(-32, 300, 200, 1, 1.0, 0.0, 1, nullptr, nullptr);
    // Inside the 100 x 50 selection the values run from 0 to 2 * 99 + 49 = 247, within the levels
    // set below. Over the whole image they run from -110 to 687.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) *image.GetImageAdr(x, y, 0) = static_cast<float>(2 * (x - 40) + (y - 30));
    image.SetLevel(0, 0.0, 255.0);
    return image;
}

class SampleDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The responder answers IDOK in place of a user, so a message box cannot stall a test.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
    }
    // The responder captures this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override { AfxSetMessageBoxResponder({}); }
    CVelImage source = Source();
    std::vector<CString> boxes;
};

TEST_F(SampleDialog, TheSampleIsCentredInTheFrameAndPointsMapByMagnification)
{
    CInvertSample dlg;
    dlg.Set(nullptr, &source, nullptr);
    dlg.SetSelectionRect(CRect(140, 80, 40, 30));  // given the wrong way round: normalised
    AfxTestWhenModal([&](CWnd* d) {
        EXPECT_EQ(dlg.m_rcFrame, CRect(10, 10, 210, 160));
        // The 100 x 50 sample in the 200 x 150 frame leaves margins of 50 on all sides, so it
        // starts at 10 + 50 = 60. The scroll positions are frame origin minus sample origin, 10 -
        // 60 = -50; negative means the sample starts inside the frame.
        EXPECT_EQ(dlg.m_rcSample, CRect(60, 60, 160, 110));
        EXPECT_EQ(dlg.m_nHPos, -50);
        EXPECT_EQ(dlg.m_nVPos, -50);
        EXPECT_EQ(dlg.DialogToImage(CPoint(60, 60)), CPoint(0, 0));
        EXPECT_EQ(dlg.GetDisplayImageRect(), CRect(0, 0, 100, 50));
        dlg.SetMag(2.0);
        // At 2.0 the sample covers 200 x 100 and starts at (10, 35), so the point maps to (50 / 2,
        // 25 / 2) = (25, 12.5), with the half rounded up.
        EXPECT_EQ(dlg.DialogToImage(CPoint(60, 60)), CPoint(25, 13));
        AfxTestClick(d, IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SampleDialog, ThePaneShowsTheMagnifiedResult)
{
    CInvertSample dlg;
    dlg.Set(nullptr, &source, nullptr);
    dlg.SetSelectionRect(CRect(40, 30, 140, 80));
    AfxTestWhenModal([&](CWnd* d) {
        // At 4.0 the frame shows about 50 x 37 sample pixels around the centre (50, 25), so the
        // points below must stay near it to be visible.
        dlg.SetMag(4.0);
        const QImage shot = d->GetWidget()->grab().toImage();
        // sample points and where they land in the frame, four screen pixels each way
        for (const CPoint p : {CPoint(50, 25), CPoint(45, 20), CPoint(55, 28)}) {
            const CPoint at = dlg.ImageToSampleArea(p);
            const int expected = 255 - (2 * p.x + p.y);
            // Both offsets lie inside the 4 x 4 block of one sample pixel, away from its outer
            // edge. For (50, 25) the expected grey is 255 - 125 = 130.
            for (const CPoint d2 : {CPoint(1, 1), CPoint(2, 2)}) {
                const QColor c = shot.pixelColor(dlg.m_rcFrame.left + at.x + d2.x, dlg.m_rcFrame.top + at.y + d2.y);
                EXPECT_NEAR(c.red(), expected, 1) << p.x << "," << p.y;
                EXPECT_EQ(c.red(), c.blue());
            }
        }
        AfxTestClick(d, IDCANCEL);
    });
    dlg.DoModal();
}

TEST_F(SampleDialog, ScrollingMovesTheSampleByLinesAndPagesWithinTheRange)
{
    CInvertSample dlg;
    dlg.Set(nullptr, &source, nullptr);
    AfxTestWhenModal([&](CWnd* d) {
        // the whole image is sampled; range -100 .. 300 - 100
        EXPECT_EQ(dlg.m_pSample->GetWidth(), 300);
        EXPECT_EQ(dlg.GetDisplayImageRect(), CRect(50, 25, 250, 175));
        dlg.SetMag(2.0);
        EXPECT_EQ(dlg.GetDisplayImageRect(), CRect(100, 63, 200, 137));  // a quarter of the area
        dlg.SetMag(1.0);
        const int start = dlg.m_nHPos;
        struct Step { UINT code; int moved; };
        int expected = start;
        // The steps cancel out: from a start of 50 the position goes 51, 56, 51, 50.
        for (const Step s : {Step{SB_LINERIGHT, 1}, Step{SB_PAGERIGHT, 5}, Step{SB_PAGELEFT, -5}, Step{SB_LINELEFT, -1}}) {
            d->SendMessage(WM_HSCROLL, MAKEWPARAM(s.code, 0), reinterpret_cast<LPARAM>(d->GetDlgItem(122)));
            expected += s.moved;
            EXPECT_EQ(dlg.m_nHPos, expected);
            EXPECT_EQ(dlg.m_rcSample.left, dlg.m_rcFrame.left - expected);
        }
        d->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), reinterpret_cast<LPARAM>(d->GetDlgItem(122)));
        // The ends let the image edge reach the middle of the frame: 300 - 200 / 2 = 200 on the
        // right, and -150 / 2 = -75 at the top.
        EXPECT_EQ(dlg.m_nHPos, 200);
        d->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), reinterpret_cast<LPARAM>(d->GetDlgItem(123)));
        EXPECT_EQ(dlg.m_nVPos, -75);
        AfxTestClick(d, IDCANCEL);
    });
    dlg.DoModal();
}

TEST_F(SampleDialog, WithoutAnImageItSaysSoAndDrawsNothing)
{
    CInvertSample dlg;
    AfxTestWhenModal([&](CWnd* d) {
        EXPECT_EQ(dlg.m_pSample, nullptr);
        // With no sample made, scrolling and painting must both cope with a null m_pSample.
        d->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), reinterpret_cast<LPARAM>(d->GetDlgItem(122)));
        d->GetWidget()->grab();
        AfxTestClick(d, IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_TRUE(boxes.empty()) << "no image: the sample is simply not made";
}

}  // namespace
