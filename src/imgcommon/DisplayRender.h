// Display rendering: the float samples of an image become the pixels of a display bitmap through the
// image's display levels and, on bitmaps of more than 8 bits, optionally the display gamma. A bitmap is
// either the whole image pixel for pixel, or a window's picture at its zoom: each of its pixels shows one
// image pixel, picked as a nearest-neighbour stretch of the whole image picks it.
#pragma once

#include <vector>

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
    // Most threads the render may use; 0: as many as the work pool gives. A small area that was just
    // written on the calling thread renders faster there alone than handed to threads that must wake and
    // fetch it from that thread's cache.
    int threads = 0;
};

// Renders rect of image (image coordinates; null: the whole bitmap) into bitmap. The area is clamped to
// the bitmap and to the image, so a bitmap and image of different sizes never reach outside either.
// Bitmaps of other depths than 8, 16, 24 and 32 bits are left unchanged.
void RenderDisplay(CVelImage& image, CMemoryDIB& bitmap, const CRect* rect, const RenderOptions& options);

// Tests only: false renders without the wide-vector paths of processors that have them (true again: with
// them); widest false keeps to the 256-bit path where a wider one exists.
void RenderUseWideVectorsForTest(bool use, bool widest = true);

// The area RenderDisplay draws: x0 = left clamped to 0..width-1, x1 = right clamped to 0..width, and the
// same for the rows; a null rect is the whole width x height.
CRect RenderArea(const CRect* rect, int width, int height);

// The image columns (or rows) that n display pixels show when the span image pixels from first are stretched
// over them: display pixel k shows first + floor(s / 65536) with s = c + k x step in 16.16 fixed point, where
// step = trunc(65536 x span / n) and c = ceil(65536 x span / n / 2) - 1 (the painter's nearest-neighbour
// stretch, whose picks a stretched draw of the whole rendered image shows). Every pick lies in
// first .. first + span - 1; empty for n or span below 1.
std::vector<int> StretchSamples(int first, int span, int n);

// Renders into bitmap pixel (i, j) the display value of image pixel (columns[i], rows[j]), as RenderDisplay
// renders that image pixel (the 16-bit dither follows the image pixel's place). Only the bitmap pixels whose
// image pixel lies in imageRect are drawn (null: all); samples beyond the bitmap or outside the image are
// left out. Samples must not decrease.
void RenderDisplaySampled(CVelImage& image, CMemoryDIB& bitmap, const std::vector<int>& columns,
                          const std::vector<int>& rows, const CRect* imageRect, const RenderOptions& options);
