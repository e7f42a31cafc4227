/*
 * Each message is recorded first and then answered by the handler, else by a set result, else by
 * the normal window handling. One mutex guards the records, results and handler, so other threads
 * can set answers and read copies of the records while messages arrive.
 */
#include "RecordingWnd.h"

#include "FwClock.h"

BOOL CRecordingWnd::CreateRecorder(CWnd* parent)
{
    const DWORD style = parent ? WS_CHILD : WS_POPUP;
    return CreateEx(0, nullptr, "recorder", style, CRect(0, 0, 100, 100), parent, 0);
}

void CRecordingWnd::SetResult(UINT message, LRESULT result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_results[message] = result;
}

void CRecordingWnd::SetHandler(std::function<LRESULT(UINT, WPARAM, LPARAM)> handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler = std::move(handler);
}

std::vector<CRecordingWnd::Record> CRecordingWnd::Messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

std::vector<CRecordingWnd::Record> CRecordingWnd::Messages(UINT message) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Record> out;
    for (const Record& r : m_records)
        if (r.message == message) out.push_back(r);
    return out;
}

// The lock is taken inside Messages; taking it here as well would deadlock.
int CRecordingWnd::Count(UINT message) const { return static_cast<int>(Messages(message).size()); }

void CRecordingWnd::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set results and the handler stay in force.
    m_records.clear();
}

LRESULT CRecordingWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Copied under the lock but called after its release, so the handler may itself call Messages
    // or SetResult, or send this window another message.
    std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
    LRESULT result = 0;
    bool answered = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.push_back({message, wParam, lParam, fw::CurrentMessageSenderThread(), std::this_thread::get_id(),
                             AfxTickCount64()});
        handler = m_handler;
        if (auto it = m_results.find(message); it != m_results.end()) {
            result = it->second;
            answered = true;
        }
    }
    if (handler) return handler(message, wParam, lParam);
    if (answered) return result;
    // Messages without a set answer get the normal handling (a close destroys the window).
    return CWnd::WindowProc(message, wParam, lParam);
}
