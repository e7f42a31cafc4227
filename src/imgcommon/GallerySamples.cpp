/*
 * Builds a fixed set of synthetic images and opens them as documents, so that code which walks the
 * document template and sends image messages to views finds something to work on. Made does the
 * building on the first call and keeps the result. Documents hands out the list, Fresh resets one
 * sample before use, and Image makes a picture without any document.
 */
#include "GallerySamples.h"

#include <cmath>
#include <memory>

#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "RecordingWnd.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "View.h"

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 72;

class CGallerySampleView : public CView {
public:
    CVelImage image;
    void OnDraw(CDC*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const CRect whole(0, 0, kWidth, kHeight);
        switch (message) {
        case WM_IMG_PREVIEWSTART: return 0;
        case WM_IMG_NEXTBAND: *reinterpret_cast<CRect*>(wParam) = whole; return 0;
        case WM_IMG_GETSELECTION: *reinterpret_cast<CRect*>(wParam) = whole; return 0;
        case WM_IMG_GETIMAGE:
            // The address goes out both through wParam, when given, and as the result; the view
            // keeps ownership of the image.
            if (wParam) *reinterpret_cast<CVelImage**>(wParam) = &image;
            return reinterpret_cast<LRESULT>(&image);
        case WM_IMG_REDRAW: return 0;
        default: return CView::WindowProc(message, wParam, lParam);
        }
    }
};

void FillStarField(CVelImage& image)
{
    struct Star {
        double x, y, peak, sigma;
    };
    const Star stars[] = {{20, 18, 9000, 1.6}, {70, 30, 5000, 1.3}, {45, 55, 14000, 2.2}, {82, 60, 2500, 1.1}};
    // The fixed seed gives the same noise on every run. The state carries on from plane to plane
    // instead of restarting.
    unsigned state = 2024u;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                state = state * 1664525u + 1013904223u;
                // A sloping background, 150 higher per plane, plus noise of 0 to 382.5. At (95,
                // 71) in plane 2 it is 1000 + 285 + 142 + 300 = 1727 before noise.
                double v = 1000.0 + 3.0 * x + 2.0 * y + 150.0 * p + (state >> 24) * 1.5;
                for (const Star& s : stars)
                    v += s.peak * std::exp(-((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y)) / (2 * s.sigma * s.sigma));
                *image.GetImageAdr(x, y, p) = static_cast<float>(v);
            }
    // The background stays below the upper level of 3000 while all four star centres exceed it;
    // the faintest reaches at least 1000 + 246 + 120 + 2500 = 3866.
    for (int p = 0; p < image.GetPlanes(); ++p) image.SetLevel(p, 1000.0, 3000.0);
}

struct Samples {
    CRecordingWnd host;
    std::vector<CDocument*> docs;
    std::vector<CGallerySampleView*> views;
    std::vector<int> planes;
};

Samples& Made()
{
    static Samples* samples = [] {
        auto* s = new Samples;  // kept for the run: the documents outlive every window drawn
        // Without the host window the lists stay empty, and Fresh then returns null.
        if (!s->host.CreateRecorder()) return s;
        auto* tmpl = new CMultiDocTemplate(0, RUNTIME_CLASS(CDocument), nullptr, RUNTIME_CLASS(CView));
        AfxGetDocManager().AddDocTemplate(tmpl);
        const struct {
            const char* title;
            int planes;
        } made[] = {{"M42.fts", 1}, {"M42-RGB.fts", 3}, {"M42-dark.fts", 1}};
        for (const auto& m : made) {
            auto* view = new CGallerySampleView;
            view->image = GallerySamples::Image(m.planes);
            if (!view->Create(nullptr, "", WS_CHILD, CRect(0, 0, kWidth, kHeight), &s->host, AFX_IDW_PANE_FIRST)) {
                delete view;
                continue;
            }
            auto* doc = new CDocument;
            doc->m_bAutoDelete = FALSE;
            doc->SetTitle(m.title);
            tmpl->AddDocument(doc);
            doc->AddView(view);
            // The three vectors grow together, so one index names a document, its view and its
            // plane count; a sample whose view failed is in none of them.
            s->docs.push_back(doc);
            s->views.push_back(view);
            s->planes.push_back(m.planes);
        }
        return s;
    }();
    return *samples;
}

}  // namespace

namespace GallerySamples {

const std::vector<CDocument*>& Documents() { return Made().docs; }

CDocument* Fresh(int planes, CVelImage** image)
{
    Samples& s = Made();
    for (size_t i = 0; i < s.docs.size(); ++i)
        if (s.planes[i] == planes) {
            // Assigned in place, so image pointers from earlier calls still point at the same
            // object, now with its first contents again.
            s.views[i]->image = Image(planes);
            if (image) *image = &s.views[i]->image;
            return s.docs[i];
        }
    if (image) *image = nullptr;
    return nullptr;
}

CVelImage Image(int planes)
{
    CVelImage image(-32, kWidth, kHeight, planes, 1.0, 0.0, 1, nullptr, nullptr);
    FillStarField(image);
    return image;
}

}  // namespace GallerySamples
