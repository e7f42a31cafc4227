// Worker threads and the UI thread: cross-thread send and post, waits on the UI thread that serve
// workers, the synchronisation objects, and waits under the test clock. Every test that can deadlock
// runs under a watchdog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "FwCheck.h"
#include "FwClock.h"
#include "Sync.h"
#include "TestClockPump.h"
#include "UiInbox.h"
#include "UiWait.h"
#include "Watchdog.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class ThreadsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        fw::DrainUiInbox();
        AfxClearTestClock();
    }
};

TEST_F(ThreadsTest, SendReturnsHandlerValueFromWorkerAndDirectlyOnUiThread)
{
    Watchdog dog;
    ASSERT_TRUE(fw::IsUiThread());

    dog.Step("send on the UI thread, nothing pumping");
    EXPECT_EQ(fw::SendToUi([] { return LRESULT(7); }), 7);

    dog.Step("worker sends while the Qt event loop runs");
    QEventLoop loop;
    LRESULT got = -1;
    bool workerIsUi = true;
    bool handlerOnUi = false;
    std::thread worker([&] {
        workerIsUi = fw::IsUiThread();
        got = fw::SendToUi([&] {
            handlerOnUi = fw::IsUiThread();
            return LRESULT(42);
        });
        fw::PostToUi([&] { loop.quit(); });
    });
    loop.exec();
    AfxJoinThread(worker);
    EXPECT_EQ(got, 42);
    EXPECT_FALSE(workerIsUi);
    EXPECT_TRUE(handlerOnUi);
}

TEST_F(ThreadsTest, PostOnUiThreadIsQueuedNotRunInline)
{
    std::vector<int> seen;
    fw::PostToUi([&] { seen.push_back(1); });
    fw::PostToUi([&] { seen.push_back(2); });
    EXPECT_TRUE(seen.empty());
    fw::DrainUiInbox();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST_F(ThreadsTest, WorkerSendIsServedWhileUiSitsInModalDialog)
{
    Watchdog dog;
    QDialog dialog;
    std::atomic<bool> served{false};
    LRESULT got = -1;
    std::thread worker;

    // The worker starts once the modal loop runs; the dialog closes only after the send was served, so
    // only the modal loop can have served it.
    QTimer::singleShot(0, &dialog, [&] {
        dog.Step("worker sends during exec");
        worker = std::thread([&] {
            got = fw::SendToUi([&] {
                served = true;
                return LRESULT(5);
            });
        });
    });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &dialog, [&] {
        if (served) dialog.done(QDialog::Accepted);
    });
    closer.start(2);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    closer.stop();

    dog.Step("join the worker");
    AfxJoinThread(worker);
    EXPECT_EQ(got, 5);
}

TEST_F(ThreadsTest, ModalDialogInsideWorkerSendServesOtherWorkers)
{
    Watchdog dog;
    std::atomic<bool> secondServed{false};
    std::atomic<bool> firstReturned{false};
    LRESULT first = -1;
    LRESULT second = -1;
    std::thread secondWorker;

    dog.Step("first worker sends a handler that runs a modal dialog");
    std::thread firstWorker([&] {
        first = fw::SendToUi([&]() -> LRESULT {
            QDialog dialog;
            QTimer::singleShot(0, &dialog, [&] {
                secondWorker = std::thread([&] {
                    second = fw::SendToUi([&] {
                        secondServed = true;
                        return LRESULT(9);
                    });
                });
            });
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, &dialog, [&] {
                if (secondServed) dialog.done(QDialog::Accepted);
            });
            closer.start(2);
            const int result = dialog.exec();
            EXPECT_FALSE(firstReturned) << "the sender must stay blocked while its handler runs";
            return result;
        });
        firstReturned = true;
    });
    AfxJoinThread(firstWorker);
    dog.Step("join the second worker");
    AfxJoinThread(secondWorker);
    EXPECT_EQ(first, QDialog::Accepted);
    EXPECT_EQ(second, 9);
}

