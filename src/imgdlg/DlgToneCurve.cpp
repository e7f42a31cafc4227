/*
 * Edits up to four tone curves through one control that shows a single plane at a time. Changes in
 * the control, presets, bends and loaded files all end up in m_Curve, which ImageProc hands to the
 * operation, so the control and the current plane's array must be kept equal. A curve array holds
 * m_nSample samples, then a point count, then equal blocks of x and y slots. OnInitDialog takes
 * both lengths from the control and sizes the arrays before other methods index them.
 */
#include "DlgToneCurve.h"

#include <algorithm>
#include <cmath>

#include "App.h"
#include "Busy.h"
#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "FileioMsg.h"
#include "ImgDlgParamFile.h"
#include "ImgDlgGallery.h"
#include "ImgDlgStrings.h"
#include "ImgToneCurve.h"
#include "Keys.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "OwnerDraw.h"
#include "SliderCtl.h"
#include "ToneCurveWidget.h"
#include "VelImage.h"
#include "ui_8013_DlgToneCurve.h"

AFX_DIALOG_TEMPLATE(8013, Dlg8013)

namespace {

constexpr int kCurveId = 1109;
constexpr int kPresetId = 1110;
constexpr int kResetId = 1111;
constexpr int kGroupId = 1211;
constexpr int kPlaneFirstId = 1157;
constexpr int kPlaneLastId = 1160;
constexpr int kLoadId = 1574;
constexpr int kSaveId = 1575;
constexpr UINT kPresetStrings[] = {8112, 8113, 8114, 8115, 8116};
constexpr UINT IDS_CONTROL_MISSING = 8127;
constexpr UINT IDS_CURVE_FILTER = 8210;
const char* const kSections[] = {"RGB", "R", "G", "B"};
constexpr const char* kFileId = "ToneCurve";
constexpr const char* kFileVersion = "4.0";
constexpr double kPi = 3.141592654;
constexpr int kDamagedFile = 5;  // file-error code of a damaged file

}  // namespace

// Shared by all instances, so the suggested number goes on counting when the dialog is opened
// again.
int CDlgToneCurve::s_nFileCount = 1;

BOOL CheckCurveControl(CWnd* host, const char* fileName)
{
    // The top bit of the returned short means the key is down, which makes the value negative.
    if (GetAsyncKeyState(VK_SHIFT) < 0) return TRUE;
    // A throw-away control under the main window (the host itself when the program has none).
    CWnd* parent = AfxGetMainWnd();
    if (!parent || !::IsWindow(parent)) parent = host;
    CPiccve probe;
    if (probe.Create(nullptr, 0, CRect(0, 0, 0, 0), parent, 0)) {
        probe.DestroyWindow();
        return TRUE;
    }
    CString text;
    text.Format(ImgDlgString(IDS_CONTROL_MISSING), fileName);
    AfxMessageBox(text, MB_OK);
    return FALSE;
}

