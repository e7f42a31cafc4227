// Palette messages: displays are true colour, so there is no system palette to share. A top-level frame
// receives WM_PALETTECHANGED (wParam null) when the application's colours change (the system colours, night
// vision) and WM_QUERYNEWPALETTE when its window becomes active; a program whose pictures depend on a
// palette draws them again then.
#pragma once

#include "Wnd.h"

constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTECHANGED = 0x0311;
// Sent to every window of the program when the system colours change (a night style switched on or off),
// after they are in force: a window that chose colours of its own from them chooses again.
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;

namespace fw {

template <auto F>
LRESULT ThunkQueryNewPalette(CCmdTarget* t, UINT, WPARAM, LPARAM)
{
    static_assert(HasSignature<F, BOOL()>, "OnQueryNewPalette must be BOOL ()");
    return (TargetOf<F>(t)->*F)();
}

}  // namespace fw

// OnPaletteChanged(CWnd*) has the shape of a focus handler.
#define ON_WM_PALETTECHANGED() FW_WM_ENTRY(WM_PALETTECHANGED, ThunkFocus<&ThisClass::OnPaletteChanged>)
#define ON_WM_SYSCOLORCHANGE() FW_WM_ENTRY(WM_SYSCOLORCHANGE, ThunkVoid<&ThisClass::OnSysColorChange>)
#define ON_WM_QUERYNEWPALETTE() FW_WM_ENTRY(WM_QUERYNEWPALETTE, ThunkQueryNewPalette<&ThisClass::OnQueryNewPalette>)
