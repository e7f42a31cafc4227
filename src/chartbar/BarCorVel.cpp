/*
 * Runs a dockable bar around a chart engine, with search and click-data bars, a target line, a
 * telescope line, a clock line and scroll bars. The bar steers the engine by text given to Doit,
 * where a statement beginning with "?" returns its answer as text. Engine events come back through
 * a sink to the bar's handlers, which keep the scroll bars, the view and the clicked target in
 * step. The engine object exists before its window, so code that needs the window asks HasChart
 * first, and the opening view is set up at the first paint. The sink must leave the engine before
 * either is destroyed.
 */
#include "BarCorVel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <QDateTime>
#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimeZone>

#include "App.h"
#include "ChartBarLog.h"
#include "ChartEvents.h"
#include "ChartQuote.h"
#include "ChartTargetText.h"
#include "ChartTextFit.h"
#include "CmdTarget.h"
#include "Dc.h"
#include "FwClock.h"
#include "Keys.h"
#include "MsgBox.h"
#include "OwnerDraw.h"
#include "PrcCcdInformation.h"
#include "PrcTelescopeSetting.h"
#include "Registry.h"
#include "Resources.h"
#include "SystemMetrics.h"
#include "VelMessages.h"
#include "DlgDate.h"
#include "Gallery.h"
#include "FwNumbers.h"

IMPLEMENT_DYNAMIC(CBarCorVel, CSizingControlBarG)

namespace {

constexpr COLORREF kStatusText = RGB(255, 128, 64);
// Height of a row of the target and telescope lines while the search bar and the click-data toolbar that
// set it are not there.
constexpr int kRowHeight = 24;
constexpr UINT IDS_RELEASE_TRACK = 2430;
constexpr UINT IDS_CLICKDATA_CAPTION = 2448;
// The two factors are reciprocal, so one step in and one step out give the same angle again unless
// a limit cut one of them.
constexpr double kZoomIn = 0.8;
constexpr double kZoomOut = 1.25;
// Zoom holds the view angle at or above this, as repeated steps of 0.8 would otherwise shrink it
// towards zero.
constexpr double kNarrowestView = 0.1;

}  // namespace

// The engine's events, handed to the bar's handlers.
class CBarCorVel::EventSink final : public chart::IChartEventSink {
public:
    // Stores the bar's address and does nothing else with it, which is why the sink can be made
    // while the bar is still being constructed.
    explicit EventSink(CBarCorVel* bar) : m_bar(bar) {}
    void OnClickData(const std::string& reference) override { m_bar->OnCorVelClickData(CString(reference.c_str())); }
    void OnDrawing() override { m_bar->OnCorVelDrawing(); }
    void OnReDraw() override { m_bar->OnCorVelReDraw(); }
    void OnEndOfScript() override { m_bar->OnCorVelEndOfScript(); }
    void OnMouseMove(short button, short shift, long x, long y) override
    {
        m_bar->OnCorVelMouseMove(button, shift, x, y);
    }

private:
    // Not owned. The bar owns the sink and takes it off the engine, so the pointer does not
    // outlive its target.
    CBarCorVel* m_bar;
};

// WM_CHARTBAR_ASKRELEASE is the bar's message to itself: ScrollStepMayMove posts it and
// OnAskReleaseTrack answers it.
BEGIN_MESSAGE_MAP(CBarCorVel, CSizingControlBarG)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_CTLCOLOR()
    ON_WM_RBUTTONUP()
    ON_MESSAGE(WM_CHARTDLG_CLOSED, OnReceiveDlgClose)
    ON_MESSAGE(WM_CHART_TARGETUPDATE, OnTargetUpdate)
    ON_MESSAGE(WM_CHARTBAR_ASKRELEASE, OnAskReleaseTrack)
END_MESSAGE_MAP()

CBarCorVel::CBarCorVel() : CBarCorVel(new CCorVelEx) {}

// Takes over the engine, which the destructor deletes. A null engine is accepted here but makes
// OnCreate fail later.
CBarCorVel::CBarCorVel(CCorVelEx* engine) : m_pCorVel(engine), m_pSink(std::make_unique<EventSink>(this))
{
    m_fontSmall.CreatePointFont(90, "MS UI Gothic");
    m_fontStatus.CreateFont(18, 0, 0, 0, 700, 0, 0, 0, 1, 0, 0, 0, 0, "ＭＳ ゴシック");
    m_brushStatus.CreateSolidBrush(RGB(0, 0, 0));
    // Read back from where OnDestroy writes it.
    m_nTimeSeries = CRegistry::Read("BarCorVel", "TimeSeries", 0);
    // Registered before any window exists, so the handlers check for the engine or its window
    // themselves.
    if (m_pCorVel) m_pCorVel->AddEventSink(m_pSink.get());
}

