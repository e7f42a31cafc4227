/*
 * Drives the two guide detail dialogs, CDlgAODetail and CDlgAutoGuideDetail, as a user would and
 * checks both what they show and what they hand back. A test fills the dialog's members, registers
 * a callback with AfxTestWhenModal and then calls DoModal. The callback types, clicks and spins
 * inside the open dialog and has to close it, since DoModal does not return before that. After OK
 * the members hold the edited values. The mirror test also looks at the emulated unit to see which
 * commands reached it.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <cmath>

#include "CommonDialogs.h"
#include "DlgAODetail.h"
#include "DlgAutoGuideDetail.h"
#include "GuideTestSupport.h"
#include "TestControls.h"

using A = CDlgAODetail;
using D = CDlgAutoGuideDetail;

TEST_F(GuideTest, AODetailRoundTripClampsTypedValuesAndStepsBySpin)
{
    CDlgAODetail dlg(cat.get());
    dlg.m_dAggressiveness = 0.9;
    dlg.m_nSlewRate = 120;
    dlg.m_nRelayThreshold = 80;
    dlg.m_dCalibTime = 2.5;
    dlg.m_nCalibTilt = 60;
    dlg.m_nTrackBox = 2;
    // Registered before DoModal, which blocks until the callback clicks OK.
    AfxTestWhenModal([](CWnd* d) {
        EXPECT_EQ(AfxTestText(d, A::IDC_AGGRESSIVE), "0.9");
        EXPECT_EQ(AfxTestText(d, A::IDC_SLEWRATE), "120");
        EXPECT_EQ(AfxTestText(d, A::IDC_CALIB_TIME), "2.5");
        EXPECT_EQ(AfxTestText(d, A::IDC_TRACKBOX), "16x16");
        EXPECT_EQ(AfxTestText(d, A::IDC_TEST_X), "2048");
        EXPECT_EQ(AfxTestText(d, A::IDC_TEST_PERIOD), "1.0");
        struct Typed { UINT id; const char* text; const char* shown; };
        // Typed values are corrected in the field at once, without waiting for OK: 5000 becomes
        // 4095, -3 becomes 0 and 1500 becomes 1000, while 40 lies in range and stays.
        const Typed cases[] = {{A::IDC_TEST_X, "5000", "4095"}, {A::IDC_TEST_Y, "-3", "0"},
                               {A::IDC_SLEWRATE, "1500", "1000"}, {A::IDC_RELAY_THRESHOLD, "40", "40"},
                               {A::IDC_CALIB_TIME, "0", "0"}};  // the exposure is kept in range by its spin only
        for (const Typed& t : cases) {
            ASSERT_TRUE(AfxTestSetText(d, t.id, t.text));
            EXPECT_EQ(AfxTestText(d, t.id), t.shown) << t.id;
        }
        // One spin step is 0.1, so 0.9 becomes 1.0, which is the upper limit.
        ASSERT_TRUE(AfxTestSpin(d, A::IDC_AGGRESSIVE_SPIN, 1));
        EXPECT_EQ(AfxTestText(d, A::IDC_AGGRESSIVE), "1.0");
        ASSERT_TRUE(AfxTestSpin(d, A::IDC_AGGRESSIVE_SPIN, 1));
        EXPECT_EQ(AfxTestText(d, A::IDC_AGGRESSIVE), "1.0") << "the top of the range holds";
        // The field still holds the 0 typed above, and one step up gives 0.1.
        ASSERT_TRUE(AfxTestSpin(d, A::IDC_CALIB_TIME_SPIN, 1));
        EXPECT_EQ(AfxTestText(d, A::IDC_CALIB_TIME), "0.1") << "the spin brings the exposure into its range";
        ASSERT_TRUE(AfxTestSelect(d, A::IDC_TRACKBOX, 0));
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // Both corrected limits reach the members, not the 5000 and -3 that were typed.
    EXPECT_EQ(dlg.m_nTestX, 4095);
    EXPECT_EQ(dlg.m_nTestY, 0);
    EXPECT_EQ(dlg.m_nSlewRate, 1000);
    EXPECT_EQ(dlg.m_nRelayThreshold, 40);
    EXPECT_DOUBLE_EQ(dlg.m_dAggressiveness, 1.0);
    EXPECT_DOUBLE_EQ(dlg.m_dCalibTime, 0.1);
    EXPECT_EQ(dlg.m_nTrackBox, 0);
}

TEST_F(GuideTest, AODetailMirrorTestDrivesTheUnitAndStopsOnOK)
{
    // The emulation keeps the last mirror command, which AOTest returns, so the checks see what
    // was sent to the unit and not just what the dialog shows.
    UseCatEmulation();
    ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    CDlgAODetail dlg(cat.get());
    AfxTestWhenModal([this](CWnd* d) {
        ASSERT_TRUE(AfxTestSetText(d, A::IDC_TEST_X, "1000"));
        ASSERT_TRUE(AfxTestSetText(d, A::IDC_TEST_Y, "3000"));
        // Set moves the mirror once to the typed position. A period of 0 means that no repeating
        // test is running.
        ASSERT_TRUE(AfxTestClick(d, A::IDC_XY_SET));
        EXPECT_EQ(Cat()->AOTest().m_nTiltX, 1000);
        EXPECT_EQ(Cat()->AOTest().m_nTiltY, 3000);
        EXPECT_EQ(Cat()->AOTest().m_nPeriod, 0u);
        ASSERT_TRUE(AfxTestSetText(d, A::IDC_TEST_PERIOD, "2.5"));
        ASSERT_TRUE(AfxTestClick(d, A::IDC_TEST));
        // The period is typed in seconds and sent in milliseconds: 2.5 becomes 2500.
        EXPECT_EQ(Cat()->AOTest().m_nPeriod, 2500u);
        EXPECT_EQ(AfxTestText(d, A::IDC_TEST), "ﾃｽﾄ終了(&T)");
        // While the test runs the same button ends it, and the fields and buttons that could move
        // the mirror are closed.
        for (int id : {A::IDC_TEST_X, A::IDC_TEST_Y, A::IDC_TEST_PERIOD, A::IDC_TEST_X_SPIN, A::IDC_XY_SET,
                       A::IDC_MIRROR_CENTRE})
            EXPECT_FALSE(Enabled(d, id)) << id;
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(dlg.IsTesting());
    EXPECT_EQ(Cat()->AOTest().m_nPeriod, 0u) << "OK stops the running test first";
    // Stopping sets the period to 0 but leaves the X tilt of the running test as it was.
    EXPECT_EQ(Cat()->AOTest().m_nTiltX, 1000);

    CDlgAODetail centre(cat.get());
    AfxTestWhenModal([](CWnd* d) {
        ASSERT_TRUE(AfxTestClick(d, A::IDC_MIRROR_CENTRE));
        EXPECT_EQ(AfxTestText(d, A::IDC_TEST_X), "2048");
        AfxTestClick(d, IDCANCEL);
    });
    // Set after the callback is registered but still before the dialog opens, so the field starts
    // at 10 and the centre button has something to change.
    centre.m_nTestX = 10;
    centre.DoModal();
    // The centre button sends its command at once, so closing with Cancel does not take the move
    // back.
    EXPECT_EQ(Cat()->AOTest().m_nTiltX, 2048);
    EXPECT_EQ(Cat()->AOTest().m_nTiltY, 2048);

    CDlgAODetail cancelled(cat.get());
    AfxTestWhenModal([this](CWnd* d) {
        ASSERT_TRUE(AfxTestClick(d, A::IDC_TEST));
        // The period was not typed here, so the default of 1.0 s goes out as 1000.
        EXPECT_EQ(Cat()->AOTest().m_nPeriod, 1000u);
        AfxTestClick(d, IDCANCEL);
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(Cat()->AOTest().m_nPeriod, 0u) << "Cancel stops the running test too";
    cat->CcdDisconnect(0);
}

TEST_F(GuideTest, AutoGuideDetailConvertsMovesWithTheSpeeds)
{
    CDlgAutoGuideDetail dlg(cat.get());
    // The speeds link the two units: seconds = pixels / speed and pixels = seconds x speed. With
    // 4.0 for RA, 2.0 s gives 8.0 pixels, and with 2.0 for DEC, 1.0 s gives 2.0 pixels.
    dlg.m_dPpsRAplus = 4.0;
    dlg.m_dPpsDECplus = 2.0;
    dlg.m_nMinUnit = 1;     // pixels given: seconds derived
    dlg.m_dSenseX = 0.5;    // 0.125 s, shown 0.1
    dlg.m_dSenseY = 0.5;    // 0.25 s, shown 0.3 (half up)
    dlg.m_nMaxUnit = 0;     // seconds given: pixels derived
    dlg.m_dTMaxMoveX = 2.0;
    dlg.m_dTMaxMoveY = 1.0;
    dlg.m_nLostDimming = 90;
    AfxTestWhenModal([](CWnd* d) {
        EXPECT_EQ(AfxTestText(d, D::IDC_MIN_SEC_RA), "0.1");
        EXPECT_EQ(AfxTestText(d, D::IDC_MIN_SEC_DEC), "0.3");
        EXPECT_EQ(AfxTestText(d, D::IDC_MAX_PX_RA), "8.0");
        EXPECT_EQ(AfxTestText(d, D::IDC_MAX_PX_DEC), "2.0");
        EXPECT_FALSE(Enabled(d, D::IDC_MIN_SEC_RA));
        EXPECT_TRUE(Enabled(d, D::IDC_MIN_PX_RA));
        EXPECT_TRUE(Enabled(d, D::IDC_MAX_SEC_RA));
        // A spin has the id of its field plus kSpinOffset and is closed together with that field.
        EXPECT_FALSE(Enabled(d, D::IDC_MAX_PX_RA + D::kSpinOffset));
        // Typing in one unit gives the other; out of range is clamped.
        ASSERT_TRUE(AfxTestSetText(d, D::IDC_MIN_PX_RA, "2"));
        // 2 pixels / 4.0 = 0.5 s.
        EXPECT_EQ(AfxTestText(d, D::IDC_MIN_SEC_RA), "0.5");
        ASSERT_TRUE(AfxTestSetText(d, D::IDC_MIN_PX_DEC, "25"));
        // 25 is clamped to 10.0 first, and the seconds follow the clamped value: 10.0 / 2.0 = 5.0.
        EXPECT_EQ(AfxTestText(d, D::IDC_MIN_PX_DEC), "10.0");
        EXPECT_EQ(AfxTestText(d, D::IDC_MIN_SEC_DEC), "5.0");
        ASSERT_TRUE(AfxTestSpin(d, D::IDC_MAX_SEC_RA + D::kSpinOffset, 1));
        // A step of 0.1 s moves the derived field too: 2.1 x 4.0 = 8.4 pixels.
        EXPECT_EQ(AfxTestText(d, D::IDC_MAX_SEC_RA), "2.1");
        EXPECT_EQ(AfxTestText(d, D::IDC_MAX_PX_RA), "8.4");
        // Switching a unit changes no value, only which fields are open.
        ASSERT_TRUE(AfxTestClick(d, D::IDC_MIN_IN_SEC));
        EXPECT_EQ(AfxTestText(d, D::IDC_MIN_SEC_RA), "0.5");
        EXPECT_TRUE(Enabled(d, D::IDC_MIN_SEC_RA));
        EXPECT_FALSE(Enabled(d, D::IDC_MIN_PX_RA));
        // Right ascension only closes the declination column.
        ASSERT_TRUE(AfxTestClick(d, D::IDC_XONLY));
        // The casts give the list a single element type, which a braced list in a range-based for
        // needs.
        for (UINT id : {UINT(D::IDC_DEC_LABEL), UINT(D::IDC_MIN_SEC_DEC), UINT(D::IDC_MAX_SEC_DEC),
                        UINT(D::IDC_AGGRESSIVE_DEC), UINT(D::IDC_CALIB_DEC), D::IDC_CALIB_DEC + D::kSpinOffset})
            EXPECT_FALSE(Enabled(d, int(id))) << id;
        EXPECT_TRUE(Enabled(d, D::IDC_MIN_SEC_RA));
        EXPECT_FALSE(Enabled(d, D::IDC_LOG_PATH));
        // The path field opens only when the log is ticked, so the click has to come before the
        // text.
        ASSERT_TRUE(AfxTestClick(d, D::IDC_LOG));
        ASSERT_TRUE(AfxTestSetText(d, D::IDC_LOG_PATH, "/data/logs"));
        EXPECT_EQ(AfxTestText(d, D::IDC_LOST_DIMMING), "90");
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_DOUBLE_EQ(dlg.m_dSenseX, 2.0);
    EXPECT_DOUBLE_EQ(dlg.m_dTMinMoveX, 0.5);
    EXPECT_DOUBLE_EQ(dlg.m_dSenseY, 10.0);
    EXPECT_DOUBLE_EQ(dlg.m_dTMaxMoveX, 2.1);
    // The click on seconds above changed the unit from 1 to 0, although the values stayed the
    // same.
    EXPECT_EQ(dlg.m_nMinUnit, 0);
    EXPECT_TRUE(dlg.m_bXOnly);
    EXPECT_TRUE(dlg.m_bOutputLog);
    // OK adds the closing slash, so a file name can be appended directly.
    EXPECT_EQ(dlg.m_strLogPath, "/data/logs/");
    // The limit is the share of light left after the dimming: 1 - 90 / 100 = 0.1.
    EXPECT_DOUBLE_EQ(CDlgAutoGuideDetail::CountLimitFromDimming(dlg.m_nLostDimming), 0.1);
}

TEST_F(GuideTest, AutoGuideDetailWithoutSpeedsKeepsTheDerivedField)
{
    // The speeds are left unset and count as 0, so turning pixels into seconds would divide by 0.
    // The derived field then keeps its old value.
    CDlgAutoGuideDetail dlg(cat.get());
    dlg.m_nMinUnit = 1;
    dlg.m_dTMinMoveX = 0.3;
    dlg.m_dSenseX = 1.0;
    AfxTestWhenModal([](CWnd* d) {
        EXPECT_EQ(AfxTestText(d, D::IDC_MIN_SEC_RA), "0.3") << "a speed of 0 derives nothing";
        ASSERT_TRUE(AfxTestSetText(d, D::IDC_MIN_PX_RA, "4"));
        EXPECT_EQ(AfxTestText(d, D::IDC_MIN_SEC_RA), "0.3");
        ASSERT_TRUE(AfxTestSpin(d, D::IDC_MIN_PX_RA + D::kSpinOffset, -1));
        EXPECT_EQ(AfxTestText(d, D::IDC_MIN_SEC_RA), "0.3");
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_DOUBLE_EQ(dlg.m_dTMinMoveX, 0.3);
    // The typed 4 less one spin step of 0.1 gives 3.9. The given field is still edited as usual
    // while the derived one stays at 0.3.
    EXPECT_DOUBLE_EQ(dlg.m_dSenseX, 3.9);
    EXPECT_TRUE(std::isfinite(dlg.m_dTMinMoveX));
}

TEST(GuideDetail, LostStarDimmingAndCountLimitMatch)
{
    // Percent to limit and back must return the same whole number, for example 30 to 0.7 to 30,
    // although most such fractions have no exact double.
    for (int percent : {0, 10, 30, 70, 90, 100})
        EXPECT_EQ(CDlgAutoGuideDetail::DimmingFromCountLimit(CDlgAutoGuideDetail::CountLimitFromDimming(percent)),
                  percent);
    EXPECT_EQ(CDlgAutoGuideDetail::DimmingFromCountLimit(0.35), 65);
    // Rounding is to one decimal with halves going up: 0.125 is 1.25 tenths and gives 0.1, while
    // 0.25 is 2.5 tenths and gives 0.3.
    EXPECT_DOUBLE_EQ(CDlgAutoGuideDetail::Round1(0.125), 0.1);
    EXPECT_DOUBLE_EQ(CDlgAutoGuideDetail::Round1(0.25), 0.3);
}

TEST_F(GuideTest, AutoGuideDetailBrowsesForTheLogFolder)
{
    std::vector<AfxCommonDialogCall> calls;
    // The responder answers in place of the folder dialog and keeps each request, so the test runs
    // without a user and can check what was asked for.
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall& call) {
        calls.push_back(call);
        AfxCommonDialogAnswer a;
        a.ok = true;
        a.paths = {CString(QDir::tempPath().toUtf8().constData())};
        return a;
    });
    CDlgAutoGuideDetail dlg(cat.get());
    dlg.m_bOutputLog = TRUE;
    dlg.m_strLogPath = "/nowhere/";
    AfxTestWhenModal([](CWnd* d) {
        ASSERT_TRUE(AfxTestClick(d, D::IDC_LOG_BROWSE));
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The responder holds a reference to the local calls, so it is removed before the test ends
    // and cannot answer a dialog of a later test.
    AfxSetCommonDialogResponder({});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].title, "ﾌｫﾙﾀﾞを選択");
    // Browsing starts from the folder already in the path field.
    EXPECT_EQ(calls[0].initialDir, "/nowhere/");
    EXPECT_EQ(calls[0].filter, "dummy|*.___||");
    // The chosen folder comes without a closing slash, and the dialog adds it as it does for a
    // typed path.
    EXPECT_EQ(dlg.m_strLogPath, CString(QDir::tempPath().toUtf8().constData()) + "/");
}
