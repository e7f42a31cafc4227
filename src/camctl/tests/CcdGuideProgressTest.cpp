#include <gtest/gtest.h>

#include "CcdGuideProgress.h"
#include "RecordingWnd.h"
#include "UiInbox.h"
#include "VelMessages.h"

TEST(CcdGuideProgress, TextsTravelAsTicketsThatCannotBeForged)
{
    CRecordingWnd window;
    ASSERT_TRUE(window.CreateRecorder());
    std::vector<CString> texts;
    window.SetHandler([&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_GUIDE_PROGRESS && (wParam == 2 || wParam == 4))
            texts.push_back(CCcdGuideProgress::TakeText(lParam));
        return 0;
    });
    const int pendingBefore = CCcdGuideProgress::PendingTexts();
    {
        CCcdGuideProgress progress(&window);
        EXPECT_EQ(progress.Value(5), 1);  // no run: nothing posted
        progress.Start(1, "ｶﾞｲﾄﾞ星撮像中...", 3000);
        EXPECT_EQ(progress.Value(1500), 1);
        progress.End(nullptr);
        EXPECT_EQ(progress.Value(7), 1);  // after End: nothing posted
        progress.End("ignored");          // no run: nothing posted
        fw::DrainUiInbox();
    }
    const auto records = window.Messages(WM_GUIDE_PROGRESS);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].wParam, 0u);
    EXPECT_EQ(records[0].lParam, 3000);
    EXPECT_EQ(records[2].wParam, 1u);
    EXPECT_EQ(records[2].lParam, 1500);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[0], "ｶﾞｲﾄﾞ星撮像中...");
    EXPECT_STREQ(texts[1], "");
    EXPECT_EQ(CCcdGuideProgress::PendingTexts(), pendingBefore);

    // A ticket taken twice, or one never issued, gives an empty text.
    EXPECT_STREQ(CCcdGuideProgress::TakeText(records[1].lParam), "");
    EXPECT_STREQ(CCcdGuideProgress::TakeText(0x12345678), "");

    // Texts of messages to a window that is gone are dropped with them.
    CCcdGuideProgress lost(&window);
    window.DestroyWindow();
    lost.Message("転送中...");
    fw::DrainUiInbox();
    EXPECT_EQ(CCcdGuideProgress::PendingTexts(), pendingBefore);
}
