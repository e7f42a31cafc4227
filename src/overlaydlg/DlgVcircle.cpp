/*
 * Sets up an eyepiece circle, a camera frame and a mosaic of frames in a chart that is driven by
 * text commands. OnInitDialog fills the members from "?" questions, DoDataExchange carries them to
 * and from the controls, and OnOK checks them and sends them back as assignments. In between, the
 * controls hold the current values: the spin handlers rewrite the edits, and ApplyStatus reads the
 * buttons straight from the window. The camera list has to be read before the chart is asked for
 * its camera, because that name is looked up in m_cameras. A row of the list box serves as an
 * index into m_cameras, so both are filled in the same order.
 */
#include "DlgVcircle.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ChartQuote.h"
#include "ChartReply.h"
#include "ChartSettings.h"
#include "Ccdlist.h"
#include "Controls.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Resources.h"
#include "SetColorDialog.h"
#include "ui_14034_DlgVcircle.h"

AFX_DIALOG_TEMPLATE(14034, Dlg14034)

namespace {

constexpr const char* kVcircleSection = "Dialog\\Vcircle";
enum : int {
    IDC_FOV = 1120, IDC_ANGLE = 1121, IDC_AOF = 1122, IDC_FOCAL = 1123, IDC_LIST_MODE = 1011, IDC_SIZE_MODE = 1012,
    IDC_CAMERAS = 1124, IDC_WIDTH = 1126, IDC_HEIGHT = 1125, IDC_GUIDE = 12009, IDC_GUIDE_W = 1128, IDC_GUIDE_H = 1127,
    IDC_DISTANCE = 1131, IDC_MOSAIC = 12035, IDC_ROW = 12036, IDC_COLUMN = 12038, IDC_OVERLAP = 12040, IDC_FOV_COLOR = 1006,
    IDC_SPIN_ANGLE = 1018, IDC_SPIN_FOCAL = 1022,
};
// The size steppers and their edits; the distance may be 0.
struct SizeStepper {
    // low counts tenths: 1 lets a stepper go down to 0.1, and 0 lets it reach 0.0.
    int spin, edit, low;
};
constexpr SizeStepper kSizeSteppers[] = {{1019, IDC_HEIGHT, 1}, {1020, IDC_WIDTH, 1}, {1021, IDC_GUIDE_H, 1},
                                         {1023, IDC_GUIDE_W, 1}, {1024, IDC_DISTANCE, 0}};
// Also in tenths, so the steppers stop at 1000.0, the largest size OnOK accepts.
constexpr int kSizeHigh = 10000;
// Mosaic steppers: row, column, overlap; they stop at 0 and at these tops.
constexpr UINT kRowHigh = 100, kOverlapHigh = 99;

int Step(NMHDR* header) { return StepperUp(header) ? 1 : -1; }

// The edits' limits hold the widest text their stepper writes (" 20.00", " 1000000"): an edit here
// cuts a longer text, where the steppers' own texts must stay whole.
constexpr int kAngleChars = 6, kFocalChars = 8, kSizeChars = 6;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgVcircle, CVelDialog)
    ON_LBN_SELCHANGE(IDC_CAMERAS, OnCameraChosen)
    ON_BN_CLICKED(IDC_FOV_COLOR, OnColor)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_ANGLE, OnSpinAngle)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_FOCAL, OnSpinFocal)
    ON_NOTIFY(UDN_DELTAPOS, 1019, OnSpinSize)
    ON_NOTIFY(UDN_DELTAPOS, 1020, OnSpinSize)
    ON_NOTIFY(UDN_DELTAPOS, 1021, OnSpinSize)
    ON_NOTIFY(UDN_DELTAPOS, 1023, OnSpinSize)
    ON_NOTIFY(UDN_DELTAPOS, 1024, OnSpinSize)
    ON_NOTIFY(UDN_DELTAPOS, 12037, OnSpinMosaic)
    ON_NOTIFY(UDN_DELTAPOS, 12039, OnSpinMosaic)
    ON_NOTIFY(UDN_DELTAPOS, 12041, OnSpinMosaic)
END_MESSAGE_MAP()

CDlgVcircle::CDlgVcircle(CWnd* parent) : CVelDialog(IDD, parent) {}
CDlgVcircle::CDlgVcircle(CCorVel* full, CCorVel* sub, CWnd* parent) : CVelDialog(full, sub, IDD, parent) {}

