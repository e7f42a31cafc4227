/*
 * Reads the engine's switches into one record per body, shows them in two parallel sets of
 * controls and turns them back into commands on OK. Show and Take serve both bodies because each
 * is given a table of control ids indexed by the same enum. Enable greys controls from the current
 * ticks and the view mode, so it runs after Show and again when a display or name box is clicked.
 * The view mode is read once on opening and governs both what is enabled and what is sent.
 */
#include "DlgSun.h"

#include "ChartReply.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "Registry.h"
#include "SetColorDialog.h"
#include "ui_13012_DlgSun.h"

AFX_DIALOG_TEMPLATE(13012, Dlg13012)

namespace {

constexpr const char* kSunSection = "Dialog\\SunMoon";
constexpr const char* kSun = "solar.sun";
constexpr const char* kMoon = "solar.planet.earth.satellite.moon";
// display, surface, outline, name, Japanese, English, date, real size, halo or umbra
enum { kDisplay, kSurface, kOutline, kName, kJapanese, kEnglish, kDate, kRealSize, kExtra, kIds };
// Both tables must follow the enum's order, not the numeric order of the ids: surface (1104) comes
// before outline (1103), and real size (1108) before the extra item (1107).
constexpr int kSunIds[kIds] = {1102, 1104, 1103, 1105, 1120, 1121, 1106, 1108, 1107};
constexpr int kMoonIds[kIds] = {1112, 1114, 1113, 1115, 1122, 1123, 1116, 1110, 1117};
constexpr int IDC_SUN_COLOR = 1118, IDC_MOON_GROUP = 1256;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSun, CVelDialog)
    ON_BN_CLICKED(IDC_SUN_COLOR, OnColor)
END_MESSAGE_MAP()

CDlgSun::CDlgSun(CWnd* parent) : CVelDialog(IDD, parent) {}
CDlgSun::CDlgSun(CCorVel* engine, CCorVel* engine2, CWnd* parent) : CVelDialog(engine, engine2, IDD, parent) {}

BOOL CDlgSun::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    m_groups[0].Attach(1124, this);
    m_groups[1].Attach(IDC_MOON_GROUP, this);
    m_btnColor.Attach(IDC_SUN_COLOR, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);

    auto on = [this](const CString& path) { return AskIsTrueAnyCase(m_pCorVel, "? " + path) ? 1 : 0; };
    // Only the first 11 characters, the length of "SolarSystem", are compared, so an answer with
    // more text after them also counts.
    m_bSolarSystem = AskChart(m_pCorVel, "? View.Projection").Left(11).CompareNoCase("SolarSystem") == 0;
    const CString s = kSun, m = kMoon;
    // Display is derived from two switches: the body counts as shown when either its surface or
    // its outline is visible.
    m_sun.display = on(s + ".surface.visible") || on(s + ".outline.visible");
    // Only the English switch is asked, so with both names off the language is 0 and the Japanese
    // radio is preselected.
    m_sun.language = on(s + ".englishname.visible");
    m_sun.name = on(s + ".japanesename.visible") || on(s + ".englishname.visible");
    m_sun.date = on(s + ".date.visible");
    m_sun.extra = on(s + ".halo.visible");
    // Any minimum size below 1 counts as real size. OnOK writes 0 or 10, and both read back as the
    // same tick.
    m_sun.realSize = AskNumber(m_pCorVel, "? solar.sun.disk.minimumSize") < 1;
    // If surface and outline are both visible, the outline wins, as the surface radio is shown as
    // its opposite.
    m_sun.outline = on(s + ".outline.visible");
    m_moon.display = on(m + ".surface.visible") || on(m + ".outline.visible");
    m_moon.language = on(m + ".englishname.visible");
    m_moon.name = on(m + ".japanesename.visible") || on(m + ".englishname.visible");
    m_moon.date = on(m + ".date.visible");
    // One tick stands for umbra and penumbra together: either one sets it here, and OnOK sends
    // both the same value.
    m_moon.extra = on("solar.planet.earth.umbra.outline.visible") || on("solar.planet.earth.penumbra.outline.visible");
    m_moon.realSize = AskNumber(m_pCorVel, "? solar.planet.earth.satellite.moon.disk.minimumSize") < 1;
    m_moon.outline = on(m + ".outline.visible");

    Show(m_sun, kSunIds);
    Show(m_moon, kMoonIds);
    CRegistry::Read(kSunSection, "WindowPos", this);
    Enable();
    return TRUE;
}

void CDlgSun::Show(const Body& b, const int* ids)
{
    CheckDlgButton(ids[kDisplay], b.display);
    // Set even when the body is hidden, so that a drawing style is already chosen when display is
    // ticked.
    CheckDlgButton(ids[kSurface], !b.outline);
    CheckDlgButton(ids[kOutline], b.outline);
    CheckDlgButton(ids[kName], b.name);
    CheckDlgButton(ids[kJapanese], b.language == 0);
    CheckDlgButton(ids[kEnglish], b.language == 1);
    CheckDlgButton(ids[kDate], b.date);
    CheckDlgButton(ids[kRealSize], b.realSize);
    CheckDlgButton(ids[kExtra], b.extra);
}

