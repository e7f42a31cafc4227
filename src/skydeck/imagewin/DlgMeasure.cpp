/*
 * Turns a line between two image pixels into a sky distance and a position angle, and keeps a
 * modeless window showing them. SetLine stores the end points, and Recompute passes them with the
 * current settings to MeasureLine, formats the result and writes it to the controls. Edits in the
 * controls come back through OnChangeValue into the same Recompute, with m_nQuiet stopping the
 * window from answering its own writes. Settings are loaded when the window is created and saved
 * when it is destroyed.
 */
#include "DlgMeasure.h"

#include <cmath>

#include "App.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "DrawingTools.h"
#include "Gallery.h"
#include "NumericDDX.h"
#include "PrcCcdInformation.h"
#include "Registry.h"
#include "VelMessages.h"
#include "ui_1005_DlgMeasure.h"

AFX_DIALOG_TEMPLATE(1005, Dlg1005)

namespace {

constexpr int kDistanceId = 10600;
constexpr int kUnitId = 10602;
constexpr int kCcdButtonId = 10603;
constexpr int kImageAngleId = 10604;
constexpr int kFlipId = 10605;
constexpr int kAngleId = 10606;
constexpr int kScaleXId = 10607;
constexpr int kScaleYId = 10608;
constexpr int kLineId = 10609;
constexpr UINT kNumberChars = 7;
constexpr UINT IDS_PIXEL_UNIT = 1344;
constexpr double kDegPerRad = 180.0 / 3.14159265358979323846;
constexpr const char* kNoValue = " --------";

}  // namespace

// Example: (120, 80) to (150, 40) at 9 arc seconds per pixel is 50 pixels long. It covers 270 by
// 360 arc seconds, so the distance is 450, shown as 7.5 for unit 1. With no flip and image angle 0
// the position angle is about 323.13 degrees.
MeasureResult MeasureLine(int x1, int y1, int x2, int y2, double scaleX, double scaleY, double imageAngle, int unit,
                          int flip)
{
    MeasureResult result{};
    // The casts make the squares double products, so long lines do not overflow int.
    result.pixelLength = std::sqrt(double(x1 - x2) * (x1 - x2) + double(y1 - y2) * (y1 - y2));
    result.hasLength = x1 != x2 || y1 != y2;
    // Coinciding points have no direction. The other fields stay zero or false from the
    // initialisation, and callers must test hasLength first.
    if (!result.hasLength) return result;
    const double arcSec = std::hypot(std::abs(x1 - x2) * scaleX, std::abs(y1 - y2) * scaleY);
    result.hasDistance = unit >= 0 && unit <= 2;
    result.distance = unit == 0 ? arcSec / 3600.0 : unit == 1 ? arcSec / 60.0 : arcSec;
    double dx = x2 - x1, dy = y2 - y1;  // image rows grow downward
    // Mirroring reverses one component of the direction only; the lengths above do not depend on
    // it.
    if (flip == 1) dx = -dx;
    if (flip == 2) dy = -dy;
    // atan2(dx, dy) measures from the downward direction, and the added 180 moves zero to up. A
    // line going left gives -90 + 180 = 90, so angles grow counterclockwise on the screen.
    double angle = std::atan2(dx, dy) * kDegPerRad + imageAngle + 180.0;
    // One subtraction suffices for image angles from 0 up to, but not including, 360, because the
    // other two terms add up to between 0 and 360.
    if (angle >= 360.0) angle -= 360.0;
    result.positionAngle = angle;
    return result;
}

BEGIN_MESSAGE_MAP(CDlgMeasure, CDialog)
    ON_CBN_SELCHANGE(kUnitId, OnChangeValue)
    ON_CBN_SELCHANGE(kFlipId, OnChangeValue)
    ON_EN_CHANGE(kScaleXId, OnChangeValue)
    ON_EN_CHANGE(kScaleYId, OnChangeValue)
    ON_EN_CHANGE(kImageAngleId, OnChangeValue)
    ON_BN_CLICKED(kCcdButtonId, OnBtnCcdInfo)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgMeasure::CDlgMeasure() : CDialog(IDD, nullptr) {}

BOOL CDlgMeasure::Create(CWnd* parent)
{
    return CDialog::Create(IDD, parent);
}

void CDlgMeasure::DoDataExchange(CDataExchange* dx)
{
    DDX_Double(dx, kScaleXId, m_dPixelArcSecX, FALSE, kNumberChars);
    DDX_Double(dx, kScaleYId, m_dPixelArcSecY, FALSE, kNumberChars);
    DDX_Double(dx, kImageAngleId, m_dImageAngle, FALSE, kNumberChars);
    DDX_Text(dx, kDistanceId, m_strDistance);
    DDX_Text(dx, kAngleId, m_strAngle);
    DDX_CBIndex(dx, kUnitId, m_nUnit);
    DDX_CBIndex(dx, kFlipId, m_nFlip);
    DDX_Text(dx, kLineId, m_strLine);
}

