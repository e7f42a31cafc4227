// Writing a file so that readers see either the old file or the complete new one, and the small path
// helpers the file-format libraries share.
#pragma once

#include <cstdio>
#include <string>

// A new file is written beside its target and renamed over it only when complete, so a failed write
// leaves the old file as it was. The destructor removes a temporary that was not committed.
// A target that is a symbolic link is written through it: the file the link ends at is replaced and the
// link stays. A file that is already there keeps its permission bits and, as far as we may give them, its
// owner and group; one that may not be written (read-only) is refused by Create, and stays as it was.
class CAtomicFile {
public:
    explicit CAtomicFile(std::string target);
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Creates the temporary and opens it for writing; false when the folder does not let us or the target
    // exists and may not be written (errno EACCES). Its name is the target's followed by ".~", our process
    // id, "-", a counter and ending (AfxRemoveStaleTemporaries knows it by that form). Before the name is
    // used, its lock file (the name followed by kAtomicFileLockEnding) is made and locked (flock), and it
    // stays locked until the temporary is committed or gone: that tells every other run, in any process
    // namespace, that the temporary is written, whoever has the file open meanwhile.
    bool Create(const std::string& ending = ".tmp");
    const std::string& Path() const { return m_temp; }
    std::FILE* File() const { return m_file; }
    // For libraries that open the temporary themselves: closes our stream and keeps the name.
    bool CloseStream();
    // For writers that create the temporary themselves and will not, or should not, write over one (a file
    // renamed over another is written out by the file system at once): the name made as Create makes it,
    // with no file under it. It carries our process id and a counter, so no writer of ours asks for it.
    // The reserved name stays locked as Create's.
    bool ReserveName(const std::string& ending = ".tmp");
    // Closes the stream (a failed flush means a short write), gives the temporary the old file's owner and
    // mode and renames it over the target.
    bool Commit();

private:
    std::string m_target;
    std::string m_temp;
    std::FILE* m_file = nullptr;
    int m_lock = -1;  // a descriptor of the name's lock file, holding its lock
    bool m_committed = false;

    void ReleaseName();
};

// What a temporary's lock file adds to its name (it ends in ".tmp" too, so no list of image files takes it).
inline constexpr char kAtomicFileLockEnding[] = ".~lock.tmp";

// Removes from folder the temporaries that our writers of runs no longer alive left there (a program ended
// abnormally): names of CAtomicFile's own form, "<name>.~<process id>-<counter>.tmp", and the older
// "<name>.~<process id>-<counter><ext>" where <name> ends in <ext>, with their lock files. A temporary
// goes only on proof that nobody writes it: the lock of its name can be taken (its writer holds it from
// before the name is used until the temporary is gone, through a library's own creation of the file and
// a finished file's renaming onto a reserved name). The process number in the name proves nothing: a run
// in another process namespace, or on another computer sharing the folder, has numbers this process table
// does not know. Every other name stays. Returns how many temporaries were removed.
// The lock is flock's, which holds across process namespaces on one machine. On NFS the Linux client takes
// flock as a whole-file POSIX lock, which the server keeps for every client when the folder is mounted
// with locking; a mount without it (nolock, local_lock=flock or all) keeps each computer's locks to itself,
// and there a run on another computer may take this one's temporaries for stale.
int AfxRemoveStaleTemporaries(const std::string& folder);

// Paths arrive with '\' or '/' separators; this gives the '/' form (null gives "").
std::string AfxLocalPath(const char* path);

// Nonzero when the file can be written back (an image then counts as saveable to its file).
int AfxIsFileWritable(const std::string& path);
