// A night at the telescope: the start and the site, the devices, focus, the series, and the close that
// asks about the unsaved image and stores the layout for the next start.
#include "NightScenario.h"

#include <QDateTime>

#include "BarAOGuideStatus.h"
#include "ChartCommandIds.h"
#include "DlgDate.h"
#include "TelCtrl.h"

namespace night {

namespace {

constexpr UINT kAppExit = 57665;

// The cities of the list's tree whose names hold part, with their folders opened as the user opens them on
// the way down.
void FindCities(CTreeCtrl* tree, HTREEITEM item, const CString& part, std::vector<HTREEITEM>* found)
{
    for (; item; item = tree->GetNextSiblingItem(item)) {
        if (!tree->ItemHasChildren(item)) {
            if (tree->GetItemText(item).Find(part) != -1) found->push_back(item);
            continue;
        }
        const size_t before = found->size();
        FindCities(tree, tree->GetChildItem(item), part, found);
        if (found->size() > before) tree->Expand(item, TVE_EXPAND);
    }
}

}  // namespace

// README step 1. The splash, the main frame with the chart bar and the toolbars.
void Night::StartProgram()
{
    const AfxWallTime now = AfxGetWallTime();
    EXPECT_EQ(now.hour, byDay ? 14 : 22) << "the clock at the site";
    ASSERT_TRUE(Start(TRUE));
    EXPECT_TRUE(splashShown) << "the splash window shows while the program starts";
    EXPECT_EQ(app->m_pSplash, nullptr) << "and is gone once the frame is up";
    ASSERT_TRUE(frame->IsWindowVisible());
    EXPECT_TRUE(frame->m_wndCorVel.IsVisible()) << "the chart bar";
    for (CToolBar* bar : {&frame->m_wndFileBar, &frame->m_wndEditBar, &frame->m_wndTelescopeBar})
        EXPECT_TRUE(bar->IsVisible());
    EXPECT_TRUE(frame->GetStatusBar().IsVisible());
    // The chart is set up on its first paint.
    ASSERT_TRUE(WaitUntil([&] { return frame->m_pCorVel != nullptr; }, 10000)) << "the chart engine was never made";
    Snap(frame, "main_frame", "メインフレームとツールバー");
}

// README step 2. The site: New York from the city list of the chart's site dialog, stored as the default;
// the chart takes its place and zone at once (the mount and the frames follow in the later steps). The
// town is the one the list places at New York in its zone, whatever the list calls it ("New York" in the
// small list, "New York City" in the converted one): each town named so is picked and its shown place read.
void Night::ChooseSite()
{
    CString city;
    MenuDialog(CMainFrame::ID_CHART_SITE, [&](CWnd* obs) {
        AfxTestWhenModal([&](CWnd* list) {
            auto* tree = static_cast<CTreeCtrl*>(list->GetDlgItem(CDlgCity::IDC_TREE));
            std::vector<HTREEITEM> named;
            if (tree) FindCities(tree, tree->GetRootItem(), kSiteCity, &named);
            for (HTREEITEM item : named) {
                tree->SelectItem(item);
                SiteFieldValues shown;
                SiteReadFields(list, CDlgCity::kIds, shown);
                if (std::fabs(shown.Longitude() - kSiteLongitude) < 0.02 && std::fabs(shown.Latitude() - kSiteLatitude) < 0.02 &&
                    std::fabs(shown.Zone() - kSiteZoneHours) < 1e-6) {
                    tree->EnsureVisible(item);
                    city = tree->GetItemText(item);
                    break;
                }
            }
            Snap(list, "city_list", "都市リストから観測地を選ぶ");
            AfxTestClick(list, IDOK);
        });
        AfxTestClick(obs, CDlgObs::IDC_CITY);
        answers.push_back(IDYES);  // "... を初期値として設定します。"
        AfxTestClick(obs, CDlgObs::IDC_SAVE_DEFAULT);
        Snap(obs, "site", "観測地: " + QString::fromLocal8Bit(city.GetString()));
        AfxTestClick(obs, IDOK);
    });
    ASSERT_FALSE(city.IsEmpty()) << "the city list offers a town at New York named " << kSiteCity;
    RecordProperty("site_city", city.GetString());
    CString location;
    CRegistry::Read("Default", "location", "", &location);
    EXPECT_EQ(location.Find("location("), 0) << "the site is stored as the default: " << location.GetString();
    EXPECT_EQ(boxes.size(), 1u);
    // The chart's site is the city's.
    EXPECT_NEAR(Number(frame->ChartDoit("? location.Longitude")), kSiteLongitude, 0.01);
    EXPECT_NEAR(Number(frame->ChartDoit("? location.Latitude")), kSiteLatitude, 0.01);
    EXPECT_NEAR(Number(frame->ChartDoit("? time.Timezone")), kSiteZoneHours, 1e-6);
    SnapChart("chart", "星図バー: ニューヨークの空", !byDay);
}

// README step 3. The chart's date and time dialog from the chart menu's key (Ctrl+D), set to 22:00 of the
// evening in the site's standard time; the chart shows that time once its clock ticks. Then the dialog is
// closed with the same key and the set toolbar's "現在時刻" puts the chart back on the clock, the present
// sky the goto and the cameras see.
void Night::SetChartTime()
{
    Key(Qt::Key_D, Qt::ControlModifier);
    CDlgDate* dialog = frame->m_wndCorVel.GetDateDialog();
    ASSERT_TRUE(dialog && ::IsWindow(dialog) && dialog->IsWindowVisible()) << "Ctrl+D shows the date dialog";
    ASSERT_TRUE(AfxTestCheck(dialog, 1089)) << "local standard time";
    // The evening at the site: its date in the site's zone.
    const double local = kNightStartUtc + kSiteUtcOffsetMinutes * 60.0;
    const QDateTime evening = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(local), Qt::UTC);
    const struct {
        int id;
        int value;
    } fields[] = {{1000, evening.date().year()}, {1002, evening.date().month()}, {1001, evening.date().day()},
                  {1083, 22}, {1009, 0}, {1011, 0}};
    for (const auto& f : fields)
        ASSERT_TRUE(AfxTestSetText(dialog, f.id, std::to_string(f.value).c_str())) << f.id;
    EXPECT_EQ(frame->m_bRealTime, 0) << "a chosen time leaves the clock";
    // The chart takes the time at its clock's next tick.
    EXPECT_TRUE(WaitUntil([&] {
        Pump(1);
        return std::atoi(frame->ChartDoit("? Time.Hour")) == 22 && std::atoi(frame->ChartDoit("? Time.Day")) == 20;
    }, 10000)) << "the chart never showed the evening";
    EXPECT_EQ(std::atoi(frame->ChartDoit("? Time.Year")), 2027);
    EXPECT_EQ(std::atoi(frame->ChartDoit("? Time.Month")), 1);
    EXPECT_EQ(std::atoi(frame->ChartDoit("? Time.Day")), 20);
    EXPECT_EQ(std::atoi(frame->ChartDoit("? Time.Hour")), 22);
    EXPECT_EQ(std::atoi(frame->ChartDoit("? Time.Minute")), 0);
    EXPECT_NEAR(Number(frame->ChartDoit("? Time.Second")), 0.0, 0.5);
    // 22:00 at New York is 03:00 UT of the next day.
    EXPECT_NEAR(Number(frame->ChartDoit("? Time.JD")), kNightStartUtc / 86400.0 + 2440587.5, 0.5 / 86400.0);
    Snap(dialog, "date_dialog", "星図の日時: 22:00");
    SnapChart("chart_evening", "星図: 22:00 の空");

