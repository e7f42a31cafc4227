/*
 * Controls which deep-sky objects the chart labels, within which magnitudes, and whether their
 * outlines and images are drawn. The four label boxes govern the rest of the labelling: with none
 * ticked, the catalogue, type and limit settings are neither read on opening nor sent on OK, and
 * their controls are disabled. Outline and image are independent of the labels. The handlers and
 * the range checks read the controls directly, because the members are refreshed only when OnOK
 * calls UpdateData. OnOK finishes its checks before it sends anything.
 */
#include "DlgNbl.h"

#include "ChartReply.h"
#include "ChartSettings.h"
#include "Controls.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "SetColorDialog.h"
#include "ui_12007_DlgNbl.h"

AFX_DIALOG_TEMPLATE(12007, Dlg12007)

namespace {
constexpr const char* kNblSection = "Dialog\\Nebula";
constexpr int IDC_MARK = 1199, IDC_NAME = 1201, IDC_NUMBER = 1200, IDC_MAGNITUDE = 1038;
constexpr int IDC_LIMIT = 1039, IDC_BRIGHT = 1034, IDC_BRIGHT_SPIN = 1035, IDC_FAINT = 1032, IDC_FAINT_SPIN = 1033;
constexpr int IDC_NBL_OUTLINE = 1206, IDC_IMAGE = 10006, IDC_IMAGE_BRIGHTNESS = 10028, IDC_IMAGE_SPIN = 10030;
constexpr int IDC_IMAGE_LABEL = 10029, IDC_RESET = 10032, IDC_NBL_COLOR = 1209;
// Limits in tenths: magnitudes from -2.0 to 18.0 and image brightness from 0.2 to 1.3.
constexpr int kMagLow = -20, kMagHigh = 180, kImageLow = 2, kImageHigh = 13;
// Appended to a catalogue or type path, giving for example DeepSky.NGC.Mark.Visible.
// CatalogueShown reads these four settings and SendHidden clears them, so both must go on using
// the same list.
constexpr const char* kLabelSuffixes[] = {".Mark.Visible", ".Name.Visible", ".Number.Visible", ".Magnitude.Visible"};
// The order here and in kTypes must match the member arrays in OnInitDialog and OnOK, which are
// paired with these tables by index. The loops there use fixed counts of 3 and 7, so a new entry
// needs changes in all these places.
constexpr const char* kCatalogues[] = {"DeepSky.Messier", "DeepSky.NGC", "DeepSky.IC"};
constexpr const char* kTypes[] = {"DeepSky.GlobularCluster", "DeepSky.OpenCluster",     "DeepSky.PlanetaryNebula",
                                  "DeepSky.DiffuseNebula",   "DeepSky.SupernovaRemnant", "DeepSky.Compound",
                                  "DeepSky.Galaxy"};
}  // namespace

// The spin notifications are mapped as one range of ids, 1033 to 10030, which also takes in
// IDC_BRIGHT_SPIN at 1035. Since the range is so wide, OnDeltapos has to check which control sent
// the message.
BEGIN_MESSAGE_MAP(CDlgNbl, CVelDialog)
    ON_BN_CLICKED(IDC_MARK, OnLabels)
    ON_BN_CLICKED(IDC_NAME, OnLabels)
    ON_BN_CLICKED(IDC_NUMBER, OnLabels)
    ON_BN_CLICKED(IDC_MAGNITUDE, OnLabels)
    ON_BN_CLICKED(IDC_LIMIT, OnLimit)
    ON_BN_CLICKED(IDC_NBL_OUTLINE, OnOutline)
    ON_BN_CLICKED(IDC_IMAGE, OnImage)
    ON_BN_CLICKED(IDC_RESET, OnReset)
    ON_BN_CLICKED(IDC_NBL_COLOR, OnColor)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_FAINT_SPIN, IDC_IMAGE_SPIN, OnDeltapos)
END_MESSAGE_MAP()

CDlgNbl::CDlgNbl(CWnd* parent) : CVelDialog(IDD, parent) {}

CDlgNbl::CDlgNbl(CCorVel* fullChart, CCorVel* subChart, CWnd* parent)
    : CVelDialog(fullChart, subChart, IDD, parent)
{
}

// A catalogue or type counts as shown when any of its four labels is; the queries stop at the first.
bool CDlgNbl::CatalogueShown(const char* path)
{
    for (const char* suffix : kLabelSuffixes)
        if (AskIsTrue(m_pCorVel, CString("? ") + path + suffix)) return true;
    return false;
}

