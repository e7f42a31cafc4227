/*
 * Runs a fixed set of pixel information windows, each paired by index with a tracker and the view
 * its mark stands on. BeginTrack picks the current index, and the tracking and Show calls that
 * follow work on it, so it must come first. The view pointers decide where marks are drawn and are
 * cleared when a window gives up its document. Display settings are held here and passed on to
 * every window.
 */
#include "PixelInfoManager.h"

#include <cstdio>

#include "DlgSetPixelInfo.h"
#include "ImageViewSite.h"
#include "Registry.h"
#include "SystemMetrics.h"

namespace {
constexpr const char* kPixelInfoSection = "PixelInfo";
constexpr int kCascadeStep = 10;  // pixels between the first-run places of the windows
}  // namespace

int CPixelInfoManager::Create(CWnd* parent)
{
    // Settings are loaded first because the windows receive the thresholds and colours when they
    // are created.
    LoadSettings(FALSE);
    for (int i = 0; i < kWindows; ++i)
        m_Windows[i].Create(parent, &m_nMarkStatistic, m_dOverCount, m_OverColour, m_dUnderCount, m_UnderColour);
    for (int i = 0; i < kWindows; ++i) RestorePlace(i);
    return 1;
}

void CPixelInfoManager::LoadSettings(BOOL save)
{
    CRegistry::UpdateReg(kPixelInfoSection, "Scope", 1, m_nSquareSize, CRegistry::integer, save);
    CRegistry::UpdateReg(kPixelInfoSection, "Median", 0, m_bMedian, CRegistry::flag, save);
    CRegistry::UpdateReg(kPixelInfoSection, "Stddev", 0, m_bDeviation, CRegistry::flag, save);
    CRegistry::UpdateReg(kPixelInfoSection, "OverCountColor", RGB(255, 0, 0), m_OverColour, save);
    CRegistry::UpdateReg(kPixelInfoSection, "OverCount", 65535.0, m_dOverCount, save);
    CRegistry::UpdateReg(kPixelInfoSection, "UnderCountColor", RGB(0, 0, 255), m_UnderColour, save);
    CRegistry::UpdateReg(kPixelInfoSection, "UnderCount", 0.0, m_dUnderCount, save);
    // After reading, the value goes through the setter as if it had been chosen by the user,
    // rather than being used straight from the registry.
    if (!save) SetSquareSize(m_nSquareSize);
}

void CPixelInfoManager::SaveSettings()
{
    LoadSettings(TRUE);
    for (int i = 0; i < kWindows; ++i) {
        // A window that was never created has no place to store, so its saved entry is left alone.
        if (!m_Windows[i].GetSafeHwnd()) continue;
        CString name;
        name.Format("Dialog%02d", i);
        CRegistry::UpdateReg(kPixelInfoSection, name.GetString(), &m_Windows[i], TRUE);
    }
}

