/*
 * Checks the Windows clipboard calls for their required order (open, empty, set, close) and for a
 * round trip of text and a bitmap. The text is also read through Qt's own clipboard, which shows
 * that both sides see the same content.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <cstring>

#include "Clipboard.h"
#include "GlobalMem.h"
#include "Surface.h"

namespace {

// The size includes the terminating NUL, so a reader can treat the locked block as a C string. The
// caller owns the result until the clipboard accepts it.
HGLOBAL TextBlock(const char* text)
{
    HGLOBAL block = GlobalAlloc(GHND, std::strlen(text) + 1);
    std::memcpy(GlobalLock(block), text, std::strlen(text) + 1);
    GlobalUnlock(block);
    return block;
}

TEST(Clipboard, TextAndBitmapRoundTripTogether)
{
    QImage picture(3, 2, QImage::Format_BGR888);
    picture.fill(QColor(200, 100, 50));
    // One odd pixel in the last column of the last row reveals swapped rows or columns, and its
    // three different values reveal swapped colour channels.
    picture.setPixelColor(2, 1, QColor(1, 2, 3));

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));  // already open
    ASSERT_TRUE(EmptyClipboard());
    // Both formats are set within one open session, since EmptyClipboard in a second session would
    // discard the first.
    EXPECT_NE(SetClipboardData(CF_TEXT, TextBlock("赤経 05h35m\r\nｵﾘｵﾝ")), nullptr);
    EXPECT_NE(SetClipboardData(CF_DIB, AfxPackDib(picture)), nullptr);
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("赤経 05h35m\r\nｵﾘｵﾝ"));

    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), "赤経 05h35m\r\nｵﾘｵﾝ");
    GlobalUnlock(text);
    HGLOBAL dib = GetClipboardData(CF_DIB);
    ASSERT_NE(dib, nullptr);
    const QImage back = AfxUnpackDib(GlobalLock(dib), GlobalSize(dib));
    GlobalUnlock(dib);
    EXPECT_EQ(back.size(), picture.size());
    EXPECT_EQ(back.pixelColor(2, 1), QColor(1, 2, 3));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(200, 100, 50));
    CloseClipboard();
}

TEST(Clipboard, RefusesWithoutOpenAndBadBitmaps)
{
    HGLOBAL block = TextBlock("lost?");
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
    GlobalFree(block);  // not taken: still the caller's

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    EXPECT_EQ(SetClipboardData(CF_DIB, TextBlock("not a bitmap")), nullptr);
    EXPECT_EQ(SetClipboardData(0x1234, nullptr), nullptr);
    CloseClipboard();
    // The session emptied the clipboard and both set calls were refused, so nothing may be offered
    // afterwards.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(CloseClipboard());
}

}  // namespace
