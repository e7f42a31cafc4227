// The program's main window: the MDI frame that holds the image windows, the status bar with the progress
// gauge of long work, and the frame's timers, on whose every tick an Esc press offers to stop the camera's
// running jobs. The frame's other windows and bars join as they are built.
#pragma once

#include <cstdint>

#include "BarCorVel.h"
#include "CameraJobAbort.h"
#include "LevelBar.h"
#include "NightVision.h"
#include "ImageShell.h"
#include "MDIFrame.h"
#include "StatusBar.h"
#include "VmImage.h"

class CBarAOGuideStatus;
class CCat;
class CCorVelEx;
class CDC;
class CDlgExposure;
class CDlgSequential;
class CDlgAOGuide;
class CDlgAutoGuideHistory;
class CDlgGraph2D;
class CDlgGraph3D;
class CDlgCcdFocus;
class CDlgCcdFocusHistory;
class CDlgMeasure;
class CDlgTelPad;
class CPalette;
class CGamma;
class CPhotometryManager;
class CPixelInfoManager;

class CMainFrame : public CMDIFrameWnd, public CImageShell {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // Timers on the frame's window.
    enum : UINT_PTR { TIMER_TELESCOPE = 1000, TIMER_CAMERA = 1001, TIMER_CHART = 1004, TIMER_AFTER_SHOWN = 1005 };
    static constexpr UINT kChartTimerMs = 1000;
    enum { PANE_MESSAGE = 0, PANE_MAIN_CAMERA = 1, PANE_SUB_CAMERA = 2, PANE_GAUGE = 3, PANE_COUNT = 4 };
    static constexpr COLORREF kGaugeBlockColor = RGB(0, 0, 255);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // Where the frame stands before a stored placement applies (a first start): most of the work area,
    // centred in it.
    static CRect FirstStartRect(const CRect& workArea);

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
    // What the image documents cost as they are kept open: their images and undo images, header cards,
    // the views' display bitmaps and each window's own share (document, view, child frame).
    static std::int64_t GetImageWindowMemory();
    afx_msg void OnDuplicate();
    int m_nNewTitle = 1;  // the number of the next "New%d.fts"

    // ---- frame handlers (MainFrameHandlers.cpp)
    // The context menu resource of a mouse tool; 0 for none (photometry) or an unknown tool.
    static UINT ToolMenu(int tool);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnHelp();
    // The image-processing settings dialog: edits what is stored at exit.
    afx_msg void OnImageProcessingSettings();
    afx_msg void OnAutoSaveSettings();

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
    BOOL m_bAskingAbort = FALSE;  // while the stop questions of an Esc are open
    int m_nMatchPhase = 0;   // 0 none, 1 star detection, 2 pattern matching, 3 fine position

    // ---- creation, settings and what the image windows ask (MainFrameCreate.cpp, MainFrameShell.cpp)
    // Reads the shell's settings ("General", "Color", "IO", "Telescope"); a damaged value reads as its default.
    void ReadSettings();
    // TRUE when the stored layout of that name names only bars this frame has (an empty one passes).
    BOOL CheckBarState(LPCSTR name);
    // The controller and the hand pad are made by the frame's creation (tests may leave them out).
    static BOOL s_bCreateController;
    // Progressive redraw steps of the image views; every idle pass.
    void OnIdleUpdate();

    COLORREF GetPositionColor() override { return m_crPosition; }
    COLORREF GetPsfColor() override { return m_crPsf; }
    COLORREF GetForegroundColor() override { return m_crForeground; }
    COLORREF GetBackgroundColor() override { return m_crBackground; }
    CGamma* GetGamma() override { return m_pGamma; }
    int GetAutoWindowSize() override { return m_nAutoWindowSize; }
    int GetNewImageWhenRgb() override { return m_nNewImageWhenRGB; }
    int GetCurrentTool() override { return m_nImageTool; }
    void SetCurrentTool(int tool) override { m_nImageTool = tool; }
    void SetPositionColor(COLORREF colour) override { m_crPosition = colour; }
    void SetPsfColor(COLORREF colour) override { m_crPsf = colour; }
    void SetForegroundColor(COLORREF colour) override { m_crForeground = colour; }
    void SetBackgroundColor(COLORREF colour) override { m_crBackground = colour; }
    void SetStatusText(int pane, const CString& text) override { SetPaneText(pane, text, FALSE); }
    CReadParam* GetReadParam() override;
    int GetDocumentCount() override;
    CCat* GetCat() override { return m_pCat; }

