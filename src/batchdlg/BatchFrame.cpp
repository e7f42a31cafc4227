#include "BatchFrame.h"

#include <unistd.h>

#include <QWidget>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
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
#include "WorkPool.h"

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

// An entry read ahead: its image, whether the read succeeded and what its work found, once its thread is
// through with it (finished, under the list's lock, and done, which the run waits on).
struct CBatchList::AheadSlot {
    CVelImage image;
    BOOL read = FALSE;
    std::unique_ptr<AheadOutcome> outcome;
    bool finished = false;
    CEvent done{FALSE, TRUE};
};

// The entries read ahead, in the run's order, and the threads that read them: a thread takes the next
// entry while fewer than window entries wait ahead of the run, reads it, does its work and marks it done.
// The slots are made before the threads and go after them.
struct CBatchList::Ahead {
    std::vector<int> entries;
    std::vector<CString> texts;
    std::vector<std::unique_ptr<AheadSlot>> waiting;  // by place in entries; moved out once given
    size_t window = 1;
    size_t next = 0;   // the next place a thread takes
    size_t given = 0;  // places before this one have been given to the run (or passed by)
    bool stop = false;
    std::mutex lock;
    std::condition_variable changed;  // (threads of the work ahead wait on it, never the window's)
    std::vector<std::thread> threads;

    // A thread's loop. Nothing may leave it: what fails is told through the entry's slot.
    void Serve(const std::function<AheadWork()>& makeWork) noexcept
    {
        AheadWork work;
        try {
            if (makeWork) work = makeWork();
        } catch (...) {
            work = nullptr;  // this thread only reads; the run does the work of what it read
        }
        for (;;) {
            size_t place = 0;
            AheadSlot* slot = nullptr;
            {
                std::unique_lock<std::mutex> held(lock);
                changed.wait(held, [&] { return stop || next >= entries.size() || next < given + window; });
                if (stop || next >= entries.size()) return;
                place = next++;
                slot = waiting[place].get();
            }
            Fill(*slot, place, work);
            {
                // Both under the list's lock: the run frees a passed slot once it is finished, and the
                // thread must be through with the slot by then.
                const std::lock_guard<std::mutex> held(lock);
                slot->finished = true;
                slot->done.SetEvent();
            }
            changed.notify_all();
        }
    }

    // The slot's entry read and worked; after an exception the slot holds no image (the work may have
    // left it half done), so the run reads the entry anew and does its work itself.
    void Fill(AheadSlot& slot, size_t place, const AheadWork& work) noexcept
    {
        try {
            slot.read = ImageListEntry::ReadFitsEntryQuiet(texts[place], &slot.image);
            if (slot.read && work) slot.outcome = work(entries[place], slot.image);
        } catch (...) {
            slot.read = FALSE;
            slot.outcome.reset();
        }
    }

    // The slot of entry index once done, null when it is not read ahead; the places before it are passed.
    std::unique_ptr<AheadSlot> Take(int index)
    {
        const auto at = std::find(entries.begin() + static_cast<std::ptrdiff_t>(std::min(given, entries.size())),
                                  entries.end(), index);
        if (at == entries.end()) return nullptr;
        const size_t place = static_cast<size_t>(at - entries.begin());
        AheadSlot* slot = nullptr;
        {
            const std::lock_guard<std::mutex> held(lock);
            given = place + 1;
            slot = waiting[place].get();
        }
        changed.notify_all();  // room for the next ones
        // (a wait of the framework's: a thread that sends to the window meanwhile is served; the threads
        // take every place in order, and each ends only once none is left or the work ahead stops)
        slot->done.Lock();
        const std::lock_guard<std::mutex> held(lock);
        std::unique_ptr<AheadSlot> taken = std::move(waiting[place]);
        // (the passed places' slots go once finished: a thread still reading one holds it)
        for (size_t k = 0; k < place; ++k)
            if (waiting[k] && waiting[k]->finished) waiting[k].reset();
        return taken;
    }

    ~Ahead()
    {
        {
            const std::lock_guard<std::mutex> held(lock);
            stop = true;
        }
        changed.notify_all();
        for (std::thread& t : threads) AfxJoinThread(t);
    }
};

CBatchList::CBatchList() = default;

CBatchList::~CBatchList() = default;

CVelImage* CBatchList::EntryImage(int index, BOOL open, CDocument** doc)
{
    m_List.SetCurSel(index);
    m_pCurrent.reset();
    if (!open && m_pAhead) {
        m_pCurrent = m_pAhead->Take(index);
        if (m_pCurrent && m_pCurrent->read) {
            if (doc) *doc = nullptr;
            return &m_pCurrent->image;
        }
        m_pCurrent.reset();
    }
    return m_List.GetImage(index, open, doc);
}

CVelImage* CBatchList::EntryReadAhead(int index)
{
    m_List.SetCurSel(index);
    m_pCurrent.reset();
    if (m_pAhead) m_pCurrent = m_pAhead->Take(index);
    if (m_pCurrent && m_pCurrent->read) return &m_pCurrent->image;
    m_pCurrent.reset();
    return nullptr;
}

CBatchList::AheadOutcome* CBatchList::WorkedAhead() const
{
    return m_pCurrent ? m_pCurrent->outcome.get() : nullptr;
}

void CBatchList::ReadAhead(int index)
{
    WorkAhead({index}, 1, 1, nullptr);
}

void CBatchList::WorkAhead(const std::vector<int>& entries, int threads, int window,
                           const std::function<AheadWork()>& makeWork)
{
    m_pAhead.reset();
    auto ahead = std::make_unique<Ahead>();
    for (const int index : entries) {
        if (index < 0 || index >= m_List.GetCount() || !m_List.IsFile(index)) continue;
        ahead->entries.push_back(index);
        ahead->texts.emplace_back();
        m_List.GetText(index, ahead->texts.back());
    }
    if (ahead->entries.empty()) return;
    for (size_t k = 0; k < ahead->entries.size(); ++k) ahead->waiting.push_back(std::make_unique<AheadSlot>());
    ahead->window = static_cast<size_t>(std::max(window, 1));
    threads = std::clamp(threads, 1, static_cast<int>(ahead->entries.size()));
    Ahead* const a = ahead.get();
    for (int t = 0; t < threads; ++t) {
        try {
            a->threads.emplace_back([a, makeWork] {
                // on this thread alone, beside the threads of the entry in work
#ifdef _OPENMP
                omp_set_num_threads(1);
#endif
                a->Serve(makeWork);
            });
        } catch (const std::system_error&) {
            break;  // fewer threads; with none, every entry is read when its turn comes
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    if (a->threads.empty()) return;
    m_pAhead = std::move(ahead);
}

void CBatchList::StopAhead()
{
    m_pAhead.reset();
}

int CBatchList::AheadThreads(std::int64_t bytesEach)
{
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageBytes = ::sysconf(_SC_PAGESIZE);
    const std::int64_t budget = pages > 0 && pageBytes > 0 ? std::int64_t(pages) * pageBytes / 4 : std::int64_t(1) << 30;
    const std::int64_t fit = budget / std::max<std::int64_t>(bytesEach, 1);
    return static_cast<int>(std::clamp<std::int64_t>(fit, 1, PoolThreads()));
}
