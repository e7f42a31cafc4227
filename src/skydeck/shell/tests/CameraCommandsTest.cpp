// The frame's camera commands and controller messages: the exposure window made with the frame and opened
// from its command, frames of its series arriving as image windows, the six filter items, the active
// camera and a camera that disconnects.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "Cat.h"
#include "CcdCtrl.h"
#include "DlgSequential.h"
#include "ChartCommandIds.h"
#include "BarCorVel.h"
#include "ChildFrame.h"
#include "CmdTarget.h"
#include "CommonDialogs.h"
#include "DlgCatConfig.h"
#include "DlgCcdAbort.h"
#include "DlgCcdFilter.h"
#include "DlgExposure.h"
#include "DlgExposureAutoSave.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Keys.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "Registry.h"
#include "BitranDriver.h"
#include "BitranSimDriver.h"
#include "SbigDriver.h"
#include "SbigSimulator.h"
#include "SimStarSky.h"
#include "TelCtrl.h"
#include "TelSettings.h"
#include "TestControls.h"
#include "UiInbox.h"
#include "VelMessages.h"
#include "VelimgDoc.h"
#include "VelimgView.h"
#include "WaitUntil.h"

// The program's own LONGLONG stands; cfitsio takes it.
#define LONGLONG_TYPE
#include <fitsio.h>

namespace {

using Exp = CDlgExposure;

class CameraCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* section : {"DlgExposure", "DlgCcdFocus", "FilterWheel", "DlgExposureAutoSave"})
            CRegistry::DeleteSection(CRegistry::keyProduct, section);
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
        CRegistry::Write("CcdEmulation", "Emulation", 1);
        CRegistry::Write("Ccd", "EmulationReadDataWaitTime", 0.0);
        m_previousSbig = SbigInstallDriver(&sbig);
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        tmpl = new CMultiDocTemplate(1101, RUNTIME_CLASS(CVelimgDoc), RUNTIME_CLASS(CChildFrame),
                                     RUNTIME_CLASS(CVelimgView));
        AfxGetDocManager().AddDocTemplate(tmpl);
    }
    void TearDown() override
    {
        if (cat->IsBusy()) {
            cat->CcdAbortAll();
            WaitUntil([this] { return !cat->IsBusy(); }, 20000);
        }
        AfxGetDocManager().CloseAllDocuments(FALSE);
        AfxGetDocManager().RemoveAllTemplates();
        if (IsWindow(frame)) frame->DestroyWindow();
        SetImageShell(nullptr);
        app.reset();
        SbigInstallDriver(m_previousSbig);
        AfxSetMessageBoxResponder({});
        for (const char* section : {"DlgExposure", "DlgCcdFocus", "FilterWheel", "DlgExposureAutoSave"})
            CRegistry::DeleteSection(CRegistry::keyProduct, section);
    }
    // The application and its main frame, the questions before device actions off.
    void StartProgram()
    {
        app = std::make_unique<CWinApp>("Orbivane");
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(0, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        app->m_pMainWnd = frame;
        SetImageShell(frame);
        cat = frame->m_pCat;
        ASSERT_NE(cat, nullptr);
        cat->SetShowMsgBox(0);
    }
    CCmdUI Update(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(frame, TRUE);
        return ui;
    }
    // The exposure window from its command on the emulated camera, a series started in it.
    CDlgExposure* StartSeries(const char* seconds, const char* count)
    {
        if (cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1) != 1) return nullptr;
        frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
        CDlgExposure* d = frame->m_pDlgExposure;
        if (!d || !d->GetSafeHwnd()) return nullptr;
        AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, seconds);
        AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, count);
        AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE);
        return d;
    }
    // The simulated mount and the emulated camera, connected.
    bool ConnectMountAndCamera()
    {
        if (!frame->m_wndCorVel.m_pCorVel) return false;
        if (!cat->TelConnectVelorr(CTelCtrl::kSimulatorDriver, CTelCtrl::kSimulatorDriver, "COM1")) return false;
        frame->SendMessage(WM_TEL_CONNECTION, 0, 1);
        return cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1) == 1;
    }
    int Documents()
    {
        int n = 0;
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos; tmpl->GetNextDoc(pos)) ++n;
        return n;
    }

    CSbigSimulator sbig;
    std::unique_ptr<CWinApp> app;
    CMainFrame* frame = nullptr;
    CCat* cat = nullptr;
    CMultiDocTemplate* tmpl = nullptr;
    std::vector<CString> boxes;

private:
    CSbigDriverBackend* m_previousSbig = nullptr;
};

TEST_F(CameraCommands, TheExposureWindowOpensFromItsCommandAndItsFramesBecomeImageWindows)
{
    ASSERT_NE(frame->m_pDlgExposure, nullptr) << "made with the frame";
    EXPECT_EQ(frame->m_pDlgExposure->GetSafeHwnd(), nullptr) << "its window comes with the first show";
    EXPECT_FALSE(Update(CMainFrame::ID_CCD_EXPOSURE).m_bEnabled);

    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    EXPECT_TRUE(Update(CMainFrame::ID_CCD_EXPOSURE).m_bEnabled);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
    CDlgExposure* d = frame->m_pDlgExposure;
    ASSERT_NE(d->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(d->IsWindowVisible());

    // The active view's selection reaches the window.
    frame->ReportSelection(CRect(4, 5, 60, 70));
    EXPECT_EQ(d->m_rcSelection, CRect(4, 5, 60, 70));

    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.1");
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "2");
    AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE);
    ASSERT_TRUE(cat->IsCcdExposureBusy());
    ASSERT_TRUE(WaitUntil([&] {
        AfxTestFireTimer(d, Exp::kStatusTimer);
        return !cat->IsBusy();
    }, 20000));
    fw::DrainUiInbox();
    EXPECT_EQ(Documents(), 2);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CameraCommands, TheCameraPanesNameTheirCameras)
{
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    // The controller's word about the active camera refreshes the panes as the camera timer does.
    frame->SendMessage(WM_CAT_ACTIVECAMERA, 0, 0);
    const CString main = frame->GetStatusBar().GetPaneText(CMainFrame::PANE_MAIN_CAMERA);
    const CString sub = frame->GetStatusBar().GetPaneText(CMainFrame::PANE_SUB_CAMERA);
    EXPECT_EQ(main, CString("ﾒｲﾝCCD: ") + cat->CcdOnCcdTimer(0));
    EXPECT_GT(main.GetLength(), CString("ﾒｲﾝCCD: ").GetLength()) << "the controller's text follows";
    EXPECT_EQ(sub, CString("ｻﾌﾞCCD: -----")) << "no guide camera";
}

TEST_F(CameraCommands, TheSequentialListOpensOnTheChartsTarget)
{
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    CBarCorVel& chart = frame->m_wndCorVel;
    ASSERT_NE(chart.m_pCorVel, nullptr);
    // Polaris never sets at the program's northern sites: the search bar always finds it.
    chart.GetSearchBar().GetCombo().SetWindowText("Polaris");
    frame->SendMessage(WM_COMMAND, ID_CORVEL_SEARCH, 0);
    const CString object = chart.GetClickDataObject();
    ASSERT_FALSE(object.IsEmpty()) << "the search bar found Polaris";

    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_SEQUENTIAL, 0);
    CDlgSequential* list = frame->m_pDlgSequential;
    ASSERT_TRUE(list && list->IsWindowVisible());
    const CCatBatch& target = list->GetCurrentTarget();
    EXPECT_TRUE(target.m_bGoto);
    EXPECT_EQ(target.m_strGotoObject, object);
    EXPECT_DOUBLE_EQ(target.m_dGotoRa, chart.GetClickDataRA());
    EXPECT_DOUBLE_EQ(target.m_dGotoDec, chart.GetClickDataDec());
    const CString shown = AfxTestText(list, CDlgSequential::IDC_SEQ_STC_TARGET);
    EXPECT_EQ(shown.Find("赤経 00h00m00s"), -1) << shown.GetString();
    EXPECT_EQ(shown, target.GetGotoInfo()) << "the line shows the target";
    list->ShowWindow(SW_HIDE);
}

