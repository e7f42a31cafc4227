// The guide settings window: the direction buttons' relays, the checks before guiding starts, the
// declination field, and on the simulated SBIG camera a guide frame with its star, a click, and guiding
// started into the status bar.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "BarAOGuideStatus.h"
#include "Busy.h"
#include "Controls.h"
#include "DlgAODetail.h"
#include "DlgAOGuide.h"
#include "DlgAutoGuideDetail.h"
#include "DlgAutoGuideHistory.h"
#include "GuideTestSupport.h"
#include "TestControls.h"
#include "VelImage.h"

namespace {

// Records the relay pulses and slews instead of passing them on, so a test can compare the exact
// sequence of commands. The using lines open the base's protected state, letting tests set
// preconditions such as a chosen star directly.
class TestGuide : public CDlgAOGuide {
public:
    using CDlgAOGuide::CDlgAOGuide;
    using CDlgAOGuide::m_bStarChosen;
    using CDlgAOGuide::m_Calib;
    using CDlgAOGuide::m_nMethod;
    using CDlgAOGuide::m_Run;
    void SendRelay(double e, double w, double n, double s) override { relays.emplace_back(e, w, n, s); }
    void SendSlew(int direction, BOOL pressed, int) override { slews.emplace_back(direction, pressed); }
    std::vector<std::tuple<double, double, double, double>> relays;
    std::vector<std::pair<int, BOOL>> slews;
};

// SendMessage returns after the handler has run, so the effects of a tick can be checked on the
// next line without waiting.
void Tick(CWnd* dlg) { dlg->SendMessage(WM_TIMER, CDlgAOGuide::kTimer, 0); }

// Changes the pushed state and nothing more; the tests follow it with Tick, whose handler notices
// the held or released button.
void Press(CWnd* dlg, UINT id, BOOL down) { static_cast<CButton*>(dlg->GetDlgItem(static_cast<int>(id)))->SetState(down); }

void Type(CWnd* dlg, UINT id, const char* text) { dlg->SetDlgItemText(static_cast<int>(id), text); }

// strtod stops at the first character that is not part of a number, so trailing blanks are
// harmless and an empty field reads as 0.
double Field(CWnd* dlg, UINT id) { return std::strtod(AfxTestText(dlg, static_cast<int>(id)).GetString(), nullptr); }

}  // namespace

TEST_F(GuideTest, HeldDirectionButtonPulsesEachTickAndReleaseStopsTheRelays)
{
    TestGuide dlg(cat.get(), nullptr, &owner);
    ASSERT_TRUE(dlg.Show(&owner, TRUE));
    static_cast<CButton*>(dlg.GetDlgItem(CDlgAOGuide::IDC_RELAY))->SetCheck(BST_CHECKED);
    Press(&dlg, CDlgAOGuide::IDC_EAST, TRUE);
    for (int i = 0; i < 3; ++i) Tick(&dlg);
    Press(&dlg, CDlgAOGuide::IDC_EAST, FALSE);
    // The first tick after the release sends the all-zero relay command and the second must send
    // nothing, hence four entries for five ticks.
    Tick(&dlg);
    Tick(&dlg);
    using R = std::tuple<double, double, double, double>;
    const R east{CDlgAOGuide::kJogPulseSec, 0.0, 0.0, 0.0};
    EXPECT_EQ(dlg.relays, (std::vector<R>{east, east, east, R{0.0, 0.0, 0.0, 0.0}}))
        << "each held tick closes the relay only past the next tick; the release opens it at once";
    // The pulse must stay short: if ticks stopped coming, the relay would open by itself after
    // less than 0.2 s.
    EXPECT_LT(CDlgAOGuide::kJogPulseSec, 0.2);

    // Without the relay check the mount moves: one start and one stop per direction.
    static_cast<CButton*>(dlg.GetDlgItem(CDlgAOGuide::IDC_RELAY))->SetCheck(0);
    Press(&dlg, CDlgAOGuide::IDC_NORTH, TRUE);
    Tick(&dlg);
    Press(&dlg, CDlgAOGuide::IDC_NORTH, FALSE);
    Tick(&dlg);
    Tick(&dlg);
    // Two ticks follow the release but a single stop is expected, so the stop is sent on the
    // change of state and not on each idle tick. Direction 1 is north here, and 4 is west below.
    EXPECT_EQ(dlg.slews, (std::vector<std::pair<int, BOOL>>{{1, TRUE}, {1, FALSE}}));
    // Closing while a button is held stops the mount.
    Press(&dlg, CDlgAOGuide::IDC_WEST, TRUE);
    Tick(&dlg);
    // No tick follows the close, so the stop has to come from hiding the window itself; otherwise
    // the mount would go on moving.
    dlg.Show(nullptr, FALSE);
    EXPECT_EQ(dlg.slews.back(), (std::pair<int, BOOL>{4, FALSE}));
}

