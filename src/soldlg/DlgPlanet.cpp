/*
 * Edits how the planets are displayed, in a grid with one row per body and one column per item,
 * whose control ids come from a single table. ReadEngine loads the members, ShowValues puts them
 * into the buttons, and EnableRow with ApplyPerpendicular greys what does not apply. From then on
 * the buttons hold the state, until OnOK reads it back through TakeValues and sends it to the
 * engine as text commands. Whether the chart shows the solar system is read once at opening, and
 * it decides which columns can be used and which settings are sent.
 */
#include "DlgPlanet.h"

#include <algorithm>

#include "ChartReply.h"
#include "Controls.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Resources.h"
#include "SetColorDialog.h"
#include "DlgVector.h"
#include "ui_13008_DlgPlanet.h"

AFX_DIALOG_TEMPLATE(13008, Dlg13008)

namespace {

constexpr const char* kPlanetSection = "Dialog\\Planet";
constexpr const char* kWords[CDlgPlanet::kBodies] = {"mercury", "venus",   "mars",  "jupiter", "saturn",
                                                     "uranus",  "neptune", "pluto", "earth"};
// Rows are in the order of kWords. A 0 means that the body has no such control; Earth's row has
// three, so code walking the grid must test for it before using an id.
constexpr int kCells[CDlgPlanet::kBodies][CDlgPlanet::kColumns] = {
    {1125, 1135, 1138, 1140, 1142, 1146, 1158, 1166, 1154, 1162},
    {1126, 1136, 1139, 1141, 1143, 1147, 1159, 1167, 1155, 1163},
    {1127, 1137, 1052, 1034, 1144, 1148, 1160, 1168, 1156, 1164},
    {1128, 1057, 1060, 1061, 1058, 1059, 1067, 1068, 1064, 1065},
    {1062, 1066, 1069, 1070, 1145, 1149, 1161, 1169, 1157, 1165},
    {1071, 1075, 1078, 1079, 1076, 1077, 1119, 1090, 1082, 1083},
    {1080, 1084, 1087, 1088, 1085, 1086, 1120, 1124, 1091, 1092},
    {1089, 1093, 1096, 1097, 1094, 1095, 1121, 1129, 1098, 1122},
    {1099, 1102, 1103, 1104, 0, 1106, 0, 0, 1107, 1123},
};
constexpr int IDC_VECTOR = 1153, IDC_PLANET_MULTIPLIER = 1151, IDC_SPIN = 1152, IDC_PLANET_COLOR = 1150;
constexpr int kMultiplierLabels[] = {1151, 1152, 1257, 1258};

// The buttons for all planets: id, column, value (for the language columns: the language chosen).
struct AllButton {
    int id, column, value;
};
// For the language columns the value is the one m_nLanguage uses: 0 Japanese, 1 English.
constexpr AllButton kAllButtons[] = {
    {1220, CDlgPlanet::kDisplay, 1},      {1221, CDlgPlanet::kDisplay, 0},      {1008, CDlgPlanet::kName, 1},
    {1009, CDlgPlanet::kName, 0},         {1014, CDlgPlanet::kJapanese, 0},     {1015, CDlgPlanet::kEnglish, 1},
    {1010, CDlgPlanet::kMagnitude, 1},    {1011, CDlgPlanet::kMagnitude, 0},    {1012, CDlgPlanet::kDate, 1},
    {1013, CDlgPlanet::kDate, 0},         {1020, CDlgPlanet::kSkyOrbit, 1},     {1021, CDlgPlanet::kSkyOrbit, 0},
    {1023, CDlgPlanet::kPerpendicular, 1}, {1024, CDlgPlanet::kPerpendicular, 0}, {1017, CDlgPlanet::kOrbitLine, 1},
    {1019, CDlgPlanet::kOrbitLine, 0},    {1018, CDlgPlanet::kOrbitalPlane, 1}, {1022, CDlgPlanet::kOrbitalPlane, 0},
};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgPlanet, CVelDialog)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN, OnSpin)
    ON_BN_CLICKED(IDC_VECTOR, OnVector)
    ON_BN_CLICKED(IDC_PLANET_COLOR, OnColor)
END_MESSAGE_MAP()

CDlgPlanet::CDlgPlanet(CWnd* parent) : CVelDialog(IDD, parent) {}
CDlgPlanet::CDlgPlanet(CCorVel* engine, CCorVel* engine2, CWnd* parent) : CVelDialog(engine, engine2, IDD, parent) {}

int CDlgPlanet::CellId(int body, int column) { return kCells[body][column]; }

bool CDlgPlanet::Ask(const CString& path) { return AskIsTrueAnyCase(m_pCorVel, "? " + path); }

// Without an engine the command is dropped.
void CDlgPlanet::Send(const CString& path, bool on)
{
    CString text;
    text.Format("%s = %s", path.GetString(), on ? "TRUE" : "FALSE");
    if (m_pCorVel) m_pCorVel->Doit(text);
}

