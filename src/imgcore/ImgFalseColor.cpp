/*
 * Colours an image by running each source sample through a palette. The low and high limits
 * stretch the sample to a palette position of 0 to 255, a colour source being reduced to one
 * brightness first, and GetFalseColor turns the position into red, green and blue. These are then
 * scaled into the destination planes' display levels. Three palettes are interpolated between a
 * few evenly spaced nodes, three more come from 256-entry tables.
 */
#include "ImgFalseColor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ImgOpSupport.h"

namespace {

constexpr UINT IDS_FALSE_COLOR = 6117;

using Rgb = std::array<float, 3>;

const Rgb kRainbow1[5] = {{0, 0, 255}, {0, 255, 255}, {0, 255, 0}, {255, 255, 0}, {255, 0, 0}};
const Rgb kRainbow2[7] = {{0, 0, 0},   {0, 0, 255}, {0, 255, 255},  {0, 255, 0},
                          {255, 255, 0}, {255, 0, 0}, {255, 255, 255}};
const Rgb kBlueWhite[5] = {{0, 0, 0}, {0, 0, 128}, {0, 0, 255}, {128, 128, 255}, {255, 255, 255}};

// Knots of the two ramp palettes at entries 0, 32, ..., 224 and 255; the entries between are linear.
const Rgb kCyanKnots[9] = {{0, 0, 0},       {0, 23, 33},     {0, 59, 78},      {0, 100, 124},  {21, 143, 168},
                           {74, 182, 199},  {140, 213, 224}, {201, 236, 241},  {246, 252, 252}};
const Rgb kRedKnots[9] = {{0, 0, 0},       {44, 0, 0},      {104, 1, 0},      {163, 13, 0},   {202, 46, 23},
                          {225, 103, 76},  {239, 162, 143}, {248, 215, 205},  {253, 249, 248}};

using Table = std::array<Rgb, 256>;

// Interpolates between knots and rounds to whole values. The last stretch is 31 entries long
// instead of 32, so that entry 255 hits the final knot exactly. Entry 48 lies halfway between
// knots 1 and 2: for the cyan ramp, blue is (33 + 78) / 2 = 55.5, rounded to 56.
Table RampTable(const Rgb (&knots)[9])
{
    Table table{};
    for (int i = 0; i < 256; ++i) {
        const int k = std::min(i / 32, 7);
        const int from = k * 32;
        const int to = k == 7 ? 255 : from + 32;
        const double f = static_cast<double>(i - from) / (to - from);
        for (int c = 0; c < 3; ++c)
            table[i][c] = static_cast<float>(std::round((1.0 - f) * knots[k][c] + f * knots[k + 1][c]));
    }
    return table;
}

// Red, green and blue rise one after the other, each over 85 entries: entry 100 gives 255, 300 -
// 255 = 45 and 0.
Table BlackBodyTable()
{
    Table table{};
    for (int i = 0; i < 256; ++i)
        table[i] = {static_cast<float>(std::min(3 * i, 255)), static_cast<float>(std::clamp(3 * i - 255, 0, 255)),
                    static_cast<float>(std::clamp(3 * i - 510, 0, 255))};
    return table;
}

const Table& PaletteTable(int palette)
{
    // The three tables are built together on the first call and kept for the rest of the run.
    static const Table cyan = RampTable(kCyanKnots);
    static const Table red = RampTable(kRedKnots);
    static const Table blackBody = BlackBodyTable();
    return palette == 3 ? cyan : palette == 4 ? red : blackBody;
}

void NodeColour(const Rgb* nodes, int count, double spacing, double v, float& r, float& g, float& b)
{
    const int i = static_cast<int>(v / spacing);
    // At the top of the range there is no next node to blend with, so the last one is returned.
    // Below that, v = 100 with spacing 63.75 gives i = 1 and f = 0.569; in the first rainbow blue
    // then falls from 255 to 110.
    if (i >= count - 1) {
        r = nodes[count - 1][0];
        g = nodes[count - 1][1];
        b = nodes[count - 1][2];
        return;
    }
    const double f = (v - i * spacing) / spacing;
    r = static_cast<float>((1.0 - f) * nodes[i][0] + f * nodes[i + 1][0]);
    g = static_cast<float>((1.0 - f) * nodes[i][1] + f * nodes[i + 1][1]);
    b = static_cast<float>((1.0 - f) * nodes[i][2] + f * nodes[i + 1][2]);
}

}  // namespace

