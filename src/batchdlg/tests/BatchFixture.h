// What the batch dialog tests share: an application with an MDI frame and the image document template
// (a test document whose view answers WM_IMG_GETIMAGE), a scratch folder of small FITS files, open
// documents made from them, and message boxes answered from a script.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "App.h"
#include "DocTemplate.h"
#include "Document.h"
#include "MDIFrame.h"
#include "MdiTestApp.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "ReadParam.h"
#include "VelImage.h"
#include "View.h"

class CBatchTestDoc : public CDocument {
    DECLARE_DYNCREATE(CBatchTestDoc)
public:
    ~CBatchTestDoc() override { delete m_pImage; }
    CVelImage* m_pImage = nullptr;
    CVelImage m_Undo;  // what WM_IMG_PREPAREUNDO kept
    int undoPrepared = 0;
};

class CBatchTestView : public CView {
    DECLARE_DYNCREATE(CBatchTestView)
public:
    void OnDraw(CDC*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnUpdate(CView*, LPARAM, CObject*) override { ++updates; }
    std::vector<CRect> redrawn;
    int updates = 0;
};

class BatchFixture : public ::testing::Test, protected MdiTestApp {
protected:
    void SetUp() override;
    void TearDown() override;

    // A w x h one-plane image whose pixel (x, y) is base + x + 10 y, with a mid-exposure time when
    // dateObs is given (exposure 10 s).
    static CVelImage MakeImage(int w, int h, float base, const char* dateObs = nullptr);
    // The image written as a FITS file of the scratch folder; its path.
    CString WriteFits(const char* name, const CVelImage& image);
    // A file that is no image at all under an image name.
    CString WriteJunk(const char* name);
    // The file opened as an image document.
    CDocument* Open(const CString& path);
    CVelImage* ImageOf(CDocument* doc) const { return static_cast<CBatchTestDoc*>(doc)->m_pImage; }
    static CVelImage ReadBack(const CString& path);
    CString Folder() const { return dir.path().toUtf8().constData(); }
    // Message boxes answered by answer (IDYES by default); their texts are kept.
    void AnswerBoxes(std::function<int(const CString&)> answer);

    QTemporaryDir dir;
    std::vector<CString> boxes;

private:
    static constexpr int kThreads = 4;
    int threadsBefore = 1;
};

// Same size and samples.
bool SameSamples(const CVelImage& a, const CVelImage& b, float tolerance = 0.0f);