void CDlgVcircle::DoDataExchange(CDataExchange* pDX)
{
    CVelDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_FOV, m_nFov);
    DDX_Text(pDX, IDC_ANGLE, m_dAngle);
    DDX_Check(pDX, IDC_AOF, m_nAof);
    DDX_Text(pDX, IDC_FOCAL, m_nFocal);
    // The radio value is the position within the button group, so the list button gives 0 and the
    // size button 1.
    DDX_Radio(pDX, IDC_LIST_MODE, m_nCameraMode);
    DDX_LBIndex(pDX, IDC_CAMERAS, m_nCamera);
    DDX_Text(pDX, IDC_WIDTH, m_dWidth);
    DDX_Text(pDX, IDC_HEIGHT, m_dHeight);
    DDX_Check(pDX, IDC_GUIDE, m_nGuide);
    DDX_Text(pDX, IDC_GUIDE_W, m_dGuideW);
    DDX_Text(pDX, IDC_GUIDE_H, m_dGuideH);
    DDX_Text(pDX, IDC_DISTANCE, m_dGuideDistance);
    DDX_Check(pDX, IDC_MOSAIC, m_nMosaic);
    DDX_Text(pDX, IDC_ROW, m_nRow);
    DDX_Text(pDX, IDC_COLUMN, m_nColumn);
    DDX_Text(pDX, IDC_OVERLAP, m_nOverlap);
}

// Fills m_cameras and the list box, so m_list must be attached before the call. When the file
// cannot be opened both stay empty, and the dialog goes on with a typed size.
void CDlgVcircle::ReadCameraList()
{
    m_cameras.clear();
    CCcdlist list;
    if (!list.Open()) {
        AfxMessageBox("カメラの写野角データファイルが読み込めません。\r\n" + list.GetFilePath(), MB_OK);
        return;
    }
    while (list.ReadNext()) {
        if (list.GetBinning() != 1) continue;
        CString name = list.GetModel();
        if (name.Find("(NABG)") >= 0) continue;
        // The name is cut at the marker, so "ABC(HighRes)" becomes "ABC". This short form is the
        // one compared with the chart's camera and sent to the chart by OnOK.
        const int high = name.Find("(HighRes)");
        if (high >= 0) name = name.Left(high);
        // The values follow the field order of Camera, where the guide offset comes before the
        // guide size.
        m_cameras.push_back({name, list.GetChipW(), list.GetChipH(), list.GetTrkCcdO(), list.GetTrkCcdW(),
                             list.GetTrkCcdH()});
    }
    list.Close();
    for (const Camera& c : m_cameras) m_list.AddString(c.name);
}

// Changes only the members; the caller must run UpdateData(FALSE) to show them. The index is not
// checked here, so it has to be a valid position in m_cameras.
void CDlgVcircle::TakeCamera(int index)
{
    const Camera& c = m_cameras[static_cast<size_t>(index)];
    m_dWidth = c.width;
    m_dHeight = c.height;
    // An offset of 0 or -1 means no guide chip, and its sizes are then shown as 0. m_nGuide is
    // left alone, as that box belongs to the typed size.
    const bool guide = c.guideOffset > 0;
    m_dGuideW = guide ? c.guideW : 0;
    m_dGuideH = guide ? c.guideH : 0;
    m_dGuideDistance = guide ? c.guideOffset : 0;
}