    int m_nImageTool = 0;
    int m_nSkydeckCount = 0;
    int m_nNewImageWhenRGB = 1, m_nAutoWindowSize = 0, m_nUndoDefault = 2;
    // What the settings dialog edits and the frame stores at exit (effective at the next start).
    int m_nSavedNewImageWhenRGB = 1, m_nSavedAutoWindowSize = 0, m_nSavedUndoDefault = 2;
    int m_nAutoLevelOnOpen = 1, m_nFitsBottomUp = 0;
    COLORREF m_crForeground = RGB(255, 255, 255), m_crBackground = RGB(0, 0, 0);
    COLORREF m_crPosition = RGB(128, 255, 0), m_crPsf = RGB(0, 255, 0);
    VMSTATUS m_vmStatus{};
    CGamma* m_pGamma = nullptr;
    CDlgTelPad* m_pTelPad = nullptr;
    int m_bShowCorVel = 1;   // the chart bar shows
    int m_bRealTime = 1;     // the chart follows the clock
    int m_nGetPositionInterval = 500;  // ms of the telescope timer

    // ---- the measuring windows of the image windows (MainFrameMeasuring.cpp): created hidden with the
    // frame, told when a document's image is replaced or the document goes, their settings stored at close
    // Made once the first window is shown (or when first asked for), never again after they were destroyed.
    void CreateMeasuringWindows();
    void SaveMeasuringSettings();
    void DestroyMeasuringWindows();
    BOOL CanCloseDocument(CDocument* doc) override;
    void DocumentClosing(CDocument* doc) override;
    void DocumentClosed(CDocument* doc) override;
    void DocumentImageReplaced(CDocument* doc) override;
    void ImageListsChanged() override;
    CPixelInfoManager* GetPixelInfoManager() override { return CreateMeasuringWindows(), m_pPixelInfo; }
    CPhotometryManager* GetPhotometryManager() override { return CreateMeasuringWindows(), m_pPhotometry; }
    CDlgMeasure* GetMeasureWindow() override { return CreateMeasuringWindows(), m_pMeasure; }
    CDlgGraph2D* GetGraph2DWindow() override { return CreateMeasuringWindows(), m_pGraph2D; }
    CDlgGraph3D* GetGraph3DWindow() override { return CreateMeasuringWindows(), m_pGraph3D; }
    void ShowGraph2D(CDocument* doc, CVelImage* image, CPoint p1, CPoint p2) override;
    void ShowGraph3D(CDocument* doc, CVelImage* image, CPoint topLeft, CPoint bottomRight) override;
    void ReloadMeasureSettings() override;
    // The batch commands while no image window is active (an active one's document answers them first).
    afx_msg void OnBatchComposit();
    afx_msg void OnBatchDarkFlat1();
    afx_msg void OnBatchDarkFlat2();
    CPixelInfoManager* m_pPixelInfo = nullptr;
    CPhotometryManager* m_pPhotometry = nullptr;
    CDlgGraph2D* m_pGraph2D = nullptr;
    CDlgGraph3D* m_pGraph3D = nullptr;
    CDlgMeasure* m_pMeasure = nullptr;
    bool m_bMeasuringDestroyed = false;  // the frame is closing: they are not made again
    bool m_bAfterShownAsked = false;     // the first idle pass has asked for the work left until then

