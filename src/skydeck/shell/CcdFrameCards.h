// The FITS header cards that describe a camera frame: observer, frame type, start (UTC), exposure, target,
// optics, detector, binning, read-out window, scale and filter, and for SBIG cameras a block of COMMENT
// cards with the lines of the SBIG image header. Cards that would need a focal length or an F-ratio of 0
// are left out.
#pragma once

#include <optional>
#include <vector>

#include "CcdRecords.h"
#include "FwString.h"

// Everything the cards are made from, gathered by the caller.
struct CcdFrameCardSources {
    CCcdExposure* exposure = nullptr;  // its read-out window may be centred in place
    CCcdCamera camera;
    int focalLength = 0;     // mm
    double fRatio = 0.0;
    CString observer;
    double chipTemperature = 0.0;  // the camera's present reading, for the SBIG block
    int width = 0, height = 0;     // of the frame
    double levelLow = 0.0, levelRange = 0.0;  // plane 0 as delivered, for the SBIG block
    std::optional<CString> objectName;        // the target's readable name, when the record's is a reference
};

std::vector<CString> MakeCcdFrameCards(CcdFrameCardSources& sources);

// "HH:MM:SS.SSS" of a right ascension in degrees and "+DD:MM:SS.SS" of a declination, rounded with carry.
CString FormatCardRa(double degrees);
CString FormatCardDec(double degrees);