void CDlgPlanet::ReadEngine()
{
    // Only the first 11 characters, the length of the word, are compared, so a longer reply
    // beginning with it counts too.
    m_bSolarSystem = AskChart(m_pCorVel, "? View.Projection").Left(11).CompareNoCase("SolarSystem") == 0;
    for (int b = 0; b < kBodies; ++b) {
        const CString p = CString("solar.planet.") + kWords[b];
        int* f = m_nFlag[b];
        f[kDisplay] = Ask(p + ".visible");
        // The engine has one switch per language, while the dialog has one name tick and a choice
        // of language. English wins if both are on; with both off the name is unticked and the
        // choice falls to Japanese.
        m_nLanguage[b] = Ask(p + ".englishname.visible") ? 1 : 0;
        f[kName] = Ask(p + ".japanesename.visible") || Ask(p + ".englishname.visible");
        if (b != kEarth) f[kMagnitude] = Ask(p + ".magnitude.visible");
        f[kDate] = Ask(p + ".date.visible");
        f[kOrbitLine] = Ask(p + ".orbit.visible");
        f[kOrbitalPlane] = Ask(p + ".orbitalPlane.visible");
        if (b != kEarth) {
            f[kPerpendicular] = Ask(p + ".Orbit.Perpendicular.visible");
            f[kSkyOrbit] = Ask(p + ".orbit.InTheSky.Visible");
        }
    }
    m_nMultiplier = AskInt(m_pCorVel, "? solar.planet.disk.multiplier");
}

// The steps build on each other: the engine is read before ShowValues fills the buttons, and the
// rows are enabled after that because EnableRow looks at the ticks.
BOOL CDlgPlanet::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    int n = 0;
    // The counter runs on into the next loop: 18 buttons for all planets and 2 more, so m_buttons
    // needs room for 20.
    for (const AllButton& b : kAllButtons) m_buttons[n++].Attach(b.id, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
    for (int id : {IDC_VECTOR, IDC_PLANET_COLOR})
        m_buttons[n++].Attach(id, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
    m_editMultiplier.Attach(IDC_PLANET_MULTIPLIER, this);

    ReadEngine();
    CRegistry::Read(kPlanetSection, "WindowPos", this);
    for (int c = 0; c < kColumns; ++c)
        for (int b = 0; b < kBodies; ++b)
            if (kCells[b][c]) m_focus[c][b].SubclassDlgItem(kCells[b][c], this);

    ShowValues();
    for (int b = 0; b < kBodies; ++b) EnableRow(b);
    // Orbit line and orbital plane belong to the solar system view, the orbit in the sky to the
    // other views; their buttons follow the same split as the cells in EnableRow.
    for (int id : {1017, 1019, 1018, 1022, 1262, 1264}) GetDlgItem(id)->EnableWindow(m_bSolarSystem);
    for (int id : {1020, 1021, 1263}) GetDlgItem(id)->EnableWindow(!m_bSolarSystem);
    for (int b = 0; b < kEarth; ++b) ApplyPerpendicular(b);
    for (int id : {1010, 1011, 1261}) GetDlgItem(id)->EnableWindow(TRUE);
    for (int id : kMultiplierLabels) GetDlgItem(id)->EnableWindow(!m_bSolarSystem);

    static_cast<CEdit*>(GetDlgItem(IDC_PLANET_MULTIPLIER))->LimitText(3);
    CSpinButtonCtrl* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SPIN));
    spin->SetRange32(m_nMultiplierMin, m_nMultiplierMax);
    spin->SetPos32(m_nMultiplier);
    SetDlgItemInt(IDC_PLANET_MULTIPLIER, static_cast<UINT>(m_nMultiplier), TRUE);

    GetDlgItem(IDC_VECTOR)->EnableWindow(!m_bSolarSystem);
    // Mercury's vector settings stand for those of the planets in general, since OnOK writes them
    // back without naming a body. The lower bound of 1 replaces a reply of 0 or less.
    if (!m_bSolarSystem) {
        m_nVectorVisible = AskIsTrue(m_pCorVel, "? solar.planet.mercury.vector.visible");
        m_nVectorSpan = std::max(1, AskInt(m_pCorVel, "? solar.planet.mercury.vector.span"));
        m_nVectorMultiplier = std::max(1, AskInt(m_pCorVel, "? solar.planet.mercury.vector.multiplier"));
    }
    return TRUE;
}

