// A night at the telescope in the real program: the application object starts offscreen on fresh settings
// and data folders (the test main's), and the night is driven as an observer drives it, by menu command,
// key and control id: the site from the city list, the cameras and the mount in the device dialog, a
// series with auto-save, and the close that asks about the unsaved image and stores the layout for the
// next start. The devices are the emulated camera, the simulated SBIG tracking chip and the simulated
// mount (whose sky the simulated cameras draw). Each step leaves a picture of the windows it used in
// build/scenario/ with an index page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextStream>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Cat.h"
#include "CcdRecords.h"
#include "CommonDialogs.h"
#include "Controls.h"
#include "DlgCatConfig.h"
#include "DlgCcdFocus.h"
#include "DlgCcdFocusHistory.h"
#include "DlgCity.h"
#include "DlgExposure.h"
#include "DlgExposureAutoSave.h"
#include "DlgObs.h"
#include "DlgSplash.h"
#include "DlgYesNoAll.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "Profile.h"
#include "Registry.h"
#include "SiteData.h"
#include "TestControls.h"
#include "TreeListCtrl.h"
#include "UiInbox.h"
#include "VelimgApp.h"
#include "WaitUntil.h"
#include "Watchdog.h"

#define LONGLONG_TYPE
#include <fitsio.h>

namespace {

const QString kOut = QStringLiteral(SCENARIO_OUT);

void Pump(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        fw::DrainUiInbox();
    }
}

// One picture of the night: a window drawn as the gallery draws it, under a caption bar with its title.
struct Shot {
    QString file, caption;
};

QImage WithCaption(QWidget* widget)
{
    const QImage client = widget->grab().toImage();
    const QString title = widget->windowTitle();
    if (!widget->isWindow() || title.isEmpty()) return client;
    const qreal ratio = client.devicePixelRatio();
    const int bar = 22;
    QImage image(client.width(), client.height() + qRound(bar * ratio), QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x2d, 0x5f, 0xa8));
    QPainter painter(&image);
    QFont font = widget->font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(6, 0, qRound(client.width() / ratio) - 10, bar), Qt::AlignVCenter | Qt::AlignLeft, title);
    painter.drawImage(QPointF(0, bar), client);
    return image;
}

// The camera type's entry of a device dialog combo box, chosen as the user chooses it.
bool SelectByData(CWnd* dialog, int id, int data)
{
    auto* combo = dynamic_cast<CComboBox*>(dialog->GetDlgItem(id));
    if (!combo) return false;
    for (int i = 0; i < combo->GetCount(); ++i)
        if (static_cast<int>(combo->GetItemData(i)) == data) return AfxTestSelect(dialog, id, i);
    return false;
}

CString Text(CWnd* dialog, int id)
{
    CString text;
    dialog->GetDlgItemText(id, text);
    return text;
}

// Missing header cards of one saved frame, or -1 when cfitsio cannot read the file or its image.
int MissingCards(const std::string& path)
{
    static const char* const kCards[] = {"DATE-OBS", "EXPTIME", "DETECTOR", "BIN-FCT1", "FOC-LEN", "OBSERVER"};
    int status = 0;
    fitsfile* file = nullptr;
    if (fits_open_file(&file, path.c_str(), READONLY, &status)) return -1;
    int missing = 0;
    for (const char* key : kCards) {
        char card[FLEN_CARD] = {};
        int s = 0;
        if (fits_read_card(file, key, card, &s)) ++missing;
    }
    long axes[2] = {0, 0};
    fits_get_img_size(file, 2, axes, &status);
    std::vector<float> row(static_cast<size_t>(axes[0] > 0 ? axes[0] : 1));
    long first[2] = {1, 1};
    if (!status && axes[0] > 0) fits_read_pix(file, TFLOAT, first, axes[0], nullptr, row.data(), nullptr, &status);
    fits_close_file(file, &status);
    return status || axes[0] <= 0 || axes[1] <= 0 ? -1 : missing;
}

// The program's application object; the splash window is looked at while the frame is being made, the
// moment start-up has it on screen.
class CNightApp : public CVelimgApp {
public:
    CMainFrame* CreateMainFrame() override
    {
        if (onFrame) onFrame(this);
        return CVelimgApp::CreateMainFrame();
    }
    std::function<void(CNightApp*)> onFrame;
};

