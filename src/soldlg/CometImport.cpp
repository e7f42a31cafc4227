/*
 * Copies one object's records from another element file into the element file the chart names,
 * pairing it with an object already there by identification and, where that is ambiguous, by
 * English name. Import and update take the same path and differ in one mode value, which decides
 * when the user is asked before something is overwritten. Both files stay open between calls, so
 * that calls placed between BeginRun and EndRun gather their changes in a batch. The caller's flag
 * word goes in and out of each call and carries standing answers from one object to the next.
 */
#include "CometImport.h"

#include "CorVel.h"
#include "Cp932.h"
#include "ElementFile.h"
#include "ElementRecord.h"
#include "ImportDialogs.h"
#include "MsgBox.h"
#include "Resources.h"
#include "Wnd.h"

namespace {

constexpr UINT IDS_ID_USED = 13232;
constexpr UINT IDS_ENTER_ID = 13242;
constexpr UINT IDS_WRITE_FAILED = 13243;
constexpr UINT IDD_IMPORT_DUPLICATE = 13025;
constexpr UINT IDD_UPDATE_MODIFIED = 13026;

CString JapaneseName(const std::string& record)
{
    const std::string bytes = ElementColumns(record, kElementJapaneseColumn, kElementJapaneseWidth);
    return AfxFromCp932(bytes.data(), int(bytes.size()));
}

}  // namespace


CCometImport::CCometImport(CCorVel* chart) : m_pChart(chart) {}
CCometImport::~CCometImport() = default;
// The copy takes over the chart but not the open files, the run or the pairings; it opens its own
// files when first asked.
CCometImport::CCometImport(const CCometImport& other) : m_pChart(other.m_pChart) {}
CCometImport& CCometImport::operator=(const CCometImport& other)
{
    if (this != &other) {
        m_pChart = other.m_pChart;
        m_source.reset();
        m_target.reset();
    }
    return *this;
}

// The engine is asked on each call, so a change of the chart's file shows at the next import. An
// empty path, as without a chart, makes DoImportElement return -2.
CString CCometImport::GetFileName(int kind)
{
    if (!m_pChart) return CString();
    return m_pChart->Doit(kind > 0 ? "? solar.COMET.file" : "? solar.MINORPLANET.file");
}

// Keeps the slot's file while the path stays the same and replaces it otherwise. The old file's
// batch is ended first, and a failure there is remembered in m_runFailed, because the file object
// is gone by the time EndRun could ask it.
CElementFile& CCometImport::FileOf(std::unique_ptr<CElementFile>& slot, const std::string& path)
{
    if (!slot || slot->Path() != path) {
        if (slot && !slot->EndBatch()) m_runFailed = true;
        slot = std::make_unique<CElementFile>(path);
    }
    // The batch begins at first use, so BeginRun needs no paths and a file opened in the middle of
    // a run joins it too.
    if (m_run && !slot->InBatch()) slot->BeginBatch();
    return *slot;
}

void CCometImport::BeginRun()
{
    m_run = true;
    m_runFailed = false;
}

// The result joins failures of files let go earlier with that of the present target. The source's
// batch is ended as well, but its result does not count, since nothing is written to it here.
bool CCometImport::EndRun()
{
    m_run = false;
    bool ok = !m_runFailed;
    if (m_target && !m_target->EndBatch()) ok = false;
    if (m_source) m_source->EndBatch();
    m_runFailed = false;
    return ok;
}

int CCometImport::CountObjects(const char* path) { return FileOf(m_source, path ? path : "").GetObjectCount(); }

int CCometImport::ImportElement(int kind, const char* sourcePath, int objectIndex, long* flags, CWnd* parent)
{
    return DoImportElement(kind, sourcePath, objectIndex, flags, parent, 0);
}

int CCometImport::UpdateElement(int kind, const char* sourcePath, int objectIndex, long* flags, CWnd* parent)
{
    return DoImportElement(kind, sourcePath, objectIndex, flags, parent, 1);
}

