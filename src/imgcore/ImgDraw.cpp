/*
 * Burns lines and text into an image's raw samples, converting a Windows colour through the
 * display levels. The line class walks the pixels with an integer error term and writes them one
 * by one, in three planes for a colour image and in plane 0 otherwise. The text class rasterises
 * the string with Qt, reduces the raster to a coverage mask, and then runs two composites: a
 * product that darkens the background under the letters and a sum that adds the ink there.
 */
#include "ImgDraw.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <memory>

#include "FwException.h"
#include "ImgCalculation.h"
#include "ImgComposit.h"

namespace {

// Lightness of a colour in 0..255: the mean of its smallest and largest component.
double Lightness(COLORREF colour)
{
    // Pure red gives (0 + 255) / 2 = 127.5, as do pure green and pure blue; white gives 255 and
    // black 0.
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    return (std::min({r, g, b}) + std::max({r, g, b})) / 2.0;
}

}  // namespace

// ------------------------------------------------------------------------------------------------ lines

template <typename Plot>
void CImgDrawLine::Walk(CPoint from, CPoint to, Plot plot)
{
    // A line whose two ends coincide also ends here and plots its one pixel.
    if (from.x == to.x) {
        for (int y = std::min(from.y, to.y); y <= std::max(from.y, to.y); ++y) plot(from.x, y);
        return;
    }
    if (from.y == to.y) {
        for (int x = std::min(from.x, to.x); x <= std::max(from.x, to.x); ++x) plot(x, from.y);
        return;
    }
    const int dx = std::abs(to.x - from.x);
    const int dy = std::abs(to.y - from.y);
    const int sx = to.x > from.x ? 1 : -1;
    const int sy = to.y > from.y ? 1 : -1;
    int x = from.x, y = from.y;
    if (dx < dy) {
        // Integer line stepping: e tells whether the next step along the longer axis also moves
        // the shorter one. From (0, 0) to (4, 2) the other branch starts with e = 0 and plots (0,
        // 0), (1, 1), (2, 1), (3, 2), (4, 2). ContinueLoop includes the end value, so the last
        // pixel is drawn.
        int e = 2 * dx - dy;
        while (ContinueLoop(y, to.y, sy)) {
            plot(x, y);
            y += sy;
            if (e < 0) {
                e += 2 * dx;
            } else {
                e += 2 * dx - 2 * dy;
                x += sx;
            }
        }
    } else {
        int e = 2 * dy - dx;
        while (ContinueLoop(x, to.x, sx)) {
            plot(x, y);
            x += sx;
            if (e < 0) {
                e += 2 * dy;
            } else {
                e += 2 * dy - 2 * dx;
                y += sy;
            }
        }
    }
}

void CImgDrawLine::Do(CPoint from, CPoint to, COLORREF colour)
{
    if (IsEmpty()) return;
    if (IsColor())
        DoColor(from, to, colour);
    else
        DoMono(from, to, colour);
}

