// Keyboard state, virtual-key codes, mouse capture and cursors.
//
// GetAsyncKeyState(VK_ESCAPE) & 1 ("pressed since the last query") is fed by an application event filter
// that latches Esc presses; AfxInstallKeyFilter installs it (the application object and the test main do).
// Shift, Control and Alt read Qt's keyboard modifiers. Tests set any key through AfxTestSetKeyState.
#pragma once

#include <QtCore/qnamespace.h>

#include "WinTypes.h"

class CWnd;

// virtual-key codes
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_CANCEL = 0x03;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_HELP = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_NUMPAD9 = 0x69;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SEPARATOR = 0x6C;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F24 = 0x87;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
constexpr UINT VK_OEM_1 = 0xBA;
constexpr UINT VK_OEM_PLUS = 0xBB;
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;
constexpr UINT VK_OEM_2 = 0xBF;
constexpr UINT VK_OEM_3 = 0xC0;
constexpr UINT VK_OEM_4 = 0xDB;
constexpr UINT VK_OEM_5 = 0xDC;
constexpr UINT VK_OEM_6 = 0xDD;
constexpr UINT VK_OEM_7 = 0xDE;
constexpr UINT VK_F2 = VK_F1 + 1, VK_F3 = VK_F1 + 2, VK_F4 = VK_F1 + 3, VK_F5 = VK_F1 + 4, VK_F6 = VK_F1 + 5,
               VK_F7 = VK_F1 + 6, VK_F8 = VK_F1 + 7, VK_F9 = VK_F1 + 8, VK_F10 = VK_F1 + 9, VK_F11 = VK_F1 + 10,
               VK_F12 = VK_F1 + 11;

// Key state at the last input event: bit 15 (negative) when down.
SHORT GetKeyState(int vk);
// Key state now: bit 15 when down; for VK_ESCAPE bit 0 when pressed since the last query (which clears it).
SHORT GetAsyncKeyState(int vk);

// The virtual-key code of a Qt key; keypad keys (KeypadModifier) give their keypad codes. 0 when none.
UINT AfxVkFromQtKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Installs the application event filter that latches Esc, tracks key state and offers key and mouse
// messages to PreTranslateMessage. Idempotent; needs the QApplication.
void AfxInstallKeyFilter();

// Test seam: the key reads as down or up until AfxTestClearKeyStates; going down also latches a press.
void AfxTestSetKeyState(int vk, BOOL down);
void AfxTestClearKeyStates();

// Mouse capture: the window that holds it, or null. UI thread.
CWnd* GetCapture();
BOOL ReleaseCapture();

// Cursors. A standard cursor is named by its IDC_ number (LoadCursor(nullptr, IDC_WAIT)); a program cursor
// by its resource id (res/cursors/<id>.png, hot spot from res/cursors.txt: id<TAB>x<TAB>y).
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HCURSOR AfxLoadCursor(UINT resourceId);  // null when no library has it
HCURSOR AfxLoadStandardCursor(LPCSTR idc);
// Sets the cursor of the window under the mouse (inside an OnSetCursor handler: the window being asked);
// returns the cursor it had.
HCURSOR SetCursor(HCURSOR cursor);
// The shape of a cursor handle (Qt::BitmapCursor for a resource cursor), for tests.
Qt::CursorShape AfxCursorShape(HCURSOR cursor);
