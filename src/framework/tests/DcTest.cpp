/*
 * Checks the device context pixel by pixel against GDI's drawing rules: which edges are exclusive,
 * what the clip region lets through, how raster operations combine and which object a selection
 * returns. Most tests build a Canvas, draw through its dc and read the result back with At or
 * Marked. The expected values are exact except for centred text, whose position is allowed to be
 * one pixel off.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "Dc.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
// Differs from both the default black pen and a white brush, so as a background it shows outline,
// fill and untouched pixels apart.
constexpr COLORREF kGrey = RGB(128, 128, 128);

// A memory DC over a white RGB32 surface.
struct Canvas {
    // Declared before dc so that it is destroyed after it: the DC is given this image's address
    // and draws straight into it.
    QImage image;
    CDC dc;
    explicit Canvas(int w = 16, int h = 16, COLORREF fill = kWhite) : image(w, h, QImage::Format_RGB32)
    {
        // COLORREF keeps red in its low byte, unlike a QRgb value, so the colour is passed channel
        // by channel.
        image.fill(QColor(GetRValue(fill), GetGValue(fill), GetBValue(fill)));
        dc.CreateCompatibleDC(nullptr);
        dc.AttachImage(&image);
    }
    COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }
    // The pixels of row y from x0 to x1 (exclusive) that are not background.
    std::vector<int> Marked(int y, int x0, int x1, COLORREF background = kWhite) const
    {
        // Filled in ascending x, so callers can compare it with a literal list; a gap in a line
        // shows up as a missing number.
        std::vector<int> out;
        for (int x = x0; x < x1; ++x)
            if (At(x, y) != background) out.push_back(x);
        return out;
    }
};

TEST(DcLines, LeaveTheirLastPixelUnset)
{
    struct Case { CPoint from, to; std::vector<CPoint> set, unset; };
    // The excluded pixel depends on the direction: 1 to 5 paints x 1 to 4, while 5 to 1 paints x 5
    // to 2.
    const Case cases[] = {
        {{1, 1}, {5, 1}, {{1, 1}, {4, 1}}, {{5, 1}, {0, 1}}},
        {{5, 1}, {1, 1}, {{5, 1}, {2, 1}}, {{1, 1}}},
        {{2, 2}, {2, 6}, {{2, 2}, {2, 5}}, {{2, 6}}},
        {{1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}}, {{4, 4}}},
    };
    for (const auto& c : cases) {
        Canvas canvas;
        canvas.dc.MoveTo(c.from);
        canvas.dc.LineTo(c.to);
        for (const CPoint& p : c.set) EXPECT_EQ(canvas.At(p.x, p.y), kBlack) << p.x << "," << p.y;
        for (const CPoint& p : c.unset) EXPECT_EQ(canvas.At(p.x, p.y), kWhite) << p.x << "," << p.y;
        // The position moves to the end point even though that pixel is unset, so a following
        // LineTo starts by painting it and joined lines have no holes.
        EXPECT_EQ(canvas.dc.GetCurrentPosition(), c.to);
    }
}

TEST(DcLines, DottedPenFillsGapsOnlyWhenOpaque)
{
    CPen dotted(PS_DOT, 1, kBlack);
    for (int mode : {OPAQUE, TRANSPARENT}) {
        Canvas canvas;
        canvas.dc.SelectObject(&dotted);
        canvas.dc.SetBkColor(kRed);
        canvas.dc.SetBkMode(mode);
        canvas.dc.MoveTo(0, 0);
        canvas.dc.LineTo(12, 0);
        const COLORREF gap = mode == OPAQUE ? kRed : kWhite;
        // Three pixels on and three off, starting with the pen down at the first pixel. Twelve
        // pixels cover two full periods.
        const COLORREF expected[12] = {kBlack, kBlack, kBlack, gap, gap, gap, kBlack, kBlack, kBlack, gap, gap, gap};
        for (int x = 0; x < 12; ++x) EXPECT_EQ(canvas.At(x, 0), expected[x]) << "x " << x << " mode " << mode;
        EXPECT_EQ(canvas.At(12, 0), kWhite);
    }
}

TEST(DcShapes, RectangleCoversLeftToRightMinusOne)
{
    Canvas canvas(10, 10, kGrey);
    CBrush white(kWhite);
    canvas.dc.SelectObject(&white);
    // Right and bottom are exclusive: the outline spans columns 2 to 5 and rows 2 to 4.
    canvas.dc.Rectangle(2, 2, 6, 5);
    EXPECT_EQ(canvas.Marked(2, 0, 10, kGrey), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(canvas.At(2, 4), kBlack);
    EXPECT_EQ(canvas.At(5, 4), kBlack);
    EXPECT_EQ(canvas.At(3, 3), kWhite);  // inside: the brush
    EXPECT_EQ(canvas.At(6, 3), kGrey);
    EXPECT_EQ(canvas.At(3, 5), kGrey);

    // Without a pen GDI fills one pixel less on the right and at the bottom.
    Canvas bare(10, 10, kGrey);
    CBrush black(kBlack);
    bare.dc.SelectStockObject(NULL_PEN);
    bare.dc.SelectObject(&black);
    // The same call now fills only columns 2 to 4 and rows 2 to 3.
    bare.dc.Rectangle(2, 2, 6, 5);
    EXPECT_EQ(bare.Marked(2, 0, 10, kGrey), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(bare.At(2, 3), kBlack);
    EXPECT_EQ(bare.At(2, 4), kGrey);
}

TEST(DcShapes, EllipseStaysInsideItsRectangle)
{
    Canvas canvas(12, 12, kGrey);
    canvas.dc.SelectStockObject(BLACK_BRUSH);
    // Covers pixels 2 to 8 both ways, seven across with the centre at 5, so the extremes to test
    // lie on row 5 and column 5.
    canvas.dc.Ellipse(2, 2, 9, 9);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            if (x < 2 || x > 8 || y < 2 || y > 8) {
                EXPECT_EQ(canvas.At(x, y), kGrey) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(canvas.At(2, 5), kBlack);  // left edge reached
    EXPECT_EQ(canvas.At(8, 5), kBlack);  // right edge is right - 1
    EXPECT_EQ(canvas.At(5, 8), kBlack);
    EXPECT_EQ(canvas.At(5, 5), kBlack);
}

TEST(DcShapes, Draw3dRectEdgesAndCorners)
{
    Canvas canvas(10, 10, kGrey);
    constexpr COLORREF light = RGB(255, 255, 255), dark = RGB(0, 0, 0);
    // The last two numbers are width and height, not right and bottom: columns 1 to 5 and rows 1
    // to 4. The light edges stop one pixel short, at x 4 and y 3.
    canvas.dc.Draw3dRect(1, 1, 5, 4, light, dark);
    EXPECT_EQ(canvas.At(1, 1), light);
    EXPECT_EQ(canvas.At(4, 1), light);
    EXPECT_EQ(canvas.At(5, 1), dark);  // top-right corner belongs to the right edge
    EXPECT_EQ(canvas.At(1, 3), light);
    EXPECT_EQ(canvas.At(1, 4), dark);  // bottom-left corner belongs to the bottom edge
    EXPECT_EQ(canvas.At(5, 4), dark);
    EXPECT_EQ(canvas.At(3, 2), kGrey);
    EXPECT_EQ(canvas.At(6, 2), kGrey);
    EXPECT_EQ(canvas.dc.GetBkColor(), dark);  // the fills leave the background colour set
}

TEST(DcClip, ExcludeIntersectAndRestore)
{
    Canvas canvas(10, 10, kWhite);
    const int level = canvas.dc.SaveDC();
    // Cutting a hole leaves an area that is no longer a single rectangle, hence COMPLEXREGION.
    EXPECT_EQ(canvas.dc.ExcludeClipRect(2, 2, 4, 4), COMPLEXREGION);
    canvas.dc.IntersectClipRect(0, 0, 6, 10);
    // Filling the whole surface makes the clip visible: only pixels inside it turn black.
    canvas.dc.FillSolidRect(0, 0, 10, 10, kBlack);
    EXPECT_EQ(canvas.At(1, 1), kBlack);
    EXPECT_EQ(canvas.At(2, 2), kWhite);
    EXPECT_EQ(canvas.At(3, 3), kWhite);
    EXPECT_EQ(canvas.At(4, 3), kBlack);
    EXPECT_EQ(canvas.At(6, 3), kWhite);
    CRect box;
    canvas.dc.GetClipBox(&box);
    // The clip box is the bounding rectangle of the region, so the hole at 2 to 3 does not show in
    // it.
    EXPECT_EQ(box, CRect(0, 0, 6, 10));

    ASSERT_TRUE(canvas.dc.RestoreDC(level));
    canvas.dc.FillSolidRect(0, 0, 10, 10, kRed);
    EXPECT_EQ(canvas.At(3, 3), kRed);
    EXPECT_EQ(canvas.At(9, 9), kRed);
    // The first restore already removed this saved level, so it cannot be restored again.
    EXPECT_FALSE(canvas.dc.RestoreDC(level));
}

TEST(DcModes, XorAndFocusRectDrawnTwiceRestore)
{
    Canvas canvas(12, 12, RGB(10, 200, 30));
    // A deep copy, so later drawing cannot change the snapshot.
    const QImage before = canvas.image.copy();
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    canvas.dc.SelectObject(&pen);
    canvas.dc.SetROP2(R2_XORPEN);
    CRect r(1, 1, 9, 8);
    // XOR with the same value twice gives back the original, even where the line crosses the focus
    // rectangle, since each pass repeats the same operations.
    for (int pass = 0; pass < 2; ++pass) {
        canvas.dc.MoveTo(0, 5);
        canvas.dc.LineTo(11, 5);
        canvas.dc.DrawFocusRect(&r);
        if (pass == 0) {
            EXPECT_NE(canvas.image, before);
            // The white pen inverts every channel: 10 becomes 245, 200 becomes 55 and 30 becomes
            // 225. Row 5 at x 3 lies inside the focus rectangle's outline, so only the line
            // touches it.
            EXPECT_EQ(canvas.At(3, 5), RGB(245, 55, 225));
        }
    }
    EXPECT_EQ(canvas.image.convertToFormat(QImage::Format_RGB32), before);
}

TEST(DcText, CentredByBoundingBox)
{
    Canvas canvas(200, 60, kWhite);
    const CString text = "Mag 12.3";
    const CSize extent = canvas.dc.GetTextExtent(text);
    TEXTMETRIC tm{};
    ASSERT_TRUE(canvas.dc.GetTextMetrics(&tm));
    EXPECT_GT(extent.cx, 0);
    EXPECT_EQ(extent.cy, tm.tmHeight);

    // DT_CALCRECT draws nothing; it keeps the top-left corner and moves right and bottom to fit
    // the text.
    CRect calc(10, 10, 10, 10);
    EXPECT_EQ(canvas.dc.DrawText(text, &calc, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
    EXPECT_EQ(calc, CRect(10, 10, 10 + extent.cx, 10 + tm.tmHeight));

    // The opaque background marks the text's box: centred within one pixel.
    canvas.dc.SetBkMode(OPAQUE);
    canvas.dc.SetBkColor(kRed);
    CRect box(20, 5, 180, 55);
    canvas.dc.DrawText(text, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Starting from the opposite extremes lets the first red pixel set all four bounds. If none is
    // found, right stays below left and the assertion stops the test.
    int left = 200, right = -1, top = 60, bottom = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (canvas.At(x, y) == kRed) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left);
    // The box's right edge is exclusive, so its last column is 179; both margins are counted from
    // pixels inside the box.
    EXPECT_NEAR(left - box.left, box.right - 1 - right, 1);
    EXPECT_NEAR(top - box.top, box.bottom - 1 - bottom, 1);
    EXPECT_NEAR(right - left + 1, extent.cx, 1);

    // "&" marks a mnemonic unless DT_NOPREFIX.
    CRect a(0, 0, 0, 0), b(0, 0, 0, 0);
    // With prefix handling the doubled ampersand is drawn as one; with DT_NOPREFIX both appear, so
    // that text is wider.
    canvas.dc.DrawText("&&File", &a, DT_SINGLELINE | DT_CALCRECT);
    canvas.dc.DrawText("&&File", &b, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_LT(a.Width(), b.Width());
}

TEST(DcCopy, BitBltAndNearestStretch)
{
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 2, 2));
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    // The new memory DC holds no bitmap yet, so there is no previous one to return. SetPixel needs
    // this selection to have a surface to write on.
    EXPECT_EQ(memory.SelectObject(&bitmap), nullptr);
    memory.SetPixel(0, 0, kRed);
    memory.SetPixel(1, 0, kWhite);
    memory.SetPixel(0, 1, kGrey);
    memory.SetPixel(1, 1, kBlack);

    Canvas canvas(8, 8, RGB(0, 0, 255));
    ASSERT_TRUE(canvas.dc.BitBlt(3, 3, 2, 2, &memory, 0, 0, SRCCOPY));
    EXPECT_EQ(canvas.At(3, 3), kRed);
    EXPECT_EQ(canvas.At(4, 4), kBlack);
    EXPECT_EQ(canvas.At(5, 5), RGB(0, 0, 255));

    // This mode drops or repeats pixels without blending, so doubling 2 x 2 to 4 x 4 yields exact
    // 2 x 2 blocks that can be compared by colour.
    canvas.dc.SetStretchBltMode(COLORONCOLOR);
    ASSERT_TRUE(canvas.dc.StretchBlt(0, 0, 4, 4, &memory, 0, 0, 2, 2, SRCCOPY));
    const COLORREF expected[4][4] = {{kRed, kRed, kWhite, kWhite},
                                     {kRed, kRed, kWhite, kWhite},
                                     {kGrey, kGrey, kBlack, kBlack},
                                     {kGrey, kGrey, kBlack, kBlack}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.At(x, y), expected[y][x]) << x << "," << y;

    // Nothing to copy from a DC that has no surface.
    CDC empty;
    empty.CreateCompatibleDC(nullptr);
    EXPECT_FALSE(canvas.dc.BitBlt(0, 0, 2, 2, &empty, 0, 0, SRCCOPY));
}

TEST(DcCopy, StretchDIBitsCountsSourceRowsFromTheBottom)
{
    // 2 x 3, 24 bits, bottom-up: stored rows are image rows 2, 1, 0.
#pragma pack(push, 1)
    struct {
        BITMAPINFOHEADER h;
        // Rows are padded to a multiple of four bytes: 2 pixels of 3 bytes make 6, stored as 8.
        // Three rows give the 24 bytes named in the header.
        BYTE rows[3][8];
    } dib{};
#pragma pack(pop)
    // A positive height of 3 marks the bitmap as bottom-up.
    dib.h = BITMAPINFOHEADER{40, 2, 3, 1, 24, BI_RGB, 24, 0, 0, 0, 0};
    // 24-bit pixels are stored blue, green, red, the reverse of the order of RGB()'s arguments.
    const BYTE blue[3] = {255, 0, 0}, green[3] = {0, 255, 0}, red[3] = {0, 0, 255};
    const BYTE* rowColour[3] = {red, green, blue};  // stored row 0 = bottom image row = red
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 2; ++x) std::memcpy(&dib.rows[r][3 * x], rowColour[r], 3);
    Canvas canvas(4, 4, kWhite);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(&dib.h);
    // Returns the number of rows copied. Stored row 2, the blue one, lands at the top.
    EXPECT_EQ(canvas.dc.StretchDIBits(0, 0, 2, 3, 0, 0, 2, 3, dib.rows, info, DIB_RGB_COLORS, SRCCOPY), 3);
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(1, 1), RGB(0, 255, 0));
    EXPECT_EQ(canvas.At(0, 2), RGB(255, 0, 0));
    // The bottom row alone: ySrc 0, one line.
    Canvas one(4, 4, kWhite);
    // Source row 0 is the bottom image row, so the result is red; counting from the top would give
    // blue.
    EXPECT_EQ(one.dc.StretchDIBits(0, 0, 2, 1, 0, 0, 2, 1, dib.rows, info, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(one.At(0, 0), RGB(255, 0, 0));
}

TEST(DcSelection, ReturnsPreviousObjectsAndStockFonts)
{
    Canvas canvas;
    CPen red(PS_SOLID, 1, kRed);
    CPen* old = canvas.dc.SelectObject(&red);
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    CGdiObject* previous = canvas.dc.SelectStockObject(NULL_BRUSH);
    EXPECT_EQ(previous, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(canvas.dc.SelectObject(previous), GetStockObject(NULL_BRUSH));

    CFont font;
    // The size is in tenths of a point, so 200 asks for 20 points.
    font.CreatePointFont(200, "Sans");
    CFont* oldFont = canvas.dc.SelectObject(&font);
    CGdiObject* slot = canvas.dc.SelectStockObject(DEFAULT_GUI_FONT);
    ASSERT_NE(slot, nullptr);
    // For a font, the returned object carries the previous one in m_pFont. Passing that object
    // back to SelectObject must select the font it carries.
    EXPECT_EQ(slot->m_pFont, &font);
    canvas.dc.SelectObject(slot);
    EXPECT_EQ(canvas.dc.GetCurrentFont(), &font);
    canvas.dc.SelectObject(oldFont);
}

}  // namespace
