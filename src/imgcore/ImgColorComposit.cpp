/*
 * Builds a colour image from separate frames that are each displaced and turned while being read.
 * The RGB and CMY paths wrap their frames in Input objects and work on raw samples, while the two
 * LRGB paths go through Lab and take lightness from one frame and colour from another. All of them
 * first check the images, then set this image's levels from the inputs, and only then fill the
 * rectangle through ForEachRow. They return 1 after a run and 0 when the images do not qualify.
 */
#include "ImgColorComposit.h"

#include <algorithm>
#include <cmath>

#include "Color.h"
#include "ImgOpSupport.h"

namespace {

constexpr UINT IDS_LRGB = 6103;
constexpr UINT IDS_RGB = 6108;
constexpr UINT IDS_CMY = 6136;

// One input: the image, the plane read, its displacement and its turn.
struct Input {
    // Borrowed pointer: the image must outlive this object and must not be null, which Usable
    // checks before an Input is built.
    const CVelImage* image;
    int plane;
    double dx, dy, sine, cosine;

    // The angle comes in degrees; its sine and cosine are worked out once here rather than again
    // for each pixel.
    Input(const CVelImage* im, int pl, double x, double y, double angle)
        : image(im), plane(pl), dx(x), dy(y), sine(std::sin(angle * imgop::kDegToRad)),
          cosine(std::cos(angle * imgop::kDegToRad))
    {
    }
    // Samples the frame for destination position (x, y); being const, it leaves the Input
    // unchanged while rows are processed.
    float Raw(int x, int y, float fill) const
    {
        return image->GetPixelGrayRaw(x, y, dx, dy, sine, cosine, 1.0, plane, fill, 0);
    }
    double LevelMin() const { return image->GetLevelMin(plane); }
    double LevelMax() const { return image->GetLevelMax(plane); }
};

bool Usable(const CVelImage* image) { return image && !image->IsEmpty(); }

}  // namespace

int CImgRgbCmpst::Do(const CVelImage* red, double dxR, double dyR, double angleR, const CVelImage* green, double dxG,
                     double dyG, double angleG, const CVelImage* blue, double dxB, double dyB, double angleB,
                     const CRect* rect, int fill, const int* planeMask, int final)
{
    // The colour check guards the writes to planes 0 to 2 below; Usable guards the dereferences in
    // the Input constructors.
    if (!IsColor() || IsEmpty() || !Usable(red) || !Usable(green) || !Usable(blue)) return 0;
    const Input in[3] = {Input(red, 0, dxR, dyR, angleR), Input(green, green->IsColor() ? 1 : 0, dxG, dyG, angleG),
                         Input(blue, blue->IsColor() ? 2 : 0, dxB, dyB, angleB)};
    bool write[3] = {true, true, true};
    // The mask counts only when its first entry is 0: {0, 1, 0} writes green alone, while {1, 0,
    // 0} still writes all three. Red therefore cannot be written without the others.
    if (planeMask && planeMask[0] == 0)
        for (int k = 0; k < 3; ++k) write[k] = planeMask[k] != 0;
    // Levels change for all three planes, including those the mask keeps from being written.
    for (int k = 0; k < 3; ++k) CImage::SetLevel(k, in[k].LevelMin(), in[k].LevelMax());
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    const float value = static_cast<float>(fill);
    ShowProgressInit(final, IDS_RGB, bottom - top);
    ForEachRow(top, bottom, [&](int y) {
        for (int k = 0; k < 3; ++k) {
            // A masked plane keeps its earlier samples.
            if (!write[k]) continue;
            float* out = GetRowAdr(y, k);
            for (int x = left; x < right; ++x) out[x] = in[k].Raw(x, y, value);
        }
    });
    ShowProgressEnd(nullptr);
    return 1;
}

int CImgCmyComposit::Do(const CVelImage* cyan, double dxC, double dyC, double angleC, const CVelImage* magenta,
                        double dxM, double dyM, double angleM, const CVelImage* yellow, double dxY, double dyY,
                        double angleY, const CRect* rect, int fill, int final)
{
    if (!IsColor() || IsEmpty() || !Usable(cyan) || !Usable(magenta) || !Usable(yellow)) return 0;
    const Input c(cyan, cyan->IsColor() ? 2 : 0, dxC, dyC, angleC);
    const Input m(magenta, 0, dxM, dyM, angleM);
    const Input ye(yellow, yellow->IsColor() ? 1 : 0, dxY, dyY, angleY);
    // An output level is the mean of the levels of the two frames added for that plane; the
    // subtracted frame has no part in it.
    CImage::SetLevel(0, (m.LevelMin() + ye.LevelMin()) / 2, (m.LevelMax() + ye.LevelMax()) / 2);
    CImage::SetLevel(1, (c.LevelMin() + ye.LevelMin()) / 2, (c.LevelMax() + ye.LevelMax()) / 2);
    CImage::SetLevel(2, (c.LevelMin() + m.LevelMin()) / 2, (c.LevelMax() + m.LevelMax()) / 2);
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    const float value = static_cast<float>(fill);
    ShowProgressInit(final, IDS_CMY, bottom - top);
    ForEachRow(top, bottom, [&](int y) {
        float* r = GetRowAdr(y, 0);
        float* g = GetRowAdr(y, 1);
        float* b = GetRowAdr(y, 2);
        for (int x = left; x < right; ++x) {
            // All three samples are fetched before any output, since each one enters all three
            // results. With c = 30, m = 50, y = 40 the pixel becomes red 60, green 20, blue 40.
            const float cv = c.Raw(x, y, value), mv = m.Raw(x, y, value), yv = ye.Raw(x, y, value);
            r[x] = mv + yv - cv;
            g[x] = cv + yv - mv;
            b[x] = cv + mv - yv;
        }
    });
    ShowProgressEnd(nullptr);
    return 1;
}