TEST_F(CameraCommands, EscDuringASeriesHoldsItWhileTheAbortQuestionIsOpenAndEachAnswerDoesWhatItSays)
{
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
    CDlgExposure* d = frame->m_pDlgExposure;
    ASSERT_TRUE(d && d->GetSafeHwnd());
    const int frames = 12;
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.1");
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, std::to_string(frames).c_str());
    auto arrived = [&] {
        fw::DrainUiInbox();
        return Documents();
    };

    for (int answer : {IDCANCEL, IDOK}) {
        AfxGetDocManager().CloseAllDocuments(FALSE);
        AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE);
        ASSERT_TRUE(cat->IsCcdExposureBusy() || cat->IsCcdBatchBusy());
        ASSERT_TRUE(WaitUntil([&] { return arrived() >= 2; }, 20000)) << "the series runs";

        // Esc: while the question is open for a second, no further frame is taken.
        int atQuestion = -1, afterSecond = -1;
        AfxTestWhenModal([&](CWnd* dialog) {
            atQuestion = arrived();
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (std::chrono::steady_clock::now() < end) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                arrived();
            }
            afterSecond = arrived();
            AfxTestClick(dialog, answer);
        });
        AfxTestSetKeyState(VK_ESCAPE, TRUE);
        AfxTestSetKeyState(VK_ESCAPE, FALSE);
        AfxTestFireTimer(frame, CMainFrame::TIMER_CHART);
        ASSERT_GE(atQuestion, 2) << "the question was asked";
        EXPECT_LE(afterSecond, atQuestion + 1) << "the frame being read may still arrive, no further one";

        // The window's status tick after the controller is idle, so the next Expose starts a series
        // rather than asking to stop one.
        ASSERT_TRUE(WaitUntil([&] {
            const bool idle = !cat->IsBusy();
            AfxTestFireTimer(d, Exp::kStatusTimer);
            return idle;
        }, 30000));
        if (answer == IDCANCEL) {
            EXPECT_EQ(arrived(), frames) << "going on takes the rest of the series";
        } else {
            EXPECT_LE(arrived(), afterSecond + 1) << "stopping takes no further frame";
        }
    }
}

// Esc pressed on the stop question answers it (go on); that press is spent with the question, so the
// ticks after it ask nothing until Esc is pressed again.
TEST_F(CameraCommands, EscThatAnswersTheStopQuestionDoesNotAskItAgain)
{
    ASSERT_NE(StartSeries("0.3", "30"), nullptr);
    ASSERT_TRUE(cat->IsCcdExposureBusy() || cat->IsCcdBatchBusy());

    // Every question of the test is answered with Esc on it.
    struct Answers {
        int questions = 0;
        CString title;
        bool active = true;
    };
    const auto answers = std::make_shared<Answers>();
    std::function<void()> arm = [answers, &arm] {
        AfxTestWhenModal([answers, &arm](CWnd* question) {
            if (!answers->active) return;
            ++answers->questions;
            question->GetWindowText(answers->title);
            QTest::keyClick(question->GetWidget(), Qt::Key_Escape);
            arm();
        }, 3000);
    };
    struct Disarm {
        std::shared_ptr<Answers> answers;
        ~Disarm() { answers->active = false; }
    } disarm{answers};
    arm();
    auto tick = [&] {
        AfxTestFireTimer(frame, CMainFrame::TIMER_CHART);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    AfxTestSetKeyState(VK_ESCAPE, TRUE);
    AfxTestSetKeyState(VK_ESCAPE, FALSE);
    tick();
    ASSERT_GE(answers->questions, 1) << "Esc during the series asks";
    EXPECT_LE(answers->questions, 2) << "one question per busy job";
    EXPECT_EQ(answers->title, CString("撮像の中止"));
    const int asked = answers->questions;

    // The ticks of the next frames: the series goes on and nothing asks again.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(cat->IsBusy()) << "the series goes on";
        tick();
        AfxTestFireTimer(frame, CMainFrame::TIMER_CAMERA);
    }
    EXPECT_EQ(answers->questions, asked);

    // A new Esc asks again.
    AfxTestSetKeyState(VK_ESCAPE, TRUE);
    AfxTestSetKeyState(VK_ESCAPE, FALSE);
    const int before = answers->questions;
    tick();
    EXPECT_GT(answers->questions, before);
}

TEST_F(CameraCommands, AFrameThatCannotBeWrittenStopsTheSeriesAndTheMessageNamesTheFolderAndItsFreeSpace)
{
    // Auto-save into a folder that cannot be made: a file has its name.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString blocked = dir.path() + "/frames";
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const CString folder(blocked.toUtf8().constData());
    const char* section = CDlgExposureAutoSave::kSection;
    CRegistry::Write(section, "AutoGenerating", 1, CRegistry::flag);
    CRegistry::Write(section, "AutoSave", 1, CRegistry::flag);
    CRegistry::Write(section, "QuietMode", 0, CRegistry::flag);
    CRegistry::Write(section, "FormatStr", "$(O)$(F)");
    CRegistry::Write(section, "Path", folder);
    CDlgExposureAutoSave::ResetGenerator();

    CDlgExposure* d = StartSeries("0.1", "20");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        fw::DrainUiInbox();
        AfxTestFireTimer(d, Exp::kStatusTimer);
        return !cat->IsBusy();
    }, 30000));
    fw::DrainUiInbox();
    AfxTestFireTimer(frame, CMainFrame::TIMER_CHART);
    EXPECT_GE(Documents(), 1);
    EXPECT_LE(Documents(), 2) << "the first frame that could not be written stopped the series";
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) EXPECT_TRUE(tmpl->GetNextDoc(pos)->IsModified());
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().Find("中止"), -1) << boxes.back().GetString();
    EXPECT_NE(boxes.back().Find(folder), -1) << boxes.back().GetString();
    EXPECT_NE(boxes.back().Find("空き容量: "), -1) << boxes.back().GetString();
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) tmpl->GetNextDoc(pos)->SetModifiedFlag(FALSE);
}

TEST_F(CameraCommands, TheFilterItemsFollowTheImagingCamerasWheel)
{
    for (UINT id = CMainFrame::ID_CCD_FILTER_FIRST; id <= CMainFrame::ID_CCD_FILTER_LAST; ++id) {
        const CCmdUI ui = Update(id);
        EXPECT_FALSE(ui.m_bEnabled) << id;
        CString text;
        text.Format("&%u Filter%u", id - CMainFrame::ID_CCD_FILTER_FIRST + 1, id - CMainFrame::ID_CCD_FILTER_FIRST + 1);
        EXPECT_EQ(ui.m_strText, text);
    }
    CSbigSimCameraSpec spec = CSbigSimCameraSpec::ST7();
    spec.wheelModel = CFWSEL_CFW402;
    sbig.AttachCamera(spec, DEV_USB);
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_SBIG, CCD_PORT_USB1), 1);
    CCcdFturret wheel = CCat::LoadFilterWheel(4, 0);  // four filters
    cat->CcdSetFilterInstalled(1, 0);
    ASSERT_TRUE(WaitUntil([&] {
        cat->CcdSetFturret(&wheel, 0);  // taken once no other wheel job runs
        return cat->CcdIsFilterInstalled(0) == 1 && cat->CcdGetFilterCount(0) == 4;
    }));

    // "&3": a turn asked while the wheel is still busy is not taken, so the item is chosen until it is.
    ASSERT_TRUE(WaitUntil([&] {
        if (cat->CcdGetFilter(0) != 3) frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_FILTER_FIRST + 2);
        return cat->CcdGetFilter(0) == 3 && !cat->CcdIsFilterMoving(0);
    }, 20000)) << cat->CcdGetFilter(0);
    for (int n = 1; n <= 6; ++n) {
        const CCmdUI ui = Update(CMainFrame::ID_CCD_FILTER_FIRST + n - 1);
        EXPECT_EQ(ui.m_bEnabled, n <= 4) << n;
        CString expected;  // the wheel's own names, the places it lacks too
        expected.Format("&%d %s", n, cat->CcdGetFilterStr(n, 0).GetString());
        EXPECT_EQ(ui.m_strText, expected) << n;
        EXPECT_EQ(ui.m_nCheck, n == 3 ? 1 : 0) << n;
    }
}

TEST_F(CameraCommands, TheActiveCameraMessageAndTheSwapThatStaysDisabled)
{
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    ASSERT_EQ(cat->CcdConnect(1, CCD_TYPE_NIL, CCD_PORT_USB1 + 1), 1);
    frame->SendMessage(WM_CAT_ACTIVECAMERA, 1, 0);
    EXPECT_EQ(cat->CcdGetActive(), 1);
    EXPECT_FALSE(frame->GetStatusBar().GetPaneText(CMainFrame::PANE_SUB_CAMERA).IsEmpty());
    frame->SendMessage(WM_CAT_ACTIVECAMERA, 0, 0);
    EXPECT_EQ(cat->CcdGetActive(), 0);
    EXPECT_FALSE(Update(CMainFrame::ID_CCD_SWAP).m_bEnabled);
    frame->SendMessage(WM_CAT_SWAPCAMERA, 0, 0);
    EXPECT_EQ(cat->CcdGetActive(), 1) << "a camera window may still ask for the swap";
}