// Mode 0 is an import, 1 an update. A result of 0 or more is the object's index in the target; the
// negative results are those listed for ImportElement.
int CCometImport::DoImportElement(int kind, const char* source, int objectIndex, long* flags, CWnd* parent, int mode)
{
    const CString targetPath = GetFileName(kind);
    if (targetPath.IsEmpty() || !source || !flags) return -2;
    CElementFile& from = FileOf(m_source, source);
    CElementFile::Hold holdSource(from);
    std::vector<std::string> records;
    if (!from.ReadObject(objectIndex, records)) return -3;

    CElementFile& target = FileOf(m_target, std::string(targetPath));
    CElementFile::Hold hold(target);
    // A count of zero can mean an empty file or an unreadable one; Refresh tells them apart, and
    // an empty target is accepted.
    if (target.GetObjectCount() == 0 && !target.Refresh()) return -2;
    const std::string id = ElementTrimmed(ElementColumns(records[0], kElementIdColumn, kElementIdWidth));
    if (id.empty()) return ImportBlankIdRecord(flags, records, parent, target);
    // Indexes mean something within one file only, so the pairings are dropped when the target's
    // path changes.
    if (m_pairedPath != target.Path()) m_paired.clear(), m_pairedPath = target.Path();
    int index = PairedObject(target, id, records[0]);
    // An import asks about a registered identification even when no object of that name holds it.
    if (index < 0 && mode == 0) index = target.SearchObjectFileIndex(id);
    int written = -1;
    // An import asks about each object it finds; an update asks only if the user has changed it.
    // Otherwise the records are written at once, and index -1 adds them as a new object.
    if (index >= 0 && (mode == 0 || target.IsUserModified(index))) {
        written = ImportDuplicateRecord(flags, records, parent, mode, index, target);
    } else {
        written = target.WriteElement(index, records);
        if (written < 0) return -2;
    }
    if (written >= 0) m_paired.insert(written);
    return written;
}

// Example for an update: two incoming objects share an identification that object 5 alone holds.
// The first is paired with 5, and 5 goes into m_paired. The second finds 5 taken and is compared
// by name: the same name gives 5 again, another name gives -1 and the object is added.
int CCometImport::PairedObject(CElementFile& target, const std::string& id, const std::string& record)
{
    const std::vector<int> same = target.ObjectsWithId(id);
    if (same.size() == 1 && !m_paired.count(same[0])) return same[0];
    // The identification held more than once, or its object already replaced in this run: only an object
    // of the same name is the same object; any other stays as it is and the incoming one is added.
    const auto name = [](const std::string& r) {
        return ElementTrimmed(ElementColumns(r, kElementEnglishColumn, kElementEnglishWidth));
    };
    const std::string incoming = name(record);
    for (const int index : same) {
        std::vector<std::string> theirs;
        if (target.ReadObject(index, theirs) && !theirs.empty() && name(theirs[0]) == incoming) return index;
    }
    return -1;
}

// False tells the calling loop to ask again. Both checks come before the records are touched, so a
// refused identification leaves them as they were.
bool CCometImport::WriteUnderNewId(const CString& typed, std::vector<std::string>& records, CWnd* parent,
                                   CElementFile& target, int& written)
{
    CString id = typed;
    id.Trim();
    if (id.IsEmpty()) return Tell(parent, IDS_ENTER_ID), false;
    if (target.SearchObjectFileIndex(AfxToCp932(id)) >= 0) return Tell(parent, IDS_ID_USED), false;
    ElementFieldError error;
    // Each record gets the identification, so that an object of several records stays together
    // under it.
    for (std::string& r : records) WriteElementField(*FindElementField(1020), id, r, error);
    written = target.WriteElement(-1, records);
    if (written < 0) return Tell(parent, IDS_WRITE_FAILED), false;
    return true;
}

