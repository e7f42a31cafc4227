/*
 * Checks which buttons a message box offers, which window it stands over, on which thread it is
 * answered and what happens when nobody answers. A responder sees the call first: a nonzero result
 * is the answer, while 0 lets the real QMessageBox open. Tests with a real box queue a zero-delay
 * timer beforehand, because the call blocks in the box's own event loop until a button is pressed.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <future>
#include <thread>

#include "App.h"
#include "MsgBox.h"
#include "Resources.h"
#include "Sync.h"
#include "Wnd.h"

namespace {

// Records every box and answers with `answer` (0: the real box is shown).
struct Recorder {
    std::vector<AfxMessageBoxCall> calls;
    int answer = 0;
    Recorder()
    {
        // The lambda holds `this`, so a Recorder must stay in place while installed; its
        // destructor takes the responder out again.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& c) {
            calls.push_back(c);
            return answer;
        });
    }
    ~Recorder() { AfxSetMessageBoxResponder(nullptr); }
};

}  // namespace

TEST(MessageBox, RealBoxButtonsMapToResults)
{
    CWinApp app("天体テスト");
    Recorder rec;
    // `press` is the button the test clicks and `expectedDefault` the one the box must preselect.
    // They differ on purpose in some rows: MB_YESNO | MB_DEFBUTTON2 preselects No, while clicking
    // Yes still returns IDYES.
    struct Case {
        UINT type;
        QMessageBox::StandardButton press;
        QMessageBox::StandardButton expectedDefault;
        int result;
    };
    const Case cases[] = {
        {MB_OK, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {MB_OKCANCEL, QMessageBox::Cancel, QMessageBox::Ok, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, QMessageBox::Yes, QMessageBox::No, IDYES},
        {MB_YESNO, QMessageBox::No, QMessageBox::Yes, IDNO},
        {MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::Cancel, QMessageBox::Yes, IDCANCEL},
        {MB_RETRYCANCEL, QMessageBox::Retry, QMessageBox::Retry, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, QMessageBox::Ignore, QMessageBox::Ignore, IDIGNORE},
    };
    for (const Case& c : cases) {
        QString shownText, shownTitle;
        bool defaultOk = false;
        // Fires once the box's event loop is running, when the box is the active modal widget. The
        // captured locals are still alive then, since AfxMessageBox returns only after the click.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            shownTitle = box->windowTitle();
            // defaultButton() and button() return different pointer types, so both are compared as
            // QAbstractButton.
            defaultOk = static_cast<QAbstractButton*>(box->defaultButton()) == box->button(c.expectedDefault);
            box->button(c.press)->click();
        });
        EXPECT_EQ(AfxMessageBox("露出を中止しますか?", c.type), c.result) << c.type;
        EXPECT_EQ(shownText, QString::fromUtf8("露出を中止しますか?"));
        EXPECT_EQ(shownTitle, QString::fromUtf8("天体テスト")) << "the caption is the application name";
        EXPECT_TRUE(defaultOk) << c.type;
    }
    // The responder is asked once for each box, even when its 0 sends the call on to the real one.
    EXPECT_EQ(rec.calls.size(), std::size(cases));
}

// A box without an owner of its own stands over the modal window in front, which raised it (over the main
// window it would stand behind that window); one given an owner stands over that owner's window; without a
// modal window the main window holds it.
TEST(MessageBox, ABoxWithoutAnOwnerStandsOverTheModalWindowInFront)
{
    CWinApp app("天体テスト");
    Recorder rec;
    CWnd main, other;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    app.m_pMainWnd = &main;
    // Top-level window behind each box, in the order the boxes appear.
    std::vector<QWidget*> over;
    // Arms one click for one box, so it has to be called again right before each box.
    const auto answerBox = [&] {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            over.push_back(box->parentWidget() ? box->parentWidget()->window() : nullptr);
            box->button(QMessageBox::Ok)->click();
        });
    };
    QDialog dialog(main.GetWidget());
    dialog.setModal(true);
    // Runs inside dialog.exec(), so both boxes open while the dialog is modal. accept() then ends
    // exec(), and the third box below finds no modal window in front.
    QTimer::singleShot(0, [&] {
        answerBox();
        AfxMessageBox("計測が終わりました。");
        answerBox();
        other.MessageBox("本文", "題名", MB_OK);
        dialog.accept();
    });
    dialog.exec();
    answerBox();
    AfxMessageBox("計測が終わりました。");
    // `main` is destroyed before `app`, having been declared later, so the pointer must not
    // outlive it.
    app.m_pMainWnd = nullptr;
    ASSERT_EQ(over.size(), 3u);
    EXPECT_EQ(over[0], &dialog) << "the modal dialog in front";
    EXPECT_EQ(over[1], other.GetWidget()->window()) << "the owner given";
    EXPECT_EQ(over[2], main.GetWidget()->window()) << "the main window";
}

TEST(MessageBox, StringIdFormAndOwnerReachTheResponder)
{
    Recorder rec;
    rec.answer = IDYES;
    // The id is turned into its text before the responder is asked. With a nonzero answer no real
    // box opens, so no timer is needed.
    EXPECT_EQ(AfxMessageBox(AFX_IDS_UNTITLED, MB_YESNO | MB_ICONQUESTION), IDYES);
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "o", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    rec.answer = IDCANCEL;
    EXPECT_EQ(owner.MessageBox("本文", "題名", MB_OKCANCEL), IDCANCEL);

    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].text, "無題");
    EXPECT_EQ(rec.calls[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(rec.calls[0].owner, nullptr);
    EXPECT_EQ(rec.calls[1].text, "本文");
    EXPECT_EQ(rec.calls[1].caption, "題名");
    EXPECT_EQ(rec.calls[1].owner, &owner);
    EXPECT_EQ(rec.calls[1].thread, std::this_thread::get_id());
}

TEST(MessageBox, WorkerBoxRunsOnTheUiThreadAndWaitsForTheAnswer)
{
    Recorder rec;
    rec.answer = IDNO;
    std::thread::id worker, answeredOn;
    // Takes the place of the responder that `rec` installed, to note the answering thread as well;
    // the destructor of `rec` removes this one too.
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& c) {
        rec.calls.push_back(c);
        answeredOn = std::this_thread::get_id();
        return IDNO;
    });
    std::atomic<bool> done{false};
    int result = 0;
    std::thread t([&] {
        worker = std::this_thread::get_id();
        result = AfxMessageBox("CCDが処理中です。切断しますか？", MB_YESNO);
        done = true;
    });
    // The UI thread has to keep serving requests while it waits. Joining at once would block the
    // thread that must answer, and both would wait forever.
    EXPECT_TRUE(AfxWaitFor([&] { return done.load(); }, 5000));
    t.join();
    EXPECT_EQ(result, IDNO);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].thread, worker);
    EXPECT_EQ(answeredOn, std::this_thread::get_id()) << "answered on the UI thread";
}

TEST(MessageBox, UnansweredBoxInATestRunIsReportedAndAnsweredCautiously)
{
    std::vector<CString> reported;
    // No Recorder here, so the calls reach this handler. It refers to the local `reported` and
    // must be replaced before the test returns.
    AfxSetUnansweredMessageBoxHandler([&](const AfxMessageBoxCall& c) { reported.push_back(c.text); });
    // The fallback is Cancel where the box has it, No for a plain yes/no question, and OK where
    // that is the sole button.
    EXPECT_EQ(AfxMessageBox("保存しますか?", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(AfxMessageBox("続けますか?", MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox("終わりました。"), IDOK);
    // Put back the test main's handler, which fails the test.
    AfxSetUnansweredMessageBoxHandler([](const AfxMessageBoxCall& c) {
        ADD_FAILURE() << "a message box nobody answered: " << c.text.GetString();
    });
    const std::vector<CString> expected = {"保存しますか?", "続けますか?", "終わりました。"};
    EXPECT_EQ(reported, expected);
}