CBarCorVel::~CBarCorVel()
{
    if (m_pDlgDate) {
        if (::IsWindow(m_pDlgDate)) m_pDlgDate->DestroyWindow();
        delete m_pDlgDate;
    }
    if (m_pCorVel) {
        // OnDestroy already does this for a bar that had a window. Here it also covers one that
        // was never created, and it must come before the members go, as the sink is one of them.
        m_pCorVel->RemoveEventSink(m_pSink.get());
        if (::IsWindow(m_pCorVel)) m_pCorVel->DestroyWindow();
        delete m_pCorVel;
    }
}

// True from the creation of the engine's window until that window is gone. The plain query helpers
// need the engine object alone and test just the pointer.
BOOL CBarCorVel::HasChart() const { return m_pCorVel && ::IsWindow(m_pCorVel); }

// ---- creation and layout

int CBarCorVel::OnCreate(LPCREATESTRUCT)
{
    LoadState("BarCorVel");
    CRect client;
    GetClientRect(&client);
    const DWORD fieldStyle = WS_CHILD | WS_VISIBLE | SS_SUNKEN | SS_CENTERIMAGE;
    AfxCreateStatic(m_wndTelescope, "", fieldStyle, CRect(0, 0, 100, 20), this, IDC_TELESCOPE);
    AfxCreateStatic(m_wndTelescopeLabel, "望遠鏡：", WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, CRect(0, 0, 100, 20), this,
                    IDC_TELESCOPE_LABEL);
    AfxCreateStatic(m_wndStatus, "00.0 2003/05/12 00:00:00 JST 000.0 00.0", fieldStyle, CRect(0, 0, 100, 22), this,
                    IDC_STATUS);
    AfxCreateStatic(m_wndTarget, "", fieldStyle, CRect(0, 0, 100, 20), this, IDC_TARGET);
    AfxCreateStatic(m_wndTargetLabel, "ﾀｰｹﾞｯﾄ：", WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, CRect(0, 0, 100, 20), this,
                    IDC_TARGET_LABEL);
    // The same font that CharRound measures with. With another one, texts would be cut at the
    // wrong width.
    for (CStatic* s : {&m_wndTelescope, &m_wndTelescopeLabel, &m_wndTarget, &m_wndTargetLabel}) s->SetFont(&m_fontSmall);
    m_wndStatus.SetFont(&m_fontStatus);

    // The engine's window comes before the toolbars, because the search bar is handed the engine
    // when it is created.
    if (!m_pCorVel || !m_pCorVel->Create(nullptr, WS_CHILD | WS_VISIBLE, client, this, GetDlgCtrlID())) {
        AfxMessageBox("CorVel を生成できませんでした。", MB_OK);
        // As in MFC, -1 from this handler refuses the creation of the whole bar.
        return -1;
    }
    // The chart and its clock line follow the sky and the time: live content, not the bar's UI.
    AfxMarkLiveContent(m_pCorVel);
    AfxMarkLiveContent(&m_wndStatus);
    AfxCreateScrollBar(m_wndHScroll, WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 0, 10, 10), this, IDC_HSCROLL);
    AfxCreateScrollBar(m_wndVScroll, WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, 10, 10), this, IDC_VSCROLL);
    AfxApplyControlColors(this);
    if (!CreateToolBar()) return -1;

    // The click data works from the bar's own settings, which GetObjectName also lends to its
    // temporary copy.
    m_ClickData.SetStatus(&m_CdStatus);
    // Settings File1 to File3 fill the three macro names. One that is absent reads as empty and
    // clears its name.
    for (int n = 1; n <= 3; ++n) {
        CString value;
        CString name;
        name.Format("File%d", n);
        CRegistry::Read("DlgMacro", name, "", &value);
        SetMacroFileName(n, value);
    }
    m_pCorVel->SetFocus();
    return 0;
}