// The second item is already queued when the first one's handler opens its dialog; the dialog's loop
// must serve it rather than leave it until the dialog closes.
TEST_F(ThreadsTest, ItemQueuedBehindAModalHandlerIsServedByItsLoop)
{
    Watchdog dog;
    bool secondServed = false;
    int dialogResult = -1;
    QEventLoop loop;
    fw::PostToUi([&] {
        QDialog dialog;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, &dialog, [&] {
            if (secondServed) dialog.done(QDialog::Accepted);
        });
        closer.start(2);
        dialogResult = dialog.exec();
        loop.quit();
    });
    fw::PostToUi([&] { secondServed = true; });
    dog.Step("event loop serving the modal handler");
    loop.exec();
    EXPECT_EQ(dialogResult, QDialog::Accepted);
}

// The UI thread waits through each framework wait while the worker it waits for first sends to it.
TEST_F(ThreadsTest, UiWaitServesWorkerThatSendsBeforeSignalling)
{
    struct Case {
        const char* name;
        std::function<bool(CEvent&, std::thread&)> wait;
    };
    const Case cases[] = {
        {"CEvent::Lock()", [](CEvent& e, std::thread&) { return e.Lock() == TRUE; }},
        {"WaitForSingleObject",
         [](CEvent& e, std::thread&) { return WaitForSingleObject(&e, 20000) == WAIT_OBJECT_0; }},
        {"AfxWaitFor",
         [](CEvent& e, std::thread&) { return AfxWaitFor([&] { return e.Lock(0) == TRUE; }, 20000); }},
        {"AfxJoinThread",
         [](CEvent& e, std::thread& t) {
             AfxJoinThread(t);
             return e.Lock(0) == TRUE;
         }},
    };
    Watchdog dog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dog.Step(c.name);
        CEvent done;
        LRESULT got = -1;
        std::thread worker([&] {
            got = fw::SendToUi([] { return LRESULT(3); });
            done.SetEvent();
        });
        EXPECT_TRUE(c.wait(done, worker));
        AfxJoinThread(worker);
        EXPECT_EQ(got, 3);
    }
}

TEST_F(ThreadsTest, ThousandsOfPostsAndSendsFromEachWorkerKeepTheirOrder)
{
    Watchdog dog;
    constexpr int kWorkers = 2;
    constexpr int kPosts = 4000;
    constexpr int kSendEvery = 250;
    std::vector<int> received[kWorkers];  // touched on the UI thread only
    int mismatchedSends = 0;
    int finished = 0;
    QEventLoop loop;

    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kPosts; ++i) {
                fw::PostToUi([&, w, i] { received[w].push_back(i); });
                if (i % kSendEvery == 0) {
                    // Everything this worker posted before must already have arrived.
                    const LRESULT count =
                        fw::SendToUi([&, w] { return static_cast<LRESULT>(received[w].size()); });
                    if (count != i + 1) fw::PostToUi([&] { ++mismatchedSends; });
                }
            }
            fw::PostToUi([&] {
                if (++finished == kWorkers) loop.quit();
            });
        });
    }
    dog.Step("UI event loop serving the posts");
    loop.exec();
    for (std::thread& t : workers) AfxJoinThread(t);

    EXPECT_EQ(mismatchedSends, 0);
    for (int w = 0; w < kWorkers; ++w) {
        ASSERT_EQ(received[w].size(), static_cast<size_t>(kPosts));
        for (int i = 0; i < kPosts; ++i) ASSERT_EQ(received[w][i], i) << "worker " << w;
    }
}

