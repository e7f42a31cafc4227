// CVelDialog: the base of every chart-side dialog. It draws in the look read when it is constructed,
// attaches the themed OK, Cancel and Help buttons, and talks to the chart through a borrowed chart window
// (its virtual Doit, so a serialising wrapper serialises these calls too).
//
// Calling order of a derived dialog: construct with the chart pointers of the caller; in OnInitDialog call
// CVelDialog::OnInitDialog, attach the themed controls of the template and end with AttachControls; pass
// WM_CTLCOLOR and WM_PAINT on to CVelDialog.
#pragma once

#include "Collections.h"
#include "Dialog.h"
#include "FwString.h"
#include "VelButton.h"
#include "VelDialogBase.h"

class CCorVel;
class CDataExchange;

class CVelDialog : public CDialog, public CVelDialogBase {
public:
    CVelDialog(UINT templateId, CWnd* parent = nullptr);
    CVelDialog(CCorVel* fullChart, UINT templateId, CWnd* parent = nullptr);
    CVelDialog(CCorVel* fullChart, CCorVel* subChart, UINT templateId, CWnd* parent = nullptr);

    using CDialog::Create;
    // Keeps the chart and creates the dialog modeless from its template; nonzero on success.
    BOOL Create(CCorVel* fullChart);
    BOOL Create(CCorVel* fullChart, CCorVel* subChart);
    void SetCorVel(CCorVel* fullChart) { m_pCorVel = fullChart; }

    // Sends command and splits the reply at ";" into result[0], result[1] ... (growing it as needed; what
    // lies beyond the last element written stays). Blanks after a ";" stay with the next element.
    void GetDoitArray(CArray<CString, const CString&>& result, CString command);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Attaches Help (57670), Cancel (2) and OK (1) as themed buttons; missing items are skipped.
    void AttachControls();
    // TRUE when the chart answers "? key" with exactly value (letter case aside). Without a chart: a
    // message box and FALSE.
    BOOL IsIt(CString key, CString value);
    // Sends "key = TRUE" or "key = FALSE"; the reply is dropped.
    void DoitBool(CString key, BOOL value);

    afx_msg CBrush* OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    CCorVel* m_pCorVel = nullptr;     // borrowed
    CCorVel* m_pSubCorVel = nullptr;  // borrowed, for derived dialogs
    CVelButton m_btnHelp;
    CVelButton m_btnCancel;
    CVelButton m_btnOK;
    UINT m_nTemplateID = 0;
};