// Puts window i at its saved place. With no readable "x,y" text, the windows are cascaded from the
// screen centre: on a 1920 pixel wide screen, a 300 wide window has centreX 810, and window 2
// starts at 830.
void CPixelInfoManager::RestorePlace(int i)
{
    CDlgPixelInfo& window = m_Windows[i];
    if (!window.GetSafeHwnd()) return;
    CRect rect;
    window.GetWindowRect(&rect);
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    const int centreX = (screenW - rect.Width()) / 2, centreY = (screenH - rect.Height()) / 2;
    CString name, text;
    name.Format("Dialog%02d", i);
    int x = 0, y = 0;
    if (!CRegistry::Read(kPixelInfoSection, name.GetString(), "", &text) || text.IsEmpty() ||
        std::sscanf(text.GetString(), "%d,%d", &x, &y) != 2) {
        x = centreX + kCascadeStep * i;
        y = centreY + kCascadeStep * i;
    } else if (!(x >= -rect.Width() && x < screenW && y >= -GetSystemMetrics(SM_CYCAPTION) && y < screenH)) {
        x = centreX;
        y = centreY;
    }
    // SWP_NOSIZE makes the two zeros for the size irrelevant.
    window.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Chooses the window for a new drag. With several set, it takes the first one not in use, and
// returns 0 without starting a tracker when all are taken; otherwise window 0 is used again.
int CPixelInfoManager::BeginTrack(CImageViewSite* view, int x, int y, BOOL several)
{
    if (several) {
        int free = -1;
        for (int i = 0; i < kWindows && free < 0; ++i)
            if (!m_Windows[i].InUse()) free = i;
        if (free < 0) {
            // The index returns to 0 so that it still names a valid window after the refusal.
            m_nCurrent = 0;
            return 0;
        }
        m_nCurrent = free;
    } else {
        m_nCurrent = 0;
    }
    m_Trackers[m_nCurrent].StartTrack(view, x, y);
    return 1;
}

void CPixelInfoManager::TrackMove(int x, int y) { m_Trackers[m_nCurrent].Track(x, y); }

int CPixelInfoManager::EndTrack(int x, int y) { return m_Trackers[m_nCurrent].EndTrack(x, y); }

void CPixelInfoManager::ResetTracker() { m_Trackers[m_nCurrent].Reset(); }

BOOL CPixelInfoManager::GetTrackRect(CRect* rect) const { return m_Trackers[m_nCurrent].GetRect(rect); }

void CPixelInfoManager::Show(CDocument* doc, CImageViewSite* view)
{
    (void)doc;
    // The old marker of this window goes from the view it stood on.
    if (CImageViewSite* old = m_Views[m_nCurrent]) old->InvalidateAll(FALSE);
    m_Views[m_nCurrent] = view;
}

void CPixelInfoManager::ShowPoint(CDocument* doc, CImageViewSite* view, CVelImage* image, int x, int y, int size)
{
    // Comes before the window call so that the view slot already matches the measurement being
    // shown.
    Show(doc, view);
    m_Windows[m_nCurrent].ShowPoint(doc, image, x, y, size, m_bMedian, m_bDeviation);
}

void CPixelInfoManager::ShowRect(CDocument* doc, CImageViewSite* view, CVelImage* image, const CRect& rect)
{
    Show(doc, view);
    m_Windows[m_nCurrent].ShowRect(doc, image, rect, m_bMedian, m_bDeviation);
}

void CPixelInfoManager::DrawMarks(CImageViewSite* view, CDC* dc) const
{
    for (int i = 0; i < kWindows; ++i)
        if (view && m_Views[i] == view && m_Trackers[i].GetState() == CImageTracker::Finished)
            m_Trackers[i].DrawFinished(view, dc);
}

void CPixelInfoManager::ClearStaleTrackers(CDocument* doc, CImageViewSite* firstView)
{
    // Resets a finished mark on firstView only when its window does not show doc; marks belonging
    // to doc's own windows stay.
    for (int i = 0; i < kWindows; ++i)
        if (!m_Windows[i].ShowsDocument(doc) && m_Views[i] == firstView &&
            m_Trackers[i].GetState() == CImageTracker::Finished)
            m_Trackers[i].Reset();
}

void CPixelInfoManager::DocumentClosed(CDocument* doc)
{
    // HideFor reports whether the window gave up this document. The view is then forgotten too, so
    // no pointer to a view of the closed document stays behind.
    for (int i = 0; i < kWindows; ++i)
        if (m_Windows[i].HideFor(doc)) {
            m_Trackers[i].Reset();
            m_Views[i] = nullptr;
        }
}

void CPixelInfoManager::DocumentImageReplaced(CDocument* doc)
{
    for (int i = 0; i < kWindows; ++i)
        if (m_Windows[i].ShowsDocument(doc) && !m_Windows[i].Remeasure()) {
            m_Trackers[i].Reset();
            m_Views[i] = nullptr;
        }
}

void CPixelInfoManager::CloseAll()
{
    for (int i = 0; i < kWindows; ++i) {
        m_Windows[i].Hide();
        m_Trackers[i].Reset();
        m_Views[i] = nullptr;
    }
}

BOOL CPixelInfoManager::IsAnyVisible() const
{
    for (const CDlgPixelInfo& w : m_Windows)
        if (w.IsShown()) return TRUE;
    return FALSE;
}

void CPixelInfoManager::SetMedianShown(CDocument* doc, BOOL shown)
{
    // Kept here as well as in the windows, because ShowPoint and ShowRect pass it along with each
    // new measurement.
    m_bMedian = shown;
    for (CDlgPixelInfo& w : m_Windows) w.SetMedianShown(doc, shown);
}

void CPixelInfoManager::SetDeviationShown(CDocument* doc, BOOL shown)
{
    m_bDeviation = shown;
    for (CDlgPixelInfo& w : m_Windows) w.SetDeviationShown(doc, shown);
}

void CPixelInfoManager::SetOverCount(double threshold, COLORREF colour)
{
    // The stored copies are what SaveSettings writes and what EditSettings offers next time.
    m_dOverCount = threshold;
    m_OverColour = colour;
    for (CDlgPixelInfo& w : m_Windows) w.SetOverCount(threshold, colour);
}

void CPixelInfoManager::SetUnderCount(double threshold, COLORREF colour)
{
    m_dUnderCount = threshold;
    m_UnderColour = colour;
    for (CDlgPixelInfo& w : m_Windows) w.SetUnderCount(threshold, colour);
}

BOOL CPixelInfoManager::EditSettings(CDocument* doc)
{
    // The dialog works on copies, so cancelling changes nothing. On OK the values go through the
    // setters, which update the windows too; the registry is written only by SaveSettings.
    CDlgSetPixelInfo dialog;
    dialog.m_OverColour = m_OverColour;
    dialog.m_dOverCount = m_dOverCount;
    dialog.m_UnderColour = m_UnderColour;
    dialog.m_dUnderCount = m_dUnderCount;
    dialog.m_bMedian = m_bMedian;
    dialog.m_bDeviation = m_bDeviation;
    if (dialog.DoModal() != IDOK) return FALSE;
    SetMedianShown(doc, dialog.m_bMedian);
    SetDeviationShown(doc, dialog.m_bDeviation);
    SetOverCount(dialog.m_dOverCount, dialog.m_OverColour);
    SetUnderCount(dialog.m_dUnderCount, dialog.m_UnderColour);
    return TRUE;
}