void CBarCorVel::OnSize(UINT, int cx, int cy)
{
    // A size can arrive before the engine's window has been created, and then there is nothing to
    // lay out.
    if (!HasChart()) return;
    const int V = GetSystemMetrics(SM_CXVSCROLL);
    const int H = GetSystemMetrics(SM_CYHSCROLL);
    CSize S = ::IsWindow(&m_wndSearch) ? m_wndSearch.CalcFixedLayout() : CSize(0, kRowHeight);
    // A row is at least this high, so the text fields keep their place even if the bar beside them
    // is lower.
    S.cy = std::max<LONG>(S.cy, kRowHeight);
    CSize T = ::IsWindow(&m_wndClickData) ? m_wndClickData.CalcFixedLayout() : CSize(0, kRowHeight);
    T.cy = std::max<LONG>(T.cy, kRowHeight);
    // Fields take 70 percent of the row and are centred in it: a row of 24 gives a height of 16
    // and a top of 4.
    const int h = static_cast<int>(S.cy * 0.7);
    const int y0 = static_cast<int>((S.cy - h) * 0.5);
    // The search bar over the click-data toolbar in one column at the right.
    const int x = cx - int(std::max(S.cx, T.cx));
    m_wndTargetLabel.MoveWindow(0, y0, 50, h);
    // The label takes 50 and 6 stay free before the right-hand column, together 56. A narrow bar
    // gives a width of 0 instead of a negative one.
    m_wndTarget.MoveWindow(50, y0, std::max(0, x - 56), h);
    if (::IsWindow(&m_wndSearch)) m_wndSearch.MoveWindow(cx - S.cx, 0, S.cx, S.cy);
    const int y1 = y0 + S.cy;
    m_wndTelescopeLabel.MoveWindow(0, y1, 50, h);
    m_wndTelescope.MoveWindow(50, y1, std::max(0, x - 56), h);
    if (::IsWindow(&m_wndClickData)) m_wndClickData.MoveWindow(cx - T.cx, S.cy, T.cx, T.cy);
    // The clock line starts below both rows with a gap of 2, at 50 when each row is 24 high.
    const int yS = T.cy + S.cy + 2;
    // Of the old rectangle just the height is carried over; position and width are worked out
    // anew.
    m_rectStatus = CRect(0, yS, std::max(0, cx - V), yS + m_rectStatus.Height());
    m_wndStatus.MoveWindow(&m_rectStatus);
    const int yC = yS + m_rectStatus.Height() + 2;
    // What is left below the clock line, less the horizontal scroll bar, goes to the chart and the
    // vertical scroll bar alike.
    const int hC = std::max(0, cy - yC - H);
    m_pCorVel->SetWindowPos(nullptr, 0, yC, std::max(0, cx - V), hC, SWP_NOZORDER | SWP_NOACTIVATE);
    m_wndVScroll.MoveWindow(cx - V, yC, V, hC);
    m_wndHScroll.MoveWindow(0, yC + hC, std::max(0, cx - V), H);
    // Fitted again from the full text, as the shown one may have been shortened for the old width
    // and could not grow back.
    if (!m_strTarget.IsEmpty()) m_wndTarget.SetWindowText(CharRound(&m_wndTarget, " " + m_strTarget));
}

void CBarCorVel::OnPaint()
{
    // Nothing is drawn with it, but in MFC constructing it is what marks the area as painted.
    CPaintDC dc(this);
    if (m_bFirstPaint && HasChart()) {
        // Cleared before the updates, so a paint that arrives while they run does not start them a
        // second time.
        m_bFirstPaint = FALSE;
        InitFullCorVel(TRUE);
        UpdateAngleOfField();
        UpdateMoonAge();
        UpdateNowDate();
        UpdateViewAngle();
        UpdateStarMag();
        UpdateCorVel();
    }
}

void CBarCorVel::OnDestroy()
{
    // Done while the chart's window still exists.
    if (HasChart()) SaveVelar();
    CRegistry::Write("BarCorVel", "TimeSeries", m_nTimeSeries);
    CRegistry::Write("BarCorVel", "Floating", IsFloating() ? 1 : 0, CRegistry::flag);
    CRect place;
    GetWindowRect(&place);
    // The window's rectangle less the floating frame's border and caption: where the frame goes next time.
    place.left -= 2;
    place.top -= 18;
    if (QDockWidget* dock = GetDockWidget()) {
        if (dock->isFloating()) {
            // The floating window's own frame, which the next start moves to that very place.
            const QRect g = dock->frameGeometry();
            // The right and bottom of a CRect lie one past the last pixel, so they come from the
            // width and height: left 100 and width 300 give 400, where QRect::right() would say
            // 399.
            place = CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
        } else if (auto* host = qobject_cast<QMainWindow*>(dock->parentWidget())) {
            // Written just for a docked bar, so one that closes floating leaves the side
            // remembered earlier as it was.
            CRegistry::Write("BarCorVel", "DockedLeft", host->dockWidgetArea(dock) == Qt::LeftDockWidgetArea ? 1 : 0,
                             CRegistry::flag);
        }
    }
    CRegistry::Write("BarCorVel", "Position", place);
    SaveState("BarCorVel");
    // From here on no engine event reaches a bar whose windows are going. The engine itself lives
    // on until the destructor.
    if (m_pCorVel) m_pCorVel->RemoveEventSink(m_pSink.get());
}

