// A guide frame of the simulated sky for the gallery's pictures of the guiding windows: the emulated camera
// takes no guide frames, so the pictures draw one from the simulated sky as a guide camera sees it.
#pragma once

#include <memory>

#include "Geometry.h"

class CVelImage;

// A guide frame (counts as floats) of the simulated sky around a fixed place, auto-levelled; star gives
// the brightest unsaturated star near the middle.
std::unique_ptr<CVelImage> GalleryGuideFrame(CPoint* star);