    // ---- toolbars, level bar, night vision and palettes (MainFrameBars.cpp)
    // Each toolbar's resource id is also its bar id and the id of its images.
    enum : UINT {
        IDR_FILEBAR = 1105, IDR_EDITBAR = 1106, IDR_TONEBAR = 1108, IDR_COMPOSITEBAR = 1110,
        IDR_FILTERBAR = 1111, IDR_TELESCOPEBAR = 1127,
    };
    // The show/hide commands of the bars.
    enum : UINT {
        ID_VIEW_FILEBAR = 22809, ID_VIEW_EDITBAR = 22820, ID_VIEW_COMPOSITEBAR = 22988, ID_VIEW_TONEBAR = 22837,
        ID_VIEW_FILTERBAR = 22838, ID_VIEW_LEVELBAR = 22896, ID_VIEW_TELESCOPEBAR = 23015,
        ID_FOREGROUND_COLOR = 22826, ID_RED_STYLE = 23056, ID_BLACK_STYLE = 23057,
    };
    // Makes the frame's own toolbars and the level bar and docks them in one row at the top, the edit bar
    // on the left. FALSE when a bar cannot be made.
    BOOL CreateToolBars();
    // Docks bar right after neighbour in the neighbour's row.
    void DockControlBarLeftOf(CControlBar* bar, CControlBar* neighbour);
    // The bar a show/hide command switches (null for another id).
    CControlBar* ToggledBar(UINT command);
    afx_msg void OnToggleBar(UINT command);
    afx_msg void OnUpdateToggleBar(CCmdUI* ui);
    afx_msg void OnForegroundColor();
    void LevelBarStep(int step) override;
    void ShowLevels(CDocument* doc, double dataMin, double dataMax, double lower, double upper) override;
    // The red or the black scheme on; the same scheme again switches night vision off.
    void SwitchNightVision(int scheme);
    afx_msg void OnRedStyle();
    afx_msg void OnBlackStyle();
    afx_msg void OnUpdateRedStyle(CCmdUI* ui);
    afx_msg void OnUpdateBlackStyle(CCmdUI* ui);
    // The image windows' palettes for displays of 256 colours: 8 x 8 x 4 colour steps, and 256 greys.
    static BOOL CreateColorPalette(CPalette* palette);
    static BOOL CreateGrayPalette(CPalette* palette);
    // The palette messages (MainFramePalette.cpp): the image views hear of a change of the application's
    // colours, and the active view of the frame's activation, and repaint on displays of 8 bits or less.
    afx_msg void OnPaletteChanged(CWnd* focus);
    afx_msg BOOL OnQueryNewPalette();
    CToolBar m_wndFileBar, m_wndEditBar, m_wndToneBar, m_wndFilterBar, m_wndCompositeBar, m_wndTelescopeBar;
    CLevelBar m_wndLevelBar;
    CNightVision m_NightVision;

    // ---- guiding windows (MainFrameGuide.cpp)
    enum : UINT { ID_AUTO_GUIDE = 23019, ID_AUTO_GUIDE_AO = 23020 };
    // Made once at creation, without windows; linked to each other.
    void CreateGuideWindows();
    // Guiding ended and the windows destroyed while the controller still exists (the objects stay).
    void DestroyGuideWindows();
    void DeleteGuideWindows();
    // A camera went away: the guiding windows are hidden.
    void HideGuideWindows();
    // The night-vision colours changed: a shown guide settings window is shown again in them.
    afx_msg void OnAutoGuide();
    afx_msg void OnUpdateAutoGuide(CCmdUI* ui);
    CDlgAutoGuideHistory* m_pDlgAutoGuideHistory = nullptr;
    CDlgAOGuide* m_pDlgAOGuide = nullptr;
    CBarAOGuideStatus* m_pBarAOGuideStatus = nullptr;

    // ---- device setup, observing site and telescope on the chart (MainFrameDevices.cpp)
    enum : UINT {
        ID_CAT_CONFIG = 23200, ID_TEL_GOTO = 23104, ID_TEL_SYNC = 23106, ID_TEL_ABORT = 23107, ID_TEL_PAD = 23025,
        ID_CHART_SITE = 23031, ID_ELEMENT_UPDATE = 23084,
        ID_CAT_SOUND = 23054, ID_CAT_WAITING = 23100, ID_CCD_COOLING = 23115, ID_CCD_FILTER = 23017,
    };
    enum : WPARAM { TEL_COMMAND_GOTO = 1000, TEL_COMMAND_SYNC = 1001, TEL_COMMAND_ABORT = 1002 };
    // The device dialog; afterwards the camera and telescope timers follow the connections and the site
    // goes to the chart.
    afx_msg void OnCatConfig();
    // Camera timer tick: the status panes of both cameras.
    void OnCcdTimer();
    // Telescope timer tick: the marker and the telescope line follow the mount.
    void OnTelescopeTimer();
    // The controller's current site to the chart (nothing without a chart engine).
    void PushSiteToChart(BOOL redraw);
    // " 05h30.00m, -00ﾟ15.0' " and the slewing note: rounded before it is split, so 59.9996 minutes
    // carry into the next hour and arc minutes into the next degree.
    static CString FormatScopeLine(double raHours, double dec, BOOL busy);
    // The camera settings dialogs, modal on the controller: sounds and waits always, cooling while a
    // camera is connected, the filter wheels while the imaging camera is.
    afx_msg void OnCatSound();
    // The observing-site dialog with the map: the chart's site in, and after OK back to the chart and the
    // chart clock's zone (MainFrameSite.cpp).
    afx_msg void OnChartSite();
    afx_msg void OnCatWaiting();
    afx_msg void OnCcdCooling();
    afx_msg void OnUpdateCcdCooling(CCmdUI* ui);
    afx_msg void OnCcdFilter();
    afx_msg void OnUpdateCcdFilter(CCmdUI* ui);
    afx_msg void OnTelAbort();
    afx_msg void OnUpdateTelAbort(CCmdUI* ui);
    afx_msg void OnTelPad();
    afx_msg void OnUpdateTelPad(CCmdUI* ui);
    // Goto and sync of the object clicked in the chart; at a chosen date the user may go to the present.
    afx_msg void OnTelGoto();
    afx_msg void OnTelSync();
    // A connected, idle telescope and an object clicked in the chart.
    afx_msg void OnUpdateTelGoto(CCmdUI* ui);
    // The orbital-element update on the chart's engine (MainFrameElements.cpp); always enabled.
    afx_msg void OnElementUpdate();
    afx_msg LRESULT OnTelCommand(WPARAM command, LPARAM);
    afx_msg LRESULT OnTelConnection(WPARAM, LPARAM connected);
    // Sends one chart text; empty reply without an engine.
    CString ChartDoit(const char* command);

