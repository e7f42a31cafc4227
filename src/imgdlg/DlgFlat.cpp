/*
 * Corrects a brightness trend in the picture from geometry the user sets on two child controls.
 * The thumbnail supplies image points, one centre for method 0 or a start and an end for method 1.
 * UpdateGraph passes them to the graph, and ImageProc combines them with the graph's curve to
 * compute m_pImage from m_pUndo. Mouse messages arrive at the dialog and are forwarded to both
 * controls. m_bUpdating marks the dialog's own data exchange, so that OnContour ignores edit
 * notifications caused by it. The handle positions can be written to a parameter file and read
 * back.
 */
#include "DlgFlat.h"

#include <algorithm>
#include <cstdlib>

#include "Gallery.h"
#include "App.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "DlgPicColor.h"
#include "ImgDlgParamFile.h"
#include "ImgDlgGallery.h"
#include "ImgDlgStrings.h"
#include "ImgDlgValues.h"
#include "ImgFlat.h"
#include "ImgOpClass.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "UndoKind.h"
#include "VelImage.h"
#include "ui_8029_DlgFlat.h"

AFX_DIALOG_TEMPLATE(8029, Dlg8029)

namespace {
constexpr UINT kFlatChars = 7;
constexpr const char* kFlatSection = "DlgFlat";
constexpr const char* kFileId = "Flat";
constexpr const char* kFileVersion = "4.0";
constexpr int kMethodCombo = 1577;
int g_nSaveCount = 1;  // the next suggested "flat%d.txt"
}  // namespace

BEGIN_MESSAGE_MAP(CDlgFlat, CPicPreviewDialog)
    ON_WM_PAINT()
    ON_BN_CLICKED(1301, OnDirection)
    ON_BN_CLICKED(1302, OnDirection)
    ON_CBN_SELCHANGE(kMethodCombo, OnMethod)
    ON_BN_CLICKED(1580, OnContour)
    ON_EN_CHANGE(1585, OnContour)
    ON_NOTIFY(UDN_DELTAPOS, 1586, OnSpinStep)
    ON_BN_CLICKED(1587, OnColour)
    ON_BN_CLICKED(1013, OnSave)
    ON_BN_CLICKED(1012, OnLoad)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CDlgFlat::CDlgFlat(CWnd* parent) : CPicPreviewDialog(IDD, parent) {}

// The method combo is not exchanged here: m_nMethod changes only where the code reads or sets the
// combo itself, so UpdateData alone never brings in a new method.
void CDlgFlat::DoDataExchange(CDataExchange* dx)
{
    CPicPreviewDialog::DoDataExchange(dx);
    DDX_Radio(dx, 1301, m_nDirection);
    DDX_Check(dx, 1580, m_bContour);
    DDX_Int(dx, 1585, m_nContourStep, FALSE, kFlatChars);
}

void CDlgFlat::UpdateRegistry(BOOL save, const char*)
{
    CPicPreviewDialog::UpdateRegistry(save, kFlatSection);
    UpdateReg(kFlatSection, "Method", 0, m_nMethod, CRegistry::integer, save);
    UpdateReg(kFlatSection, "Direction", 0, m_nDirection, CRegistry::integer, save);
    UpdateReg(kFlatSection, "Contour", 0, m_bContour, CRegistry::flag, save);
    UpdateReg(kFlatSection, "ContourStep", 10, m_nContourStep, CRegistry::integer, save);
    // The registry call works on int, so the colours pass through int copies and are taken back
    // afterwards, which matters when loading. A COLORREF keeps red in its low byte: the default
    // 255 is pure red and 65280, which is 255 * 256, pure green.
    int parabolic = static_cast<int>(m_ParabolicColor), linear = static_cast<int>(m_LinearColor);
    UpdateReg(kFlatSection, "ParabolicColor", 255, parabolic, CRegistry::integer, save);
    UpdateReg(kFlatSection, "LinearColor", 65280, linear, CRegistry::integer, save);
    m_ParabolicColor = static_cast<COLORREF>(parabolic);
    m_LinearColor = static_cast<COLORREF>(linear);
}

