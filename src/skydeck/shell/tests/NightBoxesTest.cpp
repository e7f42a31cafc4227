// The program's message boxes as an observer meets them at night, with the camera's windows open: shown after
// the settings menu's night styles were switched in any order, each takes the look in force and reads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <memory>
#include <thread>
#include <functional>

#include "App.h"
#include "Cat.h"
#include "DlgSetPixelInfo.h"
#include "CcdRecords.h"
#include "GalleryCheck.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "NightLooks.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

// A box shown now, without an owner or by a window, from the window's own thread or from a worker's (as the
// camera's thread asks to cover the telescope for a dark): its face is the button face of the look in force,
// and it reads.
void ExpectBoxInTheLook(UINT type, CWnd* owner = nullptr, bool worker = false)
{
    QImage picture;
    QRgb face = 0;
    std::function<void()> look;
    look = [&] {
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        if (!box) {  // a worker's box is not up yet
            QTimer::singleShot(10, look);
            return;
        }
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        picture = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        face = box->palette().color(box->backgroundRole()).rgb();
        for (const QString& f : AfxGalleryReadingFaults(box, picture)) ADD_FAILURE() << f.toStdString();
        box->reject();
    };
    QTimer::singleShot(0, look);
    if (worker) {
        std::thread t([&] { MessageBox(owner, "5枚の画像を処理しました。", nullptr, type); });
        while (picture.isNull()) QApplication::processEvents();
        t.join();
    } else if (owner) {
        MessageBox(owner, "5枚の画像を処理しました。", nullptr, type);
    } else {
        AfxMessageBox("5枚の画像を処理しました。", type);
    }
    ASSERT_FALSE(picture.isNull());
    const QRgb want = TestRgb(GetSysColor(COLOR_BTNFACE)) | 0xFF000000u;
    EXPECT_EQ(face, want) << std::hex << face;
    EXPECT_EQ(picture.pixel(2, picture.height() / 2), want) << std::hex << picture.pixel(2, picture.height() / 2);
}

TEST(NightBoxes, EveryBoxTakesTheLookInForceAfterAnySwitches)
{
    AfxSetMessageBoxResponder([](const AfxMessageBoxCall&) { return 0; });
    auto app = std::make_unique<CWinApp>("Orbivane");
    auto* frame = new CMainFrame;
    ASSERT_TRUE(frame->LoadFrame(0));
    app->m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    CRegistry::Write("CcdEmulation", "Emulation", 1);
    frame->m_pCat->SetShowMsgBox(0);
    ASSERT_EQ(frame->m_pCat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_EXPOSURE, 0);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_FOCUS, 0);
    const UINT commands[] = {CMainFrame::ID_RED_STYLE, CMainFrame::ID_BLACK_STYLE};
    // Every order of switches through the menu: red, black, off (the command of the style in force).
    const std::vector<std::vector<int>> orders{{1}, {0}, {1, 0}, {0, 1}, {1, 0, 0}, {0, 1, 1}, {1, 1, 0}, {0, 0, 1}};
    for (const auto& order : orders) {
        for (int s : order) frame->SendMessage(WM_COMMAND, commands[s], 0);
        std::string path = "ordinary";
        for (int s : order) path += s ? " > black command" : " > red command";
        SCOPED_TRACE(path);
        for (UINT type : {MB_OKCANCEL | MB_ICONINFORMATION, MB_OK | MB_ICONINFORMATION, MB_YESNO | MB_ICONQUESTION,
                          MB_OK | MB_ICONEXCLAMATION, MB_OK | MB_ICONSTOP})
            ExpectBoxInTheLook(type);
        for (bool worker : {false, true}) {
            SCOPED_TRACE(worker ? "by the exposure window, from a worker" : "by the exposure window");
            ASSERT_NE(frame->m_pDlgExposure, nullptr);
            ExpectBoxInTheLook(MB_OKCANCEL | MB_ICONEXCLAMATION, frame->m_pDlgExposure, worker);
        }
        // A box a modal window raises stands over that window (a batch's summary over its dialog).
        bool raised = false;
        AfxTestWhenModal([&](CWnd* d) {
            raised = true;
            SCOPED_TRACE("over a modal window");
            ExpectBoxInTheLook(MB_OK | MB_ICONINFORMATION);
            d->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        CDlgSetPixelInfo settings;
        settings.DoModal();
        EXPECT_TRUE(raised);
        if (frame->m_NightVision.IsActive()) frame->m_NightVision.Off();
    }
    frame->m_pCat->CcdDisconnect(0);
    frame->DestroyWindow();
    app.reset();
    AfxSetMessageBoxResponder({});
}

}  // namespace
