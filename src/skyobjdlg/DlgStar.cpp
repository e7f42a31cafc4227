/*
 * Loads the star settings from the chart by query strings, shows them, and on OK sends them back
 * as commands. OnInitDialog fills the members and DoDataExchange moves them to the controls. While
 * the dialog is open, the handlers work on the controls themselves: they grey what does not apply
 * and keep the magnitude bound m_nHighCount in step with the chosen star data. The enabled state
 * also carries meaning, since ApplyGscRule and OnOK read it, so ApplyDataRule has to run before
 * ApplyGscRule. OnOK makes all its checks before the first command goes out.
 */
#include "DlgStar.h"

#include <algorithm>
#include <cmath>

#include "ChartReply.h"
#include "ChartSettings.h"
#include "Controls.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "SetColorDialog.h"
#include "ui_12011_DlgStar.h"

AFX_DIALOG_TEMPLATE(12011, Dlg12011)

namespace {
constexpr const char* kStarSection = "Dialog\\Star";
constexpr int IDC_VISIBLE = 1025, IDC_LINKED = 1026, IDC_FIXED = 1027;
constexpr int IDC_AUTO_MIN = 1028, IDC_FIXED_MAX = 1032, IDC_FIXED_MIN = 1030, IDC_SIZE = 10018;
constexpr int IDC_SIZE_SPIN = 1229, IDC_MAG_RESET = 1227, IDC_SIZE_RESET = 1230, IDC_FONT = 1231;
constexpr int IDC_PROPER_NAME = 1012, IDC_JAPANESE = 1013, IDC_ENGLISH = 1014, IDC_LABEL_LIMIT = 1020;
constexpr int IDC_LABEL_MAG = 1021, IDC_PROPER_MOTION = 10005, IDC_PM_MAG = 1039;
constexpr int IDC_STANDARD = 1047, IDC_EXTENDED = 1049, IDC_AUTOMATIC = 1022;
constexpr int IDC_GSC = 10004, IDC_TYCHO2 = 10003, IDC_TYCHO = 10002;
// The position in each list is the Data or Ext value. The ids do not ascend with it (GSC-ACT is
// 10004 but index 0), so an index cannot be found by subtracting ids. They are macros because the
// helpers take a braced list.
#define DATA_RADIOS {IDC_STANDARD, IDC_EXTENDED, IDC_AUTOMATIC}
#define EXT_RADIOS {IDC_GSC, IDC_TYCHO2, IDC_TYCHO}
constexpr int kExtIds[] = EXT_RADIOS;
constexpr int kGscBoxes[] = {1034, 1035, 1036, 1037, 1038};
// Runs parallel to kGscBoxes and m_nGsc: entry i of all three is the same kind of entry, so
// reorder them together.
constexpr const char* kGscPaths[] = {"Star.Catalog.Gsc.Star.Visible", "Star.Catalog.Gsc.Galaxy.Visible",
                                     "Star.Catalog.Gsc.Blend.Visible", "Star.Catalog.Gsc.NonStar.Visible",
                                     "Star.Catalog.Gsc.Artifact.Visible"};
constexpr const char* kExtNames[] = {"GSCACT", "TYCHO2", "TYCHO"};
// By row: standard, GSC-ACT, Tycho-2, Tycho (tenths).
constexpr int kStepperHigh[] = {80, 172, 153, 152};
// Differs from the steppers' row only for standard data: the steppers are given 8.0 as their
// bound, but OK accepts a typed 12.0, as its limit there is 17.0.
constexpr int kOkHigh[] = {170, 172, 153, 152};
constexpr double kDefaultFaintest[] = {8.0, 17.2, 15.3, 15.2};
// Every control but the stars box, OK, Cancel and Help.
constexpr int kAllControls[] = {1242, 1026, 1027, 1028, 1029, 1227, 1243, 1032, 1033, 1244, 1030, 1031, 1245,
                                1246, 10018, 1229, 1230, 1247, 1012, 1013, 1014, 1015, 1016, 1017, 1019, 1020,
                                1021, 1232, 1248, 1231, 10022, 10005, 1039, 1040, 1249, 1241, 10021, 1047, 1049,
                                1022, 10020, 10004, 10003, 10002, 1024, 1034, 1035, 1036, 1037, 1038, 10009,
                                10007, 10008, 10010, 10011, 10012, 10013, 10015, 10016, 10014, 10017, 10019};
// The magnitude edits that ClampMagnitudes keeps within the bound. The size edit is left out
// because it has its own range, 0.1 to 10.0, in OnDeltapos.
constexpr int kMagEdits[] = {IDC_AUTO_MIN, IDC_FIXED_MIN, IDC_FIXED_MAX, IDC_LABEL_MAG, IDC_PM_MAG};

void NoIconBox(const char* text) { AfxMessageBox(text, MB_OK); }
}  // namespace