BOOL CDlgNbl::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    m_themes.Groups(this, {1009, 1250, 1253, 1251, 1252, 10031});
    m_themes.Edits(this, {IDC_BRIGHT, IDC_FAINT, IDC_IMAGE_BRIGHTNESS});
    m_themes.Buttons(this, {IDC_NBL_COLOR, IDC_RESET});
    AttachControls();
    ChartSettingsRestorePlacement(this, kNblSection);
    static_cast<CEdit*>(GetDlgItem(IDC_BRIGHT))->LimitText(5);
    static_cast<CEdit*>(GetDlgItem(IDC_FAINT))->LimitText(5);
    static_cast<CEdit*>(GetDlgItem(IDC_IMAGE_BRIGHTNESS))->LimitText(3);
    for (int spin : {IDC_BRIGHT_SPIN, IDC_FAINT_SPIN, IDC_IMAGE_SPIN}) PrepareTenthsStepper(this, spin);

    m_nMark = AskIsTrue(m_pCorVel, "? DeepSky.Mark.Visible");
    m_nName = AskIsTrue(m_pCorVel, "? DeepSky.Name.Visible");
    m_nNumber = AskIsTrue(m_pCorVel, "? DeepSky.Number.Visible");
    m_nMagnitude = AskIsTrue(m_pCorVel, "? DeepSky.Magnitude.Visible");
    // With all four labels off, this block is skipped and the members keep the values they had
    // before the dialog opened.
    if (m_nMark || m_nName || m_nNumber || m_nMagnitude) {
        int* catalogues[] = {&m_nMessier, &m_nNgc, &m_nIc};
        for (int i = 0; i < 3; ++i) *catalogues[i] = CatalogueShown(kCatalogues[i]);
        m_nBinocular = AskIsTrue(m_pCorVel, "? DeepSky.VisibleByBinocular");
        m_nTelescope = AskIsTrue(m_pCorVel, "? DeepSky.VisibleByTelescope");
        int* types[] = {&m_nGlobular, &m_nOpen, &m_nPlanetary, &m_nDiffuse, &m_nRemnant, &m_nCompound, &m_nGalaxy};
        for (int i = 0; i < 7; ++i) *types[i] = CatalogueShown(kTypes[i]);
        m_nLimit = AskIsTrue(m_pCorVel, "? DeepSky.FixedMagnitudeLimit");
        // The two magnitudes are asked for only when the fixed limit is on; otherwise the fields
        // show what the members already held.
        if (m_nLimit) {
            m_dFaint = AskNumber(m_pCorVel, "? DeepSky.FixedMagnitudeLimit.Minimum");
            m_dBright = AskNumber(m_pCorVel, "? DeepSky.FixedMagnitudeLimit.Maximum");
        }
    }
    m_nOutline = AskIsTrue(m_pCorVel, "? DeepSky.Outline.Visible");
    m_nImage = AskIsTrue(m_pCorVel, "? DeepSky.Image.Visible");
    m_dImageBrightness = AskNumber(m_pCorVel, "? DeepSky.Image.Brightness");

    UpdateData(FALSE);
    // One call sets every enabled state, since OnLabels goes on to OnOutline and OnImage. It must
    // follow UpdateData because all three read the check boxes.
    OnLabels();
    return TRUE;
}

void CDlgNbl::DoDataExchange(CDataExchange* pDX)
{
    CVelDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_MARK, m_nMark);
    DDX_Check(pDX, IDC_NAME, m_nName);
    DDX_Check(pDX, IDC_NUMBER, m_nNumber);
    DDX_Check(pDX, IDC_MAGNITUDE, m_nMagnitude);
    DDX_Check(pDX, 1203, m_nMessier);
    DDX_Check(pDX, 1204, m_nNgc);
    DDX_Check(pDX, 1047, m_nIc);
    DDX_Check(pDX, 1205, m_nBinocular);
    DDX_Check(pDX, 1207, m_nTelescope);
    DDX_Check(pDX, 1048, m_nGlobular);
    DDX_Check(pDX, 1029, m_nOpen);
    DDX_Check(pDX, 1028, m_nPlanetary);
    DDX_Check(pDX, 1030, m_nDiffuse);
    DDX_Check(pDX, 1049, m_nRemnant);
    DDX_Check(pDX, 1050, m_nCompound);
    DDX_Check(pDX, 1031, m_nGalaxy);
    DDX_Check(pDX, IDC_LIMIT, m_nLimit);
    // The format pads to four characters on the right, so 6.5 is shown with a trailing space,
    // while -2.0 fills the width exactly.
    DDX_TextFormat(pDX, IDC_BRIGHT, m_dBright, "%-4.1f");
    DDX_TextFormat(pDX, IDC_FAINT, m_dFaint, "%-4.1f");
    DDX_Check(pDX, IDC_NBL_OUTLINE, m_nOutline);
    DDX_Check(pDX, IDC_IMAGE, m_nImage);
    DDX_TextFormat(pDX, IDC_IMAGE_BRIGHTNESS, m_dImageBrightness, "%-4.1f");
}

