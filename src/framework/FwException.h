// The framework's exceptions. They are thrown as pointers and the catcher calls Delete:
//     try { ... } catch (CFileException* e) { ... e->Delete(); }
// The memory exception is one preallocated object (there may be no memory for a new one); Delete leaves
// it alone. No exception leaves a library: each library catches these at its own boundary.
#pragma once

#include "FwObject.h"
#include "FwString.h"
#include "WinTypes.h"

class CException : public CObject {
public:
    // Frees an exception made with new; does nothing for the preallocated ones.
    void Delete();

protected:
    explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}
    ~CException() override = default;

public:
    BOOL m_bAutoDelete;
};

class CMemoryException : public CException {
public:
    explicit CMemoryException(BOOL autoDelete = TRUE) : CException(autoDelete) {}
};

class CUserException : public CException {
public:
    CUserException() = default;
};

class CFileException : public CException {
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
// Times memory ran out in this program: every memory exception thrown and every allocation the image store
// could not make. A caller that sees a failure compares the count before and after to tell whether memory
// was the cause (operations catch their own memory exceptions and only return failure).
void AfxNoteOutOfMemory();
UINT AfxOutOfMemoryCount();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, const char* fileName = nullptr);
