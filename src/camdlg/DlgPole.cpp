/*
 * Shows a polar reticle in a dialog and lets the user choose its pattern and zoom. The dialog owns
 * the reticle object, which exists from construction but gets its window only when OnInitDialog
 * attaches it to the template's control. Pattern and zoom live in the dialog's members, are stored
 * through UpdateRegistry and are pushed to the reticle at start and after each change.
 */
#include "DlgPole.h"

#include <memory>

#include "Controls.h"
#include "CtrlPole.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "Resources.h"
#include "ui_21230_DlgPole.h"

AFX_DIALOG_TEMPLATE(21230, Dlg21230)

namespace {
constexpr const char* kPoleSection = "DlgPole";
}

BEGIN_MESSAGE_MAP(CDlgPole, CPicDialog)
    ON_CBN_SELCHANGE(4235, OnSelchangeCmbPattern)
    ON_BN_CLICKED(4236, OnChkZoom)
END_MESSAGE_MAP()

CDlgPole::CDlgPole(CWnd* parent) : CDlgPole(35.69, 139.7, 50.0, 9.0, parent) {}

CDlgPole::CDlgPole(double latitude, double longitude, double altitude, double timeZone, CWnd* parent)
    : CPicDialog(IDD, parent), m_pPole(new CCtrlPole(latitude, longitude, altitude, timeZone))
{
}

// Covers a dialog whose DestroyWindow never ran; after it has run, the pointer is null and this
// does nothing.
CDlgPole::~CDlgPole() { delete m_pPole; }

void CDlgPole::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_ZOOM, m_bZoom);
}

void CDlgPole::UpdateRegistry(BOOL save, const char* section)
{
    // A caller's section applies to the base class's values alone; pattern and zoom stay under
    // kPoleSection whatever is passed.
    CPicDialog::UpdateRegistry(save, section ? section : kPoleSection);
    UpdateReg(kPoleSection, "Pattern", 0, m_nPattern, CRegistry::integer, save);
    UpdateReg(kPoleSection, "Zoom", 0, m_bZoom, CRegistry::flag, save);
}

BOOL CDlgPole::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    if (m_pPole) {
        m_pPole->SubclassDlgItem(IDC_RETICLE, this);
        AfxMarkLiveContent(m_pPole);  // Polaris where it stands at the present time, with that time
    }
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_PATTERN))) {
        combo->ResetContent();
        for (int i = 0; i < CCtrlPole::kPatterns; ++i) {
            const int index = combo->AddString(AfxLoadString(21144 + static_cast<UINT>(i)));
            // The item data carries the pattern number, which OnSelchangeCmbPattern reads back
            // instead of relying on the list position.
            combo->SetItemData(index, static_cast<DWORD_PTR>(i));
        }
        // A stored pattern outside the list selects nothing and leaves the reticle at its first pattern.
        combo->SetCurSel(m_nPattern >= 0 && m_nPattern < CCtrlPole::kPatterns ? m_nPattern : -1);
    }
    if (m_pPole) {
        m_pPole->SetPattern(m_nPattern);
        m_pPole->SetZoom(m_bZoom);
    }
    UpdateData(FALSE);
    return TRUE;
}

void CDlgPole::OnSelchangeCmbPattern()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_PATTERN));
    if (!combo || combo->GetCurSel() < 0) return;
    m_nPattern = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
    if (m_pPole) {
        // The new pattern is set first and the repaint requested after it, so the next paint shows
        // it.
        m_pPole->SetPattern(m_nPattern);
        m_pPole->Invalidate();
    }
}

void CDlgPole::OnChkZoom()
{
    UpdateData(TRUE);
    if (m_pPole) {
        m_pPole->SetZoom(m_bZoom);
        m_pPole->Invalidate();
    }
}

BOOL CDlgPole::DestroyWindow()
{
    // The reticle window goes first: its destruction stops its timer.
    delete m_pPole;
    // Handlers and the destructor test or delete this pointer later, so it must not keep the old
    // address.
    m_pPole = nullptr;
    return CPicDialog::DestroyWindow();
}

namespace {
std::unique_ptr<CWnd> GalleryPole()
{
    auto dlg = std::make_unique<CDlgPole>(nullptr);
    // The window is modeless and belongs to the returned object; when creation fails, the dialog
    // is freed here and null is returned.
    if (!dlg->Create(CDlgPole::IDD, nullptr)) return nullptr;
    dlg->ShowWindow(SW_SHOW);
    dlg->UpdateWindow();
    return dlg;
}
}  // namespace

AFX_GALLERY_WINDOW("camdlg", CDlgPole::IDD, CDlgPole, AFX_GALLERY_ONE_LOOK, GalleryPole)
