// The star chart's docking bar: the chart engine's window with the target and telescope lines above it,
// the status line (moon age, clock, view angle, star limit) and the two scroll bars that move the view
// centre. The main frame creates it with control id 1001, hands it the addresses of its chart real-time
// and chart-shown flags, forwards its chart clock tick (UpdateCorVel) and idle pass (OnUpdateCorVel),
// and borrows the engine wrapper m_pCorVel for its own chart statements.
//
// The chart itself is set up on the bar's first paint: reset, the program's fixed settings and the
// state file "Temp.crs" of the user's data folder, which the bar writes again when its window goes.
#pragma once

#include <memory>

#include "BarMacro.h"
#include "BarObj.h"
#include "BarSearch.h"
#include "BarSet.h"
#include "BarTool.h"
#include "BarView.h"
#include "CatalogLocator.h"
#include "CdStatus.h"
#include "ChartCursor.h"
#include "ChildControls.h"
#include "ChartScroll.h"
#include "ClickDataToolBar.h"
#include "CorVel.h"
#include "Font.h"
#include "GdiObject.h"
#include "SizingControlBar.h"
#include "VelClickData.h"

class CCmdUI;
class CDlgDate;

// Sent to the main window when the user closes the bar with its close box (wParam 0, lParam 0).
constexpr UINT WM_CHARTBAR_CLOSE = WM_USER + 23;
// Posted by the bar to itself: the release question of a scroll step (wParam the scroll code, lParam 1
// for the vertical bar).
constexpr UINT WM_CHARTBAR_ASKRELEASE = WM_USER + 25;

class CBarCorVel : public CSizingControlBarG {
    DECLARE_DYNAMIC(CBarCorVel)
public:
    enum {
        IDC_TELESCOPE = 1011,
        IDC_HSCROLL = 1012,
        IDC_VSCROLL = 1013,
        IDC_STATUS = 1014,
        IDC_TARGET = 1015,
        IDC_TELESCOPE_LABEL = 1016,
        IDC_TARGET_LABEL = 1017,
    };

    CBarCorVel();
    // Hosts the given wrapper instead of a new one and owns it (tests put in a scripted engine).
    explicit CBarCorVel(CCorVelEx* engine);
    ~CBarCorVel() override;

    // The chart clock tick (the frame's chart timer): status line every call, the chart's time every ten
    // seconds while the chart follows the present time.
    void UpdateCorVel();
    void UpdateNowDate();
    void UpdateMoonAge();
    void UpdateViewAngle();
    void UpdateStarMag();
    // The clock shown: advance cycles the series (a right click on the status line); FALSE only
    // recomputes the display offset after the site changed.
    void ChangeTimeSeries(BOOL advance);
    // The idle pass: re-reads the view and layer states that commands and toolbars show.
    void OnUpdateCorVel();

    // Resets the chart to the program's settings, with the saved state when loadState is set.
    void InitFullCorVel(BOOL loadState);
    // Saves the chart's state into the state file (the bar's window going away).
    void SaveVelar();
    // The state file and the engine's scratch file in the user's data folder.
    static CString GetStateFilePath();
    static CString GetScratchFilePath();

    CString GetClickDataObject() const { return m_strClickObject; }
    double GetClickDataRA() const { return m_dClickRA; }
    double GetClickDataDec() const { return m_dClickDec; }
    CString GetClickDataStr() const { return m_strTarget; }
    // The name under which records in plain text (a FITS OBJECT card) name a chart object, whole and in
    // printable ASCII (CVelClickData::GetPlainName: "M42" for "DeepSky.No42", "Rigel Kentaurus", "Tempel 1",
    // "alpha TrA", "1P/Halley"); a position ("Equatorial(10.7,41.3)") by the constellation the click data
    // shows it in ("And"). FALSE when the text is no object the chart knows (the name is left alone); TRUE
    // with an empty name for an object the chart shows no plain name for.
    BOOL GetObjectName(const CString& reference, CString* name);
    // Shows text in the telescope field; an empty text keeps what is shown.
    void SetScopeInfo(CString text);
    // Sends the camera field of the stored camera and telescope to the chart.
    void UpdateAngleOfField();
    // Runs the click handling again for the stored object when the target field shows one.
    void OnUpdateTarget();
    // The chart to the present time, then the click handling again for the stored object.
    void SetNowTimeAndSetClickData();
    // 0 line left, 1 line right, 2 line up, 3 line down; other values do nothing.
    void ScrollWindow(UINT direction);