// Asks the check boxes and not the members, which are still out of date while a click is being
// handled.
bool CDlgNbl::AnyLabel()
{
    for (int id : {IDC_MARK, IDC_NAME, IDC_NUMBER, IDC_MAGNITUDE})
        if (IsChecked(this, id)) return true;
    return false;
}

void CDlgNbl::OnLabels()
{
    const bool on = AnyLabel();
    EnableItems(this, {1009, 1250, 1203, 1204, 1047, 1253, 1205, 1207, 1251, 1048, 1029, 1028, 1030, 1049, 1050,
                       1031, 1252, IDC_LIMIT},
                on);
    // The magnitude fields need both a label and the limit box; a ticked limit box alone does not
    // enable them here.
    EnableItems(this, {1032, 1033, 1034, 1035, 1254, 1084}, on && IsChecked(this, IDC_LIMIT));
    OnOutline();
    OnImage();
}

// Needs no test of the labels, because OnLabels disables the limit box when none is ticked and it
// then can't be clicked.
void CDlgNbl::OnLimit() { EnableItems(this, {1032, 1033, 1034, 1035, 1254, 1084}, IsChecked(this, IDC_LIMIT)); }

// The colour button serves labels and outlines alike, so either is enough to enable it. That is
// why OnLabels has to call this too.
void CDlgNbl::OnOutline() { EnableItems(this, {IDC_NBL_COLOR}, AnyLabel() || IsChecked(this, IDC_NBL_OUTLINE)); }

void CDlgNbl::OnImage()
{
    EnableItems(this, {IDC_IMAGE_LABEL, IDC_IMAGE_BRIGHTNESS, IDC_IMAGE_SPIN, IDC_RESET}, IsChecked(this, IDC_IMAGE));
}

// Changes only the text; the member follows when OnOK exchanges the data.
void CDlgNbl::OnReset() { SetDlgItemText(IDC_IMAGE_BRIGHTNESS, "1.0"); }

// OnOK sends no colour command; colours are left to this dialog, which is given the globular
// cluster name colour.
void CDlgNbl::OnColor()
{
    CSetColorDialog dialog(m_pCorVel, m_pSubCorVel, "Deepsky.GlobularCluster.Name.Color");
    dialog.DoModal();
}

// Works on the text in the edit field, so a step starts from what the user has typed. The limits
// are passed in tenths.
void CDlgNbl::OnDeltapos(NMHDR* notify, LRESULT* result)
{
    *result = 0;
    const int id = static_cast<int>(notify->idFrom);
    const bool up = StepperUp(notify);
    if (id == IDC_BRIGHT_SPIN) StepEdit(this, IDC_BRIGHT, up, kMagLow, kMagHigh, "%-.1f");
    if (id == IDC_FAINT_SPIN) StepEdit(this, IDC_FAINT, up, kMagLow, kMagHigh, "%-.1f");
    if (id == IDC_IMAGE_SPIN) StepEdit(this, IDC_IMAGE_BRIGHTNESS, up, kImageLow, kImageHigh, "%-.1f");
}

// Clears all four labels of one catalogue or type, which is the state CatalogueShown reports as
// not shown.
void CDlgNbl::SendHidden(const char* path)
{
    for (const char* suffix : kLabelSuffixes) m_pCorVel->Doit(CString(path) + suffix + " = FALSE");
}