// The notify range 1029 to 1232 is wider than the steppers in it; OnDeltapos picks them out by id
// and ignores the rest.
BEGIN_MESSAGE_MAP(CDlgStar, CVelDialog)
    ON_BN_CLICKED(IDC_VISIBLE, OnVisible)
    ON_BN_CLICKED(IDC_LINKED, OnMagMode)
    ON_BN_CLICKED(IDC_FIXED, OnMagMode)
    ON_BN_CLICKED(IDC_PROPER_NAME, OnDependents)
    ON_BN_CLICKED(IDC_LABEL_LIMIT, OnDependents)
    ON_BN_CLICKED(IDC_PROPER_MOTION, OnDependents)
    ON_BN_CLICKED(10007, OnDependents)
    ON_BN_CLICKED(10011, OnDependents)
    ON_BN_CLICKED(10015, OnDependents)
    ON_BN_CLICKED(10017, OnDependents)
    ON_BN_CLICKED(IDC_STANDARD, OnStandard)
    ON_BN_CLICKED(IDC_EXTENDED, OnExtended)
    ON_BN_CLICKED(IDC_AUTOMATIC, OnAutomatic)
    ON_COMMAND_RANGE(IDC_TYCHO, IDC_GSC, OnExtRadio)
    ON_BN_CLICKED(IDC_MAG_RESET, OnMagReset)
    ON_BN_CLICKED(IDC_SIZE_RESET, OnSizeReset)
    ON_BN_CLICKED(IDC_FONT, OnFont)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, 1029, 1232, OnDeltapos)
END_MESSAGE_MAP()

CDlgStar::CDlgStar(CWnd* parent) : CVelDialog(IDD, parent) {}

CDlgStar::CDlgStar(CCorVel* fullChart, CCorVel* subChart, CWnd* parent)
    : CVelDialog(fullChart, subChart, IDD, parent)
{
}

// Whole names are compared, so TYCHO2 is not taken for TYCHO. Hipparcos gives -1, which lets
// OnInitDialog tell an extended catalogue from the standard one.
int CDlgStar::ExtFromName(const CString& name)
{
    if (name.CompareNoCase("GSCACT") == 0 || name.CompareNoCase("GSC-ACT") == 0) return kGscAct;
    if (name.CompareNoCase("TYCHO2") == 0 || name.CompareNoCase("TYCHO-2") == 0) return kTycho2;
    if (name.CompareNoCase("TYCHO") == 0) return kTycho;
    return -1;
}