    Key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(::IsWindow(frame->m_wndCorVel.GetDateDialog())) << "Ctrl+D closes it again";
    ASSERT_TRUE(ToolButton(frame->m_wndBarSet, ID_CORVEL_SET_NOW)) << "the set toolbar's present-time button";
    EXPECT_EQ(frame->m_bRealTime, 1) << "the chart follows the clock again";
}

// README steps 1 and 2 (the long night's start).
void Night::StartAndChooseSite()
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ChooseSite();
}

// README step 4. The cameras and the mount in the device dialog (Ctrl+E), each connection confirmed; the
// emulated camera connects while Ctrl is held from the click on 接続 until the question is answered. Date and
// place sent; the marker on the chart; the status bar shows the emulated camera's fixed readings.
void Night::ConnectDevices()
{
    CCat* cat = frame->m_pCat;
    ASSERT_NE(cat, nullptr);
    boxes.clear();
    KeyDialog(Qt::Key_E, Qt::ControlModifier, [&](CWnd* d) {
        AfxTestSetText(d, CDlgCatConfig::IDC_FOCALLEN, "800");
        AfxTestSetText(d, CDlgCatConfig::IDC_FRATIO, "5.6");
        AfxTestSetText(d, CDlgCatConfig::IDC_OBSERVER, "Observer");
        EXPECT_TRUE(SelectByData(d, CDlgCatConfig::IDC_CCD_MAIN, CCD_TYPE_NIL));
        // Ctrl held on the click and while the question is answered (the box takes no key of its own).
        answers.push_back(IDYES);  // "メインCCDを接続します。"
        QWidget* connect = d->GetDlgItem(CDlgCatConfig::IDC_CONNECT_MAIN)->GetWidget();
        QTest::mouseClick(connect, Qt::LeftButton, Qt::ControlModifier);
        Pump();
        LetGo(connect, Qt::Key_Control, Qt::NoModifier);  // Ctrl let go once the camera is connected
        EXPECT_TRUE(cat->CcdIsConnected(0)) << "the emulated camera";
        answers.push_back(IDYES);  // "望遠鏡を接続します。"
        AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_TELE);
        EXPECT_TRUE(cat->TelIsConnected()) << "the simulated mount";
        bool asked = false;
        AfxTestWhenModal([&](CWnd* send) {
            asked = true;
            Snap(send, "send_date", "日時と観測地を架台へ");
            AfxTestClick(send, IDOK);
        });
        EXPECT_TRUE(AfxTestClick(d, CDlgCatConfig::IDC_SEND_DATE));
        EXPECT_TRUE(asked) << "date and place go to the mount after the time offset question";
        Snap(d, "devices", "機器の接続");
        QTest::keyClick(d->GetWidget(), Qt::Key_Escape);
    });
    answers.clear();
    EXPECT_EQ(boxes, (std::vector<CString>{"メインCCDを接続します。", "望遠鏡を接続します。"})) << "each connection asks";
    ASSERT_EQ(cat->CcdIsConnected(0), 1);
    ASSERT_EQ(cat->TelIsConnected(), 1);
    CCcdCamera camera;
    ASSERT_TRUE(cat->CcdCamera(&camera));
    // The mount was sent the chart's site, New York, and the clock's time.
    CTelSky sky;
    ASSERT_TRUE(cat->TelGetCtrl() && cat->TelGetCtrl()->GetLastClock(&sky)) << "date and place were sent";
    EXPECT_NEAR(sky.site.longitude, kSiteLongitude, 0.01);
    EXPECT_NEAR(sky.site.latitude, kSiteLatitude, 0.01);
    EXPECT_NEAR(sky.zone, kSiteZoneHours, 1e-6);
    EXPECT_NEAR((sky.jdUt - 2440587.5) * 86400.0, AfxGetUnixTime(), 120.0) << "the clock's time, in UT";
    // The telescope timer puts the marker on the chart; the camera timer the cooling readings in the status
    // bar, the emulated camera's fixed ones.
    EXPECT_TRUE(WaitUntil([&] {
        Pump(1);
        return frame->m_bTelescopeMarker && frame->GetStatusBar().GetPaneText(CMainFrame::PANE_MAIN_CAMERA).Find("12.1V") != -1;
    }, 10000)) << "the marker and the camera's readings";
    double ra = 0, dec = 0;
    cat->TelGetPos(&ra, &dec);
    EXPECT_EQ(frame->m_strScopeInfo, CMainFrame::FormatScopeLine(ra, dec, cat->TelIsBusy()));
    EXPECT_EQ(frame->ChartDoit("? TelescopePos.visible").MakeLower(), "true");
    const CString pane = frame->GetStatusBar().GetPaneText(CMainFrame::PANE_MAIN_CAMERA);
    EXPECT_NE(pane.Find("-5.2℃ (23%) 12.1V"), -1) << "the emulated camera's readings: " << pane.GetString();
    SnapChart("mount_on_chart", "望遠鏡マーカーが星図に", !byDay);
    Snap(frame, "status_bar", "ステータスバー: メインCCD");
    // The questions before each device action are switched off for the night in 設定 > その他設定.
    ConfirmationsOff();
}

