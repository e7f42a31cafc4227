// A controller for the window gallery's pictures of the camera and guiding windows: the emulated camera
// connected as imaging camera and, when asked, a second one as guide camera, so the windows draw what a
// connected camera gives them. The gallery runs with settings in a temporary folder.
#pragma once

#include <memory>

#include "RecordingWnd.h"

class CCat;

class CGalleryCat {
public:
    explicit CGalleryCat(bool guideCamera = true);
    ~CGalleryCat();
    CGalleryCat(const CGalleryCat&) = delete;
    CGalleryCat& operator=(const CGalleryCat&) = delete;

    // The running controller; null when it could not be made.
    CCat* get() const { return m_cat.get(); }

private:
    CRecordingWnd m_owner;
    std::unique_ptr<CCat> m_cat;
};