BEGIN_MESSAGE_MAP(CDlgToneCurve, CPicPreviewDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(kResetId, OnReset)
    ON_CBN_SELCHANGE(kPresetId, OnSelchangePreset)
    ON_BN_CLICKED(1157, OnPlane)
    ON_BN_CLICKED(1158, OnPlane)
    ON_BN_CLICKED(1159, OnPlane)
    ON_BN_CLICKED(1160, OnPlane)
    ON_BN_CLICKED(kLoadId, OnLoad)
    ON_BN_CLICKED(kSaveId, OnSave)
    ON_MESSAGE(CUSTOM_DIRECTION_BUTTON, OnDirection)
END_MESSAGE_MAP()

CDlgToneCurve::CDlgToneCurve(CWnd* parent) : CPicPreviewDialog(IDD, parent) {}

void CDlgToneCurve::UpdateRegistry(BOOL save, const char*) { CPicPreviewDialog::UpdateRegistry(save, "DlgToneCurve"); }

void CDlgToneCurve::DoDataExchange(CDataExchange* dx)
{
    CPicPreviewDialog::DoDataExchange(dx);
    DDX_Radio(dx, kPlaneFirstId, m_nPlane);
}

// Loops over planes stop at this count. On an image that is not colour the arrays for planes 1 to
// 3 stay empty and must not be indexed.
int CDlgToneCurve::Planes() const { return m_pImage && m_pImage->GetDimension() > 2 ? 4 : 1; }

BOOL CDlgToneCurve::ImageProc(CRect* rect, BOOL final)
{
    if (!m_pImage || !m_pUndo || m_nSample < 2) return FALSE;
    // Entries for unused planes stay null.
    const float* curves[4] = {};
    for (int p = 0; p < Planes(); ++p) curves[p] = m_Curve[p].data();
    // The operation's own result: a curve it cannot use leaves nothing written, which is no success.
    return ImgApply<CImgToneCurve>(*m_pImage, [&](CImgToneCurve& op) {
        return op.Do(curves, m_nSample, m_pUndo, rect, final);
    });
}

// The shapes run from about 0 at x = 0 to about 1 at x = 1. At x = 0.25, preset 1 gives 0.5,
// preset 3 gives 0.15 and preset 4 gives 0.35; at 0.75, presets 3 and 4 give 0.85 and 0.65, so 3
// steepens the middle and 4 flattens it.
double CDlgToneCurve::PresetValue(int preset, double x)
{
    switch (preset) {
    case 1: return std::sqrt(x);
    case 2: return (std::exp(x) - 1.0) / (std::exp(1.0) - 1.0);
    case 3: return x + 0.1 * std::sin(2.0 * kPi * x - kPi);
    case 4: return x + 0.1 * std::sin(2.0 * kPi * x);
    default: return x;
    }
}

// Warps the segment by power curves, first along x, then along y. A factor of 0.5 leaves that axis
// as it is, so a direction acts through the one factor it changes. The direction is tested first,
// so FALSE means an unknown direction, while a missing or too short curve returns TRUE unchanged.
BOOL CDlgToneCurve::BendSegment(float* c, int samples, int start, int end, int direction)
{
    double ax = 0.5, ay = 0.5;
    switch (direction) {
    case 0: ay = 0.525; break;
    case 1: ay = 0.475; break;
    case 2: ax = 0.525; break;
    case 3: ax = 0.475; break;
    default: return FALSE;
    }
    if (!c || samples < 2) return TRUE;
    const int s = std::clamp(start, 0, samples - 1);
    const int e = std::clamp(end, 0, samples - 1);
    // Reads come from a copy because X can lie before i, where c has already been rewritten.
    const std::vector<double> copy(c, c + samples);
    const double y0 = c[s], y1 = c[e];
    const double D = e - s - 1;
    // The start and the last two samples stay fixed: 10 to 20 changes 11 to 18. A segment too
    // short for this skips the loop, so D is at least 2 inside it and i - s is at least 1.
    for (int i = s + 1; i < e - 1; ++i) {
        // With ax = 0.5 this reduces to X = i. With 0.525 the sample 52.5 percent along reads the
        // one at the middle, which moves the curve to the right; 0.475 moves it to the left.
        double X = s + D * 0.5 * std::pow(2.0, std::log(ax * D / (i - s)) / std::log(ax));
        // Held inside the segment as drawn, and so that the sample after X is still on the curve.
        X = std::clamp(X, static_cast<double>(s + 1), static_cast<double>(std::min(e + 1, samples - 2)));
        const int j = static_cast<int>(X);
        const double f = X - j;
        // X falls between two samples, so the value is interpolated linearly.
        const double Y = (1.0 - f) * copy[j] + f * copy[j + 1];
        // At or below the segment's start the logarithm has no value: the sample takes the start.
        double yNew = Y > y0 ? y0 + D * std::pow(ay, -std::log2(1024.0 * (Y - y0) / D)) / 1024.0 : y0;
        // Two steps rather than std::clamp, which needs ordered bounds; if y1 is below y0, y1
        // decides.
        yNew = std::max(yNew, y0);
        yNew = std::min(yNew, y1);
        c[i] = static_cast<float>(yNew);
    }
    return TRUE;
}

BOOL CDlgToneCurve::OnInitDialog()
{
    if (!CheckCurveControl(this, "curvectl.OCX")) {
        EndDialog(-1);
        return TRUE;
    }
    // The control and the histograms first: the histogram's progress pumps events, which a dialog that
    // is already shown would take while it is half made.
    m_Ctrl.SubclassDlgItem(kCurveId, this);
    m_Ctrl.SetToneCurveChanged([this] { OnToneCurveChanged(); });
    // Both lengths belong to the control, so they can be read only after it is attached.
    m_nSample = m_Ctrl.GetSampleCount();
    m_nLength = m_Ctrl.GetDataLength();
    // The undo image is preferred when it has content, and m_pImage is the fallback.
    CVelImage* source = m_pUndo && !m_pUndo->IsEmpty() ? m_pUndo : m_pImage;
    const bool colour = Planes() == 4;
    {
        CWaitCursor wait;
        m_HistBuffer.assign(m_nSample, 0);
        for (int p = 0; p < Planes(); ++p) {
            m_Hist[p].assign(m_nSample, 0.0f);
            if (!source || source->IsEmpty()) continue;
            // Plane 0 asks for channel -1 on a colour image, and planes 1 to 3 ask for channels 0
            // to 2.
            const int channel = colour ? p - 1 : 0;
            m_nHistResult = source->GetHistGram(m_HistBuffer.data(), m_nSample, source->GetLevelMin(0),
                                                source->GetLevelMax(0), channel, nullptr, 1, 0);
            // The result is the divisor below, so zero or an error leaves this histogram at zeros.
            if (m_nHistResult <= 0) continue;
            // Bins become shares of the result: 500 out of 2000 gives 0.25.
            for (int i = 0; i < m_nSample; ++i)
                m_Hist[p][i] = std::clamp(static_cast<float>(m_HistBuffer[i]) / m_nHistResult, 0.0f, 1.0f);
        }
        m_Ctrl.SetHistogram(m_Hist[0]);
    }

    CPicPreviewDialog::OnInitDialog();
    m_nPlane = 0;
    if (!colour) {
        GetDlgItem(kGroupId)->EnableWindow(FALSE);
        for (int id = kPlaneFirstId; id <= kPlaneLastId; ++id) GetDlgItem(id)->EnableWindow(FALSE);
    }
    // Fills the arrays from the control first, so the point slots hold its data before presets are
    // applied.
    for (int p = 0; p < Planes(); ++p) {
        m_Curve[p].assign(m_nLength, 0.0f);
        m_Ctrl.GetCurveData(m_Curve[p]);
    }

    m_nPreset.fill(0);
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kPresetId));
    combo->ResetContent();
    for (int k = 0; k < kPresets; ++k) {
        const int index = combo->AddString(ImgDlgString(kPresetStrings[k]));
        // The preset number travels with the entry, so its meaning does not depend on its place in
        // the list.
        combo->SetItemData(index, static_cast<DWORD_PTR>(k));
    }
    combo->SetCurSel(0);
    m_nPreset[m_nPlane] = static_cast<int>(combo->GetItemData(0));
    for (int p = 0; p < Planes(); ++p) ApplyPreset(p);
    UpdateData(FALSE);
    return TRUE;
}

