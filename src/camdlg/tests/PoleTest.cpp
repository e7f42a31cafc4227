// The Polaris reticle window and the test-match entry dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AngleMath.h"
#include "Controls.h"
#include "CtrlPole.h"
#include "DlgCatMatchingTest.h"
#include "DlgPole.h"
#include "EphCalc.h"
#include "FocusArithmetic.h"
#include "FwClock.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

// 2026-01-15 12:00:00 UTC.
constexpr double kNoonUtc = 1768478400.0;

// Opens the reticle dialog under a fixed clock and with an empty settings section. The section is
// deleted before and after each test, so a pattern or zoom stored by one cannot change how the
// next one starts.
class PoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CRegistry::DeleteSection(CRegistry::keyProduct, "DlgPole");
        // The offset is in minutes: 540 puts local time at 21:00 for noon UTC.
        AfxSetTestClock(kNoonUtc, 9 * 60);
    }
    void TearDown() override
    {
        // A test may already have destroyed the window to check what was stored, hence the handle
        // check. The window goes before the section is deleted, because a closing dialog could
        // otherwise write its settings back.
        if (dialog && dialog->GetSafeHwnd()) dialog->DestroyWindow();
        dialog.reset();
        AfxClearTestClock();
        CRegistry::DeleteSection(CRegistry::keyProduct, "DlgPole");
    }
    // Returns null if the window cannot be created, so callers assert on the result. The fixture
    // keeps ownership of the dialog, and the returned pointer is for use only while its window
    // exists. The timer message is sent by hand so that the pole is up to date on return without
    // waiting for a real tick.
    CCtrlPole* Open(std::unique_ptr<CDlgPole> dlg)
    {
        dialog = std::move(dlg);
        if (!dialog->Create(CDlgPole::IDD, nullptr)) return nullptr;
        dialog->ShowWindow(SW_SHOW);
        dialog->m_pPole->UpdateWindow();
        dialog->m_pPole->SendMessage(WM_TIMER, CCtrlPole::kTimerId, 0);
        return dialog->m_pPole;
    }
    std::unique_ptr<CDlgPole> dialog;
};

TEST_F(PoleTest, PolarisStandsWhereEphcalcPutsItForTheSiteAndTime)
{
    CCtrlPole* pole = Open(std::make_unique<CDlgPole>(35.69, 139.7, 50.0, 9.0));
    ASSERT_TRUE(pole);
    ASSERT_GT(pole->GetBaseScale(), 0.0);
    // The date and time part, "2026/01/15 21:00:00", is 19 characters long.
    EXPECT_EQ(pole->GetTopText().Left(19), CString("2026/01/15 21:00:00")) << pole->GetTopText().GetString();
    EXPECT_NE(pole->GetTopText().Find("TZ:  9 35.69N 139.70E"), -1) << pole->GetTopText().GetString();

    // The same instant through ephcalc's Julian-day entry.
    tagOBS site{35.69, 139.7, 50.0, 0.0};
    tagATIME rec{};
    // 2440587.5 is the Julian day of the Unix epoch. 1768478400 / 86400 is 20468.5 days, so the
    // sum is 2461056.0, a whole number because Julian days begin at noon.
    SetATimeJd(kNoonUtc / 86400.0 + 2440587.5, 9.0, &site, &rec);
    tagAD j2000{37.96041666666667, 89.26416666666667}, ofDate{};
    ASSERT_TRUE(Coordinates(&rec, EPH_EQU_J2000, &j2000, EPH_EQU_MEAN, &ofDate));
    EXPECT_NEAR(pole->GetLst(), site.lst, 1e-6);
    EXPECT_NEAR(pole->GetPolarisRa(), ofDate.a, 1e-9);
    EXPECT_NEAR(pole->GetPolarisDec(), ofDate.b, 1e-9);
    // Precession carries Polaris towards the pole this century.
    EXPECT_GT(ofDate.b, 89.30);
    EXPECT_LT(ofDate.b, 89.45);

    // Hour angle is sidereal time minus right ascension. The polar distance is turned into
    // arcminutes before scaling, so the scale is in pixels per arcminute: a declination of 89.4
    // lies 0.6 degrees, or 36 arcminutes, from the centre.
    const double hourAngle = degmal(site.lst - ofDate.a);
    const CPoint expected = PolePoint(pole->GetCentre(), (90.0 - ofDate.b) * 60.0 * pole->GetScale(), hourAngle);
    EXPECT_EQ(pole->GetPolarisPoint(), expected);
    // The mark must cover its own pixel and the four direct neighbours, so a single white dot is
    // not enough.
    for (const CPoint d : {CPoint(0, 0), CPoint(-1, 0), CPoint(1, 0), CPoint(0, -1), CPoint(0, 1)})
        EXPECT_EQ(pole->GetFramePixel(expected.x + d.x, expected.y + d.y), RGB(255, 255, 255)) << d.x << "," << d.y;

    // Six hours later the time, the sidereal time and the mark move on.
    AfxAdvanceTestClock(6 * 3600 * 1000);
    pole->SendMessage(WM_TIMER, CCtrlPole::kTimerId, 0);
    EXPECT_EQ(pole->GetTopText().Left(19), CString("2026/01/16 03:00:00"));
    // Sidereal time gains on the clock: six hours turn the sky by 90 * 1.0027379, about 90.246
    // degrees. The 0.01 tolerance is tight enough to reject a plain 90.
    EXPECT_NEAR(degmal(pole->GetLst() - site.lst), 90.0 * 1.0027379, 0.01);
    EXPECT_NE(pole->GetPolarisPoint(), expected);
}

