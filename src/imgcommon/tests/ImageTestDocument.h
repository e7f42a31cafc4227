// An image document and view for the tests of this library: the view takes the image and the read
// parameters as the image windows do and answers WM_IMG_GETIMAGE with the document's image.
#pragma once

#include "Document.h"
#include "ReadParam.h"
#include "VelImage.h"
#include "View.h"

class CImgTestDoc : public CDocument {
    DECLARE_DYNCREATE(CImgTestDoc)
public:
    ~CImgTestDoc() override { delete m_pImage; }
    CVelImage* m_pImage = nullptr;
    CReadParam m_ReadParam;
    int readParamsSet = 0;
};

class CImgTestView : public CView {
    DECLARE_DYNCREATE(CImgTestView)
public:
    void OnDraw(CDC*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
