// A night at the telescope: the tracking chip refused beside the emulated camera, the object found with the
// chart's search bar, the goto, a mistaken sync on the target's neighbour, the sync after an image match of a
// camera frame against the catalogue, focus
// on a sub-array of the chip until the history shows its peak, and the dark for the series.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BarSearch.h"
#include "CatGscWriter.h"
#include "DlgCatImageMatching.h"
#include "NightScenario.h"
#include "SimStarSky.h"
#include "TelCtrl.h"
#include "TelSimMount.h"

namespace night {

namespace {

// Angular distance in degrees between two places (hours, degrees).
double Apart(double ra1, double dec1, double ra2, double dec2)
{
    const double d = M_PI / 180.0;
    const double c = std::sin(dec1 * d) * std::sin(dec2 * d) +
                     std::cos(dec1 * d) * std::cos(dec2 * d) * std::cos((ra1 - ra2) * 15.0 * d);
    return std::acos(std::min(1.0, std::max(-1.0, c))) / d;
}

// A key pressed on the main frame's window, where the frame's shortcuts are read.
void FrameKey(CWnd* frame, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(frame->GetWidget()->windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(frame->GetWidget()->windowHandle(), &release);
}

}  // namespace

// README step 4, the tracking chip on a port without its SBIG camera (a parallel port): the connection fails
// with a message that names it, and nothing is left half-connected (the guide step connects the chip on USB).
void Night::TrackingChipWithoutItsCamera()
{
    CCat* cat = frame->m_pCat;
    ASSERT_NE(cat, nullptr);
    RunCommandDialog(CMainFrame::ID_CAT_CONFIG, [&](CWnd* d) {
        EXPECT_TRUE(SelectByData(d, CDlgCatConfig::IDC_CCD_SUB, CCD_TYPE_SBIG_TRACKING));
        EXPECT_TRUE(SelectByData(d, CDlgCatConfig::IDC_PORT_SUB, CCD_PORT_LPT1));
        boxes.clear();
        answers.push_back(IDOK);
        AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_SUB);
        ASSERT_EQ(boxes.size(), 1u) << "the failure is told";
        EXPECT_NE(boxes[0].Find("ﾄﾗｯｷﾝｸﾞ"), -1) << boxes[0].GetString();
        EXPECT_NE(boxes[0].Find("SBIG"), -1) << boxes[0].GetString();
        EXPECT_EQ(cat->CcdIsConnected(1), 0) << "no sub camera";
        EXPECT_EQ(cat->CcdIsConnected(0), 1) << "the emulated camera stays";
        Snap(d, "tracking_without_camera", "SBIG カメラの無いポート: ﾄﾗｯｷﾝｸﾞ CCD の接続に失敗");
        EXPECT_TRUE(SelectByData(d, CDlgCatConfig::IDC_CCD_SUB, CCD_TYPE_SUB_NONE));
        QTest::keyClick(d->GetWidget(), Qt::Key_Escape);
    });
    answers.clear();
    EXPECT_EQ(cat->CcdIsConnected(1), 0);
    EXPECT_EQ(cat->CcdIsConnected(0), 1);
    EXPECT_EQ(cat->TelIsConnected(), 1);
}

// README steps 5 and 6. The object from the chart's search bar, the goto, a camera frame of the sky there matched against the
// catalogue, and the sync: the telescope marker and the chart's centre agree afterwards.
void Night::FindGotoAndSync()
{
    CCat* cat = frame->m_pCat;

    // The search bar: the typed name, Enter. An object below the horizon is refused with a message, and one
    // low in the sky is passed over as an observer would; the night then takes the next of the list (the
    // last is circumpolar from the northern sites and never lower than 14 degrees there).
    CTelSky sky;
    ASSERT_TRUE(cat->TelGetCtrl() && cat->TelGetCtrl()->GetLastClock(&sky)) << "date and place were sent";
    sky.jdUt = TelClockJd();
    CBarSearch& bar = frame->m_wndCorVel.GetSearchBar();
    ASSERT_TRUE(bar.GetSafeHwnd());
    CString found, name;
    for (const char* object : {"M42", "M45", "M31", "M13", "M57", "M81"}) {
        boxes.clear();
        answers.push_back(IDOK);
        ASSERT_TRUE(AfxTestSetText(&bar, CBarSearch::IDC_SEARCH_TEXT, object));
        frame->SendMessage(WM_COMMAND, IDOK);  // Enter in the bar
        Pump();
        answers.clear();
        if (!frame->m_wndCorVel.GetClickDataObject().IsEmpty() && boxes.empty()) {
            const CString ref = frame->m_wndCorVel.GetClickDataObject();
            double altitude = 0, azimuth = 0;
            TelHorizontal(15.0 * Number(frame->ChartDoit("? " + ref + ".Position.RA")),
                          Number(frame->ChartDoit("? " + ref + ".Position.Dec")), sky, &altitude, &azimuth);
            if (altitude > 10.0) {
                found = ref;
                name = object;
                RecordProperty("target_altitude", std::to_string(altitude));
                EXPECT_GE(altitude, 30.0) << object << " at the night's hour";
                break;
            }
            RecordProperty(std::string("low_") + object, std::to_string(altitude));
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << object << ": neither found nor refused";
        // Below the horizon at this hour: the night goes on with the next object of the list.
        RecordProperty(std::string("below_horizon_") + object, boxes[0].GetString());
    }
    ASSERT_FALSE(found.IsEmpty()) << "no object of the list was found";
    const double objRa = Number(frame->ChartDoit("? " + found + ".Position.RA"));
    const double objDec = Number(frame->ChartDoit("? " + found + ".Position.Dec"));
    const double centreRa = Number(frame->ChartDoit("? View.Center.Position.RA"));
    const double centreDec = Number(frame->ChartDoit("? View.Center.Position.Dec"));
    EXPECT_LT(Apart(objRa, objDec, centreRa, centreDec), 0.01) << "the chart is centred on " << name.GetString();
    SnapChart("found", "検索バーで " + QString::fromUtf8(name.GetString()));

    // The goto of the telescope bar; at a chosen chart time the program first offers the present.
    // The slew takes its minute or two on the night's clock, which runs fast meanwhile.
    boxes.clear();
    if (!frame->m_bRealTime) answers.push_back(IDYES);
    answers.push_back(IDOK);  // "導入しますか"
    {
        TestClockPump slewing(kExposurePumpMs);
        frame->SendMessage(WM_COMMAND, CMainFrame::ID_TEL_GOTO);
        answers.clear();
        ASSERT_TRUE(WaitUntil([&] {
            Pump(1);
            return cat->TelIsBusy() == 0;
        }, 30000)) << "the goto never ended";
    }
    double ra = 0, dec = 0;
    ASSERT_TRUE(cat->TelGetPos(&ra, &dec));
    EXPECT_LT(Apart(ra, dec, objRa, objDec), 0.01) << "the mount went to " << name.GetString();

    // A mistaken sync: the observer takes the neighbour for the target (M43 for M42, just north of it),
    // centres it with the search bar and syncs the mount on it from the telescope bar; the mount now believes
    // it points there. Back to the target in the search bar, the marker shows the error.
    const char* neighbour = std::string(name.GetString()) == "M31" ? "M32" : "M43";
    ASSERT_TRUE(name == "M42" || name == "M31") << "a neighbour to sync on by mistake for " << name.GetString();
    ASSERT_TRUE(AfxTestSetText(&bar, CBarSearch::IDC_SEARCH_TEXT, neighbour));
    frame->SendMessage(WM_COMMAND, IDOK);
    Pump();
    const CString wrong = frame->m_wndCorVel.GetClickDataObject();
    ASSERT_FALSE(wrong.IsEmpty()) << neighbour << " found";
    const double wrongRa = Number(frame->ChartDoit("? " + wrong + ".Position.RA"));
    const double wrongDec = Number(frame->ChartDoit("? " + wrong + ".Position.Dec"));
    const double mistake = Apart(wrongRa, wrongDec, objRa, objDec);
    boxes.clear();
    answers.push_back(IDYES);  // "同期しますか"
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_TEL_SYNC);
    answers.clear();
    EXPECT_EQ(boxes.size(), 1u) << "the sync asks first";
    ASSERT_TRUE(cat->TelGetPos(&ra, &dec));
    EXPECT_LT(Apart(ra, dec, wrongRa, wrongDec), 0.01) << "the mount believes it points at " << neighbour;
    ASSERT_TRUE(AfxTestSetText(&bar, CBarSearch::IDC_SEARCH_TEXT, name));
    frame->SendMessage(WM_COMMAND, IDOK);
    Pump();
    ASSERT_EQ(frame->m_wndCorVel.GetClickDataObject(), found);
    ASSERT_TRUE(AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE));
    const double markerOffBy = Apart(Number(frame->ChartDoit("? TelescopePos.Position.RA")),
                                     Number(frame->ChartDoit("? TelescopePos.Position.Dec")), centreRa, centreDec);
    RecordProperty("mistaken_sync_deg", std::to_string(mistake));
    EXPECT_GT(mistake, 0.05) << "the neighbour is a visible step away";
    EXPECT_NEAR(markerOffBy, mistake, 0.02) << "the marker shows the pointing error";
    SnapChart("marker_off", "同期前: 望遠鏡マーカーがずれている");

