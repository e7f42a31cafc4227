#include "DlgObs.h"

#include <QLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "App.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "DlgCity.h"
#include "MsgBox.h"
#include "SiteDlgStrings.h"
#include "VelPath.h"
#include "ui_7000_DlgObs.h"

AFX_DIALOG_TEMPLATE(7000, Dlg7000)

namespace {

// What a field accepts and what follows a change.
enum class Then { Move, Apply };
struct FieldRule {
    UINT id;
    double low, high;       // valid range (high excluded for the minutes)
    bool highOpen;
    UINT message;
    double above, below;    // the value after the message
    Then then;
};

const FieldRule kRules[] = {
    {CDlgObs::IDC_LNG_DEG, 0, 180, false, IDS_SITE_LNG_RANGE, 180, 0, Then::Move},
    {CDlgObs::IDC_LNG_MIN, 0, 60, true, IDS_SITE_MIN_RANGE, 59.9, 0, Then::Move},
    {CDlgObs::IDC_LAT_DEG, 0, 90, false, IDS_SITE_LAT_RANGE, 90, 0, Then::Move},
    {CDlgObs::IDC_LAT_MIN, 0, 60, true, IDS_SITE_MIN_RANGE, 59.9, 0, Then::Move},
    {CDlgObs::IDC_ALT, -100, 10000, false, IDS_SITE_ALT_RANGE, 10000, -100, Then::Apply},
    {CDlgObs::IDC_TZ_HOUR, 0, 14, false, IDS_SITE_TZ_RANGE, 14, 0, Then::Apply},
    {CDlgObs::IDC_TZ_MIN, 0, 59, false, IDS_SITE_TZMIN_RANGE, 59, 0, Then::Apply},
};

}  // namespace

const SiteFieldIds CDlgObs::kIds = {IDC_EAST, IDC_LNG_DEG, IDC_LNG_MIN, IDC_NORTH, IDC_LAT_DEG,
                                    IDC_LAT_MIN, IDC_ALT, IDC_TZ_PLUS, IDC_TZ_HOUR, IDC_TZ_MIN};

BEGIN_MESSAGE_MAP(CDlgObs, CDialog)
    ON_BN_CLICKED(IDC_EAST, OnHemisphere)
    ON_BN_CLICKED(IDC_WEST, OnHemisphere)
    ON_BN_CLICKED(IDC_NORTH, OnHemisphere)
    ON_BN_CLICKED(IDC_SOUTH, OnHemisphere)
    ON_BN_CLICKED(IDC_TZ_PLUS, OnZoneSign)
    ON_BN_CLICKED(IDC_TZ_MINUS, OnZoneSign)
    ON_EN_CHANGE(IDC_LNG_DEG, OnChangeLngDeg)
    ON_EN_CHANGE(IDC_LNG_MIN, OnChangeLngMin)
    ON_EN_CHANGE(IDC_LAT_DEG, OnChangeLatDeg)
    ON_EN_CHANGE(IDC_LAT_MIN, OnChangeLatMin)
    ON_EN_CHANGE(IDC_ALT, OnChangeAlt)
    ON_EN_CHANGE(IDC_TZ_HOUR, OnChangeTzHour)
    ON_EN_CHANGE(IDC_TZ_MIN, OnChangeTzMin)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_LNG_DEG_SPIN, IDC_TZ_MIN_SPIN, OnSpin)
    ON_WM_HSCROLL()
    ON_BN_CLICKED(IDC_CITY, OnCity)
    ON_BN_CLICKED(IDC_SAVE_DEFAULT, OnSaveDefault)
END_MESSAGE_MAP()

CDlgObs::CDlgObs(CWnd* parent) : CDialog(IDD, parent) {}
CDlgObs::CDlgObs(CCorVel*, CWnd* parent) : CDialog(IDD, parent) {}

BOOL CDlgObs::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (UINT id : {IDC_LNG_DEG, IDC_LNG_MIN, IDC_LAT_DEG, IDC_LAT_MIN, IDC_ALT, IDC_TZ_HOUR, IDC_TZ_MIN})
        if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(id))) edit->LimitText(7);
    m_bOpened = 1;
    Create(nullptr, 0);
    return TRUE;
}