int CImgLrgbCmpst::DoLrgb(const CVelImage* luminance, double dxL, double dyL, double angleL, const CVelImage* colour,
                          double dxC, double dyC, double angleC, double colourScale, const CRect* rect,
                          int alignmentView, int final)
{
    if (!IsColor() || IsEmpty() || !Usable(luminance) || !Usable(colour)) return 0;
    // The luminance level must be set before minimum and range are read back below; otherwise the
    // results would be scaled with the levels this image had before.
    for (int k = 0; k < 3; ++k) CImage::SetLevel(k, luminance->GetLevelMin(0), luminance->GetLevelMax(0));
    double minimum[3], range[3];
    for (int k = 0; k < 3; ++k) {
        minimum[k] = GetLevelMin(k);
        range[k] = GetLevelRange(k);
    }
    const double sL = std::sin(angleL * imgop::kDegToRad), cL = std::cos(angleL * imgop::kDegToRad);
    const double sC = std::sin(angleC * imgop::kDegToRad), cC = std::cos(angleC * imgop::kDegToRad);
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    // The alignment view passes 0 for the final flag whatever the caller asked for.
    ShowProgressInit(final && !alignmentView, IDS_LRGB, bottom - top);
    ForEachRow(top, bottom, [&](int y) {
        float* out[3] = {GetRowAdr(y, 0), GetRowAdr(y, 1), GetRowAdr(y, 2)};
        CColor lum, col, mix;
        for (int x = left; x < right; ++x) {
            float l[3], c[3];
            luminance->GetPixelRgb256f(x, y, dxL, dyL, sL, cL, 1.0, l[0], l[1], l[2], 0.0f);
            colour->GetPixelRgb256f(x, y, dxC, dyC, sC, cC, colourScale, c[0], c[1], c[2], 0.0f);
            double value[3];
            if (alignmentView) {
                // The mean is taken in display units and brought to a fraction of 255: 100 and 200
                // give 150, or about 0.59 of the level range.
                for (int k = 0; k < 3; ++k) value[k] = (l[k] + c[k]) / 2.0 / 255.0;
            } else {
                // Negative samples become 0, but the upper bound lies far above 255, so bright
                // samples stay distinct: 510 becomes 2.0 instead of being cut to 1.0.
                auto unit = [](float v) { return std::clamp(static_cast<double>(v), 0.0, 5000.0) / 255.0; };
                lum.RgbToLab(unit(l[0]), unit(l[1]), unit(l[2]));
                col.RgbToLab(unit(c[0]), unit(c[1]), unit(c[2]));
                // Lightness comes from one converter and a, b from the other; the luminance
                // frame's own colour is dropped here.
                mix.LabToRgb(lum.GetL(), col.Geta(), col.Getb());
                value[0] = mix.GetR();
                value[1] = mix.GetG();
                value[2] = mix.GetB();
            }
            for (int k = 0; k < 3; ++k) out[k][x] = static_cast<float>(minimum[k] + range[k] * value[k]);
        }
    });
    ShowProgressEnd(nullptr);
    return 1;
}

// Skips the RGB to Lab step of DoLrgb, because the planes already hold L, a and b; the conversion
// back and the scaling to the level are the same.
int CImgLrgbCmpst::DoLab(const CVelImage* lPlane, double dxL, double dyL, double angleL, const CVelImage* abPlane,
                         double dxC, double dyC, double angleC, double colourScale, const CRect* rect, int final)
{
    // The colour input needs at least two planes, since a and b are both read from it.
    if (!IsColor() || IsEmpty() || !Usable(lPlane) || !Usable(abPlane) || abPlane->GetPlanes() < 2) return 0;
    // As in DoLrgb, the level is set first and then read back for the output scaling.
    for (int k = 0; k < 3; ++k) CImage::SetLevel(k, lPlane->GetLevelMin(0), lPlane->GetLevelMax(0));
    double minimum[3], range[3];
    for (int k = 0; k < 3; ++k) {
        minimum[k] = GetLevelMin(k);
        range[k] = GetLevelRange(k);
    }
    const double sL = std::sin(angleL * imgop::kDegToRad), cL = std::cos(angleL * imgop::kDegToRad);
    const double sC = std::sin(angleC * imgop::kDegToRad), cC = std::cos(angleC * imgop::kDegToRad);
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    ShowProgressInit(final, IDS_LRGB, bottom - top);
    ForEachRow(top, bottom, [&](int y) {
        float* out[3] = {GetRowAdr(y, 0), GetRowAdr(y, 1), GetRowAdr(y, 2)};
        CColor mix;
        for (int x = left; x < right; ++x) {
            // Uncovered positions get 0 for L, and likewise for a and b below, which is black in
            // Lab.
            const float l = lPlane->GetPixelL(x, y, dxL, dyL, sL, cL, 1.0, 0.0f);
            float a, b;
            abPlane->GetPixelAb(x, y, dxC, dyC, sC, cC, colourScale, a, b, 0.0f);
            mix.LabToRgb(l, a, b);
            const double value[3] = {mix.GetR(), mix.GetG(), mix.GetB()};
            for (int k = 0; k < 3; ++k) out[k][x] = static_cast<float>(minimum[k] + range[k] * value[k]);
        }
    });
    ShowProgressEnd(nullptr);
    return 1;
}