TEST_F(CameraCommands, ADisconnectedCameraHidesTheWindowsAndIsToldOutsideTheDeviceSetup)
{
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    const struct {
        LPARAM lParam;
        const char* message;
    } cases[] = {
        {MAKELONG(1, 0), "撮像用 CCD が切断されました。"},
        {MAKELONG(0, 0), "ガイド用 CCD が切断されました。"},
        {MAKELONG(1, 1), nullptr},  // during device setup
    };
    for (const auto& c : cases) {
        boxes.clear();
        frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
        ASSERT_TRUE(frame->m_pDlgExposure->IsWindowVisible());
        frame->SendMessage(WM_CAT_EVENT, CAT_EVENT_DISCONNECTED, c.lParam);
        EXPECT_FALSE(frame->m_pDlgExposure->IsWindowVisible());
        if (c.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], CString(c.message));
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
    // Other events are not the frame's business.
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
    frame->SendMessage(WM_CAT_EVENT, CAT_EVENT_CAMERA_INFO, MAKELONG(1, 0));
    EXPECT_TRUE(frame->m_pDlgExposure->IsWindowVisible());

    // The controller's own event, posted when the camera goes.
    boxes.clear();
    cat->RaiseEvent(CAT_EVENT_DISCONNECTED, MAKELONG(1, 0));
    EXPECT_TRUE(WaitUntil([&] { return !frame->m_pDlgExposure->IsWindowVisible(); }));
    EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace

namespace {

// A saved frame as cfitsio reads it: how often each key stands in the header, the first value of each,
// and the samples.
struct SavedFrame {
    int status = 0;
    std::map<std::string, int> count;
    std::map<std::string, std::string> value;
    std::vector<std::string> comments;  // the texts of the COMMENT cards
    std::vector<double> samples;
};

SavedFrame ReadSavedFrame(const std::string& path)
{
    SavedFrame f;
    fitsfile* file = nullptr;
    if (fits_open_file(&file, path.c_str(), READONLY, &f.status)) return f;
    int cards = 0;
    fits_get_hdrspace(file, &cards, nullptr, &f.status);
    for (int i = 1; i <= cards; ++i) {
        char card[FLEN_CARD] = {}, key[FLEN_KEYWORD] = {}, value[FLEN_VALUE] = {}, comment[FLEN_COMMENT] = {};
        int length = 0;
        fits_read_record(file, i, card, &f.status);
        fits_get_keyname(card, key, &length, &f.status);
        if (std::string(key) == "COMMENT") {
            std::string text = std::string(card).substr(8);
            text.erase(text.find_last_not_of(' ') + 1);
            f.comments.push_back(text);
        }
        if (std::string(key) == "COMMENT" || std::string(key).empty()) continue;
        fits_parse_value(card, value, comment, &f.status);
        if (f.count[key]++ == 0) f.value[key] = value;
    }
    long axes[2] = {0, 0};
    fits_get_img_size(file, 2, axes, &f.status);
    f.samples.resize(static_cast<size_t>(axes[0] * axes[1]));
    int nulls = 0;
    fits_read_img(file, TDOUBLE, 1, static_cast<LONGLONG>(f.samples.size()), nullptr, f.samples.data(), &nulls,
                  &f.status);
    fits_close_file(file, &f.status);
    return f;
}

// Frames saved quietly as f01.fts, f02.fts ... into a scratch folder, with room enough, while it lives.
class QuietNight {
public:
    QuietNight()
    {
        EXPECT_TRUE(m_dir.isValid());
        const char* section = CDlgExposureAutoSave::kSection;
        CRegistry::Write(section, "AutoGenerating", 1, CRegistry::flag);
        CRegistry::Write(section, "AutoSave", 1, CRegistry::flag);
        CRegistry::Write(section, "QuietMode", 1, CRegistry::flag);
        CRegistry::Write(section, "Overwrite", 0, CRegistry::integer);
        CRegistry::Write(section, "FormatStr", "f$(F)");
        CRegistry::Write(section, "Digits", 2, CRegistry::integer);
        CRegistry::Write(section, "StartNum", 1, CRegistry::integer);
        CRegistry::Write(section, "Path", CString((m_dir.path() + "/night").toUtf8().constData()));
        CDlgExposureAutoSave::ResetGenerator();
        CDlgExposureAutoSave::s_freeSpaceQuery = [](const CString&, unsigned long long* free) {
            *free = 1ULL << 40;
            return TRUE;
        };
    }
    ~QuietNight() { CDlgExposureAutoSave::s_freeSpaceQuery = m_freeSpace; }
    QuietNight(const QuietNight&) = delete;
    QuietNight& operator=(const QuietNight&) = delete;

    QStringList Files() const { return QDir(m_dir.path() + "/night").entryList(QDir::Files, QDir::Name); }
    std::string Path(const QString& name) const { return (m_dir.path() + "/night/" + name).toStdString(); }

private:
    QTemporaryDir m_dir;
    std::function<BOOL(const CString&, unsigned long long*)> m_freeSpace = CDlgExposureAutoSave::s_freeSpaceQuery;
};

// The first value of key as a number, 0 when the header lacks it.
double FrameCardNumber(const SavedFrame& f, const char* key)
{
    const auto at = f.value.find(key);
    return at == f.value.end() ? 0.0 : std::atof(at->second.c_str());
}

// The light a simulated frame of one-pixel bins gathered, the sky's and the stars': the sum of its samples
// over the bias of a frame that saw none.
double LightOverBias(const std::vector<double>& samples)
{
    const double bias = SimSkyLook().background;
    double light = 0.0;
    for (double v : samples) light += v - bias;
    return light;
}

// The look of the simulated sky for comparing light: no noise, and stars dim enough that none saturates in a
// few seconds.
SimSkyLook DimNoiselessLook()
{
    SimSkyLook look;
    look.noise = 0.0;
    look.peakAtMag10 = 20.0;
    return look;
}

// The series the exposure window started is over and the window has seen it (its button starts a new one).
// Whether the schedule window's list, started with OK, has run to its end within limitMs (its poll timer
// fired as the window's clock would); the window's last poll then shown.
bool SequenceFinished(CCat* cat, CDlgSequential* list, int limitMs)
{
    const bool finished = WaitUntil([&] {
        fw::DrainUiInbox();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        AfxTestFireTimer(list, CDlgSequential::kPollTimer);
        return !cat->IsBusy();
    }, limitMs);
    AfxTestFireTimer(list, CDlgSequential::kPollTimer);
    fw::DrainUiInbox();
    return finished;
}

bool SeriesFinished(CCat* cat, CDlgExposure* d)
{
    return WaitUntil([&] {
        AfxTestFireTimer(d, Exp::kStatusTimer);
        return !cat->IsBusy() && !d->m_bBusy;
    }, 20000);
}

// A whole frame of a length the exposure window takes, as cfitsio reads it, with the camera's record of it.
struct WholeFrame {
    double asked = 0.0;    // seconds
    double openSec = 0.0;  // the camera's record
    SavedFrame saved;
};

// A frame planned for plannedSec stopped with "中止 & 画像転送" once the program's own record of the exposure
// (the remaining time the camera reports) shows a second gone, then two whole frames, the hundredths of a
// second (the exposure window's unit) just below and just above the time the camera had the stopped one open
// (its own record, to the millisecond), all taken and saved quietly by the exposure window d.
struct StoppedAndWhole {
    bool taken = false;
    double exptime = 0.0;  // the stopped frame's EXPTIME: the program's record of its time
    double openSec = 0.0;  // the camera's record: how long the stopped frame gathered light
    SavedFrame stopped;
    WholeFrame below, above;
};

StoppedAndWhole StopThenRepeat(CCat* cat, CDlgExposure* d, const QuietNight& night, const char* plannedSec)
{
    StoppedAndWhole r;
    const int before = static_cast<int>(night.Files().size());
    const double planned = std::atof(plannedSec);
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, plannedSec);
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "1");
    AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE);
    // No verdict on speed: the stop waits for the camera's own count of the time, however long that takes.
    if (!WaitUntil([&] {
            AfxTestFireTimer(d, Exp::kStatusTimer);
            CCcdStatus status;
            CCcdCtrl* const camera = cat->CcdCtrlCcd(0);
            return camera && camera->IsInExposure(&status, 1) && status.m_dRemain <= planned - 1.0;
        }, 20000))
        return r;
    bool asked = false;
    AfxTestWhenModal([&](CWnd* abort) {
        asked = true;
        AfxTestClick(abort, CDlgCcdAbort::IDC_ABO_BTN_READ);
    });
    AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE);
    if (!asked) return r;
    if (!SeriesFinished(cat, d)) return r;
    fw::DrainUiInbox();
    QStringList files = night.Files();
    if (files.size() != before + 1) return r;
    r.stopped = ReadSavedFrame(night.Path(files.back()));
    r.exptime = FrameCardNumber(r.stopped, "EXPTIME");
    r.openSec = SimSkyLastFrameSeconds();
    // Hundredths strictly below and above, never the open time itself (the same time reached by another sum
    // may round the other way).
    r.below.asked = std::floor(r.openSec * 100.0 - 0.05) / 100.0;
    r.above.asked = std::ceil(r.openSec * 100.0 + 0.05) / 100.0;
    int taken = before + 1;
    for (WholeFrame* whole : {&r.below, &r.above}) {
        CString length;
        length.Format("%.2f", whole->asked);
        AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, length);
        AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE);
        if (!SeriesFinished(cat, d)) return r;
        fw::DrainUiInbox();
        files = night.Files();
        if (files.size() != ++taken) return r;
        whole->saved = ReadSavedFrame(night.Path(files.back()));
        whole->openSec = SimSkyLastFrameSeconds();
    }
    r.taken = true;
    return r;
}

