/*
 * Drives eight image filter dialogs through their controls, addressed by numeric id, and checks
 * what they leave in the image. The first test runs a table of cases: it sets the controls,
 * presses OK and compares the picture bit for bit with the same operation called directly on the
 * untouched original. The later tests look at state while a dialog is up: ranks, limits, trackbar
 * positions, preview amounts and stored values. Stored settings carry over from one dialog to the
 * next, so the fixture clears them before each test.
 */
#include <functional>

#include "DlgLaplacian.h"
#include "DlgMinMaxFilter.h"
#include "DlgNebularSmooth.h"
#include "DlgNoiseCut.h"
#include "DlgRotationalGradation.h"
#include "DlgSharp.h"
#include "DlgStarEnhance.h"
#include "DlgStarSharp.h"
#include "ImgDlgFixture.h"
#include "ImgFilter.h"
#include "ImgFilterMisc.h"
#include "ImgFilterSharp.h"
#include "ImgFilterSpecial.h"
#include "ImgRttnGrdtn.h"
#include "Keys.h"
#include "SliderCtl.h"
#include "TestControls.h"

using namespace imgdlg_test;

namespace {

// The operation called directly on the original over the whole image.
template <class Op>
CVelImage Direct(const CVelImage& original, const std::function<void(Op&, CRect*)>& fn)
{
    // The operation object is itself the image being changed. It starts as a copy, so the caller
    // can also hand the untouched original to the filter as its source.
    Op op;
    op.CopyImage(original);
    CRect whole(0, 0, original.GetWidth(), original.GetHeight());
    fn(op, &whole);
    // Copied into a plain CVelImage, so that every operation type yields the same type for the
    // comparison.
    CVelImage result;
    result.CopyImage(op);
    return result;
}

class FilterDialogs : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // Several cases leave some controls alone and expect the default in the result, such as
        // the 1.0 passed to NoiseCut. A value stored by an earlier OK would replace that default.
        for (const char* s : {"DlgLaplacian", "DlgMinMaxFilter", "DlgNebularSmooth", "DlgNoiseCut", "DlgStarEnhanceFilter",
                              "DlgStarSharpFilter", "DlgRotationalGradation", "DlgSharp"})
            ClearSettings(s);
    }
    template <class Op>
    CVelImage Expected(const std::function<void(Op&, CRect*)>& fn)
    {
        return Direct<Op>(original, fn);
    }
    CString Text(CWnd& dlg, int id)
    {
        CString text;
        dlg.GetDlgItem(id)->GetWindowText(text);
        return text;
    }
    int SliderPos(CWnd& dlg, int id) { return static_cast<CSliderCtrl*>(dlg.GetDlgItem(id))->GetPos(); }
};

}  // namespace

