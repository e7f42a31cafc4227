#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FwCheck.h"
#include "FwClock.h"
#include "TestClockPump.h"
#include "ThreadCtrl.h"
#include "Watchdog.h"

namespace {

using namespace std::chrono_literals;

// Records every virtual call; waits for a number of passes.
class Recorder : public CThreadCtrl {
public:
    explicit Recorder(int intervalMs = 1) { m_nInterval = intervalMs; }
    ~Recorder() override { End(); }

    void Init() override { Note("Init"); }
    int DoCommand() override
    {
        Note("DoCommand");
        if (throwInDoCommand.exchange(false)) throw std::runtime_error("bad request");
        return doCommandResult;
    }
    int OnIdle() override
    {
        Note("OnIdle");
        std::lock_guard<std::mutex> g(m_mutex);
        ++m_passes;
        m_cv.notify_all();
        return 1;
    }
    int BeforeThreadStart() override
    {
        Note("BeforeThreadStart");
        return beforeStartResult;
    }
    int AfterThreadStart() override { return Note("AfterThreadStart"), 1; }
    int BeforeThreadEnd() override { return Note("BeforeThreadEnd"), 1; }
    int AfterThreadEnd() override { return Note("AfterThreadEnd"), 1; }

    bool WaitPasses(int n)
    {
        std::unique_lock<std::mutex> l(m_mutex);
        return m_cv.wait_for(l, 10s, [&] { return m_passes >= n; });
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_calls;
    }
    int Passes()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_passes;
    }
    void SetInterval(int ms)
    {
        Lock();
        m_nInterval = ms;
        UnLock();
    }

    int beforeStartResult = 1;
    int doCommandResult = 1;
    std::atomic<bool> throwInDoCommand{false};

private:
    void Note(const char* what)
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_calls.push_back(what);
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_calls;
    int m_passes = 0;
};

TEST(ThreadCtrl, RunsTheStepsInOrder)
{
    Recorder r;
    r.doCommandResult = 0;  // a refused request does not stop the loop
    ASSERT_EQ(r.Start(nullptr), 1);
    ASSERT_TRUE(r.WaitPasses(3));
    EXPECT_EQ(r.Start(nullptr), 0) << "already running";
    ASSERT_EQ(r.End(), 1);

    const auto calls = r.Calls();
    ASSERT_GE(calls.size(), 10u);
    EXPECT_EQ(calls[0], "BeforeThreadStart");
    EXPECT_EQ(calls[1], "AfterThreadStart");
    const size_t loopEnd = calls.size() - 2;
    for (size_t i = 2; i < loopEnd; ++i)
        EXPECT_EQ(calls[i], (i % 2 == 0) ? "DoCommand" : "OnIdle") << "call " << i;
    EXPECT_EQ(calls[loopEnd], "BeforeThreadEnd");
    EXPECT_EQ(calls[loopEnd + 1], "AfterThreadEnd");
    for (const auto& c : calls) EXPECT_NE(c, "Init") << "the base never calls Init";

    // Nothing runs after End returned; a second End is harmless; the object can start again.
    const size_t after = r.Calls().size();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(r.Calls().size(), after);
    EXPECT_EQ(r.End(), 1);
    ASSERT_EQ(r.Start("camera worker name longer than fifteen"), 1);
    ASSERT_TRUE(r.WaitPasses(r.Passes() + 1));
    EXPECT_EQ(r.End(), 1);
}

TEST(ThreadCtrl, RefusedStartEndsBeforeTheFirstPass)
{
    Recorder r;
    r.beforeStartResult = 0;
    ASSERT_EQ(r.Start(nullptr), 1);
    EXPECT_EQ(r.End(), 1);
    EXPECT_EQ(r.Calls(), std::vector<std::string>{"BeforeThreadStart"});

    r.beforeStartResult = 1;
    ASSERT_EQ(r.Start(nullptr), 1);
    EXPECT_TRUE(r.WaitPasses(1));
}

TEST(ThreadCtrl, EndWakesALongPauseAtOnce)
{
    Recorder r(600000);  // ten minutes between passes
    ASSERT_EQ(r.Start(nullptr), 1);
    ASSERT_TRUE(r.WaitPasses(1));
    {
        Watchdog dog(std::chrono::seconds(60));  // an End that waited out the pause would hang for minutes
        dog.Step("End during the pause");
        EXPECT_EQ(r.End(), 1);
    }
    EXPECT_EQ(r.Passes(), 1);
}

TEST(ThreadCtrl, ZeroIntervalRunsPassAfterPass)
{
    Recorder r(0);
    ASSERT_EQ(r.Start(nullptr), 1);
    EXPECT_TRUE(r.WaitPasses(200));
    r.SetInterval(600000);
    EXPECT_EQ(r.End(), 1);
}

// While a test's thread runs the program's clock fast, the pause between passes is the program's time: a
// worker pausing a minute between passes makes passes as that clock moves on, and still ends at once.
TEST(ThreadCtrl, APauseIsTheProgramsTimeWhileATestRunsItsClockFast)
{
    AfxSetTestClock(1800000000.0, 0);
    {
        Recorder r(60000);
        TestClockPump pump(200);  // 200 ms of the program's time every 0.2 ms: a minute in about 60 ms
        ASSERT_EQ(r.Start(nullptr), 1);
        EXPECT_TRUE(r.WaitPasses(4)) << "passes a minute of the program's time apart";
        Watchdog dog(std::chrono::seconds(30));  // ends at once: the pause is the program's minute, not a real one
        dog.Step("End during the pause");
        EXPECT_EQ(r.End(), 1);
    }
    AfxClearTestClock();
}