TEST_F(GuideTest, GuidingStartsOnlyWithAStarAndPositiveSpeeds)
{
    cat->SetShowMsgBox(FALSE);
    TestGuide dlg(cat.get(), nullptr, &owner);
    CBarAOGuideStatus bar(cat.get(), nullptr, &owner);
    dlg.SetBarAGStatus(&bar);
    ASSERT_TRUE(dlg.Show(&owner, TRUE));
    // IDOK is the start command. With no star chosen it must end in one box and go no further.
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ｶﾞｲﾄﾞ星を撮像して下さい。");

    // Star and calibration are set by hand so that the zero speed typed next is what the start is
    // refused for.
    dlg.m_bStarChosen = TRUE;
    dlg.m_Calib.m_bCalibrated = TRUE;
    Type(&dlg, CDlgAOGuide::IDC_PPS_RA_MINUS, "0");
    boxes.clear();
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_EQ(boxes.size(), 1u);
    // Only a part of the message is compared, so the rest of its wording may change without
    // breaking the test.
    EXPECT_NE(boxes[0].text.Find("移動速度が 0 px/秒以下の値だと"), -1);
    EXPECT_FALSE(bar.IsShown());
    EXPECT_TRUE(dlg.IsShown());

    // AO guiding also needs every AO point.
    Type(&dlg, CDlgAOGuide::IDC_PPS_RA_MINUS, "2.0");
    dlg.m_nMethod = 1;
    boxes.clear();
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.Find("移動距離が 0 px/最大振幅以下の値だと"), -1);
    EXPECT_FALSE(bar.IsShown());
    dlg.Show(nullptr, FALSE);
}

// A relay calibration's successful end as the worker reports it.
void Calibrated(TestGuide& dlg, double raPlus, double raMinus, double decPlus, double decMinus)
{
    // Builds the record a finished calibration would deliver and hands it straight to the handler,
    // so no camera or worker is needed. The speeds count as measured at the declination shown in
    // the field at that moment, so a test types the declination before calling this.
    CCcdAutoGuide r;
    r.CalibState = 2;
    r.CalibResult = 0;
    r.PpsRAplus = raPlus, r.PpsRAminus = raMinus, r.PpsDECplus = decPlus, r.PpsDECminus = decMinus;
    dlg.m_Run.OnCalibEnd(r);
}

double Cos(double degrees) { return std::cos(degrees * M_PI / 180.0); }

