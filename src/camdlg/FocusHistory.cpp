/*
 * Keeps recent focus values in a ring where equal head and next indices mean empty, so one slot
 * stays unused.
 */
#include "FocusHistory.h"

#include <algorithm>

void CFocusHistory::SetArraySize(int size)
{
    m_nCapacity = std::max(0, size);
    m_nHead = m_nNext = 0;
    m_Values.assign(static_cast<size_t>(m_nCapacity), 0);
    if (!m_nCapacity) m_Values.shrink_to_fit();
}

BOOL CFocusHistory::Add(CFocusData value)
{
    if (m_nCapacity <= 0) return FALSE;
    m_Values[static_cast<size_t>(m_nNext)] = value;
    // Tested before m_nNext moves: the first value into an empty ring replaces the old extremes.
    if (m_nHead == m_nNext) {
        m_nMin = m_nMax = value;
    } else {
        m_nMin = std::min(m_nMin, value);
        m_nMax = std::max(m_nMax, value);
    }
    m_nNext = (m_nNext + 1) % m_nCapacity;
    // A full ring drops its oldest value; otherwise the indices would meet and read as empty.
    // Capacity 4 holds three.
    if (m_nNext == m_nHead) m_nHead = (m_nHead + 1) % m_nCapacity;
    return TRUE;
}

int CFocusHistory::GetDataSize() const
{
    if (m_nHead == m_nNext) return 0;
    if (m_nHead < m_nNext) return m_nNext - m_nHead;
    return m_nCapacity + m_nNext - m_nHead;
}

CFocusData CFocusHistory::GetAt(int index) const
{
    if (m_nCapacity <= 0) return 0;
    if (index < 0 || index >= GetDataSize()) return m_Values[static_cast<size_t>(m_nHead)];
    return m_Values[static_cast<size_t>((m_nHead + index) % m_nCapacity)];
}