// The verdicts on a stopped frame and the whole frames after it (StopThenRepeat), against the camera's own
// record of the time. remainingStep: the unit of the remaining time the camera reports (the program's
// EXPTIME of a stopped frame is the planned time less the remaining time it read last before the stop).
void ExpectStoppedFrameHoldsItsTime(const StoppedAndWhole& stop, double plannedSec, double remainingStep)
{
    ASSERT_TRUE(stop.taken);
    ASSERT_EQ(stop.stopped.status, 0);
    // The stop came after the camera reported a second gone and reached it before the planned end (a
    // planned time long enough that only a hang misses it).
    EXPECT_GE(stop.openSec, 1.0 - remainingStep / 2);
    EXPECT_LT(stop.openSec, plannedSec);
    // EXPTIME: the time the camera had gone when the program looked last before stopping it, so at least the
    // second the stop waited for and no more than the camera was open (each to the step of the camera's
    // remaining time, and the card's hundredth).
    EXPECT_GE(stop.exptime, 1.0 - 0.005);
    EXPECT_LE(stop.exptime, stop.openSec + remainingStep / 2 + 0.005);
    for (const WholeFrame* whole : {&stop.below, &stop.above}) {
        ASSERT_EQ(whole->saved.status, 0);
        EXPECT_DOUBLE_EQ(FrameCardNumber(whole->saved, "EXPTIME"), whole->asked);
        EXPECT_DOUBLE_EQ(whole->openSec, whole->asked) << "the camera had the whole frame open as long as asked";
    }
    // The light: no less than a whole frame a moment shorter holds and no more than one a moment longer. The
    // light grows with the time but not in proportion to it (stars too faint for a short frame show in a
    // longer one, and each sample keeps whole counts, so a few milliseconds change a count), and a noiseless
    // frame of more time never holds less: the stopped frame lies between the two, with no tolerance.
    const double light = LightOverBias(stop.stopped.samples);
    EXPECT_GT(light, 0.0);
    EXPECT_LE(LightOverBias(stop.below.saved.samples), light)
        << "open " << stop.openSec << " s; a whole frame of " << stop.below.asked << " s holds more";
    EXPECT_LE(light, LightOverBias(stop.above.saved.samples))
        << "open " << stop.openSec << " s; a whole frame of " << stop.above.asked << " s holds less";
}

}  // namespace

// A night's frames of different exposures, quietly saved: read back through cfitsio card by card, each
// holds every card once with its own frame's values. A frame stopped with "中止 & 画像転送" holds the light
// of the time it was open (between those of whole frames a moment shorter and longer) and is written as the
// others are (unsigned, BZERO 32768).
TEST_F(CameraCommands, EachSavedFrameHoldsItsOwnCardsOnceAndAStoppedFrameTheLightOfItsTime)
{
    QuietNight night;
    const CSimSkyPointedAt orion(83.82, -5.39, 200.0);  // the Orion nebula's stars
    SimSkySetLook(DimNoiselessLook());
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
    CDlgExposure* d = frame->m_pDlgExposure;
    ASSERT_NE(d->GetSafeHwnd(), nullptr);
    for (const char* seconds : {"0.2", "0.4", "0.6"}) {
        AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, seconds);
        AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "1");
        AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE);
        ASSERT_TRUE(SeriesFinished(cat, d)) << seconds;
    }
    // A 10-s frame stopped after a second, its frame transferred; then whole frames of about its length.
    const StoppedAndWhole stop = StopThenRepeat(cat, d, night, "10");
    ASSERT_TRUE(stop.taken);

    const QStringList files = night.Files();
    ASSERT_EQ(files.size(), 6) << files.join(",").toStdString();
    const std::vector<double> exposures = {0.2, 0.4, 0.6};
    for (qsizetype i = 0; i < files.size(); ++i) {
        const SavedFrame f = ReadSavedFrame(night.Path(files[i]));
        SCOPED_TRACE(files[i].toStdString());
        ASSERT_EQ(f.status, 0);
        for (const auto& [key, n] : f.count) EXPECT_EQ(n, 1) << key;
        for (const char* key : {"DATE-OBS", "UT", "EXPTIME", "DETECTOR", "BZERO"})
            EXPECT_EQ(f.count.count(key), 1u) << key;
        EXPECT_EQ(FrameCardNumber(f, "BZERO"), 32768.0) << "unsigned 16-bit, as every frame";
        if (i < 3) {
            EXPECT_DOUBLE_EQ(FrameCardNumber(f, "EXPTIME"), exposures[static_cast<size_t>(i)]);
        }
    }
    // The stopped frame: its exposure is the time it was open, and its stars hold that time's light.
    ExpectStoppedFrameHoldsItsTime(stop, 10.0, 0.001);
}

// "中止 & 画像転送" on every camera the device dialog offers: a frame planned for 10 s and stopped after a
// second holds the light of the time the camera had it open (between whole frames a moment shorter and
// longer), and its EXPTIME is that time as the program last saw it; the SBIG camera's own block keeps the
// exposure asked for.
TEST_F(CameraCommands, AStoppedFrameOfEveryCameraHoldsTheLightOfItsOpenTime)
{
    QuietNight night;
    const CSimSkyPointedAt orion(83.82, -5.39, 200.0);  // the Orion nebula's stars
    SimSkySetLook(DimNoiselessLook());
    sbig.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
    CBitranSimDriver bitran;
    CBitranSimController& head = bitran.AddUsb(CBitranSimDriver::kPidCamera);
    head.SetHead(CBitranSimController::SLOT_MAIN, {"BT-200  -0042", 0x0F, 14, 768, 512});
    BitranSetDriver(&bitran);
    struct BitranBack {
        ~BitranBack() { BitranSetDriver(nullptr); }
    } bitranBack;

    const struct {
        int type;
        const char* name;
        double remainingStep;  // seconds: the unit of the remaining time the program reads
    } cameras[] = {
        {CCD_TYPE_NIL, "emulated", 0.001},
        {CCD_TYPE_SBIG, "SBIG ST-7", 0.001},  // the program's own count from the start, in milliseconds
        {CCD_TYPE_BITRAN_BJ, "Bitran BJ", 0.1},
        {CCD_TYPE_BITRAN_BT200, "Bitran BT-200", 0.1},
    };
    for (const auto& c : cameras) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(cat->CcdConnect(0, c.type, CCD_PORT_USB1), 1);
        frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
        CDlgExposure* d = frame->m_pDlgExposure;
        ASSERT_NE(d->GetSafeHwnd(), nullptr);
        const StoppedAndWhole stop = StopThenRepeat(cat, d, night, "10");
        ExpectStoppedFrameHoldsItsTime(stop, 10.0, c.remainingStep);
        if (c.type == CCD_TYPE_SBIG) {
            const auto& lines = stop.stopped.comments;
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "[ST7]Exposure = 1000"), 1) << "the time asked for";
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "[ST7]Each_exposure = 1000"), 1);
        }
        cat->CcdDisconnect(0);
    }
}

