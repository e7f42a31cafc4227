#include "FwException.h"

namespace {
// Made when the library loads and never freed: throwing it must not need memory.
CMemoryException g_memoryException(FALSE);
}  // namespace

void CException::Delete()
{
    if (m_bAutoDelete) delete this;
}

void AfxThrowMemoryException() { throw &g_memoryException; }

void AfxThrowUserException() { throw new CUserException; }

void AfxThrowFileException(int cause, LONG osError, const char* fileName)
{
    throw new CFileException(cause, osError, fileName);
}
