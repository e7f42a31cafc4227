/*
 * Derives a step size from the modifier keys held down.
 */
#include "ImgDlgValues.h"

#include "Keys.h"

double ModifierStep()
{
    // GetKeyState is negative while the key is down.
    if (GetKeyState(VK_CONTROL) < 0) return 0.1;
    if (GetKeyState(VK_SHIFT) < 0) return 10.0;
    return 1.0;
}
