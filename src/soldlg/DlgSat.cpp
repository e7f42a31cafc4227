/*
 * Fills a check list with one row per moon from the engine's answers, and on OK sends the ticks
 * and label choices back as "path = TRUE" or "path = FALSE" commands. The moon table ties the two
 * directions together, since list rows, string ids and engine paths all follow its order. The
 * engine holds name, language and number for each moon, while the dialog has one setting for all
 * of them: opening condenses them into one, and OK spreads that one over the ticked moons.
 */
#include "DlgSat.h"

#include "ChartReply.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "Registry.h"
#include "Resources.h"
#include "SetColorDialog.h"
#include "ui_13009_DlgSat.h"

AFX_DIALOG_TEMPLATE(13009, Dlg13009)

namespace {

constexpr const char* kSatSection = "Dialog\\JoviSat";
constexpr int IDC_LIST = 11004, IDC_NAME = 1167, IDC_JAPANESE = 1222, IDC_ENGLISH = 1223, IDC_NUMBER = 1169;
constexpr int IDC_SAT_COLOR = 1173;

struct Moon {
    const char* path;
    const char* planet;
};
// The order is fixed by the strings: entry i is labelled with string kFirstText + i, so Io at
// index 2 takes 13529. A new moon needs its string at the matching place and a new kMoons.
constexpr Moon kMoonTable[CDlgSat::kMoons] = {
    {"solar.planet.mars.satellite.phobos", "solar.planet.mars"},
    {"solar.planet.mars.satellite.deimos", "solar.planet.mars"},
    {"solar.planet.jupiter.satellite.io", "solar.planet.jupiter"},
    {"solar.planet.jupiter.satellite.europa", "solar.planet.jupiter"},
    {"solar.planet.jupiter.satellite.ganymede", "solar.planet.jupiter"},
    {"solar.planet.jupiter.satellite.callisto", "solar.planet.jupiter"},
    {"solar.planet.jupiter.satellite.amalthea", "solar.planet.jupiter"},
    {"solar.planet.saturn.satellite.mimas", "solar.planet.saturn"},
    {"solar.planet.saturn.satellite.enceladus", "solar.planet.saturn"},
    {"solar.planet.saturn.satellite.tethys", "solar.planet.saturn"},
    {"solar.planet.saturn.satellite.dione", "solar.planet.saturn"},
    {"solar.planet.saturn.satellite.rhea", "solar.planet.saturn"},
    {"solar.planet.saturn.satellite.titan", "solar.planet.saturn"},
    {"solar.planet.saturn.satellite.hyperion", "solar.planet.saturn"},
    {"solar.planet.saturn.satellite.iapetus", "solar.planet.saturn"},
    {"solar.planet.uranus.satellite.ariel", "solar.planet.uranus"},
    {"solar.planet.uranus.satellite.umbriel", "solar.planet.uranus"},
    {"solar.planet.uranus.satellite.titania", "solar.planet.uranus"},
    {"solar.planet.uranus.satellite.oberon", "solar.planet.uranus"},
    {"solar.planet.uranus.satellite.miranda", "solar.planet.uranus"},
    {"solar.planet.neptune.satellite.triton", "solar.planet.neptune"},
    {"solar.planet.neptune.satellite.nereid", "solar.planet.neptune"},
    {"solar.planet.pluto.satellite.charon", "solar.planet.pluto"},
};
constexpr int kFirstText = 13527;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSat, CVelDialog)
    ON_BN_CLICKED(IDC_NAME, OnName)
    ON_BN_CLICKED(IDC_SAT_COLOR, OnColor)
END_MESSAGE_MAP()

CDlgSat::CDlgSat(CWnd* parent) : CVelDialog(IDD, parent) {}
CDlgSat::CDlgSat(CCorVel* engine, CCorVel* engine2, CWnd* parent) : CVelDialog(engine, engine2, IDD, parent) {}

// The index is not checked and must lie in 0 to kMoons - 1.
const char* CDlgSat::MoonPath(int index) { return kMoonTable[index].path; }