void CImgFalseColor::GetFalseColor(double value, int palette, int cycles, float& red, float& green, float& blue)
{
    // A value that is not a number would pass through the clamp and then make the integer
    // conversions undefined, so it becomes 0.
    double v = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 255.0);
    // The position wraps at 256: with 2 cycles, 200 becomes 400 and then 144. The remainder can
    // lie between 255 and 256, hence the second clamp.
    if (cycles > 0) v = std::clamp(std::fmod(cycles * v, 256.0), 0.0, 255.0);
    switch (palette) {
    case 0:
        NodeColour(kRainbow1, 5, 63.75, v, red, green, blue);
        return;
    case 1:
        NodeColour(kRainbow2, 7, 42.5, v, red, green, blue);
        return;
    case 2:
        NodeColour(kBlueWhite, 5, 63.75, v, red, green, blue);
        return;
    case 3:
    case 4:
    case 5: {
        const Table& table = PaletteTable(palette);
        const int i = static_cast<int>(v);
        // Entry 255 has no successor, so it is returned without interpolation.
        if (i >= 255) {
            red = table[255][0];
            green = table[255][1];
            blue = table[255][2];
            return;
        }
        const double f = v - i;
        red = static_cast<float>((1.0 - f) * table[i][0] + f * table[i + 1][0]);
        green = static_cast<float>((1.0 - f) * table[i][1] + f * table[i + 1][1]);
        blue = static_cast<float>((1.0 - f) * table[i][2] + f * table[i + 1][2]);
        return;
    }
    default:
        red = green = blue = static_cast<float>(v);
        return;
    }
}

int CImgFalseColor::Do(double low, double high, int palette, int cycles, const CVelImage* source, const CRect* rect,
                       int final)
{
    if (!IsColor() || !source || source->IsEmpty() || IsEmpty()) return 0;
    const double m0 = source->GetLevelMin(0);
    const double r0 = source->GetLevelRange(0);
    // Levels 0 to 1000 with low 200 and high 600 give lowUnits = 51 and span = 102; a sample of
    // 400 is 102 units and lands at (102 - 51) / 102 * 255 = 127.5. A high below low gives a
    // negative span, which runs the palette backwards.
    const double lowUnits = (low - m0) / r0 * 255.0;
    const double span = (high - m0) / r0 * 255.0 - lowUnits;
    // A span of nothing has no palette position to give.
    if (!(span != 0.0) || !std::isfinite(span)) return 0;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    imgop::ClipToSource(*source, left, top, right, bottom);
    const bool colourSource = source->IsColor() != 0;
    double sMin[3], sRange[3], dMin[3], dRange[3];
    for (int k = 0; k < 3; ++k) {
        sMin[k] = source->GetLevelMin(colourSource ? k : 0);
        sRange[k] = source->GetLevelRange(colourSource ? k : 0);
        dMin[k] = GetLevelMin(k);
        dRange[k] = GetLevelRange(k);
    }
    ShowProgressInit(final, IDS_FALSE_COLOR, bottom - top);
    ForEachRow(top, bottom, [&](int y) {
        const float* in[3];
        for (int k = 0; k < 3; ++k) in[k] = source->GetRowAdr(y, colourSource ? k : 0);
        float* out[3];
        for (int k = 0; k < 3; ++k) out[k] = GetRowAdr(y, k);
        for (int x = left; x < right; ++x) {
            double v;
            if (colourSource) {
                double c[3];
                // Every channel is normalised by its own levels but stretched by the same limits.
                // The brightness weights add up to 1, so a neutral colour keeps its position.
                for (int k = 0; k < 3; ++k) c[k] = ((in[k][x] - sMin[k]) / sRange[k] * 255.0 - lowUnits) / span * 255.0;
                v = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
            } else {
                v = ((in[0][x] - sMin[0]) / sRange[0] * 255.0 - lowUnits) / span * 255.0;
            }
            float rgb[3];
            // The position may lie outside 0 to 255 here; GetFalseColor clamps it, so without
            // cycles samples beyond the limits take the palette's end colours.
            GetFalseColor(v, palette, cycles, rgb[0], rgb[1], rgb[2]);
            for (int k = 0; k < 3; ++k) out[k][x] = static_cast<float>(rgb[k] * dRange[k] / 255.0 + dMin[k]);
        }
    });
    ShowProgressEnd(nullptr);
    return 1;
}