BOOL CDlgStar::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    m_themes.Groups(this, {1241, 1242, 1246, 1247, 1024, 10009, 10010, 10013, 10014, 10022});
    m_themes.Edits(this, {1028, 1032, 1030, 10018, 1021, 1039});
    m_themes.Buttons(this, {IDC_MAG_RESET, IDC_SIZE_RESET, IDC_FONT});
    AttachControls();
    ChartSettingsRestorePlacement(this, kStarSection);
    for (int id : {1028, 1032, 1030, 10018, 1021, 1039}) static_cast<CEdit*>(GetDlgItem(id))->LimitText(5);
    for (int id : {1029, 1031, 1033, 1229, 1232, 1040}) PrepareTenthsStepper(this, id);

    m_nVisible = AskIsTrue(m_pCorVel, "? Star.Visible");
    m_nProperMotion = AskIsTrue(m_pCorVel, "? Star.ProperMotion");
    m_dProperMotionMag = AskNumber(m_pCorVel, "? Star.ProperMotion.MagnitudeLimit.Minimum");
    m_nMagMode = AskIsTrue(m_pCorVel, "? Star.AutoMagnitudeLimit") ? 0 : 1;
    m_dAutoMin = AskNumber(m_pCorVel, "? Star.AutoMagnitudeLimit.Minimum");
    m_dFixedMax = AskNumber(m_pCorVel, "? Star.FixedMagnitudeLimit.Maximum");
    m_dFixedMin = AskNumber(m_pCorVel, "? Star.FixedMagnitudeLimit.Minimum");
    m_dSize = AskNumber(m_pCorVel, "? Star.Brightness");
    m_nSizeCount = TenthsCount(m_dSize);
    // One box stands for both languages. If the chart shows both, Japanese is chosen, and OK then
    // sends TRUE for that one only.
    m_nProperName = AskIsTrue(m_pCorVel, "? Star.JapaneseName.Visible") ||
                    AskIsTrue(m_pCorVel, "? Star.EnglishName.Visible");
    m_nLanguage = 0;
    if (m_nProperName) m_nLanguage = AskIsTrue(m_pCorVel, "? Star.JapaneseName.Visible") ? 0 : 1;
    m_nBayer = AskIsTrue(m_pCorVel, "? Star.BayerLetter.Visible");
    m_nFlamsteed = AskIsTrue(m_pCorVel, "? Star.FlamsteedNumber.Visible");
    m_nVariable = AskIsTrue(m_pCorVel, "? Star.VariableName.Visible");
    m_nMagnitude = AskIsTrue(m_pCorVel, "? Star.Magnitude.Visible");
    // The dialog has one limit for all labels and reads it from the Japanese names; OnOK writes it
    // to six label kinds.
    m_nLabelLimit = AskIsTrue(m_pCorVel, "? Star.JapaneseName.MagnitudeLimit");
    m_dLabelMag = AskNumber(m_pCorVel, "? Star.JapaneseName.MagnitudeLimit.Minimum");

    const CString catalog = AskChart(m_pCorVel, "? Star.Catalog");
    const CString switching = AskChart(m_pCorVel, "? Star.Catalog.Switch");
    const CString switchCatalog = AskChart(m_pCorVel, "? Star.Catalog.Switch.Catalog");
    m_nData = -1;
    m_nExt = -1;
    // Switching has to be tested first: in automatic mode the catalogue is set to Hipparcos too,
    // so testing the name first would show automatic as standard.
    if (ReplyIsTrue(switching)) {
        m_nData = kAutomatic;
        m_nExt = ExtFromName(switchCatalog);
    } else if (catalog.CompareNoCase("Hipparcos") == 0) {
        m_nData = kStandard;
        // The extended catalogue is remembered with standard data as well. Its radio button shows
        // checked but greyed, ready for a change to extended or automatic.
        m_nExt = ExtFromName(switchCatalog);
    } else if (ExtFromName(catalog) >= 0) {
        m_nData = kExtended;
        m_nExt = ExtFromName(catalog);
    }
    m_nExtAtOpen = m_nExt;
    for (int i = 0; i < 5; ++i) m_nGsc[i] = AskIsTrue(m_pCorVel, CString("? ") + kGscPaths[i]);
    m_nSuperNova = AskIsTrue(m_pCorVel, "? SuperNova.Visible");
    m_nSuperNovaName = AskIsTrue(m_pCorVel, "? SuperNova.Name.Visible");
    m_nNova = AskIsTrue(m_pCorVel, "? Nova.Visible");
    m_nNovaName = AskIsTrue(m_pCorVel, "? Nova.Name.Visible");
    m_nNearby = AskIsTrue(m_pCorVel, "? NearbyStars.Visible");
    m_nNearbyName = AskIsTrue(m_pCorVel, "? NearbyStars.Name.Visible");
    m_nJapaneseStar = AskIsTrue(m_pCorVel, "? JapaneseStarNames.Visible");
    m_nJapaneseStarName = AskIsTrue(m_pCorVel, "? JapaneseStarNames.Name.Visible");

    // The controls must be filled before OnVisible, because the enabling rules read check marks
    // from the controls, not from the members.
    UpdateData(FALSE);
    OnVisible();
    // The bound is set here rather than through SetBound, which would also raise a linked faintest
    // magnitude to the default and so alter the chart's own value on opening. With Tycho-2
    // checked, CheckedExt() is 1, the table index 2 and the bound 153, or 15.3.
    if (IsChecked(this, IDC_STANDARD))
        m_nHighCount = kStepperHigh[0];
    else if (CheckedExt() >= 0)
        m_nHighCount = kStepperHigh[1 + CheckedExt()];
    else {
        NoIconBox("CDlgStar::OnInitDialog(): Cannot set magnitude limit.");
        return TRUE;
    }
    ClampMagnitudes();
    return TRUE;
}

