// Small helpers shared by the operation classes: the resize that size-changing operations start with,
// and the clipping of a work area to what a source image can supply.
#pragma once

#include <algorithm>

#include "ImgStrings.h"
#include "VelImage.h"

namespace imgop {

constexpr UINT IDS_RESIZE = 6111;  // "サイズ変更処理中..."

// Gives the image a new grid of zero samples; on the final run the image's progress window and the
// resize caption go with it. 0 for a size below 1 or when the store cannot be had.
inline int ResizeImage(CVelImage& image, int width, int height, int final)
{
    if (width < 1 || height < 1) return 0;
    if (!final) return image.ChangeSize(width, height, nullptr, nullptr);
    const CString text = ImgLoadString(IDS_RESIZE);
    return image.ChangeSize(width, height, image.GetProgressHandle(), text);
}

// Limits a destination area (already clipped to the destination) to the source's own frame, so a source
// smaller than its destination is never read past its edge.
inline void ClipToSource(const CVelImage& source, int& left, int& top, int& right, int& bottom)
{
    right = std::min(right, source.GetWidth());
    bottom = std::min(bottom, source.GetHeight());
    left = std::min(left, right);
    top = std::min(top, bottom);
}

// Radians from degrees by this system's factor (3.141592654 / 180).
constexpr double kDegToRad = 0.017453292522222223;

}  // namespace imgop