TEST_F(FilterDialogs, EachDialogGivesItsOperationsResult)
{
    struct Case {
        const char* name;
        int planes;
        std::function<CPicDialog*()> make;
        // Works on control ids alone, so a plain CWnd is enough and one signature fits all
        // dialogs.
        std::function<void(CWnd&)> act;
        std::function<CVelImage(const CVelImage&)> expected;
    };
    const Case cases[] = {
        {"laplacian", 1, [] { return new CDlgLaplacian; }, [](CWnd& d) { AfxTestClick(&d, 1379); },
         [](const CVelImage& o) { return Direct<CImgFilter>(o, [&](CImgFilter& op, CRect* r) { op.LaplacianFilter(2, &o, r, TRUE); }); }},
        {"minmax", 1, [] { return new CDlgMinMaxFilter; },
         [](CWnd& d) {
             AfxTestClick(&d, 1499);
             AfxTestSetText(&d, 1040, "2");
             // The rank is typed counting from 1 but handed over counting from 0: 3 here becomes
             // the 2 in the expected MinMaxFilter call.
             AfxTestSetText(&d, 1500, "3");
         },
         [](const CVelImage& o) { return Direct<CImgFilterMisc>(o, [&](CImgFilterMisc& op, CRect* r) { op.MinMaxFilter(2.0, 2, &o, r, TRUE); }); }},
        {"nebula", 3, [] { return new CDlgNebularSmooth; },
         [](CWnd& d) {
             AfxTestSetText(&d, 1582, "1.5");
             AfxTestSetText(&d, 1588, "20");
             AfxTestClick(&d, 1037);
         },
         [](const CVelImage& o) {
             // The edit holds a percentage and the operation takes a fraction: 20 becomes 0.2.
             return Direct<CImgFilterSpecial>(o, [&](CImgFilterSpecial& op, CRect* r) { op.NebularSmootherFilter(1.5, 0.2, 2.0, &o, r, TRUE); });
         }},
        {"noise", 1, [] { return new CDlgNoiseCut; },
         [](CWnd& d) {
             AfxTestClick(&d, 1492);  // cool pixels off
             AfxTestSetText(&d, 1332, "3");
         },
         [](const CVelImage& o) {
             // Switching cool pixels off passes 0 as their flag, while a threshold for them is
             // still handed over. The 3 typed for hot pixels arrives as 0.03.
             return Direct<CImgFilterMisc>(o, [&](CImgFilterMisc& op, CRect* r) { op.NoiseCut(1.0, 0, 0.1, 1, 0.03, &o, r, TRUE); });
         }},
        {"enhance", 3, [] { return new CDlgStarEnhance; },
         [](CWnd& d) {
             AfxTestClick(&d, 1577);
             AfxTestSetText(&d, 1573, "2");
             AfxTestSetText(&d, 1579, "5");
         },
         [](const CVelImage& o) {
             return Direct<CImgFilterSpecial>(o, [&](CImgFilterSpecial& op, CRect* r) { op.StarEnhanceFilter(2, 2.0, 0.05, &o, r, TRUE); });
         }},
        {"sharpstars", 1, [] { return new CDlgStarSharp; },
         [](CWnd& d) {
             AfxTestSetText(&d, 1517, "3");
             AfxTestSetText(&d, 1520, "0.5");
             AfxTestSetText(&d, 1515, "2");
         },
         [](const CVelImage& o) {
             const int nmax = CImgFilterSpecial::GetStarSharpFilterNum(3.0);
             // An amount of 0.1 is rank 0 and 1.0 is 0.6 of the way to the last rank, since 0.9 *
             // 1.1111 is 1. With 31 ranks, 0.5 gives 30 * 0.4 * 0.6 * 1.1111 = 8. The clamp keeps
             // the result within the ranks that exist.
             const double g = std::clamp((nmax - 1) * (0.5 - 0.1) * 0.6 * 1.1111111111111112, 0.0, nmax - 1.0);
             return Direct<CImgFilterSpecial>(o, [&](CImgFilterSpecial& op, CRect* r) { op.StarSharpFilter(3.0, g, 0.02, 1, &o, r, TRUE); });
         }},
        {"gradation", 1, [] { return new CDlgRotationalGradation; },
         [](CWnd& d) {
             AfxTestSetText(&d, 1800, "1.5");
             AfxTestSetText(&d, 1802, "1");
             // Sent straight to the dialog, as the direction button would do. The expected centre
             // of 13, 10 includes this one step in x.
             d.SendMessage(CUSTOM_DIRECTION_BUTTON, 2, 1804);  // centre one to the right
         },
         [](const CVelImage& o) {
             return Direct<CImgRttnGrdtn>(o, [&](CImgRttnGrdtn& op, CRect* r) { op.Do(1.5, 2.1, 13, 10, &o, r, TRUE); });
         }},
        {"sharpen", 3, [] { return new CDlgSharp; },
         [](CWnd& d) {
             AfxTestSelect(&d, 1592, 2);
             AfxTestSetText(&d, 1020, "1.5");
             AfxTestSetText(&d, 1593, "1.2");
             AfxTestSetText(&d, 1600, "4");
         },
         [](const CVelImage& o) {
             // No channel is chosen here, so a single radius, weight and threshold serve all three
             // planes. The threshold of 4 is again a percentage, 0.04.
             return Direct<CImgFilterSharp>(o, [&](CImgFilterSharp& op, CRect* r) { op.UnSharpMask(1.5, 1.2, 0.04, &o, r, TRUE); });
         }},
    };
    for (const Case& c : cases) {
        // OK leaves the filtered picture in the image, so each case needs a fresh one, with its
        // own number of planes.
        UseImage(FixtureImage(c.planes));
        std::unique_ptr<CPicDialog> dlg(c.make());
        // The actions run while the dialog is up, and the closing click has to be among them. Run
        // then returns the code of the button that ended it.
        EXPECT_EQ(Run(*dlg, [&] {
                      c.act(*dlg);
                      AfxTestClick(dlg.get(), IDOK);
                  }),
                  IDOK)
            << c.name;
        EXPECT_FALSE(dlg->m_bError) << c.name;
        // There is no tolerance: a parameter converted slightly differently, or a trace left by a
        // preview, would show here.
        EXPECT_TRUE(SameBits(image, c.expected(original))) << c.name;
    }
}

