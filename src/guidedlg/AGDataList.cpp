/*
 * Bounds the store by clearing it, not by dropping the oldest: with 256 kept, the next leaves one.
 */
#include "AGDataList.h"

#include <cstddef>

int CAGDataList::Add(const CAGData& data)
{
    if (m_nMaxCount <= 0) return 0;
    if (GetCount() >= m_nMaxCount) m_Data.clear();
    m_Data.push_back(data);
    return 1;
}

CAGData CAGDataList::GetAt(int index) const
{
    if (index < 0 || index >= GetCount()) return {};
    return m_Data[static_cast<size_t>(index)];
}
