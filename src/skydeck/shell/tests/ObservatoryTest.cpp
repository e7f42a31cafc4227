// The simulated observatory as a new user meets it: the program started as it starts, the cameras connected
// in the device dialog on the ports it offers first, with no hardware and no test's hand on the drivers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <deque>
#include <string>
#include <functional>
#include <memory>
#include <vector>

#include "BarAOGuideStatus.h"
#include "Cat.h"
#include "CcdRecords.h"
#include "DlgAOGuide.h"
#include "DlgCatConfig.h"
#include "DlgCcdFilter.h"
#include "DlgExposure.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "Keys.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "Registry.h"
#include "SbigSimulator.h"
#include "TestControls.h"
#include "UiInbox.h"
#include "VelimgApp.h"
#include "WaitUntil.h"

namespace {

class Observatory : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            // The device dialog's "connect?" questions are answered yes.
            if (answers.empty()) return (call.type & 0xF) == MB_YESNO ? IDYES : IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        CRegistry::Write("CcdEmulation", "Emulation", 0);
        CRegistry::Write("Ccd", "EmulationReadDataWaitTime", 0.0);
        // Each test starts as a first start: no wheel set up, no window's settings kept.
        for (const char* section : {"FilterWheel", "DlgExposure", "DlgExposureAutoSave", "AutoGuide"})
            CRegistry::DeleteSection(CRegistry::keyProduct, section);
    }
    void TearDown() override
    {
        Quit();
        AfxTestClearKeyStates();
        AfxSetMessageBoxResponder({});
    }

    // The program as it starts.
    void Start()
    {
        app = std::make_unique<CVelimgApp>();
        app->m_bAllowSplash = FALSE;
        app->SetCommandLine({});
        ASSERT_TRUE(app->InitInstance());
        frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        cat = frame->m_pCat;
        ASSERT_NE(cat, nullptr);
        // The disconnects leave the coolers as they are and ask nothing about them.
        cat->SetShowMsgBox(0);
    }
    void Quit()
    {
        if (!app) return;
        if (cat) {
            if (cat->IsBusy()) cat->CcdAbortSequence(0);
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
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        manager.RemoveAllTemplates();
        app->ExitInstance();
        app.reset();
        frame = nullptr;
        cat = nullptr;
    }

    // A menu command whose modal dialog the step works in; false when none opened.
    bool RunCommandDialog(UINT command, std::function<void(CWnd*)> step)
    {
        bool ran = false;
        AfxTestWhenModal([&](CWnd* d) {
            ran = true;
            step(d);
        });
        frame->SendMessage(WM_COMMAND, command);
        return ran;
    }
    // The entry of a device dialog combo box with this item data, chosen as the user chooses it.
    static bool SelectByData(CWnd* dialog, int id, int data)
    {
        auto* combo = dynamic_cast<CComboBox*>(dialog->GetDlgItem(id));
        if (!combo) return false;
        for (int i = 0; i < combo->GetCount(); ++i)
            if (static_cast<int>(combo->GetItemData(i)) == data) return AfxTestSelect(dialog, id, i);
        return false;
    }
    static int SelectedData(CWnd* dialog, int id)
    {
        auto* combo = dynamic_cast<CComboBox*>(dialog->GetDlgItem(id));
        return combo && combo->GetCurSel() >= 0 ? static_cast<int>(combo->GetItemData(combo->GetCurSel())) : -2;
    }
    // Connects a camera type in the device dialog on the port the dialog offers (or this one).
    void ConnectInDialog(bool sub, int type, int port = -2)
    {
        using D = CDlgCatConfig;
        ASSERT_TRUE(RunCommandDialog(CMainFrame::ID_CAT_CONFIG, [&](CWnd* d) {
            EXPECT_TRUE(SelectByData(d, sub ? D::IDC_CCD_SUB : D::IDC_CCD_MAIN, type)) << type;
            if (port != -2) {
                EXPECT_TRUE(SelectByData(d, sub ? D::IDC_PORT_SUB : D::IDC_PORT_MAIN, port)) << port;
            }
            AfxTestClick(d, sub ? D::IDC_CONNECT_SUB : D::IDC_CONNECT_MAIN);
            QTest::keyClick(d->GetWidget(), Qt::Key_Escape);
        }));
    }

    CCmdUI Update(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(frame, TRUE);
        return ui;
    }
    // The message boxes that told of a failure.
    int Failures() const
    {
        int failures = 0;
        for (const CString& box : boxes) failures += box.Find("失敗") >= 0 ? 1 : 0;
        return failures;
    }

    std::unique_ptr<CVelimgApp> app;
    CMainFrame* frame = nullptr;
    CCat* cat = nullptr;
    std::vector<CString> boxes;
    std::deque<int> answers;
};