// Asks until the object is skipped or a typed identification is written. In the returns the comma
// sets the flag bit first and then yields the result.
int CCometImport::ImportBlankIdRecord(long* flags, std::vector<std::string>& records, CWnd* parent,
                                      CElementFile& target)
{
    if (*flags & IMPORT_SKIP_ALL_BLANK) return -1;
    const CString name = JapaneseName(records[0]);
    for (;;) {
        CString newId;
        const int choice = AskBlankId(parent, name, newId);
        if (choice == 0) return *flags |= IMPORT_SKIPPED_BLANK, -1;
        if (choice == 1) return *flags |= IMPORT_SKIP_ALL_BLANK, -1;
        int written = -1;
        if (WriteUnderNewId(newId, records, parent, target, written)) return *flags |= IMPORT_WROTE_TYPED_ID, written;
    }
}

// Standing answers are looked at before any dialog, and overwriting wins if both bits are set.
// Choice 3 falls through to 2: flags of 0 become 0x012, and the next registered object is
// overwritten without a question because 0x010 is set. Any choice outside 0 to 3 means a typed
// identification, and its bit stays set even if the user skips after a refusal.
int CCometImport::ImportDuplicateRecord(long* flags, std::vector<std::string>& records, CWnd* parent, int mode,
                                        int index, CElementFile& target)
{
    auto overwrite = [&]() {
        const int written = target.WriteElement(index, records);
        return written < 0 ? -2 : written;
    };
    if (*flags & IMPORT_OVERWRITE_ALL) return overwrite();
    if (*flags & IMPORT_SKIP_ALL_REGISTERED) return -1;
    const CString name = JapaneseName(records[0]);
    const std::string idBytes = ElementColumns(records[0], kElementIdColumn, kElementIdWidth);
    const CString id = AfxFromCp932(idBytes.data(), int(idBytes.size()));
    for (;;) {
        CString newId;
        const int choice = AskDuplicate(mode == 0 ? IDD_IMPORT_DUPLICATE : IDD_UPDATE_MODIFIED, parent, name, id, newId);
        switch (choice) {
        case 0: return *flags |= IMPORT_SKIPPED_ONE, -1;
        case 1: return *flags |= IMPORT_SKIP_ALL_REGISTERED, -1;
        case 3: *flags |= IMPORT_OVERWRITE_ALL; [[fallthrough]];
        case 2: *flags |= IMPORT_OVERWROTE; return overwrite();
        default: break;
        }
        *flags |= IMPORT_NEW_ID_CHOSEN;
        int written = -1;
        if (WriteUnderNewId(newId, records, parent, target, written)) return *flags |= IMPORT_WROTE_TYPED_ID, written;
    }
}

int CCometImport::AskBlankId(CWnd* parent, const CString& name, CString& newId)
{
    CImportBlankId dialog(parent);
    dialog.m_strName = name;
    // The choice starts as 0, skip, and DoModal's result is not used, so a dialog that leaves the
    // choice alone skips the object.
    dialog.m_nChoice = 0;
    dialog.DoModal();
    newId = dialog.m_strNewId;
    return dialog.m_nChoice;
}

int CCometImport::AskDuplicate(UINT templateId, CWnd* parent, const CString& name, const CString& id, CString& newId)
{
    CImportDuplicate dialog(templateId, parent);
    dialog.m_strName = name;
    dialog.m_strId = id;
    dialog.m_nChoice = 0;
    dialog.DoModal();
    newId = dialog.m_strNewId;
    return dialog.m_nChoice;
}

void CCometImport::Tell(CWnd* parent, UINT stringId)
{
    CString caption;
    if (parent && parent->GetSafeHwnd()) parent->GetWindowText(caption);
    if (parent && parent->GetSafeHwnd()) ::MessageBox(parent, AfxLoadString(stringId), caption, MB_OK | MB_ICONINFORMATION);
    else AfxMessageBox(stringId, MB_OK | MB_ICONINFORMATION);
}
