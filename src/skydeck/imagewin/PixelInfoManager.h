// Owner of the ten pixel-information windows: it picks the window for each click or drag of the
// pixel-information mouse tool, keeps one selection tracker per window for its marker in the view, shares
// the windows' display settings and keeps settings and window places in section "PixelInfo".
// The main frame holds one for its whole life.
#pragma once

#include "DlgPixelInfo.h"
#include "Geometry.h"
#include "ImageTracker.h"
#include "WinTypes.h"

class CDC;
class CDocument;
class CImageViewSite;
class CVelImage;
class CWnd;

class CPixelInfoManager {
public:
    static constexpr int kWindows = 10;

    CPixelInfoManager() = default;
    virtual ~CPixelInfoManager() = default;

    // Loads the settings, creates the ten hidden windows and puts them where they were.
    int Create(CWnd* parent);
    void SaveSettings();

    // several (Shift held): the first window not in use becomes the current one (0 and nothing started
    // when all ten are in use); otherwise window 0. Starts its tracker at client point (x, y) of view.
    int BeginTrack(CImageViewSite* view, int x, int y, BOOL several);
    void TrackMove(int x, int y);
    int EndTrack(int x, int y);
    void ResetTracker();
    BOOL GetTrackRect(CRect* rect) const;

    // view: the document's first view, on which the current window's marker stands.
    void ShowPoint(CDocument* doc, CImageViewSite* view, CVelImage* image, int x, int y, int size);
    void ShowRect(CDocument* doc, CImageViewSite* view, CVelImage* image, const CRect& rect);
    void DrawMarks(CImageViewSite* view, CDC* dc) const;
    // Windows that show another document than doc yet whose finished marker stands on view (doc's first
    // view) lose the marker.
    void ClearStaleTrackers(CDocument* doc, CImageViewSite* firstView);
    void DocumentClosed(CDocument* doc);
    // doc's image object was replaced: its windows measure the new image.
    void DocumentImageReplaced(CDocument* doc);
    void CloseAll();
    BOOL IsAnyVisible() const;

    void SetMedianShown(CDocument* doc, BOOL shown);
    void SetDeviationShown(CDocument* doc, BOOL shown);
    BOOL GetMedianShown() const { return m_bMedian; }
    BOOL GetDeviationShown() const { return m_bDeviation; }
    void SetOverCount(double threshold, COLORREF colour);
    void SetUnderCount(double threshold, COLORREF colour);
    double GetOverCount() const { return m_dOverCount; }
    double GetUnderCount() const { return m_dUnderCount; }
    COLORREF GetOverColour() const { return m_OverColour; }
    COLORREF GetUnderColour() const { return m_UnderColour; }
    int GetMarkStatistic() const { return m_nMarkStatistic; }
    void SetSquareSize(int size) { m_nSquareSize = size == 3 || size == 5 ? size : 1; }
    int GetSquareSize() const { return m_nSquareSize; }
    // The settings dialog for the view's document; TRUE when it closed with OK.
    BOOL EditSettings(CDocument* doc);

    int GetCurrent() const { return m_nCurrent; }
    CDlgPixelInfo& GetWindow(int i) { return m_Windows[i]; }
    CImageTracker& GetTracker(int i) { return m_Trackers[i]; }
    CImageViewSite* GetView(int i) const { return m_Views[i]; }

private:
    void LoadSettings(BOOL save);
    void RestorePlace(int i);
    void Show(CDocument* doc, CImageViewSite* view);

    CDlgPixelInfo m_Windows[kWindows];
    CImageTracker m_Trackers[kWindows];
    CImageViewSite* m_Views[kWindows] = {};  // not owned
    BOOL m_bMedian = FALSE;
    BOOL m_bDeviation = FALSE;
    int m_nCurrent = 0;
    int m_nMarkStatistic = CDlgPixelInfo::MarkMinimum;
    int m_nSquareSize = 1;
    double m_dOverCount = 65535.0;
    COLORREF m_OverColour = RGB(255, 0, 0);
    double m_dUnderCount = 0.0;
    COLORREF m_UnderColour = RGB(0, 0, 255);
};
