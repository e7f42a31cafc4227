/*
 * Measures one statistic of an image region with CImgPixelInfo and keeps it in a numbered slot
 * until the next successful Set or a Clear. The point form of Set only builds a rectangle and
 * hands it on. Set and Get clamp the slot number into range, while Exist answers FALSE for one
 * outside it.
 */
#include "PrcSpuit.h"

#include <algorithm>

#include "ImgOpClass.h"
#include "ImgPixelInfo.h"

void CPrcSpuit::Clear()
{
    for (Pick& p : m_Slots) p = Pick{{0, 0, 0, 0}, FALSE};
}

void CPrcSpuit::Set(CVelImage* image, CPoint point, int size, int method, int slot)
{
    const int half = size / 2;
    // The right and bottom edges are exclusive, hence the + 1: size 2 gives half 1 and 3 x 3
    // pixels, the same as size 3.
    Set(image, CRect(point.x - half, point.y - half, point.x + half + 1, point.y + half + 1), method, slot);
}

void CPrcSpuit::Set(CVelImage* image, CRect rect, int method, int slot)
{
    if (!image || method < Maximum || method > Median) return;
    rect.NormalizeRect();
    CRect inside;
    const CRect bounds(0, 0, image->GetWidth(), image->GetHeight());
    if (!inside.IntersectRect(&rect, &bounds)) return;
    double maximum[3], minimum[3], mean[3], deviation[3], median[3];
    ImgApply<CImgPixelInfo>(*image, [&](const CImgPixelInfo& op) {
        // The median is worked out only on request; otherwise its array stays unfilled, and chosen
        // does not point to it.
        op.Calc(inside, maximum, minimum, mean, deviation, method == Median ? median : nullptr);
    });
    const double* chosen = method == Maximum ? maximum : method == Minimum ? minimum : method == Mean ? mean : median;
    Pick& p = m_Slots[Slot(slot)];
    p.value[0] = static_cast<float>(chosen[0]);
    for (int i = 0; i < 3; ++i) p.value[i + 1] = static_cast<float>(chosen[i]);
    p.filled = TRUE;
}

void CPrcSpuit::Get(double* value, double* red, double* green, double* blue, int slot) const
{
    const Pick& p = m_Slots[Slot(slot)];
    if (value) *value = p.value[0];
    if (red) *red = p.value[1];
    if (green) *green = p.value[2];
    if (blue) *blue = p.value[3];
}

BOOL CPrcSpuit::Exist(int slot) const { return slot >= 0 && slot < kSlots && m_Slots[slot].filled; }