TEST_F(ThreadsTest, EventResetRules)
{
    struct Case {
        const char* name;
        BOOL initiallyOwn;
        BOOL manualReset;
        std::function<void(CEvent&)> before;
        std::vector<BOOL> locks;  // results of successive Lock(0)
    };
    const Case cases[] = {
        {"fresh automatic", FALSE, FALSE, [](CEvent&) {}, {FALSE}},
        {"initially owned automatic", TRUE, FALSE, [](CEvent&) {}, {TRUE, FALSE}},
        {"set automatic", FALSE, FALSE, [](CEvent& e) { e.SetEvent(); }, {TRUE, FALSE}},
        {"set manual", FALSE, TRUE, [](CEvent& e) { e.SetEvent(); }, {TRUE, TRUE, TRUE}},
        {"set then reset", FALSE, TRUE,
         [](CEvent& e) {
             e.SetEvent();
             e.ResetEvent();
         },
         {FALSE}},
        {"pulse without waiters, automatic", FALSE, FALSE, [](CEvent& e) { e.PulseEvent(); }, {FALSE}},
        {"pulse without waiters, manual", FALSE, TRUE, [](CEvent& e) { e.PulseEvent(); }, {FALSE}},
        {"pulse resets a signalled event", TRUE, TRUE, [](CEvent& e) { e.PulseEvent(); }, {FALSE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEvent event(c.initiallyOwn, c.manualReset);
        c.before(event);
        for (BOOL expected : c.locks) EXPECT_EQ(event.Lock(0), expected);
    }
}

TEST_F(ThreadsTest, PulseReleasesWaitingWorkersAndLeavesEventReset)
{
    Watchdog dog;
    for (BOOL manual : {FALSE, TRUE}) {
        SCOPED_TRACE(manual ? "manual" : "automatic");
        dog.Step(manual ? "pulse manual" : "pulse automatic");
        CEvent event(FALSE, manual);
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([&] {
                if (event.Lock()) ++released;
            });
        // A pulse releases only threads already waiting, so pulse until every waiter got through.
        while (released < 3) {
            event.PulseEvent();
            Sleep(1);
        }
        for (std::thread& t : waiters) AfxJoinThread(t);
        EXPECT_EQ(event.Lock(0), FALSE);
    }
}

// A waiter may free an event as soon as it has seen it set or pulsed, as a worker's hand-shake slot is freed once
// taken: the setter must be through with the event by then. The setter is held between changing the event and
// waking its waiters, the waiting UI thread is woken meanwhile and frees the event as soon as its wait returns.
struct HeldSetter {
    std::mutex mutex;
    std::condition_variable changed;
    CEvent* event = nullptr;
    bool inside = false;
    bool freed = false;
    bool freedWhileInside = false;
};
HeldSetter* g_held = nullptr;

void HoldSetter(CEvent* event)
{
    HeldSetter& h = *g_held;
    std::unique_lock<std::mutex> lock(h.mutex);
    if (event != h.event) return;
    h.inside = true;
    h.changed.notify_all();
    fw::WakeUiWaiters();
    // A sound event keeps the waiter out until the setter has left it, so the free never comes while the
    // setter is here: it goes on after a while. An unsound one is freed under it meanwhile, which the test
    // fails (and the address checker reports at the setter's next touch).
    h.freedWhileInside = h.changed.wait_for(lock, std::chrono::seconds(1), [&] { return h.freed; });
}

TEST_F(ThreadsTest, AWaiterMayFreeTheEventOnceItSeesItSignalled)
{
    Watchdog dog;
    struct Case {
        const char* name;
        BOOL manualReset;
        bool pulse;
    };
    for (const Case& c : {Case{"set, automatic", FALSE, false}, Case{"set, manual", TRUE, false},
                          Case{"pulse, automatic", FALSE, true}, Case{"pulse, manual", TRUE, true}}) {
        SCOPED_TRACE(c.name);
        dog.Step(c.name);
        HeldSetter held;
        g_held = &held;
        AfxSetEventSignalHookForTest(HoldSetter);
        auto* event = new CEvent(FALSE, c.manualReset);
        held.event = event;
        std::thread setter([&] {
            // Served only once the UI thread waits on the event, so a pulse finds it waiting.
            fw::SendToUi([] { return LRESULT(0); });
            if (c.pulse)
                event->PulseEvent();
            else
                event->SetEvent();
        });
        EXPECT_TRUE(event->Lock());
        delete event;
        {
            std::lock_guard<std::mutex> lock(held.mutex);
            EXPECT_TRUE(held.inside) << "the setter was held";
            held.freed = true;
        }
        held.changed.notify_all();
        AfxJoinThread(setter);
        EXPECT_FALSE(held.freedWhileInside) << "the waiter freed the event while its setter was still inside it";
        AfxSetEventSignalHookForTest(nullptr);
        g_held = nullptr;
    }
}

TEST_F(ThreadsTest, CriticalSectionIsRecursiveAndExcludesOtherThreads)
{
    Watchdog dog;
    CCriticalSection section;
    {
        CSingleLock outer(&section, TRUE);
        CSingleLock inner(&section, TRUE);  // would deadlock if not recursive
        EXPECT_TRUE(outer.IsLocked());
        EXPECT_TRUE(inner.IsLocked());
    }

    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CSingleLock lock(&section, TRUE);
                ++counter;
            }
        });
    for (std::thread& t : threads) AfxJoinThread(t);
    EXPECT_EQ(counter, 80000);

    CSingleLock none(nullptr, TRUE);
    EXPECT_FALSE(none.IsLocked());
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