    // The catalogue the matching reads: the simulated sky's stars around the target, where the telescope
    // really points, in files on disk set in the matching settings of the camera menu.
    const QString gsc = data + "/night/gsc";
    QDir().mkpath(gsc);
    {
        CCatGscWriter writer;
        ASSERT_NE(writer.WriteSimSky(gsc.toUtf8().constData(), objRa * 15.0, objDec, 3.5, 12.0), 0)
            << writer.GetErrorText().GetString();
    }
    RunCommandDialog(CMainFrame::ID_MATCHING_SETTING, [&](CWnd* s) {
        AfxTestSetText(s, 4275, gsc.toUtf8().constData());
        AfxTestSetText(s, 4238, "12.0");
        Snap(s, "matching_settings", "マッチングの設定");
        AfxTestClick(s, IDOK);
    });
    EXPECT_EQ(cat->ImageMatchingGetGscPath(), CString(gsc.toUtf8().constData()));

    // A frame of the sky there from the focus window, matched and synced.
    FrameKey(frame, Qt::Key_U, Qt::ControlModifier);
    Pump();
    CDlgCcdFocus* focus = frame->m_pDlgFocus;
    ASSERT_TRUE(focus && focus->GetSafeHwnd() && focus->IsWindowVisible()) << "Ctrl+U shows the focus window";
    AfxTestSetText(focus, CDlgCcdFocus::IDC_TIME, "1");
    ASSERT_TRUE(AfxTestClick(focus, CDlgCcdFocus::IDC_SHOOT_ONCE));
    ASSERT_TRUE(WaitUntil([&] { return focus->HasFrame() && !cat->IsBusy(); }, 15000)) << "no frame came";
    if (!focus->IsPanelShown()) AfxTestClick(focus, CDlgCcdFocus::IDC_TELESCOPE);
    SnapFrame(focus, focus->GetFrame(), "match_frame", "マッチングする画像", 5);
    bool matched = false, opened = false;
    CString solved;
    boxes.clear();
    AfxTestWhenModal([&](CWnd* m) {
        opened = true;
        EXPECT_FALSE(m->GetDlgItem(4234)->IsWindowEnabled()) << "nothing to sync before a result";
        AfxTestClick(m, 4223);  // start: the progress window runs until the worker is done
        matched = m->GetDlgItem(4234)->IsWindowEnabled();
        solved = AfxTestText(m, 4234);
        Snap(m, "matching", "画像マッチングの結果");
        if (matched) {
            answers.push_back(IDOK);  // "再同期します"
            AfxTestClick(m, 4234);
        }
        AfxTestClick(m, IDOK);
    });
    AfxTestClick(focus, CDlgCcdFocus::IDC_MATCH);
    answers.clear();
    ASSERT_TRUE(opened) << "the match button opened no window";
    ASSERT_TRUE(matched) << "the frame was not matched: " << (boxes.empty() ? "" : boxes.back().GetString());
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), CString("再同期します"));

    // The mount now knows where it points: the marker is back on the chart's centre.
    ASSERT_TRUE(cat->TelGetPos(&ra, &dec));
    EXPECT_LT(Apart(ra, dec, objRa, objDec), 0.02) << "the sync took the solved place, the target's";
    ASSERT_TRUE(AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE));
    const double markerRa = Number(frame->ChartDoit("? TelescopePos.Position.RA"));
    const double markerDec = Number(frame->ChartDoit("? TelescopePos.Position.Dec"));
    EXPECT_LT(Apart(markerRa, markerDec, centreRa, centreDec), 0.02)
        << "the marker and the chart's centre agree within the match's tolerance";
    SnapChart("synced", "同期後: マーカーと星図の中心が一致");
    focus->ShowWindow(SW_HIDE);
}

