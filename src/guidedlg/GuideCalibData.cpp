/*
 * Keeps the guiding calibration valid for the current binning, focal length and pier side. Each
 * setter converts the values from the old setting before recording the new one, so changes can
 * follow one another. The registry and the calibration file hold the values together with the
 * settings they belong to, and reading converts them to the settings this object has at that
 * moment. A fresh calibration enters through TakeCalibration, which brings its right ascension
 * rates to declination 0.
 */
#include "GuideCalibData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <QFileInfo>

#include "CommonDialogs.h"
#include "GuideDlgStrings.h"
#include "PicDialog.h"
#include "PrivateProfile.h"
#include "RelayDirection.h"
#include "FwNumbers.h"

namespace {

constexpr const char* kCalibDataSection = "AutoGuide";
constexpr const char* kFileSection = "AutoGuideCalibration";
constexpr const char* kOwner = "Orbivane";
constexpr const char* kStateCalibrated = "OK [計測済]";

double Cosine(double degrees)
{
    // The sign doesn't matter to the cosine. Beyond kMaxDeclination the result stays constant,
    // which bounds the ratio of two cosines near the pole.
    const double d = std::min(std::fabs(degrees), CGuideCalibData::kMaxDeclination);
    return std::cos(d * M_PI / 180.0);
}

void WriteInt(const char* key, int value, const CString& path)
{
    CString text;
    text.Format("%d", value);
    WritePrivateProfileString(kFileSection, key, text, path);
}

BOOL WriteDouble(const char* key, double value, const CString& path)
{
    CString text;
    // "%f" keeps six decimals, so 0.0000004 is stored as zero.
    text.Format("%f", value);
    return WritePrivateProfileString(kFileSection, key, text, path);
}

bool ReadDouble(const char* key, const CString& path, double* value)
{
    // A missing key reads as 0 and is accepted; only a value that isn't finite fails, and *value
    // has been overwritten by then.
    const CString text = AfxGetPrivateProfileString(kFileSection, key, "0", path);
    *value = FwStrtod(text.GetString(), nullptr);
    return std::isfinite(*value);
}

}  // namespace

void CGuideCalibData::ChangeCalibDataByDec(double oldDec, double newDec, double* raPlus, double* raMinus)
{
    // Motion in right ascension shrinks on the sky with the cosine of the declination, so only
    // these two rates change. From 60 degrees to 0 the factor is 1 / 0.5 = 2, provided the cap
    // lies above 60.
    const double factor = Cosine(newDec) / Cosine(oldDec);
    *raPlus *= factor;
    *raMinus *= factor;
}

void CGuideCalibData::ChangeCalibDataByBinning(int oldFactor, int newFactor, double* a, double* b, double* c,
                                               double* d)
{
    // A new factor of 0 would divide by zero and leaves the values alone. From binning 1 to 2 they
    // halve, as the same motion crosses half as many pixels.
    if (newFactor == 0) return;
    const double factor = static_cast<double>(oldFactor) / newFactor;
    for (double* v : {a, b, c, d}) *v *= factor;
}

void CGuideCalibData::ChangeCalibDataByFLength(int oldLength, int newLength, double* a, double* b, double* c,
                                               double* d)
{
    // An old length of 0 gives no ratio, so nothing changes. From 500 to 1000 mm the values
    // double; the cast keeps 500 / 1000 from becoming 0.
    if (oldLength == 0) return;
    const double factor = static_cast<double>(newLength) / oldLength;
    for (double* v : {a, b, c, d}) *v *= factor;
}

void CGuideCalibData::ChangeCalibDataByTelPos(int oldPierSide, int newPierSide)
{
    // A change of side flips the bit, and changing back restores it; equal sides leave it alone.
    if (oldPierSide != newPierSide) m_byCameraDir ^= CRelayDirection::REVERSE_RA;
}

void CGuideCalibData::SetDeclination(double dec) { m_dDeclination = std::clamp(dec, 0.0, 90.0); }