void CBarCorVel::OnCloseBox()
{
    // The flag belongs to someone else and may not be set. It is cleared before the main window
    // hears of the closing, so a handler there finds it already 0.
    if (m_pShowCorVel) *m_pShowCorVel = 0;
    CSizingControlBarG::OnCloseBox();
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CHARTBAR_CLOSE, 0, 0);
}

CBrush* CBarCorVel::OnCtlColor(CDC* dc, CWnd* wnd, UINT)
{
    if (!wnd || wnd->GetDlgCtrlID() != IDC_STATUS) return nullptr;
    // Opaque text on the same black as the brush leaves no differently coloured boxes behind the
    // characters. Other controls get no brush from here.
    dc->SetBkMode(OPAQUE);
    dc->SetBkColor(RGB(0, 0, 0));
    dc->SetTextColor(kStatusText);
    return &m_brushStatus;
}

BOOL CBarCorVel::CreateToolBar()
{
    if (!m_wndClickData.CreateVelBar(this, CClickDataToolBar::IDR_CLICKDATA)) return FALSE;
    m_wndClickData.SetWindowText(AfxLoadString(IDS_CLICKDATA_CAPTION));
    // Needs the engine, so this runs after the engine's window has been made. A failure here makes
    // OnCreate fail too.
    return m_wndSearch.Create(this, m_pCorVel);
}

void CBarCorVel::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHndler)
{
    // The base class goes first, then the pass is handed on to each inner bar that has a window.
    CSizingControlBarG::OnUpdateCmdUI(target, disableIfNoHndler);
    if (::IsWindow(&m_wndClickData)) m_wndClickData.OnUpdateCmdUI(target, disableIfNoHndler);
    if (::IsWindow(&m_wndSearch)) m_wndSearch.OnUpdateCmdUI(target, disableIfNoHndler);
}

LRESULT CBarCorVel::OnTargetUpdate(WPARAM, LPARAM)
{
    OnUpdateTarget();
    return 0;
}

BOOL CBarCorVel::PreTranslateMessage(MSG* msg)
{
    // Taken before the key is dispatched, so zooming does not depend on how the target control
    // treats these keys. Returning TRUE uses the key up.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_PRIOR || msg->wParam == VK_NEXT)) {
        if (msg->wParam == VK_PRIOR) OnCorVelZoomUp();
        else OnCorVelZoomDown();
        return TRUE;
    }
    return CSizingControlBarG::PreTranslateMessage(msg);
}

void CBarCorVel::Zoom(double factor)
{
    // The engine is asked and not m_dViewAngle, so a change of view made elsewhere counts. From
    // 60, one step in gives 48 and one step out 75.
    double angle = CorVelDouble("? View.Angle") * factor;
    // At the limit a further step in would give 0.08 and is raised to 0.1 again.
    if (angle < kNarrowestView) angle = kNarrowestView;
    if (factor > 1.0) {
        // The widest view the projection allows; read now when the idle pass has not yet.
        if (m_dViewAngleMax <= 0.0) m_dViewAngleMax = CorVelDouble("? View.Angle.Maximum");
        if (angle > m_dViewAngleMax) angle = m_dViewAngleMax;
    }
    if (m_pCorVel) {
        CString s;
        // Both statements go in one call, so the new angle is set and shown together.
        s.Format("View.Angle = %f; Show Velar", angle);
        m_pCorVel->Doit(s);
    }
    // Kept because ScrollSteps works out its step sizes from this member without asking the
    // engine.
    m_dViewAngle = angle;
    UpdateStarMag();
    UpdateCorVel();
}

void CBarCorVel::OnCorVelZoomUp() { Zoom(kZoomIn); }

void CBarCorVel::OnCorVelZoomDown() { Zoom(kZoomOut); }