TEST(ThreadCtrl, AThrowingPassDoesNotEndTheThread)
{
    Recorder r;
    r.throwInDoCommand = true;
    ASSERT_EQ(r.Start(nullptr), 1);
    EXPECT_TRUE(r.WaitPasses(3));
    EXPECT_EQ(r.End(), 1);
}

// Calls End from its own pass: the worker cannot wait for itself.
class SelfEnder : public CThreadCtrl {
public:
    ~SelfEnder() override { End(); }
    int DoCommand() override
    {
        if (!done.exchange(true)) selfEnd = End();
        return 1;
    }
    std::atomic<bool> done{false};
    std::atomic<int> selfEnd{-1};
};

TEST(ThreadCtrl, EndFromTheWorkerItselfReturnsZero)
{
    SelfEnder s;
    ASSERT_EQ(s.Start(nullptr), 1);
    for (int i = 0; i < 10000 && s.selfEnd == -1; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(s.selfEnd.load(), 0);
    EXPECT_EQ(s.End(), 1);
}

TEST(ThreadCtrl, DestroyingARunningObjectStopsItsThread)
{
    // The rule: the derived destructor ends the thread while the whole object exists.
    std::vector<std::string> calls;
    {
        Recorder r(600000);
        ASSERT_EQ(r.Start(nullptr), 1);
        ASSERT_TRUE(r.WaitPasses(1));
        // leaves scope while its thread is paused
        calls = r.Calls();
    }
    // The base alone (no derived part) is stopped by its own destructor.
    for (int pause : {0, 2, 60}) {
        auto* p = new CThreadCtrl;
        ASSERT_EQ(p->Start(nullptr), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        delete p;
    }

#if !defined(__SANITIZE_THREAD__)
    // A derived class that forgets End: the base destructor still stops the thread, and makes no more
    // virtual calls once the derived part is gone. Until the base destructor runs, the worker's calls
    // race with the destruction of the derived part, a fault the thread sanitizer rightly reports; so
    // this safety net is only checked without it.
    struct Forgetful : CThreadCtrl {
        explicit Forgetful(std::atomic<int>* c) : count(c) { m_nInterval = 1; }
        int DoCommand() override { return ++*count, 1; }
        int BeforeThreadEnd() override { return *count += 1000, 1; }
        std::atomic<int>* count;
    };
    std::atomic<int> count{0};
    auto* f = new Forgetful(&count);
    ASSERT_EQ(f->Start(nullptr), 1);
    for (int i = 0; i < 10000 && count.load() < 3; ++i) std::this_thread::sleep_for(1ms);
    delete f;
    const int afterDelete = count.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(count.load(), afterDelete);
    EXPECT_LT(afterDelete, 1000) << "no end step on a half-destroyed object";
#endif
}

TEST(ThreadCtrl, LockIsReentrantCountedAndExclusive)
{
    Recorder r;
    ASSERT_EQ(fw::WorkerLocksHeld(), 0);
    r.Lock();
    r.Lock();
    EXPECT_EQ(fw::WorkerLocksHeld(), 2);

    std::atomic<bool> otherHasIt{false};
    std::atomic<int> otherCount{-1};
    std::thread other([&] {
        r.UnLock();  // not held by this thread: ignored
        r.Lock();
        otherHasIt = true;
        otherCount = fw::WorkerLocksHeld();
        r.UnLock();
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(otherHasIt);
    r.UnLock();
    EXPECT_EQ(fw::WorkerLocksHeld(), 1);
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(otherHasIt) << "still held once";
    r.UnLock();
    other.join();
    EXPECT_TRUE(otherHasIt);
    EXPECT_EQ(otherCount.load(), 1) << "counted per thread";
    EXPECT_EQ(fw::WorkerLocksHeld(), 0);

    r.UnLock();  // a stray UnLock changes nothing
    EXPECT_EQ(fw::WorkerLocksHeld(), 0);
}

TEST(ThreadCtrl, NestedLocksAcrossCallsOnTheWorker)
{
    // A pass that takes the lock and calls helpers that take it again, while the UI thread also locks.
    struct Nester : CThreadCtrl {
        Nester() { m_nInterval = 0; }
        ~Nester() override { End(); }
        void Abort()
        {
            Lock();
            ++value;
            maxHeld = std::max(maxHeld.load(), fw::WorkerLocksHeld());
            UnLock();
        }
        void Disconnect()
        {
            Lock();
            Abort();
            UnLock();
        }
        int DoCommand() override
        {
            Lock();
            Disconnect();
            UnLock();
            ++passes;
            return 1;
        }
        int value = 0;
        std::atomic<int> passes{0}, maxHeld{0};
    } n;
    ASSERT_EQ(n.Start(nullptr), 1);
    for (int i = 0; i < 200; ++i) n.Disconnect();
    for (int i = 0; i < 10000 && n.passes < 50; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(n.End(), 1);
    EXPECT_EQ(n.value, 200 + n.passes.load());
    EXPECT_EQ(n.maxHeld.load(), 3);
    EXPECT_EQ(fw::WorkerLocksHeld(), 0);
}

}  // namespace