void CDlgStar::DoDataExchange(CDataExchange* pDX)
{
    CVelDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_VISIBLE, m_nVisible);
    DDX_Radio(pDX, IDC_LINKED, m_nMagMode);
    DDX_TextFormat(pDX, IDC_AUTO_MIN, m_dAutoMin, "%.1f");
    DDX_TextFormat(pDX, IDC_FIXED_MAX, m_dFixedMax, "%.1f");
    DDX_TextFormat(pDX, IDC_FIXED_MIN, m_dFixedMin, "%.1f");
    DDX_TextFormat(pDX, IDC_SIZE, m_dSize, "%.1f");
    DDX_Check(pDX, IDC_PROPER_NAME, m_nProperName);
    DDX_Radio(pDX, IDC_JAPANESE, m_nLanguage);
    DDX_Check(pDX, 1015, m_nBayer);
    DDX_Check(pDX, 1016, m_nFlamsteed);
    DDX_Check(pDX, 1017, m_nVariable);
    DDX_Check(pDX, 1019, m_nMagnitude);
    DDX_Check(pDX, IDC_LABEL_LIMIT, m_nLabelLimit);
    DDX_TextFormat(pDX, IDC_LABEL_MAG, m_dLabelMag, "%.1f");
    DDX_Check(pDX, IDC_PROPER_MOTION, m_nProperMotion);
    DDX_TextFormat(pDX, IDC_PM_MAG, m_dProperMotionMag, "%.1f");
    // These two groups go through the ordered lists instead of DDX_Radio, since their ids do not
    // follow the index order. An index of -1 leaves the whole group unchecked.
    if (pDX->m_bSaveAndValidate) {
        m_nData = RadioIndex(this, DATA_RADIOS);
        m_nExt = RadioIndex(this, EXT_RADIOS);
    } else {
        SetRadioIndex(this, DATA_RADIOS, m_nData);
        SetRadioIndex(this, EXT_RADIOS, m_nExt);
    }
    for (int i = 0; i < 5; ++i) DDX_Check(pDX, kGscBoxes[i], m_nGsc[i]);
    DDX_Check(pDX, 10007, m_nSuperNova);
    DDX_Check(pDX, 10008, m_nSuperNovaName);
    DDX_Check(pDX, 10011, m_nNova);
    DDX_Check(pDX, 10012, m_nNovaName);
    DDX_Check(pDX, 10015, m_nNearby);
    DDX_Check(pDX, 10016, m_nNearbyName);
    DDX_Check(pDX, 10017, m_nJapaneseStar);
    DDX_Check(pDX, 10019, m_nJapaneseStarName);
}