// README step 7. Focus on one star: frames of 0.1 s, short enough that no star in the middle of the field
// saturates at best focus; a first one of the whole chip (拡大率 ﾌﾙﾌﾚｰﾑ), then, the emulated camera being an
// interface-unit camera, only the middle 256 pixels of the chip read (中央 256), where the goto and the sync put
// the target, frame after frame (開始). The focuser (the simulated telescope's SimSky/Defocus, arcseconds of
// blur) is turned through best focus between the frames until the history has passed its peak, and then back
// to the best value.
void Night::Focus()
{
    CCat* cat = frame->m_pCat;
    Key(Qt::Key_U, Qt::ControlModifier);
    CDlgCcdFocus* focus = frame->m_pDlgFocus;
    ASSERT_TRUE(focus && focus->GetSafeHwnd() && focus->IsWindowVisible()) << "Ctrl+U shows the focus window";
    AfxTestClick(focus, CDlgCcdFocus::IDC_HISTORY);
    CDlgCcdFocusHistory* history = frame->m_pDlgFocusHistory;
    ASSERT_TRUE(history && history->GetSafeHwnd() && history->IsWindowVisible()) << "its history";
    AfxTestSetText(focus, CDlgCcdFocus::IDC_TIME, "0.1");
    CCcdCamera chip;
    ASSERT_TRUE(cat->CcdCamera(&chip));
    // Frames that reached the history after the call.
    const auto frames = [&](int count, const char* what) {
        const int before = history->GetDataSize();
        ASSERT_TRUE(WaitUntil([&] {
            Pump(1);
            return history->GetDataSize() >= before + count && focus->HasFrame();
        }, 20000)) << what << " never reached the history";
    };

    // The focuser well off best focus to begin with; a frame of the whole chip.
    const double defocus[] = {9.0, 6.0, 3.5, 0.0, 3.5, 6.0, 9.0};
    CRegistry::Write(kSimSkySection, "Defocus", defocus[0]);
    ASSERT_TRUE(AfxTestClick(focus, CDlgCcdFocus::IDC_SHOOT_ONCE));
    ASSERT_NO_FATAL_FAILURE(frames(1, "a first frame"));
    ASSERT_TRUE(AfxTestSelect(focus, CDlgCcdFocus::IDC_ZOOM, 7)) << "ﾌﾙﾌﾚｰﾑ";
    ASSERT_TRUE(WaitUntil([&] {
        Pump(1);
        return !cat->IsBusy();
    }, 10000));
    ASSERT_EQ(focus->GetFrame().GetWidth(), chip.m_nImageWidth) << "a frame of the whole chip";
    SnapFrame(focus, focus->GetFrame(), "focus_field", "ピント合わせ: 0.1秒の視野", 3);

    // The middle of the chip read, and the star there the history will follow: the brightest of that square.
    constexpr int kSide = 256;
    const QPoint corner((chip.m_nImageWidth - kSide) / 2, (chip.m_nImageHeight - kSide) / 2);
    const Plane whole = PlaneOf(focus->GetFrame());
    const std::vector<QPoint> stars = PickStars(whole, 1, [&](QPoint p) {
        return p.x() >= corner.x() + 8 && p.y() >= corner.y() + 8 && p.x() < corner.x() + kSide - 8 &&
               p.y() < corner.y() + kSide - 8;
    });
    ASSERT_EQ(stars.size(), 1u) << "a star in the middle of the field";
    const QPoint star = stars[0] - corner;
    ASSERT_TRUE(AfxTestSelect(focus, CDlgCcdFocus::IDC_CENTER, 1)) << "中央 256";
    ASSERT_TRUE(AfxTestClick(focus, IDOK)) << "開始: frames one after another";
    ASSERT_TRUE(focus->IsContinuous());
    ASSERT_NO_FATAL_FAILURE(frames(2, "a frame of the middle"));
    // The night styles switched while frames run, each time as the worker reads the next frame into the
    // window: the frames go on at 0.1 s of the middle 256, the form keeps them, and the next frame comes.
    const auto center = [&] { return static_cast<CComboBox*>(focus->GetDlgItem(CDlgCcdFocus::IDC_CENTER))->GetCurSel(); };
    ASSERT_NO_FATAL_FAILURE(SwitchStylesWhileWorking([&] { return !focus->HasFrame(); }, [&] {
        EXPECT_TRUE(focus->IsWindowVisible() && history->IsWindowVisible());
        EXPECT_TRUE(focus->IsContinuous());
        EXPECT_EQ(AfxTestText(focus, CDlgCcdFocus::IDC_TIME), CString("0.1"));
        EXPECT_EQ(center(), 1);
        ASSERT_NO_FATAL_FAILURE(frames(1, "a frame after the switch"));
        EXPECT_EQ(focus->GetFrame().GetWidth(), kSide);
    }));

    // The history cleared for the run (its ｸﾘｱ), then through best focus and out again: at each turn of the
    // focuser the next frame begun after it.
    ASSERT_TRUE(AfxTestClick(history, CDlgCcdFocusHistory::IDC_FCH_BTN_CLEAR));
    EXPECT_EQ(history->GetDataSize(), 0);
    std::vector<int> peaks;
    std::string trace;
    int middles = 0;
    for (double d : defocus) {
        CRegistry::Write(kSimSkySection, "Defocus", d);
        ASSERT_NO_FATAL_FAILURE(frames(2, "a focus frame"));
        middles += focus->GetFrame().GetWidth() == kSide && focus->GetFrame().GetHeight() == kSide;
        peaks.push_back(history->GetHistory().GetAt(history->GetDataSize() - 1));
        trace += std::to_string(peaks.back()) + " ";
    }
    // Back to the best value: the star in focus, where the whole chip showed it; then the frames ended.
    CRegistry::Write(kSimSkySection, "Defocus", 0.0);
    ASSERT_NO_FATAL_FAILURE(frames(2, "the frame in focus"));
    Plane last = PlaneOf(focus->GetFrame());
    ASSERT_EQ(last.width, kSide);
    const QPoint top = PeakNear(last, QPoint(kSide / 2, kSide / 2), kSide / 2);
    EXPECT_LE((top - star).manhattanLength(), 4) << "the brightest of the middle at " << top.x() << "," << top.y()
                                                 << ", the star at " << star.x() << "," << star.y();
    SnapFrame(focus, focus->GetFrame(), "focus_middle", "ピント合わせ: 中央256を読み出す");
    Snap(history, "focus_peak", "ピントの履歴: 山を越えた");
    ASSERT_TRUE(AfxTestClick(focus, IDOK)) << "停止 ends the frames";
    EXPECT_TRUE(WaitUntil([&] {
        Pump(1);
        return !focus->IsContinuous() && !cat->IsBusy();
    }, 10000)) << "the frames stop";
    // The sky beside the star: the frame's middle value.
    std::nth_element(last.pixels.begin(), last.pixels.begin() + static_cast<long>(last.pixels.size() / 2), last.pixels.end());
    const double sky = last.pixels[last.pixels.size() / 2];
    trace += "over a sky of " + std::to_string(sky);
    SCOPED_TRACE("peaks: " + trace);
    EXPECT_EQ(middles, static_cast<int>(std::size(defocus))) << "every frame read the middle of the chip";
    // The history rises to its peak and falls again: the best focus lies inside the run, and the star never
    // saturates, so the peak tells.
    const auto best = std::max_element(peaks.begin(), peaks.end());
    EXPECT_GT(best - peaks.begin(), 1) << "the peak is not at the run's start";
    EXPECT_LT(best - peaks.begin(), static_cast<long>(peaks.size()) - 2) << "the peak is not at the run's end";
    EXPECT_LT(*best, 65535) << "the star does not saturate";
    EXPECT_LT(peaks.front() - sky, (*best - sky) * 0.5) << "the star stands out at best focus";
    EXPECT_LT(peaks.back() - sky, (*best - sky) * 0.5);
    EXPECT_GE(history->GetHistory().GetMaxOfMax(), *best);
    // The whole chip read again for what follows (中央 なし), and the windows put away.
    ASSERT_TRUE(AfxTestSelect(focus, CDlgCcdFocus::IDC_CENTER, 0)) << "中央 なし";
    CloseWindow(history);
    CloseWindow(focus);
}