TEST_F(GuideTest, GuideRecordTakesTheStarsSpeedAtTheShownDeclination)
{
    cat->SetShowMsgBox(FALSE);
    TestGuide dlg(cat.get(), nullptr, &owner);
    ASSERT_TRUE(dlg.Show(&owner, TRUE));
    Type(&dlg, CDlgAOGuide::IDC_DECLINATION, "45");
    Calibrated(dlg, 1.0, 1.2, 2.0, 2.2);
    // Takes the fields over into the guide record; GetRecord is read after this call in these
    // tests, since typing alone is not expected to update it.
    dlg.UpdateCcdAutoGuide(FALSE);
    EXPECT_NEAR(dlg.GetRecord().PpsRAplus, 1.0, 1e-9) << "at the calibration's declination the measured speed";

    // Reopened (no mount: the field starts at 0), then typed and spun: the record always carries the
    // measured speed x cos(dec) / cos 45, the declination speeds as measured.
    dlg.Show(nullptr, FALSE);
    ASSERT_TRUE(dlg.Show(&owner, TRUE));
    // The repeated 0 and 45 would expose rescaling from an already scaled value. From 1.0 px/s
    // measured at 45 degrees, 0 gives 1 / 0.7071 = 1.414, 70 gives 0.342 / 0.7071 = 0.484, and the
    // return to 45 must give 1.0 again.
    for (const char* dec : {"0", "45", "70", "0", "45"}) {
        Type(&dlg, CDlgAOGuide::IDC_DECLINATION, dec);
        const double d = std::strtod(dec, nullptr);
        dlg.UpdateCcdAutoGuide(FALSE);
        EXPECT_NEAR(dlg.GetRecord().PpsRAplus, 1.0 * Cos(d) / Cos(45.0), 1e-9) << dec;
        EXPECT_NEAR(dlg.GetRecord().PpsRAminus, 1.2 * Cos(d) / Cos(45.0), 1e-9) << dec;
        EXPECT_NEAR(dlg.GetRecord().PpsDECplus, 2.0, 1e-9) << dec;
    }
    // One spin step adds 0.1 degree, and the record must follow it just as it follows typing: cos
    // 45.1 / cos 45 is about 0.9983.
    ASSERT_TRUE(AfxTestSpin(&dlg, CDlgAOGuide::IDC_DECLINATION_SPIN, 1));
    EXPECT_EQ(AfxTestText(&dlg, CDlgAOGuide::IDC_DECLINATION), "45.1");
    dlg.UpdateCcdAutoGuide(FALSE);
    EXPECT_NEAR(dlg.GetRecord().PpsRAplus, Cos(45.1) / Cos(45.0), 1e-9) << "spun";
    // The detail dialog converts moves at the star's speed too: 10 px at 1 px/s at +45 degrees.
    Type(&dlg, CDlgAOGuide::IDC_DECLINATION, "45");
    CString seconds;
    // The handler has to be registered before the click, because the click does not return until
    // the modal dialog closes. It reads the field and cancels, leaving the settings as they were.
    AfxTestWhenModal([&seconds](CWnd* d) {
        seconds = AfxTestText(d, CDlgAutoGuideDetail::IDC_MAX_SEC_RA);
        AfxTestClick(d, IDCANCEL);
    });
    ASSERT_TRUE(AfxTestClick(&dlg, CDlgAOGuide::IDC_AG_DETAIL));
    EXPECT_EQ(seconds, CString("10.0"));
    // Starting a calibration, closing and reopening read the fields: nothing rescales on the way.
    dlg.Show(nullptr, FALSE);
    ASSERT_TRUE(dlg.Show(&owner, TRUE));
    Type(&dlg, CDlgAOGuide::IDC_DECLINATION, "70");
    dlg.UpdateCcdAutoGuide(FALSE);
    EXPECT_NEAR(dlg.GetRecord().PpsRAplus, Cos(70.0) / Cos(45.0), 1e-9);
    dlg.Show(nullptr, FALSE);
}

TEST_F(GuideTest, UneditedFieldsKeepTheMeasuredSpeedsThroughStartCloseAndSave)
{
    cat->SetShowMsgBox(FALSE);
    TestGuide dlg(cat.get(), nullptr, &owner);
    ASSERT_TRUE(dlg.Show(&owner, TRUE));
    // At declination 0 the cosine factor is exactly 1, which is what allows the exact comparisons
    // below.
    Type(&dlg, CDlgAOGuide::IDC_DECLINATION, "0");
    Calibrated(dlg, 3.1416, 2.05, 0.26, 0.04);
    EXPECT_EQ(AfxTestText(&dlg, CDlgAOGuide::IDC_PPS_DEC_MINUS), "0.0 ") << "shown to one decimal";
    // Start guiding: the speed shown as 0.0 is still 0.04, so guiding is not refused for it.
    dlg.m_bStarChosen = TRUE;
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    // The start may be refused for another reason in this setup; the loop rules out just the speed
    // message.
    for (const auto& box : boxes) EXPECT_EQ(box.text.Find("移動速度が 0 px/秒以下"), -1) << box.text.GetString();
    // Exact equality is intended: a value read back from the field would be 3.1, rounded to the
    // one decimal shown.
    EXPECT_EQ(dlg.GetRecord().PpsRAplus, 3.1416);
    EXPECT_EQ(dlg.GetRecord().PpsDECplus, 0.26);
    EXPECT_EQ(dlg.GetRecord().PpsDECminus, 0.04);
    // Closing stores the measured values, and reopening shows them again.
    dlg.Show(nullptr, FALSE);
    // The stored values are read from the registry directly, so a rounded value written on closing
    // cannot hide behind the one still held in memory.
    double stored = 0.0;
    CRegistry::Read("AutoGuide", "PpsRAplus", 0.0, &stored);
    EXPECT_EQ(stored, 3.1416);
    CRegistry::Read("AutoGuide", "PpsDECminus", 0.0, &stored);
    EXPECT_EQ(stored, 0.04);
    ASSERT_TRUE(dlg.Show(&owner, TRUE));
    EXPECT_EQ(dlg.m_Calib.m_dPpsRAminus, 2.05);
    // An edited field takes what was typed; a spin steps from what is shown.
    Type(&dlg, CDlgAOGuide::IDC_PPS_RA_PLUS, "3.5");
    // The measured 0.26 is shown as 0.3, so a step up gives 0.4 and not 0.36.
    ASSERT_TRUE(AfxTestSpin(&dlg, CDlgAOGuide::IDC_PPS_DEC_PLUS_SPIN, 1));
    dlg.Show(nullptr, FALSE);
    EXPECT_EQ(dlg.m_Calib.m_dPpsRAplus, 3.5);
    EXPECT_NEAR(dlg.m_Calib.m_dPpsDECplus, 0.4, 1e-9);
    // The neighbouring fields were edited and this one was not, so its measured 0.04 survives
    // although it is shown as 0.0.
    EXPECT_EQ(dlg.m_Calib.m_dPpsDECminus, 0.04);
}