// The two language cells show one value, m_nLanguage, from opposite sides, so exactly one of them
// is ticked. Other flags are reduced to 0 or 1 before they reach the button.
void CDlgPlanet::ShowValues()
{
    for (int b = 0; b < kBodies; ++b)
        for (int c = 0; c < kColumns; ++c) {
            const int id = kCells[b][c];
            if (!id) continue;
            const int check = c == kJapanese ? m_nLanguage[b] == 0 : c == kEnglish ? m_nLanguage[b] == 1 : m_nFlag[b][c];
            CheckDlgButton(id, check ? 1 : 0);
        }
}

// Greyed buttons are read as well, so a tick hidden by an unticked display keeps its value and is
// sent with the rest. For the language the English button alone is enough.
void CDlgPlanet::TakeValues()
{
    for (int b = 0; b < kBodies; ++b) {
        for (int c = 0; c < kColumns; ++c)
            if (kCells[b][c] && c != kJapanese && c != kEnglish) m_nFlag[b][c] = IsDlgButtonChecked(kCells[b][c]) ? 1 : 0;
        m_nLanguage[b] = IsDlgButtonChecked(kCells[b][kEnglish]) ? 1 : 0;
    }
}

// Works from the ticks in the dialog, not from the members. Earth's row is usable in the solar
// system view only. Example: Mercury in another view, displayed but with its name unticked, has
// name, magnitude, date and sky orbit enabled, while both languages, orbit line and orbital plane
// are grey.
void CDlgPlanet::EnableRow(int b)
{
    const bool rowOn = b != kEarth || m_bSolarSystem;
    const bool display = IsDlgButtonChecked(kCells[b][kDisplay]) == 1;
    const bool name = IsDlgButtonChecked(kCells[b][kName]) == 1;
    auto enable = [&](int column, bool on) {
        if (kCells[b][column]) GetDlgItem(kCells[b][column])->EnableWindow(rowOn && on);
    };
    enable(kDisplay, true);
    enable(kName, display);
    enable(kJapanese, display && name);
    enable(kEnglish, display && name);
    enable(kMagnitude, display);
    enable(kDate, display);
    enable(kOrbitLine, display && m_bSolarSystem);
    enable(kOrbitalPlane, display && m_bSolarSystem);
    enable(kSkyOrbit, display && !m_bSolarSystem);
    enable(kPerpendicular, display);
    // This comes last because it reads the enabled state the lines above have just set for the two
    // orbit cells.
    ApplyPerpendicular(b);
}

// Perpendiculars need an orbit to stand on, so the cell is enabled when the body is displayed and
// one of its orbits is drawn.
void CDlgPlanet::ApplyPerpendicular(int b)
{
    const int perp = kCells[b][kPerpendicular];
    if (!perp) return;
    auto onAndTicked = [&](int column) {
        CWnd* w = GetDlgItem(kCells[b][column]);
        // A greyed button keeps its tick, so the tick alone could come from the orbit of the other
        // view; the button must be enabled too.
        return w->IsWindowEnabled() && IsDlgButtonChecked(kCells[b][column]) == 1;
    };
    const bool display = IsDlgButtonChecked(kCells[b][kDisplay]) == 1;
    GetDlgItem(perp)->EnableWindow(display && (onAndTicked(kSkyOrbit) || onAndTicked(kOrbitLine)));
}

// Sets one column for each body that has the cell and returns false if the id is not one of these
// buttons. Setting a check from code sends no click message, so the dependent cells are brought up
// to date here.
bool CDlgPlanet::AllPlanetsButton(int id)
{
    for (const AllButton& a : kAllButtons) {
        if (a.id != id) continue;
        for (int b = 0; b < kBodies; ++b) {
            if (a.column == kJapanese || a.column == kEnglish) {
                CheckDlgButton(kCells[b][kJapanese], a.value == 0);
                CheckDlgButton(kCells[b][kEnglish], a.value == 1);
                continue;
            }
            const int cell = kCells[b][a.column];
            if (!cell) continue;
            // Greyed perpendicular cells keep their tick; cells of other columns are set even when
            // greyed.
            if (a.column == kPerpendicular && !GetDlgItem(cell)->IsWindowEnabled()) continue;
            CheckDlgButton(cell, a.value);
        }
        if (a.column == kDisplay || a.column == kName || a.column == kDate)
            for (int b = 0; b < kBodies; ++b) EnableRow(b);
        if (a.column == kOrbitLine || a.column == kSkyOrbit)
            for (int b = 0; b < kEarth; ++b) ApplyPerpendicular(b);
        return true;
    }
    return false;
}

// Clicks in the grid are caught here by looking the id up in the table, which spares a message map
// entry per cell. They still go on to the base class, while a button for all planets ends here.
BOOL CDlgPlanet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (AllPlanetsButton(id)) return TRUE;
        for (int b = 0; b < kBodies; ++b) {
            if (id == kCells[b][kDisplay] || id == kCells[b][kName]) EnableRow(b);
            if (id == kCells[b][kSkyOrbit] || id == kCells[b][kOrbitLine]) ApplyPerpendicular(b);
        }
    }
    return CVelDialog::OnCommand(wParam, lParam);
}

