// CDialogBar: a bar made from a dialog template (a QWidget-rooted .ui), docked like a toolbar. Its controls'
// commands that the bar's own map does not handle go to the frame's routing; Enter sends IDOK to the frame;
// its buttons, checks and texts update through the frame's routing in the idle pass.
#pragma once

#include <memory>
#include <vector>

#include "ControlBar.h"

class CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar();
    ~CDialogBar() override;
    using CWnd::Create;

    // style: the bar's alignment (CBRS_TOP ...) with WS_VISIBLE.
    BOOL Create(CWnd* parent, UINT templateId, UINT style, UINT id);
    // The bar as a child window of parent (a docking bar's): parent places it with MoveWindow and updates it
    // through OnUpdateCmdUI; commands and Enter still go to the frame.
    BOOL CreateInside(CWnd* parent, UINT templateId, UINT style, UINT id);
    // The size the template's form asks for.
    CSize CalcFixedLayout() const;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHndler) override;

private:
    std::vector<std::unique_ptr<CWnd>> m_controls;
};
