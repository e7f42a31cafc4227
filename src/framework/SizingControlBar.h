// A resizable docking bar with a caption (gripper) and a close box, over a QDockWidget whose client is the
// bar's own window: the derived bar lays out its children in OnSize of that window. The close box hides the
// bar through OnCloseBox, which a derived bar overrides to learn of it (calling the base to hide). Docked
// and floating sizes are kept in the application profile section "<profile>-SCBar-<id>" as sizeHorzCX,
// sizeHorzCY, sizeVertCX, sizeVertCY, sizeFloatCX and sizeFloatCY.
#pragma once

#include "ControlBar.h"

class QDockWidget;

class CSizingControlBar : public CControlBar {
    DECLARE_DYNAMIC(CSizingControlBar)
public:
    CSizingControlBar();
    ~CSizingControlBar() override;
    using CWnd::Create;

    // parentFrame: the frame the bar docks in; defaultSize: the bar's size docked and floating until a
    // stored size replaces it. style: WS_VISIBLE and the initial side (CBRS_ALIGN_...; right when none).
    virtual BOOL Create(LPCSTR title, CWnd* parentFrame, CSize defaultSize, BOOL hasGripper, UINT id,
                        DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP);
    virtual void LoadState(LPCSTR profileName);
    virtual void SaveState(LPCSTR profileName);
    // The user closed the bar with its close box: the base hides it.
    virtual void OnCloseBox();

    BOOL IsHorzDocked() const;
    BOOL IsVertDocked() const;
    QDockWidget* GetDockWidget() const;

    CSize m_szHorz;
    CSize m_szVert;
    CSize m_szFloat;

private:
    void RememberSize();
    void ApplySize();
};

// The same bar with a gripper caption (the caption is Qt's in both).
class CSizingControlBarG : public CSizingControlBar {
    DECLARE_DYNAMIC(CSizingControlBarG)
};