BOOL CDlgVcircle::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    // The counters g and e run through arrays of fixed size (3 groups, 7 edits), so another id in
    // these lists needs a larger array in the class.
    int g = 0;
    for (int id : {1129, 1130, 1274}) m_groups[g++].Attach(id, this);
    int e = 0;
    for (int id : {IDC_ANGLE, IDC_FOCAL, IDC_HEIGHT, IDC_WIDTH, IDC_GUIDE_H, IDC_GUIDE_W, IDC_DISTANCE})
        m_edits[e++].Attach(id, this);
    m_list.Attach(IDC_CAMERAS, this);
    m_btnColor.Attach(IDC_FOV_COLOR, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
    ChartSettingsRestorePlacement(this, kVcircleSection);
    static_cast<CEdit*>(GetDlgItem(IDC_ANGLE))->LimitText(kAngleChars);
    static_cast<CEdit*>(GetDlgItem(IDC_FOCAL))->LimitText(kFocalChars);
    for (int id : {IDC_HEIGHT, IDC_WIDTH, IDC_GUIDE_H, IDC_GUIDE_W, IDC_DISTANCE})
        static_cast<CEdit*>(GetDlgItem(id))->LimitText(kSizeChars);

    // The handlers keep the values in the edits; the spins only report the direction.
    for (int id : {1018, 1022, 1019, 1020, 1021, 1023, 1024, 12037, 12039, 12041}) PrepareTenthsStepper(this, id);

    ReadCameraList();
    m_nFov = AskIsTrue(m_pCorVel, "? FieldOfView.Visible");
    m_dAngle = AskNumber(m_pCorVel, "? FieldOfView.Angle");
    m_nAof = AskIsTrue(m_pCorVel, "? AngleOfField.Visible");
    // A negative answer becomes 0 before the cast, which would otherwise turn -1 into 4294967295.
    m_nFocal = static_cast<UINT>(std::max(0, AskInt(m_pCorVel, "? AngleOfField.FocalLength")));
    const CString camera = AskChart(m_pCorVel, "? AngleOfField.Camera");
    // The first row is selected even in size mode, so a switch to the list already has a camera;
    // -1 means no selection.
    m_nCamera = m_cameras.empty() ? -1 : 0;
    int found = -1;
    // The first exact match ends the search. The name "None", which OnOK sends for a typed size,
    // normally matches no camera, so found stays -1 and the sizes are asked from the chart
    // instead.
    for (size_t i = 0; i < m_cameras.size() && found < 0; ++i)
        if (m_cameras[i].name == camera) found = static_cast<int>(i);
    m_nGuide = 0;
    if (found >= 0) {
        m_nCameraMode = 0;
        m_nCamera = found;
        TakeCamera(found);
    } else {
        m_nCameraMode = 1;
        m_dWidth = AskNumber(m_pCorVel, "? AngleOfField.HorizontalSize");
        m_dHeight = AskNumber(m_pCorVel, "? AngleOfField.VerticalSize");
        m_nGuide = AskIsTrue(m_pCorVel, "? AngleOfField.Guider.Visible");
        m_dGuideW = AskNumber(m_pCorVel, "? AngleOfField.Guider.HorizontalSize");
        m_dGuideH = AskNumber(m_pCorVel, "? AngleOfField.Guider.VerticalSize");
        m_dGuideDistance = AskNumber(m_pCorVel, "? AngleOfField.Guider.Distance");
    }
    m_nMosaic = AskIsTrue(m_pCorVel, "? MosaicOfField.Visible");
    m_nRow = static_cast<UINT>(std::max(0, AskInt(m_pCorVel, "? MosaicOfField.Row")));
    m_nColumn = static_cast<UINT>(std::max(0, AskInt(m_pCorVel, "? MosaicOfField.Column")));
    // The chart holds the overlap as a fraction and the dialog as whole percent, so 0.25 is shown
    // as 25.
    const double overlap = AskNumber(m_pCorVel, "? MosaicOfField.Overlap") * 100;
    // Zero and negative answers give 0, and the cap of 1e9 keeps a huge answer within the range of
    // UINT for the cast.
    m_nOverlap = overlap > 0 ? static_cast<UINT>(std::min(overlap, 1e9)) : 0;

    // The buttons must be set first, because ApplyStatus takes their state from the window and not
    // from the members.
    UpdateData(FALSE);
    ApplyStatus();
    return TRUE;
}

// Works out the state of all dependent controls anew on each call, so it can run after any click
// without knowing what changed.
void CDlgVcircle::ApplyStatus()
{
    auto on = [this](int id) { return IsDlgButtonChecked(id) == 1; };
    auto enable = [this](std::initializer_list<int> ids, bool state) {
        for (int id : ids) GetDlgItem(id)->EnableWindow(state);
    };
    enable({12042, 1121, 1018, 1271}, on(IDC_FOV));
    // The mosaic is sent with the same focal length and sensor size as the frame, so either box
    // makes these controls available.
    const bool a = on(IDC_AOF) || on(IDC_MOSAIC);
    const bool listMode = on(IDC_LIST_MODE);
    enable({1010, 1123, 1022, 1272, 1274}, a);
    // With no cameras read, the list mode cannot be chosen.
    enable({1011}, a && !m_cameras.empty());
    enable({1012}, a);
    enable({1124}, a && listMode);
    enable({1013, 1273, 1125, 1019, 1014, 1275, 1126, 1020, 12009}, a && !listMode);
    // The guide fields need a frame or mosaic, the size mode and the guide box together; a listed
    // camera brings its own guide values.
    enable({1016, 1277, 1128, 1023, 1015, 1276, 1127, 1021, 12010, 1278, 1131, 1024}, a && !listMode && on(IDC_GUIDE));
    enable({12043, 12036, 12037, 12044, 12038, 12039, 12045, 12040, 12041, 12046}, on(IDC_MOSAIC));
}

