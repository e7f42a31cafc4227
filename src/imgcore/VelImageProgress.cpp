// The sender side of the progress gauge: WM_STATUS_BAR_GAUGE to the image's progress window, and the
// Esc check between steps of work on the user-interface thread.
#include <string>

#include "Busy.h"
#include "ImgStrings.h"
#include "ProgressSend.h"
#include "UiInbox.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "Wnd.h"

void CVelImage::SendProgress(WPARAM code, LPARAM value, const char* text)
{
    fw::SendProgress(m_hProgressWnd, code, value, text);
}

void CVelImage::ShowProgressInit(const char* text)
{
    m_nProgressActive = 1;
    m_nProgressDirect = 1;
    m_nProgressTotal = m_nProgressStep = m_nProgressCount = m_nProgressNext = 0;
    SendProgress(PROGRESS_INIT, 0, text);
}

void CVelImage::ShowProgressInit(int show, const char* text, int total)
{
    m_nProgressTotal = total;
    m_nProgressActive = show ? 1 : 0;
    m_nProgressStep = total / 50 > 0 ? total / 50 : 1;
    m_nProgressCount = 0;
    m_nProgressNext = 0;
    m_nProgressDirect = 0;
    if (show) SendProgress(PROGRESS_INIT, 0, text);
}

void CVelImage::ShowProgressInit(int show, UINT stringId, int total)
{
    const CString text = ImgLoadString(stringId);
    ShowProgressInit(show, static_cast<const char*>(text), total);
}

void CVelImage::ShowProgressInit(UINT stringId)
{
    const CString text = ImgLoadString(stringId);
    ShowProgressInit(static_cast<const char*>(text));
}

int CVelImage::ShowProgress(int count)
{
    if (!m_nProgressActive) return 1;
    if (m_nProgressDirect) {
        SendProgress(PROGRESS_POS, count, nullptr);
    } else {
        m_nProgressCount += count;
        if (m_nProgressNext < m_nProgressCount) {
            // Integer arithmetic: a double quotient times 100 can land just below a whole percent.
            const long long percent = m_nProgressTotal > 0
                                          ? static_cast<long long>(m_nProgressCount) * 100 / m_nProgressTotal
                                          : 100;
            SendProgress(PROGRESS_POS, static_cast<LPARAM>(percent), nullptr);
            m_nProgressNext += m_nProgressStep;
        }
    }
    return ContinueCheck();
}

CVelImage::ProgressState CVelImage::SaveProgress() const
{
    return {m_nProgressActive, m_nProgressDirect, m_nProgressTotal, m_nProgressStep, m_nProgressCount,
            m_nProgressNext};
}

void CVelImage::RestoreProgress(const ProgressState& state)
{
    m_nProgressActive = state.active;
    m_nProgressDirect = state.direct;
    m_nProgressTotal = state.total;
    m_nProgressStep = state.step;
    m_nProgressCount = state.count;
    m_nProgressNext = state.next;
}

void CVelImage::ShowProgressMsg(const char* text)
{
    SendProgress(PROGRESS_MSG, 0, text);
}

void CVelImage::ShowProgressMsg(UINT stringId)
{
    const CString text = ImgLoadString(stringId);
    ShowProgressMsg(static_cast<const char*>(text));
}

void CVelImage::ShowProgressEnd(const char* text)
{
    if (m_nProgressActive) SendProgress(PROGRESS_END, 0, text);
    m_nProgressActive = 0;
}

void CVelImage::ShowProgressEnd(UINT stringId)
{
    const CString text = ImgLoadString(stringId);
    ShowProgressEnd(static_cast<const char*>(text));
}

// Key presses during the work go to the work, not to the windows: Esc stops it, other keys are dropped,
// and windows still repaint. A worker thread has no windows and no key input of its own.
int CVelImage::ContinueCheck()
{
    if (!fw::IsUiThread()) return 1;
    return AfxBusyContinue() ? 1 : 0;
}