void CDlgToneCurve::OnDestroy()
{
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    for (auto& curve : m_Curve) std::vector<float>().swap(curve);
    for (auto& hist : m_Hist) std::vector<float>().swap(hist);
    std::vector<int>().swap(m_HistBuffer);
    CPicPreviewDialog::OnDestroy();
}

// Writes a preset into the given plane's array and passes it through the control. The preset
// number comes from the current plane, so OnInitDialog can start all planes from one choice.
void CDlgToneCurve::ApplyPreset(int plane)
{
    std::vector<float>& curve = m_Curve[plane];
    if (curve.size() < static_cast<size_t>(m_nLength) || m_nSample < 2) return;
    m_Ctrl.PrepareCurveData(curve.data());
    const int preset = m_nPreset[m_nPlane];
    // Dividing by m_nSample - 1 makes the last sample fall on x = 1 exactly; the guard above keeps
    // the divisor from being zero.
    for (int i = 0; i < m_nSample; ++i)
        curve[i] = static_cast<float>(PresetValue(preset, static_cast<double>(i) / (m_nSample - 1)));
    m_Ctrl.SetCurveData(curve);
    m_Ctrl.SetCurveSamples(curve, FALSE);
    // The points the control now shows go with the samples, so that a saved curve loads back as shown.
    m_Ctrl.GetCurveData(curve);
}

void CDlgToneCurve::ShowPlane()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kPresetId));
    for (int i = 0; i < combo->GetCount(); ++i)
        if (static_cast<int>(combo->GetItemData(i)) == m_nPreset[m_nPlane]) {
            // SetCurSel sends no selection message, so the preset is not applied again over an
            // edited curve.
            combo->SetCurSel(i);
            break;
        }
    m_Ctrl.SetCurveData(m_Curve[m_nPlane]);
    m_Ctrl.SetCurveSamples(m_Curve[m_nPlane], FALSE);
    m_Ctrl.SetHistogram(m_Hist[m_nPlane]);
}

void CDlgToneCurve::OnSelchangePreset()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kPresetId));
    const int selection = combo->GetCurSel();
    // With nothing selected the plane keeps its earlier preset.
    if (selection >= 0) m_nPreset[m_nPlane] = static_cast<int>(combo->GetItemData(selection));
    ApplyPreset(m_nPlane);
    StartPreView();
}

void CDlgToneCurve::OnReset()
{
    // Goes back to the chosen preset and drops edits to this plane; other planes keep theirs.
    ApplyPreset(m_nPlane);
    StartPreView();
}

