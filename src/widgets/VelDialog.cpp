/*
 * Ties a dialog to a chart and speaks the chart's text commands for it: a query is "? " and a key,
 * a flag is set with "key = TRUE" or "key = FALSE", and a list comes back split by semicolons.
 * These helpers use m_pCorVel alone; the second chart is only stored here. In the dark look the
 * dialog paints its own background and control colours, otherwise the framework does.
 */
#include "VelDialog.h"

#include "CorVel.h"
#include "MsgBox.h"
#include "OwnerDraw.h"

BEGIN_MESSAGE_MAP(CVelDialog, CDialog)
    ON_WM_CTLCOLOR()
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CVelDialog::CVelDialog(UINT templateId, CWnd* parent) : CVelDialog(nullptr, nullptr, templateId, parent) {}

CVelDialog::CVelDialog(CCorVel* fullChart, UINT templateId, CWnd* parent)
    : CVelDialog(fullChart, nullptr, templateId, parent)
{
}

CVelDialog::CVelDialog(CCorVel* fullChart, CCorVel* subChart, UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_pCorVel(fullChart), m_pSubCorVel(subChart), m_nTemplateID(templateId)
{
}

BOOL CVelDialog::Create(CCorVel* fullChart)
{
    // Set before the window is created, because OnInitDialog runs inside CDialog::Create and may
    // already query the chart.
    m_pCorVel = fullChart;
    return CDialog::Create(m_nTemplateID, nullptr);
}

BOOL CVelDialog::Create(CCorVel* fullChart, CCorVel* subChart)
{
    m_pSubCorVel = subChart;
    return Create(fullChart);
}

BOOL CVelDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

void CVelDialog::DoDataExchange(CDataExchange*) {}

void CVelDialog::AttachControls()
{
    // The items must exist by now, so this belongs after CDialog::OnInitDialog. A button absent
    // from the template is passed over, as the results are not checked.
    m_btnHelp.Attach(ID_HELP, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
    m_btnCancel.Attach(IDCANCEL, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
    m_btnOK.Attach(IDOK, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
}

BOOL CVelDialog::IsIt(CString key, CString value)
{
    if (!m_pCorVel) {
        AfxMessageBox("CVelDialog::IsIt(): there is no CorVel.");
        return FALSE;
    }
    const CString reply = m_pCorVel->Doit(CString("? ") + key);
    return reply.CompareNoCase(value) == 0;
}

void CVelDialog::DoitBool(CString key, BOOL value)
{
    if (!m_pCorVel) return;
    m_pCorVel->Doit(key + " = " + (value ? "TRUE" : "FALSE"));
}

void CVelDialog::GetDoitArray(CArray<CString, const CString&>& result, CString command)
{
    if (!m_pCorVel) return;
    CString rest = m_pCorVel->Doit(command);
    for (INT_PTR i = 0; !rest.IsEmpty(); ++i) {
        const int semicolon = rest.Find(';');
        const CString element = semicolon < 0 ? rest : rest.Left(semicolon);
        // Writes from index 0 without emptying the array, so older elements past the new count
        // remain.
        result.SetAtGrow(i, element);
        rest = rest.Mid(element.GetLength());
        rest.TrimLeft();
        // Removes a whole run of semicolons, so "A;;B" gives "A" and "B". It also guarantees
        // progress when a leading semicolon yields an empty element.
        rest.TrimLeft(';');
    }
}

CBrush* CVelDialog::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    if (IsDarkLook()) return CVelDialogBase::OnCtlColor(dc, control, kind);
    return nullptr;  // the framework's colours
}

int CVelDialog::OnCreate(LPCREATESTRUCT cs) { return CDialog::OnCreate(cs) == -1 ? -1 : 0; }

void CVelDialog::OnDestroy() { CDialog::OnDestroy(); }

void CVelDialog::OnPaint()
{
    if (!IsDarkLook()) {
        Default();
        return;
    }
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    DrawBackground(&dc, &client, 0);
}