int CDlgStar::CheckedExt() { return RadioIndex(this, EXT_RADIOS); }

// The smaller of the table's value and the chart's own default wins. For GSC-ACT, a chart default
// of 16.0 gives 16.0, while 20.0 gives 17.2. Row -1, the standard data, is table entry 0.
double CDlgStar::DefaultFaintest(int row)
{
    const double engine = AskNumber(m_pCorVel, "? Star.AutoMagnitudeLimit.Minimum.Default");
    return std::min(kDefaultFaintest[row + 1], engine);
}

// Hidden stars grey everything in kAllControls. Otherwise the items without a further condition
// are enabled first, and the four rules below settle those that depend on another control. A new
// control needs a place in kAllControls and either in this list or in one of the rules.
void CDlgStar::OnVisible()
{
    if (!IsChecked(this, IDC_VISIBLE)) {
        for (int id : kAllControls) EnableItems(this, {id}, false);
        return;
    }
    for (int id : {1242, 1026, 1027, 1246, 10018, 1229, 1230, 1247, 1012, 1015, 1016, 1017, 1019, 1020, 1231,
                   10022, 10005, 1241, 10021, 1047, 1049, 1022, 10009, 10007, 10010, 10011, 10013, 10015, 10014,
                   10017})
        EnableItems(this, {id}, true);
    OnMagMode();
    OnDependents();
    ApplyDataRule();
    ApplyGscRule();
}

void CDlgStar::OnMagMode()
{
    const bool linked = IsChecked(this, IDC_LINKED);
    EnableItems(this, {1028, 1029, 1227, 1243}, linked);
    EnableItems(this, {1030, 1031, 1032, 1033, 1244, 1245}, !linked);
}

void CDlgStar::OnDependents()
{
    EnableItems(this, {1013, 1014}, IsChecked(this, IDC_PROPER_NAME));
    EnableItems(this, {1021, 1232, 1248}, IsChecked(this, IDC_LABEL_LIMIT));
    EnableItems(this, {1039, 1040, 1249}, IsChecked(this, IDC_PROPER_MOTION));
    EnableItems(this, {10008}, IsChecked(this, 10007));
    EnableItems(this, {10012}, IsChecked(this, 10011));
    EnableItems(this, {10016}, IsChecked(this, 10015));
    EnableItems(this, {10019}, IsChecked(this, 10017));
}

// Only standard data greys the catalogue buttons. Their check mark stays, so the earlier catalogue
// counts again when extended or automatic data is chosen.
void CDlgStar::ApplyDataRule()
{
    EnableItems(this, {10020, IDC_TYCHO, IDC_TYCHO2, IDC_GSC}, !IsChecked(this, IDC_STANDARD));
}

// The check mark alone is not enough: with standard data the GSC-ACT button can be checked but
// greyed, and its boxes must then be greyed too. This relies on ApplyDataRule having already set
// the button's state.
void CDlgStar::ApplyGscRule()
{
    const bool on = GetDlgItem(IDC_GSC)->IsWindowEnabled() && IsChecked(this, IDC_GSC);
    EnableItems(this, {1024, 1034, 1035, 1036, 1037, 1038}, on);
}

// A new upper bound: a linked faintest magnitude rises to the new row's default, then every magnitude is
// kept within the bound.
void CDlgStar::SetBound(int row)
{
    // Row -1 is the standard data, so row + 1 indexes the tables: kTycho2 is 1 and gives entry 2,
    // 153.
    m_nHighCount = kStepperHigh[row + 1];
    if (IsChecked(this, IDC_LINKED)) {
        CString text;
        GetDlgItemText(IDC_AUTO_MIN, text);
        // The value only rises here; the clamp below brings it down. With a chart default of 12.0,
        // going from standard to Tycho-2 turns 8.0 into 12.0. Going back keeps max(12.0, 8.0) =
        // 12.0, which the clamp then cuts to 8.0.
        const double value = std::max(EditNumber(text), DefaultFaintest(row));
        text.Format("%.1f", value);
        SetDlgItemText(IDC_AUTO_MIN, text);
    }
    ClampMagnitudes();
}

