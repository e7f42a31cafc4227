// The ordered images of the blink comparator with a current position that walks round them.
#pragma once

#include <vector>

#include "WinTypes.h"

class CVelImage;
class CVelImgWnd;

// One image of the blink list. Its image and window are borrowed.
class CBlinkItem {
public:
    CBlinkItem() = default;
    CBlinkItem(const CBlinkItem&) = default;
    CBlinkItem& operator=(const CBlinkItem&) = default;
    virtual ~CBlinkItem() = default;

    CVelImgWnd* m_pWnd = nullptr;
    CVelImage* m_pImage = nullptr;
    int m_nShiftX = 0;
    int m_nShiftY = 0;
    double m_dShiftX = 0.0;
    double m_dShiftY = 0.0;
};

class CBlinkTarget {
public:
    CBlinkTarget() = default;
    virtual ~CBlinkTarget() = default;

    void Add(CVelImgWnd* window);
    void Add(CVelImage* image);
    int GetCount() const { return static_cast<int>(m_Items.size()); }
    // The current item (a current number outside the list first becomes 0); null for an empty list.
    CBlinkItem* GetBlinkItem();
    // On to the next item, round to the first after the last.
    void Next();
    void Clear();
    BOOL RemoveAt(int index);
    BOOL GetShift(int index, int* x, int* y) const;
    BOOL GetShift(int index, double* x, double* y) const;
    BOOL SetShift(int index, int x, int y);
    BOOL SetShift(int index, double x, double y);
    int GetCurrentNo() const { return m_nCurrent; }
    void SetCurrentNo(int number) { m_nCurrent = number; }

private:
    bool Valid(int index) const { return index >= 0 && index < GetCount(); }
    std::vector<CBlinkItem> m_Items;
    int m_nCurrent = 0;
};
