/*
 * Loads the camera's chip data from the registry on construction, lets a dialog edit it, and
 * stores it on destruction. Accepted edits therefore reach the registry only when the object goes.
 * The focal length belongs to the telescope setting, which Dialog() reads first and updates after
 * OK. A tracking offset of -1 marks a record without a tracking chip.
 */
#include "PrcCcdInformation.h"

#include <cmath>

#include "DlgCcdInformation.h"
#include "PrcTelescopeSetting.h"
#include "Registry.h"

namespace {

constexpr double kDegPerRad = 57.29577950560105;
constexpr double kNoTracking = -1.0;

double ReadDouble(const char* name, double def)
{
    // Preset, so the default also stands if the read leaves value untouched.
    double value = def;
    CRegistry::Read(CPrcCcdInformation::kSection, name, def, &value);
    return value;
}

}  // namespace

double CcdFieldAngleDeg(double sizeMm, double focalMm)
{
    // Half the side against the focal length gives half the angle, hence the doubling. With atan2
    // a focal length of 0 gives 180 degrees instead of a division by zero.
    return 2.0 * std::atan2(sizeMm / 2.0, focalMm) * kDegPerRad;
}

double CcdPixelAngleDeg(double pixelUm, double focalMm)
{
    return 2.0 * std::atan2(pixelUm / 2.0, focalMm * 1000.0) * kDegPerRad;
}

double CcdPixelScaleArcSec(double pixelUm, double focalMm)
{
    // 0.0005 halves the pixel and turns um into mm; 7200 doubles the angle and turns degrees into
    // arc seconds. A 9 um pixel at 1000 mm gives about 1.856.
    return std::atan2(pixelUm * 0.0005, focalMm) * kDegPerRad * 7200.0;
}

CPrcCcdInformation::CPrcCcdInformation()
    : m_dChipWidth(ReadDouble("ChipWidth", 13.8)),
      m_dChipHeight(ReadDouble("ChipHeight", 9.2)),
      m_dPixelWidth(ReadDouble("PixelWidth", 9.0)),
      m_dPixelHeight(ReadDouble("PixelHeight", 9.0)),
      m_dTrkCcdOffset(ReadDouble("TrkCcdOffset", kNoTracking)),
      m_dTrkCcdWidth(ReadDouble("TrkCcdWidth", kNoTracking)),
      m_dTrkCcdHeight(ReadDouble("TrkCcdHeight", kNoTracking)),
      m_bTrkCcd(m_dTrkCcdOffset != kNoTracking ? 1 : 0)
{
    CRegistry::Read(kSection, "Camera", "None", &m_strCamera);
}

// Copies write too, so the last one destroyed decides what is stored. The pixel scales are not
// saved.
CPrcCcdInformation::~CPrcCcdInformation()
{
    CRegistry::Write(kSection, "Camera", m_strCamera);
    CRegistry::Write(kSection, "ChipWidth", m_dChipWidth);
    CRegistry::Write(kSection, "ChipHeight", m_dChipHeight);
    CRegistry::Write(kSection, "PixelWidth", m_dPixelWidth);
    CRegistry::Write(kSection, "PixelHeight", m_dPixelHeight);
    CRegistry::Write(kSection, "TrkCcdWidth", m_dTrkCcdWidth);
    CRegistry::Write(kSection, "TrkCcdHeight", m_dTrkCcdHeight);
    CRegistry::Write(kSection, "TrkCcdOffset", m_dTrkCcdOffset);
}

int CPrcCcdInformation::Dialog()
{
    CDlgCcdInformation dlg;
    CPrcTelescopeSetting telescope;
    dlg.m_nFocalLength = telescope.GetFocalLen();
    dlg.m_dChipWidth = m_dChipWidth;
    dlg.m_dChipHeight = m_dChipHeight;
    dlg.m_dPixelWidth = m_dPixelWidth;
    dlg.m_dPixelHeight = m_dPixelHeight;
    dlg.m_dTrkWidth = m_dTrkCcdWidth;
    dlg.m_dTrkHeight = m_dTrkCcdHeight;
    // The tracking check and distance follow the record, so a record without a tracking chip keeps
    // none after OK instead of gaining one at offset 0.
    dlg.m_bTrkCcd = m_bTrkCcd;
    dlg.m_dTrkDistance = m_bTrkCcd ? m_dTrkCcdOffset : 0.0;
    const int result = static_cast<int>(dlg.DoModal());
    // Leaving here keeps the record and the focal length as they were.
    if (result != IDOK) return result;
    m_dChipWidth = dlg.m_dChipWidth;
    m_dChipHeight = dlg.m_dChipHeight;
    m_dPixelWidth = dlg.m_dPixelWidth;
    m_dPixelHeight = dlg.m_dPixelHeight;
    m_dTrkCcdOffset = dlg.m_bTrkCcd ? dlg.m_dTrkDistance : kNoTracking;
    m_dTrkCcdWidth = dlg.m_bTrkCcd ? dlg.m_dTrkWidth : kNoTracking;
    m_dTrkCcdHeight = dlg.m_bTrkCcd ? dlg.m_dTrkHeight : kNoTracking;
    // Derived from the offset as in the constructor, so the flag agrees with what the next load
    // will find.
    m_bTrkCcd = m_dTrkCcdOffset != kNoTracking ? 1 : 0;
    m_dPixelScaleX = dlg.m_dPixelScaleX;
    m_dPixelScaleY = dlg.m_dPixelScaleY;
    telescope.SetFocalLen(dlg.m_nFocalLength);
    return result;
}
