/*
 * Moves six numbers between members and edit controls: a position in whole and minute parts, and a
 * width and height. No range is applied, so 75 minutes reach the caller as typed.
 */
#include "DlgCatMatchingTest.h"

#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ui_21235_DlgCatMatchingTest.h"

AFX_DIALOG_TEMPLATE(21235, Dlg21235)

CDlgCatMatchingTest::CDlgCatMatchingTest(CWnd* parent) : CDialog(IDD, parent) {}

void CDlgCatMatchingTest::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, 4310, m_nRaH);
    DDX_Text(dx, 4311, m_dRaM);
    DDX_Text(dx, 4312, m_nDecD);
    DDX_Text(dx, 4313, m_dDecM);
    DDX_Text(dx, 4314, m_dWidth);
    DDX_Text(dx, 4315, m_dHeight);
}

AFX_GALLERY_DIALOG("camdlg", CDlgCatMatchingTest)
