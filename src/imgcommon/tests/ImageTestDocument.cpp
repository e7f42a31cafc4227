/*
 * Stands in for an image window in tests by passing the image messages straight to the view's
 * document, where a test can read the results; other messages go on to CView.
 */
#include "ImageTestDocument.h"

#include "VelMessages.h"

IMPLEMENT_DYNCREATE(CImgTestDoc, CDocument)
IMPLEMENT_DYNCREATE(CImgTestView, CView)

LRESULT CImgTestView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* doc = static_cast<CImgTestDoc*>(GetDocument());
    switch (message) {
    case WM_IMG_SETIMAGE:
        if (!wParam) break;
        // The document owns its image, so the previous one is freed before the new pointer is
        // taken over.
        delete doc->m_pImage;
        doc->m_pImage = reinterpret_cast<CVelImage*>(wParam);
        return 0;
    case WM_IMG_SETREADPARAM:
        ++doc->readParamsSet;
        if (wParam) doc->m_ReadParam = *reinterpret_cast<CReadParam*>(wParam);
        return 0;
    case WM_IMG_GETIMAGE:
        *reinterpret_cast<CVelImage**>(wParam) = doc->m_pImage;
        return 0;
    default:
        break;
    }
    return CView::WindowProc(message, wParam, lParam);
}
