// The program's main window: the MDI frame that holds the image windows, the status bar with the progress
// gauge of long work, and the frame's timers, on whose every tick an Esc press offers to stop the camera's
// running jobs. The frame's other windows and bars join as they are built.
#pragma once

#include <cstdint>

#include "CameraJobAbort.h"
#include "ImageShell.h"
#include "MDIFrame.h"
#include "StatusBar.h"

class CCat;
class CDC;

class CMainFrame : public CMDIFrameWnd, public CImageShell {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // Timers on the frame's window.
    enum : UINT_PTR { TIMER_TELESCOPE = 1000, TIMER_CAMERA = 1001, TIMER_CHART = 1004 };
    static constexpr UINT kChartTimerMs = 1000;
    enum { PANE_MESSAGE = 0, PANE_MAIN_CAMERA = 1, PANE_SUB_CAMERA = 2, PANE_GAUGE = 3, PANE_COUNT = 4 };
    static constexpr COLORREF kGaugeBlockColor = RGB(0, 0, 255);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // ---- status bar and gauge (MainFrameStatus.cpp)
    // The four panes, none with an indicator; FALSE when the bar or its panes cannot be made.
    BOOL CreateStatusBar();
    // Panes 1 and 2 max(frame width / 6, 160) pixels, pane 3 frame width / 4, pane 0 the rest.
    void SetPaneWidths();
    // Nothing when the status bar does not exist; update repaints the pane at once.
    void SetPaneText(int pane, const char* text, BOOL update);
    // Blocks of 10 pixels in the block colour with gaps of 2 in the clear colour from rect's left up to
    // percent of its width; nothing is cleared first.
    void DrawGaugeBlocks(CDC* dc, const CRect& rect, int percent) const;
    // The face colour in force (the night-vision commands set it again).
    void SetGaugeClearColor(COLORREF colour) { m_crGaugeClear = colour; }
    int GetLastGaugePercent() const { return m_nGaugePercent; }
    CStatusBar& GetStatusBar() { return m_wndStatusBar; }

    // ---- image windows (MainFrameImages.cpp)
    // The next "New%d.fts" that no open document has; the counter moves past every number tried.
    CString GetNewTitle() override;
    // Gives the last number back (a new image that was not made).
    void StepBackNewTitle() override;
    void RefreshFrameTitle(CView* view) override;
    // The close question of several modified images (CDlgYesNoAll): 6, 7, 23015 or 2.
    int AskYesNoAll(const CString& text, BOOL noToAll) override;
    // Bytes of the images and undo images of all image documents.
    static std::int64_t GetImageMemoryUsed();
    afx_msg void OnDuplicate();
    int m_nNewTitle = 1;  // the number of the next "New%d.fts"

    // ---- frame handlers (MainFrameHandlers.cpp)
    // The context menu resource of a mouse tool; 0 for none (photometry) or an unknown tool.
    static UINT ToolMenu(int tool);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnHelp();

    // ---- timers and Esc (MainFrameTimers.cpp)
    // Asks about each busy camera job when Esc was pressed since the last look.
    void CheckEscAbort();
    // The camera jobs of the controller (none without one).
    virtual CameraJobs GetCameraJobs();

    // The controller whose camera jobs Esc can stop; null: none.
    CCat* m_pCat = nullptr;
    // Asks whether to stop a camera job (the abort dialog; tests answer here).
    AbortQuestion m_askAbort;
    int m_nMenuLoop = 0;     // 1 while a menu of the frame is open
    int m_nMatchPhase = 0;   // 0 none, 1 star detection, 2 pattern matching, 3 fine position

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnStatusBarGauge(WPARAM code, LPARAM lParam);
    afx_msg LRESULT OnMatchDetect(WPARAM percent, LPARAM);
    afx_msg LRESULT OnMatchPair(WPARAM percent, LPARAM);
    afx_msg LRESULT OnMatchFine(WPARAM percent, LPARAM);
    afx_msg LRESULT OnGuideProgress(WPARAM code, LPARAM lParam);
    afx_msg void OnEnterMenuLoop(BOOL);
    afx_msg void OnExitMenuLoop(BOOL);
    afx_msg void OnNextWindow();
    afx_msg void OnUpdateNeedsImageWindow(CCmdUI* ui);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void MatchPhase(int phase, UINT textId, WPARAM percent);
    void PaintGauge(CDC* dc, const CRect& pane) const;
    CStatusBar m_wndStatusBar;
    COLORREF m_crGaugeClear;
    int m_nGaugePercent = 0;  // the last percentage
    // What the gauge pane shows over its text: nothing, the clear colour, or blocks up to m_nGaugeDrawn.
    enum class Gauge { None, Cleared, Blocks } m_gauge = Gauge::None;
    int m_nGaugeDrawn = 0;
};
