// CDialog: a dialog built from a numbered template (see DialogTemplates.h), modal or modeless.
//
// Modal: DoModal builds the window, makes one wrapper per control id, calls OnInitDialog before the window
// shows (the base runs UpdateData(FALSE)), runs the dialog modal to its parent and returns what was given to
// EndDialog; EndDialog inside OnInitDialog returns that result without showing anything.
// Modeless: Create builds the window hidden (shown when the template says visible) and calls OnInitDialog;
// EndDialog, OnOK and OnCancel hide it; it keeps its controls' state until DestroyWindow, and the object may
// Create again afterwards. A null parent means the main window, for both.
// Enter sends WM_COMMAND with the default button's id (IDOK when there is none), Esc and the close box send
// WM_COMMAND(IDCANCEL); Qt never closes a dialog by itself. OnDestroy runs whichever way the dialog ends.
#pragma once

#include <memory>
#include <vector>

#include "MsgBox.h"
#include "Wnd.h"

class QDialog;

constexpr UINT ID_HELP = 0xE146;  // 57670, the Help button of templates
constexpr WORD DC_HASDEFID = 0x534B;

namespace fw {
class DialogWidget;
}

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                void* context = nullptr) override
    {
        return CWnd::Create(className, windowName, style, rect, parent, id, context);
    }

    // Called when the controls exist and the window is not yet shown. TRUE lets the framework give the
    // focus to the first control; return FALSE after setting the focus yourself.
    virtual BOOL OnInitDialog();
    virtual void OnOK();      // UpdateData(TRUE), and EndDialog(IDOK) when it succeeds
    virtual void OnCancel();  // EndDialog(IDCANCEL)
    void EndDialog(int result);

    void GotoDlgCtrl(CWnd* control);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void SetDefID(UINT id);
    DWORD GetDefID() const;  // MAKELONG(id, DC_HASDEFID), 0 when the dialog has no default button
    // Dialog units to pixels with the fixed base units of GetDialogBaseUnits.
    void MapDialogRect(LPRECT rect) const;

    UINT GetTemplateId() const { return m_nIDTemplate; }
    BOOL IsModal() const { return m_modal; }

    afx_msg void OnHelp();

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Framework internals: what Enter does.
    void PressDefault();

protected:
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;
    UINT m_nIDHelp = 0;

    // Builds the window and its control wrappers, then runs OnInitDialog. FALSE when the template is unknown.
    BOOL BuildDialog(CWnd* parent, bool modal);
    // Wraps every control with an id below root (a template's widgets added later, too).
    void WrapControls(QWidget* root);
    // Runs a Qt dialog made elsewhere (a common dialog) as this window: adopts it, adds the controls of
    // the template extraTemplateId (0: none) in a row below its layout, calls OnInitDialog, runs it modal
    // and destroys the window. Returns QDialog's result code (Accepted/Rejected). The widget is deleted.
    // ownControls: widgets of the Qt dialog itself that the program reads by id.
    int RunAdoptedModal(QDialog* widget, UINT extraTemplateId,
                        const std::vector<std::pair<QWidget*, UINT>>& ownControls = {});

    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::unique_ptr<CWnd>> m_controls;
    int m_result = -1;
    bool m_modal = false;
    bool m_ended = false;
    bool m_inLoop = false;
    bool m_showAfterInit = false;
    UINT m_defId = 0;
};

// Base units for dialog-unit conversions: LOWORD horizontal, HIWORD vertical (fixed, machine-independent).
LONG GetDialogBaseUnits();