// README step 7, the rest: focus frames of 1.5 s on a zoomed-in part of the chip while the focuser passes the best
// focus (the stars narrow and widen again), until the history shows its peak.
void Night::FocusSubArray()
{
    CCat* cat = frame->m_pCat;
    FrameKey(frame, Qt::Key_U, Qt::ControlModifier);
    Pump();
    CDlgCcdFocus* focus = frame->m_pDlgFocus;
    ASSERT_TRUE(focus && focus->GetSafeHwnd() && focus->IsWindowVisible()) << "Ctrl+U shows the focus window";
    CDlgCcdFocusHistory* history = frame->m_pDlgFocusHistory;
    if (!history || !history->IsWindowVisible()) AfxTestClick(focus, CDlgCcdFocus::IDC_HISTORY);
    history = frame->m_pDlgFocusHistory;
    ASSERT_TRUE(history && history->IsWindowVisible());
    AfxTestSetText(focus, CDlgCcdFocus::IDC_TIME, "1.5");

    // The focuser's distance from best focus, as the simulated telescope reads it from the settings file:
    // arcseconds of blur, turned through best focus and out again.
    const double defocus[] = {9.0, 6.0, 3.5, 0.0, 3.5, 6.0, 9.0};
    CRegistry::Write(kSimSkySection, "Defocus", defocus[0]);

    // A first frame of the whole chip, then zoomed in: only the part on screen is read out.
    const int first = history->GetDataSize();
    ASSERT_TRUE(AfxTestClick(focus, CDlgCcdFocus::IDC_SHOOT_ONCE));
    ASSERT_TRUE(WaitUntil([&] { return history->GetDataSize() > first && !cat->IsBusy(); }, 15000)) << "no frame";
    for (int i = 0; i < 3; ++i) AfxTestClick(focus, CDlgCcdFocus::IDC_ZOOM_UP);
    CCcdCamera chip;
    ASSERT_TRUE(cat->CcdCamera(&chip));
    std::vector<int> peaks;
    std::string trace;
    int subFrames = 0;
    for (double d : defocus) {
        CRegistry::Write(kSimSkySection, "Defocus", d);
        const int before = history->GetDataSize();
        ASSERT_TRUE(AfxTestClick(focus, CDlgCcdFocus::IDC_SHOOT_ONCE));
        ASSERT_TRUE(WaitUntil([&] { return history->GetDataSize() > before && !cat->IsBusy(); }, 15000))
            << "focus frame " << peaks.size() << " never reached the history";
        Pump(1);
        const CRect read = focus->GetShot().m_Exposure.m_rcImage;
        if (!read.IsRectEmpty() && read.Width() < chip.m_nImageWidth && read.Height() < chip.m_nImageHeight) ++subFrames;
        peaks.push_back(history->GetHistory().GetAt(history->GetDataSize() - 1));
        trace += std::to_string(peaks.back()) + (read.IsRectEmpty() ? "(full) " : "(sub) ");
    }
    CRegistry::Write(kSimSkySection, "Defocus", 0.0);
    Pump(10);
    SCOPED_TRACE("peaks: " + trace);
    EXPECT_EQ(subFrames, static_cast<int>(std::size(defocus))) << "every frame read only the part on screen";

    // The history rises to its peak and falls again: the best focus lies inside the run.
    const auto best = std::max_element(peaks.begin(), peaks.end());
    const int peak = *best;
    EXPECT_GT(best - peaks.begin(), 1) << "the peak is not at the run's start";
    EXPECT_LT(best - peaks.begin(), static_cast<long>(peaks.size()) - 2) << "the peak is not at the run's end";
    EXPECT_LT(peaks.front(), peak * 0.8);
    EXPECT_LT(peaks.back(), peak * 0.8);
    EXPECT_GE(history->GetHistory().GetMaxOfMax(), peak);
    EXPECT_EQ(AfxTestText(focus, CDlgCcdFocus::IDC_PEAK), CString(std::to_string(peaks.back()).c_str()) + ".0");
    SnapFrame(focus, focus->GetFrame(), "focus_subarray", "サブアレイでピント合わせ");
    Snap(history, "focus_peak", "ピントの履歴: 山を越えた");
    focus->ShowWindow(SW_HIDE);
    history->ShowWindow(SW_HIDE);
}