// ---- operations

CString CBarCorVel::GetMacroFileName(int n) const { return n >= 1 && n <= 3 ? m_strMacro[n - 1] : CString(); }

void CBarCorVel::SetMacroFileName(int n, const CString& file)
{
    // Names are numbered from 1 and stored from 0. Other numbers are ignored here, and
    // GetMacroFileName answers them with an empty text.
    if (n < 1 || n > 3) return;
    // Folder and last suffix are dropped: "/macros/night.run.txt" is kept as "night.run".
    m_strMacro[n - 1] =
        file.IsEmpty() ? CString() : CString(QFileInfo(QString::fromUtf8(file.GetString())).completeBaseName().toUtf8().constData());
}

CString CBarCorVel::CharRound(CStatic* field, CString text)
{
    // Without a window there is no width to fit to, so the text comes back as it is.
    if (text.IsEmpty() || !field || !::IsWindow(field)) return text;
    CRect client;
    field->GetClientRect(&client);
    CClientDC dc(field);
    CFont* old = dc.SelectObject(&m_fontSmall);
    const CString fitted = ChartFitText(text, client.Width(), [&](const CString& s) { return int(dc.GetTextExtent(s).cx); });
    // The former font goes back before the device context is destroyed, as GDI does not want an
    // object of ours still selected in it.
    dc.SelectObject(old);
    return fitted;
}

void CBarCorVel::SetScopeInfo(CString text)
{
    // An empty text is no request to clear: the field keeps what it showed last.
    if (text.IsEmpty() || !::IsWindow(&m_wndTelescope)) return;
    m_wndTelescope.SetWindowText(CharRound(&m_wndTelescope, text));
}

BOOL CBarCorVel::CorVelBool(CString query)
{
    if (!m_pCorVel) return FALSE;
    // Upper and lower case count alike, and any other reply, an empty one included, is taken as
    // false.
    return m_pCorVel->Doit(query).CompareNoCase("TRUE") == 0;
}

double CBarCorVel::CorVelDouble(CString query) { return m_pCorVel ? FwAtof(m_pCorVel->Doit(query)) : 0.0; }

// atoi gives 0 for a reply that does not start with a number, so 0 can also mean that there was no
// usable answer.
int CBarCorVel::CorVelInt(CString query) { return m_pCorVel ? std::atoi(m_pCorVel->Doit(query)) : 0; }

BOOL CBarCorVel::IsVisible(CString object)
{
    // The name becomes part of a statement, so a text that is not an object reference must not get
    // into it. Refusing counts as not visible.
    if (!chart::ChartIsObjectRef(object.GetString())) {
        qCWarning(chartBarLog) << "not asked: not an object reference:" << object.GetString();
        return FALSE;
    }
    return CorVelBool("? " + object + ".Visible");
}

void CBarCorVel::OnUpdateDefault(CCmdUI* ui)
{
    ui->Enable(::IsWindow(this) && IsWindowVisible());
    ui->SetCheck(0);
}

void CBarCorVel::ToCenter(CString object)
{
    if (!m_pCorVel) return;
    if (!chart::ChartIsObjectRef(object.GetString())) {
        qCWarning(chartBarLog) << "not centred: not an object reference:" << object.GetString();
        return;
    }
    CString statement;
    // The object sticks just for the one redraw between the two settings. Left on, it would go on
    // holding the view after the centring.
    statement.Format("%s.StickOnScreen = true; show velar; %s.StickOnScreen = false", object.GetString(),
                     object.GetString());
    m_pCorVel->Doit(statement);
}

void CBarCorVel::DialogIn()
{
    m_bStoppedByDialog = FALSE;
    if (!m_pCorVel) return;
    // An animation that already stands still is left alone and not noted, so DialogOut does not
    // start something the user had stopped.
    if (!CorVelBool("? Animation.Stop")) {
        m_bStoppedByDialog = TRUE;
        m_pCorVel->Doit("Stop Velar");
    }
}

void CBarCorVel::DialogOut()
{
    // Restarts just what DialogIn stopped, and a second call in a row does nothing.
    if (!m_bStoppedByDialog) return;
    if (m_pCorVel) m_pCorVel->Doit("Play Velar");
    m_bStoppedByDialog = FALSE;
}

