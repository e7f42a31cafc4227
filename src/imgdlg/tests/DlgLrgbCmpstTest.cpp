#include <gtest/gtest.h>

#include <memory>

#include "DlgLrgbCmpst.h"
#include "ImgDlgFixture.h"
#include "ImgFilterBlur.h"
#include "ImgLrgbCmpst.h"
#include "Registry.h"
#include "SliderCtl.h"
#include "TestControls.h"

namespace {

using imgdlg_test::SameBits;

class LrgbDialog : public imgdlg_test::DialogFixture {};

// The Lab result the dialog must give for these inputs and values.
CVelImage LabResult(const CVelImage& target, const CVelImage& l, const CVelImage& rgb, double blur, double lx,
                    double rx, double mag)
{
    std::unique_ptr<CVelImage> lPlane(CVelImage(l).MakeLPlane());
    std::unique_ptr<CVelImage> ab;
    if (blur <= 0) {
        ab.reset(CVelImage(rgb).MakeAbPlane(1));
    } else {
        CVelImage copy(rgb);
        copy.CutOutOfLevel();
        CImgFilterBlur blurred;
        blurred.Create(copy);
        blurred.GaussianFilter(blur, &copy, nullptr, 1);
        ab.reset(blurred.MakeAbPlane(1));
    }
    CImgLrgbCmpst expected;
    expected.Create(target);
    expected.ToColor();
    expected.DoLab(lPlane.get(), lx, 0, 0, ab.get(), rx, 0, 0, 1.0 / mag, nullptr, TRUE);
    CVelImage result;
    result.Swap(expected);
    return result;
}

TEST_F(LrgbDialog, OkGivesTheLabCompositeEvenWithTheMeanDisplayTicked)
{
    for (double blur : {3.0, 0.0}) {
        UseImage(imgdlg_test::FixtureImage(1));
        CVelImage l = imgdlg_test::FixtureImage(1), rgb = imgdlg_test::FixtureImage(3);
        CRegistry::Write("DlgLrgbCmpst", "Gauusse", blur);
        CDlgLrgbCmpst dlg;
        ASSERT_EQ(Run(dlg, [&] {
                      EXPECT_EQ(dlg.m_dBlur, blur);
                      dlg.ChooseL(&l);
                      dlg.ChooseRgb(&rgb, nullptr);
                      dlg.SendMessage(CUSTOM_DIRECTION_BUTTON, 2, 1002);  // L right by 1
                      AfxTestSetText(&dlg, 1230, "-2");
                      AfxTestSetText(&dlg, 1010, "99.95");
                      AfxTestSpin(&dlg, 1011, 1);
                      EXPECT_EQ(dlg.m_dMag, 100.0);
                      AfxTestSetText(&dlg, 1010, "0.15");
                      AfxTestSpin(&dlg, 1011, -1);
                      EXPECT_EQ(dlg.m_dMag, 0.1);
                      AfxTestSetText(&dlg, 1010, "1.25");
                      AfxTestCheck(&dlg, 1071, 1);
                      AfxTestClick(&dlg, IDOK);
                  }),
                  IDOK);
        EXPECT_FALSE(dlg.m_bAddView);
        EXPECT_TRUE(SameBits(image, LabResult(original, l, rgb, blur, 1, -2, 1.25))) << blur;
    }
}

TEST_F(LrgbDialog, SizeAdjustmentNeedsTwoReferencePointsInBoth)
{
    CVelImage l = imgdlg_test::FixtureImage(1), rgb = imgdlg_test::FixtureImage(3);
    l.SetStdPt(0, CfPoint(2, 2));
    l.SetStdPt(1, CfPoint(12, 2));
    rgb.SetStdPt(0, CfPoint(4, 4));
    CDlgLrgbCmpst dlg;
    Run(dlg, [&] {
        dlg.ChooseL(&l);
        dlg.ChooseRgb(&rgb, nullptr);
        EXPECT_FALSE(dlg.GetDlgItem(1428)->IsWindowEnabled());
        rgb.SetStdPt(1, CfPoint(9, 4));
        dlg.ChooseRgb(&rgb, nullptr);
        EXPECT_TRUE(dlg.GetDlgItem(1428)->IsWindowEnabled());
        AfxTestClick(&dlg, 1428);
        EXPECT_DOUBLE_EQ(dlg.m_dMag, 2.0);
        AfxTestClick(&dlg, IDCANCEL);
    });
}

TEST_F(LrgbDialog, BlurDialogKeepsItsRadiusWithinRange)
{
    CDlgLrgbCmpstBlur dlg;
    AfxTestWhenModal([&](CWnd*) {
        AfxTestSetText(&dlg, 1505, "4.95");
        AfxTestSpin(&dlg, 1506, 1);
        EXPECT_EQ(dlg.m_dRadius, 5.0);
        AfxTestSetText(&dlg, 1505, "0.05");
        AfxTestSpin(&dlg, 1506, -1);
        EXPECT_EQ(dlg.m_dRadius, 0.0);
        AfxTestClick(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

}  // namespace
