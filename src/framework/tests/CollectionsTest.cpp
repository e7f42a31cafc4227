/*
 * Checks that the MFC-style arrays keep order, fill gaps, accept their own elements as arguments
 * and stop the program on a bad index. Most checks copy an array into a vector and compare the
 * whole content, so a misplaced element shows up wherever it is.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Collections.h"
#include "Geometry.h"

namespace {

// Values are narrowed to int, so this suits arrays with small numbers, and the element type must
// convert to int.
template <typename A>
std::vector<int> Items(const A& a)
{
    std::vector<int> out;
    for (INT_PTR i = 0; i < a.GetSize(); ++i) out.push_back(static_cast<int>(a[i]));
    return out;
}

}  // namespace

TEST(CArray, AddInsertRemoveKeepOrder)
{
    CArray<int, int> a;
    EXPECT_TRUE(a.IsEmpty());
    // The upper bound is the size minus one, hence -1 for an empty array.
    EXPECT_EQ(a.GetUpperBound(), -1);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.Add(1), 0);
    EXPECT_EQ(a.Add(2), 1);
    EXPECT_EQ(a.Add(5), 2);
    a.InsertAt(2, 9, 2);  // 1 2 9 9 5
    a.InsertAt(0, 0);     // 0 1 2 9 9 5
    EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 2, 9, 9, 5}));
    a.RemoveAt(3, 2);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 2, 5}));
    // From {0, 1, 2, 5} this leaves {1, 2, 5}. SetAt then gives {1, 2, 7}, and adding 10 to the
    // first element gives {11, 2, 7}.
    a.RemoveAt(0);
    a.SetAt(2, 7);
    a.ElementAt(0) += 10;
    EXPECT_EQ(Items(a), (std::vector<int>{11, 2, 7}));
    EXPECT_EQ(a.GetCount(), 3);
    EXPECT_EQ(a.GetUpperBound(), 2);
    EXPECT_EQ(a.GetData()[1], 2);

    CArray<int, int> b;
    b.Add(100);
    // Append returns the index of the first element it added, which is 1 because b held one
    // element.
    EXPECT_EQ(b.Append(a), 1);
    EXPECT_EQ(Items(b), (std::vector<int>{100, 11, 2, 7}));
    a.InsertAt(1, &b);
    EXPECT_EQ(Items(a), (std::vector<int>{11, 100, 11, 2, 7, 2, 7}));
    b.Copy(a);
    EXPECT_EQ(Items(b), Items(a));
    b.RemoveAll();
    EXPECT_TRUE(b.IsEmpty());
    a.RemoveAt(0, 0);  // an empty range is allowed
    EXPECT_EQ(a.GetSize(), 7);
}

TEST(CArray, GrowingFillsWithZero)
{
    CDWordArray a;
    a.SetSize(3, 16);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 0, 0}));
    // Index 5 lies past the size of 3, so the array grows to 6 and the skipped indexes 3 and 4
    // read zero.
    a.SetAtGrow(5, 4);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 0, 0, 0, 0, 4}));
    a.SetAtGrow(1, 8);
    a.SetSize(2);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 8}));
    a.InsertAt(4, 3);  // past the end: grows first
    EXPECT_EQ(Items(a), (std::vector<int>{0, 8, 0, 0, 3}));

    CArray<CPoint, CPoint> points;
    points.SetSize(2);
    EXPECT_EQ(points[1], CPoint(0, 0));
}

TEST(CArray, ElementsOfTheSameArrayAreSafeArguments)
{
    // each of these may reallocate while the argument still refers into the array
    CArray<CString, const CString&> a;
    a.Add("first");
    for (int i = 0; i < 20; ++i) a.Add(a[0]);
    a.SetAtGrow(100, a[0]);
    // The array had 21 elements and SetAtGrow made it 101. Three more in front make 104, so the
    // old index 100 is now 103, and the empty strings from 21 to 99 now lie at 24 to 102, around
    // index 50.
    a.InsertAt(0, a[100], 3);
    EXPECT_EQ(a[0], "first");
    EXPECT_EQ(a[103], "first");
    EXPECT_EQ(a[50], "");
    const INT_PTR n = a.GetSize();
    EXPECT_EQ(a.Append(a), n);
    EXPECT_EQ(a.GetSize(), 2 * n);
    EXPECT_EQ(a[n], "first");
    // With n = 104, the append gave 208 elements, and inserting the array into itself doubles that
    // to 416.
    a.InsertAt(1, &a);
    EXPECT_EQ(a.GetSize(), 4 * n);
}

TEST(CArray, TypedArraysTakeTheirElementTypes)
{
    CStringArray s;
    s.Add("ﾃｽﾄ");
    s.Add(CString("b"));
    s.SetAt(1, "c");
    CStringArray t;
    t.Copy(s);
    EXPECT_EQ(t.GetSize(), 2);
    EXPECT_EQ(t[0], "ﾃｽﾄ");
    EXPECT_EQ(t.GetAt(1), "c");

    int x = 0;
    CPtrArray p;
    p.Add(&x);
    EXPECT_EQ(p[0], &x);
    CByteArray bytes;
    bytes.Add(0xff);
    CWordArray words;
    words.Add(0xffff);
    CUIntArray uints;
    // This value is above the largest signed 32-bit int, so it would come back changed from a
    // signed element.
    uints.Add(4000000000u);
    EXPECT_EQ(bytes[0], 0xff);
    EXPECT_EQ(words[0], 0xffff);
    EXPECT_EQ(uints[0], 4000000000u);
}

TEST(CArrayDeathTest, IndexOutsideTheArrayStops)
{
    // This style runs the test program again for each death check instead of continuing in a
    // forked copy, which matters when threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CArray<int, int> a;
    a.Add(1);
    EXPECT_DEATH(a.GetAt(1), "index outside");
    EXPECT_DEATH(a[-1], "index outside");
    // The start index is valid here, but two elements from 0 reach past the single one stored.
    EXPECT_DEATH(a.RemoveAt(0, 2), "range outside");
    EXPECT_DEATH(a.SetSize(-1), "negative");
}
