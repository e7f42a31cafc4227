// The last frame of the observation controller's active camera, as the image reader's camera pseudo file
// "CCD:" asks for it. The controller implements it; the reader's parameters carry one, so image reading
// needs nothing of the controller itself.
#pragma once

#include "WinTypes.h"

class CImage;

class CCatFrameSource {
public:
    virtual ~CCatFrameSource() = default;
    // Reads the last frame of the active camera into image as samples ready to show (a Bitran frame is
    // converted), with progress in progressWindow: readingText during the transfer, convertingText during
    // the conversion. 0 done, 4 no camera or no frame, 6 out of memory, else the converter's code.
    virtual int ReadActiveFrame(CImage* image, HWND progressWindow, const char* readingText,
                                const char* convertingText) = 0;
};