void CGuideCalibData::SetBinning(int factor)
{
    ChangeCalibDataByBinning(m_nBinning, factor, &m_dPpsRAplus, &m_dPpsRAminus, &m_dPpsDECplus, &m_dPpsDECminus);
    // The helper takes four values at a time, so the four AO points need two calls. Both must run
    // while m_nBinning still holds the old factor.
    ChangeCalibDataByBinning(m_nBinning, factor, &m_AOPoint[0][0], &m_AOPoint[0][1], &m_AOPoint[1][0],
                             &m_AOPoint[1][1]);
    ChangeCalibDataByBinning(m_nBinning, factor, &m_AOPoint[2][0], &m_AOPoint[2][1], &m_AOPoint[3][0],
                             &m_AOPoint[3][1]);
    // A factor of 0 scaled nothing above, so the old binning stays on record with the values.
    if (factor != 0) m_nBinning = factor;
}

void CGuideCalibData::SetFocalLength(int mm)
{
    // Without a calibration the rates are not scaled, but the new length is recorded all the same.
    if (m_bCalibrated)
        ChangeCalibDataByFLength(m_nFocalLength, mm, &m_dPpsRAplus, &m_dPpsRAminus, &m_dPpsDECplus, &m_dPpsDECminus);
    m_nFocalLength = mm;
}

void CGuideCalibData::SetPierSide(int side)
{
    // Converted before m_nPierSide is overwritten, since the comparison needs the old side.
    ChangeCalibDataByTelPos(m_nPierSide, side);
    m_nPierSide = side;
}

void CGuideCalibData::SwapScopePos()
{
    // Plus and minus change places together with the direction bit, for rates and backlash alike;
    // m_nPierSide is not touched.
    std::swap(m_dPpsRAplus, m_dPpsRAminus);
    std::swap(m_dBackRAplus, m_dBackRAminus);
    m_byCameraDir ^= CRelayDirection::REVERSE_RA;
}

void CGuideCalibData::UpdateCalibRegistry(BOOL save, int* focalLength, int* binning, int* pierSide)
{
    CPicDialog::UpdateReg(kCalibDataSection, "PpsRAplus", 1.0, m_dPpsRAplus, save);
    CPicDialog::UpdateReg(kCalibDataSection, "PpsRAminus", 1.0, m_dPpsRAminus, save);
    CPicDialog::UpdateReg(kCalibDataSection, "PpsDECplus", 1.0, m_dPpsDECplus, save);
    CPicDialog::UpdateReg(kCalibDataSection, "PpsDECminus", 1.0, m_dPpsDECminus, save);
    CPicDialog::UpdateReg(kCalibDataSection, "BackRAplus", 0.0, m_dBackRAplus, save);
    CPicDialog::UpdateReg(kCalibDataSection, "BackRAminus", 0.0, m_dBackRAminus, save);
    CPicDialog::UpdateReg(kCalibDataSection, "BackDECplus", 0.0, m_dBackDECplus, save);
    CPicDialog::UpdateReg(kCalibDataSection, "BackDECminus", 0.0, m_dBackDECminus, save);
    // Copies, so that reading doesn't overwrite the object's own settings: the stored ones go back
    // through the pointers, and the caller converts from them. CameraDir also passes through an
    // int and is narrowed after reading.
    int fl = m_nFocalLength, bin = m_nBinning, pier = m_nPierSide, dir = m_byCameraDir;
    CPicDialog::UpdateReg(kCalibDataSection, "FLengthForCalibData", 1000, fl, CRegistry::integer, save);
    CPicDialog::UpdateReg(kCalibDataSection, "BinningForCalibData", 1, bin, CRegistry::integer, save);
    CPicDialog::UpdateReg(kCalibDataSection, "ScopePosForCalibData", 0, pier, CRegistry::integer, save);
    CPicDialog::UpdateReg(kCalibDataSection, "CameraDir", 0, dir, CRegistry::integer, save);
    if (save) return;
    m_byCameraDir = static_cast<BYTE>(dir);
    if (focalLength) *focalLength = fl;
    if (binning) *binning = bin;
    if (pierSide) *pierSide = pier;
}

// The last parameter has no name because no pier side is stored with the AO points.
void CGuideCalibData::UpdateAOCalibRegistry(BOOL save, int* focalLength, int* binning, int*)
{
    for (int i = 0; i < 4; ++i) {
        CString x, y;
        // The keys run from AOPoint0X to AOPoint3Y.
        x.Format("AOPoint%dX", i);
        y.Format("AOPoint%dY", i);
        CPicDialog::UpdateReg(kCalibDataSection, x, 0.0, m_AOPoint[i][0], save);
        CPicDialog::UpdateReg(kCalibDataSection, y, 0.0, m_AOPoint[i][1], save);
    }
    int fl = m_nFocalLength, bin = m_nBinning;
    CPicDialog::UpdateReg(kCalibDataSection, "FLengthForAOCalibData", 1000, fl, CRegistry::integer, save);
    CPicDialog::UpdateReg(kCalibDataSection, "BinningForAOCalibData", 1, bin, CRegistry::integer, save);
    if (save) return;
    if (focalLength) *focalLength = fl;
    if (binning) *binning = bin;
}

