// A window that records every message it receives, for tests of code that sends or posts to a window
// (progress reports, controller events, notifications). It can be told what to answer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Wnd.h"

class CRecordingWnd : public CWnd {
public:
    struct Record {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::thread::id thread;  // the thread that sent or posted it
        std::thread::id handledOn;
        std::int64_t time;       // AfxTickCount64 at delivery
    };

    // A hidden top-level window (or a child of parent).
    BOOL CreateRecorder(CWnd* parent = nullptr);

    // The answer to one message (default 0), or a handler that decides (it runs after the record is made).
    void SetResult(UINT message, LRESULT result);
    void SetHandler(std::function<LRESULT(UINT, WPARAM, LPARAM)> handler);

    std::vector<Record> Messages() const;
    // Only the records of one message.
    std::vector<Record> Messages(UINT message) const;
    int Count(UINT message) const;
    void Clear();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    mutable std::mutex m_mutex;
    std::vector<Record> m_records;
    std::map<UINT, LRESULT> m_results;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> m_handler;
};
