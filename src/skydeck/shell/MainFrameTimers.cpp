// The frame's timers: every tick of any of them looks for an Esc pressed since the last look.
#include "Cat.h"
#include "DlgCcdAbort.h"
#include "Keys.h"
#include "MainFrame.h"

void CMainFrame::OnTimer(UINT_PTR id)
{
    if (id == TIMER_TELESCOPE) OnTelescopeTimer();
    else if (id == TIMER_CAMERA) OnCcdTimer();
    else if (id == TIMER_CHART) OnChartClock();
    else if (id == TIMER_AFTER_SHOWN) {
        KillTimer(TIMER_AFTER_SHOWN);
        CreateMeasuringWindows();
    }
    CheckEscAbort();
    CheckUnsavedFrames();
    Default();
}

CameraJobs CMainFrame::GetCameraJobs()
{
    CCat* cat = m_pCat;
    if (!cat) return {};
    return {[cat] { return cat->IsCcdExposureBusy(); }, [cat] { return cat->IsCcdBatchBusy(); },
            [cat] { return cat->IsCcdSequenceBusy(); }, [cat](int t) { cat->CcdAbortExposure(t); },
            [cat](int t) { cat->CcdAbortBatch(t); },    [cat](int t) { cat->CcdAbortSequence(t); },
            [cat](int hold) { cat->HoldJobs(hold); }};
}

void CMainFrame::CheckEscAbort()
{
    // The ticks while the questions are open do not look: an Esc pressed then answers the question.
    if (m_bAskingAbort) return;
    // Reading the key consumes the press.
    if (!(GetAsyncKeyState(VK_ESCAPE) & 1)) return;
    m_bAskingAbort = TRUE;
    AskAndAbortCameraJobs(GetCameraJobs(), m_askAbort ? m_askAbort : [](BOOL* transfer) -> INT_PTR {
        CDlgCcdAbort dlg;
        const INT_PTR result = dlg.DoModal();
        *transfer = dlg.m_bTransfer;
        return result;
    });
    // A press spent on a question (its Esc is the question's Cancel) asks nothing more.
    GetAsyncKeyState(VK_ESCAPE);
    m_bAskingAbort = FALSE;
}
