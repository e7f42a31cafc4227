// The image window of the window gallery, for the gallery entries of windows that need one.
#pragma once

#include <memory>

#include "MDIFrame.h"

class CView;

// A main frame (owned by the caller, which destroys it) holding one image window with a small star field;
// view receives its view. keepAsMainWindow leaves the frame as the application's main window (the caller
// puts the previous one back).
std::unique_ptr<CFrameWnd> OpenGalleryImageWindow(CView** view, BOOL keepAsMainWindow);