void CImgDrawLine::DoColor(CPoint from, CPoint to, COLORREF colour)
{
    const int channel[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    float value[3];
    // Each plane uses its own levels: with levels 100 to 1100, a component of 51 becomes 100 +
    // 1000 * 51 / 255 = 300.
    for (int k = 0; k < 3; ++k)
        value[k] = static_cast<float>(GetLevelMin(k) + (GetLevelMax(k) - GetLevelMin(k)) * channel[k] / 255.0);
    Walk(from, to, [&](int x, int y) { DrawPixel(x, y, value[0], value[1], value[2]); });
}

void CImgDrawLine::DoMono(CPoint from, CPoint to, COLORREF colour)
{
    const float value =
        static_cast<float>(GetLevelMin(0) + Lightness(colour) * (GetLevelMax(0) - GetLevelMin(0)) / 255.0);
    Walk(from, to, [&](int x, int y) { DrawPixel(x, y, value); });
}

void CImgDrawLine::DrawPixel(int x, int y, float red, float green, float blue)
{
    // Callers clip their lines, but a pixel off the image must never be written.
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
    GetRowAdr(y, 0)[x] = red;
    GetRowAdr(y, 1)[x] = green;
    GetRowAdr(y, 2)[x] = blue;
}

void CImgDrawLine::DrawPixel(int x, int y, float value)
{
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
    GetRowAdr(y, 0)[x] = value;
}

// ------------------------------------------------------------------------------------------------- text

int CImgDrawText::Do(const CVelImage* source, CPoint position, const CString& text, const LOGFONT& font,
                     COLORREF colour, int antialias)
{
    if (!source || source->IsEmpty()) return 0;
    // With antialiasing the text is drawn at twice the size and each 2 x 2 block becomes one mask
    // pixel, so coverage comes in steps of a quarter.
    const int s = antialias ? 2 : 1;
    LOGFONT scaled = font;
    scaled.lfHeight *= s;
    scaled.lfWidth *= s;
    QFont qfont = AfxFontFromLogFont(scaled);
    // The mask counts lit pixels itself; the raster must be plain black and white.
    qfont.setStyleStrategy(QFont::NoAntialias);
    const QString string = QString::fromUtf8(text.GetString());
    const QFontMetrics metrics(qfont);
    const int cx = metrics.horizontalAdvance(string);
    const int cy = metrics.height();
    // The division drops an odd last raster column or row, which keeps every s x s block read
    // below inside the raster.
    const int mw = cx / s, mh = cy / s;
    if (mw < 1 || mh < 1) return 0;
    QImage raster(cx, cy, QImage::Format_RGB32);
    if (raster.isNull()) return 0;
    raster.fill(Qt::black);
    {
        // The inner scope destroys the painter, and so ends painting, before the raster's pixels
        // are read.
        QPainter painter(&raster);
        if (!painter.isActive()) return 0;
        painter.setFont(qfont);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, cx, cy), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, string);
    }
    try {
        // The composites below lend this image's samples away, so a source that is this image is copied.
        std::unique_ptr<CVelImage> ownSource;
        if (source == this) {
            ownSource = std::make_unique<CVelImage>(*source);
            source = ownSource.get();
        }
        // Mask: the share of unlit raster pixels in each s x s block (1 outside the text, 0 under it).
        CVelImage mask(-32, mw, mh, 1, 1.0, 0.0, 1, nullptr, nullptr);
        // The colour test drops the top byte because a pixel of this raster format carries an
        // opaque alpha there; without the masking, black would not compare as 0.
        for (int y = 0; y < mh; ++y) {
            float* row = mask.GetRowAdr(y, 0);
            for (int x = 0; x < mw; ++x) {
                int dark = 0;
                for (int j = 0; j < s; ++j)
                    for (int i = 0; i < s; ++i)
                        if ((raster.pixel(x * s + i, y * s + j) & 0xffffff) == 0) ++dark;
                row[x] = static_cast<float>(dark) / (s * s);
            }
        }
        // With levels 0 to 1 a mask sample of 1 is 255 in display units, the same as the
        // composite's outside value for a product, so the mask's edge leaves no visible frame.
        mask.CImage::SetLevel(0, 0.0, 1.0);

        // The composite reads its first image at the destination's own pixels, so this image must
        // match the source in size and planes before it starts.
        if (IsEmpty() || GetWidth() != source->GetWidth() || GetHeight() != source->GetHeight() ||
            GetPlanes() != source->GetPlanes())
            CopyImage(*source);
        // The composites run on this image's samples, lent to a composite object.
        ImgApply<CImgComposit>(*this, [&](CImgComposit& self) {
            // Clear the text's place: outside the mask the factor is 1.
            self.Do(source, &mask, position.x, position.y, 0.0, 4, 0.5, 1, 0, 0.95, 0, nullptr, 0, -1);

            // The mask is turned round only after the product has used it: it now holds 1 under
            // the text and 0 outside, which is the weight of the ink.
            for (int y = 0; y < mh; ++y) {
                float* row = mask.GetRowAdr(y, 0);
                for (int x = 0; x < mw; ++x) row[x] = 1.0f - row[x];
            }
            // The sum needs the cleared background as its first input while self receives the
            // result, hence the separate copy.
            const CVelImage cleared(self);
            if (!self.IsColor()) {
                CImgCalculation ink;
                static_cast<CVelImage&>(ink) = mask;
                ink.Do(Lightness(colour) / 255.0, 2, 0, &mask, nullptr, 0);
                self.Do(&cleared, &ink, position.x, position.y, 0.0, 1, 0.5, 1, 0, 0.95, 0, nullptr, 0, -1);
            } else {
                // Coverage times colour share gives the ink: a red component of 204 at coverage
                // 0.75 is 0.8 * 0.75 = 0.6. The product left a quarter of the background there, so
                // the sum blends the two.
                CVelImage ink(-32, mw, mh, 3, 1.0, 0.0, 1, nullptr, nullptr);
                const double channel[3] = {GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0};
                for (int k = 0; k < 3; ++k) {
                    for (int y = 0; y < mh; ++y) {
                        const float* in = mask.GetRowAdr(y, 0);
                        float* out = ink.GetRowAdr(y, k);
                        for (int x = 0; x < mw; ++x) out[x] = static_cast<float>(channel[k] * in[x]);
                    }
                    ink.CImage::SetLevel(k, 0.0, 1.0);
                }
                self.Do(&cleared, &ink, position.x, position.y, 0.0, 1, 0.5, 1, 0, 0.95, 0, nullptr, 0, -1);
            }
        });
    } catch (CMemoryException* e) {
        e->Delete();
        return 0;
    }
    return 1;
}