    CCorVelEx* m_pCorVel = nullptr;  // the chart engine; null until the chart bar has made it
    int m_bTelescopeMarker = 0;      // the telescope marker is shown on the chart
    int m_bTelescopeSlewing = 0;     // the mount was slewing at the last tick of the telescope timer
    CString m_strScopeInfo;          // the chart's telescope line

    // ---- camera windows and the camera side of the commands (MainFrameCamera.cpp)
    enum : UINT { ID_CCD_EXPOSURE = 23111, ID_AUTO_SAVE_SETTINGS = 23079, ID_CCD_FILTER_FIRST = 23187, ID_CCD_FILTER_LAST = 23192, ID_CCD_SWAP = 23116 };
    // The exposure window, made hidden with the frame and destroyed with it.
    void CreateCameraWindows();
    void DestroyCameraWindows();
    // The active image's selection (chip pixels, empty for none) for the exposure window.
    void ReportSelection(const CRect& rect) override;
    void SetSelectionRect(CRect* rect);
    afx_msg void OnCcdExposure();
    // A camera is connected.
    afx_msg void OnUpdateNeedsCamera(CCmdUI* ui);
    // "&n name" of the imaging camera's wheel: enabled up to its filter count, the current one ticked.
    afx_msg void OnCcdFilterPosition(UINT id);
    afx_msg void OnUpdateCcdFilterPosition(CCmdUI* ui);
    // The swap of the active camera: always disabled as a command, done when a camera window asks.
    afx_msg void OnCcdSwapActive();
    afx_msg void OnUpdateCcdSwapActive(CCmdUI* ui);
    afx_msg LRESULT OnCatSwapCamera(WPARAM, LPARAM);
    afx_msg LRESULT OnCatActiveCamera(WPARAM camera, LPARAM);
    // A camera disconnected: the camera and guiding windows hide, and the user is told which camera went
    // unless the device setup is open.
    afx_msg LRESULT OnCatEvent(WPARAM code, LPARAM lParam);
    CDlgExposure* m_pDlgExposure = nullptr;

    // ---- the sequential shooting list and the mosaic settings (MainFrameSequential.cpp)
    enum : UINT { ID_CCD_SEQUENTIAL = 23120, ID_CCD_MOSAIC = 23122 };
    // The list's object, made with the frame; its window is made when the command first runs.
    void CreateSequentialWindow();
    // Destroys the window, or with remove also the object and the list.
    void DestroySequentialWindow(BOOL remove);
    afx_msg void OnCcdSequential();
    afx_msg void OnCcdMosaic();
    // A telescope and a camera are connected.
    afx_msg void OnUpdateCcdMosaic(CCmdUI* ui);
    CDlgSequential* m_pDlgSequential = nullptr;

    // ---- the chart bar (MainFrameChart.cpp)
    static constexpr UINT kChartBarId = 1001;
    // 70 % of the client width by 75 % of its height.
    static CSize ChartBarDefaultSize(const CRect& client);
    // Creates, docks and places the chart bar (its stored "BarCorVel" placement); FALSE when it cannot be
    // made (the user has been told). restoreLayout: the stored "ControlBar" layout applies once it exists.
    BOOL CreateChartBar(BOOL restoreLayout);
    // The chart engine borrowed from the bar; the controller's site goes to it without a redraw.
    void OnChartControlChanged();
    afx_msg LRESULT OnChartControlChangedMessage(WPARAM, LPARAM);
    // Chart timer tick: the bar's clock and status line, and the engine's notices of data it could not use.
    void OnChartClock();
    void ShowChartDataNotices();
    // Every idle pass: the bar re-reads the chart's display state.
    void OnChartIdle();
    // WM_CHART_CLICKDATA: the clicked object becomes the controller's target.
    afx_msg LRESULT OnChartClickData(WPARAM, LPARAM);
    CBarCorVel m_wndCorVel;

