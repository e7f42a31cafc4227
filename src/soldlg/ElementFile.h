// An orbital-element file on disk: its objects found by index and by identification, and their groups of
// records read, replaced, appended and removed. The object index is read once and kept while the file is
// unchanged on disk (size, modification time and inode), and our own writes keep it current, so a run of
// imports does not read the file again per object.
//
// Every change leaves the file whole: a group of another size is written into a complete new file that is
// renamed over the old one; a same-size replacement is written in place and the old bytes are put back
// when the write fails; a failed append is cut off again.
//
// A batch (a run of imports) reads the file into memory once and makes every change of the run there; its
// end writes the result as one complete new file renamed over the old one, so the run reaches the disk
// whole or not at all.
#pragma once

#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

class CElementFile {
public:
    // The largest file read (as the chart reads it): a larger one reads as no file.
    static constexpr long long kMaxFileBytes = 256LL * 1024 * 1024;

    explicit CElementFile(std::string path);
    ~CElementFile();
    CElementFile(const CElementFile&) = delete;
    CElementFile& operator=(const CElementFile&) = delete;

    // While a hold lives, the index read at its start is trusted without looking at the file again (one
    // operation of several steps, during which nothing else writes the file).
    class Hold {
    public:
        explicit Hold(CElementFile& f) : m_f(f), m_was(f.m_held) { f.m_held = f.Refresh(); }
        ~Hold()
        {
            m_f.m_held = m_was;
            if (!m_was) m_f.Settle();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        CElementFile& m_f;
        bool m_was;
    };

    // Starts a batch: false when the file cannot be read. Until EndBatch the file on disk is not looked at
    // or written, and every read and change goes to the copy in memory.
    bool BeginBatch();
    // Ends the batch: true when nothing changed or the changed file is in place. False when it could not be
    // written or another program changed the file during the batch; the file then stays as it is on disk
    // and the batch's changes are dropped.
    bool EndBatch();
    bool InBatch() const { return m_batch; }

    const std::string& Path() const { return m_path; }
    // Reads the object index again when the file changed on disk; false when it cannot be read.
    bool Refresh();

    // Numbered objects ("C" and "M" lines); 0 when the file cannot be read.
    int GetObjectCount();
    // Byte offset of object n's first line, -1 when there is no such object.
    long GetSeekPosByNumber(int n);
    // At offset: 1 plus the "+" lines directly after a "C", "M" or "N" line; -1 otherwise.
    int CountElementRecords(long offset);
    // Index of the first object whose identification equals id (trimmed, letter case aside), -1 if none.
    int SearchObjectFileIndex(const std::string& id);
    // Every object whose identification equals id, in file order (files converted by older tools gave
    // the fragments of a comet their parent's number).
    std::vector<int> ObjectsWithId(const std::string& id);
    // The object's records (full 417-byte texts, short records completed); false when one is damaged. A
    // damaged record after the object is the next object's and does not matter here.
    bool ReadObject(int index, std::vector<std::string>& records);
    // Records starting at offset: the first and every directly following "+" record.
    bool ReadGroupAt(long offset, std::vector<std::string>& records);
    // True when the first record of object index carries the user's "*" mark.
    bool IsUserModified(int index);

    // Inserts delta placeholder records at offset (delta < 0 removes -delta records) through a new file.
    bool ShiftElementRecord(long offset, int delta);
    // Replaces object index's group with records (index -1 appends); the object's index, or -1.
    int WriteElement(int index, const std::vector<std::string>& records);
    // Removes object index's records (up to the next object or the end of the file).
    bool DeleteObject(int index);

private:
    struct Object {
        long offset = 0;
        int records = 1;  // the first line and its "+" lines
        bool marked = false;
        std::string key;  // ElementIdKey of the identification
    };
    bool Load();
    void Index(const std::string& bytes);
    bool ReplaceInBatch(long from, long to, const std::string& bytes);
    bool Unchanged() const;
    void Stamp(int fd = -1);
    bool Current() { return m_held || m_batch || Refresh(); }
    int ReadFd();
    int WriteFd();
    // After writes: the stamp of what we wrote, so that the next look finds the file unchanged.
    void Settle();
    void Written(int fd);
    void IndexKey(int index);
    bool ReplaceRange(long from, long to, const std::string& bytes);
    // As ReadGroupAt; bytes is the group's length in the file.
    bool ReadGroup(long offset, std::vector<std::string>& records, long& bytes);

    std::string m_path;
    bool m_loaded = false;
    bool m_held = false;
    bool m_batch = false;
    bool m_batchChanged = false;
    std::string m_image;  // the file's bytes during a batch
    int m_readFd = -1;   // kept open for reading records while the index is current
    int m_writeFd = -1;  // kept open for in-place writes, likewise
    bool m_unstamped = false;
    off_t m_size = -1;
    long long m_mtimeNs = -1;
    ino_t m_inode = 0;
    std::vector<Object> m_objects;
    std::unordered_map<std::string, int> m_byKey;  // first object of each identification
};
