// The background colour of the main frame as the fill of an image operation.
#pragma once

#include "WinTypes.h"

class CVelImage;

// The colour's red, green and blue bytes (0 to 255) for a colour image; for a one-plane image its grey
// value 0.299 R + 0.587 G + 0.114 B in all three.
void BackgroundFill256(COLORREF colour, const CVelImage& image, float fill[3]);
