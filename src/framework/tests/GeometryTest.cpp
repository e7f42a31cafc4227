/*
 * Runs tables of cases through the rectangle type, its conversions to and from Qt rectangles and
 * colours, and MulDiv. Each table is a local array of inputs and expected results walked by one
 * loop, so a new case is normally one more row. Rectangles are compared through SameRect, which
 * prints both sets of edges when they differ. The expected values rest on half-open rectangles:
 * left and top belong to the rectangle, right and bottom do not, so the width is right minus left.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QRect>
#include <climits>

#include "Geometry.h"

namespace {
::testing::AssertionResult SameRect(const CRect& a, const CRect& b)
{
    if (a == b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.left << "," << a.top << "," << a.right << "," << a.bottom
                                         << ") != (" << b.left << "," << b.top << "," << b.right << ","
                                         << b.bottom << ")";
}
}  // namespace

TEST(CRect, NormalizeAndEmptiness)
{
    struct Case { CRect in, normal; BOOL empty; };
    const Case cases[] = {
        {{0, 0, 10, 5}, {0, 0, 10, 5}, FALSE},
        {{10, 5, 0, 0}, {0, 0, 10, 5}, TRUE},   // inverted: empty until normalised
        {{10, 0, 0, 5}, {0, 0, 10, 5}, TRUE},
        {{3, 3, 3, 9}, {3, 3, 3, 9}, TRUE},     // zero width
        {{0, 0, 0, 0}, {0, 0, 0, 0}, TRUE},
    };
    for (const auto& c : cases) {
        CRect r = c.in;
        // Emptiness has to be asked before normalising: {10, 5, 0, 0} is empty as given, but
        // becomes {0, 0, 10, 5}, which is not.
        EXPECT_EQ(r.IsRectEmpty(), c.empty);
        r.NormalizeRect();
        EXPECT_TRUE(SameRect(r, c.normal));
    }
    // Null is stricter than empty: {0, 0, 0, 1} has no width and yet is not null, since one edge
    // differs from zero.
    EXPECT_TRUE(CRect().IsRectNull());
    EXPECT_FALSE(CRect(0, 0, 0, 1).IsRectNull());
}

TEST(CRect, IntersectAndUnion)
{
    // `meets` and `any` are the return values of the two calls, `inter` and `uni` the rectangles
    // they write; `{}` stands for all zeros.
    struct Case { CRect a, b; BOOL meets; CRect inter; BOOL any; CRect uni; };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, TRUE, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {}, TRUE, {0, 0, 20, 10}},     // touching edges: exclusive
        {{0, 0, 10, 10}, {2, 2, 4, 4}, TRUE, {2, 2, 4, 4}, TRUE, {0, 0, 10, 10}},
        {{0, 0, 10, 10}, {20, 20, 30, 30}, FALSE, {}, TRUE, {0, 0, 30, 30}},
        {{0, 0, 10, 10}, {5, 5, 5, 20}, FALSE, {}, TRUE, {0, 0, 10, 10}},       // empty b ignored by union
        {{10, 10, 0, 0}, {2, 2, 4, 4}, FALSE, {}, TRUE, {2, 2, 4, 4}},          // inverted a
        {{0, 0, 0, 0}, {7, 7, 7, 7}, FALSE, {}, FALSE, {}},
        {{-10, -10, -2, -2}, {-5, -20, 5, -4}, TRUE, {-5, -10, -2, -4}, TRUE, {-10, -20, 5, -2}},
    };
    for (const auto& c : cases) {
        CRect i(1, 2, 3, 4), u(1, 2, 3, 4);  // results overwrite whatever was there
        EXPECT_EQ(i.IntersectRect(&c.a, &c.b), c.meets);
        EXPECT_TRUE(SameRect(i, c.inter));
        EXPECT_TRUE(SameRect(c.a & c.b, c.inter));
        EXPECT_EQ(u.UnionRect(&c.a, &c.b), c.any);
        EXPECT_TRUE(SameRect(u, c.uni));
        EXPECT_TRUE(SameRect(c.a | c.b, c.uni));
    }
    // Clearing the result before reading the inputs would empty `self` here and give zeros instead
    // of {5, 5, 10, 10}.
    CRect self(0, 0, 10, 10);
    self.IntersectRect(&self, CRect(5, 5, 20, 20));  // the result may be an input
    EXPECT_TRUE(SameRect(self, {5, 5, 10, 10}));
}

TEST(CRect, PointInsideIsRightAndBottomExclusive)
{
    struct Case { CRect r; CPoint p; BOOL in; };
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 0}, TRUE},   {{0, 0, 10, 10}, {9, 9}, TRUE},   {{0, 0, 10, 10}, {10, 5}, FALSE},
        {{0, 0, 10, 10}, {5, 10}, FALSE}, {{0, 0, 10, 10}, {-1, 5}, FALSE}, {{10, 10, 0, 0}, {5, 5}, FALSE},
        {{3, 3, 3, 3}, {3, 3}, FALSE},
    };
    // In the inverted {10, 10, 0, 0} no point can lie inside, as x would have to be at least 10
    // and below 0.
    for (const auto& c : cases) EXPECT_EQ(c.r.PtInRect(c.p), c.in) << c.p.x << "," << c.p.y;
}

TEST(CRect, QtRoundTripKeepsExclusiveEdges)
{
    // The empty {5, 5, 5, 5} is a hard case: Qt reports its right() as 4, and the way back must
    // still give 5.
    const CRect rects[] = {{0, 0, 10, 5}, {-3, -4, 7, 6}, {5, 5, 5, 5}, {100, 50, 101, 51}};
    for (const auto& r : rects) {
        const QRect q = AfxToQRect(r);
        EXPECT_EQ(q.x(), r.left);
        EXPECT_EQ(q.width(), r.Width());
        EXPECT_EQ(q.height(), r.Height());
        EXPECT_TRUE(SameRect(AfxFromQRect(q), r));
    }
    EXPECT_EQ(AfxToQRect(CRect(0, 0, 10, 5)).right(), 9);  // Qt's right is the last pixel
    // Three different channel values make a swap of red and blue show.
    EXPECT_EQ(AfxFromQColor(AfxToQColor(RGB(1, 2, 3))), RGB(1, 2, 3));
    EXPECT_EQ(AfxToQColor(RGB(255, 0, 16)), QColor(255, 0, 16));
}

TEST(MulDiv, RoundsHalfAwayFromZero)
{
    // The result is the nearest integer to n * num / den. Failure is reported as -1, which is also
    // a valid result: {-1, 1, 2} gives -0.5, rounded to -1, and {5, 7, 0} gives -1 for its zero
    // divisor, so a caller cannot tell them apart by the value.
    struct Case { int n, num, den, result; };
    const Case cases[] = {
        {10, 3, 4, 8},        // 7.5
        {-10, 3, 4, -8},      // -7.5
        {10, -3, 4, -8},
        {10, 3, -4, -8},
        {-10, -3, -4, -8},
        {-10, 3, -4, 8},
        {7, 1, 3, 2},         // 2.33
        {8, 1, 3, 3},         // 2.67
        {-8, 1, 3, -3},
        {1, 1, 2, 1},
        {-1, 1, 2, -1},
        {0, 5, 7, 0},
        {5, 7, 0, -1},        // zero divisor
        {0, 0, 0, -1},
        {65536, 32768, 2, 1 << 30},                      // the product needs 64 bits
        {65536, 65536, 2, -1},                           // 2^31 overflows
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MAX, 2, 1, -1},                             // overflow
        {INT_MIN + 1, 1, 1, INT_MIN + 1},
        {INT_MIN, 1, 1, -1},                             // -2^31 counts as overflow, as it always has
        {INT_MIN, -1, 1, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.result) << c.n << "*" << c.num << "/" << c.den;
}
