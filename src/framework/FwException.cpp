#include "FwException.h"

#include <atomic>

namespace {
// Made when the library loads and never freed: throwing it must not need memory.
CMemoryException g_memoryException(FALSE);
}  // namespace

void CException::Delete()
{
    if (m_bAutoDelete) delete this;
}

void AfxThrowMemoryException()
{
    AfxNoteOutOfMemory();
    throw &g_memoryException;
}

namespace {
std::atomic<UINT> g_outOfMemoryCount{0};
}

void AfxNoteOutOfMemory() { g_outOfMemoryCount.fetch_add(1, std::memory_order_relaxed); }

UINT AfxOutOfMemoryCount() { return g_outOfMemoryCount.load(std::memory_order_relaxed); }

void AfxThrowUserException() { throw new CUserException; }

void AfxThrowFileException(int cause, LONG osError, const char* fileName)
{
    throw new CFileException(cause, osError, fileName);
}
