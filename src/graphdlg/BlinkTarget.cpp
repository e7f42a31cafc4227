/*
 * Keeps a list of blink items and a current number that is checked when it is used, not when it is
 * set. Add appends an item with either a window or an image, and GetBlinkItem and Next bring a
 * number outside the list back to 0.
 */
#include "BlinkTarget.h"

void CBlinkTarget::Add(CVelImgWnd* window)
{
    CBlinkItem item;
    item.m_pWnd = window;
    m_Items.push_back(item);
}

void CBlinkTarget::Add(CVelImage* image)
{
    CBlinkItem item;
    item.m_pImage = image;
    m_Items.push_back(item);
}

CBlinkItem* CBlinkTarget::GetBlinkItem()
{
    if (m_Items.empty()) return nullptr;
    if (!Valid(m_nCurrent)) m_nCurrent = 0;
    // Points into the vector's storage, so a later Add, RemoveAt or Clear can leave it dangling.
    return &m_Items[static_cast<size_t>(m_nCurrent)];
}

void CBlinkTarget::Next()
{
    ++m_nCurrent;
    // With three items, 2 becomes 3 and then 0; an empty list stays at 0.
    if (!Valid(m_nCurrent)) m_nCurrent = 0;
}

void CBlinkTarget::Clear()
{
    m_Items.clear();
    m_nCurrent = 0;
}

BOOL CBlinkTarget::RemoveAt(int index)
{
    if (!Valid(index)) return FALSE;
    m_Items.erase(m_Items.begin() + index);
    return TRUE;
}

BOOL CBlinkTarget::GetShift(int index, int* x, int* y) const
{
    if (!Valid(index)) return FALSE;
    // Either output may be null.
    if (x) *x = m_Items[static_cast<size_t>(index)].m_nShiftX;
    if (y) *y = m_Items[static_cast<size_t>(index)].m_nShiftY;
    return TRUE;
}

BOOL CBlinkTarget::GetShift(int index, double* x, double* y) const
{
    if (!Valid(index)) return FALSE;
    if (x) *x = m_Items[static_cast<size_t>(index)].m_dShiftX;
    if (y) *y = m_Items[static_cast<size_t>(index)].m_dShiftY;
    return TRUE;
}

BOOL CBlinkTarget::SetShift(int index, int x, int y)
{
    if (!Valid(index)) return FALSE;
    m_Items[static_cast<size_t>(index)].m_nShiftX = x;
    m_Items[static_cast<size_t>(index)].m_nShiftY = y;
    return TRUE;
}

BOOL CBlinkTarget::SetShift(int index, double x, double y)
{
    if (!Valid(index)) return FALSE;
    m_Items[static_cast<size_t>(index)].m_dShiftX = x;
    m_Items[static_cast<size_t>(index)].m_dShiftY = y;
    return TRUE;
}