void CGuideCalibData::ReadRegistry()
{
    int fl = 0, bin = 0, pier = 0;
    // The stored values arrive with the settings they were saved under and are then converted to
    // the present ones: saved at binning 1 and read at binning 2, the rates halve. The object's
    // settings therefore have to be right before this call.
    UpdateCalibRegistry(FALSE, &fl, &bin, &pier);
    ChangeCalibDataByFLength(fl, m_nFocalLength, &m_dPpsRAplus, &m_dPpsRAminus, &m_dPpsDECplus, &m_dPpsDECminus);
    ChangeCalibDataByBinning(bin, m_nBinning, &m_dPpsRAplus, &m_dPpsRAminus, &m_dPpsDECplus, &m_dPpsDECminus);
    ChangeCalibDataByTelPos(pier, m_nPierSide);
    int aoFl = 0, aoBin = 0;
    UpdateAOCalibRegistry(FALSE, &aoFl, &aoBin, nullptr);
    // The AO points follow the same binning rule as the rates, again skipped for a divisor of 0.
    if (m_nBinning != 0)
        for (auto& p : m_AOPoint)
            for (double& v : p) v *= static_cast<double>(aoBin) / m_nBinning;
}

BOOL CGuideCalibData::SaveFile(const CString& path) const
{
    // The first write shows whether the file can be written at all; nothing more is tried if it
    // fails.
    if (!WritePrivateProfileString("General", "FileOwner", kOwner, path)) return FALSE;
    WritePrivateProfileString("General", "FileId", kFileSection, path);
    WritePrivateProfileString("General", "FileVersion", "1.0", path);
    // A null key removes the whole section, so keys left by an earlier save don't survive. It has
    // to come before the new values.
    WritePrivateProfileString(kFileSection, nullptr, nullptr, path);
    WriteInt("ScopePos", m_nPierSide, path);
    WriteInt("CameraDir", m_byCameraDir, path);
    WriteInt("FocalLength", m_nFocalLength, path);
    WriteInt("Binning", m_nBinning, path);
    WriteDouble("PpsRAplus", m_dPpsRAplus, path);
    WriteDouble("PpsRAminus", m_dPpsRAminus, path);
    WriteDouble("PpsDECplus", m_dPpsDECplus, path);
    WriteDouble("PpsDECminus", m_dPpsDECminus, path);
    WriteDouble("BacklashRAplus", m_dBackRAplus, path);
    WriteDouble("BacklashRAminus", m_dBackRAminus, path);
    WriteDouble("BacklashDECplus", m_dBackDECplus, path);
    return WriteDouble("BacklashDECminus", m_dBackDECminus, path);
}

