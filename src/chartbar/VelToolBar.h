// The base of the chart side's toolbars: the ordinary look, or the dark look of the chart
// ("General"/"ColorScheme" 1, read when the toolbar is constructed), and one button place that a derived
// toolbar may fill with a control of its own (the label command), kept on a plain background.
#pragma once

#include "GdiObject.h"
#include "ToolBar.h"

class CFrameWnd;

class CVelToolBar : public CToolBar {
    DECLARE_DYNAMIC(CVelToolBar)
public:
    static constexpr COLORREF kDarkBackground = RGB(51, 51, 51);
    static constexpr COLORREF kDarkInnerFrame = RGB(16, 16, 16);
    static constexpr COLORREF kDarkText = RGB(51, 220, 51);
    static constexpr COLORREF kDarkDither = RGB(92, 92, 92);
    static constexpr COLORREF kDarkFloatingFrame = RGB(84, 84, 84);
    static constexpr COLORREF kDarkSeparator = RGB(128, 128, 128);

    CVelToolBar();
    ~CVelToolBar() override;

    // Creates the toolbar (inside parent when parent is not a frame) and loads the toolbar resource of the
    // same id; FALSE when either fails.
    BOOL CreateVelBar(CWnd* parent, UINT id);
    // One of the chart toolbars of the frame: flat, one row, with a gripper, dockable on every side, its
    // buttons from the toolbar resource id and its title from the string titleId.
    BOOL CreateFrameBar(CFrameWnd* frame, UINT id, UINT titleId);
    void SetLabelCommand(UINT id);
    UINT GetLabelCommand() const { return m_nLabelCommand; }
    // 0 the ordinary look, 1 the dark look.
    int GetLook() const { return m_nLook; }
    BOOL IsDarkLook() const { return m_nLook == 1; }
    // The brush of disabled and pressed buttons in the dark look; null in the ordinary look.
    CBrush* GetDitherBrush() { return IsDarkLook() ? &m_brushDither : nullptr; }
    // The colours of the look applied to the toolbar's buttons and frames.
    void ApplyLook();

private:
    CBrush m_brushDither;
    UINT m_nLabelCommand = 0;
    int m_nLook = 0;
};
