// The L, a/b and L/a/b plane images built through CColor.
#include <algorithm>
#include <new>

#include "Color.h"
#include "FwException.h"
#include "VelImage.h"

namespace {

constexpr UINT IDS_L_PLANE = 6101;
constexpr UINT IDS_AB_PLANE = 6102;
constexpr UINT IDS_LAB_PLANE = 6133;

// A new float image of the given planes, or null when it cannot be had.
CVelImage* NewPlaneImage(int width, int height, int planes, HWND window)
{
    // Memory failure can arrive in two forms: a CMemoryException thrown by pointer, which the
    // catcher must release with Delete, and std::bad_alloc. Both end in the null return below; any
    // other exception passes through to the caller.
    try {
        return new CVelImage(-32, width, height, planes, 1.0, 0.0, 1, window, nullptr);
    } catch (CMemoryException* e) {
        e->Delete();
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

}  // namespace

double CVelImage::CalcBrightL(double r, double g, double b)
{
    r = std::clamp(r, -5000.0, 5000.0);
    g = std::clamp(g, -5000.0, 5000.0);
    b = std::clamp(b, -5000.0, 5000.0);
    CColor colour;
    colour.RgbToLab(r / 255.0, g / 255.0, b / 255.0);
    CColor grey;
    grey.LabToRgb(colour.GetL(), 0.0, 0.0);
    return grey.GetR() * 255.0;
}

namespace {

// Which components of the Lab colour a plane image keeps.
enum class LabParts { L, Ab, Lab };

// The caller owns the returned image; null means an empty source or no memory. Progress runs on
// the source image, which is why it is not const.
CVelImage* MakeLab(CVelImage& image, LabParts parts, double colourLimit, UINT caption)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (image.IsEmpty()) return nullptr;
    const int planes = parts == LabParts::L ? 1 : (parts == LabParts::Ab ? 2 : 3);
    CVelImage* out = NewPlaneImage(width, height, planes, image.GetProgressHandle());
    if (!out) return nullptr;
    out->SetStdCtr(image.GetStdCtr());
    out->SetProgressHandle(image.GetProgressHandle());

    // A mono image feeds plane 0 and its level into all three channels, and colourLimit is then
    // ignored in favour of 5000.
    const bool colour = image.IsColor() && image.GetPlanes() >= 3;
    const double limit = colour ? colourLimit : 5000.0;
    double m[3], r[3];
    for (int p = 0; p < 3; ++p) {
        const int q = colour ? p : 0;
        m[p] = image.GetLevelMin(q);
        r[p] = image.GetLevelRange(q);
    }
    image.ShowProgressInit(1, caption, height);
    for (int y = 0; y < height; ++y) {
        const float* rp = image.GetRowAdr(y, 0);
        const float* gp = colour ? image.GetRowAdr(y, 1) : rp;
        const float* bp = colour ? image.GetRowAdr(y, 2) : rp;
        float* o0 = out->GetRowAdr(y, 0);
        float* o1 = planes > 1 ? out->GetRowAdr(y, 1) : nullptr;
        float* o2 = planes > 2 ? out->GetRowAdr(y, 2) : nullptr;
#pragma omp parallel for schedule(static) if (width > 256)
        // Each pass writes only index x and has its own CColor, so the threads share nothing they
        // change.
        for (int x = 0; x < width; ++x) {
            // With a level minimum of 100 and a range of 200, a sample of 200 becomes 127.5. A
            // sample of 500 becomes 510, which a limit of 5000 keeps and a limit of 255 cuts;
            // samples below the minimum become 0.
            const double rv = std::clamp((rp[x] - m[0]) / r[0] * 255.0, 0.0, limit);
            const double gv = std::clamp((gp[x] - m[1]) / r[1] * 255.0, 0.0, limit);
            const double bv = std::clamp((bp[x] - m[2]) / r[2] * 255.0, 0.0, limit);
            CColor c;
            c.RgbToLab(rv / 255.0, gv / 255.0, bv / 255.0);
            switch (parts) {
            case LabParts::L:
                o0[x] = static_cast<float>(c.GetL());
                break;
            case LabParts::Ab:
                o0[x] = static_cast<float>(c.Geta());
                o1[x] = static_cast<float>(c.Getb());
                break;
            case LabParts::Lab:
                o0[x] = static_cast<float>(c.GetL());
                o1[x] = static_cast<float>(c.Geta());
                o2[x] = static_cast<float>(c.Getb());
                break;
            }
        }
        // Called once per row, outside the parallel loop. The result is not used, so Esc does not
        // end the conversion early.
        image.ShowProgress(1);
    }
    image.ShowProgressEnd(nullptr);
    return out;
}

}  // namespace

CVelImage* CVelImage::MakeLPlane()
{
    CVelImage* out = MakeLab(*this, LabParts::L, 5000.0, IDS_L_PLANE);
    if (out) out->SetLevel(0, LevelMin(0), LevelMax(0));
    return out;
}

CVelImage* CVelImage::MakeAbPlane(int limit255)
{
    // A nonzero limit255 cuts colour samples above the level maximum to 255 before the conversion.
    return MakeLab(*this, LabParts::Ab, limit255 ? 255.0 : 5000.0, IDS_AB_PLANE);
}

CVelImage* CVelImage::MakeLabPlane()
{
    return MakeLab(*this, LabParts::Lab, 5000.0, IDS_LAB_PLANE);
}
