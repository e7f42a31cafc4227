/*
 * Hosts a chart engine in a window and turns camera and click operations into the engine's text
 * statements. CCorVel builds the engine with itself and loads the stored defaults into it; Create
 * only adds a view that refers to the engine, so the view has to be deleted first. CCorVelEx puts
 * a lock around Doit and builds its camera setters and click readers on that virtual call. The
 * setters ask for no redraw, so a caller follows them with Redraw.
 */
#include "CorVel.h"

#include <QSettings>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ChartWidget.h"
#include "MsgBox.h"
#include "Registry.h"
#include "FwNumbers.h"

IMPLEMENT_DYNCREATE(CCorVel, CWnd)

namespace {

// The program's stored chart defaults: every value of the settings section "Default" is one
// path = value pair that the engine applies after its built-in defaults.
std::vector<std::pair<std::string, std::string>> ReadStoredDefaults()
{
    std::vector<std::pair<std::string, std::string>> defaults;
    QSettings settings(QString::fromUtf8(CRegistry::GetKeyFilePath(CRegistry::keyProduct).GetString()),
                       QSettings::IniFormat);
    QString group;
    // The name is matched without regard to case; of several groups differing only in case, the
    // last one listed is read.
    for (const QString& g : settings.childGroups())
        if (g.compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0) group = g;
    // beginGroup with an empty name would leave childKeys listing the file's top-level keys, so a
    // missing section returns no pairs here.
    if (group.isEmpty()) return defaults;
    settings.beginGroup(group);
    for (const QString& key : settings.childKeys()) {
        const QVariant v = settings.value(key);
        // An unquoted "location(1, 2, 3)" comes back as a list; join it to the text it was.
        const QString text = v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(','))
                                                                   : v.toString();
        defaults.emplace_back(key.toStdString(), text.toStdString());
    }
    return defaults;
}

}  // namespace

CCorVel::CCorVel() : m_pEngine(std::make_unique<chart::ChartEngine>())
{
    // Read once per object: a later change to the section reaches only objects built after it.
    m_pEngine->SetStoredDefaults(ReadStoredDefaults());
}

// In a destructor the virtual call runs CCorVel's own DestroyWindow. Members are destroyed after
// this body, so m_pEngine still exists while the view is deleted.
CCorVel::~CCorVel()
{
    // The view refers to the engine: the window (and the view with it) goes first.
    if (m_hWnd) DestroyWindow();
}

BOOL CCorVel::Create(LPCSTR, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*)
{
    if (!CWnd::Create(nullptr, windowName, style, rect, parent, id)) return FALSE;
    QWidget* host = GetWidget();
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    // host owns the view as its Qt parent; m_pView is a QPointer and turns null by itself
    // whichever way the view is deleted.
    m_pView = new chart::ChartWidget(*m_pEngine, host);
    layout->addWidget(m_pView);
    return TRUE;
}

BOOL CCorVel::DestroyWindow()
{
    delete m_pView.data();
    return CWnd::DestroyWindow();
}

chart::ChartWidget* CCorVel::GetChartWidget() const { return m_pView.data(); }

BOOL CCorVel::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return Create(nullptr, windowName, style, rect, parent, id, nullptr);
}

CString CCorVel::Doit(const char* command) { return CString(m_pEngine->Doit(command ? command : "")); }

int CCorVel::GetAutoDraw() { return m_pEngine->GetAutoDraw() ? TRUE : FALSE; }

void CCorVel::SetAutoDraw(int on) { m_pEngine->SetAutoDraw(on != 0); }

void CCorVel::AboutBox() { AfxMessageBox("星図エンジン", MB_OK | MB_ICONINFORMATION); }

const char* CCorVel::GetClsid() { return "{6F1D2A40-3C8B-4E57-9A21-5B0E7D4C9F13}"; }

const chart::IChartTables* CCorVel::GetTables() const { return m_pEngine->GetTables(); }

std::vector<std::string> CCorVel::TakeDataNotices() { return m_pEngine->TakeDataNotices(); }

void CCorVel::AddEventSink(chart::IChartEventSink* sink) { m_pEngine->AddEventSink(sink); }

