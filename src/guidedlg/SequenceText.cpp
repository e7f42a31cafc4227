/*
 * Converts coordinates to text and mosaic fields and back, and relates the size of a mosaic axis
 * to its number of frames. The sign of a declination travels beside its degrees, because an
 * integer 0 cannot carry a minus. Size and frame count both take their step from the same clamped
 * overlap, and the count allows for the rounding the size went through.
 */
#include "SequenceText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "AngleMath.h"
#include "GuideDlgStrings.h"

CString SequenceCoordinateText(double raHours, double decDeg)
{
    int h = 0, m = 0;
    double s = 0.0;
    HourTo60(raHours, &h, &m, &s);
    int sign = 1, d = 0, dm = 0;
    double ds = 0.0;
    DegTo60(decDeg, &sign, &d, &dm, &ds);
    CString text;
    // Seconds are cut, not rounded, so 59.9 shows as 59 rather than 60.
    text.Format(GuideDlgString(IDS_GUIDEDLG_SEQ_COORDINATES).GetString(), h, m, int(s), sign < 0 ? '-' : '+', d, dm,
                int(ds));
    return text;
}

MosaicCentre MosaicCentreFromPosition(double raHours, double decDeg)
{
    MosaicCentre c;
    c.raH = int(raHours);
    c.raM = int((raHours - c.raH) * 60.0);
    c.raS = int((raHours - c.raH - c.raM / 60.0) * 3600.0);
    // Splitting the magnitude keeps the minutes positive: -5.5 gives -5 and 30, while -0.5 gives 0
    // and 30 with the sign in decNegative alone.
    const double magnitude = std::fabs(decDeg);
    const int degrees = int(magnitude);
    c.decNegative = decDeg < 0.0;
    c.decD = c.decNegative ? -degrees : degrees;
    c.decM = (magnitude - degrees) * 60.0;
    return c;
}

double MosaicCentreDec(const MosaicCentre& centre)
{
    const double magnitude = std::abs(centre.decD) + std::fabs(centre.decM) / 60.0;
    return centre.decNegative || centre.decD < 0 ? -magnitude : magnitude;
}

CString MosaicDegreeText(const MosaicCentre& centre)
{
    CString text;
    if (centre.decNegative && centre.decD == 0)
        text = "-0";
    else
        text.Format("%d", centre.decD);
    return text;
}

bool MosaicReadDegreeText(const CString& text, MosaicCentre* centre)
{
    CString t = text;
    t.Trim();
    if (t.IsEmpty()) return false;
    char* end = nullptr;
    const long value = std::strtol(t.GetString(), &end, 10);
    // A text such as "5x" leaves end before the terminator and is refused; a number too long for
    // strtol saturates and fails the range check.
    if (!end || *end != '\0' || value < -90 || value > 90) return false;
    centre->decD = int(value);
    // The sign is read from the text because "-0" parses to plain 0.
    centre->decNegative = t[0] == '-';
    return true;
}

namespace {
// The part of a frame each further frame adds, 0 to 1.
double MosaicStep(double overlapPercent)
{
    return 1.0 - std::clamp(overlapPercent, 0.0, 100.0) / 100.0;
}
constexpr int kMosaicMaxFrames = 9999;
// Sizes worked out from frames are given to a hundredth of an arcminute.
constexpr double kMosaicSizeUnit = 0.01;
double RoundSize(double arcmin) { return std::round(arcmin / kMosaicSizeUnit) * kMosaicSizeUnit; }
}  // namespace

double MosaicSizeFromFrames(int frames, double frameArcmin, double overlapPercent)
{
    if (frames < 1 || frameArcmin <= 0.0) return 0.0;
    // Three frames of 20 overlapping by 25 percent cover 20 * (1 + 2 * 0.75) = 50.
    return RoundSize(frameArcmin * (1.0 + (frames - 1) * MosaicStep(overlapPercent)));
}

int MosaicFramesFromSize(double sizeArcmin, double frameArcmin, double overlapPercent)
{
    const double step = frameArcmin * MosaicStep(overlapPercent);
    // The negated comparison also sends a NaN size to one frame.
    if (frameArcmin <= 0.0 || step <= 0.0 || !(sizeArcmin > frameArcmin)) return 1;
    // A size that the frames reach but for its rounding to the field's precision takes no further frame.
    const double further = std::ceil((sizeArcmin - frameArcmin - kMosaicSizeUnit / 2) / step);
    if (further <= 0.0) return 1;
    // The cap is tested while the count is still a double, so a huge size cannot overflow the
    // conversion to int.
    return further >= kMosaicMaxFrames ? kMosaicMaxFrames : 1 + int(further);
}

CString MosaicSizeText(double sizeArcmin)
{
    if (!std::isfinite(sizeArcmin)) sizeArcmin = 0.0;
    CString text;
    text.Format("%.3f", sizeArcmin);
    // The three decimals guarantee a point where the stripping of zeros stops: "60.000" becomes
    // "60." and then "60".
    text.TrimRight('0');
    text.TrimRight('.');
    if (text == "-0") text = "0";
    return text;
}