// A frame taken after the chart's object was sent to the mount names that object in its OBJECT card as the
// chart's target line shows it, in printable ASCII, never by the chart's reference: names of several words,
// a quote doubled, a star known only by its Greek letter spelled out, a comet by its designation first (its
// name may be one of many comets' and end in a number), a constellation, and a position (a click on empty
// sky, typed coordinates in any system) by the constellation it lies in; objects the chart names only in
// Japanese get no card.
TEST_F(CameraCommands, TheObjectCardNamesTheChartsObjectAsTheChartShowsIt)
{
    QuietNight night;
    ASSERT_TRUE(ConnectMountAndCamera());
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
    CDlgExposure* d = frame->m_pDlgExposure;
    ASSERT_NE(d->GetSafeHwnd(), nullptr);
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.1");
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "1");

    // A comet's place in the element file in use (the converted one or the built-in one).
    const auto comet = [&](const char* id) {
        for (int n = 1; n <= 500; ++n) {
            const CString reference = CString("Solar.Comet.no") + std::to_string(n).c_str();
            if (frame->m_wndCorVel.m_pCorVel->Doit("? " + reference + ".ID") == id) return reference;
        }
        return CString("Solar.Comet.none");
    };
    const struct {
        CString reference;
        const char* object;  // null: no OBJECT card
    } cases[] = {
        {"DeepSky.No42", "M42"},
        {"Star.NoH27989", "Betelgeuse"},
        {"Star.NoH71683", "Rigel Kentaurus"},
        {"Star.NoH90185", "Kaus Australis"},
        {"Star.NoH109268", "Al Na'ir"},
        {"Star.NoH82273", "alpha TrA"},
        {"Solar.Planet.Mars", "Mars"},
        {"Solar.Sun", "Sun"},
        {"Solar.Moon", "Moon"},
        {"Solar.Planet.Earth.Satellite.Moon", "Moon"},
        {"Solar.Planet.Jupiter.Satellite.Io", "Io"},
        {"Solar.Planet.Venus", "Venus"},
        {"Solar.Planet.Saturn", "Saturn"},
        {"Solar.Planet.Uranus", "Uranus"},
        {"Solar.Planet.Mercury", "Mercury"},
        {"Solar.Planet.Jupiter", "Jupiter"},
        {"Solar.Planet.Neptune", "Neptune"},
        {"Solar.Planet.Pluto", "Pluto"},
        {"Solar.Comet.no1", "1P/Halley"},
        {comet("9P"), "9P/Tempel 1"},
        {comet("29P"), "29P/Schwassmann-Wachmann 1"},
        {"Solar.MinorPlanet.no1", "Ceres"},
        {"Constellation.And", "And"},
        {"Constellation.UMa", "UMa"},
        {"Equatorial(5.588139,-5.391111)", "Ori"},
        {"Equatorial(0.712300,41.269200)", "And"},
        {"Eqt(13.497900,47.195300)", "CVn"},
        {"Galactic(0.000000,0.000000)", "Sgr"},
        {"meteor.swarm.Perseids.radiant", nullptr},
        {"Nova.No1", nullptr},
    };
    int taken = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference.GetString());
        frame->m_wndCorVel.OnCorVelClickData(c.reference);
        ASSERT_EQ(frame->m_wndCorVel.GetClickDataObject(), c.reference);
        frame->SendMessage(WM_COMMAND, CMainFrame::ID_TEL_GOTO);  // the object goes to the controller
        frame->SendMessage(WM_COMMAND, CMainFrame::ID_TEL_ABORT);  // the frame is taken where the mount is
        AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE);
        ASSERT_TRUE(WaitUntil([&] {
            AfxTestFireTimer(d, Exp::kStatusTimer);
            return !cat->IsBusy() && !d->m_bBusy;
        }, 20000));
        fw::DrainUiInbox();
        const QStringList files = night.Files();
        ASSERT_EQ(files.size(), ++taken);
        const SavedFrame f = ReadSavedFrame(night.Path(files.back()));
        ASSERT_EQ(f.status, 0);
        if (!c.object) {
            EXPECT_EQ(f.count.count("OBJECT"), 0u);
            EXPECT_EQ(f.count.count("RA"), 1u) << "the position is in the frame's cards";
            continue;
        }
        ASSERT_EQ(f.count.count("OBJECT"), 1u);
        std::string quoted;  // as the card holds it: quotes doubled, padded to 30
        for (const char* p = c.object; *p; ++p) quoted += *p == '\'' ? "''" : std::string(1, *p);
        quoted.resize(std::max<size_t>(quoted.size(), 30), ' ');
        EXPECT_EQ(f.value.at("OBJECT"), "'" + quoted + "'");
    }
}

// Schedule entries made with 追加 on a constellation, as the search or its label gives it, and on a click
// on empty sky, which the chart shows as the constellation it lies in: each frame's OBJECT card names the
// constellation as the chart's target line does. Both targets never set at the site.
TEST_F(CameraCommands, AScheduleFrameNamesAConstellationTargetAsTheChartShowsIt)
{
    QuietNight night;
    ASSERT_TRUE(ConnectMountAndCamera());
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_SEQUENTIAL, 0);
    CDlgSequential* list = frame->m_pDlgSequential;
    ASSERT_TRUE(list && list->IsWindowVisible());
    const double latitude = cat->GetCurrentObsLat();
    ASSERT_GT(latitude, 0.0) << "the label of the Little Bear never sets north of the equator";
    double ra = 0, dec = 0;
    ASSERT_EQ(cat->TelGetPos(&ra, &dec), 1);
    CString sky;
    sky.Format("Equatorial(%.6f,%.6f)", ra, 90.0 - latitude / 2);
    const CString skyConstellation = frame->m_wndCorVel.m_pCorVel->Doit("? " + sky + ".Position.Constellation");
    ASSERT_FALSE(skyConstellation.IsEmpty());
    const struct {
        CString reference;
        CString object;
    } targets[] = {{"Constellation.UMi", "UMi"}, {sky, skyConstellation}};
    for (const auto& t : targets) {
        frame->m_wndCorVel.OnCorVelClickData(t.reference);
        ASSERT_TRUE(AfxTestClick(list, CDlgSequential::IDC_SEQ_BTN_ADD)) << t.reference.GetString();
    }
    ASSERT_EQ(list->GetSequence().GetSize(), 2);
    ASSERT_TRUE(AfxTestClick(list, IDOK));
    ASSERT_TRUE(SequenceFinished(cat, list, 120000));
    const QStringList files = night.Files();
    ASSERT_EQ(files.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(targets[i].reference.GetString());
        const SavedFrame f = ReadSavedFrame(night.Path(files[i]));
        ASSERT_EQ(f.status, 0);
        ASSERT_EQ(f.count.count("OBJECT"), 1u);
        std::string card = "'" + std::string(targets[i].object.GetString());
        card.resize(31, ' ');
        EXPECT_EQ(f.value.at("OBJECT"), card + "'");
    }
}

// A schedule stopped while its goto runs: once the mount is still, the status bar no longer says that it
// slews.
TEST_F(CameraCommands, AScheduleStoppedDuringItsGotoLeavesNoSlewingWordInTheStatusBar)
{
    QuietNight night;
    ASSERT_TRUE(ConnectMountAndCamera());
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_SEQUENTIAL, 0);
    CDlgSequential* list = frame->m_pDlgSequential;
    ASSERT_TRUE(list && list->IsWindowVisible());

    // A target clicked in the chart a few seconds' slew from the parked mount, which never sets at the site.
    double ra = 0, dec = 0;
    ASSERT_EQ(cat->TelGetPos(&ra, &dec), 1);
    const double latitude = cat->GetCurrentObsLat();
    const double target = latitude >= 0 ? 90.0 - latitude / 2 : -90.0 - latitude / 2;
    CString clicked;
    clicked.Format("Equatorial(%.6f,%.6f)", ra, target);
    frame->m_wndCorVel.OnCorVelClickData(clicked);
    ASSERT_TRUE(AfxTestClick(list, CDlgSequential::IDC_SEQ_BTN_ADD));
    ASSERT_EQ(list->GetSequence().GetSize(), 1);
    ASSERT_TRUE(list->GetSequence().m_Batches[0].m_bGoto);

    auto status = [&] {
        fw::DrainUiInbox();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return frame->GetStatusBar().GetPaneText(0);
    };
    ASSERT_TRUE(AfxTestClick(list, IDOK));
    ASSERT_TRUE(WaitUntil([&] { return status().Find("導入中") != -1 && cat->TelIsBusy(); }, 10000))
        << "the schedule slews: " << status().GetString();

    // Stopped with the window's button and the question's OK.
    AfxTestWhenModal([](CWnd* question) { AfxTestClick(question, IDOK); });
    ASSERT_TRUE(AfxTestClick(list, IDOK));
    ASSERT_TRUE(WaitUntil([&] {
        status();
        return !cat->IsBusy() && !cat->TelIsBusy();
    }, 30000)) << "the schedule ends and the mount comes to rest";
    // The status bar follows the mount at its next refresh.
    EXPECT_TRUE(WaitUntil([&] { return status().Find("導入中") == -1; }, 10000)) << status().GetString();
}