TEST_F(FilterDialogs, MinMaxRanksAndText)
{
    CDlgMinMaxFilter dlg;
    Run(dlg, [&] {
        AfxTestSetText(&dlg, 1040, "3");
        // The number of ranks depends on the radius, so the range text has to follow the radius
        // edit.
        const int nmax = CImgFilterMisc::GetMinMaxFilterNmax(3.0);
        CString range;
        range.Format("1-%d", nmax);
        EXPECT_EQ(Text(dlg, 1503), range);
        EXPECT_FALSE(dlg.GetDlgItem(1500)->IsWindowEnabled());
        EXPECT_EQ(SliderPos(dlg, 1042), 4);
        // The amounts in this test fit 80 / radius without its fraction, held between 5 and 40: 80
        // / 3 gives 26 and 80 / 10 gives 8, while 80 / 1.5 = 53 is cut to 40 and 80 / 20 = 4 is
        // raised to 5.
        EXPECT_EQ(dlg.m_nBandFactor, 26);
        AfxTestClick(&dlg, 1498);
        // Button 1498 stands for the last rank, whatever the edit says. RankIndex counts from 0,
        // hence nmax - 1.
        EXPECT_EQ(dlg.RankIndex(), nmax - 1);
        AfxTestClick(&dlg, 1499);
        EXPECT_TRUE(dlg.GetDlgItem(1500)->IsWindowEnabled());
        // A typed 0 lies below the first rank and is taken as rank 1, which is index 0.
        AfxTestSetText(&dlg, 1500, "0");
        EXPECT_EQ(dlg.RankIndex(), 0);
        AfxTestSpin(&dlg, 1501, -1);  // down at the bottom stays at 1
        EXPECT_EQ(dlg.m_nN, 1);
        AfxTestSetText(&dlg, 1500, std::to_string(nmax).c_str());
        AfxTestSpin(&dlg, 1501, 1);
        EXPECT_EQ(dlg.m_nN, nmax);
        AfxTestClick(&dlg, IDCANCEL);
    });
    EXPECT_EQ(CDlgMinMaxFilter::PreviewAmount(1.5), 40);
    EXPECT_EQ(CDlgMinMaxFilter::PreviewAmount(10.0), 8);
    EXPECT_EQ(CDlgMinMaxFilter::PreviewAmount(20.0), 5);
}

TEST_F(FilterDialogs, StarSharpRankAndPreviewAmount)
{
    CDlgStarSharp dlg;
    // RankPosition works from the fields alone, so it can be checked without running the dialog.
    dlg.m_dRadius = 5.0;
    dlg.m_dN = 0.1;
    EXPECT_EQ(dlg.RankPosition(), 0.0);
    dlg.m_dN = 1.0;
    const int nmax = CImgFilterSpecial::GetStarSharpFilterNum(5.0);
    // Compared with a small tolerance, because the scale factor 1.1111 is a rounded 1 / 0.9.
    EXPECT_NEAR(dlg.RankPosition(), 0.6 * (nmax - 1), 1e-9);
    struct Case { double radius; int amount; };
    for (const Case& c : {Case{1, 10}, Case{2.5, 10}, Case{3.5, 10}, Case{4, 5}, Case{5.5, 3}, Case{10, 1}, Case{40, 1}})
        EXPECT_EQ(CDlgStarSharp::PreviewAmount(c.radius), c.amount) << c.radius;
    // The radius trackbar leaves the amount, the edit sets it.
    CDlgStarSharp run;
    Run(run, [&] {
        EXPECT_EQ(run.m_nBandFactor, 10);
        AfxTestSetText(&run, 1517, "5.5");
        EXPECT_EQ(run.m_nBandFactor, 3);
        // Position 9 fits half steps counted from a radius of 1: (5.5 - 1) * 2.
        EXPECT_EQ(SliderPos(run, 1556), 9);
        AfxTestClick(&run, IDCANCEL);
    });
}