    // The close box: clears the frame's shown flag, hides the bar and tells the main window.
    void OnCloseBox() override;
    // Page Up and Page Down zoom the chart.
    BOOL PreTranslateMessage(MSG* msg) override;
    // The bar's own toolbar is updated with the frame's other bars.
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHndler) override;

    // The click-data toolbar inside the bar; FALSE when it cannot be made.
    BOOL CreateToolBar();
    // Enables the click-data toolbar's telescope buttons.
    void SetTelescopeConnected(BOOL connected) { m_wndClickData.SetTelescopeConnected(connected); }
    // Zoom in by 0.8 (not below 0.1 degrees) and out by 1.25 (not beyond the widest view).
    void OnCorVelZoomUp();
    void OnCorVelZoomDown();
    // Looks for the extension star catalogues and names them to the chart (after the star settings).
    void SetEngineCatalogs(BOOL ask) { m_CatalogLocator.SetEngineCatalogs(m_pCorVel, nullptr, ask); }

    void SetRealTime(int* flag) { m_pRealTime = flag; }
    void SetShowCorVel(int* flag) { m_pShowCorVel = flag; }
    // n = 1..3: the name of user macro n; empty otherwise.
    CString GetMacroFileName(int n) const;
    void SetMacroFileName(int n, const CString& file);
    BOOL IsCorVelInitialized() const { return !m_bFirstPaint; }
    // text fitted to field's width with the small font.
    CString CharRound(CStatic* field, CString text);
    // Brings the object to the view centre; a reference that could carry a second statement is refused.
    void ToCenter(CString object);
    // Around every modal chart dialog: a running animation stops meanwhile.
    void DialogIn();
    void DialogOut();
    // Asks before a view change ends the centre tracking; FALSE when the user keeps it.
    BOOL ReleaseTrack();

    // The comet list and the minor-planet list, modal with the animation stopped meanwhile; the update
    // rule of the object settings dialogs: enabled while the bar's window is visible, never ticked.
    // The object settings dialogs (BarCorVelObjects.cpp); all enabled while the bar shows
    // (OnUpdateCorVelObjAdf), the planetary moons not in the solar-system views (OnUpdateCorVelObjSat).
    void OnCorVelObjStar();
    void OnCorVelObjCons();
    void OnCorVelObjNebula();
    void OnCorVelObjMilkyway();
    void OnCorVelObjSun();
    void OnCorVelObjPlanet();
    void OnCorVelObjSat();
    void OnCorVelObjComet();
    void OnCorVelObjAsteroid();
    void OnCorVelObjEtc();
    void OnCorVelObjAdf();
    void OnCorVelObjASat();
    void OnCorVelObjGrid();
    void OnCorVelObjViewcircle();

    BOOL CorVelBool(CString query);
    double CorVelDouble(CString query);
    int CorVelInt(CString query);
    BOOL IsVisible(CString object);
    using CSizingControlBarG::IsVisible;
    void OnUpdateDefault(CCmdUI* ui);

    void SetScrollbarRange(const CString& projection, const CString& coordinate);
    void SetScrollbarPos(const CString& projection, const CString& coordinate);

    // ---- the chart commands the main frame forwards (BarCorVelCommands.cpp, BarCorVelView.cpp,
    // BarCorVelFind.cpp, BarCorVelMacro.cpp)
    // The frame's five chart toolbars; the bar writes their flags (null until the frame hands them over).
    void SetToolBars(CBarSet* set, CBarView* view, CBarObj* obj, CBarMacro* macro, CBarTool* tool);
    // Pushes the idle pass's states and the bar's visibility into the toolbars' flags.
    void UpdateToolBars();

    // layers, star limit, field centring
    void OnCorVelObjMagUp();
    void OnCorVelObjMagDown();
    void OnCorVelObjShowDaylight();
    void OnCorVelObjShowConsline();
    void OnCorVelObjShowConspict();
    void OnCorVelObjShowConsname();
    void OnCorVelObjShowStarname();
    void OnCorVelObjShowPlanetname();
    void OnCorVelObjShowNebula();
    void OnCorVelObjShowNebulaname();
    void OnCorVelObjShowMilkyway();
    void OnCorVelObjShowHrzgrid();
    void OnCorVelObjShowEqtgrid();
    void OnCorVelObjShowViewcircle();
    void OnCorVelObjShowPhotofield();
    void OnCorVelObjCenterPhotofield();
    void OnCorVelObjShowMosaicfield();
    void OnCorVelObjCenterMosaicfield();
    void OnUpdateCorVelObjMag(CCmdUI* ui);
    // The switches of the layers and the centring of the fields, by command id.
    void OnUpdateCorVelObjShow(CCmdUI* ui);
    // The object settings dialogs (the satellite one not in the solar-system projections).
    void OnUpdateCorVelObjAdf(CCmdUI* ui);
    void OnUpdateCorVelObjSat(CCmdUI* ui);
    // Toggles name + ".Visible" after asking it (TRUE compared without regard to case); redraws with show.
    void ObjToggle(const CString& name, BOOL show);
    // The constellation switches: TRUE compared exactly, one statement with the redraw.
    void ConstellationToggle(const CString& path);
    // The deep-sky marks ("Mark") or numbers ("Number"): on again only for the kinds left on.
    void DeepSkyToggle(const CString& part, BOOL visible);
    // The deep-sky kinds the user left on in the deep-sky settings, read from the chart.
    void OnSelNbl();
    static const char* const kDeepSkyKinds[10];

    // view (BarCorVelView.cpp)
    void OnCorVelZoomStep();
    void OnCorVelViewView();
    void OnCorVelView120();
    void OnCorVelView90();
    void OnCorVelView60();
    void OnCorVelView30();
    void OnCorVelView10();
    void OnCorVelView5();
    void OnCorVelView1();
    void OnCorVelViewLookHrz();
    void OnCorVelViewLookEast();
    void OnCorVelViewLookWest();
    void OnCorVelViewLookSouth();
    void OnCorVelViewLookNorth();
    void OnCorVelViewLookZenith();
    void OnCorVelViewMirrorNormal();
    void OnCorVelViewMirror180();
    void OnCorVelViewMirrorMirror();
    void OnCorVelViewMirrorFlip();
    void OnUpdateZoom(CCmdUI* ui);
    void OnUpdateCorVelZoomStep(CCmdUI* ui);
    // The seven preset angles by command id: not above the widest view.
    void OnUpdateCorVelViewPreset(CCmdUI* ui);
    void OnUpdateCorVelViewLookHrz(CCmdUI* ui);
    void OnUpdateLook(CCmdUI* ui);
    void OnUpdateCorVelViewLookZenith(CCmdUI* ui);
    // The four mirror states by command id.
    void OnUpdateCorVelViewMirror(CCmdUI* ui);
    void ViewAngle(double angle);
    void ViewLook(const CString& center, BOOL straight);
    void ViewMirror(BOOL horizontal, BOOL vertical);

    // date, mode, click meaning (BarCorVelCommands.cpp)
    void OnCorVelSetDate();
    void OnCorVelSetNow();
    void OnCorVelSetObs() {}
    void OnCorVelSetMode();
    void OnCorVelModeHrz();
    void OnCorVelModeEqt();
    void OnCorVelModePlns();
    void OnCorVelCurNormal();
    void OnCorVelCurMeasure();
    void OnCorVelSetToolbarSet() {}
    void OnCorVelSetToolbarView() {}
    void OnCorVelSetToolbarObj() {}
    void OnCorVelSetToolbarMacro() {}
    void OnUpdateCorVelSetDate(CCmdUI* ui);
    void OnUpdateCorVelSetMode(CCmdUI* ui);
    // The three mode buttons by command id.
    void OnUpdateCorVelMode(CCmdUI* ui);
    void OnUpdateCorVelCurNormal(CCmdUI* ui);
    void OnUpdateCorVelCurMeasure(CCmdUI* ui);
    // Projection and coordinate system together; the view narrows to the widest the pair allows.
    void ViewMode(const CString& projection, const CString& coordinate);
    // The date dialog's window went (WM_CHARTDLG_CLOSED).
    LRESULT OnReceiveDlgClose(WPARAM, LPARAM);
    CDlgDate* GetDateDialog() const { return m_pDlgDate; }
    CChartCursor& GetChartCursor() { return m_Cursor; }
    // The time system (0 local standard time, 1 UT, 2 local mean time) and zone the date dialog shares.
    int m_nTimeSys = 0;
    double m_dTimeSysZone = 9.0;

    // find, today, initialise, look and track, the search bar (BarCorVelFind.cpp)
    void OnCorVelToolFind();
    void OnCorVelToolToday();
    void OnCorVelToolInit();
    void OnCorVelClickDataLook();
    void OnCorVelClickDataTrack();
    void OnUpdateCorVelTool(CCmdUI* ui);
    void OnUpdateCorVelClickDataTrack(CCmdUI* ui);
    void OnBtnSearch();
    CBarSearch& GetSearchBar() { return m_wndSearch; }
    // Sends "ClickData.Object = object", runs the click handling for it and redraws; FALSE (nothing
    // sent) for a text that is not an object reference.
    BOOL SelectClickObject(const CString& object);

    // user macros (BarCorVelMacro.cpp)
    void OnCorVelMacro01();
    void OnCorVelMacro02();
    void OnCorVelMacro03();
    void OnCorVelDlgMacro();
    void OnUpdateCorVelMacro(CCmdUI* ui);
    // Replays macro n's file; FALSE (after telling the user) when it cannot be opened.
    BOOL PlayMacro(const CString& path);
    void PlayUserMacro(int n);

    // The engine's events (UI thread, after the Doit that caused them).
    void OnCorVelClickData(const CString& object);
    void OnCorVelReDraw();
    void OnCorVelEndOfScript() {}
    void OnCorVelDrawing();
    void OnCorVelMouseMove(short button, short shift, long x, long y);

    // The site's time zone (hours east of UT), written by the frame after it sends the site; the clock's
    // label and offset follow it at the next tick (ChangeTimeSeries(FALSE)).
    double m_dTimeZone = 9.0;
    // A new site's zone: the clock's, and the date dialog's local standard time unless the user gave that
    // one a zone of its own; an open date dialog shows the time again in it.
    void SetSiteZone(double zone);
    // The engine wrapper, owned; the frame borrows it.
    CCorVelEx* m_pCorVel = nullptr;

    // Results of the idle pass and the Drawing event.
    CString m_strCoordinate;
    CString m_strProjection;
    BOOL m_bZoom = FALSE;
    BOOL m_bFlipHorizontal = FALSE;
    BOOL m_bFlipVertical = FALSE;
    double m_dViewAngle = 0.0;
    double m_dViewAngleMax = 0.0;
    BOOL m_bAnimationStop = FALSE;
    BOOL m_bConstellationLine = FALSE;
    BOOL m_bConstellationName = FALSE;
    BOOL m_bConstellationBoundary = FALSE;
    BOOL m_bSkyLight = FALSE;
    BOOL m_bEquatorialGrid = FALSE;
    BOOL m_bAltAzimuthGrid = FALSE;
    BOOL m_bMilkyWay = FALSE;
    BOOL m_bDeepSkyMark = FALSE;
    BOOL m_bDeepSkyName = FALSE;
    BOOL m_bAngleOfField = FALSE;
    BOOL m_bMosaicOfField = FALSE;
    BOOL m_bPlanetName = FALSE;
    BOOL m_bStarName = FALSE;
    BOOL m_bFieldOfView = FALSE;
    BOOL m_bLookHRZ = FALSE;  // the horizon is kept level
    BOOL m_bCenterTrack = FALSE;
    BOOL m_bDeepSkyKind[10] = {TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE};

    // The clock: UTC after UpdateNowDate, the display zone's once the status line is written.
    int m_nYear = 0, m_nMonth = 0, m_nDay = 0, m_nHour = 0, m_nMinute = 0;
    double m_dSecond = 0.0;
    double m_dMoonAge = 0.0;
    double m_dStarLimit = 0.0;
    int m_nTimeSeries = 0;  // 0 zone time "JST", 1 zone time "LST", 2 " UT", 3 local mean time "LMT"
    double m_dDisplayOffset = 9.0;

    CStatic m_wndTelescope;
    CStatic m_wndTelescopeLabel;
    CStatic m_wndStatus;
    CStatic m_wndTarget;
    CStatic m_wndTargetLabel;
    CScrollBar m_wndHScroll;
    CScrollBar m_wndVScroll;
    CClickDataToolBar m_wndClickData;
    CBarSearch m_wndSearch;
    CCatalogLocator m_CatalogLocator;
    CBarSet* m_pBarSet = nullptr;
    CBarView* m_pBarView = nullptr;
    CBarObj* m_pBarObj = nullptr;
    CBarMacro* m_pBarMacro = nullptr;
    CBarTool* m_pBarTool = nullptr;
    double m_dLastAngleShown = 0.0;  // the angle the view bar's box shows

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    void OnDestroy();
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    CBrush* OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
    void OnRButtonUp(UINT flags, CPoint point);
    LRESULT OnTargetUpdate(WPARAM, LPARAM);
    LRESULT OnAskReleaseTrack(WPARAM code, LPARAM vertical);
    DECLARE_MESSAGE_MAP()