void CDlgToneCurve::OnPlane()
{
    UpdateData(TRUE);
    // No checked button reads as -1, and the value indexes the curve arrays next.
    m_nPlane = std::clamp(m_nPlane, 0, Planes() - 1);
    ShowPlane();
    StartPreView();
}

void CDlgToneCurve::OnToneCurveChanged()
{
    // Copied at once, so switching planes later needs no separate store.
    m_Ctrl.GetCurveData(m_Curve[m_nPlane]);
    StartPreView();
}

LRESULT CDlgToneCurve::OnDirection(WPARAM wParam, LPARAM)
{
    std::vector<float>& curve = m_Curve[m_nPlane];
    if (!BendSegment(curve.data(), m_nSample, m_Ctrl.GetRangeStart(), m_Ctrl.GetRangeEnd(),
                     static_cast<int>(LOWORD(wParam))))
        return 0;
    // The bend changes samples alone; the control takes them and its data is read back, so that
    // array and control agree.
    m_Ctrl.SetCurveSamples(curve, FALSE);
    m_Ctrl.GetCurveData(curve);
    StartPreView();
    return 0;
}

void CDlgToneCurve::OnSave()
{
    CString path;
    if (!AskParamFile(TRUE, IDS_CURVE_FILTER, "curve%d.txt", s_nFileCount, path)) return;
    // Counted after the file question is accepted, so a cancelled save uses up no number.
    ++s_nFileCount;
    SetParameterFile(path);
    SetParamFileProperty(kFileId, kFileVersion);
    // What follows the samples and the count is split evenly between x and y. With 256 samples and
    // length 289, P is 16: x fills 257 to 272 and y fills 273 to 288.
    const int P = (m_nLength - m_nSample - 1) / 2;
    for (int p = 0; p < Planes(); ++p) {
        const std::vector<float>& curve = m_Curve[p];
        // Clears points left from an earlier save, which could otherwise outlast a curve with
        // fewer points.
        RemoveParamSection(kSections[p]);
        int n = std::clamp(static_cast<int>(curve[m_nSample]), 0, P);
        UpdateParam(kSections[p], "Num", 0, n, TRUE);
        for (int k = 0; k < n; ++k) {
            CString key, value;
            key.Format("Pos%d", k);
            // Six decimals, as in 0.250000,0.500000; OnLoad splits the pair at the comma.
            value.Format("%f,%f", curve[m_nSample + 1 + k], curve[m_nSample + P + 1 + k]);
            UpdateParam(kSections[p], key, CString(), value, TRUE);
        }
    }
}

void CDlgToneCurve::OnLoad()
{
    CString path;
    if (!AskParamFile(FALSE, IDS_CURVE_FILTER, nullptr, 0, path)) return;
    SetParameterFile(path);
    if (!AcceptParamFile(*this, kFileId, kFileVersion)) return;
    // Every point count is checked before anything changes: one outside the point slots would write past
    // the curve data, so such a file is refused as damaged.
    const int P = (m_nLength - m_nSample - 1) / 2;
    std::array<int, 4> counts{};
    for (int p = 0; p < Planes(); ++p) {
        UpdateParam(kSections[p], "Num", 0, counts[p], FALSE);
        if (counts[p] < 0 || counts[p] > P) {
            FileioMsgBox(AfxGetMainWnd(), kDamagedFile, AfxGetAppName(), "", MB_ICONEXCLAMATION);
            return;
        }
    }
    for (int p = 0; p < Planes(); ++p) {
        std::vector<float>& curve = m_Curve[p];
        curve[m_nSample] = static_cast<float>(counts[p]);
        // Runs over all P slots, not just the loaded points, so that unused slots become zero
        // instead of keeping the old curve.
        for (int k = 0; k < P; ++k) {
            double x = 0.0, y = 0.0;
            if (k < counts[p]) {
                CString key, text;
                key.Format("Pos%d", k);
                UpdateParam(kSections[p], key, CString("0.0,0.0"), text, FALSE);
                text.TrimLeft();
                x = NumericTextToDouble(text);
                const int comma = text.Find(',');
                // Without a comma y stays 0.
                if (comma >= 0) {
                    CString rest = text.Mid(comma + 1);
                    rest.TrimLeft(" ,");
                    y = NumericTextToDouble(rest);
                }
            }
            curve[m_nSample + 1 + k] = static_cast<float>(x);
            curve[m_nSample + P + 1 + k] = static_cast<float>(y);
        }
        // The file holds points but no samples, so the curve goes through the control and is read
        // back before ImageProc uses it.
        m_Ctrl.SetCurveData(curve);
        m_Ctrl.GetCurveData(curve);
    }
    UpdateData(TRUE);
    ShowPlane();
    StartPreView();
}

IMGDLG_GALLERY(CDlgToneCurve, 3)
