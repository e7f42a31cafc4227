// What the photometry window derives from its three lists: the zero point of the standard stars, the
// target's magnitude and the result file (text or comma-separated, CR LF line ends).
//
// Stars that could not be measured take no part: a standard star only counts with a positive net count,
// and the target gets no magnitude unless its net count less the reject stars' is above 0.
#pragma once

#include "FwString.h"
#include "WinTypes.h"

class CPhotometryList;
class CVelImage;

struct CPhotometryMagnitude {
    int standards = 0;       // standard stars with a magnitude that counted
    double zeroPoint = 0.0;  // mean of m + log10(F) / log10(2.5119)
    double rejectSum = 0.0;  // net counts of the reject stars
    double targetNet = 0.0;  // the target's net count (0 without a target)
    int hasTarget = 0;       // the target list holds a measurable star
    double magnitude = -99.99;
};

// Computes the three lists; exposure times of 0 or less make both count as 1.0.
CPhotometryMagnitude ComputeTargetMagnitude(CPhotometryList& target, CPhotometryList& reject,
                                            CPhotometryList& standard, double targetExposure,
                                            double standardExposure);

struct CPhotometryReport {
    double targetMagnitude = -99.99;
    CPhotometryList* target = nullptr;
    CPhotometryList* reject = nullptr;
    CPhotometryList* standard = nullptr;
    // The images of the target and standard documents (null when there is none) and their exposure times.
    const CVelImage* targetImage = nullptr;
    const CVelImage* standardImage = nullptr;
    double targetExposure = 0.0;
    double standardExposure = 0.0;
};

// The whole file as text with "\n" line ends.
CString PhotometryResultText(const CPhotometryReport& report, BOOL csv);
// The file line of an image: its file name, the middle of its exposure when known, the exposure time.
CString PhotometryFileLine(const CVelImage& image, double exposure);
// A name whose last four characters are ".csv" in any letter case.
BOOL IsCsvName(const CString& path);
// Writes text with CR LF line ends through a temporary file, so a failed write leaves any old file.
BOOL WritePhotometryFile(const CString& path, const CString& text);
