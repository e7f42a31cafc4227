// What the batch dialogs share: the run state with its abort button and message pump (CBatchRun) and
// the target list with its hidden list of removed entries (CBatchList).
//
// A run goes: OK checks the values, CBatchRun::Begin disables every control but OK (which reads "中断"),
// the dialog works through the entries and calls Abort() after each one, which lets the user press the
// abort button, repaint and look at the list; End brings the controls back. A run counts the entries it
// finished and those it could not do, and Summary shows both.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "FwString.h"
#include "ListTarget.h"
#include "WinTypes.h"

class CDialog;
class CDocument;
class CVelImage;

class CBatchRun {
public:
    BOOL m_bRunning = FALSE;
    BOOL m_bAbort = FALSE;
    int m_nDone = 0;    // entries processed and, where asked, written
    int m_nFailed = 0;  // entries that could not be read, processed or written

    // OK pressed while running: the abort flag is set and TRUE comes back (the caller does nothing more).
    BOOL RequestAbort();
    // Running flag on, counters cleared, every control of dlg but OK disabled and OK reading "中断".
    void Begin(CDialog* dlg);
    // Running flag off, the controls enabled again, OK reading "OK" and the abort flag cleared.
    void End(CDialog* dlg);
    // Between entries: every waiting event is handled. TRUE when the abort flag was set (the running flag
    // is then cleared).
    BOOL Abort();
    // The run of OK: Begin, work, then TRUE when work succeeded (the dialog is to close) or End and FALSE
    // (failed or stopped: the dialog stays open and can run again).
    BOOL Execute(CDialog* dlg, const std::function<BOOL()>& work);
    // "n images processed" (or how many of how many, when some failed), as a message box; more, when
    // given, follows in the same box after a blank line.
    void Summary(const CString& more = CString()) const;

    // Every control of dlg but OK enabled or disabled.
    static void EnableControls(CDialog* dlg, BOOL enable);
};

struct BatchListIds {
    UINT target;    // the list box of the entries to process
    UINT spare;     // the hidden list box of removed entries
    UINT count;     // the entry count label
    UINT remove;
    UINT addSpare;  // add back from the removed entries
    UINT addFiles;  // 0: the dialog has no add-files button
};

class CBatchList {
public:
    CListTarget m_List;
    CListTarget m_Spare;
    BatchListIds m_Ids{};

    // Attaches the two lists of dlg; FALSE when one is missing.
    BOOL Attach(CDialog* dlg, const BatchListIds& ids);
    // Every open image document, by date, the first one chosen; the spare list empty.
    void Fill();
    // Remove, add-back and OK enabled as the lists allow (remove also only with removeAllowed), the count
    // label written; the focus leaves a button that became disabled.
    void UpdateStatus(CDialog* dlg, BOOL removeAllowed = TRUE);
    // The chosen entry moved to the removed list (kept by date); the entry now at its place chosen.
    void Remove();
    // The removed entry that CDlgAddList gives back, into the list; documentsOnly: file entries are not
    // taken back. FALSE when nothing came back.
    BOOL AddFromSpare(CWnd* parent, BOOL documentsOnly);
    // Files chosen in the open dialog, at the top of the list, then the list by date.
    BOOL AddFiles();

    int GetCount() const { return m_List.GetCount(); }
    BOOL HasFiles() const;
    // Chooses the entry (so the user sees which one is in work) and gives its image (Part of CListTarget):
    // without open, the image read ahead for it where there is one, kept until the next call.
    CVelImage* EntryImage(int index, BOOL open, CDocument** doc);
    // Entry index, a FITS file, read on a thread of its own (nothing told) while the entry before it is in
    // work; EntryImage then gives it, or reads the entry as usual where that read failed.
    void ReadAhead(int index);

    // What the work done ahead for one entry found (a dialog derives its own), kept with the entry's image
    // in the entry's slot, which the list holds until the run takes it; the slots of entries never taken
    // go when the work ahead ends, after its threads.
    class AheadOutcome {
    public:
        virtual ~AheadOutcome() = default;
    };
    // The work of one entry done ahead on a thread: index and the image read for it; what it found.
    using AheadWork = std::function<std::unique_ptr<AheadOutcome>(int index, CVelImage& image)>;
    // The file entries listed (in the order the run takes them), FITS files, read ahead on up to threads
    // threads of their own (nothing told), each then given to its thread's work there; at most window
    // entries are held ahead of the one EntryImage gave last. makeWork runs once on each thread and
    // gives that thread's work, whose state lives as long as the thread (on it alone, so the heavy loops
    // within keep to it). EntryImage then gives an entry's image and WorkedAhead what its work found. An
    // entry whose read failed, or whose read or work ended in an exception on its thread (the memory ran
    // out), is read as usual, where a failure is told, and its work left to the run. Ends with StopAhead or
    // the next call.
    void WorkAhead(const std::vector<int>& entries, int threads, int window,
                   const std::function<AheadWork()>& makeWork);
    // The entry's image as the work ahead read it (chosen in the list, kept until the next call), once its
    // work is done; null where it was not read ahead: nothing is read here and nothing told.
    CVelImage* EntryReadAhead(int index);
    // What the work done ahead found for the image EntryImage gave last (kept until the next call); null
    // when it was not worked ahead.
    AheadOutcome* WorkedAhead() const;
    // The threads reading ahead stopped (the entry given last stays).
    void StopAhead();
    // How many threads may work ahead when each holds about bytesEach of memory of its own: as many as
    // the heavy loops use, within a quarter of the machine's memory.
    static int AheadThreads(std::int64_t bytesEach);

    CBatchList();
    ~CBatchList();

private:
    struct Ahead;
    struct AheadSlot;
    std::unique_ptr<Ahead> m_pAhead;
    std::unique_ptr<AheadSlot> m_pCurrent;
};
