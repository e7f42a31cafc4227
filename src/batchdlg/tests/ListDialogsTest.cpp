/*
 * Runs the noise cut and reference point dialogs on open documents and checks the images, the
 * modified flags and the limits of the input fields. Both dialogs are modal, so a test first
 * registers its actions with AfxTestWhenModal and then calls DoModal, which runs them while the
 * dialog is up. Those actions must end by pressing OK or Cancel, or DoModal would not return.
 * Expected images are worked out from copies taken before the dialog changes the documents.
 */
#include <gtest/gtest.h>

#include "BatchFixture.h"
#include "DlgBatchNoiseCut.h"
#include "DlgBatchPosition.h"
#include "ImgFilterMisc.h"
#include "Controls.h"
#include "Keys.h"
#include "TestControls.h"

namespace {

// Keeps the opened documents in docs, with a.fts at index 0 and b.fts at index 1.
class ListDialogs : public BatchFixture {
protected:
    // Two documents with a hot and a cool pixel on a smooth sky, and a bright star near (10, 8).
    void OpenTwo()
    {
        for (const char* name : {"a.fts", "b.fts"}) {
            CVelImage image = MakeImage(20, 16, 500, name[0] == 'a' ? "2024-01-01T20:00:00" : "2024-01-01T21:00:00");
            *image.GetImageAdr(3, 3, 0) = 9000.0f;
            *image.GetImageAdr(12, 4, 0) = 1.0f;
            // The star is a 3 x 3 block centred one pixel further right in b, so the two images
            // need different reference points.
            const int sx = name[0] == 'a' ? 10 : 11;
            for (int y = 7; y <= 9; ++y)
                for (int x = sx - 1; x <= sx + 1; ++x) *image.GetImageAdr(x, y, 0) += 600.0f;
            // The image is written to disk and opened from there, so the document holds what the
            // reader produced.
            docs.push_back(Open(WriteFits(name, image)));
        }
    }
    std::vector<CDocument*> docs;
};

TEST_F(ListDialogs, NoiseCutRunsTheLibrarysFilterOnEveryDocumentWithUndo)
{
    OpenTwo();
    std::vector<CVelImage> expected;
    // This has to happen before the dialog runs, because OK changes these same images in place.
    for (CDocument* doc : docs) {
        CImgFilterMisc op;
        op.CopyImage(*ImageOf(doc), nullptr, nullptr);
        // The threshold 25.5 typed below reaches the filter as 0.255, a hundredth of it. The FALSE
        // matches the hot pixel box being switched off.
        op.NoiseCut(1.0, TRUE, 0.255, FALSE, 0.255, ImageOf(doc), nullptr, 1);
        expected.emplace_back(op, nullptr, nullptr);
    }
    const CVelImage before(*ImageOf(docs[0]), nullptr, nullptr);
    CDlgBatchNoiseCut dlg;
    dlg.Set(docs[0], ImageOf(docs[0]), nullptr);
    AfxTestWhenModal([&](CWnd*) {
        AfxTestSetText(&dlg, CDlgBatchNoiseCut::IDC_THRESHOLD, "25.5");
        // The slider holds whole numbers, so the fraction is dropped here while the filter still
        // gets 25.5.
        EXPECT_EQ(static_cast<CSliderCtrl*>(dlg.GetDlgItem(CDlgBatchNoiseCut::IDC_THRESHOLD_SLIDER))->GetPos(), 25);
        AfxTestCheck(&dlg, CDlgBatchNoiseCut::IDC_HOT, 0);
        AfxTestClick(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    for (size_t i = 0; i < docs.size(); ++i) {
        EXPECT_TRUE(SameSamples(*ImageOf(docs[i]), expected[i])) << i;
        EXPECT_TRUE(docs[i]->IsModified());
        // Exactly one undo step per document; a second one would replace the saved original with a
        // changed image.
        EXPECT_EQ(static_cast<CBatchTestDoc*>(docs[i])->undoPrepared, 1);
    }
    EXPECT_TRUE(SameSamples(static_cast<CBatchTestDoc*>(docs[0])->m_Undo, before));
    EXPECT_EQ(*ImageOf(docs[0])->GetImageAdr(3, 3, 0), 9000.0f);  // hot pixels were not asked for
}

TEST_F(ListDialogs, NoiseCutThresholdFollowsSliderAndSpinWithinBounds)
{
    CDlgBatchNoiseCut dlg;
    AfxTestWhenModal([&](CWnd*) {
        auto* slider = static_cast<CSliderCtrl*>(dlg.GetDlgItem(CDlgBatchNoiseCut::IDC_THRESHOLD_SLIDER));
        slider->SetPos(7);
        // SetPos moves the slider without notifying its parent, so the scroll message is sent by
        // hand.
        dlg.SendMessage(WM_HSCROLL, TB_THUMBPOSITION, reinterpret_cast<LPARAM>(slider));
        EXPECT_EQ(dlg.m_dThreshold, 7.0);
        AfxTestSetText(&dlg, CDlgBatchNoiseCut::IDC_THRESHOLD, "0");
        // One step down from 0 must stay at 0.
        AfxTestSpin(&dlg, CDlgBatchNoiseCut::IDC_THRESHOLD_SPIN, -1);
        EXPECT_EQ(dlg.m_dThreshold, 0.0);
        AfxTestSetText(&dlg, CDlgBatchNoiseCut::IDC_THRESHOLD, "99.5");
        // 99.5 plus 2 would be 101.5, which is held at the upper bound of 100.
        AfxTestSpin(&dlg, CDlgBatchNoiseCut::IDC_THRESHOLD_SPIN, 2);
        EXPECT_EQ(dlg.m_dThreshold, 100.0);
        EXPECT_EQ(slider->GetPos(), CDlgBatchNoiseCut::kSliderMax);
        EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());  // no documents
        AfxTestClick(&dlg, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(ListDialogs, ReferencePointsMoveToEachImagesOwnStar)
{
    OpenTwo();
    CVelImage* reference = ImageOf(docs[0]);
    // Just the active image gets a starting point; b has to find its star from this one.
    reference->SetStdPt(0, CfPoint(10.0, 8.0));
    CDlgBatchPosition dlg;
    dlg.Set(docs[0], reference, nullptr);
    AfxTestWhenModal([&](CWnd*) {
        // The active image's entry cannot be removed.
        dlg.m_Lists.m_List.SetCurSel(0);
        // Called by hand after the selection is set in code, so that the buttons reflect it.
        dlg.UpdateStatus();
        EXPECT_FALSE(dlg.GetDlgItem(CDlgBatchPosition::IDC_DEL)->IsWindowEnabled());
        AfxTestClick(&dlg, CDlgBatchPosition::IDC_DEL);
        EXPECT_EQ(dlg.m_Lists.GetCount(), 2);
        AfxTestSetText(&dlg, CDlgBatchPosition::IDC_PIXEL, "7");
        AfxTestClick(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Half of 7 in whole numbers is 3, so the box runs from 10 - 3 = 7 to 13 across and from 8 - 3
    // = 5 to 11 down. It still covers b's star at x = 10 to 12.
    const CRect box = CDlgBatchPosition::SearchBox(*reference, 0, 7);
    EXPECT_EQ(box, CRect(7, 5, 13, 11));
    for (CDocument* doc : docs) {
        double x = 0, y = 0;
        // Measured on a copy, so the check cannot disturb the document it is checking.
        CVelImage copy(*ImageOf(doc), nullptr, nullptr);
        copy.GetCenterOfGravity(x, y, &box);
        EXPECT_DOUBLE_EQ(ImageOf(doc)->GetStdPt(0).fx, x);
        EXPECT_DOUBLE_EQ(ImageOf(doc)->GetStdPt(0).fy, y);
        EXPECT_TRUE(doc->IsModified());
    }
    EXPECT_GT(ImageOf(docs[1])->GetStdPt(0).fx, ImageOf(docs[0])->GetStdPt(0).fx);  // b's star is further right
}

TEST_F(ListDialogs, SearchRangeSpinStepsByTenWithShiftAndStaysInRange)
{
    CDlgBatchPosition dlg;
    AfxTestWhenModal([&](CWnd*) {
        AfxTestSetText(&dlg, CDlgBatchPosition::IDC_PIXEL, "11");
        // 11 / 2 gives 5 on either side, hence a width of 10. The box is not cut down to the 2 x 2
        // image.
        EXPECT_EQ(CDlgBatchPosition::SearchBox(MakeImage(2, 2, 0), 0, 11).Width(), 10);
        AfxTestSetKeyState(VK_SHIFT, true);
        AfxTestSpin(&dlg, CDlgBatchPosition::IDC_PIXEL_SPIN, 1);
        // Released before the next spin; otherwise that one would also move in tens.
        AfxTestSetKeyState(VK_SHIFT, false);
        EXPECT_EQ(dlg.m_nPixel, 21);
        AfxTestSetText(&dlg, CDlgBatchPosition::IDC_PIXEL, "2999");
        // 2999 plus 3 would be 3002, so the range limit of 3000 applies.
        AfxTestSpin(&dlg, CDlgBatchPosition::IDC_PIXEL_SPIN, 3);
        EXPECT_EQ(dlg.m_nPixel, 3000);
        AfxTestClick(&dlg, IDCANCEL);
    });
    dlg.DoModal();
}

}  // namespace