TEST(GuideSettings, CountAtInterpolatesInsideAndAtTheLastColumn)
{
    // Each pixel holds 10 * y + x, so an expected count can be worked out from the coordinates.
    CVelImage frame(-32, 3, 3, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) frame.SetPixelGrayRaw(x, y, static_cast<float>(10 * y + x), 0);
    EXPECT_EQ(CDlgAOGuide::CountAt(frame, 1, 1), 11.0);
    // Halfway between four pixels: the mean of 10, 11, 20 and 21 is 15.5.
    EXPECT_NEAR(CDlgAOGuide::CountAt(frame, 0.5, 1.5), 15.5, 1e-9);
    // There is no column to the right to blend with, so the result comes from the rows alone: (2 +
    // 12) / 2 = 7.
    EXPECT_NEAR(CDlgAOGuide::CountAt(frame, 2.0, 0.5), 7.0, 1e-9) << "last column";
    // Both coordinates are limited to 2, the last index, which gives pixel (2, 2) with 22.
    EXPECT_NEAR(CDlgAOGuide::CountAt(frame, 5.0, 9.0), 22.0, 1e-9) << "beyond the frame: its corner";
}

// A guide frame on the tracking chip: the star found automatically and by a click, guiding started from
// the settings into the status bar, and the end.
TEST_F(GuideSbigTest, GuideFrameStarAndGuidingFromTheSettings)
{
    Watchdog dog(std::chrono::seconds(120));
    // The settings are written before the windows are built and shown, so that they start with
    // these short intervals.
    CRegistry::Write("AutoGuide", "StatusInterval", 100);
    CRegistry::Write("AutoGuide", "ExpTime", 0.2);
    CRegistry::Write("AutoGuide", "Interval", 0.5);
    CRegistry::Write("AutoGuide", "OutputLog", 0);
    Connect();
    cat->SetShowMsgBox(FALSE);
    TestGuide dlg(cat.get(), nullptr, &owner);
    CBarAOGuideStatus bar(cat.get(), nullptr, &owner);
    CDlgAutoGuideHistory history(&owner);
    // The history is attached to the bar, and the bar to the settings window, before guiding
    // starts; the wait for a sample below depends on both links.
    bar.SetDlgAutoGuideHistory(&history);
    dlg.SetBarAGStatus(&bar);
    ASSERT_TRUE(dlg.Show(&owner, TRUE));
    EXPECT_FALSE(Enabled(&dlg, CDlgAOGuide::IDC_LEVEL_SLIDER)) << "no frame yet";

    dog.Step("guide frame");
    dlg.SendMessage(WM_COMMAND, CDlgAOGuide::IDC_SHOOT, 0);
    // The star is checked right after the command, so the command must not return before the frame
    // has been taken and searched.
    ASSERT_TRUE(dlg.IsStarChosen()) << (boxes.empty() ? "" : boxes.back().text.GetString());
    EXPECT_NEAR(dlg.GetStarX(), 96.3, 0.5);
    EXPECT_NEAR(dlg.GetStarY(), 82.6, 0.5);
    EXPECT_EQ(AfxTestText(&dlg, CDlgAOGuide::IDC_PROGRESS_TEXT), "OK （ﾏｳｽで再選択）");
    CString x;
    // The field shows two decimals, so the expected text is formatted from the position itself
    // instead of repeating a number.
    x.Format("%.2f", dlg.GetStarX());
    EXPECT_EQ(AfxTestText(&dlg, CDlgAOGuide::IDC_STAR_X), x);
    EXPECT_GT(Field(&dlg, CDlgAOGuide::IDC_STAR_COUNT), 1000.0);
    EXPECT_TRUE(Enabled(&dlg, CDlgAOGuide::IDC_LEVEL_SLIDER));
    // The automatic levels of a dark 16-bit guide frame stay within what the chip can give.
    dlg.SendMessage(WM_COMMAND, CDlgAOGuide::IDC_LEVEL_AUTO, 0);
    EXPECT_GE(Field(&dlg, CDlgAOGuide::IDC_LEVEL_MIN), 0.0);
    EXPECT_LE(Field(&dlg, CDlgAOGuide::IDC_LEVEL_MAX), 65535.0);
    EXPECT_LT(Field(&dlg, CDlgAOGuide::IDC_LEVEL_MIN), Field(&dlg, CDlgAOGuide::IDC_LEVEL_MAX));

    // A click a few pixels off the star settles on its centroid.
    ASSERT_TRUE(dlg.ChooseStar(CPoint(93, 85)));
    EXPECT_NEAR(dlg.GetStarX(), 96.3, 0.5);
    EXPECT_NEAR(dlg.GetStarY(), 82.6, 0.5);
    EXPECT_FALSE(dlg.ChooseStar(CPoint(500, 10))) << "outside the frame";

    dog.Step("guiding");
    // The start is refused for a speed that is not positive, so the four fields are filled before
    // IDOK.
    for (UINT id : {UINT(CDlgAOGuide::IDC_PPS_RA_PLUS), UINT(CDlgAOGuide::IDC_PPS_RA_MINUS),
                    UINT(CDlgAOGuide::IDC_PPS_DEC_PLUS), UINT(CDlgAOGuide::IDC_PPS_DEC_MINUS)})
        Type(&dlg, id, "3.0");
    Type(&dlg, CDlgAOGuide::IDC_DECLINATION, "0");
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(dlg.IsShown());
    ASSERT_TRUE(bar.IsShown());
    EXPECT_NEAR(dlg.GetRecord().RefX, 96.3, 0.5);
    EXPECT_LE(dlg.GetRecord().ReadRect.Width(), 100) << "the read-out is limited to the star";
    // Samples reach the history through the bar's timer, which needs this thread's messages
    // pumped; a plain wait would run into its limit.
    ASSERT_TRUE(WaitUntil([&] {
        AfxPumpMessages();
        return history.GetData().GetCount() >= 1;
    }, 30000));
    EXPECT_FALSE(AfxTestText(&bar, CBarAOGuideStatus::IDC_DX).IsEmpty());

    dog.Step("end");
    // The window going away while guiding runs ends guiding before its word and picture go.
    bar.DestroyWindow();
    EXPECT_EQ(cat->CcdIsInAutoGuide(1), 0);
    Disconnect();
    CRegistry::DeleteSection(CRegistry::keyProduct, "AutoGuide");
}

