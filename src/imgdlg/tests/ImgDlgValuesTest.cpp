/*
 * Checks the arithmetic behind spin buttons, modifier keys and moves by direction on plain
 * numbers, without opening a dialog.
 */
#include <gtest/gtest.h>

#include "ImgDlgFixture.h"  // kept compiling for the dialog tests
#include "ImgDlgValues.h"
#include "Keys.h"

TEST(ImgDlgValues, SpinStepsAgainstTheDeltaAndStaysInRange)
{
    // A negative delta raises the value: 5 with -1 gives 6, while 10 with -1 stays at the upper
    // limit.
    struct Case { double value; int delta; double expected; };
    for (const Case& c : {Case{5, -1, 6}, Case{5, 0, 6}, Case{5, 1, 4}, Case{10, -1, 10}, Case{0, 3, 0}})
        EXPECT_DOUBLE_EQ(SpinValue(c.value, c.delta, 1.0, 0.0, 10.0), c.expected) << c.value << " " << c.delta;
}

TEST(ImgDlgValues, ShiftAndCtrlChangeTheStepCtrlWinning)
{
    EXPECT_DOUBLE_EQ(ModifierStep(), 1.0);
    AfxTestSetKeyState(VK_SHIFT, TRUE);
    EXPECT_DOUBLE_EQ(ModifierStep(), 10.0);
    AfxTestSetKeyState(VK_CONTROL, TRUE);
    EXPECT_DOUBLE_EQ(ModifierStep(), 0.1);
    AfxTestClearKeyStates();
    double x = 5, y = 5;
    // The four directions must cancel out; direction 0 alone lowers y by 2, from 5 to 3.
    for (int d = 0; d < 4; ++d) MoveByDirection(d, 2.0, x, y);
    EXPECT_DOUBLE_EQ(x, 5.0);
    EXPECT_DOUBLE_EQ(y, 5.0);
    MoveByDirection(0, 2.0, x, y);
    EXPECT_DOUBLE_EQ(y, 3.0);
}
