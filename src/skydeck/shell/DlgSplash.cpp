#include "DlgSplash.h"

#include <QLabel>
#include <QPixmap>

#include "DialogTemplates.h"
#include "SystemMetrics.h"
#include "ui_1000_DlgSplash.h"
#include "Gallery.h"

AFX_DIALOG_TEMPLATE(1000, Dlg1000)

BEGIN_MESSAGE_MAP(CDlgSplash, CDialog)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgSplash::CDlgSplash(CWnd* parent) : CDialog(IDD, parent) {}

CDlgSplash::~CDlgSplash()
{
    if (::IsWindow(this)) DestroyWindow();
}

BOOL CDlgSplash::Create()
{
    if (!CDialog::Create(IDD, nullptr)) return FALSE;
    ShowWindow(SW_SHOW);
    UpdateWindow();
    return TRUE;
}

BOOL CDlgSplash::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Without its bitmap the window keeps only its frame and still closes on time.
    CSize size(0, 0);
    if (m_bitmap.LoadBitmap(IDB_SPLASH)) size = m_bitmap.GetBitmapDimension();
    const int frameX = GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXBORDER);
    const int frameY = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYBORDER);
    const int width = size.cx + 2 * frameX;
    const int height = size.cy + 2 * frameY;
    if (CWnd* picture = GetDlgItem(IDC_PICTURE)) {
        AfxMarkContent(picture);  // the splash picture is artwork, the same in every look
        // The window has no frame of its own: the frame's width stays as an even border around the picture.
        picture->MoveWindow(frameX, frameY, size.cx, size.cy);
        if (auto* label = qobject_cast<QLabel*>(picture->GetWidget()); label && m_bitmap.IsCreated())
            label->setPixmap(QPixmap::fromImage(m_bitmap.GetImage()));
    }
    const int x = ((GetSystemMetrics(SM_CXSCREEN) - width) / 2 + 4) & ~7;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(&wndTopMost, x, y, width, height, 0);
    m_nTimer = SetTimer(kCloseTimer, kCloseMs);
    return TRUE;
}

void CDlgSplash::OnTimer(UINT_PTR id)
{
    if (id == kCloseTimer) DestroyWindow();
}

void CDlgSplash::OnDestroy()
{
    if (m_nTimer) KillTimer(m_nTimer);
    m_nTimer = 0;
    CDialog::OnDestroy();
}