// Surface and Japanese are not read, since outline 0 and language 0 already stand for them. Greyed
// controls are read too, so their choices survive in the record.
void CDlgSun::Take(Body& b, const int* ids)
{
    auto ticked = [this, ids](int k) { return IsDlgButtonChecked(ids[k]) == 1 ? 1 : 0; };
    b.display = ticked(kDisplay);
    b.outline = ticked(kOutline);
    b.name = ticked(kName);
    b.language = ticked(kEnglish);
    b.date = ticked(kDate);
    b.realSize = ticked(kRealSize);
    b.extra = ticked(kExtra);
}

void CDlgSun::Enable()
{
    auto set = [this](const int* ids, int k, bool on) { GetDlgItem(ids[k])->EnableWindow(on); };
    const bool sun = IsDlgButtonChecked(kSunIds[kDisplay]) == 1;
    const bool sunName = IsDlgButtonChecked(kSunIds[kName]) == 1;
    set(kSunIds, kSurface, sun && !m_bSolarSystem);
    set(kSunIds, kOutline, sun && !m_bSolarSystem);
    set(kSunIds, kRealSize, sun && !m_bSolarSystem);
    set(kSunIds, kName, sun);
    set(kSunIds, kJapanese, sun && sunName);
    set(kSunIds, kEnglish, sun && sunName);
    set(kSunIds, kDate, sun);
    set(kSunIds, kExtra, sun);

    const bool sky = !m_bSolarSystem;
    // The solar-system view switches the whole Moon part off, whatever its display tick says.
    const bool moon = sky && IsDlgButtonChecked(kMoonIds[kDisplay]) == 1;
    const bool moonName = IsDlgButtonChecked(kMoonIds[kName]) == 1;
    GetDlgItem(IDC_MOON_GROUP)->EnableWindow(sky);
    set(kMoonIds, kDisplay, sky);
    // The two language radios are left out of this loop because they also depend on the name tick.
    for (int k : {kSurface, kOutline, kName, kDate, kExtra, kRealSize}) set(kMoonIds, k, moon);
    set(kMoonIds, kJapanese, moon && moonName);
    set(kMoonIds, kEnglish, moon && moonName);
}

BOOL CDlgSun::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // Only these four boxes affect what is enabled. Every command still goes on to the base class,
    // so the message map can deliver the colour button's click.
    if (HIWORD(wParam) == BN_CLICKED &&
        (id == kSunIds[kDisplay] || id == kSunIds[kName] || id == kMoonIds[kDisplay] || id == kMoonIds[kName]))
        Enable();
    return CVelDialog::OnCommand(wParam, lParam);
}

void CDlgSun::OnColor()
{
    CSetColorDialog dialog(m_pCorVel, m_pSubCorVel, "Solar.Sun.Name.Color");
    dialog.DoModal();
}

void CDlgSun::OnOK()
{
    CRegistry::Write(kSunSection, "WindowPos", this);
    Take(m_sun, kSunIds);
    Take(m_moon, kMoonIds);
    auto send = [this](const CString& path, bool on) {
        if (m_pCorVel) m_pCorVel->Doit(path + " = " + (on ? "TRUE" : "FALSE"));
    };
    auto doit = [this](const char* text) {
        if (m_pCorVel) m_pCorVel->Doit(text);
    };
    const CString s = kSun, m = kMoon;
    // With display and outline both ticked, the sky view sends surface FALSE and outline TRUE,
    // while the solar-system view sends surface TRUE and outline FALSE. Without display, both are
    // FALSE in either view.
    const bool surface = m_sun.display && (m_bSolarSystem || !m_sun.outline);
    const bool outline = m_sun.display && !m_bSolarSystem && m_sun.outline;
    send(s + ".surface.visible", surface);
    send(s + ".outline.visible", outline);
    send(s + ".japanesename.visible", m_sun.name && m_sun.language == 0);
    send(s + ".englishname.visible", m_sun.name && m_sun.language == 1);
    send(s + ".date.visible", m_sun.date);
    send(s + ".halo.visible", m_sun.extra);
    doit(m_sun.realSize ? "solar.sun.disk.minimumSize = 0" : "solar.sun.disk.minimumSize = 10");
    // In the solar-system view nothing is sent for the Moon, so the engine keeps its sky settings.
    if (!m_bSolarSystem) {
        send(m + ".surface.visible", m_moon.display && !m_moon.outline);
        send(m + ".outline.visible", m_moon.display && m_moon.outline);
        send(m + ".japanesename.visible", m_moon.name && m_moon.language == 0);
        send(m + ".englishname.visible", m_moon.name && m_moon.language == 1);
        send(m + ".date.visible", m_moon.date);
        send("solar.planet.earth.umbra.outline.visible", m_moon.extra);
        send("solar.planet.earth.penumbra.outline.visible", m_moon.extra);
        doit(m_moon.realSize ? "solar.planet.earth.satellite.moon.disk.minimumSize = 0"
                             : "solar.planet.earth.satellite.moon.disk.minimumSize = 10");
    }
    // Comes last, after all the settings have been sent.
    doit("Show Velar");
    EndDialog(IDOK);
}
