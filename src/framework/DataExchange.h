// Dialog data exchange: DoDataExchange lists the DDX_ calls; UpdateData(FALSE) writes the members into the
// controls, UpdateData(TRUE) reads them back. A numeric field that does not parse shows the parse message,
// then Fail() ends the exchange: UpdateData focuses that field (selecting an edit's text) and returns FALSE.
// Numbers are read and written in the C locale ('.' as the decimal point) whatever the user's locale.
#pragma once

#include "FwString.h"
#include "Wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;

    // The control with the id, remembered as the one to focus when the exchange fails. Null when the
    // dialog has no such control (the exchange of that field is skipped).
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Ends the exchange as failed; the caller has already told the user why.
    [[noreturn]] void Fail();
};

void DDX_Text(CDataExchange* pDX, int id, CString& value);
void DDX_Text(CDataExchange* pDX, int id, BYTE& value);
void DDX_Text(CDataExchange* pDX, int id, short& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDX_Text(CDataExchange* pDX, int id, long& value);
void DDX_Text(CDataExchange* pDX, int id, unsigned long& value);
void DDX_Text(CDataExchange* pDX, int id, float& value);
void DDX_Text(CDataExchange* pDX, int id, double& value);
// 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange* pDX, int id, int& value);
// id is a radio button of a QButtonGroup; value is the index in ascending id order, -1 for none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
// Writing selects the first item starting with the text, or sets an editable combo's text.
void DDX_CBString(CDataExchange* pDX, int id, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int id, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int id, int& index);
void DDX_LBString(CDataExchange* pDX, int id, CString& value);
void DDX_Slider(CDataExchange* pDX, int id, int& value);
void DDX_Scroll(CDataExchange* pDX, int id, int& value);
// Attaches control to the dialog's control of that id the first time (see CWnd::SubclassDlgItem).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
