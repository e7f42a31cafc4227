/*
 * Checks how an object's motion in RA and declination becomes image motion in pixels per second,
 * where the image geometry gets its defaults, and how the dialog edits it. The first two tests set
 * the public fields of a CPrcShift and read the result from GetShift. The third works through the
 * registry, which new objects read their settings from, so it clears the stored section first. The
 * last one drives the modal dialog from a callback.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DlgShift.h"
#include "MsgBox.h"
#include "PrcShift.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

TEST(PrcShift, MotionInPixelsPerSecond)
{
    // Cases are given per hour, results per second. One minute of RA is 15 arcminutes or 900
    // arcseconds, which at 9 arcseconds per pixel makes 100 pixels.
    const double perHour = 1.0 / 3600.0;
    const struct {
        const char* what;
        double ra, dc, posDc, angle;
        int flip;
        double x, y;
    } cases[] = {
        {"one minute of RA per hour", 1, 0, 0, 0, CPrcShift::FLIP_NONE, 100 * perHour, 0},
        {"1' north per hour, mirrored top-bottom", 0, 1, 0, 0, CPrcShift::FLIP_TOP_BOTTOM, 0, 60.0 / 9 * perHour},
        {"1' north per hour, unmirrored", 0, 1, 0, 0, CPrcShift::FLIP_NONE, 0, -60.0 / 9 * perHour},
        {"image turned 90 degrees", 1, 0, 0, 90, CPrcShift::FLIP_NONE, 0, -100 * perHour},
        // cos(60 degrees) halves the RA motion on the sky, before the axes are turned.
        {"at declination 60, turned 90", 1, 0, 60, 90, CPrcShift::FLIP_NONE, 0, -50 * perHour},
        {"at declination 60, turned 90, moving north", 0, 1, 60, 90, CPrcShift::FLIP_NONE, -60.0 / 9 * perHour, 0},
    };
    for (const auto& c : cases) {
        CPrcShift shift;
        shift.m_nUnitTime = CPrcShift::UNIT_HOUR;
        shift.m_nUnitRa = CPrcShift::RA_MINUTES;
        shift.m_nUnitDc = CPrcShift::DC_ARCMIN;
        shift.m_dMotionRa = c.ra;
        shift.m_dMotionDc = c.dc;
        shift.m_dPosDc = c.posDc;
        shift.m_dPixelArcSecX = shift.m_dPixelArcSecY = 9.0;
        shift.m_dImageAngle = c.angle;
        shift.m_nImageFlip = c.flip;
        // Starting at 1 shows that GetShift really writes the zeros some cases expect.
        double x = 1, y = 1;
        shift.GetShift(&x, &y);
        EXPECT_NEAR(x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(y, c.y, 1e-9) << c.what;
    }
}

TEST(PrcShift, NoScaleOrUnknownUnitGivesNoMotion)
{
    CPrcShift shift;
    shift.m_dMotionRa = 5;
    // Only the X scale is zero, yet both components must come out as 0.
    shift.m_dPixelArcSecX = 0.0;
    double x = 1, y = 1;
    shift.GetShift(&x, &y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    shift.m_dPixelArcSecX = 9.0;
    shift.m_nUnitTime = 7;
    shift.GetShift(&x, &y);
    EXPECT_EQ(x, 0.0);
}

TEST(PrcShift, GeometryDefaultsToTheMeasurementSettingsAndIsKept)
{
    CRegistry::DeleteSection(CRegistry::keyProduct, "PrcShift");  // nothing stored by an earlier use
    double scale = 2.5, angle = 30.0;
    int flip = 2;
    CRegistry::UpdateReg("DlgMeasure", "PixelArcSecX", 0.0, scale, TRUE);
    CRegistry::UpdateReg("DlgMeasure", "ImageAngle", 0.0, angle, TRUE);
    CRegistry::UpdateReg("DlgMeasure", "ImageFlip", 0, flip, CRegistry::integer, TRUE);
    {
        CPrcShift shift;
        EXPECT_EQ(shift.m_dPixelArcSecX, 2.5);
        EXPECT_EQ(shift.m_dPixelArcSecY, 9.0);
        EXPECT_EQ(shift.m_dImageAngle, 30.0);
        EXPECT_EQ(shift.m_nImageFlip, 2);
        EXPECT_EQ(shift.m_nUnitTime, CPrcShift::UNIT_MINUTE);
        // These changes must survive the end of the block, where the object is destroyed. The next
        // object then reads 4.0, so its own stored value wins over the 2.5 of the measurement
        // settings.
        shift.m_dPixelArcSecX = 4.0;
        shift.m_dMotionRa = -1.5;
    }
    CPrcShift again;
    EXPECT_EQ(again.m_dPixelArcSecX, 4.0);
    EXPECT_EQ(again.m_dMotionRa, -1.5);
}

TEST(DlgShift, AZeroPixelScaleIsRefused)
{
    std::vector<CString> boxes;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
        boxes.push_back(call.text);
        return IDOK;
    });
    CPrcShift shift;
    shift.m_dPixelArcSecY = 3.0;
    // Set inside the callback, so a non-null value proves that the callback ran and its checks
    // were not skipped.
    CDlgShift* seen = nullptr;
    AfxTestWhenModal([&](CWnd* dlg) {
        seen = static_cast<CDlgShift*>(dlg);
        AfxTestSetText(dlg, CDlgShift::IDC_PIXEL_X, "0");
        AfxTestClick(dlg, IDOK);
        EXPECT_EQ(boxes.size(), 1u);  // still open
        AfxTestSetText(dlg, CDlgShift::IDC_PIXEL_X, "4.5");
        AfxTestSelect(dlg, CDlgShift::IDC_FLIP, 1);
        AfxTestClick(dlg, IDOK);
    });
    EXPECT_EQ(shift.Dialog(), IDOK);
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(shift.m_dPixelArcSecX, 4.5);
    EXPECT_EQ(shift.m_dPixelArcSecY, 3.0);
    EXPECT_EQ(shift.m_nImageFlip, CPrcShift::FLIP_LEFT_RIGHT);
    // The responder refers to the local list of boxes, so it has to go before the test returns.
    AfxSetMessageBoxResponder({});
}

}  // namespace