// No UpdateData is needed here since ApplyStatus asks the buttons themselves, so a half-typed
// number in an edit does not get in the way of a click.
BOOL CDlgVcircle::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const BOOL handled = CVelDialog::OnCommand(wParam, lParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        if (id == IDC_FOV || id == IDC_AOF || id == IDC_GUIDE || id == IDC_LIST_MODE || id == IDC_SIZE_MODE ||
            id == IDC_MOSAIC)
            ApplyStatus();
    }
    return handled;
}

void CDlgVcircle::OnCameraChosen()
{
    // The typed values are saved first, or the UpdateData(FALSE) below would overwrite them with
    // old members. If a text cannot be read, the controls stay as they are.
    if (!UpdateData(TRUE)) return;
    if (m_nCamera >= 0 && m_nCamera < static_cast<int>(m_cameras.size())) TakeCamera(m_nCamera);
    UpdateData(FALSE);
}

// The colour dialog gets the chart objects and the property name itself, so OnOK sends no colour.
void CDlgVcircle::OnColor()
{
    CSetColorDialog dialog(m_pCorVel, m_pSubCorVel, "FieldOfView.Color");
    dialog.DoModal();
}

// A nonzero result refuses the position change that UDN_DELTAPOS announces, so the spin keeps no
// count of its own and the edit text remains the only value. The other spin handlers rely on the
// same answer.
void CDlgVcircle::OnSpinAngle(NMHDR* header, LRESULT* result)
{
    StepEdit(this, IDC_ANGLE, StepperUp(header), 1, 200, " %.2f");
    *result = 1;
}

void CDlgVcircle::OnSpinFocal(NMHDR* header, LRESULT* result)
{
    CString text;
    GetDlgItemText(IDC_FOCAL, text);
    // Decimals are cut before the step, so a text read as 500.7 goes up to 501. Going down from 10
    // gives 9, which is raised to 10 again.
    const long long value = std::clamp<long long>(static_cast<long long>(ReplyNumber(text)) + Step(header), 10, 1000000);
    text.Format(" %d", static_cast<int>(value));
    SetDlgItemText(IDC_FOCAL, text);
    *result = 1;
}

void CDlgVcircle::OnSpinSize(NMHDR* header, LRESULT* result)
{
    for (const SizeStepper& s : kSizeSteppers) {
        if (static_cast<int>(header->idFrom) != s.spin) continue;
        CString text;
        GetDlgItemText(s.edit, text);
        // Counting in whole tenths keeps repeated steps free of rounding drift: 22.3 becomes 223,
        // one step up makes 224, and the edit shows 22.4. The inner clamp limits the product to
        // 1e8, which fits an int.
        const double tenths = std::round(std::clamp(ReplyNumber(text), -1e7, 1e7) * 10);
        const int value = std::clamp(static_cast<int>(tenths) + Step(header), s.low, kSizeHigh);
        text.Format("%.1f", value / 10.0);
        SetDlgItemText(s.edit, text);
    }
    *result = 1;
}

// Steps the members instead of the edit text, so all edits must be readable for a step to happen.
// The result is set before that check, so the spin is held still on the early return too.
void CDlgVcircle::OnSpinMosaic(NMHDR* header, LRESULT* result)
{
    *result = 1;
    if (!UpdateData(TRUE)) return;
    // The message map sends only three spins here, so whatever is neither row nor column is the
    // overlap.
    UINT* value = header->idFrom == 12037 ? &m_nRow : header->idFrom == 12039 ? &m_nColumn : &m_nOverlap;
    const UINT high = header->idFrom == 12041 ? kOverlapHigh : kRowHigh;
    if (Step(header) > 0) {
        // The limit is tested before the change: a typed row of 150 stays at 150 on the way up but
        // can still go down to 149. Going down, the test against 0 keeps the unsigned value from
        // wrapping around.
        if (*value < high) ++*value;
    } else if (*value > 0) {
        --*value;  // stops at 0
    }
    UpdateData(FALSE);
}

