// A night at the telescope: the start and the site, the devices, focus, the series, and the close that
// asks about the unsaved image and stores the layout for the next start.
#include "NightScenario.h"

#include <QDateTime>

#include "ChartCommandIds.h"
#include "DlgDate.h"
#include "TelCtrl.h"

namespace night {

namespace {

// A key pressed on the main frame's window, where the frame's shortcuts are read.
void KeyOnMainFrame(CWnd* frame, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(frame->GetWidget()->windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(frame->GetWidget()->windowHandle(), &release);
    Pump();
}

// The city of the list's tree named name, its folders opened as the user opens them on the way down.
HTREEITEM FindCity(CTreeCtrl* tree, HTREEITEM item, const CString& name)
{
    for (; item; item = tree->GetNextSiblingItem(item)) {
        if (!tree->ItemHasChildren(item)) {
            if (tree->GetItemText(item) == name) return item;
            continue;
        }
        if (HTREEITEM found = FindCity(tree, tree->GetChildItem(item), name)) {
            tree->Expand(item, TVE_EXPAND);
            return found;
        }
    }
    return nullptr;
}

}  // namespace

// README step 1. The splash, the main frame with the chart bar and the toolbars.
void Night::StartProgram()
{
    const AfxWallTime now = AfxGetWallTime();
    EXPECT_EQ(now.hour, 22) << "the night starts at ten in the evening at the site";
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
// the chart takes its place and zone at once (the mount and the frames follow in the later steps).
void Night::ChooseSite()
{
    CString city;
    RunCommandDialog(CMainFrame::ID_CHART_SITE, [&](CWnd* obs) {
        AfxTestWhenModal([&](CWnd* list) {
            auto* tree = static_cast<CTreeCtrl*>(list->GetDlgItem(CDlgCity::IDC_TREE));
            HTREEITEM item = tree ? FindCity(tree, tree->GetRootItem(), kSiteCity) : nullptr;
            if (item) {
                tree->SelectItem(item);
                tree->EnsureVisible(item);
                city = tree->GetItemText(item);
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
    ASSERT_EQ(city, CString(kSiteCity)) << "the city list offers " << kSiteCity;
    CString location;
    CRegistry::Read("Default", "location", "", &location);
    EXPECT_EQ(location.Find("location("), 0) << "the site is stored as the default: " << location.GetString();
    EXPECT_EQ(boxes.size(), 1u);
    // The chart's site is the city's.
    EXPECT_NEAR(Number(frame->ChartDoit("? location.Longitude")), kSiteLongitude, 0.01);
    EXPECT_NEAR(Number(frame->ChartDoit("? location.Latitude")), kSiteLatitude, 0.01);
    EXPECT_NEAR(Number(frame->ChartDoit("? time.Timezone")), kSiteZoneHours, 1e-6);
    SnapChart("chart", "星図バー: ニューヨークの夜空");
}

// README step 3. The chart's date and time dialog from the chart menu's key (Ctrl+D), set to 22:00 of the
// evening in the site's standard time; the chart shows that time. Then the dialog is closed with the same
// key and the set toolbar's "現在時刻" lets the chart follow the clock again for the night.
void Night::SetChartTime()
{
    KeyOnMainFrame(frame, Qt::Key_D, Qt::ControlModifier);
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
    ASSERT_TRUE(AfxTestFireTimer(frame, CMainFrame::TIMER_CHART));
    Pump();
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

    KeyOnMainFrame(frame, Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(::IsWindow(frame->m_wndCorVel.GetDateDialog())) << "Ctrl+D closes it again";
    frame->m_wndBarSet.OnUpdateCmdUI(frame, TRUE);
    QAction* now = frame->m_wndBarSet.GetButtonAction(frame->m_wndBarSet.CommandToIndex(ID_CORVEL_SET_NOW));
    ASSERT_NE(now, nullptr) << "the set toolbar has the present-time button";
    now->trigger();
    Pump();
    EXPECT_EQ(frame->m_bRealTime, 1) << "the chart follows the clock again";
}

// README steps 1 and 2 (the long night's start).
void Night::StartAndChooseSite()
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ChooseSite();
}

// README step 4. The cameras and the mount in the device dialog; date and place sent; the marker on the chart.
void Night::ConnectDevices()
{
    CCat* cat = frame->m_pCat;
    ASSERT_NE(cat, nullptr);
    ConfirmationsOff();
    RunCommandDialog(CMainFrame::ID_CAT_CONFIG, [&](CWnd* d) {
        AfxTestSetText(d, CDlgCatConfig::IDC_FOCALLEN, "800");
        AfxTestSetText(d, CDlgCatConfig::IDC_FRATIO, "5.6");
        AfxTestSetText(d, CDlgCatConfig::IDC_OBSERVER, "Observer");
        EXPECT_TRUE(SelectByData(d, CDlgCatConfig::IDC_CCD_MAIN, CCD_TYPE_NIL));
        AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_MAIN);
        EXPECT_TRUE(cat->CcdIsConnected(0)) << "the emulated camera";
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
    ASSERT_EQ(cat->CcdIsConnected(0), 1);
    ASSERT_EQ(cat->TelIsConnected(), 1);
    // The mount was sent the chart's site, New York, and the night's time.
    CTelSky sky;
    ASSERT_TRUE(cat->TelGetCtrl() && cat->TelGetCtrl()->GetLastClock(&sky)) << "date and place were sent";
    EXPECT_NEAR(sky.site.longitude, kSiteLongitude, 0.01);
    EXPECT_NEAR(sky.site.latitude, kSiteLatitude, 0.01);
    EXPECT_NEAR(sky.zone, kSiteZoneHours, 1e-6);
    EXPECT_NEAR((sky.jdUt - 2440587.5) * 86400.0, AfxGetUnixTime(), 120.0) << "the clock's time, in UT";
    ASSERT_TRUE(AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE)) << "the telescope timer runs";
    double ra = 0, dec = 0;
    cat->TelGetPos(&ra, &dec);
    EXPECT_TRUE(frame->m_bTelescopeMarker) << "the telescope marker is on the chart";
    EXPECT_EQ(frame->m_strScopeInfo, CMainFrame::FormatScopeLine(ra, dec, cat->TelIsBusy()));
    EXPECT_EQ(frame->ChartDoit("? TelescopePos.visible").MakeLower(), "true");
    EXPECT_FALSE(frame->GetStatusBar().GetPaneText(CMainFrame::PANE_MAIN_CAMERA).IsEmpty());
    SnapChart("mount_on_chart", "望遠鏡マーカーが星図に");
}

// README step 7. Focus: single frames of the star field around the mount until the history holds a peak.
void Night::Focus()
{
    CCat* cat = frame->m_pCat;
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_FOCUS);
    CDlgCcdFocus* focus = frame->m_pDlgFocus;
    ASSERT_TRUE(focus && focus->GetSafeHwnd() && focus->IsWindowVisible()) << "the focus command shows the window";
    AfxTestClick(focus, CDlgCcdFocus::IDC_HISTORY);
    CDlgCcdFocusHistory* history = frame->m_pDlgFocusHistory;
    ASSERT_TRUE(history && history->GetSafeHwnd() && history->IsWindowVisible()) << "its history";
    AfxTestSetText(focus, CDlgCcdFocus::IDC_TIME, "1");
    for (int i = 0; i < 5; ++i) {
        const int before = history->GetDataSize();
        ASSERT_TRUE(AfxTestClick(focus, CDlgCcdFocus::IDC_SHOOT_ONCE));
        ASSERT_TRUE(WaitUntil([&] { return history->GetDataSize() > before && !cat->IsBusy(); }, 15000))
            << "focus frame " << i << " never reached the history";
    }
    Pump(10);
    EXPECT_GT(history->GetHistory().GetMaxOfMax(), 0) << "the star field shows a peak";
    EXPECT_FALSE(AfxTestText(focus, CDlgCcdFocus::IDC_PEAK).IsEmpty());
    SnapFrame(focus, focus->GetFrame(), "focus", "ピント合わせ", 5);
    EXPECT_EQ(PictureCentre(focus->GetDlgItem(CPicSampleDialog::kFrameId)->GetWidget()).alpha(), 255)
        << "the focus picture shows the frame";
    for (int i = 0; i < 4; ++i) EXPECT_GT(focus->GetSlewButtonCentre(i).x, 0) << "direction button " << i;
    Snap(history, "focus_history", "ピントの履歴");
    focus->ShowWindow(SW_HIDE);
    history->ShowWindow(SW_HIDE);
}

// README step 10. A series of 50 frames with quiet auto-save from the exposure window; every file readable by cfitsio
void Night::SetAutoSave(bool autoSave, const QString& folder, const char* format, bool quiet)
{
    using A = CDlgExposureAutoSave;
    RunCommandDialog(CMainFrame::ID_AUTO_SAVE_SETTINGS, [&](CWnd* d) {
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

    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
    CDlgExposure* d = frame->m_pDlgExposure;
    ASSERT_TRUE(d && d->GetSafeHwnd() && d->IsWindowVisible()) << "Ctrl+T shows the exposure window";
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
    const auto limit = std::chrono::minutes(2) + std::chrono::seconds(2 * frames);
    while (running && std::chrono::steady_clock::now() - start < limit) {
        Pump(1);
        // Once the series is under way: Esc, the abort question, and "go on" (the series resumes).
        if (!escaped && QDir(seriesFolder).entryList(QDir::Files).size() >= 5) {
            escaped = true;
            QTest::keyClick(frame->GetWidget(), Qt::Key_Escape);
            // A running exposure and the series are asked about in turn.
            std::function<void(CWnd*)> keepGoing = [&](CWnd* ask) {
                if (++questions == 1) {
                    Snap(ask, "abort_question", "Esc: 撮影を中断するか");
                    AfxTestWhenModal(keepGoing, 300);
                }
                AfxTestClick(ask, IDCANCEL);
            };
            AfxTestWhenModal(keepGoing, 2000);
            AfxTestFireTimer(frame, CMainFrame::TIMER_CAMERA);
            Pump(20);
            EXPECT_GE(questions, 1) << "Esc asks whether to stop the series";
        }
        AfxTestFireTimer(d, Exp::kStatusTimer);
        running = AfxTestText(d, Exp::IDC_EXP_BTN_RUNBATCH) != "実行(&R)";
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
    d->ShowWindow(SW_HIDE);
}

// One frame from the exposure window without auto-save; it opens as the documents' count-th image.
void Night::TakeOneFrame(int count)
{
    CDlgExposure* d = frame->m_pDlgExposure;
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
    AfxTestSetText(d, CDlgExposure::IDC_EXP_EDT_COUNT, "1");
    AfxTestClick(d, CDlgExposure::IDC_EXP_BTN_DELBATCH);
    ASSERT_TRUE(AfxTestClick(d, CDlgExposure::IDC_EXP_BTN_ADDBATCH));
    ASSERT_TRUE(AfxTestClick(d, CDlgExposure::IDC_EXP_BTN_RUNBATCH));
    // The light's minute on the night's clock, with room for a loaded machine.
    ASSERT_TRUE(WaitUntil([&] { return app->GetDocumentCount() == count; }, 120000))
        << "the frame opened no window (" << app->GetDocumentCount() << " open, "
        << AfxTestText(d, CDlgExposure::IDC_EXP_EDT_TIME).GetString() << " s, "
        << (boxes.empty() ? "" : boxes.back().GetString()) << ")";
    ASSERT_TRUE(WaitUntil([&] {
        AfxTestFireTimer(d, CDlgExposure::kStatusTimer);
        return AfxTestText(d, CDlgExposure::IDC_EXP_BTN_RUNBATCH) == "実行(&R)";
    }, 30000));
    d->ShowWindow(SW_HIDE);
}

// README step 14. The close asks about the unsaved image and stores the layout; the next start restores it.
void Night::CloseAndRestart()
{
    // Frames without auto-save stay open as unsaved images.
    SetAutoSave(false);
    ASSERT_NO_FATAL_FAILURE(TakeOneFrame(1));

    // The first is saved as FITS and as TIFF from the file menu.
    const QString saved = data + "/night/saved";
    QDir().mkpath(saved);
    std::vector<CString> targets = {CString((saved + "/m42.fts").toUtf8().constData()),
                                    CString((saved + "/m42.tif").toUtf8().constData())};
    for (const CString& target : targets) {
        AfxSetCommonDialogResponder([&](const AfxCommonDialogCall& call) {
            AfxCommonDialogAnswer answer;
            answer.ok = call.kind == AfxCommonDialogCall::FileSave;
            answer.paths = {target};
            return answer;
        });
        // The format's options are taken as offered.
        AfxTestWhenModal([&](CWnd* options) {
            Snap(options, "save_options", "保存の設定");
            AfxTestClick(options, IDOK);
        }, 1500);
        frame->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
        AfxSetCommonDialogResponder({});
        Pump();
        EXPECT_TRUE(QFileInfo(QString::fromUtf8(target.GetString())).size() > 0) << target.GetString();
    }
    EXPECT_EQ(MissingCards(targets[0].GetString()), 0) << "the saved FITS file keeps the frame's cards";

    ASSERT_NO_FATAL_FAILURE(TakeOneFrame(2));
    CDlgExposure* d = frame->m_pDlgExposure;
    d->ShowWindow(SW_HIDE);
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

    // A layout of the night's own: the telescope bar hidden.
    frame->ShowControlBar(&frame->m_wndTelescopeBar, FALSE, FALSE);
    Pump();
    boxes.clear();
    CString question;
    AfxTestWhenModal([&](CWnd* ask) {
        question = AfxTestText(ask, CDlgYesNoAll::IDC_MESSAGE);
        Snap(ask, "save_question", "終了時: 保存していない画像の確認");
        AfxTestClick(ask, IDNO);
    });
    watchdog.Step("close");
    frame->SendMessage(WM_CLOSE);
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
              {5, "find, goto and sync", [this] { FindGotoAndSync(); }},
              {7, "focus", [this] { Focus(); }},
              {7, "focus on a sub-array", [this] { FocusSubArray(); }},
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
              {13, "comets", [this] { UpdateCometsAndShowOne(); }},
              {14, "close and restart", [this] { CloseAndRestart(); }},
              {14, "after the run", [this] { AfterTheRun(); }}});
}

}  // namespace night