TEST_F(ThreadsTest, RealClockTimeOutsWaitAtLeastTheTimeAsked)
{
    struct Case {
        const char* name;
        DWORD ms;
        std::function<bool()> wait;  // returns whether it reported a time-out
    };
    CEvent never;
    const Case cases[] = {
        {"CEvent::Lock", 40, [&] { return never.Lock(40) == FALSE; }},
        {"WaitForSingleObject", 40, [&] { return WaitForSingleObject(&never, 40) == WAIT_TIMEOUT; }},
        {"AfxWaitFor", 40, [] { return !AfxWaitFor([] { return false; }, 40); }},
        {"Sleep", 30,
         [] {
             Sleep(30);
             return true;
         }},
    };
    Watchdog dog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        EXPECT_TRUE(c.wait());
        EXPECT_GE(MsSince(start), c.ms);
    }
    // On a worker the same waits block the worker only.
    std::thread worker([&] {
        const auto start = Clock::now();
        EXPECT_EQ(never.Lock(40), FALSE);
        Sleep(30);
        EXPECT_GE(MsSince(start), 70);
    });
    AfxJoinThread(worker);
}

class TestClockWaits : public ThreadsTest {
protected:
    void SetUp() override { AfxSetTestClock(1.7e9, 540); }
};

TEST_F(TestClockWaits, TimedWaitsReturnAtOnceAndMoveTheClockByTheirTimeOut)
{
    struct Case {
        const char* name;
        std::function<bool()> wait;
        bool result;
        std::int64_t advance;  // test milliseconds
    };
    CEvent never;
    const Case cases[] = {
        {"Sleep", [] { Sleep(60000); return true; }, true, 60000},
        {"Sleep(0)", [] { Sleep(0); return true; }, true, 0},
        {"CEvent::Lock times out", [&] { return never.Lock(30000) == TRUE; }, false, 30000},
        {"WaitForSingleObject times out",
         [&] { return WaitForSingleObject(&never, 45000) == WAIT_OBJECT_0; }, false, 45000},
        {"AfxWaitFor never true", [] { return AfxWaitFor([] { return false; }, 600000); }, false, 600000},
        {"AfxWaitFor already true", [] { return AfxWaitFor([] { return true; }, 600000); }, true, 0},
        {"AfxWaitFor true once the clock reaches the deadline",
         [] {
             const std::int64_t due = AfxTickCount64() + 50000;
             return AfxWaitFor([due] { return AfxTickCount64() >= due; }, 100000);
         },
         true, 100000},
    };
    // A wait that took its time-out in real time (each of them half a minute or more, where one takes time at
    // all) is a hang the watchdog reports with its step.
    Watchdog dog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dog.Step(c.name);
        // On the UI thread and on a worker alike.
        for (bool onWorker : {false, true}) {
            const std::int64_t before = AfxTickCount64();
            bool result = false;
            if (onWorker) {
                std::thread worker([&] { result = c.wait(); });
                AfxJoinThread(worker);
            } else {
                result = c.wait();
            }
            EXPECT_EQ(result, c.result) << (onWorker ? "worker" : "UI");
            EXPECT_EQ(AfxTickCount64() - before, c.advance) << (onWorker ? "worker" : "UI");
        }
    }
}

TEST_F(TestClockWaits, WaitsForSignalsInRealTimeWithoutMovingTheClock)
{
    Watchdog dog;
    CEvent ready;
    std::atomic<bool> flag{false};
    const std::int64_t before = AfxTickCount64();
    std::thread worker([&] {
        // The worker's own polling loop moves the test clock through Sleep.
        for (int i = 0; i < 10; ++i) Sleep(100);
        flag = true;
        fw::SendToUi([] { return LRESULT(0); });
        ready.SetEvent();
    });
    EXPECT_TRUE(AfxWaitFor([&] { return flag.load(); }, INFINITE));
    EXPECT_EQ(ready.Lock(), TRUE);
    AfxJoinThread(worker);
    EXPECT_EQ(AfxTickCount64() - before, 1000);
}

