// The status bar: message line, the two camera panes and the progress gauge of long work.
#include <algorithm>

#include "BarAOGuideStatus.h"
#include "CcdGuideProgress.h"
#include "Dc.h"
#include "DlgAOGuide.h"
#include "MainFrame.h"
#include "ProgressSend.h"
#include "Resources.h"

namespace {
constexpr int kBlockPixels = 10;
constexpr int kGapPixels = 2;
// The minimum takes over when the frame is narrower than 960 pixels, as a sixth of it is then less
// than 160.
constexpr int kMinCameraPaneWidth = 160;
constexpr UINT IDS_MATCH_DETECT = 23201;
constexpr UINT IDS_MATCH_PAIR = 23202;
constexpr UINT IDS_MATCH_FINE = 23203;
}  // namespace

// The panes must exist before they get widths and a drawer. The drawer captures this frame and is
// called back with the gauge pane's rectangle.
BOOL CMainFrame::CreateStatusBar()
{
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR)) return FALSE;
    const UINT panes[PANE_COUNT] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
    if (!m_wndStatusBar.SetIndicators(panes, PANE_COUNT)) return FALSE;
    SetPaneWidths();
    m_wndStatusBar.SetPaneDrawer(PANE_GAUGE, [this](CDC* dc, const CRect& pane) { PaintGauge(dc, pane); });
    return TRUE;
}

// A frame 1200 pixels wide gives each camera pane 200 and the gauge 300. At 900 a sixth is 150, so
// the camera panes get 160 and the gauge 225. The first test covers size messages that come before
// the bar is made.
void CMainFrame::SetPaneWidths()
{
    if (!m_wndStatusBar.GetSafeHwnd()) return;
    CRect frame;
    GetWindowRect(&frame);
    const int width = frame.Width();
    const int camera = std::max(width / 6, kMinCameraPaneWidth);
    m_wndStatusBar.SetPaneInfo(PANE_MAIN_CAMERA, ID_SEPARATOR, SBPS_NORMAL, camera);
    m_wndStatusBar.SetPaneInfo(PANE_SUB_CAMERA, ID_SEPARATOR, SBPS_NORMAL, camera);
    m_wndStatusBar.SetPaneInfo(PANE_GAUGE, ID_SEPARATOR, SBPS_NORMAL, width / 4);
}

void CMainFrame::OnSize(UINT, int, int)
{
    Default();
    SetPaneWidths();
}

void CMainFrame::SetPaneText(int pane, const char* text, BOOL update)
{
    if (!m_wndStatusBar.GetSafeHwnd()) return;
    // A text in the gauge pane shows in place of the gauge.
    if (pane == PANE_GAUGE) m_gauge = Gauge::None;
    m_wndStatusBar.SetPaneText(pane, text, update);
}

// Paints the filled part from the left. With a width of 200 at 50 percent the end is at 100: the
// first block covers 0 to 10, then gaps and blocks repeat every 12 pixels up to the gap ending at
// 96. The next block would end at 106, so it is left out.
void CMainFrame::DrawGaugeBlocks(CDC* dc, const CRect& rect, int percent) const
{
    // Adding 50 before the division rounds to the nearest pixel.
    const int end = rect.left + (rect.Width() * percent + 50) / 100;
    // Only the first block may be cut short, so a small percentage still shows something. At 0
    // percent it has no width and is not painted.
    CRect block(rect.left, rect.top, std::min(rect.left + kBlockPixels, end), rect.bottom);
    if (block.right > block.left) dc->FillSolidRect(&block, kGaugeBlockColor);
    // Then gaps and blocks in turn, each only when it ends left of the end.
    bool gap = true;
    for (int x = block.right;;) {
        const int right = x + (gap ? kGapPixels : kBlockPixels);
        if (right >= end) break;
        CRect part(x, rect.top, right, rect.bottom);
        dc->FillSolidRect(&part, gap ? m_crGaugeClear : kGaugeBlockColor);
        x = right;
        gap = !gap;
    }
}

void CMainFrame::PaintGauge(CDC* dc, const CRect& pane) const
{
    // With no gauge the pane is left to its text. Cleared paints the background alone, and Blocks
    // adds the filled part.
    if (m_gauge == Gauge::None) return;
    CRect rect = pane;
    rect.DeflateRect(1, 1);
    dc->FillSolidRect(&rect, m_crGaugeClear);
    if (m_gauge == Gauge::Blocks) DrawGaugeBlocks(dc, rect, m_nGaugeDrawn);
}

