/*
 * Checks the window layer on top of Qt widgets: creating and destroying windows, routing through
 * message maps, sends and posts, and timers. Small window classes count or record what reaches
 * them, and the tests compare those records with what was sent. The handle of a window is the
 * address of its CWnd object, which outlives the window and can create another. Posted messages
 * and widget deletion need DeliverPosted, while a worker's send needs the UI thread to wait in a
 * way that serves it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "FwCheck.h"
#include "RecordingWnd.h"
#include "Sync.h"
#include "Wnd.h"

namespace {

// WM_PING is mapped in both classes below, WM_BASEONLY in the base alone and WM_NOBODY in neither,
// one for each way through the maps.
constexpr UINT WM_PING = WM_USER + 1;
constexpr UINT WM_BASEONLY = WM_USER + 2;
constexpr UINT WM_NOBODY = WM_USER + 3;

// Qt leaves deferred deletes pending when processEvents is called outside a running event loop, so
// they are sent explicitly. Without the second call a destroyed window's widget would still exist.
void DeliverPosted()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class CBaseWnd : public CWnd {
public:
    std::vector<CString> calls;
    LRESULT OnPing(WPARAM w, LPARAM) { calls.push_back("base ping"); return static_cast<LRESULT>(w) + 1; }
    LRESULT OnBaseOnly(WPARAM, LPARAM) { calls.push_back("base only"); return 7; }
    void OnCmdRange(UINT id) { calls.push_back(CString("range ") + std::to_string(id)); }
    void OnCmdBase() { calls.push_back("base cmd"); }
    // Records just the messages from WM_USER up, so that those sent by creating or destroying a
    // window do not get into calls.
    LRESULT DefWindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message >= WM_USER) calls.push_back("default");
        return CWnd::DefWindowProc(message, w, l);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_MESSAGE(WM_PING, OnPing)
    ON_MESSAGE(WM_BASEONLY, OnBaseOnly)
    ON_COMMAND(100, OnCmdBase)
    ON_COMMAND_RANGE(200, 209, OnCmdRange)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
public:
    int created = 0, destroyed = 0, closed = 0;
    std::vector<UINT_PTR> ticks;
    // The factor tells the handlers apart: for 4 this gives 40, the base handler 5.
    LRESULT OnPing(WPARAM w, LPARAM) { calls.push_back("derived ping"); return static_cast<LRESULT>(w) * 10; }
    void OnCmd100() { calls.push_back("derived cmd"); }
    // Disables the item although command 100 has a handler, so a disabled result shows that this
    // function ran.
    void OnUpdate100(CCmdUI* ui) { ui->Enable(FALSE); }
    int OnCreate(LPCREATESTRUCT cs)
    {
        ++created;
        EXPECT_STREQ(cs->lpszName, "title");
        return CWnd::OnCreate(cs);
    }
    void OnDestroy()
    {
        ++destroyed;
        EXPECT_TRUE(::IsWindow(this)) << "the window exists during WM_DESTROY";
        CWnd::OnDestroy();
    }
    void OnTimer(UINT_PTR id) { ticks.push_back(id); }
    DECLARE_MESSAGE_MAP()
};

// WM_PING and command 100 are mapped again here and hide the base entries; what is not listed goes
// on to the map of CBaseWnd.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_MESSAGE(WM_PING, OnPing)
    ON_COMMAND(100, OnCmd100)
    ON_UPDATE_COMMAND_UI(100, OnUpdate100)
END_MESSAGE_MAP()

class CRefusingWnd : public CWnd {
public:
    int destroyed = 0;
    // -1 makes the creation fail; OnDestroy still runs for the half-made window.
    int OnCreate(LPCREATESTRUCT) { return -1; }
    void OnDestroy() { ++destroyed; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRefusingWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

bool CreateTop(CWnd& w, DWORD style = WS_POPUP)
{
    // The rectangle is 100 by 50, the client size LifeCycle expects. The default style lacks
    // WS_VISIBLE, so the window starts hidden.
    return w.CreateEx(0, nullptr, "title", style, CRect(10, 20, 110, 70), nullptr, 0) != FALSE;
}

}  // namespace

TEST(Wnd, LifeCycle)
{
    CDerivedWnd w;
    EXPECT_FALSE(::IsWindow(&w));
    ASSERT_TRUE(CreateTop(w));
    EXPECT_EQ(w.m_hWnd, &w);
    EXPECT_EQ(w.created, 1);
    EXPECT_TRUE(::IsWindow(&w));
    // get() blocks the UI thread without serving workers, so IsWindow has to answer on the worker
    // by itself or this would hang.
    EXPECT_TRUE(std::async(std::launch::async, [&] { return ::IsWindow(&w); }).get()) << "asked from a worker";

    // text, enable state and geometry through the handle
    w.SetWindowText("観測 1");
    CString text;
    w.GetWindowText(text);
    EXPECT_EQ(text, "観測 1");
    // Five bytes leave four for text beside the terminator. The first character takes three in
    // UTF-8 and the second would need three more, so the copy stops at 3.
    char small[5];
    EXPECT_EQ(w.GetWindowText(small, sizeof small), 3) << "a character is never cut in half";
    EXPECT_TRUE(w.IsWindowEnabled());
    // EnableWindow returns whether the window was disabled before the call: FALSE here, TRUE when
    // it is enabled again below.
    EXPECT_FALSE(w.EnableWindow(FALSE));
    EXPECT_FALSE(w.IsWindowEnabled());
    EXPECT_TRUE(w.GetStyle() & WS_DISABLED);
    EXPECT_TRUE(w.EnableWindow(TRUE));
    CRect rc;
    w.GetClientRect(&rc);
    EXPECT_EQ(rc, CRect(0, 0, 100, 50));
    EXPECT_FALSE(w.IsWindowVisible());
    // The result is the earlier visibility, hence FALSE for a window that does get shown.
    EXPECT_FALSE(w.ShowWindow(SW_SHOW));
    EXPECT_TRUE(w.IsWindowVisible());

    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(5, 5, 25, 15), &w, 1234));
    EXPECT_EQ(child.GetParent(), &w);
    EXPECT_EQ(w.GetDlgItem(1234), &child);
    EXPECT_EQ(child.GetTopLevelParent(), &w);

    // QPointer turns null when the widget is deleted. It is taken before DestroyWindow, and tested
    // after DeliverPosted because the deletion is deferred.
    QPointer<QWidget> widget = w.GetWidget();
    ASSERT_TRUE(w.DestroyWindow());
    EXPECT_EQ(w.destroyed, 1);
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(&w));
    EXPECT_FALSE(::IsWindow(&child)) << "children go with their parent";
    EXPECT_FALSE(std::async(std::launch::async, [&] { return ::IsWindow(&w); }).get());
    EXPECT_FALSE(w.DestroyWindow());
    DeliverPosted();
    EXPECT_TRUE(widget.isNull()) << "the widget is deleted";

    // The object lives on and can make a new window.
    ASSERT_TRUE(CreateTop(w));
    EXPECT_EQ(w.created, 2);
}

TEST(Wnd, CreateFailsWhenOnCreateRefusesOrAChildHasNoParent)
{
    CRefusingWnd refusing;
    EXPECT_FALSE(CreateTop(refusing));
    EXPECT_EQ(refusing.destroyed, 1) << "a refused window is destroyed";
    EXPECT_FALSE(::IsWindow(&refusing));

    CWnd orphan;
    EXPECT_FALSE(orphan.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 1, 1), nullptr, 1)) << "a child needs a parent";
    EXPECT_FALSE(::IsWindow(&orphan));
}

TEST(Wnd, CloseDestroysByDefault)
{
    CDerivedWnd w;
    ASSERT_TRUE(CreateTop(w));
    // Closes through Qt instead of DestroyWindow. CDerivedWnd maps no close handler, so the
    // default handling has to destroy the window and run OnDestroy once.
    w.GetWidget()->close();
    EXPECT_FALSE(::IsWindow(&w));
    EXPECT_EQ(w.destroyed, 1);
}

TEST(MessageMap, DerivedOverridesBaseAndUnhandledReachesDefault)
{
    CDerivedWnd w;
    ASSERT_TRUE(CreateTop(w));
    EXPECT_EQ(w.SendMessage(WM_PING, 4), 40);
    EXPECT_EQ(w.SendMessage(WM_BASEONLY), 7);
    // Neither map has an entry, so the message falls through to DefWindowProc, which records
    // "default" and returns 0.
    EXPECT_EQ(w.SendMessage(WM_NOBODY), 0);
    const std::vector<CString> expected = {"derived ping", "base only", "default"};
    EXPECT_EQ(w.calls, expected);
}

TEST(MessageMap, CommandsAndRanges)
{
    CDerivedWnd w;
    ASSERT_TRUE(CreateTop(w));
    struct Case {
        UINT id;
        const char* call;  // null: not handled
    };
    // The range includes both its ends, so 199 and 210 lie just outside. Id 100 is mapped in both
    // classes but must give a single call.
    const Case cases[] = {{100, "derived cmd"}, {200, "range 200"}, {209, "range 209"}, {199, nullptr}, {210, nullptr}};
    for (const Case& c : cases) {
        w.calls.clear();
        w.SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
        if (c.call) {
            ASSERT_EQ(w.calls.size(), 1u) << c.id;
            EXPECT_EQ(w.calls[0], c.call) << c.id;
        } else {
            EXPECT_TRUE(w.calls.empty()) << c.id;
        }
    }

    CCmdUI handled;
    handled.m_nID = 100;
    // TRUE asks for the item to be disabled if nothing handles its command. 100 has an update
    // handler, which disables it; 5000 has nothing; 205 has no update handler, but its command
    // range keeps it enabled.
    EXPECT_TRUE(handled.DoUpdate(&w, TRUE));
    EXPECT_FALSE(handled.m_bEnabled);
    CCmdUI noHandler;
    noHandler.m_nID = 5000;
    EXPECT_FALSE(noHandler.DoUpdate(&w, TRUE));
    EXPECT_FALSE(noHandler.m_bEnabled) << "no command handler: disabled";
    CCmdUI rangeItem;
    rangeItem.m_nID = 205;
    rangeItem.DoUpdate(&w, TRUE);
    EXPECT_TRUE(rangeItem.m_bEnabled) << "a command handler exists";
}

TEST(Messages, SendReturnsHandlerValueAndDeadHandlesGiveZero)
{
    CRecordingWnd w;
    ASSERT_TRUE(w.CreateRecorder());
    w.SetResult(WM_PING, 1234);
    EXPECT_EQ(::SendMessage(&w, WM_PING, 1, 2), 1234);
    ASSERT_EQ(w.Count(WM_PING), 1);
    EXPECT_EQ(w.Messages(WM_PING)[0].wParam, 1u);
    EXPECT_EQ(w.Messages(WM_PING)[0].lParam, 2);
    EXPECT_EQ(::SendMessage(nullptr, WM_PING), 0);
    EXPECT_FALSE(::PostMessage(nullptr, WM_PING));
    // The C++ object is still there, so the pointer is valid memory; it is the missing window that
    // makes the send give 0 and the post fail.
    w.DestroyWindow();
    EXPECT_EQ(::SendMessage(&w, WM_PING), 0);
    EXPECT_FALSE(::PostMessage(&w, WM_PING));
}

TEST(Messages, PostsKeepOrderAndDropForDestroyedWindow)
{
    CRecordingWnd w;
    ASSERT_TRUE(w.CreateRecorder());
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(w.PostMessage(WM_PING, static_cast<WPARAM>(i)));
    EXPECT_EQ(w.Count(WM_PING), 0) << "posts wait for the event loop";
    DeliverPosted();
    const auto got = w.Messages(WM_PING);
    ASSERT_EQ(got.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got[static_cast<size_t>(i)].wParam, static_cast<WPARAM>(i));

    // A post to a window destroyed before delivery is dropped, and so is one to a new window that
    // happens to reuse the handle.
    w.Clear();
    EXPECT_TRUE(w.PostMessage(WM_PING, 99));
    w.DestroyWindow();
    // The same object gets a new window, and with it the same handle. If delivery went by the
    // handle alone, the count below would be 1.
    ASSERT_TRUE(w.CreateRecorder());
    DeliverPosted();
    EXPECT_EQ(w.Count(WM_PING), 0);
}

TEST(Messages, OwnedPayloadIsFreedWhenDroppedAndHandedOverOtherwise)
{
    struct Payload {
        // Points to the test's count of living payloads, which shows whether each one was freed
        // and when.
        std::atomic<int>* alive;
        explicit Payload(std::atomic<int>* a) : alive(a) { ++*alive; }
        ~Payload() { --*alive; }
    };
    std::atomic<int> alive{0};
    CRecordingWnd w;
    ASSERT_TRUE(w.CreateRecorder());
    Payload* received = nullptr;
    // The payload arrives as a raw pointer in LPARAM. Once the handler has been called, the
    // receiver must delete it.
    w.SetHandler([&](UINT m, WPARAM, LPARAM l) -> LRESULT {
        if (m == WM_PING) received = reinterpret_cast<Payload*>(l);
        return 0;
    });
    EXPECT_TRUE(AfxPostOwned(&w, WM_PING, 0, std::make_unique<Payload>(&alive)));
    DeliverPosted();
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(alive, 1) << "the receiver owns it";
    delete received;

    EXPECT_TRUE(AfxPostOwned(&w, WM_PING, 0, std::make_unique<Payload>(&alive)));
    w.DestroyWindow();
    DeliverPosted();
    EXPECT_EQ(alive, 0) << "dropped with the message";
    // No DeliverPosted follows, so the count of 0 shows that the payload was freed within the call
    // itself.
    EXPECT_FALSE(AfxPostOwned(&w, WM_PING, 0, std::make_unique<Payload>(&alive)));
    EXPECT_EQ(alive, 0) << "refused at once for a dead handle";
}

TEST(Messages, WorkerSendWaitsForTheUiThreadHandler)
{
    CRecordingWnd w;
    ASSERT_TRUE(w.CreateRecorder());
    w.SetResult(WM_PING, 77);
    const std::thread::id ui = std::this_thread::get_id();
    std::thread::id worker;
    std::atomic<bool> done{false};
    LRESULT answer = 0;
    // The worker writes answer and worker as plain variables; they are read after the join, so
    // there is no race. done is atomic because the UI thread polls it meanwhile.
    std::thread t([&] {
        worker = std::this_thread::get_id();
        w.PostMessage(WM_BASEONLY, 1);
        answer = ::SendMessage(&w, WM_PING, 2, 3);
        done = true;
    });
    // This wait serves the worker's send. Joining first would block the UI thread while the worker
    // waits for it, and neither could go on.
    EXPECT_TRUE(AfxWaitFor([&] { return done.load(); }, 5000)) << "the worker's send was never served";
    t.join();
    EXPECT_EQ(answer, 77);
    std::vector<CRecordingWnd::Record> got;
    // Creating the window leaves system messages in the record too; those below WM_USER are
    // skipped.
    for (const auto& r : w.Messages())
        if (r.message >= WM_USER) got.push_back(r);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, WM_BASEONLY) << "a worker's post and send arrive in its order";
    EXPECT_EQ(got[1].message, WM_PING);
    EXPECT_EQ(got[1].thread, worker);
    EXPECT_EQ(got[1].handledOn, ui);

    // A send to a window that is gone returns 0 without waiting.
    w.DestroyWindow();
    EXPECT_EQ(std::async(std::launch::async, [&] { return ::SendMessage(&w, WM_PING); }).get(), 0);
}

TEST(MessagesDeathTest, WorkerSendWhileHoldingAWorkerLockIsRefused)
{
    // This style starts the test program afresh for the child and runs the test there up to the
    // death statement, instead of forking a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CRecordingWnd w;
    ASSERT_TRUE(w.CreateRecorder());
    EXPECT_DEATH(
        {
            std::thread t([&] {
                // Marks the worker as holding a lock. A send would then block on the UI thread,
                // which could itself be waiting for that lock, so it must end the process with the
                // message matched below.
                fw::NoteWorkerLock(1);
                ::SendMessage(&w, WM_PING);
            });
            t.join();
        },
        "worker lock");
}

TEST(Timers, RestartKillAndNoTickAfterDestroy)
{
    CDerivedWnd w;
    ASSERT_TRUE(CreateTop(w));
    // The period of 100 seconds is too long to run out here, so the single tick recorded below
    // comes from AfxTestFireTimer.
    EXPECT_EQ(w.SetTimer(5, 100000), 5u);
    EXPECT_TRUE(AfxTestFireTimer(&w, 5));
    EXPECT_FALSE(AfxTestFireTimer(&w, 6));
    EXPECT_EQ(w.ticks, std::vector<UINT_PTR>{5});

    // The same id restarts the timer with the new period: it now ticks by itself.
    w.SetTimer(5, 1);
    // Qt timers tick while events are processed, so the condition does that itself. One tick is
    // already recorded; three mean at least two came from the restarted timer.
    EXPECT_TRUE(AfxWaitFor(
        [&] {
            QCoreApplication::processEvents();
            return w.ticks.size() >= 3;
        },
        5000));
    EXPECT_TRUE(w.KillTimer(5));
    EXPECT_FALSE(w.KillTimer(5));
    EXPECT_FALSE(AfxTestFireTimer(&w, 5));
    const size_t afterKill = w.ticks.size();
    // Twenty times the 1 ms period, so a timer still running would be due when events are
    // processed next.
    Sleep(20);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.ticks.size(), afterKill);

    // Left running on purpose: DestroyWindow has to stop it without a KillTimer.
    w.SetTimer(8, 1);
    w.DestroyWindow();
    EXPECT_FALSE(AfxTestFireTimer(&w, 8));
    Sleep(20);
    DeliverPosted();
    EXPECT_EQ(w.ticks.size(), afterKill) << "no tick after destroy";
    EXPECT_EQ(w.SetTimer(9, 10), 0u) << "no window, no timer";
}