BOOL CDlgFlat::OnInitDialog()
{
    m_hCursor = LoadCursor(nullptr, IDC_ARROW);
    CWaitCursor wait;
    // Filling the controls raises change notifications. The flag stays set until the end so that
    // OnContour does not run on a half-built dialog.
    m_bUpdating = TRUE;
    m_Thumbnail.SubclassDlgItem(1299, this);
    AfxMarkContent(&m_Thumbnail);  // the user's image, with the correction's centre drawn over it
    m_Graph.SubclassDlgItem(1300, this);
    CPicPreviewDialog::OnInitDialog();
    m_hOldCursor = m_hCursor;
    // The dialog opens horizontal whatever the member held before, in step with the graph's
    // Horizontal(TRUE) below.
    m_nDirection = 0;
    // The undo image holds the unprocessed picture from now on; the target keeps showing it until the first
    // preview band is computed.
    PrepareUndoBuf(UNDOBUF_COPY);
    // Both controls show the unprocessed picture, so the profile does not change with the preview.
    // The target is used only if no undo image could be made.
    CVelImage* source = (m_pUndo && !m_pUndo->IsEmpty()) ? m_pUndo : m_pImage;
    m_Thumbnail.Init(source, 0, m_hCursor);
    m_Graph.Init(m_hCursor);
    m_Graph.Horizontal(TRUE);
    m_Graph.SetImage(source);
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kMethodCombo))) {
        combo->ResetContent();
        combo->AddString(ImgDlgString(8213));
        combo->AddString(ImgDlgString(8212));
        combo->SetCurSel(std::clamp(m_nMethod, 0, 1));
    }
    // The stored method can be any integer. It is limited to the two entries of the combo before
    // colour and fitting method are chosen from it.
    m_nMethod = std::clamp(m_nMethod, 0, 1);
    m_Color = m_nMethod == 0 ? m_ParabolicColor : m_LinearColor;
    m_Thumbnail.SetFittingMethod(m_nMethod, m_Color);
    m_Thumbnail.SetContour(m_bContour, m_nContourStep, 0);
    m_Graph.SetFittingMethod(m_nMethod, m_Color);
    ShowMethod();
    UpdateData(FALSE);
    m_bUpdating = FALSE;
    return TRUE;
}

// The direction radios matter to method 0 alone, because method 1 takes its direction from the two
// points; they are disabled there.
void CDlgFlat::ShowMethod()
{
    SetDlgItemText(1578, ImgDlgString(m_nMethod == 0 ? 8214 : 8215));
    for (int id : {1581, 1301, 1302})
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(m_nMethod == 0);
}

void CDlgFlat::OnPaint()
{
    CPaintDC dc(this);
    // The handles are placed at the first paint and not in OnInitDialog, and the graph is filled
    // right after because it needs the handles' image points. The flag is set first so that later
    // paints leave the handles where the user has put them.
    if (!m_bFirstShown) {
        m_bFirstShown = TRUE;
        m_Thumbnail.PlaceHandles(nullptr);
        m_Thumbnail.Invalidate(FALSE);
        UpdateGraph();
    }
}

// Carries the thumbnail's points to the graph, so it has to run after each change of handles,
// direction or method. When GetImagePt fails, the members and the graph keep the last points that
// mapped.
void CDlgFlat::UpdateGraph()
{
    m_bUpdating = TRUE;
    UpdateData(TRUE);
    m_bUpdating = FALSE;
    if (m_nMethod == 0) {
        CPoint centre;
        if (m_Thumbnail.GetImagePt(centre)) {
            m_ptCentre = centre;
            m_Graph.SetPoint(centre);
        }
    } else {
        CPoint a, b;
        if (m_Thumbnail.GetImagePt(a, b)) {
            m_ptStart = a;
            m_ptEnd = b;
            m_Graph.SetPointLinear(a, b);
        }
    }
    m_Graph.Invalidate(FALSE);
}

BOOL CDlgFlat::ImageProc(CRect* rect, BOOL final)
{
    // Without an undo image there is nothing to compute from: the picture stays as it is and the
    // call still returns TRUE.
    if (!m_pImage || !m_pUndo || m_pUndo->IsEmpty()) return TRUE;
    UpdateData(TRUE);
    CPoint centre;
    double c1 = 0, c2 = 0;
    // Only the coefficients c1 and c2 are used from the graph. The position comes from the
    // thumbnail below, or from the last point that mapped if the handles give none now.
    m_Graph.GetCurve(centre, c1, c2);
    if (m_nMethod == 0) {
        CPoint p;
        if (m_Thumbnail.GetImagePt(p)) m_ptCentre = p;
        m_pUndo->CalcMinMax();
        ImgApply<CImgFlat>(*m_pImage, [&](CImgFlat& op) { op.Do(m_pUndo, m_ptCentre, c1, c2, rect, final); });
    } else {
        CPoint a, b;
        if (m_Thumbnail.GetImagePt(a, b)) m_ptStart = a, m_ptEnd = b;
        ImgApply<CImgFlat>(*m_pImage, [&](CImgFlat& op) { op.Do(m_pUndo, m_ptStart, m_ptEnd, c1, c2, rect, final); });
    }
    return TRUE;
}