namespace {

// ｶﾒﾗ > ﾌｨﾙﾀ設定 on the frame: the wheel type chosen by its entry, the first two slots named, OK.
void SetUpWheel(CMainFrame* frame, int type, const char* first, const char* second)
{
    AfxTestWhenModal([type, first, second](CWnd* d) {
        auto* combo = dynamic_cast<CComboBox*>(d->GetDlgItem(CDlgCcdFilter::IDC_FIL_CMB_WHEEL));
        ASSERT_NE(combo, nullptr);
        for (int i = 0; i < combo->GetCount(); ++i)
            if (static_cast<int>(combo->GetItemData(i)) == type) AfxTestSelect(d, CDlgCcdFilter::IDC_FIL_CMB_WHEEL, i);
        AfxTestSetText(d, CDlgCcdFilter::IDC_FIL_EDT_NAME1, first);
        AfxTestSetText(d, CDlgCcdFilter::IDC_FIL_EDT_NAME1 + 1, second);
        AfxTestClick(d, IDOK);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_FILTER);
}

// The FILTER card of a saved frame ("FILTER01" for slot 1), or an empty text when it has none.
std::string FilterCard(const SavedFrame& f)
{
    for (const auto& [key, value] : f.value)
        if (key.rfind("FILTER", 0) == 0) return key + "=" + value;
    return {};
}

}  // namespace

// Every frame taken while a wheel is set up names its filter, whether the wheel was set up after the camera
// connected (the README's order) or before it (a wheel kept from an earlier connection): a single frame and
// a series from the exposure window, and the entries of a schedule however they were made (追加 alone,
// 追加 and 編集 -> OK, a stored list read back).
TEST_F(CameraCommands, EveryFrameTakenWithAWheelNamesItsFilterWhicheverCameFirst)
{
    CSbigSimCameraSpec spec = CSbigSimCameraSpec::ST7();
    spec.wheelModel = CFWSEL_CFW8;
    sbig.AttachCamera(spec, DEV_USB);
    // The schedule needs the mount; its target is where the mount points.
    ASSERT_NE(frame->m_wndCorVel.m_pCorVel, nullptr);
    ASSERT_TRUE(cat->TelConnectVelorr(CTelCtrl::kSimulatorDriver, CTelCtrl::kSimulatorDriver, "COM1"));
    frame->SendMessage(WM_TEL_CONNECTION, 0, 1);
    AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
        boxes.push_back(call.text);
        return (call.type & 0xF) == MB_YESNO ? IDYES : IDOK;
    });
    for (const bool wheelFirst : {false, true}) {
        SCOPED_TRACE(wheelFirst ? "wheel set up before the camera connected" : "wheel set up after");
        QuietNight night;
        // The camera connected and disconnected with the device dialog's button, as the README does it.
        const auto connectButton = [&] {
            CRegistry::Write("DlgCatConfig", "MainCCD", CCD_TYPE_SBIG);
            CRegistry::Write("DlgCatConfig", "MainPort", CCD_PORT_USB1);
            AfxTestWhenModal([](CWnd* dialog) {
                AfxTestClick(dialog, CDlgCatConfig::IDC_CONNECT_MAIN);
                AfxTestClick(dialog, IDOK);
            });
            frame->OnCatConfig();
        };
        connectButton();
        ASSERT_EQ(cat->CcdIsConnected(0), 1);
        // The exposure window stands from the connection on, and the wheel is set up while it does.
        frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
        SetUpWheel(frame, 3, "Halpha", "OIII");
        if (wheelFirst) {  // the wheel kept from this connection for the next
            connectButton();
            ASSERT_EQ(cat->CcdIsConnected(0), 0);
            connectButton();
            ASSERT_EQ(cat->CcdIsConnected(0), 1);
            frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
        }
        ASSERT_TRUE(WaitUntil([&] {
            fw::DrainUiInbox();
            return cat->CcdGetFilter(0) == 1 && !cat->CcdIsFilterMoving(0);
        }, 20000)) << cat->CcdGetFilter(0);

        CDlgExposure* d = frame->m_pDlgExposure;
        ASSERT_NE(d->GetSafeHwnd(), nullptr);
        AfxTestFireTimer(d, Exp::kStatusTimer);
        AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.2");
        for (const char* count : {"1", "2"}) {
            AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, count);
            AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE);
            ASSERT_TRUE(SeriesFinished(cat, d)) << count;
            fw::DrainUiInbox();
        }

        // ｶﾒﾗ > ﾌｨﾙﾀ > the slot's item, until the wheel stands there.
        const auto turnTo = [&](int slot) {
            return WaitUntil([&] {
                if (cat->CcdGetFilter(0) != slot)
                    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_FILTER_FIRST + slot - 1);
                return cat->CcdGetFilter(0) == slot && !cat->CcdIsFilterMoving(0);
            }, 20000);
        };

        // A schedule at the mount's place: two entries made with 追加 alone, the first on Halpha, the second
        // on OIII. Each names its filter as the wheel names it.
        frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_SEQUENTIAL, 0);
        CDlgSequential* list = frame->m_pDlgSequential;
        ASSERT_TRUE(list && list->IsWindowVisible());
        if (list->GetSequence().GetSize() > 0) AfxTestClick(list, CDlgSequential::IDC_SEQ_BTN_CLEAR);
        double ra = 0, dec = 0;
        ASSERT_EQ(cat->TelGetPos(&ra, &dec), 1);
        CString here;
        here.Format("Equatorial(%.6f,%.6f)", ra, dec);
        frame->m_wndCorVel.OnCorVelClickData(here);
        ASSERT_TRUE(AfxTestClick(list, CDlgSequential::IDC_SEQ_BTN_ADD));
        ASSERT_TRUE(turnTo(2));
        ASSERT_TRUE(AfxTestClick(list, CDlgSequential::IDC_SEQ_BTN_ADD));
        const auto entriesName = [&](const char* way) {
            ASSERT_EQ(list->GetSequence().GetSize(), 2) << way;
            const char* names[] = {"Halpha", "OIII"};
            for (int i = 0; i < 2; ++i) {
                const CCcdExposure& e = list->GetSequence().GetAt(i).GetCurrentExposureInfo().m_Exposure;
                EXPECT_EQ(e.m_nFilterNo, i + 1) << way << " entry " << i;
                EXPECT_EQ(e.m_strFilterName, names[i]) << way << " entry " << i;
            }
        };
        entriesName("made with 追加");
        const auto run = [&] {
            ASSERT_TRUE(AfxTestClick(list, IDOK));
            ASSERT_TRUE(SequenceFinished(cat, list, 60000));
        };
        run();
        std::vector<int> wheelSlots = {1, 1, 1, 1, 2};  // the window's three frames, then the schedule's

        // The list stored (ﾘｽﾄ保存), cleared and read back (ﾘｽﾄ読込), then run again from the other slot.
        const CString stored = night.Path("schedule.csv").c_str();
        AfxSetCommonDialogResponder([&](const AfxCommonDialogCall&) {
            AfxCommonDialogAnswer answer;
            answer.ok = true;
            answer.paths = {stored};
            return answer;
        });
        ASSERT_TRUE(AfxTestClick(list, CDlgSequential::IDC_SEQ_BTN_SAVE));
        ASSERT_TRUE(AfxTestClick(list, CDlgSequential::IDC_SEQ_BTN_CLEAR));
        ASSERT_EQ(list->GetSequence().GetSize(), 0);
        ASSERT_TRUE(AfxTestClick(list, CDlgSequential::IDC_SEQ_BTN_LOAD));
        AfxSetCommonDialogResponder({});
        entriesName("read back");
        run();
        wheelSlots.insert(wheelSlots.end(), {1, 2});

        // The second entry opened with 編集 and closed with OK, two frames of 0.2 s. Done last: the edited
        // entry is the template of the window's next 追加.
        if (wheelFirst) {
            AfxTestWhenModal([](CWnd* entry) {
                AfxTestSetText(entry, Exp::IDC_EXP_EDT_TIME, "0.2");
                AfxTestSetText(entry, Exp::IDC_EXP_EDT_COUNT, "2");
                AfxTestClick(entry, IDOK);
            });
            ASSERT_TRUE(AfxTestSelect(list, CDlgSequential::IDC_SEQ_LST_TARGET, 1));
            ASSERT_TRUE(AfxTestClick(list, CDlgSequential::IDC_SEQ_BTN_EDIT));
            entriesName("edited");
            run();
            wheelSlots.insert(wheelSlots.end(), {1, 2, 2});
        }
        list->ShowWindow(SW_HIDE);

        // One more frame from the exposure window, on the wheel as the schedule left it (OIII).
        AfxTestFireTimer(d, Exp::kStatusTimer);  // the window's next look at the controller
        AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "1");
        AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE);
        ASSERT_TRUE(SeriesFinished(cat, d));
        fw::DrainUiInbox();
        d->ShowWindow(SW_HIDE);

        // The frames as cfitsio reads them: the window's three on Halpha, each schedule's Halpha and OIII
        // frames, then the window's last on OIII.
        wheelSlots.push_back(2);
        QStringList files = night.Files();
        files.removeAll("schedule.csv");
        ASSERT_EQ(files.size(), int(wheelSlots.size())) << Documents();
        for (qsizetype i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].toStdString());
            const SavedFrame f = ReadSavedFrame(night.Path(files[i]));
            ASSERT_EQ(f.status, 0);
            EXPECT_EQ(FilterCard(f), wheelSlots[size_t(i)] == 1 ? "FILTER01='Halpha  '" : "FILTER02='OIII    '");
        }
        connectButton();
        ASSERT_EQ(cat->CcdIsConnected(0), 0);
        CRegistry::DeleteSection(CRegistry::keyProduct, "FilterWheel");
        CRegistry::DeleteSection(CRegistry::keyProduct, "DlgCatConfig");
    }
}

