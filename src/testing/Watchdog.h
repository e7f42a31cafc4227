// Fails a test that hangs instead of letting it block the run: when the watched scope has not ended within
// its limit, the watchdog prints the test and the step it was stuck at, then aborts the test program.
// Thread tests name their steps (Step("worker sends")) so a deadlock report says where it stopped.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class Watchdog {
public:
    explicit Watchdog(std::chrono::milliseconds limit = std::chrono::seconds(30)) : m_limit(limit)
    {
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            m_test = std::string(info->test_suite_name()) + "." + info->name();
        m_thread = std::thread([this] { Watch(); });
    }

    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_doneChanged.notify_all();
        m_thread.join();
    }

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Names what the test is doing now; the report of a hang quotes the last name given.
    void Step(std::string name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_step = std::move(name);
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_doneChanged.wait_for(lock, m_limit, [this] { return m_done; })) return;
        std::fprintf(stderr, "watchdog: %s still running after %lld ms, stuck at step \"%s\"\n",
                     m_test.c_str(), static_cast<long long>(m_limit.count()), m_step.c_str());
        std::fflush(stderr);
        std::abort();
    }

    std::chrono::milliseconds m_limit;
    std::string m_test = "(no test)";
    std::string m_step = "(start)";
    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    bool m_done = false;
    std::thread m_thread;
};