class Night : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(kOut).removeRecursively();
        QDir().mkpath(kOut);
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            if (answers.empty()) {
                ADD_FAILURE() << "a message box the night did not expect: " << call.text.GetString();
                return IDCANCEL;
            }
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
        // The site dialog's map without converted data: the graticule and the nautical zones.
        SiteSetDataDir(::testing::TempDir() + "/no-site-data");
        CRegistry::Write("CcdEmulation", "Emulation", 1);
        CRegistry::Write("Ccd", "EmulationReadDataWaitTime", 0.0);
        data = QString::fromUtf8(qgetenv("XDG_DATA_HOME"));
        config = QString::fromUtf8(qgetenv("XDG_CONFIG_HOME"));
    }
    void TearDown() override
    {
        Quit();
        WriteIndex();
        AfxSetMessageBoxResponder({});
        SiteSetDataDir("");
    }

    bool Start(BOOL splash)
    {
        app = std::make_unique<CNightApp>();
        app->m_bAllowSplash = splash;
        app->onFrame = [this](CNightApp* a) {
            splashShown = a->m_pSplash && a->m_pSplash->IsWindowVisible();
            if (splashShown) Snap(a->m_pSplash, "splash", "起動画面");
        };
        app->SetCommandLine({});
        if (!app->InitInstance()) return false;
        frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
        Pump();
        return frame != nullptr;
    }
    // Closes what is left without questions and ends the program object.
    void Quit()
    {
        if (!app) return;
        if (frame && frame->m_pCat) {
            CCat* cat = frame->m_pCat;
            if (cat->TelIsConnected()) cat->TelDisconnect();
            for (int camera : {1, 0})
                if (cat->CcdIsConnected(camera)) cat->CcdDisconnect(camera);
        }
        CDocManager& manager = AfxGetDocManager();
        for (POSITION tp = manager.GetFirstDocTemplatePosition(); tp;) {
            CDocTemplate* t = manager.GetNextDocTemplate(tp);
            for (POSITION pos = t->GetFirstDocPosition(); pos;) t->GetNextDoc(pos)->SetModifiedFlag(FALSE);
        }
        manager.CloseAllDocuments(FALSE);
        if (app->m_pMainWnd && ::IsWindow(app->m_pMainWnd)) app->m_pMainWnd->DestroyWindow();
        Pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        manager.RemoveAllTemplates();
        app->ExitInstance();
        app.reset();
        frame = nullptr;
    }
    // The picture of a window for the index page.
    void Snap(CWnd* window, const QString& name, const QString& caption)
    {
        ASSERT_TRUE(window && window->GetWidget());
        Snap(window->GetWidget(), name, caption);
    }
    void Snap(QWidget* widget, const QString& name, const QString& caption)
    {
        Pump();
        const QString file = QStringLiteral("%1_%2.png").arg(shots.size() + 1, 2, 10, QLatin1Char('0')).arg(name);
        EXPECT_TRUE(WithCaption(widget).save(kOut + "/" + file, "PNG")) << file.toStdString();
        shots.push_back({file, caption});
    }
    void WriteIndex()
    {
        QFile file(kOut + "/index.html");
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        QTextStream s(&file);
        s << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>A night at the telescope</title>\n"
             "<style>body{font-family:sans-serif} figure{display:inline-block;margin:12px;vertical-align:top}"
             " figcaption{font-size:small}</style></head><body>\n<h1>A night at the telescope</h1>\n";
        for (const Shot& shot : shots)
            s << "<figure><img src=\"" << shot.file.toHtmlEscaped() << "\"><figcaption>" << shot.caption.toHtmlEscaped()
              << "</figcaption></figure>\n";
        s << "</body></html>\n";
    }
    // A modal dialog opened by a frame command, driven by step while it is up.
    void RunCommandDialog(UINT command, std::function<void(CWnd*)> step)
    {
        bool ran = false;
        AfxTestWhenModal([&](CWnd* d) {
            ran = true;
            step(d);
        });
        frame->SendMessage(WM_COMMAND, command);
        EXPECT_TRUE(ran) << "command " << command << " opened no dialog";
    }

    void StartAndChooseSite();
    void ConnectDevices();
    void Focus();
    void RunSeries();
    void TakeOneFrame(int count);
    void CloseAndRestart();

    std::unique_ptr<CNightApp> app;
    bool splashShown = false;
    CMainFrame* frame = nullptr;
    std::vector<CString> boxes;
    std::vector<int> answers;
    std::vector<Shot> shots;
    QString data, config;
    QString seriesFolder;
    Watchdog watchdog{std::chrono::minutes(4)};
};

