// The message the camera worker posts to the AO guide picture window when a new guide box is ready. The
// window paints the picture on its own thread with CCcdCtrl::DrawAOPicture.
#pragma once

#include "WinTypes.h"

constexpr UINT WM_AO_GUIDE_PICTURE = WM_USER + 120;