// Works on the edit texts, in tenths from m_nLowCount to m_nHighCount. With bounds of -20 and 80,
// a text of 9.5 becomes 8.0.
void CDlgStar::ClampMagnitudes()
{
    for (int id : kMagEdits) {
        CString text;
        GetDlgItemText(id, text);
        const CString clamped = ClampTenthsText(text, m_nLowCount, m_nHighCount);
        if (clamped != text) SetDlgItemText(id, clamped);
    }
}

void CDlgStar::OnStandard()
{
    ApplyDataRule();
    ApplyGscRule();
    m_nData = kStandard;
    SetBound(-1);
}

void CDlgStar::OnExtended()
{
    ApplyDataRule();
    ApplyGscRule();
    const int ext = CheckedExt();
    // A missing catalogue must stop here, because SetBound would take -1 for the standard row.
    if (ext < 0) {
        NoIconBox("CDlgStar::OnRadioExt(): No ext star data selected.");
        return;
    }
    m_nData = kExtended;
    SetBound(ext);
}

// Follows the same path as OnExtended: the catalogue to switch to sets the bound, as it reaches
// the faintest stars, not the Hipparcos data sent along with it in OnOK.
void CDlgStar::OnAutomatic()
{
    ApplyDataRule();
    ApplyGscRule();
    const int ext = CheckedExt();
    if (ext < 0) {
        NoIconBox("CDlgStar::OnRadioAuto(): No ext star data selected.");
        return;
    }
    m_nData = kAutomatic;
    SetBound(ext);
}

// Choosing a catalogue leaves the standard, extended or automatic choice alone, so only the
// GSC-ACT boxes and the bound need an update.
void CDlgStar::OnExtRadio(UINT id)
{
    ApplyGscRule();
    SetBound(id == IDC_GSC ? kGscAct : id == IDC_TYCHO2 ? kTycho2 : kTycho);
}

void CDlgStar::OnMagReset()
{
    // -2 stands for no data found, since -1 is already the standard row. An extended catalogue
    // counts only while its button is enabled.
    int row = -2;
    if (IsChecked(this, IDC_STANDARD)) {
        row = -1;
    } else {
        const int ext = CheckedExt();
        if (ext >= 0 && GetDlgItem(kExtIds[ext])->IsWindowEnabled()) row = ext;
    }
    if (row == -2) {
        NoIconBox("CDlgStar::OnButtonMagReset(): no star data is selected.");
        return;
    }
    CString text;
    text.Format("%.1f", DefaultFaintest(row));
    SetDlgItemText(IDC_AUTO_MIN, text);
}

void CDlgStar::OnSizeReset()
{
    m_nSizeCount = 10;
    Invalidate();
    SetDlgItemText(IDC_SIZE, "1.0");
}

void CDlgStar::OnFont()
{
    CSetColorDialog dialog(m_pCorVel, m_pSubCorVel, "Star.Name.Color");
    dialog.DoModal();
}

void CDlgStar::OnDeltapos(NMHDR* notify, LRESULT* result)
{
    *result = 0;
    const bool up = StepperUp(notify);
    const int spin = static_cast<int>(notify->idFrom);
    if (spin == IDC_SIZE_SPIN) {
        // Takes in what was typed before stepping, and gives up if the exchange fails. Rounding to
        // whole tenths comes first: 1.26 becomes 13, and a step up gives 14, or 1.4.
        if (!UpdateData(TRUE)) return;
        const int count = static_cast<int>(std::lround(m_dSize * 10.0)) + (up ? 1 : -1);
        // A step past either end is dropped, not clamped: at 10.0 a step up would make 101, so the
        // size stays as it is.
        if (count < 1 || count > 100) return;
        m_nSizeCount = count;
        m_dSize = count * 0.1;
        Invalidate();
        SetDlgItemText(IDC_SIZE, FormatTenths(count));
        return;
    }
    const std::pair<int, int> steppers[] = {{1029, IDC_AUTO_MIN}, {1031, IDC_FIXED_MIN}, {1033, IDC_FIXED_MAX},
                                            {1232, IDC_LABEL_MAG}, {1040, IDC_PM_MAG}};
    for (const auto& [stepper, edit] : steppers)
        if (stepper == spin) StepEdit(this, edit, up, m_nLowCount, m_nHighCount);
}