// Runs in two stages: all checks and the quoting of the camera name come first, then the commands.
// A refused value therefore leaves the chart as it was.
void CDlgVcircle::OnOK()
{
    if (!UpdateData(TRUE)) return;
    // List mode counts only with a valid row; otherwise the typed size is used.
    const bool listMode = m_nCameraMode == 0 && m_nCamera >= 0 && m_nCamera < static_cast<int>(m_cameras.size());
    bool failed = false;
    CString text;
    // Reports a value but does not leave OnOK, so several bad values are each reported in turn.
    // The integer flag must suit the placeholders of the loaded text, as ints and doubles are
    // passed differently to Format.
    auto refuse = [&](UINT id, double low, double high, bool integer) {
        if (integer) text.Format(AfxLoadString(id), static_cast<int>(low), static_cast<int>(high));
        else text.Format(AfxLoadString(id), low, high);
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        failed = true;
    };
    // Only features that are switched on are checked, so a leftover angle does not block OK while
    // the circle is off.
    if (m_nFov && (m_dAngle < 0.01 || m_dAngle > 20.0)) refuse(14237, 0.01, 20.0, false);
    if (m_nAof) {
        if (m_nFocal < 10 || m_nFocal > 100000) refuse(14238, 10, 100000, true);
        if (!listMode) {
            if (m_dHeight < 1.0 || m_dHeight > 1000.0) refuse(14242, 1.0, 1000.0, false);
            if (m_dWidth < 1.0 || m_dWidth > 1000.0) refuse(14243, 1.0, 1000.0, false);
            if (m_nGuide) {
                if (m_dGuideH < 1.0 || m_dGuideH > 1000.0) refuse(14244, 1.0, 1000.0, false);
                if (m_dGuideW < 1.0 || m_dGuideW > 1000.0) refuse(14245, 1.0, 1000.0, false);
                if (m_dGuideDistance < 0.0 || m_dGuideDistance > 1000.0) {
                    refuse(14246, 0.0, 1000.0, false);
                    return;
                }
            }
        }
    }
    if (failed) return;

    // The camera: from the list, or a given size under the name "None".
    CString name = "None";
    // Copies, so that a listed camera can replace the typed sizes for the commands without
    // touching the members.
    double width = m_dWidth, height = m_dHeight, guideW = m_dGuideW, guideH = m_dGuideH, distance = m_dGuideDistance;
    bool guide = m_nGuide != 0;
    if (listMode) {
        const Camera& c = m_cameras[static_cast<size_t>(m_nCamera)];
        name = c.name;
        width = c.width;
        height = c.height;
        guide = c.guideOffset > 0;  // a camera without a guide chip at a distance draws none
        guideW = c.guideW;
        guideH = c.guideH;
        distance = c.guideOffset;
    }
    std::string quoted;
    if (!chart::ChartQuoteText(name.str(), quoted)) {
        text.Format(AfxLoadString(13927), name.GetString());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    // Without a chart object the checks still run, but nothing is sent.
    auto doit = [this](const CString& command) {
        if (m_pCorVel) m_pCorVel->Doit(command);
    };
    if (m_nFov) {
        doit("FieldOfView.Visible = TRUE");
        text.Format("FieldOfView.Angle = %.2f", m_dAngle);
        doit(text);
    } else {
        doit("FieldOfView.Visible = FALSE");
    }
    DoitBool("AngleOfField.Visible", m_nAof);
    doit(CString("AngleOfField.Camera = ") + quoted.c_str());
    text.Format("AngleOfField.FocalLength = %d", static_cast<int>(m_nFocal));
    doit(text);
    text.Format("AngleOfField.HorizontalSize = %.1f", width);
    doit(text);
    text.Format("AngleOfField.VerticalSize = %.1f", height);
    doit(text);
    if (guide) {
        doit("AngleOfField.Guider.Visible = TRUE");
        text.Format("AngleOfField.Guider.HorizontalSize = %.1f", guideW);
        doit(text);
        text.Format("AngleOfField.Guider.VerticalSize = %.1f", guideH);
        doit(text);
        text.Format("AngleOfField.Guider.Distance = %.1f", distance);
        doit(text);
    } else {
        doit("AngleOfField.Guider.Visible = FALSE");
    }
    DoitBool("MosaicOfField.Visible", m_nMosaic);
    // The mosaic has its own focal length and sensor size in the chart, so both are sent again
    // under its name.
    text.Format("MosaicOfField.FocalLength = %d", static_cast<int>(m_nFocal));
    doit(text);
    text.Format("MosaicOfField.Row = %d", static_cast<int>(m_nRow));
    doit(text);
    text.Format("MosaicOfField.Column = %d", static_cast<int>(m_nColumn));
    doit(text);
    // Back from percent to a fraction: 25 is sent as 0.250000.
    text.Format("MosaicOfField.Overlap = %f", m_nOverlap * 0.01);
    doit(text);
    text.Format("MosaicOfField.HorizontalSize = %f", width);
    doit(text);
    text.Format("MosaicOfField.VerticalSize = %f", height);
    doit(text);
    ChartSettingsAccept(this, m_pCorVel, kVcircleSection);
}
