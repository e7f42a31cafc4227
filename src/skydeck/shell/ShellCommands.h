// Command ids of the shell's menus and accelerators that the frame and its windows answer.
#pragma once

#include "WinTypes.h"

constexpr UINT ID_IMAGE_DUPLICATE = 22827;  // image menu: a copy of the active image in a new window
constexpr UINT ID_LEVEL_SLIDER = 22885;     // the level bar's slider
constexpr UINT ID_IMAGE_PROCESSING_SETTINGS = 22932;  // settings menu
