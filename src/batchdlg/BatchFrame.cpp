#include "BatchFrame.h"

#include <QWidget>
#include <system_error>
#include <thread>
#ifdef _OPENMP
#include <omp.h>
#endif

#include "BatchStrings.h"
#include "Busy.h"
#include "Dialog.h"
#include "DlgAddList.h"
#include "Document.h"
#include "MsgBox.h"
#include "Sync.h"
#include "VelImage.h"

namespace {

// The control id a template widget carries in its object name ("id1234"), 0 for none.
UINT ControlIdOf(const QWidget* widget)
{
    const QString name = widget->objectName();
    if (!name.startsWith(QLatin1String("id"))) return 0;
    bool ok = false;
    const uint id = name.mid(2).toUInt(&ok);
    return ok ? id : 0;
}

}  // namespace

BOOL CBatchRun::RequestAbort()
{
    if (!m_bRunning) return FALSE;
    m_bAbort = TRUE;
    return TRUE;
}

void CBatchRun::EnableControls(CDialog* dlg, BOOL enable)
{
    QWidget* root = dlg ? dlg->GetWidget() : nullptr;
    if (!root) return;
    for (QWidget* child : root->findChildren<QWidget*>()) {
        const UINT id = ControlIdOf(child);
        if (id == 0 || id == IDOK) continue;
        if (CWnd* item = dlg->GetDlgItem(static_cast<int>(id))) item->EnableWindow(enable);
    }
}

void CBatchRun::Begin(CDialog* dlg)
{
    m_bRunning = TRUE;
    m_bAbort = FALSE;
    m_nDone = 0;
    m_nFailed = 0;
    EnableControls(dlg, FALSE);
    if (CWnd* ok = dlg ? dlg->GetDlgItem(IDOK) : nullptr) {
        ok->EnableWindow(TRUE);
        ok->SetWindowText(BatchString(IDS_BATCH_ABORT));
    }
}

void CBatchRun::End(CDialog* dlg)
{
    m_bRunning = FALSE;
    m_bAbort = FALSE;
    EnableControls(dlg, TRUE);
    if (CWnd* ok = dlg ? dlg->GetDlgItem(IDOK) : nullptr) ok->SetWindowText(BatchString(IDS_BATCH_OK));
}

BOOL CBatchRun::Abort()
{
    AfxPumpMessages();
    if (!m_bAbort) return FALSE;
    m_bRunning = FALSE;
    return TRUE;
}

BOOL CBatchRun::Execute(CDialog* dlg, const std::function<BOOL()>& work)
{
    Begin(dlg);
    if (work()) {
        m_bRunning = FALSE;
        return TRUE;
    }
    End(dlg);
    return FALSE;
}

void CBatchRun::Summary(const CString& more) const
{
    CString text;
    if (m_nFailed == 0)
        text.Format(BatchString(IDS_BATCH_SUMMARY), m_nDone);
    else
        text.Format(BatchString(IDS_BATCH_SUMMARY_FAILED), m_nDone + m_nFailed, m_nDone);
    if (!more.IsEmpty()) text += "\n\n" + more;
    AfxMessageBox(text, m_nFailed ? MB_OK | MB_ICONEXCLAMATION : MB_OK | MB_ICONINFORMATION);
}

BOOL CBatchList::Attach(CDialog* dlg, const BatchListIds& ids)
{
    m_Ids = ids;
    return m_List.SubclassDlgItem(static_cast<int>(ids.target), dlg) &&
           m_Spare.SubclassDlgItem(static_cast<int>(ids.spare), dlg);
}

void CBatchList::Fill()
{
    m_List.CollectImage();
    m_Spare.ResetContent();
}