TEST_F(Observatory, EveryCameraTheDeviceDialogOffersConnectsOnItsFirstPortWithAndWithoutCtrl)
{
    Start();
    using D = CDlgCatConfig;
    // The ports the dialog offers first for each camera type, on fresh settings.
    ASSERT_TRUE(RunCommandDialog(CMainFrame::ID_CAT_CONFIG, [&](CWnd* d) {
        for (int type : {CCD_TYPE_SBIG, CCD_TYPE_BITRAN_BJ, CCD_TYPE_BITRAN_BT200}) {
            EXPECT_TRUE(SelectByData(d, D::IDC_CCD_MAIN, type));
            EXPECT_EQ(SelectedData(d, D::IDC_PORT_MAIN), CCD_PORT_USB1) << type;
        }
        for (int type : {CCD_TYPE_SBIG_TRACKING, CCD_TYPE_BITRAN_BJ_SUB, CCD_TYPE_BITRAN_BT200_SUB}) {
            EXPECT_TRUE(SelectByData(d, D::IDC_CCD_SUB, type));
            EXPECT_EQ(SelectedData(d, D::IDC_PORT_SUB), CCD_PORT_USB1) << type;
        }
        EXPECT_TRUE(SelectByData(d, D::IDC_CCD_MAIN, CCD_TYPE_NONE));
        EXPECT_TRUE(SelectByData(d, D::IDC_CCD_SUB, CCD_TYPE_SUB_NONE));
        QTest::keyClick(d->GetWidget(), Qt::Key_Escape);
    }));

    const struct {
        bool sub;
        int type;
    } cameras[] = {
        {false, CCD_TYPE_SBIG},         {false, CCD_TYPE_BITRAN_BJ},     {false, CCD_TYPE_BITRAN_BT200},
        {true, CCD_TYPE_SBIG_TRACKING}, {true, CCD_TYPE_BITRAN_BJ_SUB}, {true, CCD_TYPE_BITRAN_BT200_SUB},
    };
    for (bool ctrl : {false, true}) {
        AfxTestSetKeyState(VK_CONTROL, ctrl);
        for (const auto& c : cameras) {
            const int index = c.sub ? 1 : 0;
            boxes.clear();
            ConnectInDialog(c.sub, c.type);
            EXPECT_EQ(cat->CcdIsConnected(index), 1) << "type " << c.type << (ctrl ? " with Ctrl" : "");
            EXPECT_EQ(Failures(), 0) << boxes.back().GetString();
            if (cat->CcdIsConnected(index)) cat->CcdDisconnect(index);
        }
    }
}

TEST_F(Observatory, TheEmulatedCameraConnectsWithItsSwitchAndItsFailureNamesTheSwitch)
{
    Start();
    // No camera on USB2 and the switch off: the message says how the emulated camera is reached.
    ConnectInDialog(false, CCD_TYPE_NIL, CCD_PORT_USB1 + 1);
    EXPECT_EQ(cat->CcdIsConnected(0), 0);
    ASSERT_EQ(Failures(), 1);
    EXPECT_NE(boxes.back().Find("NIL"), -1) << boxes.back().GetString();
    EXPECT_NE(boxes.back().Find("Ctrl"), -1) << boxes.back().GetString();
    EXPECT_NE(boxes.back().Find("\"CcdEmulation\"/\"Emulation\""), -1) << boxes.back().GetString();

    // Ctrl held, then the setting: the emulated camera.
    for (bool ctrl : {true, false}) {
        AfxTestSetKeyState(VK_CONTROL, ctrl);
        if (!ctrl) CRegistry::Write("CcdEmulation", "Emulation", 1);
        boxes.clear();
        ConnectInDialog(false, CCD_TYPE_NIL, CCD_PORT_USB1 + 1);
        EXPECT_EQ(cat->CcdIsConnected(0), 1) << (ctrl ? "Ctrl" : "the setting");
        EXPECT_EQ(Failures(), 0) << boxes.back().GetString();
        if (cat->CcdIsConnected(0)) cat->CcdDisconnect(0);
    }
}

