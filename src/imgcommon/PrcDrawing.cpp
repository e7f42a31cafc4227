/*
 * Paints single pixels and simple shapes into an image's samples, held inside the selection of the
 * document's first view. Each drawing call first gets its clip from GetDrawingRect and then writes
 * plane by plane, at most three, since colours and records hold three values. Colours are display
 * values turned into samples through the plane's current levels, while mean and median results go
 * in as raw samples. The pen also keeps what it overwrote, and m_bUndone tells whether those
 * records now hold originals or strokes, which decides the order in which Undo walks them.
 */
#include "PrcDrawing.h"

#include <algorithm>
#include <utility>

#include "Document.h"
#include "ImgFilter.h"
#include "ImgOpClass.h"
#include "Registry.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "View.h"

namespace {

constexpr const char* kPenSection = "PicPen";
constexpr size_t kUndoGrowth = 10;

}  // namespace

void CPrcDrawing::SetColor(const float colour[3], int which)
{
    if (which != 0 && which != 1) return;
    float* target = which == 0 ? m_Foreground : m_Background;
    std::copy(colour, colour + 3, target);
}

void CPrcDrawing::SetColor(COLORREF colour, int which)
{
    const float c[3] = {static_cast<float>(GetRValue(colour)), static_cast<float>(GetGValue(colour)),
                        static_cast<float>(GetBValue(colour))};
    SetColor(c, which);
}

void CPrcDrawing::GetDrawingRect(CDocument* doc, CVelImage* image, CRect* clip) const
{
    const CRect whole(0, 0, image->GetWidth(), image->GetHeight());
    *clip = whole;
    if (!doc) return;
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = pos ? doc->GetNextView(pos) : nullptr;
    if (!view) return;
    // Starts as the whole image, so a view that leaves the rectangle untouched restricts nothing.
    // SendMessage returns only after the view has handled the message, so passing the address of a
    // local is valid.
    CRect selection = whole;
    view->SendMessage(WM_IMG_GETSELECTION, reinterpret_cast<WPARAM>(&selection), 0);
    // A selection wholly outside the image gives an empty or inverted clip here, and InClip then
    // rejects every point.
    clip->SetRect(std::max<int>(selection.left, 0), std::max<int>(selection.top, 0),
                  std::min<int>(selection.right, whole.right), std::min<int>(selection.bottom, whole.bottom));
}

void CPrcDrawing::SetPixelGray256f(CVelImage* image, int x, int y, float display, int plane, const CRect* clip) const
{
    if (!InClip(x, y, clip)) return;
    // Display 0 lands on the plane's minimum level and 255 on minimum plus range. With minimum 100
    // and range 510, display 51 becomes 510 * 51 / 255 + 100 = 202.
    const double value = image->GetLevelRange(plane) * display / 255.0 + image->GetLevelMin(plane);
    image->SetPixelGrayRaw(x, y, static_cast<float>(value), plane);
}

void CPrcDrawing::SetPixelGrayRaw(CVelImage* image, int x, int y, float sample, int plane, const CRect* clip) const
{
    if (InClip(x, y, clip)) image->SetPixelGrayRaw(x, y, sample, plane);
}

// ---- pen

CPrcPen::CPrcPen()
{
    CRegistry::Read(kPenSection, "PenType", 0, &m_nType, CRegistry::integer);
    CRegistry::Read(kPenSection, "MeanStrong", 1.0, &m_dStrength);
    CRegistry::Read(kPenSection, "MeanR", 0, &m_nMeanSize, CRegistry::integer);
    CRegistry::Read(kPenSection, "MedianR", 0, &m_nMedianSize, CRegistry::integer);
}

// The settings are stored when the pen is destroyed, so of several pens the one destroyed last
// decides what the next one reads.
CPrcPen::~CPrcPen()
{
    CRegistry::Write(kPenSection, "PenType", m_nType, CRegistry::integer);
    CRegistry::Write(kPenSection, "MeanStrong", m_dStrength);
    CRegistry::Write(kPenSection, "MeanR", m_nMeanSize, CRegistry::integer);
    CRegistry::Write(kPenSection, "MedianR", m_nMedianSize, CRegistry::integer);
}

