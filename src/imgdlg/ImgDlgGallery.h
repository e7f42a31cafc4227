// The image dialogs in the window gallery: each dialog is run bound to one of the gallery's open sample
// documents (a star field of one or three planes), with two eyedropper samples for the dialogs that mark
// them.
#pragma once

#include <functional>
#include <memory>

#include "Gallery.h"

class CDocument;
class CPicDialog;
class CPrcSpuit;
class CVelImage;

// The sample star field of one or three planes.
CVelImage ImgDlgGalleryImage(int planes);
// Runs dialog modal on the sample document; prepare (may be empty) sets what the caller would hand in.
void ImgDlgGalleryRun(CPicDialog& dialog, int planes, const std::function<void(CPrcSpuit&)>& prepare = {});

#define IMGDLG_GALLERY(Class, planes)                                                                     \
    AFX_GALLERY_WINDOW("imgdlg", Class::IDD, Class, AFX_GALLERY_ONE_LOOK, []() {                        \
        Class dialog;                                                                                    \
        ImgDlgGalleryRun(dialog, (planes));                                                              \
        return std::unique_ptr<CWnd>();                                                                  \
    })
// The same for a dialog that marks the document's eyedropper samples (its m_pSpuit).
#define IMGDLG_GALLERY_SAMPLES(Class, planes)                                                             \
    AFX_GALLERY_WINDOW("imgdlg", Class::IDD, Class, AFX_GALLERY_ONE_LOOK, []() {                        \
        Class dialog;                                                                                    \
        ImgDlgGalleryRun(dialog, (planes), [&](CPrcSpuit& samples) { dialog.m_pSpuit = &samples; });    \
        return std::unique_ptr<CWnd>();                                                                  \
    })
