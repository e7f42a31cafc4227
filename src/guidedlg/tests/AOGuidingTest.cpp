// AO guiding on the simulated ST-7 with its AO unit, as the observer goes: the AO ticked in the device
// settings, a guide frame in AO + relay mode, the detail dialogs, the AO calibration, and guiding under the
// mount's drift and periodic error, the status bar showing the deviations and their RMS. The camera's own
// record of the tip-tilt commands it took tells where the star really stood.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BarAOGuideStatus.h"
#include "Busy.h"
#include "Controls.h"
#include "DlgAODetail.h"
#include "DlgAOCalib.h"
#include "DlgAOGuide.h"
#include "DlgAutoGuideDetail.h"
#include "DlgAutoGuideHistory.h"
#include "DlgCatConfig.h"
#include "GuideTestSupport.h"
#include "SbigSimCamera.h"
#include "TestControls.h"

namespace {

CString ShownText(CWnd* d, int id)
{
    CString text = AfxTestText(d, id);
    text.Trim();
    return text;
}

double Number(CWnd* d, int id) { return std::strtod(AfxTestText(d, id).GetString(), nullptr); }

class AOGuidingTest : public GuideSbigTest {
protected:
    std::vector<CSbigSimTilt> Tilts()
    {
        std::vector<CSbigSimTilt> tilts;
        driver.sim.WithCamera(driver.cameraId, [&](CSbigSimCamera& c) { tilts = c.Tilts(); });
        return tilts;
    }
    CSbigSimTilt LastTilt()
    {
        const std::vector<CSbigSimTilt> tilts = Tilts();
        return tilts.empty() ? CSbigSimTilt{} : tilts.back();
    }
};

}  // namespace

