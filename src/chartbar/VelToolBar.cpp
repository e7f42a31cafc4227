/*
 * Gives the chart toolbars their window, buttons and colours. The constructor fixes the look from
 * the stored setting, the two create methods make the window and load its buttons, and both end in
 * ApplyLook, which colours the result through a Qt style sheet. ApplyLook returns at once while
 * there is no Qt toolbar, so the label command may be set before creation.
 */
#include "VelToolBar.h"

#include <QToolBar>

#include "MDIFrame.h"
#include "Registry.h"
#include "VelDialogBase.h"

IMPLEMENT_DYNAMIC(CVelToolBar, CToolBar)

namespace {

// Turns a COLORREF into style sheet text: RGB(51, 51, 51) becomes "rgb(51, 51, 51)".
QString Rgb(COLORREF c)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(GetRValue(c)).arg(GetGValue(c)).arg(GetBValue(c));
}

}  // namespace

CVelToolBar::CVelToolBar()
{
    // Read once here, so a later change of the setting does not reach a toolbar that already
    // exists. A missing entry gives 0, the ordinary look.
    m_nLook = CRegistry::Read("General", "ColorScheme", 0);
    // GetDitherBrush tests the same look, so the brush left empty in the ordinary look is not
    // handed out.
    if (IsDarkLook()) m_brushDither.CreateSolidBrush(kDarkDither);
}

CVelToolBar::~CVelToolBar() = default;

BOOL CVelToolBar::CreateVelBar(CWnd* parent, UINT id)
{
    const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_TOOLTIPS | CBRS_FLYBY |
                        CBRS_FLOAT_MULTI;
    const BOOL created = dynamic_cast<CFrameWnd*>(parent)
                             ? CreateEx(parent, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_WRAPABLE, style,
                                        CRect(0, 0, 0, 0), id)
                             : CreateInside(parent, style, id);
    // ApplyLook follows the loading because in the dark look it also recolours the button images.
    if (!created || !LoadToolBar(id)) return FALSE;
    ApplyLook();
    return TRUE;
}

BOOL CVelToolBar::CreateFrameBar(CFrameWnd* frame, UINT id, UINT titleId)
{
    const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_TOP | CBRS_FLYBY | CBRS_TOOLTIPS | CBRS_SIZE_DYNAMIC;
    // The null test comes first, so CreateEx is not called without a frame.
    if (!frame || !CreateEx(frame, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_WRAPABLE, style, CRect(0, 0, 0, 0), id) ||
        !LoadToolBar(id))
        return FALSE;
    ApplyLook();
    EnableDocking(CBRS_ALIGN_ANY);
    CString title;
    title.LoadString(titleId);
    SetWindowText(title);
    return TRUE;
}

void CVelToolBar::SetLabelCommand(UINT id)
{
    m_nLabelCommand = id;
    ApplyLook();
}

void CVelToolBar::ApplyLook()
{
    QToolBar* tb = GetToolBarCtrl();
    if (!tb) return;
    // A disabled button keeps its lighter tile; its pictogram is dimmed to the look's disabled text.
    if (IsDarkLook()) SetImageGrounds(kDarkBackground, VEL_DISABLED_TEXT, kDarkDither);
    SetDarkGround(IsDarkLook());
    // The empty sheet clears a dark one, and the buttons fall back to the application's own style.
    if (!IsDarkLook()) {
        tb->setStyleSheet(QString());
        return;
    }
    // The floating frame is the toolbar's own window here, so one sheet draws docked and floating bars. A box's
    // dropped-down list marks its choice with the look's highlighted row.
    tb->setStyleSheet(QStringLiteral("QToolBar { background: %1; border: 1px solid %2; }"
                                     "QToolBar[floating=\"true\"] { border: 1px solid %3; }"
                                     "QToolButton { color: %4; background: %1; border: none; }"
                                     "QToolButton:disabled { background: %5; }"
                                     "QToolButton:pressed, QToolButton:checked { background: %2; border: 1px solid %6; }"
                                     "QToolBar > QWidget { background: %1; }"
                                     "QToolBar > QComboBox { color: %4; background: %2; border: 1px solid %6;"
                                     " selection-color: %4; selection-background-color: %7; }"
                                     "QToolBar > QComboBox QAbstractItemView { color: %4; background: %1; }"
                                     "QToolBar::separator { background: %6; width: 1px; height: 1px; margin: 3px; }")
                          .arg(Rgb(kDarkBackground), Rgb(kDarkInnerFrame), Rgb(kDarkFloatingFrame), Rgb(kDarkText),
                               Rgb(kDarkDither), Rgb(kDarkSeparator), Rgb(VEL_HIGHLIGHT_ROW)));
}
