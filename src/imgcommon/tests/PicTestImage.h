// Reading back the samples of the images the dialog tests work on.
#pragma once

#include "VelImage.h"

// The sample at (x, y) of the image's first plane.
inline float At(const CVelImage& image, int x, int y) { return *image.GetImageAdr(x, y, 0); }