TEST_F(Observatory, TheFilterNamesOfTheFilterSettingsAreTheMenusAndTheExposureWindowsAndTurnTheWheel)
{
    Start();
    ConnectInDialog(false, CCD_TYPE_SBIG);
    ASSERT_EQ(cat->CcdIsConnected(0), 1);

    // ﾌｨﾙﾀ設定: the SBIG CFW-8A with its five filters named.
    const char* const names[] = {"Lum", "Red", "Green", "Blue", "H-alpha"};
    const char* const labels[] = {"L", "R", "G", "B", "Ha"};
    using F = CDlgCcdFilter;
    ASSERT_TRUE(RunCommandDialog(CMainFrame::ID_CCD_FILTER, [&](CWnd* d) {
        auto* wheels = dynamic_cast<CComboBox*>(d->GetDlgItem(F::IDC_FIL_CMB_WHEEL));
        ASSERT_NE(wheels, nullptr);
        const int cfw8 = wheels->FindStringExact(-1, "SBIG CFW-8A");
        ASSERT_GE(cfw8, 0);
        AfxTestSelect(d, F::IDC_FIL_CMB_WHEEL, cfw8);
        for (int i = 0; i < 5; ++i) {
            AfxTestSetText(d, F::IDC_FIL_EDT_NAME1 + UINT(i), names[i]);
            AfxTestSetText(d, F::IDC_FIL_EDT_LABEL1 + UINT(i), labels[i]);
        }
        AfxTestClick(d, IDOK);
    }));
    // The first set-up finds the wheel without an error, at one of its five places, which the camera's
    // status pane names.
    auto wheelError = [&] {
        for (const CString& box : boxes)
            if (box.Find("ﾌｨﾙﾀﾎｲｰﾙ") != -1) return true;
        return false;
    };
    WaitUntil([&] {
        QCoreApplication::processEvents();
        return wheelError() || (!cat->CcdIsFilterMoving(0) && cat->CcdGetFilter(0) != 0);
    }, 20000);
    EXPECT_FALSE(wheelError()) << boxes.back().GetString();
    const int place = cat->CcdGetFilter(0);
    ASSERT_GE(place, 1);
    ASSERT_LE(place, 5);
    AfxTestFireTimer(frame, CMainFrame::TIMER_CAMERA);
    const CString pane = frame->GetStatusBar().GetPaneText(CMainFrame::PANE_MAIN_CAMERA);
    EXPECT_NE(pane.Find(names[place - 1]), -1) << pane.GetString();
    EXPECT_EQ(pane.Find("Filter0"), -1) << pane.GetString();

    // ｶﾒﾗ > ﾌｨﾙﾀ: the five names, enabled; the sixth place is not on the wheel.
    for (int n = 1; n <= 6; ++n) {
        const CCmdUI ui = Update(CMainFrame::ID_CCD_FILTER_FIRST + UINT(n - 1));
        EXPECT_EQ(ui.m_bEnabled, n <= 5) << n;
        CString text;
        text.Format("&%d %s", n, n <= 5 ? names[n - 1] : "");
        if (n <= 5) {
            EXPECT_EQ(ui.m_strText, text);
        }
    }
    // The menu turns the wheel (a turn asked while the wheel is still busy is not taken, so the item is
    // chosen again); the camera waits out the wheel's roll time before its next request.
    CSbigSimulator& sbig = CSbigSimulator::Process();
    const int camera = sbig.CameraOn(DEV_USB1);
    ASSERT_GE(camera, 0);
    auto wheelPlace = [&] {
        int place = 0;
        const std::int64_t now = sbig.TimeMs();
        sbig.WithCamera(camera, [&](CSbigSimCamera& c) { place = c.Wheel().Position(now); });
        return place;
    };
    ASSERT_TRUE(WaitUntil([&] {
        if (cat->CcdGetFilter(0) != 4) frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_FILTER_FIRST + 3);
        QCoreApplication::processEvents();
        return wheelPlace() == 4 && !cat->CcdIsFilterMoving(0);
    }, 30000)) << "the menu's place " << cat->CcdGetFilter(0) << ", the wheel's " << wheelPlace();
    EXPECT_EQ(Update(CMainFrame::ID_CCD_FILTER_FIRST + 3).m_nCheck, 1);

    // The exposure window's filter box: the same names, enabled, at the wheel's place.
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
    CDlgExposure* exposure = frame->m_pDlgExposure;
    ASSERT_TRUE(exposure && exposure->GetSafeHwnd());
    auto* box = dynamic_cast<CComboBox*>(exposure->GetDlgItem(CDlgExposure::IDC_EXP_CMB_FILTER));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsWindowEnabled());
    ASSERT_EQ(box->GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        CString text;
        box->GetLBText(i, text);
        EXPECT_EQ(text, CString(names[i]));
    }
    EXPECT_EQ(box->GetCurSel(), 3);
}

