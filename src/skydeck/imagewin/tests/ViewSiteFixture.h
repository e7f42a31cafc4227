// A document with image views made of plain windows: each view records what it was asked to repaint and
// render, so the trackers' and tools' effects can be checked without painting.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "ImageDocSite.h"
#include "ImageViewSite.h"
#include "Keys.h"
#include "RecordingWnd.h"
#include "VelImage.h"
#include "ViewGeometry.h"

class FakeView : public CImageViewSite {
public:
    FakeView(std::vector<CImageViewSite*>* views, int width, int height, int clientW, int clientH, int zoom)
        : m_views(views)
    {
        m_wnd.CreateRecorder();
        m_geometry.SetClientSize(clientW, clientH);
        m_geometry.SetImageSize(width, height);
        // The zoom comes last, once both sizes are known to the geometry.
        m_geometry.SetZoom(zoom);
    }
    CWnd* GetViewWnd() override { return &m_wnd; }
    CViewGeometry& GetGeometry() override { return m_geometry; }
    std::vector<CImageViewSite*> GetDocumentViews() override { return *m_views; }
    void InvalidateClient(const CRect& rect, BOOL erase) override { invalidated.emplace_back(rect, erase); }
    // A rectangle of -1 values marks a repaint of the whole client, so a test can tell it from a
    // recorded part.
    void InvalidateAll(BOOL erase) override { invalidated.emplace_back(CRect(-1, -1, -1, -1), erase); }
    void RenderImageRect(const CRect& rect) override { rendered.push_back(rect); }

    std::vector<std::pair<CRect, BOOL>> invalidated;
    std::vector<CRect> rendered;

private:
    // Points to the sites list of the FakeDocument and is not owned. A view therefore also sees
    // views added after it, but the document must outlive its views and stay where it was built.
    std::vector<CImageViewSite*>* m_views;
    CRecordingWnd m_wnd;
    CViewGeometry m_geometry;
};

class FakeDocument : public CImageDocSite {
public:
    FakeDocument(int width, int height, float value)
        : image(-32, width, height, 1, 1.0, 0.0, 1, nullptr, nullptr)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.SetPixelGrayRaw(x, y, value, 0);
        // Fixed levels keep the display range independent of the pixel value chosen by a test.
        image.CImage::SetLevel(0, 0.0, 255.0);
    }
    FakeView& AddView(int clientW, int clientH, int zoom)
    {
        // Each view has its own allocation, so the reference returned here stays valid when a
        // later AddView makes the vector grow.
        views.push_back(std::make_unique<FakeView>(&sites, image.GetWidth(), image.GetHeight(), clientW, clientH, zoom));
        sites.push_back(views.back().get());
        return *views.back();
    }
    CVelImage* GetImage() override { return &image; }
    // There is no undo image until PrepareUndoBuf has succeeded once.
    CVelImage* GetUndoImage() override { return undoKinds.empty() ? nullptr : &undo; }
    int PrepareUndoBuf(int kind) override
    {
        // Refuses before anything is recorded, so after a failure both undoKinds and the undo
        // image are as before.
        if (failUndo) return 0;
        undoKinds.push_back(kind);
        // Takes a full copy of the image whatever the kind is; the kind is only noted for the
        // test.
        undo = image;
        return 1;
    }
    // Only counts the call: the copy and undoKinds stay, so GetUndoImage goes on returning the
    // copy.
    void CancelUndoBuf() override { ++cancelled; }
    void SetModifiedFlag(BOOL modified) override { this->modified = modified; }
    void RenderViews(const CRect& rect) override { renderedAll.push_back(rect); }
    void UpdateAllViews() override { ++updates; }
    COLORREF GetForeground() override { return RGB(255, 255, 255); }
    COLORREF GetBackground() override { return RGB(0, 0, 0); }

    CVelImage image;
    CVelImage undo;
    std::vector<std::unique_ptr<FakeView>> views;
    // The same views in the same order as in views, which owns them; this is the list given to the
    // trackers and tools.
    std::vector<CImageViewSite*> sites;
    std::vector<int> undoKinds;
    std::vector<CRect> renderedAll;
    int cancelled = 0;
    int updates = 0;
    BOOL modified = FALSE;
    bool failUndo = false;
};
