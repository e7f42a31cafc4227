/*
 * Checks how the level dialog turns typed values, spins, slider messages and buttons into a
 * minimum and a maximum, and when these reach image. The fixture picture starts with a level of
 * 900 to 22000, from which the expected numbers are worked out. A level changes how the picture is
 * shown and not its pixels, so two tests also compare the bits with original. Preview happens with
 * a delay, so the test for it pumps messages before it reads the level from image.
 */
#include <gtest/gtest.h>

#include "DlgLevel.h"
#include "ImgDlgFixture.h"
#include "PrcAutoLevel.h"
#include "Registry.h"
#include "SliderCtl.h"
#include "TestControls.h"

using imgdlg_test::DialogFixture;
using imgdlg_test::FixtureImage;
using imgdlg_test::SameBits;

namespace {

class DlgLevelTest : public DialogFixture {
protected:
    static void Thumb(CDlgLevel& dlg, UINT message, int position)
    {
        // Sends the dialog the message for a moved thumb of slider 1005, with the position in the
        // low word, so the handler runs without any mouse input.
        dlg.SendMessage(message, MAKEWPARAM(position, 0), 1005);
    }
    static BOOL Enabled(CDlgLevel& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled(); }
};

}  // namespace

TEST_F(DlgLevelTest, OnePlaneSetsPlaneZeroAndNoPixel)
{
    CDlgLevel dlg;
    const INT_PTR result = Run(dlg, [&] {
        EXPECT_FALSE(Enabled(dlg, 1052));
        EXPECT_FALSE(Enabled(dlg, 1210));
        AfxTestSetText(&dlg, 1001, "1000");
        AfxTestSetText(&dlg, 1003, "20000");
        AfxTestClick(&dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 1000.0);
    EXPECT_DOUBLE_EQ(image.GetLevelMax(0), 20000.0);
    EXPECT_TRUE(SameBits(image, original));
    EXPECT_TRUE(undo.IsEmpty());  // no undo image for a level
}

TEST_F(DlgLevelTest, SliderAndSpinsKeepTheGapTypedValuesDoNot)
{
    CDlgLevel dlg;
    Run(dlg, [&] {
        const double gap = dlg.m_dGap;
        // Ten of the 256 bins between the ends, rounded down: 21100 / 256 x 10 = 824.2, so the gap
        // is 824.
        EXPECT_DOUBLE_EQ(gap, std::floor((22000.0 - 900.0) / 256 * 10));
        // Position 256 is the right end, worth 22000. The minimum is held one gap below the
        // maximum, at 21176.
        Thumb(dlg, CUSTOM_SLIDER_THUMB1, 256);
        EXPECT_DOUBLE_EQ(dlg.m_dMin, 22000.0 - gap);
        AfxTestSpin(&dlg, 1018, 1);  // up: the minimum would grow
        EXPECT_DOUBLE_EQ(dlg.m_dMin, 22000.0 - gap);
        // Position 0 would put the maximum at 900; it stops one gap above the minimum, at 21176 +
        // 824 = 22000.
        Thumb(dlg, CUSTOM_SLIDER_THUMB2, 0);
        EXPECT_DOUBLE_EQ(dlg.m_dMax, dlg.m_dMin + gap);
        // Typed, the minimum may pass the maximum; the level then stays as it was.
        AfxTestSetText(&dlg, 1001, "30000");
        EXPECT_DOUBLE_EQ(dlg.m_dMin, 30000.0);
        EXPECT_DOUBLE_EQ(dlg.m_Axis.low, 900.0);
        AfxTestSetText(&dlg, 1003, "40000");  // above the histogram: it widens
        EXPECT_DOUBLE_EQ(dlg.m_Axis.high, 40000.0);
        // 25000 lies below the typed minimum of 30000, so OK closes on a crossed pair and the
        // image keeps 900 to 22000.
        AfxTestSetText(&dlg, 1003, "25000");
        AfxTestClick(&dlg, IDOK);
    });
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 900.0);
    EXPECT_DOUBLE_EQ(image.GetLevelMax(0), 22000.0);
}

TEST_F(DlgLevelTest, RangeButtonsFollowTheLevel)
{
    CDlgLevel dlg;
    Run(dlg, [&] {
        // The histogram is as wide as the level: nothing to enlarge.
        EXPECT_FALSE(Enabled(dlg, 1012));
        EXPECT_TRUE(Enabled(dlg, 1015));
        AfxTestClick(&dlg, 1015);
        // A fifth of the width is added on each side: 0.2 x 21100 = 4220, so the axis runs from
        // -3320 to 26220.
        const double width = 22000.0 - 900.0;
        EXPECT_DOUBLE_EQ(dlg.m_Axis.low, 900.0 - 0.2 * width);
        EXPECT_DOUBLE_EQ(dlg.m_Axis.high, 22000.0 + 0.2 * width);
        EXPECT_TRUE(Enabled(dlg, 1012));
        AfxTestClick(&dlg, 1012);
        EXPECT_DOUBLE_EQ(dlg.m_Axis.low, 900.0);  // the level stays inside
        EXPECT_DOUBLE_EQ(dlg.m_Axis.high, 22000.0);
        // A level over ten bins or fewer cannot be shrunk around.
        Thumb(dlg, CUSTOM_SLIDER_THUMB1, 250);
        // Position 250 leaves six bins up to the maximum, so the gap holds the minimum at 21176.
        // The level is then 824 wide, just under ten bins of 82.4.
        EXPECT_FALSE(Enabled(dlg, 1015));
        AfxTestClick(&dlg, IDCANCEL);
    });
}

TEST_F(DlgLevelTest, AllPlanesChangeCarriesOverToEachPlane)
{
    UseImage(FixtureImage(3));
    // Each plane gets a range of its own, so a change carried over as a share of the range differs
    // from one carried over as an amount.
    image.SetLevel(1, 1000.0, 11000.0);
    image.SetLevel(2, 2000.0, 4000.0);
    // Taken again so that original also has the new levels.
    original = image;
    CDlgLevel dlg;
    Run(dlg, [&] {
        EXPECT_TRUE(Enabled(dlg, 1053));
        AfxTestSetText(&dlg, 1001, "3010");  // up by a tenth of red's range
        AfxTestCheck(&dlg, 1054);           // G
        // The change goes over as a share of the range: (3010 - 900) / 21100 = 0.1, which moves
        // green's minimum from 1000 to 2000. The maximum was not touched and stays.
        EXPECT_DOUBLE_EQ(dlg.m_dMin, 1000.0 + 0.1 * 10000.0);
        EXPECT_DOUBLE_EQ(dlg.m_dMax, 11000.0);
        EXPECT_EQ(dlg.GetPlane(), 1);
        AfxTestCheck(&dlg, 1055);  // B
        // The same tenth of blue's range of 2000 gives 2200, the value OK must leave in plane 2.
        EXPECT_DOUBLE_EQ(dlg.m_dMin, 2000.0 + 0.1 * 2000.0);
        AfxTestClick(&dlg, IDOK);
    });
    EXPECT_DOUBLE_EQ(image.GetLevelMin(2), 2200.0);
}

TEST_F(DlgLevelTest, CancelAfterPreviewAndPreviewOffGiveTheLevelBack)
{
    CDlgLevel dlg;
    const INT_PTR result = Run(dlg, [&] {
        AfxTestSetText(&dlg, 1001, "5000");
        // The preview sets the level some time after the typing, so messages are pumped until it
        // arrives.
        PumpUntil([&] { return image.GetLevelMin(0) == 5000.0; });
        EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 5000.0) << dlg.m_bPreview << " " << view->passes << " " << dlg.m_dMin << " " << dlg.m_dMax << " " << dlg.m_bPreviewed;
        // Switching the preview off puts the level back at once, with no pumping before the check.
        AfxTestCheck(&dlg, 120, 0);
        EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 900.0);
        // Switched on again so that there is a previewed level in the image for Cancel to take
        // back.
        AfxTestCheck(&dlg, 120, 1);
        PumpUntil([&] { return image.GetLevelMin(0) == 5000.0; });
        AfxTestClick(&dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 900.0);
    EXPECT_DOUBLE_EQ(image.GetLevelMax(0), 22000.0);
}

TEST_F(DlgLevelTest, UseRangeShowsTheRangeAndIsKept)
{
    CRegistry::Write("DlgLevel", "UseRange", 1, CRegistry::flag);
    CDlgLevel dlg;
    Run(dlg, [&] {
        // With the range in use, the second value shown is maximum less minimum, here 21100.
        EXPECT_DOUBLE_EQ(dlg.m_dShown, 22000.0 - 900.0);
        AfxTestSetText(&dlg, 1001, "1900");  // the maximum follows the minimum
        // The range is what stays fixed: 1900 + 21100 = 23000.
        EXPECT_DOUBLE_EQ(dlg.m_dMax, 23000.0);
        AfxTestCheck(&dlg, 1447, 0);
        AfxTestClick(&dlg, IDOK);
    });
    int useRange = 1;
    CRegistry::Read("DlgLevel", "UseRange", 1, &useRange, CRegistry::flag);
    EXPECT_EQ(useRange, 0);
}

TEST_F(DlgLevelTest, AutomaticLevelTakesTheToolsSettingsAndShowsThem)
{
    // Stored under the tool's own section before the dialog exists, since the button is to use the
    // tool's settings.
    CRegistry::Write("PrcAutoLevel", "Min", 1.0);
    CRegistry::Write("PrcAutoLevel", "Max", 2.0);
    CDlgLevel dlg;
    Run(dlg, [&] {
        AfxTestClick(&dlg, 1150);
        EXPECT_DOUBLE_EQ(dlg.m_dMin, image.GetLevelMin(0));
        EXPECT_DOUBLE_EQ(dlg.m_dMax, image.GetLevelMax(0));
        // Shows that the button moved the level at all; the two comparisons above would also hold
        // if it had done nothing.
        EXPECT_NE(dlg.m_dMin, 900.0);
        AfxTestClick(&dlg, IDOK);
    });
    CVelImage expected(original);
    // The tool runs on a copy of original and gets no setting from here, so both sides depend on
    // the same stored values.
    ImgApply<CPrcAutoLevel>(expected, [](CPrcAutoLevel& op) { op.Do(nullptr); });
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), expected.GetLevelMin(0));
    EXPECT_DOUBLE_EQ(image.GetLevelMax(0), expected.GetLevelMax(0));
    EXPECT_TRUE(SameBits(image, original));
}
