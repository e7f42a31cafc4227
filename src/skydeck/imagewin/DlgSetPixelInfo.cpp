/*
 * Edits two count thresholds, each with a text colour, and two column switches. The data exchange
 * carries the thresholds and switches, while the colours bypass it: a colour button changes its
 * member as soon as the colour dialog is accepted and then recolours the matching field.
 */
#include "DlgSetPixelInfo.h"

#include "DataExchange.h"
#include "DialogTemplates.h"
#include "DlgPicColor.h"
#include "Gallery.h"
#include "NumericDDX.h"
#include "Resources.h"
#include "SysColors.h"
#include "ui_1020_DlgSetPixelInfo.h"

AFX_DIALOG_TEMPLATE(1020, Dlg1020)

BEGIN_MESSAGE_MAP(CDlgSetPixelInfo, CPicDialog)
    ON_BN_CLICKED(11700, OnOverColour)
    ON_BN_CLICKED(11701, OnUnderColour)
END_MESSAGE_MAP()

namespace {
constexpr UINT kOverId = 11704, kUnderId = 11705, kMedianId = 11702, kDeviationId = 11703;
constexpr int kSetPixelChars = 10;
}  // namespace

CDlgSetPixelInfo::CDlgSetPixelInfo(CWnd* parent) : CPicDialog(IDD, parent)
{
    CResourceRegistry::Instance().RegisterLibrary("imagewin");
}

void CDlgSetPixelInfo::UpdateRegistry(BOOL save, const char* section)
{
    (void)section;
    // The section passed in is ignored, so the base class gets the same name whoever calls.
    CPicDialog::UpdateRegistry(save, "DlgSetPixelInfo");
}

BOOL CDlgSetPixelInfo::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    m_OverEdit.Attach(kOverId, this, COLOR_WINDOW);
    m_UnderEdit.Attach(kUnderId, this, COLOR_WINDOW);
    // The fields show the stored colours from the start; this needs the controls attached above.
    m_OverEdit.SetTextColour(m_OverColour, TRUE);
    m_UnderEdit.SetTextColour(m_UnderColour, TRUE);
    return TRUE;
}

void CDlgSetPixelInfo::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    // One decimal is shown: the default 65535 appears as 65535.0, seven characters of the ten.
    DDX_DoubleFmt(dx, kOverId, m_dOverCount, "%.1f", kSetPixelChars);
    DDX_DoubleFmt(dx, kUnderId, m_dUnderCount, "%.1f", kSetPixelChars);
    DDX_Check(dx, kMedianId, m_bMedian);
    DDX_Check(dx, kDeviationId, m_bDeviation);
}

BOOL CDlgSetPixelInfo::ChooseColour(COLORREF& colour)
{
    CDlgPicColor dialog(colour, 0, this);
    // Cancel leaves the colour as it was, and FALSE tells the button handlers not to recolour
    // their field.
    if (dialog.DoModal() != IDOK) return FALSE;
    colour = dialog.GetColor();
    return TRUE;
}

void CDlgSetPixelInfo::OnOverColour()
{
    if (ChooseColour(m_OverColour)) m_OverEdit.SetTextColour(m_OverColour, TRUE);
}

void CDlgSetPixelInfo::OnUnderColour()
{
    if (ChooseColour(m_UnderColour)) m_UnderEdit.SetTextColour(m_UnderColour, TRUE);
}

AFX_GALLERY_WINDOW("imagewin", CDlgSetPixelInfo::IDD, CDlgSetPixelInfo, AFX_GALLERY_ONE_LOOK, []() {
    CDlgSetPixelInfo dialog;
    dialog.m_bMedian = 1;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