TEST_F(FilterDialogs, ValueRulesOfTheFamily)
{
    CDlgNebularSmooth nebula;
    Run(nebula, [&] {
        AfxTestSetText(&nebula, 1582, "7");
        // A value above the limit is cut to 5 and written back to the edit. The trackbar counts in
        // tenths, so it stands at 50.
        EXPECT_EQ(Text(nebula, 1582), "5");
        EXPECT_EQ(SliderPos(nebula, 1584), 50);
        AfxTestClick(&nebula, IDCANCEL);
    });
    // Stored values come back whole (filling one edit must not read the others before they are filled).
    CRegistry::Write("DlgNoiseCut", "ThresholdCool", 7.0);
    // Written before the dialog is run, with two different values, so that a mix-up of the two
    // thresholds would be seen.
    CRegistry::Write("DlgNoiseCut", "ThresholdHot", 10.0);
    CDlgNoiseCut noise;
    Run(noise, [&] {
        EXPECT_EQ(Text(noise, 1012), "7");
        EXPECT_EQ(Text(noise, 1332), "10");
        AfxTestSpin(&noise, 1333, 1);
        AfxTestSpin(&noise, 1333, 1);
        // Two steps of 1 from 10. The cool threshold must stay at 7 meanwhile.
        EXPECT_EQ(noise.m_dThresholdHot, 12.0);
        EXPECT_EQ(noise.m_dThresholdCool, 7.0);
        EXPECT_EQ(SliderPos(noise, 1334), 12);
        AfxTestClick(&noise, 1493);
        EXPECT_FALSE(noise.GetDlgItem(1332)->IsWindowEnabled());
        EXPECT_TRUE(noise.GetDlgItem(1012)->IsWindowEnabled());
        AfxTestClick(&noise, IDCANCEL);
    });
    UseImage(FixtureImage(1, 101, 51));
    CDlgRotationalGradation gradation;
    Run(gradation, [&] {
        // The centre starts at (size - 1) / 2: 50 for a width of 101 and 25 for a height of 51.
        EXPECT_EQ(gradation.m_dCx, 50.0);
        EXPECT_EQ(gradation.m_dCy, 25.0);
        // With Shift held the direction button moves by 10, so y goes from 25 to 15. The key must
        // be released again before the spin below.
        AfxTestSetKeyState(VK_SHIFT, TRUE);
        gradation.SendMessage(CUSTOM_DIRECTION_BUTTON, 0, 1804);
        AfxTestClearKeyStates();
        EXPECT_EQ(gradation.m_dCy, 15.0);
        EXPECT_EQ(Text(gradation, 1806), "15");
        // A spin at the top stays there.
        AfxTestSetText(&gradation, 1802, "3");
        AfxTestSpin(&gradation, 1803, 1);
        EXPECT_EQ(gradation.m_dMag, 3.0);
        AfxTestClick(&gradation, IDCANCEL);
    });
}

TEST_F(FilterDialogs, SharpenKeepsASetPerChannel)
{
    UseImage(FixtureImage(3));
    CDlgSharp dlg;
    Run(dlg, [&] {
        AfxTestSelect(&dlg, 1592, 2);
        // The edits show the set of the chosen channel, so the channel has to be picked before its
        // values are typed.
        AfxTestClick(&dlg, 1008);  // red
        AfxTestSetText(&dlg, 1020, "1.2");
        AfxTestSetText(&dlg, 1593, "1");
        AfxTestSetText(&dlg, 1600, "3");
        EXPECT_EQ(dlg.m_nBandFactor, 50);
        AfxTestClick(&dlg, 1009);            // green
        AfxTestSetText(&dlg, 1020, "2");
        AfxTestSetText(&dlg, 1593, "0.5");
        AfxTestClick(&dlg, 1010);  // blue: reset leaves the others
        AfxTestSetText(&dlg, 1020, "4");
        // Resets just the set on show: blue falls back to a radius of 0.1, while red, picked next,
        // still has its 1.2.
        AfxTestClick(&dlg, 1011);
        EXPECT_EQ(Text(dlg, 1020), "0.1");
        AfxTestClick(&dlg, 1008);
        EXPECT_EQ(Text(dlg, 1020), "1.2");
        EXPECT_EQ(Text(dlg, 1600), "3");
        AfxTestClick(&dlg, IDOK);
    });
    // In the order red, green, blue. Green's threshold was never typed and blue's set was reset,
    // so their 0.03 is the default.
    const double radii[3] = {1.2, 2.0, 0.1}, weights[3] = {1.0, 0.5, 0.0}, thresholds[3] = {0.03, 0.03, 0.03};
    EXPECT_TRUE(SameBits(image, Expected<CImgFilterSharp>([&](CImgFilterSharp& op, CRect* r) {
                             op.UnSharpMask(radii, weights, thresholds, &original, r, TRUE);
                         })));

    // A one-plane image takes the set of the channel kept, with its channel controls disabled.
    UseImage(FixtureImage(1));
    // Takes up what the first dialog stored on OK. Red was the channel selected last, so channel 1
    // and its values are expected.
    CDlgSharp grey;
    Run(grey, [&] {
        EXPECT_FALSE(grey.GetDlgItem(1008)->IsWindowEnabled());
        EXPECT_EQ(grey.m_nChannel, 1);
        EXPECT_EQ(Text(grey, 1020), "1.2");
        AfxTestClick(&grey, IDOK);
    });
    EXPECT_TRUE(SameBits(image, Expected<CImgFilterSharp>([&](CImgFilterSharp& op, CRect* r) {
                             op.UnSharpMask(1.2, 1.0, 0.03, &original, r, TRUE);
                         })));
    for (auto [radius, amount] : {std::pair{0.1, 50}, {50.0, 1}, {10.0, 25}}) {
        // CalcPreviewAmount reads the radius field, so it can be called after the dialog has
        // closed.
        grey.m_dRadius = radius;
        grey.CalcPreviewAmount();
        EXPECT_EQ(grey.m_nBandFactor, amount) << radius;
    }
}