void CDlgFlat::OnDirection()
{
    m_bUpdating = TRUE;
    UpdateData(TRUE);
    m_bUpdating = FALSE;
    m_Thumbnail.Horizontal(m_nDirection == 0);
    m_Graph.Horizontal(m_nDirection == 0);
    StartPreView();
    m_Thumbnail.PlaceHandles(nullptr);
    m_Thumbnail.Invalidate(FALSE);
    UpdateGraph();
}

void CDlgFlat::OnMethod()
{
    m_bUpdating = TRUE;
    UpdateData(TRUE);
    m_bUpdating = FALSE;
    // GetCurSel gives -1 when nothing is selected, which becomes method 0.
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kMethodCombo))) m_nMethod = std::max(0, combo->GetCurSel());
    m_Color = m_nMethod == 0 ? m_ParabolicColor : m_LinearColor;
    m_Thumbnail.SetFittingMethod(m_nMethod, m_Color);
    m_Graph.SetFittingMethod(m_nMethod, m_Color);
    ShowMethod();
    m_Thumbnail.Invalidate(FALSE);
    UpdateGraph();
    StartPreView();
}

void CDlgFlat::OnContour()
{
    if (m_bUpdating) return;
    m_bUpdating = TRUE;
    UpdateData(TRUE);
    m_bUpdating = FALSE;
    // Contours are drawn by the thumbnail only and have no part in ImageProc, so repainting it is
    // enough and no preview is started.
    m_Thumbnail.SetContour(m_bContour, m_nContourStep, 0);
    m_Thumbnail.Invalidate(FALSE);
}

void CDlgFlat::OnSpinStep(NMHDR* header, LRESULT* result)
{
    m_bUpdating = TRUE;
    UpdateData(TRUE);
    m_nContourStep =
        static_cast<int>(SpinValue(m_nContourStep, reinterpret_cast<NMUPDOWN*>(header)->iDelta, 1.0, 1.0, 256.0));
    UpdateData(FALSE);
    m_bUpdating = FALSE;
    m_Thumbnail.SetContour(m_bContour, m_nContourStep, 0);
    m_Thumbnail.Invalidate(FALSE);
    *result = 0;
}

void CDlgFlat::OnColour()
{
    CDlgPicColor dialog(m_Color);
    if (dialog.DoModal() != IDOK) return;
    // The colour is kept twice: m_Color for drawing now, and the current method's own colour so
    // that OnMethod finds it again after a switch. It does not enter ImageProc, so the preview
    // need not restart.
    m_Color = dialog.GetColor();
    (m_nMethod == 0 ? m_ParabolicColor : m_LinearColor) = m_Color;
    m_Thumbnail.SetFittingMethod(m_nMethod, m_Color);
    m_Graph.SetFittingMethod(m_nMethod, m_Color);
    m_Thumbnail.Invalidate(FALSE);
    UpdateGraph();
}

// ---- parameter files

CString CDlgFlat::PointText(CPoint p)
{
    CString text;
    // The second argument of PixelToDLU selects the vertical scale, so x passes FALSE and y TRUE.
    // ParsePoint must use the same pairing.
    text.Format("%d,%d", PixelToDLU(p.x, FALSE), PixelToDLU(p.y, TRUE));
    return text;
}

// Reverses PointText and accepts blanks before either number. From " 12, 34" the leading blank is
// cut, "12" gives x, and the rest ", 34" loses its comma and blank to give y = 34. Without a comma
// the whole text is read as x and y becomes 0; text that is no number also counts as 0.
CPoint CDlgFlat::ParsePoint(const CString& text)
{
    std::string s = text.GetString();
    s.erase(0, s.find_first_not_of(" \t"));
    const size_t comma = s.find(',');
    const int x = std::atoi(s.substr(0, comma).c_str());
    std::string rest = comma == std::string::npos ? std::string() : s.substr(comma);
    rest.erase(0, rest.find_first_not_of(", \t"));
    const int y = std::atoi(rest.c_str());
    return CPoint(DLUToPixel(x, FALSE), DLUToPixel(y, TRUE));
}

void CDlgFlat::WritePoint(const char* section, const char* key, CPoint p)
{
    CString text = PointText(p);
    UpdateParam(section, key, CString("0,0"), text, TRUE);
}

CPoint CDlgFlat::ReadPoint(const char* section, const char* key)
{
    CString text;
    // A missing key reads as "0,0", which ParsePoint turns into the origin.
    UpdateParam(section, key, CString("0,0"), text, FALSE);
    return ParsePoint(text);
}