void CCorVel::RemoveEventSink(chart::IChartEventSink* sink) { m_pEngine->RemoveEventSink(sink); }

CCorVelEx::CCorVelEx() { m_nAdjustAoF = CRegistry::Read("Ccd", "AdjustAoF", 0); }

CCorVelEx::~CCorVelEx() = default;

// The lock is released on return, so it covers one text and not a series of calls. Statements that
// no other thread may separate go into one text, such as "X = 1; ? X".
CString CCorVelEx::Doit(const char* command)
{
    CSingleLock lock(&m_Section, TRUE);
    return CCorVel::Doit(command);
}

// Each statement goes through the virtual Doit, so an override sees them one by one. With
// m_nAdjustAoF zero only the TelescopePos frame is set.
void CCorVelEx::SetTelescopeFocalLen(int focalLength)
{
    CString s;
    if (m_nAdjustAoF) {
        s.Format("AngleOfField.FocalLength = %d", focalLength);
        Doit(s);
        s.Format("MosaicOfField.FocalLength = %d", focalLength);
        Doit(s);
    }
    s.Format("TelescopePos.AngleOfField.FocalLength = %d", focalLength);
    Doit(s);
}

// The arguments cross over: SetCameraSize(10, 15) sends HorizontalSize = 15.000000 and
// VerticalSize = 10.000000.
void CCorVelEx::SetCameraSize(double first, double second)
{
    CString s;
    if (m_nAdjustAoF) {
        s.Format("AngleOfField.HorizontalSize = %f", second);
        Doit(s);
        s.Format("AngleOfField.VerticalSize = %f", first);
        Doit(s);
        s.Format("MosaicOfField.HorizontalSize = %f", second);
        Doit(s);
        s.Format("MosaicOfField.VerticalSize = %f", first);
        Doit(s);
    }
    s.Format("TelescopePos.AngleOfField.HorizontalSize = %f", second);
    Doit(s);
    s.Format("TelescopePos.AngleOfField.VerticalSize = %f", first);
    Doit(s);
}

void CCorVelEx::SetSubCameraSize(double first, double second, double third)
{
    // NaN fails every comparison, so it hides the frame like 0 does.
    const bool show = first > 0 && second > 0 && third > 0;
    const char* frames[2] = {"AngleOfField", "TelescopePos.AngleOfField"};
    CString s;
    // Starting at 1 skips the chart's own frame, so with m_nAdjustAoF zero only the TelescopePos
    // frame gets a guider.
    for (int i = m_nAdjustAoF ? 0 : 1; i < 2; ++i) {
        if (!show) {
            s.Format("%s.Guider.Visible = FALSE", frames[i]);
            Doit(s);
            continue;
        }
        s.Format("%s.Guider.Visible = TRUE", frames[i]);
        Doit(s);
        // One decimal is kept: 6.25 is sent as 6.2 and 12.04 as 12.0.
        s.Format("%s.Guider.HorizontalSize = %.1f", frames[i], second);
        Doit(s);
        s.Format("%s.Guider.VerticalSize = %.1f", frames[i], first);
        Doit(s);
        s.Format("%s.Guider.Distance = %.1f", frames[i], third);
        Doit(s);
    }
}

void CCorVelEx::SetCameraRoll(double roll)
{
    CString s;
    if (m_nAdjustAoF) {
        s.Format("AngleOfField.Roll = %f", roll);
        Doit(s);
        s.Format("MosaicOfField.Roll = %f", roll);
        Doit(s);
    }
    s.Format("TelescopePos.AngleOfField.Roll = %f", roll);
    Doit(s);
}

void CCorVelEx::Redraw() { Doit("Show Velar"); }

// An empty reply, as before any click, reads as 0.0 like a true zero; GetClickDataObject returns
// an empty text in that case.
double CCorVelEx::GetClickDataRA() { return FwAtof(Doit("? ClickData.Position.Ra")); }

double CCorVelEx::GetClickDataDec() { return FwAtof(Doit("? ClickData.Position.Dec")); }

CString CCorVelEx::GetClickDataObject() { return Doit("? ClickData.Object"); }
