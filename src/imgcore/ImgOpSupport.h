// Small helpers shared by the operation classes: the resize that size-changing operations start with,
// the clipping of a work area to what a source image can supply, and the moved and turned inputs of the
// colour composites.
#pragma once

#include <algorithm>
#include <cmath>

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

// One input of a colour composite: the image, the plane read, its displacement and its turn (degrees).
struct ShiftedInput {
    const CVelImage* image;
    int plane;
    double dx, dy, sine, cosine;

    ShiftedInput(const CVelImage* im, int pl, double x, double y, double angle)
        : image(im), plane(pl), dx(x), dy(y), sine(std::sin(angle * kDegToRad)), cosine(std::cos(angle * kDegToRad))
    {
    }
    float Raw(int x, int y, float fill) const
    {
        return image->GetPixelGrayRaw(x, y, dx, dy, sine, cosine, 1.0, plane, fill, 0);
    }
    double LevelMin() const { return image->GetLevelMin(plane); }
    double LevelMax() const { return image->GetLevelMax(plane); }
};

inline bool Usable(const CVelImage* image) { return image && !image->IsEmpty(); }

}  // namespace imgop