BOOL CDlgFlat::SaveParam(const CString& path)
{
    SetParameterFile(path);
    // The old sections are removed before writing so that saving over an existing file leaves no
    // stale keys. A GraphDir from an earlier method 0 save would otherwise survive a method 1
    // save, which does not write one.
    RemoveParamSection("General");
    SetParamFileProperty(kFileId, kFileVersion);
    m_bUpdating = TRUE;
    UpdateData(TRUE);
    m_bUpdating = FALSE;
    RemoveParamSection("Thumbnail");
    RemoveParamSection("Graph");
    UpdateParam("General", "Method", 0, m_nMethod, TRUE);
    if (m_nMethod == 0) UpdateParam("General", "GraphDir", 0, m_nDirection, TRUE);
    CPoint centre, left, right;
    m_Thumbnail.GetHandlePoint(centre, left, right);
    WritePoint("Thumbnail", "PointCenter", centre);
    WritePoint("Thumbnail", "PointLeft", left);
    WritePoint("Thumbnail", "PointRight", right);
    m_Graph.GetHandlePoint(centre, left, right);
    WritePoint("Graph", "PointCenter", centre);
    WritePoint("Graph", "PointLeft", left);
    WritePoint("Graph", "PointRight", right);
    return TRUE;
}

BOOL CDlgFlat::LoadParam(const CString& path)
{
    SetParameterFile(path);
    // A refused file ends here, before any member or control has been changed.
    if (!AcceptParamFile(*this, kFileId, kFileVersion)) return FALSE;
    UpdateParam("General", "Method", 0, m_nMethod, FALSE);
    m_nMethod = std::clamp(m_nMethod, 0, 1);
    // The combo has to be set as well, because OnMethod at the end takes m_nMethod back from it
    // and would otherwise undo the loaded method.
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kMethodCombo))) combo->SetCurSel(m_nMethod);
    if (m_nMethod == 0) UpdateParam("General", "GraphDir", 0, m_nDirection, FALSE);
    // All six points are read before the first handle is moved.
    const CPoint tc = ReadPoint("Thumbnail", "PointCenter"), tl = ReadPoint("Thumbnail", "PointLeft"),
                 tr = ReadPoint("Thumbnail", "PointRight");
    const CPoint gc = ReadPoint("Graph", "PointCenter"), gl = ReadPoint("Graph", "PointLeft"),
                 gr = ReadPoint("Graph", "PointRight");
    m_Thumbnail.SetFittingMethod(m_nMethod, m_Color);
    m_Graph.SetFittingMethod(m_nMethod, m_Color);
    m_Thumbnail.SetHandlePoint(tc, tl, tr);
    m_Thumbnail.Invalidate(FALSE);
    UpdateGraph();
    m_Graph.SetHandlePoint(gc, gl, gr);
    m_bUpdating = TRUE;
    UpdateData(FALSE);
    m_bUpdating = FALSE;
    OnMethod();
    return TRUE;
}

void CDlgFlat::OnSave()
{
    CString path;
    if (!AskParamFile(TRUE, 8216, "flat%d.txt", g_nSaveCount, path)) return;
    // The number advances only after a successful save: flat1.txt is suggested until it has been
    // written, then flat2.txt. The count lasts as long as the program runs, not just one dialog.
    if (SaveParam(path)) ++g_nSaveCount;
}

void CDlgFlat::OnLoad()
{
    CString path;
    if (!AskParamFile(FALSE, 8216, "flat%d.txt", g_nSaveCount, path)) return;
    if (LoadParam(path)) StartPreView();
}

// ---- mouse, forwarded to both controls

CPoint CDlgFlat::ToControl(CWnd& control, CPoint point)
{
    // The point is a copy, so the caller can convert the same dialog position once for each
    // control. Screen coordinates are the common ground between the two windows.
    ClientToScreen(&point);
    control.ScreenToClient(&point);
    return point;
}

void CDlgFlat::OnLButtonDown(UINT flags, CPoint point)
{
    // With the capture set, a drag that leaves the dialog still delivers its moves and the button
    // release, so no control is left in the middle of a drag.
    SetCapture();
    m_Thumbnail.LButtonDown(flags, ToControl(m_Thumbnail, point));
    m_Graph.LButtonDown(flags, ToControl(m_Graph, point));
}

void CDlgFlat::OnLButtonUp(UINT flags, CPoint point)
{
    ReleaseCapture();
    m_Thumbnail.LButtonUp(flags, ToControl(m_Thumbnail, point));
    m_Graph.LButtonUp(flags, ToControl(m_Graph, point));
    UpdateGraph();
}

void CDlgFlat::OnMouseMove(UINT flags, CPoint point)
{
    const BOOL thumb = m_Thumbnail.MouseMove(flags, ToControl(m_Thumbnail, point));
    // The graph receives the new image points before it handles the same mouse move itself. The
    // preview is then restarted once, even if both controls reacted.
    if (thumb) UpdateGraph();
    const BOOL graph = m_Graph.MouseMove(flags, ToControl(m_Graph, point));
    if (thumb || graph) StartPreView();
}

IMGDLG_GALLERY(CDlgFlat, 1)
