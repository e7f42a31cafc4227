/*
 * Drives the blur dialog through its controls and compares the image it leaves with the same
 * filter called directly on the original. The dialog's settings outlive it, so the fixture clears
 * them before each test, while the colour test counts on them between its two dialogs.
 */
#include "DlgBlur.h"
#include "ImgDlgFixture.h"
#include "ImgFilterBlur.h"
#include "TestControls.h"

using namespace imgdlg_test;

namespace {

class BlurDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ClearSettings("DlgBlur");
    }
    // The blur of the original over the whole image, called directly.
    template <class Fn>
    CVelImage Expected(Fn&& fn)
    {
        // The operation works on its own copy, so the original stays usable both as the filter's
        // source and for later comparisons.
        CImgFilterBlur op;
        op.CopyImage(original);
        CRect whole(0, 0, original.GetWidth(), original.GetHeight());
        fn(op, &whole);
        CVelImage result;
        result.CopyImage(op);
        return result;
    }
    CString Text(CWnd& dlg, int id)
    {
        CString text;
        dlg.GetDlgItem(id)->GetWindowText(text);
        return text;
    }
};

}  // namespace

TEST(BlurPreview, AmountShrinksWithTheSquareOfTheSize)
{
    // The amounts fit 2500 / size² cut to an integer: 10 gives 25 and 50 gives 1. Size 7 gives 51,
    // which the std::min below brings down to the cap of 50.
    for (auto [size, amount] : {std::pair{1.0, 50}, {10.0, 25}, {50.0, 1}, {0.1, 50}, {7.0, 51}})
        EXPECT_EQ(CDlgBlur::PreviewAmount(size), std::min(amount, 50)) << size;
}

TEST_F(BlurDialog, EachFilterGivesTheOperationsResultAndTypedValuesAreHeldInRange)
{
    for (int filter = 0; filter < 4; ++filter) {
        // Without this the size and weight kept from the round before would be the starting values
        // of the next filter.
        ClearSettings("DlgBlur");
        UseImage(FixtureImage(1));
        CDlgBlur dlg;
        Run(dlg, [&] {
            AfxTestSelect(&dlg, 1575, filter);
            AfxTestSetText(&dlg, 1589, "60");
            EXPECT_EQ(Text(dlg, 1589), "50");
            AfxTestSetText(&dlg, 1589, "1.5");
            // The trackbar has ten positions per unit of size, so 1.5 stands at 15.
            EXPECT_EQ(static_cast<CSliderCtrl*>(dlg.GetDlgItem(1591))->GetPos(), 15);
            EXPECT_EQ(dlg.GetDlgItem(1582)->IsWindowEnabled(), filter < 2);
            if (filter < 2) AfxTestSpin(&dlg, 1583, 3);  // up three steps: weight 0.3
            AfxTestClick(&dlg, IDOK);
        });
        const double weight = filter < 2 ? 0.3 : 0.0;
        EXPECT_NEAR(dlg.m_dWeight, weight, 1e-12);
        // The direct call takes the dialog's own weight, not 0.3: three steps may add up to a
        // slightly different double, and the images are compared exactly.
        const CVelImage expected = Expected([&](CImgFilterBlur& op, CRect* r) {
            switch (filter) {
            case 0: op.MeanFilter(1.5, dlg.m_dWeight, &original, r, TRUE); break;
            case 1: op.MeanWithoutEdgeFilter(1.5, dlg.m_dWeight, &original, r, TRUE); break;
            case 2: op.MedianFilter(1.5, &original, r, TRUE); break;
            default: op.GaussianFilter(1.5, &original, r, TRUE); break;
            }
        });
        EXPECT_TRUE(SameBits(image, expected)) << filter;
    }
}

TEST_F(BlurDialog, AChannelOnAColourImageFiltersEachPlaneWithItsOwnPair)
{
    UseImage(FixtureImage(3));
    CDlgBlur dlg;
    Run(dlg, [&] {
        AfxTestSelect(&dlg, 1575, 3);
        AfxTestClick(&dlg, 1016);
        AfxTestSetText(&dlg, 1589, "2");
        AfxTestClick(&dlg, 1017);
        AfxTestSetText(&dlg, 1589, "0.7");
        AfxTestClick(&dlg, 1018);
        AfxTestSetText(&dlg, 1589, "3");
        AfxTestClick(&dlg, 1016);  // back to red: its own size shows
        EXPECT_EQ(Text(dlg, 1589), "2");
        AfxTestClick(&dlg, IDOK);
    });
    // In plane order: the sizes typed after clicking 1016, 1017 and 1018.
    const double sizes[3] = {2.0, 0.7, 3.0};
    EXPECT_TRUE(SameBits(image, Expected([&](CImgFilterBlur& op, CRect* r) { op.GaussianFilter(sizes, &original, r, TRUE); })));

    // The pairs and the channel are kept; a one-plane image uses the common pair whatever channel was kept.
    UseImage(FixtureImage(1));
    CDlgBlur grey;
    Run(grey, [&] {
        EXPECT_FALSE(grey.GetDlgItem(1016)->IsWindowEnabled());
        EXPECT_EQ(grey.m_nChannel, 0);
        // The common pair was not edited above, so it still has its starting size although the red
        // pair holds 2.
        EXPECT_EQ(Text(grey, 1589), "0.1");
        AfxTestClick(&grey, IDOK);
    });
    EXPECT_DOUBLE_EQ(grey.m_Pair[1].size, 2.0);
    EXPECT_TRUE(SameBits(image, Expected([&](CImgFilterBlur& op, CRect* r) { op.GaussianFilter(0.1, &original, r, TRUE); })));
}

TEST_F(BlurDialog, ResetOnlyTouchesTheChannelShownAndCancelLeavesTheImage)
{
    UseImage(FixtureImage(3));
    CDlgBlur dlg;
    Run(dlg, [&] {
        AfxTestClick(&dlg, 1016);
        AfxTestSetText(&dlg, 1589, "4");
        AfxTestClick(&dlg, 1017);
        AfxTestSetText(&dlg, 1589, "5");
        AfxTestClick(&dlg, 1019);
        EXPECT_EQ(Text(dlg, 1589), "0.1");
        // Lets the preview run before Cancel; the checks on m_bPreviewed and the undo image need
        // one to have happened.
        PumpPreview();
        AfxTestClick(&dlg, IDCANCEL);
    });
    EXPECT_DOUBLE_EQ(dlg.m_Pair[1].size, 4.0);
    EXPECT_DOUBLE_EQ(dlg.m_Pair[2].size, 0.1);
    ASSERT_TRUE(dlg.m_bPreviewed);
    // Cancel leaves putting the image back to the caller, so the test copies the undo image
    // itself.
    image.CopyImage(undo);
    EXPECT_TRUE(SameBits(image, original));
}
