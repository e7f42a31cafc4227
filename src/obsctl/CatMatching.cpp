// Matching facade and sky queries: the plate-solving worker as the dialogs reach it, the batch's test
// frame, and the few sky questions the controller answers (solar-system positions from the chart, altitude,
// east of the meridian, the pointing after a drag on an image).
#include "Cat.h"

#include <cmath>
#include <cstdlib>

#include "ChartQuote.h"
#include "CorVel.h"
#include "EphCalc.h"
#include "VelImage.h"
#include "FwNumbers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerDeg = kPi / 180.0;

// [0, 360)
double Normalize360(double deg)
{
    double x = deg / 360.0;
    x = (x - std::floor(x)) * 360.0;
    if (x < 0.0) x += 360.0;
    if (x >= 360.0) x -= 360.0;
    return x;
}

// The point at distance d along position angle a from (ra, dec); all in degrees.
void OffsetOnSphere(double ra, double dec, double a, double d, double* raOut, double* decOut)
{
    if (d == 0.0) {
        *raOut = ra;
        *decOut = dec;
        return;
    }
    const double dr = d * kRadPerDeg, ar = a * kRadPerDeg, decr = dec * kRadPerDeg;
    const double x = std::cos(dr) * std::cos(decr) - std::sin(dr) * std::cos(ar) * std::sin(decr);
    const double delta = std::atan2(std::sin(dr) * std::sin(ar), x);
    double dec2 = decr;
    if (x != 0.0 && std::cos(delta) != 0.0)
        dec2 = std::atan((std::cos(decr) * std::cos(ar) * std::sin(dr) + std::cos(dr) * std::sin(decr)) /
                         (x / std::cos(delta)));
    double ra2 = Normalize360(delta / kRadPerDeg + ra);
    const double aNorm = Normalize360(a);
    // Straight over a pole the right ascension is not defined; keep the start's.
    if ((aNorm == 0.0 || aNorm == 180.0) && std::fabs(std::fabs(dec2 / kRadPerDeg) - 90.0) <= 1e-6) ra2 = ra;
    *raOut = ra2;
    *decOut = dec2 / kRadPerDeg;
}

