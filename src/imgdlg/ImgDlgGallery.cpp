#include "ImgDlgGallery.h"

#include <algorithm>
#include <cmath>

#include "Document.h"
#include "PicDialog.h"
#include "PrcSpuit.h"
#include "RecordingWnd.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "View.h"

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 72;

// The whole image is one band and the selection.
class CGalleryView : public CView {
public:
    CVelImage* image = nullptr;
    void OnDraw(CDC*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const CRect whole(0, 0, kWidth, kHeight);
        switch (message) {
        case WM_IMG_PREVIEWSTART: return 0;
        case WM_IMG_NEXTBAND: *reinterpret_cast<CRect*>(wParam) = whole; return 0;
        case WM_IMG_GETSELECTION: *reinterpret_cast<CRect*>(wParam) = whole; return 0;
        case WM_IMG_GETIMAGE: return reinterpret_cast<LRESULT>(image);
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
    unsigned state = 2024u;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                state = state * 1664525u + 1013904223u;
                double v = 1000.0 + 3.0 * x + 2.0 * y + 150.0 * p + (state >> 24) * 1.5;
                for (const Star& s : stars)
                    v += s.peak * std::exp(-((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y)) / (2 * s.sigma * s.sigma));
                *image.GetImageAdr(x, y, p) = static_cast<float>(v);
            }
    for (int p = 0; p < image.GetPlanes(); ++p) image.SetLevel(p, 1000.0, 3000.0);
}

}  // namespace

CVelImage ImgDlgGalleryImage(int planes)
{
    CVelImage image(-32, kWidth, kHeight, planes, 1.0, 0.0, 1, nullptr, nullptr);
    FillStarField(image);
    return image;
}

void ImgDlgGalleryRun(CPicDialog& dialog, int planes, const std::function<void(CPrcSpuit&)>& prepare)
{
    CVelImage image = ImgDlgGalleryImage(planes);
    CVelImage undo;
    CRecordingWnd host;
    if (!host.CreateRecorder()) return;
    auto* view = new CGalleryView;
    view->image = &image;
    if (!view->Create(nullptr, "", WS_CHILD, CRect(0, 0, kWidth, kHeight), &host, AFX_IDW_PANE_FIRST)) return;
    CDocument doc;
    doc.m_bAutoDelete = FALSE;
    doc.SetTitle("M42.fts");
    doc.AddView(view);
    CPrcSpuit samples;
    samples.Set(&image, CPoint(45, 55), 3, CPrcSpuit::Maximum, 0);
    samples.Set(&image, CPoint(10, 60), 3, CPrcSpuit::Mean, 1);
    if (prepare) prepare(samples);
    dialog.Set(&doc, &image, &undo);
    dialog.DoModal();
    doc.RemoveView(view);
    view->DestroyWindow();
    host.DestroyWindow();
}