// Records the old samples of all planes, then writes the new ones. A point inside the image but
// outside the selection is recorded too; its samples stay unchanged, so undoing it changes
// nothing.
void CPrcPen::SetPixel(CDocument* doc, CVelImage* image, CPoint point)
{
    if (!image || point.x < 0 || point.y < 0 || point.x >= image->GetWidth() || point.y >= image->GetHeight())
        return;
    // After an undo the records hold strokes for a redo. Adding an original to them would mix both
    // kinds in one list, so the redo is given up.
    if (m_bUndone) InitUndo();  // drawing after an undo starts a new list
    CRect clip;
    GetDrawingRect(doc, image, &clip);
    const int planes = std::min(image->GetPlanes(), 3);
    Record record{point.x, point.y, {0, 0, 0}};
    // Mean and median read the unchanged neighbourhood, so all planes are computed before any is written.
    float values[3] = {0, 0, 0};
    ImgApply<CImgFilter>(*image, [&](const CImgFilter& filter) {
        for (int i = 0; i < planes; ++i) {
            record.samples[i] = filter.GetPixelGrayRaw(point.x, point.y, i);
            if (m_nType == Mean) values[i] = filter.GetMeanRaw(point.x, point.y, m_nMeanSize, m_dStrength, i);
            if (m_nType == Median) values[i] = filter.GetMedianRaw(point.x, point.y, m_nMedianSize, i);
        }
    });
    for (int i = 0; i < planes; ++i) {
        switch (m_nType) {
        case Foreground: SetPixelGray256f(image, point.x, point.y, m_Foreground[i], i, &clip); break;
        case Background: SetPixelGray256f(image, point.x, point.y, m_Background[i], i, &clip); break;
        case Mean:
        case Median: SetPixelGrayRaw(image, point.x, point.y, values[i], i, &clip); break;
        default: break;
        }
    }
    // Makes room for ten more records whenever the list is full.
    if (m_Undo.size() == m_Undo.capacity()) m_Undo.reserve(m_Undo.size() + kUndoGrowth);
    m_Undo.push_back(record);
}

// Clearing alone would keep the memory, hence the request to shrink. The flag must fall with the
// records, or the next Undo would walk new strokes in redo order.
void CPrcPen::InitUndo()
{
    m_Undo.clear();
    m_Undo.shrink_to_fit();
    m_bUndone = false;
}

void CPrcPen::Exchange(CVelImage* image, Record& record) const
{
    // The image handed to Undo may be smaller than the one drawn on. Negative coordinates need no
    // test because SetPixel records none.
    if (record.x >= image->GetWidth() || record.y >= image->GetHeight()) return;
    const int planes = std::min(image->GetPlanes(), 3);
    for (int i = 0; i < planes; ++i) {
        const float now = image->GetPixelGrayRaw(record.x, record.y, i);
        image->SetPixelGrayRaw(record.x, record.y, record.samples[i], i);
        record.samples[i] = now;
    }
}

// Say a pixel of 10 is painted 20 and then 30, which records 10 and 20. Walking backwards restores
// 20, then 10, and leaves 20 and 30 in the records; walking forwards afterwards writes 20, then
// 30, and puts 10 and 20 back.
void CPrcPen::Undo(CVelImage* image)
{
    if (!image) return;
    if (!m_bUndone)
        for (auto it = m_Undo.rbegin(); it != m_Undo.rend(); ++it) Exchange(image, *it);
    else
        for (Record& r : m_Undo) Exchange(image, r);
    m_bUndone = !m_bUndone;
}

// ---- shapes

void CPrcShape::Dot(CVelImage* image, int plane, const CRect* clip, int x, int y) const
{
    SetPixelGray256f(image, x, y, m_Foreground[plane], plane, clip);
}