// README step 10. A series of 50 frames with quiet auto-save from the exposure window; every file readable by cfitsio
void Night::SetAutoSave(bool autoSave, const QString& folder, const char* format, bool quiet)
{
    using A = CDlgExposureAutoSave;
    MenuDialog(CMainFrame::ID_AUTO_SAVE_SETTINGS, [&](CWnd* d) {
        AfxTestCheck(d, A::IDC_GENERATE, 1);
        AfxTestCheck(d, A::IDC_AUTO_SAVE, autoSave ? 1 : 0);
        if (autoSave) {
            AfxTestCheck(d, A::IDC_QUIET, quiet ? 1 : 0);
            AfxTestClick(d, A::IDC_RENAME);
            if (format) {
                bool edited = false;
                AfxTestWhenModal([&](CWnd* f) {
                    edited = true;
                    AfxTestSetText(f, CDlgFileNameFormat::IDC_TEXT, format);
                    AfxTestClick(f, IDOK);
                });
                AfxTestClick(d, A::IDC_EDIT);
                EXPECT_TRUE(edited) << "the format's own dialog";
            }
            AfxTestSetText(d, A::IDC_DIGITS, "3");
            AfxTestSetText(d, A::IDC_START, "1");
            AfxTestSetText(d, A::IDC_FOLDER, folder.toUtf8().constData());
            // A folder not there yet is made on the dialog's question.
            if (!QDir(folder).exists()) answers.push_back(IDYES);
        }
        AfxTestClick(d, IDOK);
    });
    EXPECT_EQ(A::IsAutoSave(), autoSave ? TRUE : FALSE);
    if (!autoSave) return;
    EXPECT_EQ(A::IsQuietMode(), quiet ? TRUE : FALSE);
    EXPECT_EQ(A::GetPath(), CString(folder.toUtf8().constData()));
    EXPECT_TRUE(QDir(folder).exists());
}