namespace {

// A device dialog combo box's entry with this item data, chosen as the user chooses it.
bool ChooseEntry(CWnd* dialog, int id, int data)
{
    auto* combo = dynamic_cast<CComboBox*>(dialog->GetDlgItem(id));
    if (!combo) return false;
    for (int i = 0; i < combo->GetCount(); ++i)
        if (static_cast<int>(combo->GetItemData(i)) == data) return AfxTestSelect(dialog, id, i);
    return false;
}

}  // namespace

// Both chips of one camera connected as the imaging and the guide camera in the device dialog, in either order
// (the SBIG camera's imaging and tracking chips on one link, the Bitran BT-200's main and sub heads on one
// device): every frame the imaging camera is asked for arrives whole, a single frame and a series from the
// exposure window and a schedule's frames, and none is reported lost.
TEST_F(CameraCommands, EveryFrameArrivesWithBothChipsOfOneCameraConnected)
{
    sbig.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
    CBitranSimDriver bitran;
    CBitranSimController& heads = bitran.AddUsb(CBitranSimDriver::kPidCamera);
    heads.SetHead(CBitranSimController::SLOT_MAIN, {"BT-200  -0042", 0x0F, 14, 768, 512});
    heads.SetHead(CBitranSimController::SLOT_SUB, {"BT-200  -0043", 0x0F, 14, 768, 512});
    BitranSetDriver(&bitran);
    struct BitranBack {
        ~BitranBack() { BitranSetDriver(nullptr); }
    } bitranBack;
    ASSERT_NE(frame->m_wndCorVel.m_pCorVel, nullptr);
    ASSERT_TRUE(cat->TelConnectVelorr(CTelCtrl::kSimulatorDriver, CTelCtrl::kSimulatorDriver, "COM1"));
    frame->SendMessage(WM_TEL_CONNECTION, 0, 1);
    // Questions (the schedule's Clear) are answered yes; any other box is a report that fails the test.
    AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
        if ((call.type & 0xF) == MB_YESNO) return IDYES;
        if ((call.type & 0xF) == MB_OKCANCEL) return IDOK;
        boxes.push_back(call.text);
        return IDOK;
    });

    const struct {
        int main, sub;
        const char* name;
        long width, height;  // the imaging chip's frame
    } cameras[] = {
        {CCD_TYPE_SBIG, CCD_TYPE_SBIG_TRACKING, "SBIG ST-7", 765, 510},
        {CCD_TYPE_BITRAN_BT200, CCD_TYPE_BITRAN_BT200_SUB, "Bitran BT-200", 768, 512},
    };
    using D = CDlgCatConfig;
    // The connect button of one camera in the device dialog, its type and port chosen first (type 0: the
    // button of a connected camera, which disconnects it), then OK.
    const auto button = [&](bool sub, int type) {
        AfxTestWhenModal([&](CWnd* d) {
            if (type) {
                EXPECT_TRUE(ChooseEntry(d, sub ? D::IDC_CCD_SUB : D::IDC_CCD_MAIN, type)) << type;
                EXPECT_TRUE(ChooseEntry(d, sub ? D::IDC_PORT_SUB : D::IDC_PORT_MAIN, CCD_PORT_USB1));
            }
            AfxTestClick(d, sub ? D::IDC_CONNECT_SUB : D::IDC_CONNECT_MAIN);
            AfxTestClick(d, IDOK);
        });
        frame->OnCatConfig();
    };
    for (const auto& c : cameras) {
        for (const bool subFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (subFirst ? ", guide chip connected first" : ", imaging chip first"));
            QuietNight night;
            boxes.clear();
            button(subFirst, subFirst ? c.sub : c.main);
            button(!subFirst, subFirst ? c.main : c.sub);
            ASSERT_EQ(cat->CcdIsConnected(0), 1);
            ASSERT_EQ(cat->CcdIsConnected(1), 1);
            ASSERT_EQ(cat->CcdGetActive(), 0) << "the imaging camera takes the frames";

            // A single frame and a series of three from the exposure window.
            frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
            CDlgExposure* d = frame->m_pDlgExposure;
            ASSERT_NE(d->GetSafeHwnd(), nullptr);
            AfxTestFireTimer(d, Exp::kStatusTimer);
            AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.2");
            for (const char* count : {"1", "3"}) {
                AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, count);
                AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE);
                // The wheel set-up of each chip's OK holds the camera for its settling first.
                ASSERT_TRUE(WaitUntil([&] {
                    AfxTestFireTimer(d, Exp::kStatusTimer);
                    return !cat->IsBusy() && !d->m_bBusy;
                }, 60000)) << count;
                fw::DrainUiInbox();
            }
            d->ShowWindow(SW_HIDE);

            // A schedule of five frames where the mount points.
            frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_SEQUENTIAL, 0);
            CDlgSequential* list = frame->m_pDlgSequential;
            ASSERT_TRUE(list && list->IsWindowVisible());
            if (list->GetSequence().GetSize() > 0) AfxTestClick(list, CDlgSequential::IDC_SEQ_BTN_CLEAR);
            double ra = 0, dec = 0;
            ASSERT_EQ(cat->TelGetPos(&ra, &dec), 1);
            CString here;
            here.Format("Equatorial(%.6f,%.6f)", ra, dec);
            frame->m_wndCorVel.OnCorVelClickData(here);
            ASSERT_TRUE(AfxTestClick(list, CDlgSequential::IDC_SEQ_BTN_ADD));
            AfxTestWhenModal([](CWnd* entry) {
                AfxTestSetText(entry, Exp::IDC_EXP_EDT_TIME, "0.2");
                AfxTestSetText(entry, Exp::IDC_EXP_EDT_COUNT, "5");
                AfxTestClick(entry, IDOK);
            });
            ASSERT_TRUE(AfxTestClick(list, CDlgSequential::IDC_SEQ_BTN_EDIT));
            ASSERT_EQ(list->GetSequence().GetSize(), 1);
            ASSERT_TRUE(AfxTestClick(list, IDOK));
            ASSERT_TRUE(SequenceFinished(cat, list, 60000));
            list->ShowWindow(SW_HIDE);

            for (const CString& box : boxes) ADD_FAILURE() << box.GetString();
            const QStringList files = night.Files();
            EXPECT_EQ(files.size(), 1 + 3 + 5) << files.join(",").toStdString();
            for (const QString& file : files) {
                SCOPED_TRACE(file.toStdString());
                const SavedFrame f = ReadSavedFrame(night.Path(file));
                ASSERT_EQ(f.status, 0);
                EXPECT_EQ(f.samples.size(), static_cast<size_t>(c.width * c.height));
            }
            button(false, 0);
            button(true, 0);
            ASSERT_EQ(cat->CcdIsConnected(0), 0);
            ASSERT_EQ(cat->CcdIsConnected(1), 0);
        }
    }
    CRegistry::DeleteSection(CRegistry::keyProduct, "DlgCatConfig");
}