// Both ends x0 and x1 are drawn. The span is cut to the clip before the loop, so a long span costs
// only its visible pixels.
void CPrcShape::Run(CVelImage* image, int plane, const CRect* clip, int y, int x0, int x1) const
{
    if (y < clip->top || y >= clip->bottom) return;
    for (int x = std::max<int>(x0, clip->left); x <= std::min<int>(x1, clip->right - 1); ++x) Dot(image, plane, clip, x, y);
}

// The right and bottom edges are exclusive: left 2 and right 6 paint columns 2 to 5. The top and
// bottom rows are always full spans, and m_nFill matters only for the rows between them.
void CPrcShape::Rectangle(CDocument* doc, CVelImage* image, CRect rect)
{
    if (!image) return;
    CRect clip;
    GetDrawingRect(doc, image, &clip);
    const int planes = std::min(image->GetPlanes(), 3);
    for (int p = 0; p < planes; ++p) {
        Run(image, p, &clip, rect.top, rect.left, rect.right - 1);
        Run(image, p, &clip, rect.bottom - 1, rect.left, rect.right - 1);
        for (int y = rect.top + 1; y < rect.bottom - 1; ++y) {
            if (m_nFill) {
                Run(image, p, &clip, y, rect.left, rect.right - 1);
            } else {
                Dot(image, p, &clip, rect.left, y);
                Dot(image, p, &clip, rect.right - 1, y);
            }
        }
    }
}

// Traces one eighth of a circle whose radius is the longer half axis, using integers only, and
// gets the rest by symmetry. The other axis is scaled down to the shorter half axis.
void CPrcShape::Ellipse(CDocument* doc, CVelImage* image, CRect rect)
{
    if (!image) return;
    const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    const int rx = (rect.right - rect.left) / 2, ry = (rect.bottom - rect.top) / 2;
    if (rx <= 0 && ry <= 0) return;  // nothing to trace, and the scaling below would divide by zero
    CRect clip;
    GetDrawingRect(doc, image, &clip);
    const int planes = std::min(image->GetPlanes(), 3);
    // The longer half axis is also the divisor in the scaling below. Equal axes take the else
    // branch, where ry is above 0 because the test above has ruled out both being 0.
    const bool wide = rx > ry;
    const int R = wide ? rx : ry;
    for (int p = 0; p < planes; ++p) {
        // Y grows by one each round, and X drops by one whenever D falls below 0. R = 5 visits
        // (5,0), (5,1), (5,2), (5,3) and (4,4), then stops as Y passes X.
        int X = R, Y = 0, D = R;
        while (Y <= X) {
            // Four-way symmetric spans (or their end points) of half widths w1, w2 on rows cy -+ h1, cy -+ h2.
            auto step = [&](int w1, int h1, int w2, int h2) {
                for (const auto& [w, h] : {std::pair{w1, h1}, std::pair{w2, h2}}) {
                    if (m_nFill) {
                        Run(image, p, &clip, cy + h, cx - w, cx + w);
                        Run(image, p, &clip, cy - h, cx - w, cx + w);
                    } else {
                        Dot(image, p, &clip, cx + w, cy + h);
                        Dot(image, p, &clip, cx - w, cy + h);
                        Dot(image, p, &clip, cx + w, cy - h);
                        Dot(image, p, &clip, cx - w, cy - h);
                    }
                }
            };
            // Only the coordinate along the shorter axis is scaled. With rx 10 and ry 5, the first
            // round has X = 10 and Y = 0 and gives half width 10 on the centre row and half width
            // 0 on the rows 5 above and below.
            if (wide)
                step(X, (Y * ry) / rx, Y, (X * ry) / rx);
            else
                step((X * rx) / ry, Y, (Y * rx) / ry, X);
            D = D - 2 * Y + 1;
            ++Y;
            if (D < 0) {
                D += 2 * X - 2;
                --X;
            }
        }
    }
}
