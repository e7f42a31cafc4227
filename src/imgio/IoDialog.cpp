#include "IoDialog.h"

#include <QWidget>
#include <cctype>

#include "Registry.h"

BEGIN_MESSAGE_MAP(CIoPlacedDialog, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CIoPlacedDialog::CIoPlacedDialog(UINT templateId, const char* placementSection)
    : CDialog(templateId, nullptr), m_placementSection(placementSection)
{
}

BOOL CIoPlacedDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    IoRestorePlacement(this, m_placementSection, false);  // the template decides the size
    return TRUE;
}

int IoRestorePlacement(CWnd* window, const char* section, bool withSize)
{
    WINDOWPLACEMENT stored;
    if (!window || !CRegistry::Read(section, "Position", &stored)) return 0;
    QWidget* w = window->GetWidget();
    if (!w) return 0;
    // The stored rectangle is the window's geometry, as the placement gives it. Without the stored size
    // the window is placed but left to be sized when shown: it then takes the size its laid-out, polished
    // controls ask for, the same at every opening (the layout's hint asked before it is shown is that of
    // unpolished controls).
    const CRect r(stored.rcNormalPosition);
    const QSize size = withSize ? QSize(r.Width(), r.Height()) : w->sizeHint();
    w->setGeometry(QRect(QPoint(r.left, r.top), size));
    if (!withSize) w->setAttribute(Qt::WA_Resized, false);
    return 1;
}

void CIoPlacedDialog::OnDestroy()
{
    CRegistry::Write(m_placementSection, "Position", this);
    CDialog::OnDestroy();
}

int IoParseLevelText(const CString& text, int* value)
{
    if (text.IsEmpty() || text.GetLength() > 9) return 0;
    int number = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
        number = number * 10 + (text[i] - '0');
    }
    *value = number;
    return 1;
}
