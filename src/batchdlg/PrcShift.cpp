#include "PrcShift.h"

#include <cmath>

#include "DlgShift.h"
#include "Registry.h"

namespace {
constexpr const char* kShiftSection = "PrcShift";
constexpr const char* kMeasureSection = "DlgMeasure";
constexpr double kDegToRad = 0.017453292522222223;  // pi taken as 3.141592654, as the stored angles expect
}  // namespace

CPrcShift::CPrcShift()
{
    CRegistry::UpdateReg(kMeasureSection, "PixelArcSecX", 9.0, m_dPixelArcSecX, FALSE);
    CRegistry::UpdateReg(kMeasureSection, "PixelArcSecY", 9.0, m_dPixelArcSecY, FALSE);
    CRegistry::UpdateReg(kMeasureSection, "ImageAngle", 0.0, m_dImageAngle, FALSE);
    CRegistry::UpdateReg(kMeasureSection, "ImageFlip", 0, m_nImageFlip, CRegistry::integer, FALSE);
    UpdateRegistry(false);
}

CPrcShift::~CPrcShift() { UpdateRegistry(true); }

void CPrcShift::UpdateRegistry(bool save)
{
    const BOOL s = save ? TRUE : FALSE;
    CRegistry::UpdateReg(kShiftSection, "UnitTime", UNIT_MINUTE, m_nUnitTime, CRegistry::integer, s);
    CRegistry::UpdateReg(kShiftSection, "MotionRa", 0.0, m_dMotionRa, s);
    CRegistry::UpdateReg(kShiftSection, "MotionDc", 0.0, m_dMotionDc, s);
    CRegistry::UpdateReg(kShiftSection, "PosDc", 0.0, m_dPosDc, s);
    CRegistry::UpdateReg(kShiftSection, "UnitRa", RA_MINUTES, m_nUnitRa, CRegistry::integer, s);
    CRegistry::UpdateReg(kShiftSection, "UnitDc", DC_ARCMIN, m_nUnitDc, CRegistry::integer, s);
    // The geometry read above from the measurement settings is the default of the stored one.
    const double x = m_dPixelArcSecX, y = m_dPixelArcSecY, angle = m_dImageAngle;
    const int flip = m_nImageFlip;
    CRegistry::UpdateReg(kShiftSection, "PixelArcSecX", x, m_dPixelArcSecX, s);
    CRegistry::UpdateReg(kShiftSection, "PixelArcSecY", y, m_dPixelArcSecY, s);
    CRegistry::UpdateReg(kShiftSection, "ImageAngle", angle, m_dImageAngle, s);
    CRegistry::UpdateReg(kShiftSection, "ImageFlip", flip, m_nImageFlip, CRegistry::integer, s);
}

int CPrcShift::Dialog()
{
    CDlgShift dlg;
    dlg.m_nUnitTime = m_nUnitTime;
    dlg.m_dMotionRa = m_dMotionRa;
    dlg.m_dMotionDc = m_dMotionDc;
    dlg.m_dPosDc = m_dPosDc;
    dlg.m_nUnitRa = m_nUnitRa;
    dlg.m_nUnitDc = m_nUnitDc;
    dlg.m_dPixelArcSecX = m_dPixelArcSecX;
    dlg.m_dPixelArcSecY = m_dPixelArcSecY;
    dlg.m_dImageAngle = m_dImageAngle;
    dlg.m_nImageFlip = m_nImageFlip;
    const int result = static_cast<int>(dlg.DoModal());
    if (result == IDOK) {
        m_nUnitTime = dlg.m_nUnitTime;
        m_dMotionRa = dlg.m_dMotionRa;
        m_dMotionDc = dlg.m_dMotionDc;
        m_dPosDc = dlg.m_dPosDc;
        m_nUnitRa = dlg.m_nUnitRa;
        m_nUnitDc = dlg.m_nUnitDc;
        m_dPixelArcSecX = dlg.m_dPixelArcSecX;
        m_dPixelArcSecY = dlg.m_dPixelArcSecY;
        m_dImageAngle = dlg.m_dImageAngle;
        m_nImageFlip = dlg.m_nImageFlip;
    }
    return result;
}

void CPrcShift::GetShift(double* x, double* y) const
{
    *x = 0.0;
    *y = 0.0;
    if (!(m_dPixelArcSecX > 0.0) || !(m_dPixelArcSecY > 0.0)) return;  // no usable scale: no motion
    static constexpr double kRaArcSec[] = {54000.0, 900.0, 15.0};   // arc seconds of RA per hour, minute, second
    static constexpr double kDcArcSec[] = {3600.0, 60.0, 1.0};
    static constexpr double kPerSecond[] = {1.0 / 86400.0, 1.0 / 3600.0, 1.0 / 60.0, 1.0};
    if (m_nUnitTime < UNIT_DAY || m_nUnitTime > UNIT_SECOND) return;
    double a = (m_nUnitRa >= 0 && m_nUnitRa <= 2) ? m_dMotionRa * kRaArcSec[m_nUnitRa] : 0.0;
    double b = (m_nUnitDc >= 0 && m_nUnitDc <= 2) ? m_dMotionDc * kDcArcSec[m_nUnitDc] : 0.0;
    // Right ascension shrinks on the sky with the cosine of the declination: taken on the sky's own axes,
    // before they are turned onto the image's.
    a *= std::cos(m_dPosDc * kDegToRad);
    a /= m_dPixelArcSecX;
    b /= m_dPixelArcSecY;
    // The image's y axis points down: an unmirrored image has north at smaller y.
    if (m_nImageFlip == FLIP_NONE) {
        b = -b;
    } else if (m_nImageFlip == FLIP_LEFT_RIGHT) {
        a = -a;
        b = -b;
    }
    const double theta = -m_dImageAngle * kDegToRad;
    const double perSecond = kPerSecond[m_nUnitTime];
    *x = (a * std::cos(theta) - b * std::sin(theta)) * perSecond;
    *y = (a * std::sin(theta) + b * std::cos(theta)) * perSecond;
}