void CBarCorVel::UpdateAngleOfField()
{
    if (!HasChart()) return;
    // Both settings objects are made anew on each call instead of being kept in the bar.
    CPrcCcdInformation ccd;
    CPrcTelescopeSetting telescope;
    std::string quoted;
    // The name is placed inside a statement and has to be quoted. If it cannot be, the engine
    // keeps its former camera name and the sizes below are still sent.
    if (chart::ChartQuoteText(ccd.m_strCamera.GetString(), quoted))
        m_pCorVel->Doit(("AngleOfField.Camera = " + quoted).c_str());
    else
        qCWarning(chartBarLog) << "camera name not sent to the chart: it holds a quote, ';' or a control character";
    CString s;
    s.Format("AngleOfField.FocalLength = %d", telescope.GetFocalLen());
    m_pCorVel->Doit(s);
    s.Format("AngleOfField.HorizontalSize = %.1f", ccd.m_dChipWidth);
    m_pCorVel->Doit(s);
    s.Format("AngleOfField.VerticalSize = %.1f", ccd.m_dChipHeight);
    m_pCorVel->Doit(s);
    // Exactly -1.0 stands for no guider: the frame is then hidden and its sizes are not sent.
    if (ccd.m_dTrkCcdOffset != -1.0) {
        m_pCorVel->Doit("AngleOfField.Guider.Visible = TRUE");
        s.Format("AngleOfField.Guider.HorizontalSize = %.1f", ccd.m_dTrkCcdWidth);
        m_pCorVel->Doit(s);
        s.Format("AngleOfField.Guider.VerticalSize = %.1f", ccd.m_dTrkCcdHeight);
        m_pCorVel->Doit(s);
        s.Format("AngleOfField.Guider.Distance = %.1f", ccd.m_dTrkCcdOffset);
        m_pCorVel->Doit(s);
    } else {
        m_pCorVel->Doit("AngleOfField.Guider.Visible = FALSE");
    }
    // One redraw after all the settings, so the chart does not pass through half-set frames.
    m_pCorVel->Doit("Show Velar");
}

// ---- click data

void CBarCorVel::OnCorVelClickData(const CString& object)
{
    if (!m_pCorVel) return;
    if (!object.IsEmpty() && !chart::ChartIsObjectRef(object.GetString())) {
        qCWarning(chartBarLog) << "clicked object ignored: not an object reference:" << object.GetString();
        return;
    }
    // An object the chart gives no place for is no target: a goto would take it for 0h, 0 degrees.
    const auto number = [this](const CString& query, double& value) {
        // The whole reply has to be a finite number: "12.5" passes, while an empty text, "*" or
        // "12.5h" does not. A plain conversion would turn those into a believable position.
        const std::string reply = m_pCorVel->Doit(query).GetString();
        char* end = nullptr;
        value = FwStrtod(reply.c_str(), &end);
        return !reply.empty() && end && *end == '\0' && std::isfinite(value);
    };
    double ra = 0.0, dec = 0.0;
    if (!object.IsEmpty() &&
        !(number("? " + object + ".Position.RA", ra) && number("? " + object + ".Position.Dec", dec))) {
        qCWarning(chartBarLog) << "no target: the chart gives no place for" << object.GetString();
        // The old target is dropped completely and the main window is told as well, so neither
        // side goes on with the object clicked before.
        m_strClickObject.Empty();
        m_dClickRA = m_dClickDec = 0.0;
        m_strTarget.Empty();
        if (::IsWindow(&m_wndTarget)) m_wndTarget.SetWindowText("");
        if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CHART_CLICKDATA, 0, 0);
        return;
    }
    // Reached once both coordinates are known, so name and position in the members belong to the
    // same object.
    m_strClickObject = object;
    m_dClickRA = ra;
    m_dClickDec = dec;

    CString name;
    if (!object.IsEmpty()) {
        // The first line of the click data serves as the name. Without a line break the name stays
        // empty.
        const CString info = m_ClickData.GetText(m_pCorVel, object);
        const int end = info.Find("\r\n");
        if (end >= 0) name = info.Left(end);
    }
    CString magnitude;
    if (!object.IsEmpty()) {
        const CString reply = m_pCorVel->Doit("? " + object + ".Magnitude");
        // A lone "*" is the engine's "no value", as an empty reply is.
        if (!reply.IsEmpty() && reply != "*") magnitude.Format("%.1f等", FwAtof(reply));
    }
    // The member keeps the full text and the field gets a version cut to its width, which OnSize
    // can then make again.
    m_strTarget = ChartTargetRa(m_dClickRA) + ", " + ChartTargetDec(m_dClickDec) + " " + name + " " + magnitude;
    if (::IsWindow(&m_wndTarget)) m_wndTarget.SetWindowText(CharRound(&m_wndTarget, " " + m_strTarget));
    // Sent last: SendMessage runs the handler before it returns, and by then the members already
    // hold the new target.
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CHART_CLICKDATA, 0, 0);
}