BOOL CDlgSat::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    m_list.Attach(IDC_LIST, this);
    m_group.Attach(1263, this);
    m_btnColor.Attach(IDC_SAT_COLOR, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
    CRegistry::Read(kSatSection, "WindowPos", this);

    for (int i = 0; i < kMoons; ++i) {
        const int at = m_list.AddString(AfxLoadString(kFirstText + i));
        // The tick goes to the row AddString reports, but OnOK reads row i for moon i, so the list
        // has to keep the order of insertion.
        m_list.SetCheck(at, AskIsTrueAnyCase(m_pCorVel, CString("? ") + kMoonTable[i].path + ".visible") ? 1 : 0);
        m_list.Enable(at, AskIsTrueAnyCase(m_pCorVel, CString("? ") + kMoonTable[i].planet + ".visible"));
    }
    m_nName = 0;
    m_nLanguage = 0;
    // The first moon in table order that shows a name decides for all, and Japanese wins if it
    // shows both. With Phobos unnamed and Deimos in English the result is name 1, language 1; with
    // no names at all, the Japanese radio is preselected.
    for (const Moon& m : kMoonTable) {
        const bool japanese = AskIsTrueAnyCase(m_pCorVel, CString("? ") + m.path + ".japanesename.visible");
        const bool english = AskIsTrueAnyCase(m_pCorVel, CString("? ") + m.path + ".englishname.visible");
        if (japanese || english) {
            m_nName = 1;
            m_nLanguage = japanese ? 0 : 1;
            break;
        }
    }
    m_nNumber = 0;
    // One numbered moon is enough to tick the box.
    for (const Moon& m : kMoonTable)
        if (AskIsTrueAnyCase(m_pCorVel, CString("? ") + m.path + ".number.visible")) {
            m_nNumber = 1;
            break;
        }
    CheckDlgButton(IDC_NAME, m_nName);
    CheckDlgButton(IDC_JAPANESE, m_nLanguage == 0);
    CheckDlgButton(IDC_ENGLISH, m_nLanguage == 1);
    CheckDlgButton(IDC_NUMBER, m_nNumber);
    // Has to follow the CheckDlgButton calls, because it reads the name box to enable the language
    // radios.
    OnName();
    return TRUE;
}

void CDlgSat::OnName()
{
    const BOOL on = IsDlgButtonChecked(IDC_NAME) == 1;
    GetDlgItem(IDC_JAPANESE)->EnableWindow(on);
    GetDlgItem(IDC_ENGLISH)->EnableWindow(on);
}

void CDlgSat::OnColor()
{
    CSetColorDialog dialog(m_pCorVel, m_pSubCorVel, "Solar.Planet.Satellite.Name.Color");
    dialog.DoModal();
}

void CDlgSat::OnOK()
{
    m_nName = IsDlgButtonChecked(IDC_NAME) == 1;
    m_nLanguage = IsDlgButtonChecked(IDC_ENGLISH) == 1 ? 1 : 0;
    m_nNumber = IsDlgButtonChecked(IDC_NUMBER) == 1;
    auto send = [this](const CString& path, bool on) {
        if (m_pCorVel) m_pCorVel->Doit(path + " = " + (on ? "TRUE" : "FALSE"));
    };
    for (int i = 0; i < kMoons; ++i) {
        const CString p = kMoonTable[i].path;
        const bool ticked = m_list.GetCheck(i) == 1;
        send(p + ".visible", ticked);
        // A hidden moon gets only its visible switch; its label settings in the engine stay as
        // they were.
        if (!ticked) continue;
        // At most one language is on: with names ticked and English chosen, the first line sends
        // FALSE and the second TRUE; with names off, both send FALSE.
        send(p + ".japanesename.visible", m_nName && m_nLanguage == 0);
        send(p + ".englishname.visible", m_nName && m_nLanguage == 1);
        send(p + ".number.visible", m_nNumber);
    }
    if (m_pCorVel) m_pCorVel->Doit("Show Velar");
    CRegistry::Write(kSatSection, "WindowPos", this);
    EndDialog(IDOK);
}
