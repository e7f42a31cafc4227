/*
 * Copies a clipped rectangle of samples from a source image into this one, row by row and plane by
 * plane. Clipping and resizing come before the copying, so the row copies stay inside both images.
 */
#include "ImgCrop.h"

#include <algorithm>
#include <cstring>

#include "ImgOpSupport.h"

namespace {
constexpr UINT IDS_CROP = 6172;
}

int CImgCrop::Do(CRect rect, const CVelImage* source, int final)
{
    if (!source || source->IsEmpty()) return 0;
    // Callers pass a rectangle on the source; one that reaches past it is cut at the source's edge.
    const int left = std::max(0, static_cast<int>(rect.left));
    const int top = std::max(0, static_cast<int>(rect.top));
    const int right = std::min(source->GetWidth(), static_cast<int>(rect.right));
    const int bottom = std::min(source->GetHeight(), static_cast<int>(rect.bottom));
    if (right <= left || bottom <= top) return 0;
    // Resizing gives this image new sample storage, so when source is this same image the rows are
    // read from a copy taken beforehand.
    const CVelImage copy = source == this ? CVelImage(*source) : CVelImage();
    const CVelImage* from = source == this ? &copy : source;
    const int width = right - left;
    const int height = bottom - top;
    InitStdPt();
    if (!imgop::ResizeImage(*this, width, height, final)) return 0;
    const int planes = std::min(GetPlanes(), from->GetPlanes());
    ShowProgressInit(final, IDS_CROP, height * planes);
    for (int p = 0; p < planes; ++p) {
        ForEachRow(0, height, [&](int y) {
            std::memcpy(GetRowAdr(y, p), from->GetRowAdr(y + top, p) + left, sizeof(float) * width);
        });
    }
    ShowProgressEnd(nullptr);
    return 1;
}