// Quitting while the guide camera guides: the camera question comes before any window closes. No leaves
// every window, an unsaved frame and guiding as they were; Yes ends the camera's work and the program closes
// as a close does, with the save question of an unsaved frame and no further question or failure.
TEST_F(Observatory, QuittingWhileGuidingAsksAboutTheCameraBeforeAnyWindowCloses)
{
    const std::string cameraQuestion = "box: CCDを使用中です。処理を中止してアプリケーションを終了しますか？";
    auto pump = [] {
        fw::DrainUiInbox();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    auto documents = [] {
        int n = 0;
        CDocManager& manager = AfxGetDocManager();
        for (POSITION tp = manager.GetFirstDocTemplatePosition(); tp;) {
            CDocTemplate* t = manager.GetNextDocTemplate(tp);
            for (POSITION pos = t->GetFirstDocPosition(); pos; t->GetNextDoc(pos)) ++n;
        }
        return n;
    };
    for (const bool unsavedFrame : {true, false}) {
        SCOPED_TRACE(unsavedFrame ? "an unsaved frame" : "no image window");
        Start();
        CRegistry::Write("CcdEmulation", "Emulation", 1);
        ConnectInDialog(false, CCD_TYPE_NIL);
        ConnectInDialog(true, CCD_TYPE_SBIG_TRACKING, CCD_PORT_USB1);
        ASSERT_EQ(cat->CcdIsConnected(0), 1);
        ASSERT_EQ(cat->CcdIsConnected(1), 1);
        AfxTestFireTimer(frame, CMainFrame::TIMER_CHART);  // the clock's tick spends the Esc that closed the dialog

        if (unsavedFrame) {
            frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE);
            CDlgExposure* exposure = frame->m_pDlgExposure;
            ASSERT_TRUE(exposure && exposure->GetSafeHwnd());
            AfxTestSetText(exposure, CDlgExposure::IDC_EXP_EDT_TIME, "0.1");
            AfxTestSetText(exposure, CDlgExposure::IDC_EXP_EDT_COUNT, "1");
            ASSERT_TRUE(AfxTestClick(exposure, CDlgExposure::IDC_EXP_BTN_EXPOSE));
            ASSERT_TRUE(WaitUntil([&] {
                pump();
                return documents() == 1 && !cat->IsBusy();
            }, 20000)) << "the frame arrives";
        }

        // Guiding on the tracking chip with the relays' speeds typed in.
        frame->SendMessage(WM_COMMAND, CMainFrame::ID_AUTO_GUIDE);
        CDlgAOGuide* guide = frame->m_pDlgAOGuide;
        ASSERT_TRUE(guide && guide->GetSafeHwnd() && guide->IsWindowVisible());
        using G = CDlgAOGuide;
        AfxTestClick(guide, G::IDC_RELAY_ONLY);
        AfxTestSetText(guide, G::IDC_EXPOSURE, "0.2");
        AfxTestSetText(guide, G::IDC_INTERVAL, "0.5");
        ASSERT_TRUE(AfxTestClick(guide, G::IDC_SHOOT));
        ASSERT_TRUE(WaitUntil([&] {
            pump();
            return guide->IsStarChosen();
        }, 20000)) << AfxTestText(guide, G::IDC_PROGRESS_TEXT).GetString();
        for (UINT id : {UINT(G::IDC_PPS_RA_PLUS), UINT(G::IDC_PPS_RA_MINUS), UINT(G::IDC_PPS_DEC_PLUS),
                        UINT(G::IDC_PPS_DEC_MINUS)})
            AfxTestSetText(guide, id, "3.0");
        AfxTestSetText(guide, G::IDC_DECLINATION, "0");
        ASSERT_TRUE(AfxTestClick(guide, IDOK));
        CBarAOGuideStatus* bar = frame->m_pBarAOGuideStatus;
        ASSERT_TRUE(WaitUntil([&] {
            pump();
            return bar && bar->IsShown() && bar->IsGuiding() && cat->CcdIsInAutoGuide(1) == 1;
        }, 20000)) << "guiding runs";

        // What the user sees in turn: each message box, and each image window's save question (answered No).
        struct Seen {
            std::vector<std::string> events;
            bool active = true;
        };
        const auto seen = std::make_shared<Seen>();
        struct Disarm {
            std::shared_ptr<Seen> seen;
            ~Disarm() { seen->active = false; }
        } disarm{seen};
        AfxSetMessageBoxResponder([this, seen](const AfxMessageBoxCall& call) {
            seen->events.push_back("box: " + call.text.str());
            if (answers.empty()) return IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        std::function<void()> arm = [seen, &arm] {
            AfxTestWhenModal([seen, &arm](CWnd* question) {
                if (!seen->active) return;
                CString text;
                question->GetDlgItemText(10101, text);
                seen->events.push_back("save: " + text.str());
                AfxTestClick(question, IDNO);
                arm();
            }, 20000);
        };
        arm();
        CWnd* main = app->m_pMainWnd;

        if (unsavedFrame) {
            answers = {IDNO};
            frame->SendMessage(WM_COMMAND, 57665);  // ﾌｧｲﾙ > Orbivaneの終了
            pump();
            ASSERT_FALSE(seen->events.empty());
            EXPECT_EQ(seen->events.front(), cameraQuestion) << "the camera question comes first";
            EXPECT_EQ(seen->events.size(), 1u) << seen->events.back();
            ASSERT_TRUE(::IsWindow(main));
            EXPECT_EQ(documents(), 1) << "the unsaved frame stays";
            EXPECT_TRUE(bar->IsShown());
            EXPECT_TRUE(bar->IsGuiding());
            EXPECT_EQ(cat->CcdIsInAutoGuide(1), 1) << "guiding goes on";
            EXPECT_EQ(cat->CcdIsConnected(0), 1);
            EXPECT_EQ(cat->CcdIsConnected(1), 1);
            seen->events.clear();
        }

        answers = {IDYES};
        frame->SendMessage(WM_COMMAND, 57665);
        pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(seen->events.size(), unsavedFrame ? 2u : 1u) << (seen->events.empty() ? "" : seen->events.back());
        EXPECT_EQ(seen->events[0], cameraQuestion);
        if (unsavedFrame) {
            EXPECT_EQ(seen->events[1].rfind("save: ", 0), 0u) << seen->events[1];
        }
        const bool gone = !::IsWindow(main);
        EXPECT_TRUE(gone) << "the program ended";
        if (gone) {
            app->m_pMainWnd = nullptr;
            frame = nullptr;
            cat = nullptr;
        }
        Quit();
    }
}

}  // namespace
