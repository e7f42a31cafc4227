// The slider library's functions. Window classes "CustomSlider" (two thumbs), "CustomFocusSlider",
// "CustomAGSlider" and "CustomAGBarSlider" (the same slider, addressed by the focus, guide and guide-bar
// windows), "CustomDirectionButton" and "CustomArrangeBox" are created by name (CWnd::Create) once
// CustomRegister has run, or promoted in dialog templates (CustomSliderWidget, DirectionButtonWidget,
// ArrangeBoxWidget).
//
// Notifications go to the control's notify target (its dialog, toolbar or frame) as a send on the UI thread:
//   CUSTOM_SLIDER_THUMB1 (0x2402), CUSTOM_SLIDER_THUMB2 (0x3403): a thumb moved; wParam's low word is the
//     position (ranges are therefore limited to 0..65535), lParam the slider's control id;
//   CUSTOM_DIRECTION_BUTTON (0x2404): wParam the direction (0 up, 1 down, 2 right, 3 left), lParam the
//     button's control id; sent on the press and every 100 ms while it is held.
// Every function ignores a null handle or one that is not a window of that class.
#pragma once

#include "Wnd.h"

constexpr UINT CUSTOM_SLIDER_THUMB1 = 0x2402;
constexpr UINT CUSTOM_SLIDER_THUMB2 = 0x3403;
constexpr UINT CUSTOM_DIRECTION_BUTTON = 0x2404;

// Registers the window classes; call once at start-up (again is harmless).
void CustomRegister(HINSTANCE instance);

// Sliders. Positions are clamped to the range; redraw repaints at once.
void CustomSetSliderRange(HWND slider, int minimum, int maximum, BOOL redraw);
void CustomSetSliderPos1(HWND slider, int position, BOOL redraw);
void CustomSetSliderPos2(HWND slider, int position, BOOL redraw);
int CustomGetSliderPos1(HWND slider);
int CustomGetSliderPos2(HWND slider);
// A scale mark every step positions (PageUp and PageDown move a thumb by it).
void CustomSetSliderScale(HWND slider, int step, BOOL redraw);
void CustomShowSliderScale(HWND slider, BOOL show, BOOL redraw);
// Shows or hides one thumb; a nonzero flag repaints at once.
void CustomShowSlider1(HWND slider, BOOL show, int flag);
void CustomShowSlider2(HWND slider, BOOL show, int flag);

void FocusCustomSetSliderRange(HWND slider, int minimum, int maximum, BOOL redraw);
void FocusCustomSetSliderPos1(HWND slider, int position, BOOL redraw);
void FocusCustomSetSliderPos2(HWND slider, int position, BOOL redraw);
int FocusCustomGetSliderPos1(HWND slider);
int FocusCustomGetSliderPos2(HWND slider);
void FocusCustomSetSliderScale(HWND slider, int step, BOOL redraw);
void FocusCustomShowSliderScale(HWND slider, BOOL show, BOOL redraw);

void AGCustomSetSliderRange(HWND slider, int minimum, int maximum, BOOL redraw);
void AGCustomSetSliderPos1(HWND slider, int position, BOOL redraw);
void AGCustomSetSliderPos2(HWND slider, int position, BOOL redraw);
int AGCustomGetSliderPos1(HWND slider);
int AGCustomGetSliderPos2(HWND slider);
void AGCustomSetSliderScale(HWND slider, int step, BOOL redraw);
void AGCustomShowSliderScale(HWND slider, BOOL show, BOOL redraw);

void AGBarCustomSetSliderRange(HWND slider, int minimum, int maximum, BOOL redraw);
void AGBarCustomSetSliderPos1(HWND slider, int position, BOOL redraw);
void AGBarCustomSetSliderPos2(HWND slider, int position, BOOL redraw);
int AGBarCustomGetSliderPos1(HWND slider);
int AGBarCustomGetSliderPos2(HWND slider);
void AGBarCustomSetSliderScale(HWND slider, int step, BOOL redraw);
void AGBarCustomShowSliderScale(HWND slider, BOOL show, BOOL redraw);

// The arrangement box: 3 x 3 cells numbered 0..8 row by row, 4 the centre. A position outside 0..8 is
// ignored.
int CustomGetArrangeBoxPos(HWND box);
void CustomSetArrangeBoxPos(HWND box, int position);
