// Display rendering: the float samples of an image become the pixels of a display bitmap through the
// image's display levels and, on bitmaps of more than 8 bits, optionally the display gamma. Zoom and
// scroll come later, when the bitmap is stretched into a window.
#pragma once

#include "Geometry.h"
#include "WinTypes.h"

class CGamma;
class CMemoryDIB;
class CVelImage;

struct RenderOptions {
    // The display gamma; null or disabled draws the levels' values as they are.
    const CGamma* gamma = nullptr;
    // Shows the image's progress display with caption and counts rows; a render is never stopped.
    int showProgress = 0;
    const char* caption = nullptr;
};

// Renders rect of image (image coordinates; null: the whole bitmap) into bitmap. The area is clamped to
// the bitmap and to the image, so a bitmap and image of different sizes never reach outside either.
// Bitmaps of other depths than 8, 16, 24 and 32 bits are left unchanged.
void RenderDisplay(CVelImage& image, CMemoryDIB& bitmap, const CRect* rect, const RenderOptions& options);

// The area RenderDisplay draws: x0 = left clamped to 0..width-1, x1 = right clamped to 0..width, and the
// same for the rows; a null rect is the whole width x height.
CRect RenderArea(const CRect* rect, int width, int height);