BOOL CBarCorVel::GetObjectName(const CString& reference, CString* name)
{
    // FALSE means the text is no usable reference. TRUE with an empty name means a valid one that
    // has nothing to be called by, so a caller has to look at both.
    if (!m_pCorVel || !name || reference.IsEmpty() || !chart::ChartIsObjectRef(reference.GetString())) return FALSE;
    CString object = reference;
    if (reference.Find('(') >= 0) {
        // A position (a click on empty sky, typed coordinates) is shown as the constellation it lies in, where
        // the click data names constellations at all.
        name->Empty();
        if (!m_CdStatus.m_bCnsInfo) return TRUE;
        // A reply of "Ori", for example, makes "Constellation.Ori", which is then named like any
        // other object.
        object = "Constellation." + m_pCorVel->Doit("? " + reference + ".Position.Constellation");
        if (!chart::ChartIsObjectRef(object.GetString())) return TRUE;
    }
    CVelClickData data;  // its own, so the bar's last shown text stays
    data.SetStatus(&m_CdStatus);
    if (data.GetPlainName(m_pCorVel, object, name)) return TRUE;
    // An object of the chart that its click data names nothing for (a nova, an asterism) is named by
    // nothing, never by its reference; a text the chart places nowhere is no reference of it.
    if (m_pCorVel->Doit("? " + object + ".Position.RA").IsEmpty()) return FALSE;
    name->Empty();
    return TRUE;
}

void CBarCorVel::OnUpdateTarget()
{
    CString shown;
    if (::IsWindow(&m_wndTarget)) m_wndTarget.GetWindowText(shown);
    // Text in the field is the sign that there is a target. The same object is then looked up
    // again, which refreshes position, name and magnitude.
    if (!shown.IsEmpty()) OnCorVelClickData(m_strClickObject);
}

void CBarCorVel::SetNowTimeAndSetClickData()
{
    if (!m_pCorVel) return;
    // Rounded down to whole milliseconds and taken as UTC, because the statement below passes the
    // time as UT.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(AfxGetUnixTime() * 1000.0)), Qt::UTC);
    // In the format, quoted parts are copied and the rest is filled in, which gives "Time =
    // UT(2003,05,12,00,00,00) ; Show Velar".
    m_pCorVel->Doit(now.toString(QStringLiteral("'Time = UT('yyyy','MM','dd','HH','mm','ss') ; Show Velar'"))
                        .toUtf8()
                        .constData());
    // Looked up after the new time is set, as an object's position may depend on it.
    OnCorVelClickData(m_strClickObject);
}

// ---- engine events

void CBarCorVel::OnCorVelDrawing()
{
    if (!HasChart()) return;
    // Both are remembered at each drawing: the scroll handlers use the stored coordinate and do
    // not ask for it.
    m_strProjection = m_pCorVel->Doit("? View.Projection");
    m_strCoordinate = m_pCorVel->Doit("? View.Coordinate");
    SetScrollbarPos(m_strProjection, m_strCoordinate);
}

void CBarCorVel::OnCorVelReDraw()
{
    if (!HasChart() || m_bLookHRZ) return;
    // Asked first and changed only if it is on, so an ordinary redraw does not send a further
    // change to the engine.
    if (CorVelBool("? View.StraightTheHorizon")) m_pCorVel->Doit("View.StraightTheHorizon = FALSE");
}

void CBarCorVel::OnCorVelMouseMove(short, short, long, long)
{
    // Unlike the redraw handler, this does not look at m_bLookHRZ: moving the mouse over the chart
    // turns the setting off in either case.
    if (HasChart()) m_pCorVel->Doit("View.StraightTheHorizon = FALSE");
}

// ---- scroll bars

void CBarCorVel::SetScrollbarRange(const CString& projection, const CString& coordinate)
{
    if (!::IsWindow(&m_wndHScroll)) return;
    const ChartScrollRange r = ChartScrollbarRange(projection, coordinate);
    // No redraw here, since SetScrollbarPos repaints the bars when it places them.
    m_wndVScroll.SetScrollRange(r.vMin, r.vMax, FALSE);
    m_wndHScroll.SetScrollRange(r.hMin, r.hMax, FALSE);
}