private:
    class EventSink;
    BOOL HasChart() const;
    BOOL IsShown() const { return GetSafeHwnd() && IsWindowVisible(); }
    ChartScrollSteps ScrollSteps() const;
    // A line or page step while the centre is kept on an object: the step's auto-repeat ends and the release
    // question comes once, after the scroll notification (FALSE: the step waits for the answer).
    BOOL ScrollStepMayMove(UINT code, BOOL vertical);
    BOOL m_bAskingRelease = FALSE;
    void Zoom(double factor);

    std::unique_ptr<EventSink> m_pSink;
    CFont m_fontSmall;
    CFont m_fontStatus;
    CBrush m_brushStatus;
    CCdStatus m_CdStatus;
    CVelClickData m_ClickData;
    CChartCursor m_Cursor;
    CDlgDate* m_pDlgDate = nullptr;
    int* m_pRealTime = nullptr;
    int* m_pShowCorVel = nullptr;
    CString m_strMacro[3];
    BOOL m_bFirstPaint = TRUE;
    BOOL m_bStoppedByDialog = FALSE;
    CString m_strTarget;
    CString m_strClickObject;
    double m_dClickRA = 0.0;
    double m_dClickDec = 0.0;
    CRect m_rectStatus = CRect(0, 0, 100, 22);
};