TEST_F(AOGuidingTest, TheAOHoldsTheStarUnderDriftAndPeriodicErrorThroughTheDialogs)
{
    Watchdog dog(std::chrono::seconds(300));
    // The mount's errors as the README sets them in the settings file, stronger so that the half minute of
    // guiding shows them: a drift of several pixels and a periodic error of a few.
    CRegistry::Write(kSbigSimSection, "GuideDriftX", 0.5);  // unbinned pixels per second
    CRegistry::Write(kSbigSimSection, "GuideDriftY", -0.4);
    CRegistry::Write(kSbigSimSection, "GuidePeriodicX", 3.0);  // unbinned pixels
    CRegistry::Write(kSbigSimSection, "GuidePeriodicY", 2.0);
    CRegistry::Write(kSbigSimSection, "GuidePeriodSec", 8.0);
    CRegistry::Write(kSbigSimSection, "GuideNoise", 15.0);
    CRegistry::Write("AutoGuide", "StatusInterval", 100);
    CRegistry::Write("AutoGuide", "OutputLog", 0);
    cat->SetShowMsgBox(FALSE);

    dog.Step("devices");
    // The imaging and tracking chips of the SBIG camera, and "SBIG AO-7を使用".
    CRegistry::Write("DlgCatConfig", "MainCCD", CCD_TYPE_SBIG);
    CRegistry::Write("DlgCatConfig", "SubCCD", CCD_TYPE_SBIG_TRACKING);
    AfxTestWhenModal([&](CWnd* d) {
        EXPECT_TRUE(AfxTestCheck(d, CDlgCatConfig::IDC_USE_AO, 1)) << "the AO check is offered for the SBIG pair";
        EXPECT_TRUE(AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_BOTH));
        QTest::keyClick(d->GetWidget(), Qt::Key_Escape);
    });
    {
        CDlgCatConfig config(cat.get(), nullptr, &owner);
        config.DoModal();
    }
    ASSERT_EQ(cat->CcdIsConnected(0), 1);
    ASSERT_EQ(cat->CcdIsConnected(1), 1);
    ASSERT_EQ(cat->CcdIsAOInstalled(0), 1);

    CDlgAOGuide dlg(cat.get(), nullptr, &owner);
    CBarAOGuideStatus bar(cat.get(), nullptr, &owner);
    CDlgAutoGuideHistory history(&owner);
    bar.SetDlgAutoGuideHistory(&history);
    dlg.SetBarAGStatus(&bar);
    ASSERT_TRUE(dlg.Show(&owner, TRUE));
    using G = CDlgAOGuide;

    dog.Step("guide frame");
    ASSERT_TRUE(AfxTestClick(&dlg, G::IDC_AO_RELAY));
    EXPECT_FALSE(Enabled(&dlg, G::IDC_BINNING));
    EXPECT_EQ(AfxTestText(&dlg, G::IDC_BINNING), "2x2") << "AO guiding reads the guide chip binned 2x2";
    ASSERT_TRUE(AfxTestSetText(&dlg, G::IDC_EXPOSURE, "0.02"));
    ASSERT_TRUE(AfxTestClick(&dlg, G::IDC_SHOOT));
    ASSERT_TRUE(dlg.IsStarChosen()) << AfxTestText(&dlg, G::IDC_PROGRESS_TEXT).GetString()
                                    << (boxes.empty() ? "" : boxes.back().text.GetString());
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.GetString();
    EXPECT_EQ(AfxTestText(&dlg, G::IDC_PROGRESS_TEXT), "OK （ﾏｳｽで再選択）");
    // The star where the mount has taken it since the camera opened, binned 2x2.
    double skyX = 0, skyY = 0;
    driver.sim.WithCamera(driver.cameraId, [&](CSbigSimCamera& c) { skyX = c.Sky().StarX(), skyY = c.Sky().StarY(); });
    EXPECT_NEAR(dlg.GetStarX(), (skyX - 0.5) / 2.0, 1.0);
    EXPECT_NEAR(dlg.GetStarY(), (skyY - 0.5) / 2.0, 1.0);
    EXPECT_GT(Number(&dlg, G::IDC_STAR_COUNT), 1000.0);
    EXPECT_TRUE(Enabled(&dlg, G::IDC_AO_CALIB));
    EXPECT_TRUE(Enabled(&dlg, G::IDC_AO_DETAIL));

    // The relays' speeds as the relay calibration finds them at 2x2 (the mount moves the star 3 unbinned
    // pixels a second); the AO hands its offsets to the mount through them.
    for (UINT id : {UINT(G::IDC_PPS_RA_PLUS), UINT(G::IDC_PPS_RA_MINUS), UINT(G::IDC_PPS_DEC_PLUS),
                    UINT(G::IDC_PPS_DEC_MINUS)})
        AfxTestSetText(&dlg, static_cast<int>(id), "1.5");
    AfxTestSetText(&dlg, G::IDC_DECLINATION, "0");

    dog.Step("detail dialogs");
    using D = CDlgAODetail;
    CSbigSimTilt moved, centred;
    AfxTestWhenModal([&](CWnd* d) {
        EXPECT_EQ(ShownText(d, D::IDC_AGGRESSIVE), "0.5");
        EXPECT_TRUE(AfxTestSetText(d, D::IDC_AGGRESSIVE, "0.7"));
        EXPECT_TRUE(AfxTestSetText(d, D::IDC_CALIB_TIME, "0.1"));
        EXPECT_TRUE(AfxTestSelect(d, D::IDC_TRACKBOX, 2));  // 16x16: room for the periodic error's swing
        // The mirror driven by hand, then back to its centre.
        EXPECT_TRUE(AfxTestSetText(d, D::IDC_TEST_X, "3000"));
        EXPECT_TRUE(AfxTestSetText(d, D::IDC_TEST_Y, "1000"));
        EXPECT_TRUE(AfxTestClick(d, D::IDC_XY_SET));
        EXPECT_TRUE(WaitUntil([&] { return LastTilt().x == 3000; }, 10000));
        moved = LastTilt();
        EXPECT_TRUE(AfxTestClick(d, D::IDC_MIRROR_CENTRE));
        EXPECT_TRUE(WaitUntil([&] { return LastTilt().x == 2048; }, 10000));
        centred = LastTilt();
        AfxTestClick(d, IDOK);
    });
    ASSERT_TRUE(AfxTestClick(&dlg, G::IDC_AO_DETAIL));
    EXPECT_EQ(moved.y, 1000);
    // A deflection unit moves the star 0.01 unbinned pixel: 952 units right and 1048 up.
    EXPECT_NEAR(moved.starX - moved.mountX, 9.52, 1e-9);
    EXPECT_NEAR(moved.starY - moved.mountY, -10.48, 1e-9);
    EXPECT_EQ(centred.y, 2048);
    EXPECT_NEAR(centred.starX, centred.mountX, 1e-9);
    AfxTestWhenModal([&](CWnd* d) { AfxTestClick(d, IDOK); });
    ASSERT_TRUE(AfxTestClick(&dlg, G::IDC_AG_DETAIL));
    EXPECT_TRUE(dlg.IsStarChosen()) << "the detail dialogs keep the star";

    dog.Step("AO calibration");
    using C = CDlgAOCalib;
    CString calibrated;
    double amplitude[4] = {0, 0, 0, 0}, direction[4] = {0, 0, 0, 0};
    AfxTestWhenModal([&](CWnd* d) {
        // The mount drifts on while the mirror is measured, the more the longer a loaded machine takes: a
        // measurement it spoils is started again, as the observer would.
        for (int attempt = 0; attempt < 3 && calibrated != "ｷｬﾘﾌﾞﾚｰｼｮﾝ済"; ++attempt) {
            ASSERT_TRUE(AfxTestClick(d, C::IDC_START));
            EXPECT_EQ(AfxTestText(d, C::IDC_START), "計測中止(&B)");
            EXPECT_FALSE(Enabled(d, IDOK));
            EXPECT_TRUE(WaitUntil([&]() -> bool {
                d->SendMessage(WM_TIMER, C::kPollTimer);
                return AfxTestText(d, C::IDC_START) == "計測開始(&B)";
            }, 120000));
            calibrated = ShownText(d, C::IDC_PROGRESS_TEXT);
        }
        const int amps[4] = {C::IDC_AMP_XPLUS, C::IDC_AMP_XMINUS, C::IDC_AMP_YPLUS, C::IDC_AMP_YMINUS};
        const int dirs[4] = {C::IDC_DIR_XPLUS, C::IDC_DIR_XMINUS, C::IDC_DIR_YPLUS, C::IDC_DIR_YMINUS};
        for (int i = 0; i < 4; ++i) {
            amplitude[i] = Number(d, amps[i]);
            direction[i] = Number(d, dirs[i]);
        }
        AfxTestClick(d, IDOK);
    });
    ASSERT_TRUE(AfxTestClick(&dlg, G::IDC_AO_CALIB));
    ASSERT_EQ(calibrated, "ｷｬﾘﾌﾞﾚｰｼｮﾝ済") << (boxes.empty() ? "" : boxes.back().text.GetString());
    // The full deflection (2047 units) moves the star 20.47 unbinned pixels, 10.2 at 2x2, along the chip's
    // axes: X+ at 0 (or 360) degrees, X- at 180, Y+ at 90, Y- at 270. The mount drifts on meanwhile and adds
    // its share, the more the longer the calibration takes.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(amplitude[i], 10.2, 3.0) << i;
    EXPECT_NEAR(std::fmod(direction[0] + 180.0, 360.0), 180.0, 15.0);
    EXPECT_NEAR(direction[1], 180.0, 15.0);
    EXPECT_NEAR(direction[2], 90.0, 15.0);
    EXPECT_NEAR(direction[3], 270.0, 15.0);
    EXPECT_EQ(sounds, std::vector<int>{GUIDE_SOUND_CALIB_SUCCESS});

    dog.Step("guiding");
    // The calibration moved the star: a new guide frame picks it where it now stands.
    ASSERT_TRUE(AfxTestClick(&dlg, G::IDC_SHOOT));
    ASSERT_TRUE(dlg.IsStarChosen());
    ASSERT_TRUE(AfxTestClick(&dlg, IDOK));
    ASSERT_TRUE(bar.IsShown() && bar.IsGuiding()) << (boxes.empty() ? "" : boxes.back().text.GetString());
    EXPECT_FALSE(dlg.IsShown());
    EXPECT_EQ(dlg.GetRecord().AOMode, 1);
    CRect client;
    bar.GetClientRect(&client);
    EXPECT_EQ(client.Width(), CBarAOGuideStatus::kWidthAO) << "the status bar shows its AO group";
    EXPECT_TRUE(Enabled(&bar, CBarAOGuideStatus::IDC_RMS));
    ASSERT_TRUE(WaitUntil([&] {
        AfxPumpMessages();
        return cat->CcdIsInAutoGuide(1) == 1;
    }, 10000));
    // The reference, unbinned: the guide frame's star at 2x2.
    const double refX = dlg.GetRecord().RefX * 2.0 + 0.5, refY = dlg.GetRecord().RefY * 2.0 + 0.5;
    const size_t first = Tilts().size();
    constexpr size_t kFrames = 300;
    ASSERT_TRUE(WaitUntil([&] {
        AfxTestFireTimer(&bar, CBarAOGuideStatus::kStatusTimer);
        return Tilts().size() >= first + kFrames || !bar.IsGuiding();
    }, 180000)) << "AO guide frames";
    AfxTestFireTimer(&bar, CBarAOGuideStatus::kStatusTimer);
    ASSERT_TRUE(bar.IsGuiding()) << AfxTestText(&bar, CBarAOGuideStatus::IDC_PROGRESS_TEXT).GetString();

    // Where the star stood at each tilt, the first few frames (the pull onto the reference) left out.
    const std::vector<CSbigSimTilt> tilts = Tilts();
    double sum = 0, wander = 0;
    int tiltMin = 4095, tiltMax = 0;
    size_t used = 0;
    for (size_t i = first + 5; i < tilts.size(); ++i, ++used) {
        const CSbigSimTilt& t = tilts[i];
        const double dx = (t.starX - refX) / 2.0, dy = (t.starY - refY) / 2.0;  // 2x2 pixels
        sum += dx * dx + dy * dy;
        wander = std::max(wander, std::hypot(t.mountX - tilts[first].mountX, t.mountY - tilts[first].mountY));
        tiltMin = std::min<int>(tiltMin, std::min(t.x, t.y));
        tiltMax = std::max<int>(tiltMax, std::max(t.x, t.y));
    }
    const double rms = std::sqrt(sum / static_cast<double>(used));
    // The mount alone took the star several pixels away; the mirror's tilts took it back.
    EXPECT_GT(wander, 4.0) << "the drift and the periodic error moved the star (unbinned px)";
    EXPECT_LT(tiltMin, 2048 - 100);
    EXPECT_GT(tiltMax, 2048 + 100);
    EXPECT_LE(rms, 0.3) << "the star's RMS about the reference in 2x2 pixels over " << used << " AO frames";

    // The status bar: the last deviation, the AO rate, the mirror and the RMS of the AO frames.
    using B = CBarAOGuideStatus;
    EXPECT_FALSE(AfxTestText(&bar, B::IDC_DX).IsEmpty());
    EXPECT_FALSE(AfxTestText(&bar, B::IDC_DY).IsEmpty());
    EXPECT_GT(Number(&bar, B::IDC_RATE), 1.0) << "AO frames a second";
    EXPECT_FALSE(AfxTestText(&bar, B::IDC_MIRROR_X).IsEmpty());
    ASSERT_FALSE(AfxTestText(&bar, B::IDC_RMS).IsEmpty());
    EXPECT_LE(Number(&bar, B::IDC_RMS), 0.3) << "as measured on the AO frames";
    // The history takes each deviation the status bar shows, the newest last (it holds at most its maximum
    // count and starts again when full: how many it holds depends on how many ticks met a new AO frame).
    const CAGDataList& taken = history.GetData();
    ASSERT_GE(taken.GetCount(), 1) << "the history takes the deviations the status bar shows";
    EXPECT_LE(taken.GetCount(), taken.GetMaxCount());
    const CAGData newest = taken.GetAt(taken.GetCount() - 1);
    EXPECT_NEAR(newest.dX, Number(&bar, B::IDC_DX), 0.005) << "the history's newest deviation is the status bar's";
    EXPECT_NEAR(newest.dY, Number(&bar, B::IDC_DY), 0.005);

    dog.Step("end");
    ASSERT_TRUE(AfxTestClick(&bar, B::IDC_STOP_START));
    EXPECT_EQ(AfxTestText(&bar, B::IDC_STOP_START), "開始(&S)");
    ASSERT_TRUE(AfxTestClick(&bar, B::IDC_CLOSE));
    EXPECT_FALSE(bar.IsShown());
    EXPECT_EQ(cat->CcdIsInAutoGuide(1), 0);
    Disconnect();
}
