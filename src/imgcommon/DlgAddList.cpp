/*
 * Fills a list with the entries of the source list, sorts it by date and keeps the user's pick.
 * OnOK copies the row, its text and, for a document row, its pointer into members, so
 * GetSelectedItem can still answer once the window and its list are gone.
 */
#include "DlgAddList.h"

#include "DialogTemplates.h"
#include "Gallery.h"
#include "ui_7312_DlgAddList.h"

AFX_DIALOG_TEMPLATE(7312, Dlg7312)

BEGIN_MESSAGE_MAP(CDlgAddList, CDialog)
END_MESSAGE_MAP()

namespace {

constexpr int kListId = 1233;

}  // namespace

CDlgAddList::CDlgAddList(CListTarget* source, CWnd* parent) : CDialog(IDD, parent), m_pSource(source) {}

BOOL CDlgAddList::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_List.SubclassDlgItem(kListId, this);
    if (m_pSource) {
        for (int i = 0; i < m_pSource->GetCount(); ++i) {
            CString text;
            m_pSource->GetText(i, text);
            const int index = m_List.AddString(text);
            // The row AddString returns is used, not i, since a list box that sorts as it fills
            // may place the entry elsewhere.
            m_List.SetItemData(index, m_pSource->GetItemData(i));
        }
    }
    // Sorting precedes the selection, so row 0 is the first entry in sorted order.
    m_List.SortByDate();
    if (m_List.GetCount() > 0) m_List.SetCurSel(0);
    return TRUE;
}

void CDlgAddList::OnOK()
{
    m_nIndex = m_List.GetCurSel();
    m_pDoc = nullptr;
    m_strText.Empty();
    if (m_nIndex >= 0) {
        if (m_List.IsDocument(m_nIndex)) m_pDoc = static_cast<CDocument*>(m_List.GetItemDataPtr(m_nIndex));
        m_List.GetText(m_nIndex, m_strText);
    }
    EndDialog(IDOK);
}

void CDlgAddList::GetSelectedItem(int* index, CDocument** doc, CString* text) const
{
    if (index) *index = m_nIndex;
    if (doc) *doc = m_pDoc;
    if (text) *text = m_strText;
}

AFX_GALLERY_WINDOW("imgcommon", CDlgAddList::IDD, CDlgAddList, AFX_GALLERY_ONE_LOOK, []() {
    CListTarget source;  // never attached: the dialog shows what it was given, here nothing
    CDlgAddList dialog(&source);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
