/*
 * Gives the batch tests a small application to run in: a document and view that answer the image
 * messages, recorded message box answers, and image files in a temporary folder. SetUp opens the
 * application and answers boxes with Yes; a test may then replace the answer, write inputs with
 * WriteFits or WriteJunk, and compare results through ReadBack and SameSamples. TearDown undoes
 * the process-wide settings.
 */
#include "BatchFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <cmath>

#include <omp.h>

#include "CommonDialogs.h"
#include "DocManager.h"
#include "ImgUndoMessage.h"
#include "VelImageIO.h"
#include "VelMessages.h"

IMPLEMENT_DYNCREATE(CBatchTestDoc, CDocument)
IMPLEMENT_DYNCREATE(CBatchTestView, CView)

LRESULT CBatchTestView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* doc = static_cast<CBatchTestDoc*>(GetDocument());
    switch (message) {
    case WM_IMG_SETIMAGE:
        if (!wParam) break;
        // The document owns its image: the sender hands over a heap object and must not delete it
        // afterwards.
        delete doc->m_pImage;
        doc->m_pImage = reinterpret_cast<CVelImage*>(wParam);
        return 0;
    case WM_IMG_SETREADPARAM: return 0;
    // Lends the document's pointer, which may be null; ownership stays with the document.
    case WM_IMG_GETIMAGE: *reinterpret_cast<CVelImage**>(wParam) = doc->m_pImage; return 0;
    case WM_IMG_PREPAREUNDO:
        ++doc->undoPrepared;
        if (doc->m_pImage) doc->m_Undo.CopyImage(*doc->m_pImage, nullptr, nullptr);
        return 1;
    case WM_IMG_REDRAW: redrawn.push_back(*reinterpret_cast<CRect*>(wParam)); return 0;
    case WM_IMG_GETSELECTION:
        // The whole image counts as selected. Without an image the caller's rectangle keeps its
        // values.
        if (doc->m_pImage)
            *reinterpret_cast<CRect*>(wParam) = CRect(0, 0, doc->m_pImage->GetWidth(), doc->m_pImage->GetHeight());
        return 0;
    default: break;
    }
    return CView::WindowProc(message, wParam, lParam);
}

void BatchFixture::SetUp()
{
    // The runs work ahead on as many threads as the heavy loops may use: several, even where the test
    // environment gives the loops one (the thread checker's).
    threadsBefore = omp_get_max_threads();
    if (threadsBefore < kThreads) omp_set_num_threads(kThreads);
    // A failure here leaves SetUp at once, before the box answer is set; TearDown still runs and
    // restores the thread count.
    ASSERT_TRUE(MdiTestApp::Open(RUNTIME_CLASS(CBatchTestDoc), RUNTIME_CLASS(CBatchTestView)));
    AnswerBoxes([](const CString&) { return IDYES; });
}

void BatchFixture::TearDown()
{
    // The box responder holds a pointer to this fixture, so it must not stay set once the test
    // ends.
    AfxSetMessageBoxResponder({});
    AfxSetCommonDialogResponder({});
    Close();
    omp_set_num_threads(threadsBefore);
}

void BatchFixture::AnswerBoxes(std::function<int(const CString&)> answer)
{
    AfxSetMessageBoxResponder([this, answer](const AfxMessageBoxCall& call) {
        boxes.push_back(call.text);
        return answer(call.text);
    });
}

// Each sample is base + x + 10 * y: with base 100, the one at x 3, y 2 is 123. A shift by one
// column thus changes values by 1, by one row by 10. The date and exposure cards are added
// together or not at all.
CVelImage BatchFixture::MakeImage(int w, int h, float base, const char* dateObs)
{
    CVelImage image(-32, w, h, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) *image.GetImageAdr(x, y, 0) = base + static_cast<float>(x + 10 * y);
    image.SetLevel(0, 0.0, 1000.0);
    if (dateObs) {
        CString card;
        card.Format("DATE-OBS= '%s'", dateObs);
        image.GetFitsHeader().Add(card);
        image.GetFitsHeader().Add("EXPTIME =                 10.0");
    }
    return image;
}

CString BatchFixture::WriteFits(const char* name, const CVelImage& image)
{
    // The writer takes a pointer it could write through, so it gets a copy and the caller's image
    // stays as it was.
    CVelImage copy(image, nullptr, nullptr);
    const CString path = (dir.path() + "/" + name).toUtf8().constData();
    EXPECT_TRUE(CVelImageIO::WriteImageFile(&copy, path, FALSE));
    return path;
}

CString BatchFixture::WriteJunk(const char* name)
{
    const QString path = dir.path() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    return path.toUtf8().constData();
}

CDocument* BatchFixture::Open(const CString& path)
{
    CReadParam params;
    params.SetFileTypeDefaulted(path);
    CDocument* doc = nullptr;
    EXPECT_TRUE(CPicDoc::MakeNewDocument(path, &params, &doc, nullptr));
    return doc;
}

CVelImage BatchFixture::ReadBack(const CString& path)
{
    CVelImage image;
    CReadParam params;
    params.SetFileTypeDefaulted(path);
    int autoLevel = 0;
    EXPECT_TRUE(CVelImageIO::ReadFile(&image, path, &params, -32, &autoLevel)) << path.GetString();
    return image;
}

bool SameSamples(const CVelImage& a, const CVelImage& b, float tolerance)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPlanes() != b.GetPlanes())
        return false;
    for (int p = 0; p < a.GetPlanes(); ++p)
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x) {
                const float u = *a.GetImageAdr(x, y, p);
                const float v = *b.GetImageAdr(x, y, p);
                // Written as a negated <= so that a NaN in either image counts as a difference;
                // fabs(u - v) > tolerance would let it pass. A difference equal to the tolerance
                // is accepted.
                if (!(std::fabs(u - v) <= tolerance)) return false;
            }
    return true;
}