// with its header cards.
void Night::RunSeries()
{
    seriesFolder = data + "/night/series";
    SetAutoSave(true, seriesFolder, "night");

    CDlgExposure* d = ShowExposureWindow();
    ASSERT_TRUE(d);
    using Exp = CDlgExposure;
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "60");
    // The count field takes two digits: a longer series is a batch of lines of 50 frames.
    const int frames = nightLength.seriesFrames;
    for (int left = frames; left > 0; left -= 50) {
        AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, std::to_string(std::min(left, 50)).c_str());
        ASSERT_TRUE(AfxTestClick(d, Exp::IDC_EXP_BTN_ADDBATCH));
    }
    // Fifty minutes of lights on the test clock, guiding on the program's own time all the while.
    TestClockPump exposing(kExposurePumpMs);
    ASSERT_TRUE(AfxTestClick(d, Exp::IDC_EXP_BTN_RUNBATCH));
    Snap(d, "series_running", "50枚の連続撮影");
    const auto start = std::chrono::steady_clock::now();
    bool running = true;
    int questions = 0;
    bool escaped = false;
    bool switched = false;
    const auto limit = std::chrono::minutes(2) + std::chrono::seconds(2 * frames);
    while (running && std::chrono::steady_clock::now() - start < limit) {
        Pump(1);
        // Once the series is under way: Esc, the abort question, and "go on" (the series resumes).
        if (!escaped && QDir(seriesFolder).entryList(QDir::Files).size() >= 5) {
            escaped = true;
            // A running exposure and the series are asked about in turn.
            std::function<void(CWnd*)> keepGoing = [&](CWnd* ask) {
                if (++questions == 1) {
                    Snap(ask, "abort_question", "Esc: 撮影を中断するか");
                    AfxTestWhenModal(keepGoing, 300);
                }
                AfxTestClick(ask, IDCANCEL);
            };
            AfxTestWhenModal(keepGoing, 2000);
            // The observer's Esc lands in the window in front, the exposure window after 実行.
            QTest::keyClick(d->GetWidget()->windowHandle(), Qt::Key_Escape);
            EXPECT_TRUE(WaitUntil([&] {
                Pump(1);
                return questions >= 1;
            }, 5000)) << "Esc asks whether to stop the series";
            Pump(20);
            EXPECT_TRUE(d->IsWindowVisible()) << "the exposure window stays in view with its series";
        }
        // The window's status timer shows the series' end.
        running = AfxTestText(d, Exp::IDC_EXP_BTN_RUNBATCH) != "実行(&R)";
        // Under way, guiding on: the night styles switched as frames are taken; the series and guiding go on
        // and every frame of it is saved (counted below).
        if (running && !switched && QDir(seriesFolder).entryList(QDir::Files).size() >= 2) {
            switched = true;
            CBarAOGuideStatus* bar = frame->m_pBarAOGuideStatus;
            CCat* cat = frame->m_pCat;
            const auto saved = [&] { return QDir(seriesFolder).entryList(QDir::Files).size(); };
            qsizetype before = saved();
            ASSERT_NO_FATAL_FAILURE(SwitchStylesWhileWorking([&] { return saved() > before; }, [&] {
                before = saved();
                EXPECT_NE(AfxTestText(d, Exp::IDC_EXP_BTN_RUNBATCH), "実行(&R)") << "the series goes on";
                EXPECT_TRUE(cat->IsCcdBatchBusy());
                EXPECT_TRUE(bar && bar->IsShown() && bar->IsGuiding());
                EXPECT_EQ(cat->CcdIsInAutoGuide(1), 1) << "guiding goes on";
            }));
        }
    }
    ASSERT_FALSE(running) << "the series did not end";
    Pump(20);
    const QStringList files = QDir(seriesFolder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), frames);
    if (!files.isEmpty()) EXPECT_EQ(files.first().toStdString(), "night-001.fts") << "named from the auto-save dialog's format";
    int unreadable = 0, missing = 0;
    for (const QString& name : files) {
        const int m = MissingCards((seriesFolder + "/" + name).toStdString());
        if (m < 0) ++unreadable;
        else missing += m;
    }
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(frame->m_nUnsavedFrames, 0);
    EXPECT_EQ(app->GetDocumentCount(), 0) << "quiet auto-save opens no window";
    Snap(d, "series_done", "連続撮影の終了");
    CloseWindow(d);
}

