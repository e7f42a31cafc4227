// The row loop shared by the window filters: plane by plane, row by row over the clipped rectangle, one
// progress step per row, rows spread over the cores (each row is computed independently, so the result
// is the same as a serial run). Esc does not stop these filters.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "FilterWindow.h"
#include "ImgStrings.h"
#include "VelImage.h"

// The half width of a disc mask of the given size: the size rounded up, at least 1.
inline int DiscHalf(double size)
{
    return std::max(static_cast<int>(std::ceil(size)), 1);
}

// Runs rowFn(plane, y, left, right, out) for every row; out points at sample (left, y) of the
// destination. planeFn(plane) runs first for each plane (kernels are built there). Returns 0 when the
// images do not fit together.
// runRows(first, last, fn) is the destination's parallel row runner with progress.
template <typename Dst, typename RunRows, typename PlaneFn, typename RowFn>
int RunWindowFilter(Dst& dst, RunRows runRows, const CVelImage* source, const CRect* rect, int final, UINT textId,
                    int totalPlanes, PlaneFn planeFn, RowFn rowFn)
{
    if (!source || dst.IsEmpty() || source->IsEmpty() || source->GetWidth() != dst.GetWidth() ||
        source->GetHeight() != dst.GetHeight())
        return 0;
    int left, top, right, bottom;
    dst.NormalizeRect(rect, left, top, right, bottom);
    const int planes = std::min(dst.GetPlanes(), source->GetPlanes());
    dst.ShowProgressInit(final, textId, std::max(bottom - top, 0) * totalPlanes);
    for (int p = 0; p < planes; ++p) {
        planeFn(p);
        runRows(top, bottom, [&](int y) {
            if (right > left) rowFn(p, y, left, right, dst.GetImageAdr(left, y, p, 0, nullptr));
        });
    }
    dst.ShowProgressEnd(static_cast<const char*>(nullptr));
    return 1;
}