// One list serves loading and saving, so a key cannot be read under one name and written under
// another. The constants equal the initial values of the members in the class.
void CDlgMeasure::UpdateRegistry(BOOL save)
{
    CRegistry::UpdateReg(kSection, "Position", this, save);
    CRegistry::UpdateReg(kSection, "PixelArcSecX", 9.0, m_dPixelArcSecX, save);
    CRegistry::UpdateReg(kSection, "PixelArcSecY", 9.0, m_dPixelArcSecY, save);
    CRegistry::UpdateReg(kSection, "ImageAngle", 0.0, m_dImageAngle, save);
    CRegistry::UpdateReg(kSection, "ImageFlip", 0, m_nFlip, CRegistry::integer, save);
    CRegistry::UpdateReg(kSection, "Unit", 1, m_nUnit, CRegistry::integer, save);
}

BOOL CDlgMeasure::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Runs after the base call because Recompute ends by writing the loaded settings into the
    // controls, which must exist by then.
    UpdateRegistry(FALSE);
    Recompute();
    return TRUE;
}

void CDlgMeasure::OnDestroy()
{
    UpdateRegistry(TRUE);
    CDialog::OnDestroy();
}

void CDlgMeasure::OnCancel()
{
    // The close box hides the window; it keeps serving its document.
    ShowWindow(SW_HIDE);
}

void CDlgMeasure::ShowValues()
{
    // Writing the edits raises change notifications that would re-enter OnChangeValue. A counter
    // rather than a flag lets such sections nest.
    ++m_nQuiet;
    UpdateData(FALSE);
    --m_nQuiet;
}

void CDlgMeasure::Recompute()
{
    const MeasureResult r = MeasureLine(m_nX1, m_nY1, m_nX2, m_nY2, m_dPixelArcSecX, m_dPixelArcSecY, m_dImageAngle,
                                        m_nUnit, m_nFlip);
    // The whole number is shown: a distance of 100 degrees or more keeps its digits.
    if (!r.hasLength) {
        m_strDistance = kNoValue;
        m_strAngle = kNoValue;
    } else {
        // A unit outside 0 to 2, such as the -1 of a combo box without a selection, blanks the
        // distance but still shows the angle.
        if (r.hasDistance)
            m_strDistance.Format(" %f", r.distance);
        else
            m_strDistance.Empty();
        m_strAngle.Format(" %f", r.positionAngle);
    }
    ShowValues();
}

void CDlgMeasure::SetLine(int x1, int y1, int x2, int y2)
{
    // The points are kept so that a later change of scale, unit, flip or angle can recompute the
    // same line.
    m_nX1 = x1;
    m_nY1 = y1;
    m_nX2 = x2;
    m_nY2 = y2;
    const double length = std::sqrt(double(x1 - x2) * (x1 - x2) + double(y1 - y2) * (y1 - y2));
    m_strLine.Format(" (%d, %d) - (%d, %d) %.3f %s", x1, y1, x2, y2, length, ImageWinString(IDS_PIXEL_UNIT).GetString());
    Recompute();
}

void CDlgMeasure::Show(CDocument* document, CVelImage* /*image*/, int x1, int y1, int x2, int y2)
{
    ShowWindow(SW_SHOWNORMAL);
    m_pOwner = document;
    SetLine(x1, y1, x2, y2);
}

void CDlgMeasure::Hide(CDocument* document)
{
    // The null test matters: without it a null document would match an empty m_pOwner and hide the
    // window.
    if (!document || document != m_pOwner) return;
    ShowWindow(SW_HIDE);
    m_pOwner = nullptr;  // the document is going: keep no address of it
}

int CDlgMeasure::IsShownFor(CDocument* document)
{
    return document && document == m_pOwner && IsWindowVisible() ? 1 : 0;
}

void CDlgMeasure::Reload()
{
    UpdateRegistry(FALSE);
    Recompute();
}

void CDlgMeasure::OnChangeValue()
{
    if (m_nQuiet) return;
    // Held while the controls are read, so a notification raised meanwhile is dropped. It is
    // lowered again before Recompute, whose ShowValues raises it for its own writes.
    ++m_nQuiet;
    UpdateData(TRUE);
    --m_nQuiet;
    Recompute();
}

void CDlgMeasure::OnBtnCcdInfo()
{
    CPrcCcdInformation information;
    if (information.Dialog() != IDOK) return;
    m_dPixelArcSecX = information.m_dPixelScaleX;
    m_dPixelArcSecY = information.m_dPixelScaleY;
    // The members and controls carry the new scale before the main window is told, since
    // SendMessage returns only after its handler has run.
    Recompute();
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CHART_ANGLEOFFIELD, 0, 0);
}

AFX_GALLERY_WINDOW("imagewin", CDlgMeasure::IDD, CDlgMeasure, AFX_GALLERY_ONE_LOOK, []() {
    auto dialog = std::make_unique<CDlgMeasure>();
    if (!dialog->Create(nullptr)) return std::unique_ptr<CWnd>();
    dialog->Show(nullptr, nullptr, 120, 80, 150, 40);
    return std::unique_ptr<CWnd>(dialog.release());
})
