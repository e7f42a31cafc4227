/*
 * Edits how the chart draws the Milky Way and sends matching commands for the Magellanic Clouds.
 * The chart's answers fill the members, UpdateData shows them, and OnShow and OnStyle enable just
 * the controls that fit the current choice. The brightness is held twice, as a number for the edit
 * field and as a whole count of tenths for the arrows, and the two must be kept in step. OnOK
 * checks the range before it sends its first command.
 */
#include "DlgMw.h"

#include "ChartReply.h"
#include "ChartSettings.h"
#include "Controls.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Registry.h"
#include "SetColorDialog.h"
#include "ui_12006_DlgMw.h"

AFX_DIALOG_TEMPLATE(12006, Dlg12006)

namespace {
constexpr const char* kMwSection = "Dialog\\Milkyway";
constexpr int IDC_SHOW = 1003, IDC_MW_DETAILED = 1004, IDC_MW_OUTLINE = 1005, IDC_GROUP = 1255;
constexpr int IDC_BRIGHTNESS = 10024, IDC_BRIGHTNESS_SPIN = 10025, IDC_BRIGHTNESS_LABEL = 10026, IDC_MW_COLOR = 1226;
// Limits in tenths, so the brightness runs from 0.1 to 5.0.
constexpr int kLowCount = 1, kHighCount = 50;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgMw, CVelDialog)
    ON_BN_CLICKED(IDC_SHOW, OnShow)
    ON_BN_CLICKED(IDC_MW_DETAILED, OnStyle)
    ON_BN_CLICKED(IDC_MW_OUTLINE, OnStyle)
    ON_BN_CLICKED(IDC_MW_COLOR, OnColor)
    ON_NOTIFY(UDN_DELTAPOS, IDC_BRIGHTNESS_SPIN, OnDeltaposBrightness)
END_MESSAGE_MAP()

CDlgMw::CDlgMw(CWnd* parent) : CVelDialog(IDD, parent) {}

CDlgMw::CDlgMw(CCorVel* fullChart, CCorVel* subChart, CWnd* parent) : CVelDialog(fullChart, subChart, IDD, parent)
{
}

BOOL CDlgMw::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    m_themes.Buttons(this, {IDC_MW_COLOR});
    m_themes.Groups(this, {IDC_GROUP});
    m_themes.Edits(this, {IDC_BRIGHTNESS});
    AttachControls();
    ChartSettingsRestorePlacement(this, kMwSection);
    static_cast<CEdit*>(GetDlgItem(IDC_BRIGHTNESS))->LimitText(5);
    PrepareTenthsStepper(this, IDC_BRIGHTNESS_SPIN);

    m_nShow = AskIsTrue(m_pCorVel, "? Milkyway.Visible") ? 1 : 0;
    m_nStyle = 0;
    // The style is asked for only while the Milky Way is visible; a hidden one opens with style 0.
    if (m_nShow) m_nStyle = AskIsTrue(m_pCorVel, "? Milkyway.Image.Visible") ? 0 : 1;
    m_dBrightness = AskNumber(m_pCorVel, "? Milkyway.Image.Brightness");
    // Gives the arrows their starting point; a brightness of 1.5 is a count of 15.
    m_nBrightnessCount = TenthsCount(m_dBrightness);

    // The controls must be filled before OnShow, which reads the check box and the radio buttons
    // directly.
    UpdateData(FALSE);
    OnShow();
    return TRUE;
}

void CDlgMw::DoDataExchange(CDataExchange* pDX)
{
    CVelDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_SHOW, m_nShow);
    DDX_Radio(pDX, IDC_MW_DETAILED, m_nStyle);
    DDX_TextFormat(pDX, IDC_BRIGHTNESS, m_dBrightness, "%.1f");
}

// Showing leaves the colour and brightness controls to OnStyle, since they depend on the style;
// hiding disables every control of both groups at once.
void CDlgMw::OnShow()
{
    if (IsChecked(this, IDC_SHOW)) {
        EnableItems(this, {IDC_GROUP, IDC_MW_DETAILED, IDC_MW_OUTLINE}, true);
        OnStyle();
    } else {
        EnableItems(this, {IDC_GROUP, IDC_MW_DETAILED, IDC_MW_OUTLINE, IDC_MW_COLOR, IDC_BRIGHTNESS_LABEL,
                           IDC_BRIGHTNESS, IDC_BRIGHTNESS_SPIN},
                    false);
    }
}

