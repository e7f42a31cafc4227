// Importing or merging one object of another element file into the element file the chart uses, asking
// the user about objects without identification and about identifications already registered. The
// caller's flag word carries the answers that hold for the rest of one run (register none, overwrite all).
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FwString.h"

class CCorVel;
class CElementFile;
class CWnd;

// Bits of the flag word of one run.
enum : long {
    IMPORT_SKIPPED_ONE = 0x001,
    IMPORT_OVERWROTE = 0x002,
    IMPORT_NEW_ID_CHOSEN = 0x004,
    IMPORT_SKIP_ALL_REGISTERED = 0x008,
    IMPORT_OVERWRITE_ALL = 0x010,
    IMPORT_SKIPPED_BLANK = 0x100,
    IMPORT_SKIP_ALL_BLANK = 0x200,
    IMPORT_WROTE_TYPED_ID = 0x400,
};

class CCometImport {
public:
    explicit CCometImport(CCorVel* chart);
    virtual ~CCometImport();
    CCometImport(const CCometImport& other);
    CCometImport& operator=(const CCometImport& other);

    // kind > 0 comets, else minor planets. The index of the object written in the file in use, -1 when it
    // was skipped, -2 when the file in use could not be read or written, -3 when the source's object could
    // not be read (a damaged record).
    int ImportElement(int kind, const char* sourcePath, int objectIndex, long* flags, CWnd* parent);
    // As ImportElement, but registered objects the user has not changed are overwritten without asking.
    int UpdateElement(int kind, const char* sourcePath, int objectIndex, long* flags, CWnd* parent);

    // A run of imports: the file in use and the source are read once, the run's changes are made in memory
    // and EndRun writes the file in use once, as a complete new file renamed over it. Without a run each
    // object reaches the file as it is imported. Within a run the engine learns of the run's objects only
    // after EndRun succeeded, since it reads them from the file.
    void BeginRun();
    // False when the file in use could not be written (or was changed by another program during the run):
    // it then stays as it is on disk and none of the run's objects is in it.
    bool EndRun();

    // Numbered objects of an element file (0 when it cannot be read), through the kept index.
    int CountObjects(const char* path);

protected:
    // The questions, answered by the user through the dialogs; a test answers them itself. Choices as
    // the dialogs number their radio buttons; newId is the typed identification.
    virtual int AskBlankId(CWnd* parent, const CString& name, CString& newId);
    virtual int AskDuplicate(UINT templateId, CWnd* parent, const CString& name, const CString& id, CString& newId);
    virtual void Tell(CWnd* parent, UINT stringId);

private:
    int DoImportElement(int kind, const char* source, int objectIndex, long* flags, CWnd* parent, int mode);
    // The object of the file in use that an incoming object replaces, -1 for none.
    int PairedObject(CElementFile& target, const std::string& id, const std::string& record);
    CString GetFileName(int kind);
    CElementFile& FileOf(std::unique_ptr<CElementFile>& slot, const std::string& path);
    int ImportBlankIdRecord(long* flags, std::vector<std::string>& records, CWnd* parent, CElementFile& target);
    int ImportDuplicateRecord(long* flags, std::vector<std::string>& records, CWnd* parent, int mode, int index,
                              CElementFile& target);
    // The typed id checked and written under it; 1 written (the index in *written), 0 ask again.
    bool WriteUnderNewId(const CString& typed, std::vector<std::string>& records, CWnd* parent,
                         CElementFile& target, int& written);

    CCorVel* m_pChart = nullptr;  // borrowed
    std::unique_ptr<CElementFile> m_source;
    std::unique_ptr<CElementFile> m_target;
    bool m_run = false;
    bool m_runFailed = false;  // a file of the run was let go unwritten
    // Objects of the file in use already replaced by an incoming object (of that file's path): each is
    // paired with one incoming object at most, unless another of the same name follows.
    std::string m_pairedPath;
    std::set<int> m_paired;
};