// 1. The splash, the main frame with the chart bar and the toolbars; the site from the city list, stored as
// the default.
void Night::StartAndChooseSite()
{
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

    CString city;
    RunCommandDialog(CMainFrame::ID_CHART_SITE, [&](CWnd* obs) {
        AfxTestWhenModal([&](CWnd* list) {
            auto* tree = static_cast<CTreeCtrl*>(list->GetDlgItem(CDlgCity::IDC_TREE));
            HTREEITEM item = tree ? tree->GetRootItem() : nullptr;
            while (item && tree->ItemHasChildren(item)) item = tree->GetChildItem(item);
            if (item) {
                tree->SelectItem(item);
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
    ASSERT_FALSE(city.IsEmpty()) << "the city list offered no city";
    CString location;
    CRegistry::Read("Default", "location", "", &location);
    EXPECT_EQ(location.Find("location("), 0) << "the site is stored as the default: " << location.GetString();
    EXPECT_EQ(boxes.size(), 1u);
    Snap(frame, "main_frame", "メインフレームとツールバー");
    Snap(frame->m_wndCorVel.GetWidget()->window(), "chart", "星図バー");
}

// 2. The cameras and the mount in the device dialog; date and place sent; the marker on the chart.
void Night::ConnectDevices()
{
    CCat* cat = frame->m_pCat;
    ASSERT_NE(cat, nullptr);
    cat->SetShowMsgBox(0);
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
    ASSERT_TRUE(AfxTestFireTimer(frame, CMainFrame::TIMER_TELESCOPE)) << "the telescope timer runs";
    double ra = 0, dec = 0;
    cat->TelGetPos(&ra, &dec);
    EXPECT_TRUE(frame->m_bTelescopeMarker) << "the telescope marker is on the chart";
    EXPECT_EQ(frame->m_strScopeInfo, CMainFrame::FormatScopeLine(ra, dec, cat->TelIsBusy()));
    EXPECT_EQ(frame->ChartDoit("? TelescopePos.visible").MakeLower(), "true");
    EXPECT_FALSE(frame->GetStatusBar().GetPaneText(CMainFrame::PANE_MAIN_CAMERA).IsEmpty());
    Snap(frame->m_wndCorVel.GetWidget()->window(), "mount_on_chart", "望遠鏡マーカーが星図に");
}

// 4. Focus: single frames of the star field around the mount until the history holds a peak.
void Night::Focus()
{
    CCat* cat = frame->m_pCat;
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_FOCUS);
    CDlgCcdFocus* focus = frame->m_pDlgFocus;
    ASSERT_TRUE(focus && focus->GetSafeHwnd() && focus->IsWindowVisible()) << "the focus command shows the window";
    AfxTestClick(focus, CDlgCcdFocus::IDC_HISTORY);
    CDlgCcdFocusHistory* history = frame->m_pDlgFocusHistory;
    ASSERT_TRUE(history && history->GetSafeHwnd() && history->IsWindowVisible()) << "its history";
    AfxTestSetText(focus, CDlgCcdFocus::IDC_TIME, "0.1");
    for (int i = 0; i < 5; ++i) {
        const int before = history->GetDataSize();
        ASSERT_TRUE(AfxTestClick(focus, CDlgCcdFocus::IDC_SHOOT_ONCE));
        ASSERT_TRUE(WaitUntil([&] { return history->GetDataSize() > before && !cat->IsBusy(); }, 15000))
            << "focus frame " << i << " never reached the history";
    }
    Pump(10);
    EXPECT_GT(history->GetHistory().GetMaxOfMax(), 0) << "the star field shows a peak";
    EXPECT_FALSE(Text(focus, CDlgCcdFocus::IDC_PEAK).IsEmpty());
    Snap(focus, "focus", "ピント合わせ");
    Snap(history, "focus_history", "ピントの履歴");
    focus->ShowWindow(SW_HIDE);
    history->ShowWindow(SW_HIDE);
}

// 6. A series of 50 frames with quiet auto-save from the exposure window; every file readable by cfitsio
// with its header cards.
void Night::RunSeries()
{
    seriesFolder = data + "/night/series";
    const char* section = CDlgExposureAutoSave::kSection;
    CRegistry::Write(section, "AutoGenerating", 1, CRegistry::flag);
    CRegistry::Write(section, "AutoSave", 1, CRegistry::flag);
    CRegistry::Write(section, "QuietMode", 1, CRegistry::flag);
    CRegistry::Write(section, "Overwrite", 0, CRegistry::integer);
    CRegistry::Write(section, "FormatStr", "night");
    CRegistry::Write(section, "Digits", 3, CRegistry::integer);
    CRegistry::Write(section, "StartNum", 1, CRegistry::integer);
    CRegistry::Write(section, "Path", seriesFolder.toUtf8().constData());

    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
    CDlgExposure* d = frame->m_pDlgExposure;
    ASSERT_TRUE(d && d->GetSafeHwnd() && d->IsWindowVisible()) << "Ctrl+T shows the exposure window";
    using Exp = CDlgExposure;
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.1");
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "50");
    ASSERT_TRUE(AfxTestClick(d, Exp::IDC_EXP_BTN_ADDBATCH));
    ASSERT_TRUE(AfxTestClick(d, Exp::IDC_EXP_BTN_RUNBATCH));
    Snap(d, "series_running", "50枚の連続撮影");
    const auto start = std::chrono::steady_clock::now();
    bool running = true;
    int questions = 0;
    bool escaped = false;
    while (running && std::chrono::steady_clock::now() - start < std::chrono::minutes(2)) {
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
        running = Text(d, Exp::IDC_EXP_BTN_RUNBATCH) != "実行(&R)";
    }
    ASSERT_FALSE(running) << "the series did not end";
    Pump(20);
    const QStringList files = QDir(seriesFolder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 50);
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
    ASSERT_TRUE(WaitUntil([&] { return app->GetDocumentCount() == count; }, 30000)) << "the frame opened no window";
    ASSERT_TRUE(WaitUntil([&] {
        AfxTestFireTimer(d, CDlgExposure::kStatusTimer);
        return Text(d, CDlgExposure::IDC_EXP_BTN_RUNBATCH) == "実行(&R)";
    }, 30000));
    d->ShowWindow(SW_HIDE);
}

// 9. The close asks about the unsaved image and stores the layout; the next start restores it.
void Night::CloseAndRestart()
{
    // Frames without auto-save stay open as unsaved images.
    CRegistry::Write(CDlgExposureAutoSave::kSection, "AutoSave", 0, CRegistry::flag);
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
    }
    Snap(frame, "unsaved_frame", "保存していない画像");

    // A layout of the night's own: the telescope bar hidden.
    frame->ShowControlBar(&frame->m_wndTelescopeBar, FALSE, FALSE);
    Pump();
    boxes.clear();
    CString question;
    AfxTestWhenModal([&](CWnd* ask) {
        question = Text(ask, CDlgYesNoAll::IDC_MESSAGE);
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
    {
        SCOPED_TRACE("start and site");
        watchdog.Step("start and site");
        StartAndChooseSite();
        if (HasFatalFailure()) return;
    }
    {
        SCOPED_TRACE("devices");
        watchdog.Step("devices");
        ConnectDevices();
        if (HasFatalFailure()) return;
    }
    {
        SCOPED_TRACE("focus");
        watchdog.Step("focus");
        Focus();
        if (HasFatalFailure()) return;
    }
    {
        SCOPED_TRACE("series");
        watchdog.Step("series");
        RunSeries();
        if (HasFatalFailure()) return;
    }
    {
        SCOPED_TRACE("close and restart");
        watchdog.Step("close and restart");
        CloseAndRestart();
    }
}

}  // namespace