// The colour belongs to the outline and the brightness to the image, so exactly one of the two
// sets is enabled.
void CDlgMw::OnStyle()
{
    const bool detailed = IsChecked(this, IDC_MW_DETAILED);
    EnableItems(this, {IDC_MW_COLOR}, !detailed);
    EnableItems(this, {IDC_BRIGHTNESS_LABEL, IDC_BRIGHTNESS, IDC_BRIGHTNESS_SPIN}, detailed);
}

void CDlgMw::OnColor()
{
    CSetColorDialog dialog(m_pCorVel, m_pSubCorVel, "MilkyWay.Outline.Color");
    dialog.DoModal();
}

// The brightness steps from the count held here, not from the typed text.
void CDlgMw::OnDeltaposBrightness(NMHDR* notify, LRESULT* result)
{
    *result = 0;
    // A step that would leave the range is dropped whole: from 50, up gives 51 and nothing
    // changes. From 10, up gives 11, and both the member and the text become 1.1. Multiplying the
    // count afresh keeps rounding errors from adding up over many steps.
    const int next = m_nBrightnessCount + (StepperUp(notify) ? 1 : -1);
    if (next < kLowCount || next > kHighCount) return;
    m_nBrightnessCount = next;
    Invalidate();
    m_dBrightness = next * 0.1;
    SetDlgItemText(IDC_BRIGHTNESS, FormatTenths(next));
}

void CDlgMw::OnOK()
{
    if (!UpdateData(TRUE)) return;
    // Typed text reaches the count only here. A typed 0 gives a count of 0, below the lowest
    // allowed 1, so the message appears and the dialog stays open with nothing sent.
    m_nBrightnessCount = TenthsCount(m_dBrightness);
    if (m_nBrightnessCount < kLowCount || m_nBrightnessCount > kHighCount) {
        ChartRangeMessage(12267, kLowCount * 0.1, kHighCount * 0.1, 0);
        return;
    }
    if (m_nShow) {
        m_pCorVel->Doit("Milkyway.Visible = TRUE");
        m_pCorVel->Doit("MagellanicCloud.Visible = TRUE");
    } else {
        m_pCorVel->Doit("Milkyway.Visible = FALSE");
        m_pCorVel->Doit("MagellanicCloud.Visible = FALSE");
    }
    // Visibility and style are separate settings, so the style commands go out even when the Milky
    // Way is hidden.
    if (m_nStyle == 0) {
        CString values;
        // The clouds get a quarter of the value: 2.0 for the Milky Way sends 0.5 for them.
        values.Format("Milkyway.Image.Brightness = %.1f ; MagellanicCloud.Image.Brightness = %.1f ;", m_dBrightness,
                      m_dBrightness * 0.25);
        // Style, brightness and redraw travel in one command string, with the redraw last so that
        // it comes after the settings it should show.
        const CString command = CString("Milkyway.Image.Visible = TRUE ; Milkyway.Outline.Visible = FALSE ; "
                                        "MagellanicCloud.Image.Visible = TRUE ; MagellanicCloud.Outline.Visible = FALSE ; ") +
                                values + kChartRedraw;
        m_pCorVel->Doit(command);
        CString text;
        text.Format("%.1f", m_dBrightness);
        // The brightness is also stored in the registry, but only on this branch; choosing the
        // outline neither sends nor stores it.
        CRegistry::Write("Default", "Milkyway.Image.Brightness", text.GetString());
    } else {
        CString command("Milkyway.Image.Visible = FALSE ; Milkyway.Outline.Visible = TRUE ; "
                        "MagellanicCloud.Image.Visible = FALSE ; MagellanicCloud.Outline.Visible = TRUE ; ");
        m_pCorVel->Doit(command + kChartRedraw);
    }
    ChartSettingsClose(this, kMwSection);
}