// Image offset (degrees on the sky) of a pixel from the image centre, as distance and position angle.
void PixelToOffset(CPoint p, int w, int h, double fieldW, double fieldH, double roll, double* angle, double* dist)
{
    const double dy = (h / 2.0 - p.y) / h * fieldH;
    const double dx = (p.x - w / 2.0) / w * fieldW;
    *angle = Normalize360(roll + std::atan2(dy, dx) / kRadPerDeg - 90.0);
    *dist = std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// ---- forwarding to the plate-solving worker ----

int CCat::ImageMatchingCalc(int onWorker) { return m_ImageMatching.Calc(onWorker); }
void CCat::ImageMatchingStop() { m_ImageMatching.Stop(); }
void CCat::ImageMatchingInit() { m_ImageMatching.Init(); }
void CCat::ImageMatchingSetImage(CVelImage* image) { m_ImageMatching.SetImage(image); }
void CCat::ImageMatchingSetCenterPos(double raHours, double decDeg) { m_ImageMatching.SetCenterPos(raHours, decDeg); }
void CCat::ImageMatchingSetAngle(double widthDeg, double heightDeg) { m_ImageMatching.SetAngle(widthDeg, heightDeg); }
void CCat::ImageMatchingSetParentWnd(CWnd* window) { m_ImageMatching.SetParentWnd(window); }
CString CCat::ImageMatchingGetGscPath() { return m_ImageMatching.GetGscPath(); }
void CCat::ImageMatchingSetGscPath(CString path) { m_ImageMatching.SetGscPath(path); }
void CCat::ImageMatchingGetPos(double* raHours, double* decDeg) { m_ImageMatching.GetImageMatchPos(raHours, decDeg); }
void CCat::ImageMatchingGetPosError(double* raHours, double* decDeg)
{
    m_ImageMatching.GetImageMatchPosError(raHours, decDeg);
}
double CCat::ImageMatchingGetRoll() { return m_ImageMatching.GetImageMatchRoll(); }
void CCat::ImageMatchingSetLimitMag(double mag) { m_ImageMatching.SetLimitMag(mag); }
double CCat::ImageMatchingGetLimitMag() { return m_ImageMatching.GetLimitMag(); }
void CCat::ImageMatchingSetStarCountToRemove(int count) { m_ImageMatching.SetStarCountToRemove(count); }
int CCat::ImageMatchingGetStarCountToRemove() { return m_ImageMatching.GetStarCountToRemove(); }
void CCat::ImageMatchingSetPairing(int pairing) { m_ImageMatching.SetPairing(pairing); }
int CCat::ImageMatchingGetPairing() { return m_ImageMatching.GetPairing(); }
void CCat::ImageMatchingSetSearchRadius(double deg) { m_ImageMatching.SetSearchRadius(deg); }
double CCat::ImageMatchingGetSearchRadius() { return m_ImageMatching.GetSearchRadius(); }
void CCat::ImageMatchingSetCutNoise(int on) { m_ImageMatching.SetCutNoise(on); }
int CCat::ImageMatchingGetCutNoise() { return m_ImageMatching.GetCutNoise(); }
void CCat::ImageMatchingSetCutCoolPix(int on) { m_ImageMatching.SetCutCoolPix(on); }
int CCat::ImageMatchingGetCutCoolPix() { return m_ImageMatching.GetCutCoolPix(); }
void CCat::ImageMatchingSetCutCoolPixThreshold(double threshold) { m_ImageMatching.SetCutCoolPixThreshold(threshold); }
double CCat::ImageMatchingGetCutCoolPixThreshold() { return m_ImageMatching.GetCutCoolPixThreshold(); }
void CCat::ImageMatchingSetCutHotPix(int on) { m_ImageMatching.SetCutHotPix(on); }
int CCat::ImageMatchingGetCutHotPix() { return m_ImageMatching.GetCutHotPix(); }
void CCat::ImageMatchingSetCutHotPixThreshold(double threshold) { m_ImageMatching.SetCutHotPixThreshold(threshold); }
double CCat::ImageMatchingGetCutHotPixThreshold() { return m_ImageMatching.GetCutHotPixThreshold(); }
int CCat::ImageMatchingIsBusy() { return m_ImageMatching.IsBusy(); }
int CCat::ImageMatchingIsSuccess() { return m_ImageMatching.IsSuccess(); }
int CCat::ImageMatchingIsErrGsc() { return m_ImageMatching.IsErrGsc(); }
int CCat::ImageMatchingIsErrImage() { return m_ImageMatching.IsErrImage(); }

// ---- the batch's test frame ----

CCatShot CCat::GetAutoImgMatchCatShot()
{
    Lock();
    m_AutoMatchShot.m_Exposure.m_dExpTime = m_dAutoImgMatchExposure;
    m_AutoMatchShot.m_Exposure.m_bAutoDark = 1;
    m_AutoMatchShot.m_Exposure.m_nFrameType = CCD_FRAME_LIGHT;
    m_AutoMatchShot.m_Exposure.m_nRepeat = 1;
    m_AutoMatchShot.m_Exposure.m_byCenterRead = 0;  // the whole chip
    m_AutoMatchShot.m_bDeliver = 0;
    m_AutoMatchShot.m_pLight = m_pAutoMatchImage;
    CCatShot copy = m_AutoMatchShot;
    UnLock();
    return copy;
}

// ---- sky queries ----

int CCat::GetObjectPosition(double* ra, double* dec, CString name)
{
    CCorVelEx* chart = m_pCorVel;
    if (!chart) return 0;
    // Fixed objects keep the caller's coordinates; only solar-system bodies move.
    if (name.Left(5).CompareNoCase("Solar") != 0) return 1;
    // The name becomes the head of a chart path: one that could end the statement or open a second one
    // is not sent at all.
    if (!chart::ChartIsObjectRef(name.str())) return 0;
    CString command;
    command.Format("? %s.Position.Ra", name);
    CString reply = chart->Doit(command);
    if (reply.IsEmpty()) return 0;
    *ra = FwAtof(reply);
    command.Format("? %s.Position.Dec", name);
    reply = chart->Doit(command);
    if (reply.IsEmpty()) return 0;
    *dec = FwAtof(reply);
    return 1;
}

int CCat::AboveTheHorizon(double ra, double dec)
{
    CCorVelEx* chart = m_pCorVel;
    if (!chart) return 0;
    CString command;
    command.Format("? eqt(%f,%f).Position.Altitude", ra, dec);
    const CString reply = chart->Doit(command);
    return !reply.IsEmpty() && FwAtof(reply) > 0.0 ? 1 : 0;
}

int CCat::ObjectInEast(double ra, double)
{
    const int site = GetCurrentObs();
    if (site >= GetObsItemCount()) return 1;
    const double lst = GetLst(GetNowJd(), GetCurrentObsLng()) / 15.0;
    if ((ra >= lst && ra - lst > 12.0) || (ra < lst && lst - ra <= 12.0)) return 0;
    return 1;
}

int CCat::ImageDragPosToSky(int index, CVelImage* image, CPoint from, CPoint to, double* ra, double* dec)
{
    double fieldW = 0.0, fieldH = 0.0;
    if (!image || !CcdGetChipAngle(index, &fieldW, &fieldH)) return 0;
    double raHours = 0.0, decDeg = 0.0;
    if (!TelGetPos(&raHours, &decDeg)) return 0;
    const int w = image->GetWidth(), h = image->GetHeight();
    if (w <= 0 || h <= 0) return 0;
    if (from == to) {
        // Nothing dragged: stay where the telescope points (the two offsets below would not cancel
        // exactly away from the equator).
        *ra = raHours;
        *dec = decDeg;
        return 1;
    }
    const double roll = CcdGetCameraRoll();

    double angle = 0.0, dist = 0.0, ra1 = 0.0, dec1 = 0.0;
    PixelToOffset(from, w, h, fieldW, fieldH, roll, &angle, &dist);
    OffsetOnSphere(raHours * 15.0, decDeg, angle, dist, &ra1, &dec1);

    // The dragged point goes back by the second offset: the opposite position angle.
    PixelToOffset(to, w, h, fieldW, fieldH, roll, &angle, &dist);
    double ra2 = 0.0, dec2 = 0.0;
    OffsetOnSphere(ra1, dec1, angle + 180.0, dist, &ra2, &dec2);
    *ra = ra2 / 15.0;
    *dec = dec2;
    return 1;
}