TEST_F(TestClockWaits, UnderAPumpedClockAWorkerThatPausesForRealIsStillHeard)
{
    // A device worker serves its queue between pauses of 100 ms of real time; a request waits up to 100 s
    // for it to begin. The pump moves the test clock on meanwhile, so the wait ends on the test clock.
    Watchdog dog;
    std::atomic<bool> stop{false};
    std::atomic<CEvent*> request{nullptr};
    std::thread worker([&] {
        while (!stop) {
            if (CEvent* started = request.exchange(nullptr)) started->SetEvent();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    {
        TestClockPump pump(1);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            CEvent started;
            const std::int64_t before = AfxTickCount64();
            request = &started;
            EXPECT_EQ(started.Lock(100000), TRUE) << "the request was never taken up";
            EXPECT_LT(AfxTickCount64() - before, 100000) << "the clock jumped by the whole time-out";
            request = nullptr;
        }
    }
    EXPECT_FALSE(AfxIsTestClockPumped());
    CEvent never;
    // Half a minute of real time would be a hang, which the watchdog reports.
    dog.Step("a time-out without the pump");
    const std::int64_t unpumped = AfxTickCount64();
    EXPECT_EQ(never.Lock(30000), FALSE);
    EXPECT_EQ(AfxTickCount64() - unpumped, 30000) << "without the pump a time-out is at once again";
    stop = true;
    AfxJoinThread(worker);
}

TEST_F(TestClockWaits, UnderAPumpedClockSleepWaitsForThePump)
{
    // A transfer loop polls with Sleep while a worker reads for 200 ms of real time: the clock moves at the
    // pump's pace (at most 5 ms of test time a real millisecond), not by every poll.
    Watchdog dog;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        done = true;
    });
    const std::int64_t before = AfxTickCount64();
    const auto start = Clock::now();
    {
        TestClockPump pump(1);
        while (!done) Sleep(100);
    }
    // The pump moves the clock a millisecond after at least 0.2 ms of real time, and the last Sleep adds at
    // most its own 100 ms: a bound that load only loosens, since a loaded machine runs the pump less often.
    EXPECT_LE(AfxTickCount64() - before, 5 * MsSince(start) + 100) << "the polls ran the clock away";
    AfxJoinThread(worker);
    const std::int64_t unpumped = AfxTickCount64();
    Sleep(60000);
    EXPECT_EQ(AfxTickCount64() - unpumped, 60000) << "without the pump Sleep moves the clock at once";
}

TEST_F(ThreadsTest, WorkerSendWhileHoldingWorkerLockIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread worker([] {
                fw::NoteWorkerLock(1);
                fw::SendToUi([] { return LRESULT(1); });
            });
            worker.join();
        },
        "worker lock");
}

// When the QApplication goes away its inbox receiver goes with it; deleting the receiver alone shows
// what a worker sees then. Runs in a child process, whose inbox is gone afterwards.
TEST_F(ThreadsTest, SendsAndPostsWithoutUiThreadReturnZeroAndFreeTheirPayload)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<bool> sending{false};
            std::atomic<bool> handlerRan{false};
            LRESULT blocked = -1;
            std::thread worker([&] {
                sending = true;
                blocked = fw::SendToUi([&] {
                    handlerRan = true;
                    return LRESULT(1);
                });
            });
            while (!sending) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // not a framework wait: no serving
            delete qApp->findChild<QObject*>(QStringLiteral("fw.UiInbox"));
            worker.join();

            auto payload = std::make_shared<int>(1);
            LRESULT late = -1;
            std::thread lateWorker([&] {
                late = fw::SendToUi([] { return LRESULT(2); });
                fw::PostToUi([p = payload] { (void)p; });
            });
            lateWorker.join();
            const bool ok = blocked == 0 && !handlerRan && late == 0 && payload.use_count() == 1 &&
                            !fw::IsUiThread();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