// The meaning of lParam depends on the code: a percentage for PROGRESS_POS, a text pointer or null
// for the start, end and message codes.
LRESULT CMainFrame::OnStatusBarGauge(WPARAM code, LPARAM lParam)
{
    if (!m_wndStatusBar.GetSafeHwnd()) return 0;
    switch (code) {
    case PROGRESS_INIT:
        // As the last percentage is now 0, a first position of 0 counts as a repeat and the gauge
        // stays cleared.
        m_nGaugePercent = 0;
        if (lParam) m_wndStatusBar.SetPaneText(PANE_MESSAGE, reinterpret_cast<const char*>(lParam), FALSE);
        m_wndStatusBar.SetPaneText(PANE_GAUGE, "", FALSE);
        m_gauge = Gauge::Cleared;
        m_nGaugeDrawn = 0;
        // repaint() draws at once instead of waiting for the event loop, so the cleared gauge
        // shows even if the work that follows keeps the thread busy.
        if (QWidget* bar = m_wndStatusBar.GetBarWidget(); bar && !bar->isHidden()) bar->repaint();
        break;
    case PROGRESS_POS: {
        // Values outside the range are clamped, so 120 counts as 100. If 40 is drawn and 30
        // arrives, 30 becomes the last percentage while the blocks stay at 40.
        const int p = static_cast<int>(std::clamp<LPARAM>(lParam, 0, 100));
        if (p == m_nGaugePercent) break;  // the same percentage paints once
        // Blocks already painted stay: the gauge shows the furthest percentage since it was cleared.
        m_nGaugeDrawn = m_gauge == Gauge::Blocks ? std::max(m_nGaugeDrawn, p) : p;
        m_gauge = Gauge::Blocks;
        m_nGaugePercent = p;
        m_wndStatusBar.InvalidatePane(PANE_GAUGE, TRUE);
        break;
    }
    case PROGRESS_END:
    case PROGRESS_END2:
        m_gauge = Gauge::Cleared;
        m_nGaugeDrawn = 0;
        m_wndStatusBar.InvalidatePane(PANE_GAUGE, TRUE);
        // Without a text of its own the end puts the idle message back. The loaded string is a
        // temporary that lives until the call returns.
        m_wndStatusBar.SetPaneText(PANE_MESSAGE, lParam ? reinterpret_cast<const char*>(lParam)
                                                        : AfxLoadString(AFX_IDS_IDLEMESSAGE).GetString(), TRUE);
        break;
    case PROGRESS_MSG:
        m_wndStatusBar.SetPaneText(PANE_MESSAGE, lParam ? reinterpret_cast<const char*>(lParam) : "", TRUE);
        break;
    default:
        break;
    }
    return 0;
}

// Shared by the three match messages. The gauge restarts only when the phase changes; without
// that, a new phase's 5 percent would stay hidden behind the previous phase's blocks.
void CMainFrame::MatchPhase(int phase, UINT textId, WPARAM percent)
{
    const CString text = AfxLoadString(textId);
    if (m_nMatchPhase != phase) {
        OnStatusBarGauge(PROGRESS_INIT, reinterpret_cast<LPARAM>(text.GetString()));
        m_nMatchPhase = phase;
    }
    // The text pointer is valid only while the local string lives, which covers these direct
    // calls.
    OnStatusBarGauge(PROGRESS_MSG, reinterpret_cast<LPARAM>(text.GetString()));
    OnStatusBarGauge(PROGRESS_POS, static_cast<LPARAM>(percent));
}

LRESULT CMainFrame::OnMatchDetect(WPARAM percent, LPARAM)
{
    MatchPhase(1, IDS_MATCH_DETECT, percent);
    return 0;
}

LRESULT CMainFrame::OnMatchPair(WPARAM percent, LPARAM)
{
    MatchPhase(2, IDS_MATCH_PAIR, percent);
    return 0;
}

LRESULT CMainFrame::OnMatchFine(WPARAM percent, LPARAM)
{
    MatchPhase(3, IDS_MATCH_FINE, percent);
    return 0;
}

LRESULT CMainFrame::OnGuideProgress(WPARAM code, LPARAM lParam)
{
    // The frame owns every text that comes with the message and takes it, shown or not.
    CString text;
    // Codes 2 and 3 have their text taken too, although ending the progress does not use it. For
    // codes 0 and 1 lParam is a plain number.
    if (code == 2 || code == 3 || code == 4) text = CCcdGuideProgress::TakeText(lParam);
    struct Target {
        CBarAOGuideStatus* bar;
        CDlgAOGuide* dlg;
    } target{nullptr, nullptr};
    // The bar goes before the dialog when both are shown. Past this choice exactly one pointer is
    // set, which the switch below relies on.
    if (m_pBarAOGuideStatus && m_pBarAOGuideStatus->IsShown())
        target.bar = m_pBarAOGuideStatus;
    else if (m_pDlgAOGuide && m_pDlgAOGuide->IsShown())
        target.dlg = m_pDlgAOGuide;
    else
        return 0;
    switch (code) {
    case 0:
        target.bar ? target.bar->InitProgress(static_cast<int>(lParam)) : target.dlg->InitProgress(static_cast<int>(lParam));
        break;
    case 1:
        target.bar ? target.bar->SetProgressVal(static_cast<int>(lParam))
                   : target.dlg->SetProgressVal(static_cast<int>(lParam));
        break;
    case 2:
    case 3: target.bar ? target.bar->EndProgress() : target.dlg->EndProgress(); break;
    case 4: target.bar ? target.bar->SetProgressMsg(text) : target.dlg->SetProgressMsg(text); break;
    default: break;
    }
    return 0;
}
