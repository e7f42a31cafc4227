// Dark and flat correction of one image of a batch, through the image's own calibration: the dark is
// subtracted (and the display levels of plane 0 lowered by the dark's mean, so the picture keeps its
// look), then the flat divided in. A dark or flat that does not have the image's width and height is
// never applied: the image is then left untouched, so nothing is saved as if it had been calibrated.
#pragma once

#include <vector>

#include "FwString.h"

class CVelImage;

enum class BatchFrameFit { Fits, DarkMisfit, FlatMisfit };

// Whether dark and flat (either may be null) fit image; the dark is checked first.
BatchFrameFit CheckBatchFrames(const CVelImage& image, const CVelImage* dark, const CVelImage* flat);
// Calibrates image when both frames fit (FALSE and the image unchanged otherwise), in one pass over it.
// keepNegative: sky below the dark stays below 0 instead of being clipped there.
bool CalibrateBatchImage(CVelImage& image, const CVelImage* dark, const CVelImage* flat, bool keepNegative = false);
// The dark subtraction alone with the display-level shift, on an image the dark fits.
void SubtractBatchDark(CVelImage& image, const CVelImage& dark);

// The dark and flat of a series of images, while it lives: CalibrateBatchImage with these frames takes
// their means from here (worked out once) instead of from the frames each time. The frames must not change
// while it lives. Series nest; the innermost one counts.
class BatchCalibrationSeries {
public:
    BatchCalibrationSeries(const CVelImage* dark, const CVelImage* flat);
    ~BatchCalibrationSeries();
    BatchCalibrationSeries(const BatchCalibrationSeries&) = delete;
    BatchCalibrationSeries& operator=(const BatchCalibrationSeries&) = delete;

    const CVelImage* Dark() const { return m_pDark; }
    const CVelImage* Flat() const { return m_pFlat; }
    double DarkMean() const { return m_dDarkMean; }
    float FlatMean() const { return m_fFlatMean; }
    // The frames are changing: their means are no longer taken from here.
    void Forget() { m_pDark = m_pFlat = nullptr; }

private:
    const CVelImage* m_pDark;
    const CVelImage* m_pFlat;
    BatchCalibrationSeries* m_pOuter;
    double m_dDarkMean = 0.0;
    float m_fFlatMean = 0.0f;
};

// Before a run writes the files at paths: the temporaries that runs of ours ended abnormally left in their
// folders go (AfxRemoveStaleTemporaries), so that no list takes them for frames and they fill no disk.
void RemoveStaleTemporariesBeside(const std::vector<CString>& paths);