TEST_F(PoleTest, ZoomShiftsTheCentreTowardsPolarisAndDoublesTheScale)
{
    CCtrlPole* pole = Open(std::make_unique<CDlgPole>(-33.9, -70.6, 500.0, -4.0));
    ASSERT_TRUE(pole);
    const double base = pole->GetBaseScale();
    CRect rc;
    pole->GetClientRect(&rc);
    EXPECT_EQ(pole->GetCentre(), rc.CenterPoint());
    // Southern and western positions are given as negative numbers but shown as magnitudes with a
    // letter.
    EXPECT_NE(pole->GetTopText().Find("33.90S  70.60W"), -1) << pole->GetTopText().GetString();

    AfxTestCheck(dialog.get(), CDlgPole::IDC_ZOOM);
    pole->SendMessage(WM_TIMER, CCtrlPole::kTimerId, 0);
    EXPECT_DOUBLE_EQ(pole->GetScale(), 2.0 * base);
    // The difference is passed on unreduced and can be negative, for example 10 - 45 = -35, so
    // PoleQuadrant has to accept such angles.
    const int quadrant = PoleQuadrant(pole->GetLst() - pole->GetPolarisRa());
    EXPECT_EQ(pole->GetQuadrant(), quadrant);
    EXPECT_EQ(pole->GetCentre(), PoleZoomCentre(rc.CenterPoint(), quadrant, pole->GetLineHeight()));
}

TEST_F(PoleTest, PatternsComeFromTheComboAndAreStored)
{
    // Written before the dialog opens, since it is read during creation. 7 is outside the five
    // patterns, so the combo shows no choice while the pole falls back to pattern 0.
    CRegistry::Write("DlgPole", "Pattern", 7);
    CCtrlPole* pole = Open(std::make_unique<CDlgPole>());
    ASSERT_TRUE(pole);
    auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(CDlgPole::IDC_PATTERN));
    ASSERT_EQ(combo->GetCount(), 5);
    EXPECT_EQ(combo->GetCurSel(), -1) << "a stored pattern outside the list selects nothing";
    EXPECT_EQ(pole->GetPattern(), 0);
    CString text;
    combo->GetLBText(4, text);
    EXPECT_EQ(text, CString("ﾋﾞｸｾﾝ ｱﾄﾗｸｽ"));

    AfxTestSelect(dialog.get(), CDlgPole::IDC_PATTERN, 3);
    EXPECT_EQ(pole->GetPattern(), 3);
    pole->SetPattern(9);
    EXPECT_EQ(pole->GetPattern(), 3) << "values outside 0..4 are ignored";
    AfxTestCheck(dialog.get(), CDlgPole::IDC_ZOOM);
    pole->SendMessage(WM_TIMER, CCtrlPole::kTimerId, 0);
    // The reticle is red on black: the cross through the centre is drawn.
    const CPoint c = pole->GetCentre();
    // Ten pixels below the centre lies on the vertical arm of the cross.
    EXPECT_EQ(pole->GetFramePixel(c.x, c.y + 10), RGB(255, 0, 0));

    dialog->DestroyWindow();
    int pattern = -1, zoom = -1;
    // The default passed to Read is 0, so 3 and 1 can only come from values the dialog stored.
    CRegistry::Read("DlgPole", "Pattern", 0, &pattern);
    CRegistry::Read("DlgPole", "Zoom", 0, &zoom);
    EXPECT_EQ(pattern, 3);
    EXPECT_EQ(zoom, 1);
}

TEST(CatMatchingTestDialog, TypedPlaceAndFieldComeBackOnOk)
{
    CDlgCatMatchingTest dlg;
    EXPECT_EQ(dlg.m_nRaH, 0);
    EXPECT_EQ(dlg.m_dHeight, 0.0);
    // Set through the member and never typed, so getting 5 back shows that the value went out to
    // its field and returned on OK.
    dlg.m_nRaH = 5;
    AfxTestWhenModal([](CWnd* d) {
        AfxTestSetText(d, 4311, "35.5");
        AfxTestSetText(d, 4312, "-5");
        AfxTestSetText(d, 4313, "23.1");
        AfxTestSetText(d, 4314, "1.2");
        AfxTestSetText(d, 4315, "0.8");
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nRaH, 5);
    EXPECT_DOUBLE_EQ(dlg.m_dRaM, 35.5);
    EXPECT_EQ(dlg.m_nDecD, -5);
    EXPECT_DOUBLE_EQ(dlg.m_dDecM, 23.1);
    EXPECT_DOUBLE_EQ(dlg.m_dWidth, 1.2);
    EXPECT_DOUBLE_EQ(dlg.m_dHeight, 0.8);
}

}  // namespace
