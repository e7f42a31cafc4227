/*
 * Fills the About box when it opens and plays sounds through the controller object given to the
 * constructor. OnInitDialog draws the icon, adds the updater line if the registry holds one, and
 * writes the memory figures through FormatKB. The figures are read once, so they stay as they were
 * at opening.
 */
#include "DlgAbout.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPixmap>

#include "Cat.h"
#include "DialogTemplates.h"
#include "DigitGroups.h"
#include "Gallery.h"
#include "MainFrame.h"
#include "Registry.h"
#include "Resources.h"
#include "SystemQueries.h"
#include "VmImage.h"
#include "ui_1002_DlgAbout.h"

AFX_DIALOG_TEMPLATE(1002, Dlg1002)

namespace {
constexpr UINT IDS_UPDATER = 1597;

// The program's icon: a planet on its orbit against the night sky.
QPixmap ProgramIcon()
{
    QPixmap pixmap(32, 32);
    // A new pixmap has undefined contents; the transparent fill keeps the corners outside the
    // rounded square clear.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(16, 24, 64));
    p.setPen(QPen(QColor(120, 140, 200), 1));
    // The half-pixel inset lets the one-pixel outline fall on whole pixels and stay inside the 32
    // x 32 area.
    p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 5, 5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(230, 200, 90), 1.5));
    p.drawEllipse(QRectF(4, 10, 24, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 180, 255));
    p.drawEllipse(QRectF(11, 11, 10, 10));
    p.setBrush(QColor(255, 240, 200));
    p.drawEllipse(QRectF(24.5, 13.5, 4, 4));
    return pixmap;
}
}  // namespace

BEGIN_MESSAGE_MAP(CDlgAbout, CDialog)
    ON_BN_CLICKED(IDC_ICON, OnClickIcon)
    ON_BN_CLICKED(IDC_MAKER, OnClickMaker)
END_MESSAGE_MAP()

CDlgAbout::CDlgAbout(CCat* cat, CWnd* parent) : CDialog(IDD, parent), m_pCat(cat) {}

CString CDlgAbout::FormatThousands(const CString& digits) { return AfxGroupThousands(digits); }

// Division drops any part of a KB: 1,536 bytes show as "1KB", 1,048,576 bytes as "1,024KB".
CString CDlgAbout::FormatKB(std::int64_t bytes)
{
    CString digits;
    digits.Format("%ld", static_cast<long>(bytes / 1024));
    return FormatThousands(digits) + "KB";
}

BOOL CDlgAbout::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* icon = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_ICON)->GetWidget())) {
        icon->setIcon(ProgramIcon());
        icon->setIconSize(QSize(32, 32));
    }
    CString updater;
    CRegistry::Read("General", "Updater", CString(), &updater);
    if (!updater.IsEmpty()) {
        CString format, text;
        LoadString(IDS_UPDATER, format);
        // The resource string is itself the format, so its text must take exactly one string
        // argument.
        text.Format(format, updater.GetString());
        SetDlgItemText(IDC_UPDATER, text);
    }
    MEMORYSTATUS memory;
    GlobalMemoryStatus(&memory);
    // Figures of the moment.
    for (int id : {IDC_FREE_PHYSICAL, IDC_IMAGE_MEMORY, IDC_SWAP_SIZE}) AfxMarkLiveContent(GetDlgItem(id));
    SetDlgItemText(IDC_PHYSICAL, FormatKB(static_cast<std::int64_t>(memory.dwTotalPhys)));
    SetDlgItemText(IDC_FREE_PHYSICAL, FormatKB(static_cast<std::int64_t>(memory.dwAvailPhys)));
    SetDlgItemText(IDC_IMAGE_MEMORY, FormatKB(CMainFrame::GetImageMemoryUsed()));
    SetDlgItemText(IDC_SWAP_SIZE, FormatKB(CVmManager::GetCurrentSwapSize()));
    return TRUE;
}

void CDlgAbout::OnClickIcon()
{
    // Without a controller the click does nothing.
    if (m_pCat) m_pCat->GetSound().Play(kIconSound, 0, 0);
}

void CDlgAbout::OnClickMaker()
{
    if (m_pCat) m_pCat->GetSound().Play(kMakerSound, 0, 0);
}

AFX_GALLERY_DIALOG("shell", CDlgAbout)
