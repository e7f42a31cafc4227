#include <gtest/gtest.h>

#include "SampleZoomKeys.h"

// Ctrl with + / - (or Alt+Up / Alt+Down) zooms the sample pane; Ctrl+Up / Ctrl+Down are taken without
// zooming; key-ups of the same keys are taken too; without Ctrl nothing is the pane's.
TEST(SampleZoomKeys, CtrlKeysZoomOrAreTakenAndOthersPassOn)
{
    struct Case { UINT message; UINT key; bool ctrl, alt; BOOL taken; int step; };
    const Case cases[] = {
        {WM_KEYDOWN, VK_ADD, true, false, TRUE, 1},        {WM_KEYDOWN, VK_OEM_MINUS, true, false, TRUE, -1},
        {WM_SYSKEYDOWN, VK_UP, true, true, TRUE, 1},       {WM_SYSKEYDOWN, VK_DOWN, true, true, TRUE, -1},
        {WM_KEYDOWN, VK_UP, true, false, TRUE, 0},         {WM_KEYUP, VK_ADD, true, false, TRUE, 0},
        {WM_KEYDOWN, VK_ADD, false, false, FALSE, 0},      {WM_KEYDOWN, VK_LEFT, true, false, FALSE, 0},
        {WM_CHAR, VK_ADD, true, false, FALSE, 0},
    };
    for (const Case& c : cases) {
        AfxTestSetKeyState(VK_CONTROL, c.ctrl);
        AfxTestSetKeyState(VK_MENU, c.alt);
        MSG msg{};
        msg.message = c.message;
        msg.wParam = c.key;
        int step = 7;
        EXPECT_EQ(SampleZoomKey(&msg, &step), c.taken) << c.message << " " << c.key;
        EXPECT_EQ(step, c.step) << c.message << " " << c.key;
    }
    AfxTestClearKeyStates();
}