TEST_F(GuideTest, PierSideRadioFlipsTheRABitAndTheTelescopesReportDoesNot)
{
    TestGuide dlg(cat.get(), nullptr, &owner);
    ASSERT_TRUE(dlg.Show(&owner, TRUE));
    const BYTE bits = dlg.m_Calib.m_byCameraDir;
    const double speed = dlg.m_Calib.m_dPpsRAplus;
    // The starting side is read from the radio and not assumed, and the test then moves to the
    // opposite one.
    const bool west = static_cast<CButton*>(dlg.GetDlgItem(CDlgAOGuide::IDC_WEST_SIDE))->GetCheck() == BST_CHECKED;
    const UINT other = west ? CDlgAOGuide::IDC_EAST_SIDE : CDlgAOGuide::IDC_WEST_SIDE;
    ASSERT_TRUE(AfxTestClick(&dlg, static_cast<int>(other)));
    // Bit 2 carries the RA sense, so a side change toggles it and leaves the other bits: 0 becomes
    // 2, and 6 becomes 4. The speeds have no part in it.
    EXPECT_EQ(dlg.m_Calib.m_byCameraDir, bits ^ 2);
    EXPECT_EQ(dlg.m_Calib.m_dPpsRAplus, speed);
    EXPECT_EQ(cat->TelGetTelescopeEast() != 0, west) << "the telescope is told the new side";
    // The tick reads the telescope's side back; had the telescope not been told of the choice, the
    // radio would jump back here.
    Tick(&dlg);
    EXPECT_TRUE(static_cast<CButton*>(dlg.GetDlgItem(static_cast<int>(other)))->GetCheck() == BST_CHECKED);

    // The telescope reports the other side itself: the radios follow, the bits stay.
    cat->TelSetTelescopeEast(west ? 0 : 1);
    Tick(&dlg);
    EXPECT_EQ(static_cast<CButton*>(dlg.GetDlgItem(CDlgAOGuide::IDC_WEST_SIDE))->GetCheck() == BST_CHECKED, west);
    EXPECT_EQ(dlg.m_Calib.m_byCameraDir, bits ^ 2);
    dlg.Show(nullptr, FALSE);
}