BOOL CGuideCalibData::LoadFile(const CString& path)
{
    const CString owner = AfxGetPrivateProfileString("General", "FileOwner", "", path);
    const CString id = AfxGetPrivateProfileString("General", "FileId", "", path);
    const CString version = AfxGetPrivateProfileString("General", "FileVersion", "", path);
    // Written as a negated comparison so that a version that reads as NaN is refused, along with
    // those above 1.0.
    if (owner != kOwner || id != kFileSection || version.IsEmpty() || !(FwStrtod(version, nullptr) <= 1.0))
        return FALSE;
    const int pier = static_cast<int>(GetPrivateProfileInt(kFileSection, "ScopePos", 0, path));
    const int dir = static_cast<int>(GetPrivateProfileInt(kFileSection, "CameraDir", 0, path));
    const int fl = static_cast<int>(GetPrivateProfileInt(kFileSection, "FocalLength", 1000, path));
    const int bin = static_cast<int>(GetPrivateProfileInt(kFileSection, "Binning", 1, path));
    // The eight values are read into a local array first, so a refused file leaves the object
    // unchanged.
    double v[8];
    const char* keys[8] = {"PpsRAplus",      "PpsRAminus",      "PpsDECplus",      "PpsDECminus",
                           "BacklashRAplus", "BacklashRAminus", "BacklashDECplus", "BacklashDECminus"};
    for (int i = 0; i < 8; ++i)
        if (!ReadDouble(keys[i], path, &v[i])) return FALSE;
    m_dPpsRAplus = v[0], m_dPpsRAminus = v[1], m_dPpsDECplus = v[2], m_dPpsDECminus = v[3];
    m_dBackRAplus = v[4], m_dBackRAminus = v[5], m_dBackDECplus = v[6], m_dBackDECminus = v[7];
    ChangeCalibDataByFLength(fl, m_nFocalLength, &m_dPpsRAplus, &m_dPpsRAminus, &m_dPpsDECplus, &m_dPpsDECminus);
    // Only the rates are scaled; the backlash values stay as read. A file made at binning 2 and
    // loaded at binning 1 doubles them.
    if (m_nBinning != 0)
        for (double* s : {&m_dPpsRAplus, &m_dPpsRAminus, &m_dPpsDECplus, &m_dPpsDECminus})
            *s *= static_cast<double>(bin) / m_nBinning;
    // The stored bits must be in place before the pier side is compared, as that step flips a bit
    // in them.
    m_byCameraDir = static_cast<BYTE>(dir);
    ChangeCalibDataByTelPos(pier, m_nPierSide);
    const QFileInfo info(QString::fromUtf8(path.GetString()));
    m_strState.Format("OK [%s]", info.fileName().toUtf8().constData());
    m_bCalibrated = TRUE;
    return TRUE;
}

double CGuideCalibData::CalcCalibTime(int kind, int chipWidth, int chipHeight, int binning, double exposure,
                                      int vendor, double tCalibX, double tCalibY)
{
    double factor = 0.0;
    if (vendor == 0)
        factor = 14.0;
    else if (vendor == 1)
        factor = (tCalibX + tCalibY) * 0.8 + 4.0;
    else
        return 0.0;
    // A binning of 0 or less counts as 1.
    const double b = binning > 0 ? binning : 1;
    const double w = chipWidth / b, h = chipHeight / b;
    double rate = 1.0;
    switch (kind) {
    case 0: rate = 143000.0; break;
    case 1: rate = 1100000.0; break;
    case 2: rate = 53000000.0; break;
    default: break;
    }
    // For vendor 0, kind 0, a 640 by 480 chip unbinned and an exposure of 1: 614400 / 143000 is
    // about 4.3, plus 1 and 3 gives 8.3, times 14 about 116.
    return (2.0 * w * h / rate + exposure + 3.0) * factor;
}

CString CGuideCalibData::AskFile(CWnd* parent, BOOL save, const char* defaultName)
{
    // The added bar closes the filter list.
    const CString filter = GuideDlgString(IDS_GUIDEDLG_INI_FILTER) + "|";
    const DWORD flags = save ? (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT) : (OFN_HIDEREADONLY | OFN_FILEMUSTEXIST);
    CFileDialog dialog(save ? FALSE : TRUE, "ini", save ? defaultName : nullptr, flags, filter, parent);
    // Cancelling gives an empty path, which callers have to test for.
    if (dialog.DoModal() != IDOK) return CString();
    return dialog.GetPathName();
}

void CGuideCalibData::TakeCalibration(const CCcdAutoGuide& r)
{
    m_bCalibrated = TRUE;
    m_byCameraDir = r.CameraDirection;
    m_dPpsRAplus = r.PpsRAplus;
    m_dPpsRAminus = r.PpsRAminus;
    m_dPpsDECplus = r.PpsDECplus;
    m_dPpsDECminus = r.PpsDECminus;
    m_dBackRAplus = r.BacklashRAplus;
    m_dBackRAminus = r.BacklashRAminus;
    m_dBackDECplus = r.BacklashDECplus;
    m_dBackDECminus = r.BacklashDECminus;
    // The rates were measured at m_dDeclination, so that must be set before this call; backlash
    // isn't converted. Binning and focal length aren't either, so the result has to come from the
    // settings now on record.
    ChangeCalibDataByDec(m_dDeclination, 0.0, &m_dPpsRAplus, &m_dPpsRAminus);
    m_strState = kStateCalibrated;
}
