/*
 * Checks the measuring of a dragged line, first as a plain calculation and then through the dialog
 * that shows it. MeasureLine turns two pixel positions into a length, a distance in the chosen
 * unit and a position angle. The dialog tests feed lines in with Show and SetLine and read the
 * formatted results back from the controls. Settings pass through the registry, which is why the
 * fixture clears the dialog's section before creating the window.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DlgMeasure.h"
#include "Document.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

TEST(MeasureLine, DistanceAndPositionAngleFollowScaleUnitAngleAndFlip)
{
    struct Case { int x1, y1, x2, y2; double scale, imageAngle; int unit, flip; double distance, angle; };
    // The first line is 5 pixels long: 5 * 9 = 45 arc seconds, 45 / 60 = 0.75 in unit 1 and 45 /
    // 3600 = 0.0125 in unit 0. Angles grow from up (0) through left (90) and down (180) to right
    // (270), so (3, 4), down and to the right, gives 180 + atan(3/4) = 216.87.
    const Case cases[] = {
        {0, 0, 3, 4, 9.0, 0.0, 2, 0, 45.0, 216.869898},      // 45 arc seconds
        {0, 0, 3, 4, 9.0, 0.0, 1, 0, 0.75, 216.869898},
        {0, 0, 3, 4, 9.0, 0.0, 0, 0, 0.0125, 216.869898},
        {10, 20, 10, 10, 9.0, 0.0, 2, 0, 90.0, 0.0},          // drawn upward
        {10, 20, 10, 10, 9.0, 0.0, 2, 2, 90.0, 180.0},        // mirrored top-bottom
        {10, 10, 0, 10, 9.0, 0.0, 2, 0, 90.0, 90.0},          // leftward
        {10, 10, 10, 20, 9.0, 0.0, 2, 0, 90.0, 180.0},        // downward
        {10, 10, 20, 10, 9.0, 0.0, 2, 0, 90.0, 270.0},        // rightward
        {10, 10, 20, 10, 9.0, 0.0, 2, 1, 90.0, 90.0},         // mirrored left-right
        {10, 20, 10, 10, 9.0, 200.0, 2, 0, 90.0, 200.0},      // 560 wraps once
        {10, 10, 10, 20, 9.0, 200.0, 2, 0, 90.0, 20.0},
    };
    for (const Case& c : cases) {
        const MeasureResult r = MeasureLine(c.x1, c.y1, c.x2, c.y2, c.scale, c.scale, c.imageAngle, c.unit, c.flip);
        EXPECT_TRUE(r.hasLength);
        EXPECT_TRUE(r.hasDistance);
        EXPECT_NEAR(r.distance, c.distance, 1e-9) << c.x2 << "," << c.y2 << " unit " << c.unit;
        EXPECT_NEAR(r.positionAngle, c.angle, 1e-6) << c.x2 << "," << c.y2 << " flip " << c.flip;
    }
    const MeasureResult point = MeasureLine(5, 5, 5, 5, 9.0, 9.0, 0.0, 1, 0);
    EXPECT_FALSE(point.hasLength);
    EXPECT_EQ(point.pixelLength, 0.0);
    EXPECT_FALSE(MeasureLine(0, 0, 3, 4, 9.0, 9.0, 0.0, 7, 0).hasDistance);
}

class DlgMeasureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stored settings would change the expected numbers; without them the dialog starts with 9
        // arc seconds per pixel and unit 1.
        CRegistry::DeleteSection(CRegistry::keyProduct, CDlgMeasure::kSection);
        ASSERT_TRUE(dlg.Create(nullptr));
    }
    void TearDown() override
    {
        if (::IsWindow(&dlg)) dlg.DestroyWindow();
    }
    CString Text(int id)
    {
        CString text;
        dlg.GetDlgItemText(id, text);
        return text;
    }
    CDlgMeasure dlg;
    CDocument a, b;
};

TEST_F(DlgMeasureTest, ShowsTheWholeNumbersOfTheLineAndFollowsItsDocument)
{
    EXPECT_FALSE(dlg.IsWindowVisible()) << "created hidden";
    dlg.Show(&a, nullptr, 0, 0, 3, 4);
    EXPECT_TRUE(dlg.IsShownFor(&a));
    EXPECT_FALSE(dlg.IsShownFor(&b));
    EXPECT_EQ(Text(10609), CString(" (0, 0) - (3, 4) 5.000 ﾋﾟｸｾﾙ"));
    EXPECT_EQ(Text(10600), CString(" 0.750000"));  // unit 1: arc minutes
    EXPECT_EQ(Text(10606), CString(" 216.869898"));

    AfxTestSelect(&dlg, 10602, 2);  // arc seconds: every digit, not the first eight characters
    dlg.SetLine(0, 0, 3000, 4000);
    EXPECT_EQ(Text(10600), CString(" 45000.000000"));
    // The typed angle is picked up by the next SetLine: an upward line measures 0, plus 200.
    AfxTestSetText(&dlg, 10604, "200");
    dlg.SetLine(10, 20, 10, 10);
    EXPECT_EQ(Text(10606), CString(" 200.000000"));

    dlg.SetLine(7, 7, 7, 7);  // a click without a drag
    EXPECT_EQ(Text(10600), CString(" --------"));
    EXPECT_EQ(Text(10606), CString(" --------"));
    EXPECT_EQ(Text(10609), CString(" (7, 7) - (7, 7) 0.000 ﾋﾟｸｾﾙ"));

    dlg.Hide(&b);  // another document closes: nothing changes
    EXPECT_TRUE(dlg.IsShownFor(&a));
    dlg.Hide(&a);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.IsShownFor(&a));
}

TEST_F(DlgMeasureTest, SettingsAreStoredOnDestructionAndReloaded)
{
    AfxTestSetText(&dlg, 10607, "2.5");
    AfxTestSelect(&dlg, 10605, 2);
    dlg.DestroyWindow();
    EXPECT_EQ(CRegistry::Read(CDlgMeasure::kSection, "ImageFlip", 0), 2);
    double scale = 0.0;
    CRegistry::Read(CDlgMeasure::kSection, "PixelArcSecX", 0.0, &scale);
    EXPECT_EQ(scale, 2.5);

    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(Text(10607), CString("2.5"));
    CRegistry::Write(CDlgMeasure::kSection, "Unit", 0);
    dlg.Reload();
    // The line is vertical, so the 2.5 stored for X plays no part and the Y scale of 9 gives 1440
    // * 9 / 3600 = 3.6.
    dlg.Show(&a, nullptr, 0, 0, 0, 1440);
    EXPECT_EQ(Text(10600), CString(" 3.600000"));  // 1440 rows at 9 arc seconds in degrees
}

}  // namespace