TEST_F(GuideSbigTest, BinningAndMethodChoicesRescaleAndRestore)
{
    Watchdog dog(std::chrono::seconds(60));
    // Stored settings from elsewhere could preselect a binning or a method, and the checks below
    // expect the first entry.
    CRegistry::DeleteSection(CRegistry::keyProduct, "AutoGuide");
    Connect();
    // The AO unit is declared before the window opens; the AO choice is expected to be enabled
    // later on.
    cat->CcdSetAOInstalled(TRUE, 0);
    TestGuide dlg(cat.get(), nullptr, &owner);
    ASSERT_TRUE(dlg.Show(&owner, TRUE));
    auto* combo = static_cast<CComboBox*>(dlg.GetDlgItem(CDlgAOGuide::IDC_BINNING));
    int twoByTwo = -1;
    CString labels;
    for (int i = 0; i < combo->GetCount(); ++i) {
        CString label;
        combo->GetLBText(i, label);
        labels += label + " ";
        if (label.CompareNoCase("2x2") == 0) twoByTwo = i;
    }
    // Entry 0 is the starting choice, so 2x2 has to be found behind it. The collected labels show
    // what the camera offered if it is not.
    ASSERT_GT(twoByTwo, 0) << labels.GetString();
    EXPECT_EQ(combo->GetCurSel(), 0);
    dlg.m_Calib.m_AOPoint[0][0] = 20.0;
    for (UINT id : {UINT(CDlgAOGuide::IDC_PPS_RA_PLUS), UINT(CDlgAOGuide::IDC_PPS_DEC_MINUS)}) Type(&dlg, id, "4.0");
    // A 2x2 pixel covers twice the length, so distances in pixels halve: 4.0 px/s becomes 2.0 and
    // the AO point at 20 moves to 10.
    ASSERT_TRUE(AfxTestSelect(&dlg, CDlgAOGuide::IDC_BINNING, twoByTwo));
    EXPECT_DOUBLE_EQ(dlg.m_Calib.m_dPpsRAplus, 2.0);
    EXPECT_DOUBLE_EQ(dlg.m_Calib.m_dPpsDECminus, 2.0);
    EXPECT_DOUBLE_EQ(dlg.m_Calib.m_AOPoint[0][0], 10.0);
    EXPECT_DOUBLE_EQ(Field(&dlg, CDlgAOGuide::IDC_PPS_RA_PLUS), 2.0);

    // AO guiding takes 2x2 and keeps the relay choice for the way back; its exposure may go below 0.1 s.
    ASSERT_TRUE(AfxTestSelect(&dlg, CDlgAOGuide::IDC_BINNING, 0));
    EXPECT_TRUE(Enabled(&dlg, CDlgAOGuide::IDC_AO_RELAY));
    ASSERT_TRUE(AfxTestClick(&dlg, CDlgAOGuide::IDC_AO_RELAY));
    EXPECT_EQ(combo->GetCurSel(), twoByTwo);
    EXPECT_FALSE(Enabled(&dlg, CDlgAOGuide::IDC_BINNING));
    EXPECT_TRUE(Enabled(&dlg, CDlgAOGuide::IDC_AO_CALIB));
    Type(&dlg, CDlgAOGuide::IDC_EXPOSURE, "0.05");
    EXPECT_DOUBLE_EQ(Field(&dlg, CDlgAOGuide::IDC_EXPOSURE), 0.05);
    ASSERT_TRUE(AfxTestClick(&dlg, CDlgAOGuide::IDC_RELAY_ONLY));
    // The relay binning chosen before AO guiding comes back by itself, and with it the speeds are
    // scaled up to 4.0 again.
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_DOUBLE_EQ(Field(&dlg, CDlgAOGuide::IDC_EXPOSURE), 0.1) << "relay guiding needs 0.1 s at least";
    EXPECT_DOUBLE_EQ(dlg.m_Calib.m_dPpsRAplus, 4.0);
    dlg.Show(nullptr, FALSE);
    Disconnect();
    CRegistry::DeleteSection(CRegistry::keyProduct, "AutoGuide");
}