CDlgExposure* Night::ShowExposureWindow()
{
    Key(Qt::Key_T, Qt::ControlModifier);
    CDlgExposure* d = frame->m_pDlgExposure;
    EXPECT_TRUE(d && d->GetSafeHwnd() && d->IsWindowVisible()) << "Ctrl+T shows the exposure window";
    return d && d->GetSafeHwnd() && d->IsWindowVisible() ? d : nullptr;
}

// The exposure window's status timer has seen the end of the last exposure: its controls are free again.
bool Night::ExposureWindowIdle(CDlgExposure* d, int limitMs)
{
    return WaitUntil([&] {
        Pump(1);
        return d->GetDlgItem(CDlgExposure::IDC_EXP_CMB_TYPE)->IsWindowEnabled() != FALSE &&
               AfxTestText(d, CDlgExposure::IDC_EXP_BTN_RUNBATCH) == "実行(&R)";
    }, limitMs);
}

// One frame from the exposure window without auto-save; it opens as the documents' count-th image.
void Night::TakeOneFrame(int count)
{
    CDlgExposure* d = ShowExposureWindow();
    ASSERT_TRUE(d);
    AfxTestSetText(d, CDlgExposure::IDC_EXP_EDT_COUNT, "1");
    AfxTestClick(d, CDlgExposure::IDC_EXP_BTN_DELBATCH);
    ASSERT_TRUE(AfxTestClick(d, CDlgExposure::IDC_EXP_BTN_ADDBATCH));
    TestClockPump exposing(kExposurePumpMs);
    ASSERT_TRUE(AfxTestClick(d, CDlgExposure::IDC_EXP_BTN_RUNBATCH));
    // The light's minute on the night's clock, with room for a loaded machine.
    ASSERT_TRUE(WaitUntil([&] {
        Pump(1);
        return app->GetDocumentCount() == count;
    }, 120000)) << "the frame opened no window (" << app->GetDocumentCount() << " open, "
                << AfxTestText(d, CDlgExposure::IDC_EXP_EDT_TIME).GetString() << " s, "
                << (boxes.empty() ? "" : boxes.back().GetString()) << ")";
    ASSERT_TRUE(ExposureWindowIdle(d, 30000));
    CloseWindow(d);
}