int CDlgObs::Create(CCorVel*, int)
{
    CWaitCursor wait;
    m_dScale = 3.236;
    m_nSliderPos = static_cast<int>(m_dScale * 10.0);
    if (m_Slider.Attach(IDC_ZOOM, this)) {
        m_Slider.SetRange(11, 110);
        m_Slider.SetTicFreq(11);
        m_Slider.SetPos(m_nSliderPos);
    }
    ShowFields();
    m_TimeZone.Create(this);

    CWnd* place = GetDlgItem(IDC_MAP_PLACE);
    CRect rect(0, 0, 0, 0);
    if (place) place->GetClientRect(&rect);
    m_bMap = place && m_Sitemap.Create(nullptr, WS_CHILD | WS_VISIBLE, rect, place, IDC_MAP);
    if (!m_bMap) {
        AfxMessageBox(SiteDlgString(IDS_SITE_NO_MAP), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // The map fills its place in the layout.
    QWidget* host = place->GetWidget();
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_Sitemap.GetWidget());
    m_Sitemap.SetEventHandlers([this] { OnClickSitemapctrl1(); },
                               [this](short b, short s, long x, long y) { OnMouseUpSitemapctrl1(b, s, x, y); },
                               [this](int a, long b) { OnPositionMovedSitemapctrl1(a, b); },
                               [this](long a, short b, const QString& c, bool& cancel) {
                                   OnProgressSitemapctrl1(a, b, c, cancel);
                               });
    m_Sitemap.SetDataFolder(m_Sitemap.GetDataFolder() + "\\data");
    m_Sitemap.SetElevationFolder(m_Sitemap.GetInstallFolder() + "\\50mGJ");
    m_Sitemap.CenterOn(135.0, 35.0);
    m_Sitemap.SetScale(m_dScale);
    m_Sitemap.SetBoolProperty(1, TRUE);
    for (int id : {8, 11, 12, 13, 16, 18, 26}) m_Sitemap.SetBoolProperty(id, FALSE);
    for (int id : {14, 15, 17, 19, 20, 23, 24, 25}) m_Sitemap.SetBoolProperty(id, TRUE);
    m_Sitemap.SetShortProperty(27, 2);
    m_Sitemap.SetShortProperty(28, 0);
    Init();
    return 1;
}

void CDlgObs::InitControls(int enable)
{
    if (CWnd* item = GetDlgItem(IDC_ITEM_7002)) item->EnableWindow(enable);
}

void CDlgObs::ShowFields()
{
    m_bWriting = true;
    SiteWriteFields(this, kIds, m_Fields, "%.3g");
    m_bWriting = false;
}

void CDlgObs::SetValue(double longitude, double latitude, double height, double zone)
{
    m_Fields.SetSite(longitude, latitude, height, zone, true);
    ShowFields();
}

void CDlgObs::Init()
{
    SetValue(m_dLongitude, m_dLatitude, m_nAltitude, m_dTimezone);
    const double lon = m_dLongitude < 0 ? m_dLongitude + 360.0 : m_dLongitude;
    HandMarker(lon, m_dLatitude, m_nAltitude);
    m_Sitemap.CenterOn(lon, m_dLatitude);
}

void CDlgObs::HandMarker(double longitude, double latitude, int height)
{
    SiteMarker marker;
    marker.longitude = longitude;
    marker.latitude = latitude;
    marker.height = height;
    m_Sitemap.SetSiteMarker(marker);
}

void CDlgObs::MoveSite(double longitude, double latitude)
{
    if (longitude < 0) longitude += 360.0;
    int height = 0;
    // Without a terrain height the typed altitude stays.
    if (!m_bMap || !m_Sitemap.GetHeight(longitude, latitude, &height)) height = m_Fields.alt;
    HandMarker(longitude, latitude, height);
    const double zone = m_TimeZone.GetTimeZone(longitude, latitude);
    SetValue(longitude, latitude, height, zone);
    ApplySite();
}

void CDlgObs::ApplySite()
{
    ReadFields();
    const double lon = m_Fields.Longitude();
    const double lat = m_Fields.Latitude();
    HandMarker(lon < 0 ? lon + 360.0 : lon, lat, m_Fields.alt);
    m_Sitemap.CenterOn(lon < 0 ? lon + 360.0 : lon, lat);
}

void CDlgObs::OnHemisphere()
{
    ReadFields();
    MoveSite(m_Fields.Longitude(), m_Fields.Latitude());
}

void CDlgObs::OnZoneSign() { ApplySite(); }

void CDlgObs::OnChangeEdit(UINT id)
{
    if (m_bWriting) return;
    CString text;
    GetDlgItemText(id, text);
    const bool minutes = id == IDC_LNG_MIN || id == IDC_LAT_MIN;
    if (minutes && (text.IsEmpty() || text.Right(1) == ".")) return;
    ReadFields();
    const FieldRule* rule = std::find_if(std::begin(kRules), std::end(kRules), [id](const FieldRule& r) { return r.id == id; });
    double value = 0;
    switch (id) {
    case IDC_LNG_DEG: value = m_Fields.lngDeg; break;
    case IDC_LNG_MIN: value = m_Fields.lngMin; break;
    case IDC_LAT_DEG: value = m_Fields.latDeg; break;
    case IDC_LAT_MIN: value = m_Fields.latMin; break;
    case IDC_ALT: value = m_Fields.alt; break;
    case IDC_TZ_HOUR: value = m_Fields.tzHour; break;
    default: value = m_Fields.tzMin; break;
    }
    const bool above = rule->highOpen ? value >= rule->high : value > rule->high;
    const bool below = value < rule->low;
    if (above || below) {
        AfxMessageBox(SiteDlgString(rule->message), MB_OK | MB_ICONEXCLAMATION);
        const double fixed = above ? rule->above : rule->below;
        switch (id) {
        case IDC_LNG_DEG: m_Fields.lngDeg = static_cast<int>(fixed); break;
        case IDC_LNG_MIN: m_Fields.lngMin = fixed; break;
        case IDC_LAT_DEG: m_Fields.latDeg = static_cast<int>(fixed); break;
        case IDC_LAT_MIN: m_Fields.latMin = fixed; break;
        case IDC_ALT: m_Fields.alt = static_cast<int>(fixed); break;
        case IDC_TZ_HOUR: m_Fields.tzHour = static_cast<int>(fixed); break;
        default: m_Fields.tzMin = static_cast<int>(fixed); break;
        }
        ShowFields();
    }
    if (rule->then == Then::Move) {
        // The caret stays after the typed character while the fields are shown again.
        auto* edit = dynamic_cast<CEdit*>(GetDlgItem(id));
        int start = 0, end = 0;
        if (edit) edit->GetSel(start, end);
        m_bWriting = true;
        MoveSite(m_Fields.Longitude(), m_Fields.Latitude());
        m_bWriting = false;
        if (edit && !above && !below) edit->SetSel(start, end);
    } else {
        ApplySite();
    }
}

void CDlgObs::OnSpin(NMHDR* header, LRESULT* result)
{
    *result = 1;
    const UINT id = static_cast<UINT>(header->idFrom);
    const int step = reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1;
    ReadFields();
    bool move = true;
    switch (id) {
    case IDC_LNG_DEG_SPIN: m_Fields.lngDeg = std::clamp(m_Fields.lngDeg + step, 0, 180); break;
    case IDC_LNG_MIN_SPIN: m_Fields.lngMin = std::clamp(m_Fields.lngMin + step, 0.0, 59.9); break;
    case IDC_LAT_DEG_SPIN: m_Fields.latDeg = std::clamp(m_Fields.latDeg + step, 0, 89); break;
    case IDC_LAT_MIN_SPIN: m_Fields.latMin = std::clamp(m_Fields.latMin + step, 0.0, 59.9); break;
    case IDC_ALT_SPIN: m_Fields.alt = std::clamp(m_Fields.alt + step, -100, 10000), move = false; break;
    case IDC_TZ_HOUR_SPIN: m_Fields.tzHour = std::clamp(m_Fields.tzHour + step, 0, 14), move = false; break;
    case IDC_TZ_MIN_SPIN: m_Fields.tzMin = std::clamp(m_Fields.tzMin + step, 0, 59), move = false; break;
    default: return;
    }
    ShowFields();
    m_bWriting = true;
    if (move) MoveSite(m_Fields.Longitude(), m_Fields.Latitude());
    else ApplySite();
    m_bWriting = false;
}

void CDlgObs::OnHScroll(UINT, UINT, CScrollBar* bar)
{
    if (!bar || bar->GetDlgCtrlID() != IDC_ZOOM) return;
    m_nSliderPos = m_Slider.GetPos();
    const double p = m_nSliderPos / 10.0 - 1.0;
    m_dScale = p * p + 1.0;
    m_Sitemap.SetScale(m_dScale);
    m_Sitemap.Redraw();
}

void CDlgObs::OnClickSitemapctrl1()
{
    double lon = 0, lat = 0;
    if (m_Sitemap.PointToPosition(m_nX, m_nY, &lon, &lat)) MoveSite(lon, lat);
}

void CDlgObs::OnMouseUpSitemapctrl1(short button, short, long x, long y)
{
    m_nButton = button;
    m_nX = static_cast<int>(x);
    m_nY = static_cast<int>(y);
}

void CDlgObs::OnPositionMovedSitemapctrl1(int, long) { OnClickSitemapctrl1(); }

void CDlgObs::OnProgressSitemapctrl1(long, short, const QString&, bool& cancel) { cancel = false; }

void CDlgObs::OnCity()
{
    ReadFields();
    CString path;
    CVelPath().VelSearchFile("velorr.obs", path);
    CDlgCity city(this);
    city.m_strPath = path;
    city.SetFields(m_Fields);
    if (city.DoModal() != IDOK) return;
    m_Fields = city.GetFields();
    if (city.m_bSaveDefault)
        SiteStoreDefault(city.m_dDefLongitude, city.m_dDefLatitude, city.m_dDefAltitude, city.m_dDefTimezone);
    ShowFields();
    ApplySite();
}

void CDlgObs::OnSaveDefault()
{
    ReadFields();
    if (AfxMessageBox(SiteDefaultQuestion(m_Fields), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    SiteStoreDefault(m_Fields.Longitude(), m_Fields.Latitude(), m_Fields.alt, m_Fields.Zone());
}

void CDlgObs::OnOK()
{
    ReadFields();
    m_dLongitude = m_Fields.Longitude();
    m_dLatitude = m_Fields.Latitude();
    m_nAltitude = m_Fields.alt;
    m_dTimezone = m_Fields.Zone();
    if (m_pTz) *m_pTz = m_dTimezone;
    m_bOpened = 0;
    EndDialog(IDOK);
}

void CDlgObs::OnCancel()
{
    m_bOpened = 0;
    EndDialog(IDCANCEL);
}

// ---------------------------------------------------------------- the front end

COrrObsSetting::COrrObsSetting(CWnd* parent) : m_pParent(parent), m_pDlg(new CDlgObs(parent)) {}

COrrObsSetting::~COrrObsSetting() { delete m_pDlg; }

int COrrObsSetting::Create(CCorVel* chart)
{
    m_pChart = chart;
    return m_pDlg->GetSafeHwnd() ? m_pDlg->Create(chart, 1) : 0;
}

int COrrObsSetting::DoModeless(CCorVel* chart, int enable)
{
    m_pChart = chart;
    if (!m_pDlg->GetSafeHwnd()) {
        // The window is made here (its OnInitDialog runs the map set-up).
        if (!m_pDlg->CDialog::Create(CDlgObs::IDD, m_pParent)) return 0;
        m_pDlg->InitControls(enable);
    } else {
        m_pDlg->Init();
    }
    m_pDlg->ShowWindow(SW_SHOW);
    m_pDlg->SetOpened(1);
    return 1;
}

void COrrObsSetting::Show(int show)
{
    if (!m_pDlg->GetSafeHwnd()) return;
    if (show) m_pDlg->Init();
    m_pDlg->ShowWindow(show ? SW_SHOW : SW_HIDE);
    m_pDlg->SetOpened(show);
}