// Each failed check returns before the first command, leaving the dialog open and the chart
// unchanged. Only fields in use are checked for range, so a value behind an unticked limit or
// image box raises no range message.
void CDlgNbl::OnOK()
{
    if (AnyLabel() && IsChecked(this, IDC_LIMIT)) {
        CString text;
        double bright = 0, faint = 0;
        GetDlgItemText(IDC_BRIGHT, text);
        bright = EditNumber(text);
        GetDlgItemText(IDC_FAINT, text);
        faint = EditNumber(text);
        // Both ends are allowed: -2.0 and 18.0 pass, 18.1 is refused.
        for (double value : {bright, faint})
            if (value < kMagLow * 0.1 || value > kMagHigh * 0.1) {
                ChartRangeMessage(12212, kMagLow * 0.1, kMagHigh * 0.1);
                return;
            }
        // Magnitudes run backwards, a larger number meaning a fainter object. Bright 2.0 with
        // faint 10.0 passes, the reverse is refused, and equal values pass.
        if (faint < bright) {
            AfxMessageBox(12213, MB_OK | MB_ICONINFORMATION);
            return;
        }
    }
    if (IsChecked(this, IDC_IMAGE)) {
        CString text;
        GetDlgItemText(IDC_IMAGE_BRIGHTNESS, text);
        const double value = EditNumber(text);
        if (value < kImageLow * 0.1 || value > kImageHigh * 0.1) {
            ChartRangeMessage(12216, kImageLow * 0.1, kImageHigh * 0.1);
            return;
        }
    }
    // From here on the members hold what the controls show, and the commands below are built from
    // them.
    if (!UpdateData(TRUE)) return;
    if (m_nMark || m_nName || m_nNumber || m_nMagnitude) {
        DoitBool("DeepSky.Mark.Visible", m_nMark);
        DoitBool("DeepSky.Name.Visible", m_nName);
        DoitBool("DeepSky.Number.Visible", m_nNumber);
        DoitBool("DeepSky.Magnitude.Visible", m_nMagnitude);
        // Only unticked catalogues get commands of their own: with IC unticked, its four labels
        // are set to FALSE. A ticked one relies on the DeepSky commands above, so those go first
        // and the exceptions after. The types below work the same way.
        const int catalogues[] = {m_nMessier, m_nNgc, m_nIc};
        for (int i = 0; i < 3; ++i)
            if (!catalogues[i]) SendHidden(kCatalogues[i]);
        DoitBool("DeepSky.VisibleByBinocular", m_nBinocular);
        DoitBool("DeepSky.VisibleByTelescope", m_nTelescope);
        const int types[] = {m_nGlobular, m_nOpen, m_nPlanetary, m_nDiffuse, m_nRemnant, m_nCompound, m_nGalaxy};
        for (int i = 0; i < 7; ++i)
            if (!types[i]) SendHidden(kTypes[i]);
        if (m_nLimit) {
            m_pCorVel->Doit("DeepSky.FixedMagnitudeLimit = TRUE");
            CString range;
            // Minimum and Maximum refer to brightness and not to the number, so faint 10.0 and
            // bright 2.0 send Minimum = 10.0 and Maximum = 2.0. OnInitDialog reads them back the
            // same way round.
            range.Format("DeepSky.FixedMagnitudeLimit.Minimum = %.1f ; DeepSky.FixedMagnitudeLimit.Maximum = %.1f",
                         m_dFaint, m_dBright);
            m_pCorVel->Doit(range);
        } else {
            m_pCorVel->Doit("DeepSky.FixedMagnitudeLimit = FALSE");
        }
    } else {
        // Turns off just the four general labels. The catalogue, type, telescope and limit choices
        // are not sent, so their settings in the chart are not overwritten by controls that were
        // disabled.
        for (const char* label : {"DeepSky.Mark.Visible = FALSE", "DeepSky.Name.Visible = FALSE",
                                  "DeepSky.Number.Visible = FALSE", "DeepSky.Magnitude.Visible = FALSE"})
            m_pCorVel->Doit(label);
    }
    DoitBool("DeepSky.Outline.Visible", m_nOutline);
    DoitBool("DeepSky.Image.Visible", m_nImage);
    // The brightness is sent only with the image on, the same condition under which its range was
    // checked.
    if (m_nImage) {
        CString brightness;
        brightness.Format("DeepSky.Image.Brightness = %.1f", m_dImageBrightness);
        m_pCorVel->Doit(brightness);
    }
    ChartSettingsAccept(this, m_pCorVel, kNblSection);
}
