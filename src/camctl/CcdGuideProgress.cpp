/*
 * Turns progress calls into posted window messages: numbers travel directly in lParam, while texts
 * are parked in a table shared by the whole process and guarded by its own mutex. PostText stores
 * a copy under a fresh ticket, and the entry leaves the table through TakeText in the receiver or
 * through DropText. Start sets the flag that Value and End test, so those two post nothing outside
 * an active run, whereas Message ignores it.
 */
#include "CcdGuideProgress.h"

#include <cstdint>
#include <map>
#include <mutex>

#include "App.h"
#include "VelMessages.h"
#include "Wnd.h"

namespace {

constexpr WPARAM kStart = 0;
constexpr WPARAM kValue = 1;
constexpr WPARAM kEnd = 2;
constexpr WPARAM kText = 4;

// Texts in flight, by ticket.
struct TextTable {
    std::mutex mutex;
    // Tickets start at 1, so an lParam of 0 matches no entry.
    std::uintptr_t next = 1;
    std::map<std::uintptr_t, CString> texts;
};

TextTable& Texts()
{
    static TextTable table;
    return table;
}

void DropText(void* ticket)
{
    TextTable& t = Texts();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.texts.erase(reinterpret_cast<std::uintptr_t>(ticket));
}

}  // namespace

CCcdGuideProgress::CCcdGuideProgress() : m_hTarget(AfxGetMainWnd()) {}

CCcdGuideProgress::CCcdGuideProgress(HWND target) : m_hTarget(target) {}

CCcdGuideProgress::~CCcdGuideProgress() = default;

void CCcdGuideProgress::PostText(WPARAM kind, const char* text)
{
    if (!m_hTarget) return;
    TextTable& t = Texts();
    std::uintptr_t ticket = 0;
    {
        // The lock ends before the post, because DropText takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(t.mutex);
        ticket = t.next++;
        t.texts[ticket] = CString(text ? text : "");
    }
    fw::PostOwnedPayload(m_hTarget, WM_GUIDE_PROGRESS, kind, reinterpret_cast<void*>(ticket), &DropText);
}

void CCcdGuideProgress::Start(int active, const char* text, int maximum)
{
    m_bActive = active;
    if (m_hTarget) PostMessage(m_hTarget, WM_GUIDE_PROGRESS, kStart, maximum);
    Message(text);
}

void CCcdGuideProgress::Message(const char* text) { PostText(kText, text); }

int CCcdGuideProgress::Value(int value)
{
    if (!m_bActive) return 1;
    if (m_hTarget) PostMessage(m_hTarget, WM_GUIDE_PROGRESS, kValue, value);
    // Key presses go to the user-interface thread's windows, never to the worker's own queue, so the
    // worker has no Esc of its own to see.
    return 1;
}

void CCcdGuideProgress::End(const char* text)
{
    // The flag is cleared afterwards, so a second End in a row posts nothing.
    if (m_bActive) PostText(kEnd, text);
    m_bActive = 0;
}

CString CCcdGuideProgress::TakeText(LPARAM ticket)
{
    TextTable& t = Texts();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.texts.find(static_cast<std::uintptr_t>(ticket));
    if (it == t.texts.end()) return CString();
    CString text = it->second;
    t.texts.erase(it);
    return text;
}

int CCcdGuideProgress::PendingTexts()
{
    TextTable& t = Texts();
    std::lock_guard<std::mutex> lock(t.mutex);
    return static_cast<int>(t.texts.size());
}