void CBatchList::UpdateStatus(CDialog* dlg, BOOL removeAllowed)
{
    const int count = m_List.GetCount();
    auto enable = [dlg](UINT id, BOOL on) {
        if (CWnd* item = id ? dlg->GetDlgItem(static_cast<int>(id)) : nullptr) item->EnableWindow(on);
    };
    CWnd* focus = CWnd::GetFocus();
    enable(m_Ids.remove, count > 0 && removeAllowed);
    enable(m_Ids.addSpare, m_Spare.GetCount() > 0);
    enable(IDOK, count > 0);
    // A button that became disabled would keep the keyboard: the focus goes to the list.
    if (focus && focus != &m_List && !focus->IsWindowEnabled()) m_List.SetFocus();
    CString text;
    text.Format(BatchString(IDS_BATCH_COUNT), count);
    if (CWnd* label = dlg->GetDlgItem(static_cast<int>(m_Ids.count))) label->SetWindowText(text);
}

void CBatchList::Remove()
{
    const int index = m_List.GetCurSel();
    if (index < 0) return;
    m_List.SetRedraw(FALSE);
    CString text;
    m_List.GetText(index, text);
    const DWORD_PTR data = m_List.GetItemData(index);
    m_List.DeleteString(static_cast<UINT>(index));
    const int spare = m_Spare.AddString(text);
    m_Spare.SetItemData(spare, data);
    m_Spare.SortByDate();
    const int count = m_List.GetCount();
    if (count > 0) m_List.SetCurSel(std::min(index, count - 1));
    m_List.SetRedraw(TRUE);
}

BOOL CBatchList::AddFromSpare(CWnd* parent, BOOL documentsOnly)
{
    CDlgAddList dlg(&m_Spare, parent);
    if (dlg.DoModal() != IDOK) return FALSE;
    int index = -1;
    CDocument* doc = nullptr;
    CString text;
    dlg.GetSelectedItem(&index, &doc, &text);
    if (text.IsEmpty()) return FALSE;
    if (doc)
        m_List.AddImage(doc);
    else if (!documentsOnly)
        m_List.AddFile(text);
    else
        return FALSE;
    // The dialog's index belongs to its own sorted copy: the entry is found again by its text and data.
    for (int i = 0; i < m_Spare.GetCount(); ++i) {
        CString spareText;
        m_Spare.GetText(i, spareText);
        if (spareText == text && m_Spare.GetItemDataPtr(i) == doc) {
            m_Spare.DeleteString(static_cast<UINT>(i));
            break;
        }
    }
    m_List.SortByDate();
    m_Spare.SortByDate();
    return TRUE;
}

BOOL CBatchList::AddFiles()
{
    m_List.SetRedraw(FALSE);
    const BOOL added = m_List.SelectFile();
    if (added) m_List.SortByDate();
    m_List.SetRedraw(TRUE);
    return added;
}

BOOL CBatchList::HasFiles() const
{
    for (int i = 0; i < m_List.GetCount(); ++i)
        if (m_List.IsFile(i)) return TRUE;
    return FALSE;
}

struct CBatchList::AheadRead {
    int index = -1;
    CVelImage image;
    std::thread thread;
    BOOL read = FALSE;
    ~AheadRead() { AfxJoinThread(thread); }
};

CBatchList::CBatchList() = default;

CBatchList::~CBatchList() = default;

CVelImage* CBatchList::EntryImage(int index, BOOL open, CDocument** doc)
{
    m_List.SetCurSel(index);
    m_pCurrent.reset();
    if (!open && m_pAhead && m_pAhead->index == index) {
        m_pCurrent = std::move(m_pAhead);
        AfxJoinThread(m_pCurrent->thread);
        if (doc) *doc = nullptr;
        if (m_pCurrent->read) return &m_pCurrent->image;
    }
    return m_List.GetImage(index, open, doc);
}

void CBatchList::ReadAhead(int index)
{
    m_pAhead.reset();
    if (index < 0 || index >= m_List.GetCount() || !m_List.IsFile(index)) return;
    auto ahead = std::make_unique<AheadRead>();
    ahead->index = index;
    CString text;
    m_List.GetText(index, text);
    AheadRead* const a = ahead.get();
    try {
        a->thread = std::thread([a, text] {
            // on this thread alone, beside the threads of the entry in work
#ifdef _OPENMP
            omp_set_num_threads(1);
#endif
            a->read = ImageListEntry::ReadFitsEntryQuiet(text, &a->image);
        });
    } catch (const std::system_error&) {
        return;  // read when its turn comes
    }
    m_pAhead = std::move(ahead);
}
