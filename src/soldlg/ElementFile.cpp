/*
 * Edits a file of element records through an index holding each object's offset, record count,
 * mark and key. A lookup yields an index, the index an offset, and ReadGroup parses the records
 * from there. Changes take one of three routes: an append, an overwrite in place, or ReplaceRange
 * with a whole new file. Each must leave the index and the file stamp in step with the bytes,
 * since the next Refresh compares the stamp with the disk and reads everything again when they
 * differ. During a batch the same methods work on m_image, which EndBatch writes out.
 */
#include "ElementFile.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "ElementRecord.h"

namespace {

struct FileCloser {
    // unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches
    // fclose.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The size comes from the opened file itself, and anything but a regular file is refused. An empty
// file counts as read; one that shrinks before fread gives a short count and fails.
bool ReadAll(const std::string& path, std::string& bytes)
{
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    struct stat st {};
    if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > CElementFile::kMaxFileBytes) return false;
    bytes.resize(size_t(st.st_size));
    return bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
}

// pwrite may store fewer bytes than asked, so the loop goes on from where it stopped. On failure
// part of the bytes may already be in the file, and the caller has to undo them.
bool WriteAt(int fd, long offset, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset) + off_t(done));
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

std::string Joined(const std::vector<std::string>& records)
{
    std::string bytes;
    bytes.reserve(records.size() * kElementRecordBytes);
    for (const std::string& r : records) bytes += r;
    return bytes;
}

}  // namespace

CElementFile::CElementFile(std::string path) : m_path(std::move(path)) {}

CElementFile::~CElementFile()
{
    if (m_readFd >= 0) close(m_readFd);
    if (m_writeFd >= 0) close(m_writeFd);
}

// Opened on first use and kept until Load or EndBatch closes it. Without O_CREAT a missing file is
// not created, and a failure is not remembered, so the next call tries again.
int CElementFile::WriteFd()
{
    if (m_writeFd >= 0) return m_writeFd;
    const int fd = open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !(st.st_mode & S_IWUSR))) {
        close(fd);  // read-only: refused as a replacement would be, the superuser too
        return -1;
    }
    return m_writeFd = fd;
}

// Our own write changes the modification time, which Unchanged would take for a foreign change.
// Under a hold the stamp is put off until Settle, so a run of writes costs one fstat instead of
// one each.
void CElementFile::Written(int fd)
{
    if (m_held) m_unstamped = true;
    else Stamp(fd);
}

// Called when the outermost hold ends. If the write descriptor was closed meanwhile there is
// nothing left to stamp here, as Load and EndBatch stamp for themselves.
void CElementFile::Settle()
{
    if (m_unstamped && m_writeFd >= 0) Stamp(m_writeFd);
    m_unstamped = false;
}

int CElementFile::ReadFd()
{
    if (m_readFd < 0) m_readFd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    return m_readFd;
}

