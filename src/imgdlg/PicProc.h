// The image commands that need no dialog: mirror, upside down, colour and grey, quarter and half turns,
// inversion of a rectangle, and taking the automatic-level settings from the image's current levels.
//
// A command constructs one on the stack, hands it the document, its displayed image (the target) and the
// undo image (the picture before the command, the source of every operation), runs one operation and
// destroys it. The object borrows all three and frees nothing.
//
// Each operation returns nonzero on success. On 0 the operation failed or was stopped with Esc: the failure
// has been shown (memory, or the command's own message; nothing for the user's stop), and the caller
// restores the target from the undo image and leaves the document unmodified.
#pragma once

#include "Geometry.h"
#include "WinTypes.h"

class CDocument;
class CVelImage;

class CPicProc {
public:
    CPicProc() = default;
    CPicProc(const CPicProc&) = delete;
    CPicProc& operator=(const CPicProc&) = delete;
    virtual ~CPicProc() = default;

    void Set(CDocument* document, CVelImage* image, CVelImage* undo);

    int DoMirror();      // each row reversed; reference points reset
    int DoUpdown();      // row order reversed; reference points reset
    int DoColorMode();   // grey to three planes (a colour image stays as it is)
    int DoGrayMode();    // three planes to one (a grey image stays as it is)
    int DoRotate90C();   // a quarter turn clockwise: result (x, y) = source (y, H - 1 - x)
    int DoRotate90R();   // a quarter turn back: result (x, y) = source (W - 1 - y, x)
    int DoRotate180();
    // rect is normalised in place; the rest of the target is left as it is.
    int DoInvert(CRect* rect);
    // Stores how many deviations the current display levels lie below and above the mean of the first
    // view's selection (the whole image without a view) as the automatic-level settings. The image is not
    // changed; an area without spread leaves the settings as they were.
    int SetAutoLevel();

private:
    // Runs one operation with the wait cursor; shows why a 0 result failed and passes the result on.
    template <class Fn>
    int Run(UINT commandId, Fn&& operation);
    BOOL Bound() const;

    CDocument* m_pDoc = nullptr;
    CVelImage* m_pImage = nullptr;
    CVelImage* m_pUndo = nullptr;
};