// README step 15. The close asks about the unsaved image and stores the layout; the next start restores it.
void Night::CloseAndRestart()
{
    // Frames without auto-save stay open as unsaved images.
    SetAutoSave(false);
    ASSERT_NO_FATAL_FAILURE(TakeOneFrame(1));

    // The first is saved as FITS and as TIFF from the file menu.
    const QString saved = data + "/night/saved";
    QDir().mkpath(saved);
    const QString targets[] = {saved + "/m42.fts", saved + "/m42.tif"};
    for (const QString& target : targets) {
        SaveActiveAs(target, "save_options");
        EXPECT_GT(QFileInfo(target).size(), 0) << target.toStdString();
    }
    EXPECT_EQ(MissingCards(targets[0].toStdString()), 0) << "the saved FITS file keeps the frame's cards";

    ASSERT_NO_FATAL_FAILURE(TakeOneFrame(2));
    {
        CDocTemplate* t = app->GetImageTemplate();
        POSITION pos = t->GetFirstDocPosition();
        CDocument* doc = t->GetNextDoc(pos);
        EXPECT_FALSE(doc->IsModified()) << "the saved frame";
        doc = t->GetNextDoc(pos);
        POSITION vp = doc->GetFirstViewPosition();
        CView* view = vp ? doc->GetNextView(vp) : nullptr;
        ASSERT_NE(view, nullptr);
        Pump(20);
        EXPECT_TRUE(view->GetParentFrame()->IsWindowVisible()) << "the frame's image window shows";
        EXPECT_TRUE(doc->IsModified()) << "a camera frame is an unsaved image";
        EXPECT_EQ(PictureCentre(view->GetWidget()).alpha(), 255) << "the frame's picture shows";
    }
    Snap(frame, "unsaved_frame", "保存していない画像");

    // A layout of the night's own: the telescope bar hidden from the settings menu's toolbars.
    ASSERT_TRUE(Menu(CMainFrame::ID_VIEW_TELESCOPEBAR));
    EXPECT_FALSE(frame->m_wndTelescopeBar.IsVisible()) << "the menu item hides the telescope bar";
    boxes.clear();
    CString question;
    AfxTestWhenModal([&](CWnd* ask) {
        question = AfxTestText(ask, CDlgYesNoAll::IDC_MESSAGE);
        Snap(ask, "save_question", "終了時: 保存していない画像の確認");
        AfxTestClick(ask, IDNO);
    });
    watchdog.Step("close");
    Menu(kAppExit);  // ﾌｧｲﾙ > Orbivaneの終了
    Pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(question.IsEmpty()) << "the close asks about the unsaved image";
    EXPECT_FALSE(::IsWindow(app->m_pMainWnd)) << "the program closed";
    for (const CString& box : boxes) ADD_FAILURE() << "a box at the close: " << box.GetString();
    answers.clear();
    frame = nullptr;
    app->m_pMainWnd = nullptr;
    Quit();

    ASSERT_TRUE(Start(FALSE));
    EXPECT_FALSE(frame->m_wndTelescopeBar.IsVisible()) << "the stored layout came back";
    EXPECT_TRUE(frame->m_wndCorVel.IsVisible());
    Snap(frame, "restarted", "次の起動: 配置が戻る");
    // Nothing is left open that the night did not ask for: the frame and the chart bar's own window.
    Pump(10);
    const QWidget* chart = frame->m_wndCorVel.GetWidget()->window();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != frame->GetWidget() && w != chart)
            ADD_FAILURE() << "a window left open: " << w->windowTitle().toStdString() << " ("
                          << w->metaObject()->className() << ")";
}

