/*
 * Works out where the old picture lands on the new canvas, then writes each row as fill value
 * first and copied samples on top. Samples are moved unchanged; only the fill is converted from
 * display units.
 */
#include "ImgResize.h"

#include <algorithm>
#include <cstring>

#include "ImgOpSupport.h"

namespace {

// Offset of the source inside the new extent: placement 0 start, 1 centre, 2 end.
int PlaceOffset(int placement, int newSize, int oldSize)
{
    // A negative offset means overhang: from 6 to 3 pixels the centre gives -1, cutting one column
    // at the start.
    if (placement == 1) return (newSize - oldSize) / 2;
    if (placement == 2) return newSize - oldSize;
    return 0;
}

}  // namespace

int CImgResize::Do(int width, int height, int anchor, const float* fill, const CVelImage* source, int final)
{
    if (!source || source->IsEmpty() || width < 1 || height < 1) return 0;
    // The resize below replaces this image's samples with zeros, so they must be saved first when
    // it is its own source.
    const CVelImage copy = source == this ? CVelImage(*source) : CVelImage();
    const CVelImage* from = source == this ? &copy : source;
    if (anchor < 0 || anchor > 8) anchor = 0;
    InitStdPt();
    if (!imgop::ResizeImage(*this, width, height, final)) return 0;
    const int sw = from->GetWidth();
    const int sh = from->GetHeight();
    const int offX = PlaceOffset(anchor % 3, width, sw);
    const int offY = PlaceOffset(anchor / 3, height, sh);
    // Splits the signed offset into a start on the canvas and a start in the source; at most one
    // is nonzero.
    const int dstX = std::max(offX, 0), srcX = std::max(-offX, 0);
    const int dstY = std::max(offY, 0), srcY = std::max(-offY, 0);
    // Going from 6 to 3 with srcX = 1 ends at 3; from 3 to 6 with dstX = 1 it ends at 4.
    const int endX = std::min(sw + dstX - srcX, width);
    const int endY = std::min(sh + dstY - srcY, height);
    const double minimum = GetLevelMin(0);
    const double range = GetLevelRange(0);
    const int planes = std::min(GetPlanes(), from->GetPlanes());
    ShowProgressInit(final, imgop::IDS_RESIZE, height * planes);
    for (int p = 0; p < planes; ++p) {
        const float value = static_cast<float>(minimum + (fill ? fill[p] : 0.0f) * range / 255.0);
        ForEachRow(0, height, [&](int y) {
            float* out = GetRowAdr(y, p);
            std::fill(out, out + width, value);
            if (y >= dstY && y < endY && endX > dstX)
                std::memcpy(out + dstX, from->GetRowAdr(y - dstY + srcY, p) + srcX, sizeof(float) * (endX - dstX));
        });
    }
    ShowProgressEnd(nullptr);
    return 1;
}