    // ---- the focus windows (MainFrameFocus.cpp): made with the frame, created on first show
    enum : UINT { ID_CCD_FOCUS = 23110, ID_MATCHING_SETTING = 23078, ID_POLE_POSITION = 23052 };
    void CreateFocusWindows();
    // The exposure and focus windows each know the other (each opens where the other was last placed), and
    // the focus window knows the chart.
    void LinkCameraWindows();
    void DestroyFocusWindows();
    afx_msg void OnCcdFocus();
    afx_msg void OnUpdateCcdFocus(CCmdUI* ui);
    afx_msg void OnMatchingSetting();
    afx_msg void OnPolePosition();
    // A shown focus window is hidden and shown again, so it redraws in new colours.
    // The focus window (a held direction stopped first) and its history hidden.
    void HideFocusWindows();
    CDlgCcdFocus* m_pDlgFocus = nullptr;
    CDlgCcdFocusHistory* m_pDlgFocusHistory = nullptr;

    // ---- the chart's commands and toolbars (MainFrameChartCommands.cpp)
    // Chart command ids go to the chart bar (after the active image window and the frame's own map).
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
    // The chart ids the frame handles itself: the chart window switch, real time, command input, the date
    // (with the real-time flag handed over again), scrolling, the chart toolbars' show and hide.
    static BOOL IsChartFrameCommand(UINT id);
    void OnChartFrameCommand(UINT id);
    BOOL OnUpdateChartFrameCommand(CCmdUI* ui);
    // Shows or hides the chart bar; the chart clock runs only while it shows.
    void OnChartWindow();
    afx_msg LRESULT OnChartAngleOfField(WPARAM, LPARAM);
    afx_msg LRESULT OnChartTargetUpdate(WPARAM, LPARAM);
    // The five chart toolbars: made after the frame's own, docked in the second row at the top.
    BOOL CreateChartToolBars();
    void DockChartToolBars();
    // The chart toolbar a show/hide command switches (null for another id).
    CControlBar* ChartToolBar(UINT command);
    CBarSet m_wndBarSet;
    CBarView m_wndBarView;
    CBarObj m_wndBarObj;
    CBarMacro m_wndBarMacro;
    CBarTool m_wndBarTool;

    // ---- camera frames (VelimgAppCcd.cpp)
    // WM_CAT_NEWIMAGE: the frame becomes a document or a quietly saved file; the shot is deleted here.
    afx_msg LRESULT OnCatNewImage(WPARAM, LPARAM shot);
    // A frame that was to be saved automatically stays open unsaved: the status line and the log name the
    // file. A frame that could not be written stops the camera's series at once; frames kept unsaved for
    // other reasons stop it once the image windows' memory passes the limit.
    void NoteUnsavedFrame(const CString& path, int code);
    // On the frame's ticks: once no camera job runs, one box tells how many frames were not saved.
    void CheckUnsavedFrames();
    int m_nUnsavedFrames = 0;
    int m_bSeriesStoppedForMemory = 0;
    int m_bSeriesStoppedForSave = 0;  // a frame could not be written: the series was stopped
    CString m_strUnsavedFolder;       // the folder that frame was to be written to
    std::int64_t m_nUnsavedMemoryLimit;  // bytes of image windows (GetImageWindowMemory); half the machine's memory
    static std::int64_t DefaultUnsavedMemoryLimit();

    // ---- close and destroy (MainFrameClose.cpp)
    // Camera 0 or 1 connected and not free to disconnect now.
    virtual BOOL IsCameraInUse();
    virtual void AbortAllCameraJobs();
    virtual BOOL IsControllerBusy();
    // Waits until the controller is idle, telling the user in the status line; after the limit it asks
    // whether to end without waiting. FALSE: the user keeps the program open.
    BOOL WaitForController();
    UINT m_nControllerWaitLimitMs = 30000;
    static constexpr UINT kControllerPollMs = 50;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnDropFiles(HDROP drop);
    afx_msg void OnUpdatePasteAsNew(CCmdUI* ui);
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