TEST_F(Night, AtTheTelescope)
{
    RunNight({{1, "start", [this] { StartProgram(); }},
              {2, "site", [this] { ChooseSite(); }},
              {3, "date and time", [this] { SetChartTime(); }},
              {4, "devices", [this] { ConnectDevices(); }},
              {4, "tracking chip without its camera", [this] { TrackingChipWithoutItsCamera(); }},
              {5, "find and goto", [this] { FindAndGoto(); }},
              {6, "a frame and the sync", [this] { MatchAndSync(); }},
              {7, "focus", [this] { Focus(); }},
              {8, "the dark", [this] { TakeDark(); }},
              {8, "the flat", [this] { TakeFlat(); }},
              {9, "guide", [this] { Guide(); }},
              {10, "series", [this] { RunSeries(); }},
              {10, "stop guiding", [this] { StopGuiding(); }},
              {10, "dithered series", [this] { DitheredSeries(); }},
              {11, "sequence", [this] { RunSequence(); }},
              {11, "mosaic", [this] { SetMosaic(); }},
              {12, "workbench", [this] { Workbench(); }},
              {12, "dithered stack", [this] { StackDithered(); }},
              {14, "comets", [this] { UpdateCometsAndShowOne(); }},
              {15, "close and restart", [this] { CloseAndRestart(); }},
              {15, "after the run", [this] { AfterTheRun(); }}});
}

// The same first steps in the afternoon, 14:00 at the site: the chart's evening is set and put back on the
// present, and the goto takes a target that is up now, picked as the README says among the search's objects
// that are not marked as below the horizon; its frame matches the catalogue and syncs the mount.
class ByDay : public Night {
protected:
    ByDay() { byDay = true; }
    double StartUtc() const override { return kNightStartUtc - 8 * 3600.0; }
    QString Pictures() const override { return kOut + "-by-day"; }
};

TEST_F(ByDay, AGotoToATargetThatIsUpNow)
{
    RunNight({{1, "start", [this] { StartProgram(); }},
              {2, "site", [this] { ChooseSite(); }},
              {3, "date and time", [this] { SetChartTime(); }},
              {4, "devices", [this] { ConnectDevices(); }},
              {5, "find a target that is up, and goto", [this] { FindUpNowAndGoto(); }},
              {6, "a frame and the sync", [this] { MatchAndSync(); }}});
}

}  // namespace night
