// The image window in the window gallery: a main frame with one image document in its child window,
// made the way the program makes documents outside the open command (template, frame, image by message,
// initial update), showing a small star field with its two reference points.
#include <QCoreApplication>
#include <cmath>
#include <memory>

#include "App.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Gallery.h"
#include "MDIFrame.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "VelimgDoc.h"
#include "VelimgView.h"
#include "ImageWindowGallery.h"

namespace {

CVelImage* StarField(int width, int height)
{
    auto* image = new CVelImage(-32, width, height, 1, 1.0, 0.0, 1, nullptr, nullptr);
    struct Star {
        double x, y, peak, sigma;
    };
    const Star stars[] = {{60, 50, 3000, 1.6}, {200, 90, 1800, 1.3}, {140, 170, 5000, 2.2}, {270, 200, 900, 1.1},
                          {35, 210, 1400, 1.4}, {250, 30, 2200, 1.5}, {110, 110, 700, 1.0}, {300, 140, 1200, 1.2}};
    unsigned state = 2024u;
    for (int y = 0; y < height; ++y) {
        float* row = image->GetRowAdr(y, 0);
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            double v = 1000.0 + 0.4 * x + 0.2 * y + (state >> 24) * 0.3;
            for (const Star& s : stars) {
                const double d2 = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
                v += s.peak * std::exp(-d2 / (2 * s.sigma * s.sigma));
            }
            row[x] = static_cast<float>(v);
        }
    }
    image->SetLevel(0, 1000.0, 1800.0);
    image->SetStdPt(0, CfPoint(140, 170));
    image->SetStdPt(1, CfPoint(200, 90));
    return image;
}

// The gallery owns the window it is given: the frame must not delete itself when destroyed.
class CGalleryMainFrame : public CMDIFrameWnd {
public:
    void PostNcDestroy() override {}
};

CMultiDocTemplate* ImageTemplate()
{
    static CMultiDocTemplate* tmpl = [] {
        auto* t = new CMultiDocTemplate(0, RUNTIME_CLASS(CVelimgDoc), RUNTIME_CLASS(CMDIChildWnd),
                                        RUNTIME_CLASS(CVelimgView));
        AfxGetDocManager().AddDocTemplate(t);
        return t;
    }();
    return tmpl;
}

}  // namespace

std::unique_ptr<CFrameWnd> OpenGalleryImageWindow(CView** view, BOOL keepAsMainWindow)
{
    auto main = std::make_unique<CGalleryMainFrame>();
    if (view) *view = nullptr;
    if (!main->LoadFrame(0, WS_OVERLAPPEDWINDOW)) return nullptr;
    main->SetWindowText("Vimora");
    main->MoveWindow(0, 0, 560, 420);
    main->ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();  // the client area takes its size before the child fits into it
    // Child frames open in the application's main window: the gallery has no application of its own.
    if (!AfxGetApp()) new CWinApp("Vimora");  // lives as long as the gallery
    CWnd* previousMain = AfxGetApp()->m_pMainWnd;
    AfxGetApp()->m_pMainWnd = main.get();
    CMultiDocTemplate* tmpl = ImageTemplate();
    CDocument* doc = tmpl->CreateNewDocument();
    CFrameWnd* frame = doc ? tmpl->CreateNewFrame(doc, nullptr) : nullptr;
    if (frame) {
        doc->SetTitle("M42.fts");
        POSITION pos = doc->GetFirstViewPosition();
        CView* shown = doc->GetNextView(pos);
        shown->SendMessage(WM_IMG_SETIMAGE, reinterpret_cast<WPARAM>(StarField(320, 240)));
        tmpl->InitialUpdateFrame(frame, doc, TRUE);
        if (view) *view = shown;
    }
    if (!keepAsMainWindow) AfxGetApp()->m_pMainWnd = previousMain;
    return main;
}

AFX_GALLERY_WINDOW("imagewin", 0, CVelimgView, AFX_GALLERY_ONE_LOOK, []() {
    return std::unique_ptr<CWnd>(OpenGalleryImageWindow(nullptr, FALSE).release());
})