void CBarCorVel::SetScrollbarPos(const CString& projection, const CString& coordinate)
{
    if (!HasChart() || !::IsWindow(&m_wndHScroll)) return;
    const ChartScrollPos p = ChartScrollbarPos(m_pCorVel, projection, coordinate);
    m_wndVScroll.SetScrollPos(p.v, TRUE);
    m_wndHScroll.SetScrollPos(p.h, TRUE);
}

ChartScrollSteps CBarCorVel::ScrollSteps() const
{
    CRect client;
    GetClientRect(&client);
    // Depends on m_dViewAngle being current, which Zoom sees to, and on the present size of the
    // bar.
    return ChartScrollStepSizes(client.Width(), client.Height(), m_dViewAngle, m_bZoom);
}

BOOL CBarCorVel::ReleaseTrack()
{
    if (!HasChart()) return FALSE;
    // TRUE means the view is free to move: either nothing was tracked, or the user has agreed and
    // tracking is now off.
    if (!CorVelBool("? View.Center.Track")) return TRUE;
    if (AfxMessageBox(IDS_RELEASE_TRACK, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) return FALSE;
    m_pCorVel->Doit("View.Center.Track = FALSE");
    return TRUE;
}

BOOL CBarCorVel::ScrollStepMayMove(UINT code, BOOL vertical)
{
    // Codes up to this one are line and page steps. Those beyond it go through without the
    // question.
    if (code > kScrollPageRight) return TRUE;
    if (m_bAskingRelease) return FALSE;  // the question is pending or open: repeats wait for it
    if (!CorVelBool("? View.Center.Track")) return TRUE;
    // A box opened inside the scroll bar's own notification would keep its button pressed and its repeat
    // running under the box: the press ends here and the question comes once, from the message queue.
    (vertical ? m_wndVScroll : m_wndHScroll).EndPress();
    // Stays set until OnAskReleaseTrack has its answer, so a repeating button cannot post a second
    // question.
    m_bAskingRelease = TRUE;
    // Code and direction travel with the message, so the refused step can be carried out after the
    // answer.
    PostMessage(WM_CHARTBAR_ASKRELEASE, code, vertical);
    return FALSE;
}

LRESULT CBarCorVel::OnAskReleaseTrack(WPARAM code, LPARAM vertical)
{
    const BOOL release = ReleaseTrack();
    // Cleared whatever the answer was, or line and page steps would stay refused for good.
    m_bAskingRelease = FALSE;
    // The chart is checked again because the message box handles messages while it is open, and
    // the window may have gone meanwhile.
    if (!release || !HasChart()) return 0;
    // The step the user asked for, once.
    if (vertical) ChartScrollVertical(m_pCorVel, m_strCoordinate, int(code), 0, ScrollSteps());
    else ChartScrollHorizontal(m_pCorVel, m_strCoordinate, int(code), 0, ScrollSteps());
    return 0;
}

void CBarCorVel::OnHScroll(UINT code, UINT pos, CScrollBar*)
{
    if (!HasChart() || code == kScrollEnd) return;
    if (!ScrollStepMayMove(code, FALSE)) return;
    // The position is read as a signed 16-bit number: 65526 means -10. A plain int would make a
    // huge positive value of it.
    ChartScrollHorizontal(m_pCorVel, m_strCoordinate, int(code), int(short(pos)), ScrollSteps());
}

void CBarCorVel::OnVScroll(UINT code, UINT pos, CScrollBar*)
{
    if (!HasChart() || code == kScrollEnd) return;
    if (!ScrollStepMayMove(code, TRUE)) return;
    ChartScrollVertical(m_pCorVel, m_strCoordinate, int(code), int(short(pos)), ScrollSteps());
}

void CBarCorVel::ScrollWindow(UINT direction)
{
    // Directions 0 and 1 move sideways, 2 and 3 vertically, with the same pair of line codes for
    // both. Going through the scroll handlers means that a tracked view brings up the release
    // question here too.
    switch (direction) {
    case 0: OnHScroll(kScrollLineLeft, 0, &m_wndHScroll); break;
    case 1: OnHScroll(kScrollLineRight, 0, &m_wndHScroll); break;
    case 2: OnVScroll(kScrollLineLeft, 0, &m_wndVScroll); break;
    case 3: OnVScroll(kScrollLineRight, 0, &m_wndVScroll); break;
    default: break;
    }
}
