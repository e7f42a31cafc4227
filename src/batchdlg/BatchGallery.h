// The batch dialogs' frames for the window gallery: a night's files where a user keeps them, in folders of
// real length: fifty light frames of a series, a dark frame and a flat frame.
#pragma once

#include <vector>

#include "FwString.h"

class CListTarget;

struct GalleryNight {
    std::vector<CString> lights;  // in the order taken
    CString dark, flat;
};

// Small FITS files under the home folder's Pictures (the gallery's own home), written again at each call where
// they are missing (the gallery puts its home back as it was before each window opens); empty when the
// folder cannot be made.
const GalleryNight& GalleryNightFrames();
// Puts the night's light frames into a batch list, the first at the top.
void AddGalleryNightFrames(CListTarget& list);
