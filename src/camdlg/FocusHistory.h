// The peak values of the focus frames: a ring of at most capacity - 1 values, oldest first, with the
// smallest and largest value added since the ring was last empty (a value that drops out of the ring does
// not narrow them).
#pragma once

#include <vector>

#include "WinTypes.h"

using CFocusData = int;

class CFocusHistory {
public:
    CFocusHistory() { SetArraySize(256); }
    virtual ~CFocusHistory() = default;

    // Empties the ring and sizes it (0 frees it); the minimum and maximum stay.
    void SetArraySize(int size);
    // FALSE only for a ring of capacity 0.
    BOOL Add(CFocusData value);
    int GetDataSize() const;
    // Index 0 is the oldest; an index out of range gives the value in the head slot.
    CFocusData GetAt(int index) const;
    void Clear() { SetArraySize(m_nCapacity); }
    int GetMaxOfMax() const { return m_nMax; }
    int GetMinOfMax() const { return m_nMin; }
    int GetCapacity() const { return m_nCapacity; }

private:
    int m_nCapacity = 0;
    std::vector<CFocusData> m_Values;
    int m_nHead = 0;
    int m_nNext = 0;
    int m_nMin = 0;
    int m_nMax = 0;
};
