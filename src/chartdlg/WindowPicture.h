// A finished picture shown on a window: the window draws it at its origin on every paint from then on,
// in place of its own drawing, until another picture is shown or the window is destroyed. This is how a
// graph drawn off-screen is "copied to the window" outside the window's own paint.
#pragma once

#include <QImage>

class CWnd;

// Shows picture on wnd and repaints it now; false when wnd has no window.
bool ShowWindowPicture(CWnd* wnd, const QImage& picture);
// The picture wnd shows (a null image when none).
QImage GetWindowPicture(CWnd* wnd);