// The focal length, F-ratio and observer confirmed with OK in the device dialog are on disk at once: after
// an end that stored nothing more (the settings file as the OK left it), the next start's frames carry
// them, and the dialog shows them again.
TEST_F(CameraCommands, TheTelescopeAndObserverConfirmedInTheDeviceDialogOutliveAnAbnormalEnd)
{
    // The next tests of the process find the settings of before.
    struct Restore {
        CCat*& cat;
        int focal;
        double fratio;
        CString observer;
        QByteArray file;
        ~Restore()
        {
            if (cat) {
                cat->TelSetFocalLen(focal, 0);
                cat->TelSetFratio(fratio, 0);
                cat->TelSetObserver(observer);
            }
            QFile settings(QString::fromUtf8(CRegistry::GetKeyFilePath(CRegistry::keyProduct).GetString()));
            if (settings.open(QIODevice::WriteOnly | QIODevice::Truncate)) settings.write(file);
            settings.close();
            CTelSettings::Reload();
        }
    } restore{cat, cat->TelGetFocalLen(0), cat->TelGetFratio(0), cat->TelGetObserver(), [] {
                  QFile settings(QString::fromUtf8(CRegistry::GetKeyFilePath(CRegistry::keyProduct).GetString()));
                  return settings.open(QIODevice::ReadOnly) ? settings.readAll() : QByteArray();
              }()};
    const auto deviceDialog = [&](std::function<void(CWnd*)> step) {
        AfxTestWhenModal([&](CWnd* d) {
            step(d);
            AfxTestClick(d, IDOK);
        });
        frame->OnCatConfig();
    };
    deviceDialog([](CWnd* d) {
        AfxTestSetText(d, CDlgCatConfig::IDC_FOCALLEN, "1830");
        AfxTestSetText(d, CDlgCatConfig::IDC_FRATIO, "7.5");
        AfxTestSetText(d, CDlgCatConfig::IDC_OBSERVER, "Kim Lee");
    });
    // What an abnormal end leaves: the settings file as it stood after the OK.
    const QString settings = QString::fromUtf8(CRegistry::GetKeyFilePath(CRegistry::keyProduct).GetString());
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray afterOk = file.readAll();
    file.close();

    // The process ends (the orderly close's stores are thrown away with the file put back) and starts again.
    AfxGetDocManager().CloseAllDocuments(FALSE);
    frame->DestroyWindow();
    SetImageShell(nullptr);
    app.reset();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(afterOk);
    file.close();
    CTelSettings::Reload();
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    CString focal, fratio, observer;
    deviceDialog([&](CWnd* d) {
        focal = AfxTestText(d, CDlgCatConfig::IDC_FOCALLEN);
        fratio = AfxTestText(d, CDlgCatConfig::IDC_FRATIO);
        observer = AfxTestText(d, CDlgCatConfig::IDC_OBSERVER);
    });
    EXPECT_EQ(focal, "1830");
    EXPECT_EQ(std::atof(fratio), 7.5) << fratio.GetString();
    EXPECT_EQ(observer, "Kim Lee");

    QuietNight night;
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
    CDlgExposure* d = frame->m_pDlgExposure;
    ASSERT_NE(d->GetSafeHwnd(), nullptr);
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.1");
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "1");
    AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE);
    ASSERT_TRUE(SeriesFinished(cat, d));
    fw::DrainUiInbox();
    const QStringList files = night.Files();
    ASSERT_EQ(files.size(), 1);
    const SavedFrame f = ReadSavedFrame(night.Path(files.back()));
    ASSERT_EQ(f.status, 0);
    EXPECT_DOUBLE_EQ(FrameCardNumber(f, "FOC-LEN"), 1830.0);
    EXPECT_DOUBLE_EQ(FrameCardNumber(f, "F-RATIO"), 7.5);
    ASSERT_EQ(f.value.count("OBSERVER"), 1u);
    EXPECT_EQ(f.value.at("OBSERVER").substr(0, 9), "'Kim Lee ");
}

// After a restart the wheel set up in an earlier run is the camera's from its connection on, however the
// cameras are connected in the device dialog (the imaging camera alone, both chips of the SBIG camera with
// one button, the guide chip first): ｶﾒﾗ > ﾌｨﾙﾀ設定 shows the stored CFW-8A with its names, its OK keeps it,
// and the next frame names its filter.
TEST_F(CameraCommands, TheFilterDialogAfterARestartShowsTheStoredWheelAndItsOkKeepsIt)
{
    CSbigSimCameraSpec spec = CSbigSimCameraSpec::ST7();
    spec.wheelModel = CFWSEL_CFW8;
    sbig.AttachCamera(spec, DEV_USB);
    CRegistry::Write("DlgCatConfig", "MainCCD", CCD_TYPE_SBIG);
    CRegistry::Write("DlgCatConfig", "MainPort", CCD_PORT_USB1);
    CRegistry::Write("DlgCatConfig", "SubCCD", CCD_TYPE_SBIG_TRACKING);
    CRegistry::Write("DlgCatConfig", "SubPort", CCD_PORT_USB1);
    const struct {
        const char* name;
        std::vector<int> buttons;  // clicked in the device dialog, in order
    } ways[] = {
        {"the imaging camera alone", {CDlgCatConfig::IDC_CONNECT_MAIN}},
        {"both chips with one button", {CDlgCatConfig::IDC_CONNECT_BOTH}},
        {"the guide chip first", {CDlgCatConfig::IDC_CONNECT_SUB, CDlgCatConfig::IDC_CONNECT_MAIN}},
    };
    const auto deviceDialog = [&](const std::vector<int>& buttons) {
        AfxTestWhenModal([&](CWnd* dialog) {
            for (int id : buttons) AfxTestClick(dialog, id);
            AfxTestClick(dialog, IDOK);
        });
        frame->OnCatConfig();
    };
    // The wheel at rest on its slot: every turn and set-up the connection asked for is done.
    const auto wheelAtRest = [&] {
        return WaitUntil([&] {
            fw::DrainUiInbox();
            return cat->CcdGetFilter(0) >= 1 && !cat->CcdIsFilterMoving(0);
        }, 20000);
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        QuietNight night;
        deviceDialog(way.buttons);
        ASSERT_EQ(cat->CcdIsConnected(0), 1);
        SetUpWheel(frame, 3, "Halpha", "OIII");
        ASSERT_TRUE(wheelAtRest());

        // The program closes and starts again; the cameras are connected the same way.
        frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(IsWindow(frame));
        SetImageShell(nullptr);
        app.reset();
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        deviceDialog(way.buttons);
        ASSERT_EQ(cat->CcdIsConnected(0), 1);
        ASSERT_TRUE(wheelAtRest());

        // A frame, then the filter dialog, then a frame after its OK.
        const auto takeFrame = [&] {
            frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
            CDlgExposure* d = frame->m_pDlgExposure;
            ASSERT_NE(d->GetSafeHwnd(), nullptr);
            AfxTestFireTimer(d, Exp::kStatusTimer);
            AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.2");
            AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "1");
            AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE);
            ASSERT_TRUE(SeriesFinished(cat, d));
            fw::DrainUiInbox();
        };
        takeFrame();
        CString shownWheel, shownName;
        AfxTestWhenModal([&](CWnd* d) {
            auto* combo = dynamic_cast<CComboBox*>(d->GetDlgItem(CDlgCcdFilter::IDC_FIL_CMB_WHEEL));
            ASSERT_NE(combo, nullptr);
            if (combo->GetCurSel() >= 0) combo->GetLBText(combo->GetCurSel(), shownWheel);
            shownName = AfxTestText(d, CDlgCcdFilter::IDC_FIL_EDT_NAME1);
            AfxTestClick(d, IDOK);
        });
        frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_FILTER);
        EXPECT_EQ(shownWheel, "SBIG CFW-8A");
        EXPECT_EQ(shownName, "Halpha");
        EXPECT_EQ(CRegistry::Read("FilterWheel", "Main_WheelType", 0), 3) << "OK keeps the wheel";
        ASSERT_TRUE(wheelAtRest());
        takeFrame();
        const QStringList files = night.Files();
        ASSERT_EQ(files.size(), 2);
        for (const QString& file : files) {
            SCOPED_TRACE(file.toStdString());
            const SavedFrame f = ReadSavedFrame(night.Path(file));
            ASSERT_EQ(f.status, 0);
            EXPECT_EQ(FilterCard(f), "FILTER01='Halpha  '");
        }
        for (int camera : {1, 0})
            if (cat->CcdIsConnected(camera)) cat->CcdDisconnect(camera);
        CRegistry::DeleteSection(CRegistry::keyProduct, "FilterWheel");
    }
    CRegistry::DeleteSection(CRegistry::keyProduct, "DlgCatConfig");
}
