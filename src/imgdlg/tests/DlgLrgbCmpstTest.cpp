/*
 * Checks the LRGB composite dialog, its blur dialog and its level dialog against pictures made
 * directly with the image operations. LabResult builds the composite expected for an L image, an
 * RGB image and the dialog's values, and the tests compare it with image after OK. The level
 * dialog is tested both alone, through DoModal, and opened from the composite. There the step for
 * the inner dialog must be registered before the click that opens it, because that click returns
 * after the inner dialog has closed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DlgLrgbCmpst.h"
#include "DlgLrgbCmpstLevel.h"
#include "ImgDlgFixture.h"
#include "ImgFilterBlur.h"
#include "ImgLrgbCmpst.h"
#include "ImgToneCurve.h"
#include "Piccve.h"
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
    // MakeLPlane and MakeAbPlane hand over new pictures, which the unique pointers delete. They
    // are called on temporary copies because the inputs are const.
    std::unique_ptr<CVelImage> lPlane(CVelImage(l).MakeLPlane());
    std::unique_ptr<CVelImage> ab;
    if (blur <= 0) {
        ab.reset(CVelImage(rgb).MakeAbPlane(1));
    } else {
        CVelImage copy(rgb);
        // The values are cut to the level before the filter reads them. Both steps belong to the
        // blurred path; with a blur of 0 the planes come straight from the RGB image.
        copy.CutOutOfLevel();
        CImgFilterBlur blurred;
        blurred.Create(copy);
        blurred.GaussianFilter(blur, &copy, nullptr, 1);
        ab.reset(blurred.MakeAbPlane(1));
    }
    CImgLrgbCmpst expected;
    expected.Create(target);
    // The target may have a single plane, as in the tests here, and must be a colour picture
    // before DoLab writes into it.
    expected.ToColor();
    // The operation takes the inverse of the dialog's magnification: 1.25 becomes 0.8. The
    // vertical offsets and angles stay 0.
    expected.DoLab(lPlane.get(), lx, 0, 0, ab.get(), rx, 0, 0, 1.0 / mag, nullptr, TRUE);
    CVelImage result;
    result.Swap(expected);
    return result;
}

TEST_F(LrgbDialog, OkGivesTheLabCompositeEvenWithTheMeanDisplayTicked)
{
    // The two radii take the two branches of LabResult.
    for (double blur : {3.0, 0.0}) {
        UseImage(imgdlg_test::FixtureImage(1));
        CVelImage l = imgdlg_test::FixtureImage(1), rgb = imgdlg_test::FixtureImage(3);
        // The dialog reads its blur from this key, spelled exactly so; the check of m_dBlur below
        // would notice a mismatch.
        CRegistry::Write("DlgLrgbCmpst", "Gauusse", blur);
        CDlgLrgbCmpst dlg;
        ASSERT_EQ(Run(dlg, [&] {
                      EXPECT_EQ(dlg.m_dBlur, blur);
                      dlg.ChooseL(&l);
                      dlg.ChooseRgb(&rgb, nullptr);
                      dlg.SendMessage(CUSTOM_DIRECTION_BUTTON, 2, 1002);  // L right by 1
                      AfxTestSetText(&dlg, 1230, "-2");
                      // The spin steps meet the ends of the range: from 99.95 up it stops at 100,
                      // from 0.15 down at 0.1. The 1.25 typed last is the value the result is made
                      // with.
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
        // Ticked right before OK, the flag is off once the dialog has closed, and the picture is
        // the Lab composite.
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
        // The RGB image has one reference point so far, and one point gives no distance to
        // compare.
        EXPECT_FALSE(dlg.GetDlgItem(1428)->IsWindowEnabled());
        rgb.SetStdPt(1, CfPoint(9, 4));
        // The image is chosen again after its second point is set, so that the dialog looks at its
        // points anew.
        dlg.ChooseRgb(&rgb, nullptr);
        EXPECT_TRUE(dlg.GetDlgItem(1428)->IsWindowEnabled());
        AfxTestClick(&dlg, 1428);
        // The L points lie 10 pixels apart and the RGB points 5, so the magnification is 10 / 5 =
        // 2.
        EXPECT_DOUBLE_EQ(dlg.m_dMag, 2.0);
        AfxTestClick(&dlg, IDCANCEL);
    });
}

TEST_F(LrgbDialog, BlurDialogKeepsItsRadiusWithinRange)
{
    CDlgLrgbCmpstBlur dlg;
    // Registered before DoModal, which does not return until the step has closed the dialog.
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

// ---- tone adjustment of the L image

// Runs step on the level dialog once it is the modal dialog up (not the composite under it).
void WhenLevelDialog(std::function<void(CDlgLrgbCmpstLevel&)> step)
{
    // The step is captured by value because this function returns before the callback runs. If
    // another dialog is on top, the function registers itself again and waits for the next one.
    AfxTestWhenModal([step](CWnd* wnd) {
        if (auto* level = dynamic_cast<CDlgLrgbCmpstLevel*>(wnd))
            step(*level);
        else
            WhenLevelDialog(step);
    });
}

// The curve the curve control starts with, and its sample count.
std::vector<float> StartCurve(CWnd* parent, int* samples = nullptr)
{
    CPiccve control;
    // The control is made with an empty rectangle, just to read its data, and is destroyed again
    // before the curve is returned.
    EXPECT_TRUE(control.Create(nullptr, 0, CRect(0, 0, 0, 0), parent, 0));
    std::vector<float> curve(static_cast<size_t>(control.GetDataLength()));
    control.GetCurveData(curve);
    if (samples) *samples = control.GetSampleCount();
    control.DestroyWindow();
    return curve;
}

TEST_F(LrgbDialog, LevelSliderFollowsTheValuesAndTheLImageStaysUntouched)
{
    CVelImage l = imgdlg_test::FixtureImage(1), rgb = imgdlg_test::FixtureImage(3);
    const CVelImage lBefore = l;
    CDlgLrgbCmpstLevel dlg;
    dlg.Set(nullptr, &l, nullptr, &rgb);
    AfxTestWhenModal([&](CWnd*) {
        // Level 900 .. 22000: the slider spans half the width more on each side, the gap 1/200 of it.
        EXPECT_EQ(dlg.m_dMin, 900.0);
        EXPECT_EQ(dlg.m_dMax, 22000.0);
        EXPECT_EQ(dlg.m_Axis.low, -9650.0);
        EXPECT_EQ(dlg.m_Axis.high, 32550.0);
        EXPECT_EQ(dlg.m_dGap, 211.0);
        // The range of 42200 is spread over 2000 positions, 21.1 to each: (900 + 9650) / 21.1 =
        // 500 and (22000 + 9650) / 21.1 = 1500.
        HWND slider = dlg.GetDlgItem(1455);
        EXPECT_EQ(CustomGetSliderPos1(slider), 500);
        EXPECT_EQ(CustomGetSliderPos2(slider), 1500);
        // A thumb never comes closer to the other than the gap.
        dlg.SendMessage(CUSTOM_SLIDER_THUMB1, 1499, 1455);
        // Position 1499 is worth 21978.9, closer to 22000 than the gap, so the minimum stops at
        // 21789.
        EXPECT_EQ(dlg.m_dMin, 22000.0 - 211.0);
        dlg.SendMessage(CUSTOM_SLIDER_THUMB1, 600, 1455);
        EXPECT_EQ(dlg.m_dMin, dlg.m_Axis.PosToValue(600));
        AfxTestSpin(&dlg, 1459, 1);
        EXPECT_EQ(dlg.m_dMax, 22001.0);
        // A value past the slider's ends centres the range on the values again.
        AfxTestSetText(&dlg, 1457, "60000");
        // The minimum is still the one set by position 600, about 3010. Half the new width is
        // added on each side, and the upper thumb moves to the place of 60000 on the new range.
        const double min = dlg.m_dMin;
        EXPECT_EQ(dlg.m_Axis.low, min - (60000.0 - min) / 2.0);
        EXPECT_EQ(dlg.m_Axis.high, 60000.0 + (60000.0 - min) / 2.0);
        EXPECT_EQ(CustomGetSliderPos2(slider), dlg.m_Axis.ValueToPos(60000.0));
        // The preview is drawn into a picture of its own, never into the L image.
        EXPECT_NE(dlg.GetDisplayImage(), &l);
        EXPECT_EQ(dlg.GetDisplayImage()->GetLevelMax(0), 60000.0);
        AfxTestClick(&dlg, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_dMax, 60000.0);
    EXPECT_EQ(dlg.m_Curves[0].size(), StartCurve(&host).size());
    // An L image with one plane uses the first curve; the second stays empty.
    EXPECT_TRUE(dlg.m_Curves[1].empty());
    EXPECT_TRUE(SameBits(l, lBefore));
    EXPECT_EQ(l.GetLevelMin(0), 900.0);
    EXPECT_EQ(l.GetLevelMax(0), 22000.0);
}

TEST_F(LrgbDialog, LevelDialogShowsColourImagesGreyAndTakesTheGreyLevel)
{
    CVelImage l = imgdlg_test::FixtureImage(3), rgb = imgdlg_test::FixtureImage(3);
    l.SetLevel(0, 1500.0, 18000.0);
    // The expected level comes from a grey picture made with ToGray and not from fixed numbers,
    // since it depends on how the planes are combined.
    CVelImage grey(l, nullptr, nullptr);
    ASSERT_TRUE(grey.ToGray(&l, 0));
    CDlgLrgbCmpstLevel dlg;
    dlg.Set(nullptr, &l, nullptr, &rgb);
    AfxTestWhenModal([&](CWnd*) {
        ASSERT_NE(dlg.GetDisplayImage(), nullptr);
        EXPECT_EQ(dlg.GetDisplayImage()->GetPlanes(), 1);
        EXPECT_EQ(dlg.m_dMin, grey.GetLevelMin(0));
        EXPECT_EQ(dlg.m_dMax, grey.GetLevelMax(0));
        AfxTestClick(&dlg, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // A colour L image gets a curve per plane; only the first is edited here.
    for (const auto& curve : dlg.m_Curves) EXPECT_FALSE(curve.empty());
    EXPECT_EQ(l.GetPlanes(), 3);
}

TEST_F(LrgbDialog, ToneAdjustmentGivesTheLImageItsLevelAndCurveAndCancelKeepsIt)
{
    int samples = 0;
    const std::vector<float> curve = StartCurve(&host, &samples);
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        // Removes what the round before stored, so that the confirmed round does not start from
        // the settings of the cancelled one.
        ClearSettings("DlgLrgbCmpst");
        // No blur, to match the 0.0 passed to LabResult at the end.
        CRegistry::Write("DlgLrgbCmpst", "Gauusse", 0.0);
        UseImage(imgdlg_test::FixtureImage(1));
        CVelImage l = imgdlg_test::FixtureImage(1), rgb = imgdlg_test::FixtureImage(3);
        CDlgLrgbCmpst dlg;
        ASSERT_EQ(Run(dlg, [&] {
                      EXPECT_TRUE(dlg.GetDlgItem(1450)->IsWindowEnabled());
                      dlg.ChooseL(&l);
                      dlg.ChooseRgb(&rgb, nullptr);
                      // Must stand before the click on 1450, which stays inside the level dialog
                      // until this step closes it.
                      WhenLevelDialog([&](CDlgLrgbCmpstLevel& level) {
                          AfxTestSetText(&level, 1456, "1000");
                          AfxTestSetText(&level, 1457, "20000");
                          AfxTestClick(&level, confirm ? IDOK : IDCANCEL);
                      });
                      AfxTestClick(&dlg, 1450);
                      AfxTestClick(&dlg, IDOK);
                  }),
                  IDOK);
        // When the level dialog is cancelled this stays a plain copy of l, so the comparison at
        // the end serves both rounds.
        CVelImage adjusted = l;
        if (confirm) {
            adjusted.SetLevel(-1, 1000.0, 20000.0);
            // The operation writes into adjusted while it reads its source, so the source has to
            // be a copy of its own.
            const CVelImage before = adjusted;
            // The other three pointers are null, as the L image has one plane.
            const float* curves[4] = {curve.data()};
            ImgApply<CImgToneCurve>(adjusted,
                                    [&](CImgToneCurve& op) { return op.Do(curves, samples, &before, nullptr, 1); });
            // Makes sure the confirmed round really differs from the cancelled one.
            EXPECT_FALSE(SameBits(adjusted, l));
        }
        EXPECT_TRUE(SameBits(image, LabResult(original, adjusted, rgb, 0.0, 0, 0, 1.0)));
    }
}

}  // namespace
