// The frame's camera commands and controller messages: the exposure window made with the frame and opened
// from its command, frames of its series arriving as image windows, the six filter items, the active
// camera and a camera that disconnects.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "Cat.h"
#include "ChildFrame.h"
#include "CmdTarget.h"
#include "DlgExposure.h"
#include "DlgExposureAutoSave.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Keys.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "Registry.h"
#include "SbigDriver.h"
#include "SbigSimulator.h"
#include "TestControls.h"
#include "UiInbox.h"
#include "VelMessages.h"
#include "VelimgDoc.h"
#include "VelimgView.h"
#include "WaitUntil.h"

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
        app = std::make_unique<CWinApp>("Orbivane");
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(0, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        app->m_pMainWnd = frame;
        SetImageShell(frame);
        ASSERT_NE(frame->m_pCat, nullptr);
        cat = frame->m_pCat;
        cat->SetShowMsgBox(0);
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
    CCmdUI Update(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(frame, TRUE);
        return ui;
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

        ASSERT_TRUE(WaitUntil([&] {
            AfxTestFireTimer(d, Exp::kStatusTimer);
            return !cat->IsBusy();
        }, 30000));
        if (answer == IDCANCEL) {
            EXPECT_EQ(arrived(), frames) << "going on takes the rest of the series";
        } else {
            EXPECT_LE(arrived(), afterSecond + 1) << "stopping takes no further frame";
        }
    }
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

    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
    CDlgExposure* d = frame->m_pDlgExposure;
    ASSERT_TRUE(d && d->GetSafeHwnd());
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.1");
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "20");
    AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE);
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