// README step 8, the dark: one dark frame from the exposure window with the series' exposure time and binning, saved
// quietly into the night's dark folder; its path is kept for the calibration.
void Night::TakeDark()
{
    CCat* cat = frame->m_pCat;
    const QString folder = data + "/night/dark";
    SetAutoSave(true, folder, "dark");

    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
    CDlgExposure* d = frame->m_pDlgExposure;
    ASSERT_TRUE(d && d->GetSafeHwnd() && d->IsWindowVisible()) << "Ctrl+T shows the exposure window";
    using Exp = CDlgExposure;
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "60");
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "1");
    ASSERT_TRUE(AfxTestSelect(d, Exp::IDC_EXP_CMB_TYPE, 1));  // "ﾀﾞｰｸ"
    EXPECT_FALSE(d->GetDlgItem(Exp::IDC_EXP_CHK_AUTODARK)->IsWindowEnabled()) << "no automatic dark for a dark";
    Snap(d, "dark_setting", "ダークフレームの設定");
    boxes.clear();
    answers.push_back(IDOK);  // "ﾀﾞｰｸﾌﾚｰﾑを撮像します。"
    answers.push_back(IDOK);  // the camera has no shutter: "遮光したら [OK] を押して下さい。"
    TestClockPump exposing(kExposurePumpMs);
    ASSERT_TRUE(AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE));
    ASSERT_TRUE(WaitUntil([&] { return !QDir(folder).entryList(QDir::Files).isEmpty() && !cat->IsBusy(); }, 30000))
        << "the dark was never saved";
    Pump(10);
    answers.clear();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Find("ﾀﾞｰｸﾌﾚｰﾑを撮像します。"), 0) << boxes[0].GetString();
    EXPECT_NE(boxes[1].Find("遮光したら"), -1) << boxes[1].GetString();
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    darkPath = folder + "/" + files[0];
    EXPECT_EQ(MissingCards(darkPath.toStdString()), 0) << darkPath.toStdString();
    {
        int status = 0;
        fitsfile* file = nullptr;
        char type[FLEN_VALUE] = {};
        ASSERT_EQ(fits_open_file(&file, darkPath.toUtf8().constData(), READONLY, &status), 0);
        fits_read_key(file, TSTRING, "DATA_TYP", type, nullptr, &status);
        fits_close_file(file, &status);
        EXPECT_EQ(std::string(type).substr(0, 4), "DARK") << "the saved frame is a dark";
    }
    EXPECT_EQ(app->GetDocumentCount(), 0) << "quiet auto-save opens no window";
    // Back to light frames for the series, once the window has seen the end of the dark.
    ASSERT_TRUE(WaitUntil([&] {
        AfxTestFireTimer(d, Exp::kStatusTimer);
        return d->GetDlgItem(Exp::IDC_EXP_CMB_TYPE)->IsWindowEnabled() != FALSE;
    }, 15000)) << "the window never saw the dark's end";
    ASSERT_TRUE(AfxTestSelect(d, Exp::IDC_EXP_CMB_TYPE, 0));
    Snap(d, "dark_done", "ダークフレームを保存");
    d->ShowWindow(SW_HIDE);
}

}  // namespace night