TEST_F(GuideTest, DetailDialogsChangeTheGuideRecordOnlyOnOK)
{
    TestGuide dlg(cat.get(), nullptr, &owner);
    ASSERT_TRUE(dlg.Show(&owner, TRUE));
    dlg.UpdateCcdAutoGuide(FALSE);
    // These are the values before a dialog has been opened; the later checks show a change against
    // them.
    EXPECT_DOUBLE_EQ(dlg.GetRecord().CountLimit, 0.1);
    EXPECT_EQ(dlg.GetRecord().AbortIfLost, 1);

    AfxTestWhenModal([](CWnd* d) {
        AfxTestSetText(d, CDlgAutoGuideDetail::IDC_LOST_DIMMING, "70");
        // Choosing no message is what clears AbortIfLost, checked below as 0.
        AfxTestClick(d, CDlgAutoGuideDetail::IDC_MSG_NONE);
        AfxTestSetText(d, CDlgAutoGuideDetail::IDC_RANGE, "12");
        AfxTestClick(d, IDOK);
    });
    dlg.SendMessage(WM_COMMAND, CDlgAOGuide::IDC_AG_DETAIL, 0);
    dlg.UpdateCcdAutoGuide(FALSE);
    // A star dimmed by 70 percent counts as lost, which leaves (100 - 70) x 0.01 = 0.3 of its
    // count as the limit.
    EXPECT_NEAR(dlg.GetRecord().CountLimit, 0.3, 1e-12) << "(100 - lost percentage) x 0.01";
    EXPECT_EQ(dlg.GetRecord().AbortIfLost, 0);
    EXPECT_EQ(dlg.GetRecord().Range, 12);

    // The range is edited before the cancel, so a dialog that wrote its fields through at once
    // would leave 30 in the record.
    AfxTestWhenModal([](CWnd* d) {
        AfxTestSetText(d, CDlgAutoGuideDetail::IDC_RANGE, "30");
        AfxTestClick(d, IDCANCEL);
    });
    dlg.SendMessage(WM_COMMAND, CDlgAOGuide::IDC_AG_DETAIL, 0);
    dlg.UpdateCcdAutoGuide(FALSE);
    EXPECT_EQ(dlg.GetRecord().Range, 12) << "cancelled";

    AfxTestWhenModal([](CWnd* d) {
        AfxTestSetText(d, CDlgAODetail::IDC_AGGRESSIVE, "0.8");
        AfxTestSetText(d, CDlgAODetail::IDC_SLEWRATE, "300");
        AfxTestClick(d, IDOK);
    });
    dlg.SendMessage(WM_COMMAND, CDlgAOGuide::IDC_AO_DETAIL, 0);
    dlg.UpdateCcdAutoGuide(FALSE);
    EXPECT_DOUBLE_EQ(dlg.GetRecord().Aggressiveness, 0.8);
    EXPECT_EQ(dlg.GetRecord().SlewRate, 300);
    dlg.Show(nullptr, FALSE);
    // Both sections are removed so that the values confirmed here do not become the starting
    // values of another test.
    CRegistry::DeleteSection(CRegistry::keyProduct, "AutoGuide");
    CRegistry::DeleteSection(CRegistry::keyProduct, "AOGuide");
}
