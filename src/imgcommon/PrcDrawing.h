// Drawing tools of the image view: the drawing colours (display units 0..255, red, green, blue) and
// single samples written inside the document's selection.
#pragma once

#include <vector>

#include "Geometry.h"
#include "WinTypes.h"

class CDocument;
class CVelImage;

class CPrcDrawing {
public:
    CPrcDrawing() = default;
    virtual ~CPrcDrawing() = default;

    // which 0 the foreground, 1 the background; other values set nothing.
    void SetColor(const float colour[3], int which);
    void SetColor(COLORREF colour, int which);
    const float* GetColor(int which) const { return which ? m_Background : m_Foreground; }

protected:
    // The selection of the document's first view (WM_IMG_GETSELECTION) cut to the image; the whole
    // image when the document has no view.
    void GetDrawingRect(CDocument* doc, CVelImage* image, CRect* clip) const;
    // Inside clip only: the sample becomes the display value taken back through the plane's levels.
    void SetPixelGray256f(CVelImage* image, int x, int y, float display, int plane, const CRect* clip) const;
    void SetPixelGrayRaw(CVelImage* image, int x, int y, float sample, int plane, const CRect* clip) const;
    static BOOL InClip(int x, int y, const CRect* clip)
    {
        return x >= clip->left && x <= clip->right - 1 && y >= clip->top && y <= clip->bottom - 1;
    }

    float m_Foreground[3] = {255.0f, 255.0f, 255.0f};
    float m_Background[3] = {0.0f, 0.0f, 0.0f};
};

// The retouching pen ("PicPen" settings): writes the foreground or background colour, the mean or the
// median of the neighbourhood, and keeps the overwritten samples for its own undo.
class CPrcPen : public CPrcDrawing {
public:
    enum Type { Foreground = 0, Background = 1, Mean = 2, Median = 3 };

    CPrcPen();
    ~CPrcPen() override;

    int GetType() const { return m_nType; }
    void SetType(int type) { m_nType = type; }
    double GetStrength() const { return m_dStrength; }
    void SetStrength(double strength) { m_dStrength = strength; }
    int GetMeanSize() const { return m_nMeanSize; }
    void SetMeanSize(int size) { m_nMeanSize = size; }
    int GetMedianSize() const { return m_nMedianSize; }
    void SetMedianSize(int size) { m_nMedianSize = size; }

    // Points outside the image are neither read, written nor recorded.
    void SetPixel(CDocument* doc, CVelImage* image, CPoint point);
    void InitUndo();
    BOOL EnableUndo() const { return !m_Undo.empty(); }
    // Exchanges the image's samples with the recorded ones: last record first, so a pixel the pen passed
    // twice gets its original back; the next call redoes in drawing order.
    void Undo(CVelImage* image);
    int GetUndoCount() const { return static_cast<int>(m_Undo.size()); }

private:
    struct Record {
        int x, y;
        float samples[3];
    };
    void Exchange(CVelImage* image, Record& record) const;

    int m_nType = Foreground;
    double m_dStrength = 1.0;
    int m_nMeanSize = 0;
    int m_nMedianSize = 0;
    std::vector<Record> m_Undo;
    bool m_bUndone = false;  // the records hold the strokes, not the originals
};

// Rectangles and ellipses in the foreground colour, outlined or filled (outlined by default).
class CPrcShape : public CPrcDrawing {
public:
    int GetFill() const { return m_nFill; }
    void SetFill(int fill) { m_nFill = fill; }
    void Rectangle(CDocument* doc, CVelImage* image, CRect rect);
    // A rectangle whose both half axes are 0 draws nothing.
    void Ellipse(CDocument* doc, CVelImage* image, CRect rect);

private:
    void Run(CVelImage* image, int plane, const CRect* clip, int y, int x0, int x1) const;
    void Dot(CVelImage* image, int plane, const CRect* clip, int x, int y) const;

    int m_nFill = 0;
};