// A file renamed over this one shows by its inode, and an edit that keeps the size by its
// modification time, compared in nanoseconds.
bool CElementFile::Unchanged() const
{
    struct stat st {};
    if (stat(m_path.c_str(), &st) != 0) return false;
    return st.st_size == m_size && st.st_ino == m_inode &&
           (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec == m_mtimeNs;
}

// With a descriptor the stamp is that of the file written through it, otherwise of whatever the
// path names. A failure clears m_loaded, which makes the next Refresh load again.
void CElementFile::Stamp(int fd)
{
    struct stat st {};
    if ((fd >= 0 ? fstat(fd, &st) : stat(m_path.c_str(), &st)) != 0) {
        m_loaded = false;
        return;
    }
    m_size = st.st_size;
    m_inode = st.st_ino;
    m_mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

bool CElementFile::Refresh()
{
    // In a batch the image is the truth, so the disk is not consulted.
    if (m_batch || (m_loaded && Unchanged())) return true;
    return Load();
}

// emplace keeps an entry that already exists, so the map holds the first object of a key provided
// indexes are added in rising order. An empty key is left out and cannot be found by a search.
void CElementFile::IndexKey(int index)
{
    const std::string& key = m_objects[size_t(index)].key;
    if (!key.empty()) m_byKey.emplace(key, index);
}

// Index and descriptors are dropped before the read, so a failure leaves no objects rather than
// outdated ones.
bool CElementFile::Load()
{
    m_loaded = false;
    if (m_readFd >= 0) close(m_readFd), m_readFd = -1;  // the file may be another one now
    if (m_writeFd >= 0) close(m_writeFd), m_writeFd = -1;
    m_unstamped = false;
    m_objects.clear();
    m_byKey.clear();
    std::string bytes;
    if (!ReadAll(m_path, bytes)) return false;
    Stamp();
    Index(bytes);
    // The bytes can be moved away only after Index has read them.
    if (m_batch) m_image = std::move(bytes);
    m_loaded = true;
    return true;
}

// The first byte of each line decides. For lines starting C, +, +, N, +, M the result is two
// objects with 3 and 1 records: the N line closes the first object, so the "+" after it belongs to
// none.
void CElementFile::Index(const std::string& bytes)
{
    m_objects.clear();
    m_byKey.clear();
    bool inObject = false;
    for (size_t pos = 0; pos < bytes.size();) {
        size_t end = bytes.find('\n', pos);
        // A last line without a line end runs to the end of the bytes.
        end = end == std::string::npos ? bytes.size() : end + 1;
        const char kind = bytes[pos];
        if (kind == 'C' || kind == 'M') {
            Object o;
            o.offset = long(pos);
            const std::string line = bytes.substr(pos, end - pos);
            o.key = ElementIdKey(ElementColumns(line, kElementIdColumn, kElementIdWidth));
            // A line may be too short to reach the mark column, so its length is tested first.
            o.marked = line.size() > size_t(kElementMarkColumn) && line[kElementMarkColumn] == '*';
            m_objects.push_back(std::move(o));
            IndexKey(int(m_objects.size()) - 1);
            inObject = true;
        } else if (kind == '+' && inObject) {
            ++m_objects.back().records;
        } else {
            inObject = false;
        }
        pos = end;
    }
}

bool CElementFile::BeginBatch()
{
    if (m_batch) return true;
    // Set before Load, which keeps the bytes as m_image only while this flag is on. The load is
    // done even when the index is current, because the image is needed.
    m_batch = true;
    m_batchChanged = false;
    if (Load()) return true;
    m_batch = false;
    m_image.clear();
    return false;
}

bool CElementFile::EndBatch()
{
    if (!m_batch) return true;
    // Cleared first so that the Load after a failure does not fill the image again.
    m_batch = false;
    std::string image;
    image.swap(m_image);
    if (!m_batchChanged) return true;
    m_batchChanged = false;
    bool ok = Unchanged();  // another program's changes are not written over
    if (ok) {
        CAtomicFile out(m_path);
        ok = out.Create() && std::fwrite(image.data(), 1, image.size(), out.File()) == image.size() && out.Commit();
    }
    if (!ok) {
        // The index still describes the dropped changes, so it is rebuilt from the disk.
        Load();
        return false;
    }
    // The index is that of the new file; the descriptors kept open still name the old one.
    if (m_readFd >= 0) close(m_readFd), m_readFd = -1;
    if (m_writeFd >= 0) close(m_writeFd), m_writeFd = -1;
    m_unstamped = false;
    Stamp();
    return m_loaded;
}

// Equal from and to insert, empty bytes remove. Later offsets may move, so the whole image is
// indexed again.
bool CElementFile::ReplaceInBatch(long from, long to, const std::string& bytes)
{
    if (from < 0 || to < from || size_t(to) > m_image.size()) return false;
    m_image.replace(size_t(from), size_t(to - from), bytes);
    m_batchChanged = true;
    Index(m_image);
    return true;
}

int CElementFile::GetObjectCount() { return Current() ? int(m_objects.size()) : 0; }

long CElementFile::GetSeekPosByNumber(int n)
{
    if (!Current() || n < 0 || size_t(n) >= m_objects.size()) return -1;
    return m_objects[size_t(n)].offset;
}

// Works from the bytes at offset alone, without the index. The batch branch imitates the fgets
// loop of the file branch, so a change to one has to be made in the other.
int CElementFile::CountElementRecords(long offset)
{
    if (m_batch) {
        // Lines as the stream reads them below: at most 2,049 bytes at a time.
        size_t pos = size_t(offset);
        std::string_view chunk;
        auto next = [&]() {
            if (pos >= m_image.size()) return false;
            const size_t nl = m_image.find('\n', pos);
            const size_t end = std::min({nl == std::string::npos ? m_image.size() : nl + 1, pos + 2049});
            chunk = std::string_view(m_image).substr(pos, end - pos);
            pos = end;
            return true;
        };
        // strchr also finds the terminating zero of its list, so a zero byte has to be excluded
        // separately.
        if (offset < 0 || !next() || chunk[0] == '\0' || !std::strchr("CMN", chunk[0])) return -1;
        int count = 1;
        for (;;) {
            // The search for the line end stops at a zero byte, as strchr does on the buffer
            // below.
            const bool whole = chunk.substr(0, chunk.find('\0')).find('\n') != std::string_view::npos;
            if (!next()) break;
            // This piece continues an overlong line, so its first byte is no record kind: 3,000
            // bytes arrive as 2,049 and 951, and the second piece is not tested for "+".
            if (!whole) continue;
            if (chunk[0] != '+') break;
            ++count;
        }
        return count;
    }
    FilePtr f(std::fopen(m_path.c_str(), "rb"));
    if (!f || offset < 0 || std::fseek(f.get(), offset, SEEK_SET) != 0) return -1;
    char line[2050];
    if (!std::fgets(line, sizeof line, f.get()) || !std::strchr("CMN", line[0]) || !line[0]) return -1;
    int count = 1;
    for (;;) {
        const bool whole = std::strchr(line, '\n') != nullptr;
        if (!std::fgets(line, sizeof line, f.get())) break;
        if (!whole) continue;  // the rest of an overlong line
        if (line[0] != '+') break;
        ++count;
    }
    return count;
}

int CElementFile::SearchObjectFileIndex(const std::string& id)
{
    if (!Current()) return -1;
    const std::string key = ElementIdKey(id);
    const auto it = m_byKey.find(key);
    return it == m_byKey.end() ? -1 : it->second;
}

std::vector<int> CElementFile::ObjectsWithId(const std::string& id)
{
    std::vector<int> out;
    const int first = SearchObjectFileIndex(id);
    if (first < 0) return out;
    const std::string& key = m_objects[size_t(first)].key;
    // The map gives the lowest index of the key, so the scan can start there.
    for (size_t i = size_t(first); i < m_objects.size(); ++i)
        if (m_objects[i].key == key) out.push_back(int(i));
    return out;
}

bool CElementFile::IsUserModified(int index)
{
    return Current() && index >= 0 && size_t(index) < m_objects.size() && m_objects[size_t(index)].marked;
}

bool CElementFile::ReadGroupAt(long offset, std::vector<std::string>& records)
{
    long bytes = 0;
    return ReadGroup(offset, records, bytes);
}

// Succeeds once the first record parses, and stops at the next one that is not a "+" record. The
// texts are padded to full length while bytes adds up what they take in the file, so with short
// records the two differ.
bool CElementFile::ReadGroup(long offset, std::vector<std::string>& records, long& bytes)
{
    records.clear();
    bytes = 0;
    char buffer[kElementRecordBytes + 1];
    if (m_batch) {
        if (offset < 0 || size_t(offset) > m_image.size()) return false;
        for (size_t at = size_t(offset);;) {
            const int n = ParseCometElement(m_image.data() + at, m_image.size() - at, buffer);
            // A damaged record after the group is the next object's: the group itself is whole.
            if (n <= 0) return !records.empty();
            if (!records.empty() && buffer[0] != '+') return true;
            records.emplace_back(buffer, size_t(kElementRecordBytes));
            at += size_t(n);
            bytes += n;
        }
    }
    const int fd = ReadFd();
    if (fd < 0 || offset < 0) return false;
    // Records are read from a block at a time; a record that runs past the block reads the next one.
    std::string block;
    long blockStart = offset;
    auto fill = [&](long at) {
        block.resize(size_t(kElementRecordBytes) * 8);
        const ssize_t n = pread(fd, block.data(), block.size(), off_t(at));
        block.resize(n > 0 ? size_t(n) : 0);
        blockStart = at;
    };
    fill(offset);
    long at = offset;
    for (;;) {
        // A full block may have more file behind it, so it is refilled from the current record
        // when a whole record might not fit. With 417-byte records the block holds 3,336 bytes,
        // and the ninth record, at 3,336, starts a new one.
        if (size_t(at - blockStart) + size_t(kElementRecordBytes) > block.size() && block.size() == size_t(kElementRecordBytes) * 8)
            fill(at);
        const size_t from = size_t(at - blockStart);
        // A block shorter than asked for ends at the end of the file, which the parser is told so
        // that it can judge a last short record.
        const bool toTheEnd = block.size() < size_t(kElementRecordBytes) * 8;
        const int n = ParseCometElement(block.data() + from, block.size() - from, buffer, toTheEnd);
        if (n <= 0) return !records.empty();
        if (!records.empty() && buffer[0] != '+') return true;
        records.emplace_back(buffer, size_t(kElementRecordBytes));
        at += n;
        bytes += n;
    }
}

bool CElementFile::ReadObject(int index, std::vector<std::string>& records)
{
    const long offset = GetSeekPosByNumber(index);
    // Every record of the object, or none: a damaged "+" record makes the object unreadable.
    return offset >= 0 && ReadGroupAt(offset, records) && int(records.size()) == m_objects[size_t(index)].records;
}

// Outside a batch the file is read afresh and copied as head, new bytes and tail into a new file.
bool CElementFile::ReplaceRange(long from, long to, const std::string& bytes)
{
    if (m_batch) return ReplaceInBatch(from, to, bytes);
    std::string old;
    if (!ReadAll(m_path, old) || from < 0 || to < from || size_t(to) > old.size()) return false;
    CAtomicFile out(m_path);
    if (!out.Create()) return false;
    const bool written = std::fwrite(old.data(), 1, size_t(from), out.File()) == size_t(from) &&
                         std::fwrite(bytes.data(), 1, bytes.size(), out.File()) == bytes.size() &&
                         std::fwrite(old.data() + to, 1, old.size() - size_t(to), out.File()) == old.size() - size_t(to);
    const bool ok = written && out.Commit();
    // The rename puts another file under the path, so offsets, stamp and open descriptors are
    // renewed, after a failed commit as well.
    Load();
    return ok;
}

bool CElementFile::ShiftElementRecord(long offset, int delta)
{
    if (delta == 0) return true;
    // Offsets must fall on a multiple of the full record length, counted from the start of the
    // file.
    if (offset < 0 || offset % kElementRecordBytes != 0) return false;
    if (delta > 0) {
        std::string placeholder(kElementDataColumns, ' ');
        placeholder[0] = 'N';
        placeholder += "\r\n";
        std::string bytes;
        for (int i = 0; i < delta; ++i) bytes += placeholder;
        return ReplaceRange(offset, offset, bytes);
    }
    // A delta of -2 at offset 834 removes bytes 834 to 1,668, whatever records stand there; a
    // range past the end is refused.
    return ReplaceRange(offset, offset + long(-delta) * kElementRecordBytes, std::string());
}

// Each record must have the full length, since the lengths compared below and the offsets of
// appended objects are worked out from it.
int CElementFile::WriteElement(int index, const std::vector<std::string>& records)
{
    if (records.empty() || !Current()) return -1;
    for (const std::string& r : records)
        if (r.size() != size_t(kElementRecordBytes)) return -1;
    const std::string bytes = Joined(records);
    // A new object at offset, its records appended there.
    const auto appended = [&](long offset) {
        // The entry is built from the records at hand, which spares reading the file again after
        // each append.
        Object o;
        o.offset = offset;
        o.records = int(records.size());
        o.key = ElementIdKey(ElementColumns(records[0], kElementIdColumn, kElementIdWidth));
        o.marked = records[0][kElementMarkColumn] == '*';
        m_objects.push_back(std::move(o));
        IndexKey(int(m_objects.size()) - 1);
        return int(m_objects.size()) - 1;
    };

    // A last line without its line end gets one before the appended records.
    if (index < 0 && m_batch) {
        if (!m_image.empty() && m_image.back() != '\n') m_image += "\r\n";
        m_image += bytes;
        m_batchChanged = true;
        return appended(long(m_image.size() - bytes.size()));
    }
    if (index < 0) {
        const int fd = WriteFd();
        if (fd < 0) return -1;
        const off_t oldSize = lseek(fd, 0, SEEK_END);
        // Preset to a line end so that an empty file gets none added.
        char last = '\n';
        // The last byte is read through the other descriptor because this one is open for writing
        // only.
        if (oldSize > 0 && (ReadFd() < 0 || pread(ReadFd(), &last, 1, oldSize - 1) != 1)) return -1;
        const std::string lineEnd = last == '\n' ? "" : "\r\n";
        const bool ok = oldSize >= 0 && WriteAt(fd, long(oldSize), lineEnd + bytes);
        // A partial append is cut off at the old size.
        const bool restored = ok || (oldSize >= 0 && ftruncate(fd, oldSize) == 0);
        if (ok) Written(fd);
        (void)restored;  // either way the index is read again below
        if (!ok) {
            Load();
            return -1;
        }
        // The object starts after the added line end: a file of 415 bytes without one puts it at
        // 417.
        return appended(long(oldSize) + long(lineEnd.size()));
    }

    if (size_t(index) >= m_objects.size()) return -1;
    const Object old = m_objects[size_t(index)];
    std::vector<std::string> oldRecords;
    long oldLength = 0;  // as the group stands in the file, short records short
    // A group that cannot be read completely is not replaced, since its extent is unknown.
    if (!ReadGroup(old.offset, oldRecords, oldLength) || int(oldRecords.size()) != old.records) return -1;
    const std::string oldBytes = Joined(oldRecords);

    // Three full records take 1,251 bytes and are overwritten in place by three new ones. If one
    // of them has only 300 bytes in the file the group takes 1,134, and writing over it would run
    // into the next object.
    if (bytes.size() != size_t(oldLength)) {
        // A group of another length, or one with short records, goes through a complete new file.
        if (!ReplaceRange(old.offset, old.offset + oldLength, bytes)) return -1;
        return index;
    }

    // The length is the same, so the offsets of later objects stay valid and no new index is
    // needed.
    if (m_batch) {
        m_image.replace(size_t(old.offset), bytes.size(), bytes);
        m_batchChanged = true;
    } else {
        const int fd = WriteFd();
        if (fd < 0) return -1;
        const bool ok = WriteAt(fd, old.offset, bytes);
        if (!ok) WriteAt(fd, old.offset, oldBytes);  // put the old group back
        if (ok) Written(fd);
        if (!ok) {
            Load();
            return -1;
        }
    }
    Object& o = m_objects[size_t(index)];
    const std::string key = ElementIdKey(ElementColumns(records[0], kElementIdColumn, kElementIdWidth));
    o.marked = records[0][kElementMarkColumn] == '*';
    // The map knows just the first object of a key, so it is rebuilt: if objects 0 and 2 share a
    // key and 0 gets another, 2 must become the first.
    if (key != o.key) {
        o.key = key;
        m_byKey.clear();
        for (int i = 0; i < int(m_objects.size()); ++i) IndexKey(i);
    }
    return index;
}

// Calls Refresh itself, so outside a batch the disk is checked even under a hold, and index refers
// to the table as it stands after that.
bool CElementFile::DeleteObject(int index)
{
    if (!Refresh() || index < 0 || size_t(index) >= m_objects.size()) return false;
    const long from = m_objects[size_t(index)].offset;
    struct stat st {};
    if (m_batch) st.st_size = off_t(m_image.size());
    else if (stat(m_path.c_str(), &st) != 0) return false;
    // The range runs to the next object's first line, so lines in between that belong to no object
    // go too.
    const long to = size_t(index) + 1 < m_objects.size() ? m_objects[size_t(index) + 1].offset : long(st.st_size);
    return ReplaceRange(from, to, std::string());
}
