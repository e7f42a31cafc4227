// Dark and flat correction of one image of a batch, through the image's own calibration: the dark is
// subtracted (and the display levels of plane 0 lowered by the dark's mean, so the picture keeps its
// look), then the flat divided in. A dark or flat that does not have the image's width and height is
// never applied: the image is then left untouched, so nothing is saved as if it had been calibrated.
#pragma once

class CVelImage;

enum class BatchFrameFit { Fits, DarkMisfit, FlatMisfit };

// Whether dark and flat (either may be null) fit image; the dark is checked first.
BatchFrameFit CheckBatchFrames(const CVelImage& image, const CVelImage* dark, const CVelImage* flat);
// Calibrates image when both frames fit (FALSE and the image unchanged otherwise).
bool CalibrateBatchImage(CVelImage& image, const CVelImage* dark, const CVelImage* flat);
// The dark subtraction alone with the display-level shift, on an image the dark fits.
void SubtractBatchDark(CVelImage& image, const CVelImage& dark);