// Starts from the number in the edit field, so a typed value counts, and takes only the direction
// from the spin button. A typed number outside the range is brought to the nearest limit. The
// result of 1 refuses the spin control's own change of position.
void CDlgPlanet::OnSpin(NMHDR* header, LRESULT* result)
{
    int value = static_cast<int>(GetDlgItemInt(IDC_PLANET_MULTIPLIER, nullptr, TRUE));
    value += reinterpret_cast<NMUPDOWN*>(header)->iDelta > 0 ? 1 : -1;
    value = std::clamp(value, m_nMultiplierMin, m_nMultiplierMax);
    SetDlgItemInt(IDC_PLANET_MULTIPLIER, static_cast<UINT>(value), TRUE);
    *result = 1;
}

// The values go into the vector dialog and come back on OK alone. They wait in the members and
// reach the engine with this dialog's own OK.
void CDlgPlanet::OnVector()
{
    CDlgVector dialog(m_pCorVel, m_pSubCorVel);
    dialog.m_strKind = "PLANET";
    dialog.m_nVisible = m_nVectorVisible;
    dialog.m_nSpan = m_nVectorSpan;
    dialog.m_nMultiplier = m_nVectorMultiplier;
    if (dialog.DoModal() != IDOK) return;
    m_nVectorVisible = dialog.m_nVisible;
    m_nVectorSpan = dialog.m_nSpan;
    m_nVectorMultiplier = dialog.m_nMultiplier;
}

void CDlgPlanet::OnColor()
{
    CSetColorDialog dialog(m_pCorVel, m_pSubCorVel, "Solar.Planet.Name.Color");
    dialog.DoModal();
}

// The multiplier is checked before anything is stored or sent, so a bad value leaves the dialog
// open and the engine as it was. The check runs in the solar system view too, though the field is
// greyed there and the value is not sent.
void CDlgPlanet::OnOK()
{
    CString text;
    GetDlgItemText(IDC_PLANET_MULTIPLIER, text);
    const int multiplier = ReplyInt(text);
    if (multiplier < m_nMultiplierMin || multiplier > m_nMultiplierMax) {
        text.Format(AfxLoadString(13526), m_nMultiplierMin, m_nMultiplierMax);
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        return;
    }
    m_nMultiplier = multiplier;
    CRegistry::Write(kPlanetSection, "WindowPos", this);
    TakeValues();
    for (int b = 0; b < kBodies; ++b) {
        // Earth is the last body, so leaving the loop here skips nothing else.
        if (b == kEarth && !m_bSolarSystem) break;
        const CString p = CString("solar.planet.") + kWords[b];
        const int* f = m_nFlag[b];
        Send(p + ".visible", f[kDisplay]);
        // At most one language is switched on: with the name ticked and language 1, Japanese is
        // sent as FALSE and English as TRUE; without the name both are FALSE.
        Send(p + ".japanesename.visible", f[kName] && m_nLanguage[b] == 0);
        Send(p + ".englishname.visible", f[kName] && m_nLanguage[b] == 1);
        Send(p + ".date.visible", f[kDate]);
        if (b == kEarth) {
            Send(p + ".orbit.visible", f[kOrbitLine]);
            Send(p + ".orbitalPlane.visible", f[kOrbitalPlane]);
            break;
        }
        Send(p + ".magnitude.visible", f[kMagnitude]);
        // Only the orbit settings of the present view are sent; those of the other view stay in
        // the engine as they are.
        if (m_bSolarSystem) {
            Send(p + ".orbit.visible", f[kOrbitLine]);
            Send(p + ".orbitalPlane.visible", f[kOrbitalPlane]);
            // The ecliptic plane has no cell of its own and follows the orbital plane.
            Send(p + ".EclipticPlane.visible", f[kOrbitalPlane]);
        } else {
            Send(p + ".orbit.InTheSky.Visible", f[kSkyOrbit]);
        }
        Send(p + ".Orbit.Perpendicular.visible", f[kPerpendicular]);
    }
    // These apply outside the solar system view, where their controls were enabled, and are sent
    // once for the planets together.
    if (!m_bSolarSystem && m_pCorVel) {
        text.Format("solar.planet.disk.multiplier = %d", m_nMultiplier);
        m_pCorVel->Doit(text);
        Send("solar.planet.vector.visible", m_nVectorVisible);
        text.Format("solar.planet.vector.span = %d", m_nVectorSpan);
        m_pCorVel->Doit(text);
        text.Format("solar.planet.vector.multiplier = %d", m_nVectorMultiplier);
        m_pCorVel->Doit(text);
    }
    // Sent once, after the last setting, so that it finds them all in place.
    if (m_pCorVel) m_pCorVel->Doit("Show Velar");
    EndDialog(IDOK);
}