// Runs in three stages: range checks on the edit texts, then UpdateData and the check of the data
// choice, then the commands. Keep a new check ahead of the first Doit, so that a refused OK
// changes nothing in the chart.
void CDlgStar::OnOK()
{
    const int ext = CheckedExt();
    const double high =
        IsChecked(this, IDC_STANDARD) ? kOkHigh[0] * 0.1 : ext >= 0 ? kOkHigh[1 + ext] * 0.1 : -1.0;
    const double low = m_nLowCount * 0.1;
    // Reads the edit directly, because the members do not hold the typed values until UpdateData
    // runs further down.
    auto number = [this](int id) {
        CString text;
        GetDlgItemText(id, text);
        return EditNumber(text);
    };
    auto outside = [&](int id) {
        const double v = number(id);
        return v < low || v > high;
    };
    if (IsChecked(this, IDC_FIXED)) {
        if (outside(IDC_FIXED_MIN) || outside(IDC_FIXED_MAX)) {
            ChartRangeMessage(12212, low, high);
            return;
        }
        // Magnitudes grow towards fainter stars, so the minimum is the larger number. Minimum 8.0
        // with maximum 2.0 passes, equal values pass, and 2.0 with 8.0 is refused.
        if (number(IDC_FIXED_MIN) < number(IDC_FIXED_MAX)) {
            AfxMessageBox(12213, MB_OK | MB_ICONINFORMATION);
            return;
        }
    } else if (outside(IDC_AUTO_MIN)) {
        ChartRangeMessage(12212, low, high);
        return;
    }
    if (outside(IDC_LABEL_MAG)) {
        ChartRangeMessage(12212, low, high);
        return;
    }
    if (!UpdateData(TRUE)) return;
    // The data choice is checked before anything is sent, so a refusal leaves the chart as it was.
    if (m_nData < 0) {
        NoIconBox("CDlgStar::OnOK(): No star data selected.");
        return;
    }
    // Standard data needs no catalogue. The other two use m_nExt as an index into kExtNames, so -1
    // must not get past this point.
    if (m_nData != kStandard && m_nExt < 0) {
        NoIconBox(m_nData == kExtended ? "CDlgStar::OnOK(): No ext star data selected."
                                       : "CDlgStar::OnOK(): No switch star data selected.");
        return;
    }

    // When the catalogue differs from the one at opening, a clicked object whose name starts with
    // Star.Xno is cleared, while other clicked objects stay. This happens before the new catalogue
    // is sent.
    if (m_nExt != m_nExtAtOpen) {
        const CString clicked = AskChart(m_pCorVel, "? ClickData.Object");
        if (clicked.Left(8).CompareNoCase("Star.Xno") == 0) m_pCorVel->Doit("ClickData.Object = \"\"");
    }
    DoitBool("Star.Visible", m_nVisible);
    DoitBool("Star.ProperMotion", m_nProperMotion);
    CString text;
    if (m_nProperMotion) {
        text.Format("Star.ProperMotion.MagnitudeLimit.Minimum = %.1f", m_dProperMotionMag);
        m_pCorVel->Doit(text);
    }
    // Only the chosen mode's limits are sent, so edits made to the other mode's values before
    // switching over are not passed on.
    if (m_nMagMode == 1) {
        m_pCorVel->Doit("Star.FixedMagnitudeLimit = TRUE");
        text.Format("Star.FixedMagnitudeLimit.Maximum = %.1f", m_dFixedMax);
        m_pCorVel->Doit(text);
        text.Format("Star.FixedMagnitudeLimit.Minimum = %.1f", m_dFixedMin);
        m_pCorVel->Doit(text);
    } else {
        m_pCorVel->Doit("Star.AutoMagnitudeLimit = TRUE");
        text.Format("Star.AutoMagnitudeLimit.Minimum = %.1f", m_dAutoMin);
        m_pCorVel->Doit(text);
    }
    text.Format("Star.Brightness = %.1f", m_dSize);
    m_pCorVel->Doit(text);
    // At most one of the two languages is sent as TRUE; with the proper-name box off, both are
    // FALSE.
    DoitBool("Star.JapaneseName.Visible", m_nProperName && m_nLanguage == 0);
    DoitBool("Star.EnglishName.Visible", m_nProperName && m_nLanguage == 1);
    DoitBool("Star.BayerLetter.Visible", m_nBayer);
    DoitBool("Star.FlamsteedNumber.Visible", m_nFlamsteed);
    DoitBool("Star.VariableName.Visible", m_nVariable);
    DoitBool("Star.Magnitude.Visible", m_nMagnitude);
    static const char* const kLabelPaths[] = {"Star.JapaneseName", "Star.EnglishName",    "Star.BayerLetter",
                                              "Star.FlamsteedNumber", "Star.VariableName", "Star.Magnitude"};
    for (const char* path : kLabelPaths) DoitBool(CString(path) + ".MagnitudeLimit", m_nLabelLimit);
    // The number goes out only while the limit is on; otherwise the chart is sent no new minimum
    // for the labels.
    if (m_nLabelLimit)
        for (const char* path : kLabelPaths) {
            text.Format("%s.MagnitudeLimit.Minimum = %.1f", path, m_dLabelMag);
            m_pCorVel->Doit(text);
        }
    // Standard and automatic both send Hipparcos and differ in the switch flag, which is what
    // OnInitDialog tests to tell them apart. Standard does not send the remembered extended
    // catalogue.
    if (m_nData == kStandard) {
        m_pCorVel->Doit("Star.Catalog.Switch = FALSE");
        m_pCorVel->Doit("Star.Catalog = Hipparcos");
    } else if (m_nData == kExtended) {
        m_pCorVel->Doit("Star.Catalog.Switch = FALSE");
        m_pCorVel->Doit(CString("Star.Catalog = ") + kExtNames[m_nExt]);
    } else {
        m_pCorVel->Doit("Star.Catalog.Switch = TRUE");
        m_pCorVel->Doit("Star.Catalog = Hipparcos");
        m_pCorVel->Doit(CString("Star.Catalog.Switch.Catalog = ") + kExtNames[m_nExt]);
    }
    if (m_pExtDataInfo) *m_pExtDataInfo = m_nData == kStandard ? 0 : 1;
    // m_nExt can be GSC-ACT while standard data is in use, so the button must also be enabled
    // before its five flags are sent. Hidden stars grey the button as well, and the flags are then
    // left out.
    if (GetDlgItem(IDC_GSC)->IsWindowEnabled() && m_nExt == kGscAct)
        for (int i = 0; i < 5; ++i) DoitBool(kGscPaths[i], m_nGsc[i]);
    DoitBool("SuperNova.Visible", m_nSuperNova);
    DoitBool("SuperNova.Name.Visible", m_nSuperNovaName);
    DoitBool("Nova.Visible", m_nNova);
    DoitBool("Nova.Name.Visible", m_nNovaName);
    DoitBool("NearbyStars.Visible", m_nNearby);
    DoitBool("NearbyStars.Name.Visible", m_nNearbyName);
    DoitBool("JapaneseStarNames.Visible", m_nJapaneseStar);
    DoitBool("JapaneseStarNames.Name.Visible", m_nJapaneseStarName);
    ChartSettingsAccept(this, m_pCorVel, kStarSection);
}
