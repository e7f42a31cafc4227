/*
 * Checks the error texts and what reaches the message box. A responder installed for the length of
 * a test stores each box call and answers OK at once, so nobody has to click. The tests then
 * compare the stored text, caption, type and owner. The worker test also has to serve the
 * user-interface inbox itself while the other thread waits.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "FileioMsg.h"
#include "MsgBox.h"
#include "RecordingWnd.h"
#include "UiInbox.h"

namespace {

// Records every box and answers OK.
class BoxRecorder {
public:
    BoxRecorder()
    {
        // The lambda holds this, so the recorder must outlive its use as responder; the destructor
        // puts an empty one in its place.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            calls.push_back(call);
            return IDOK;
        });
    }
    ~BoxRecorder() { AfxSetMessageBoxResponder({}); }
    std::vector<AfxMessageBoxCall> calls;
};

}  // namespace

TEST(FileioMsg, EveryCodeHasItsOwnText)
{
    const int codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 22};
    std::set<std::string> texts;
    for (int code : codes) {
        const CString text = FileioMsgText(code);
        EXPECT_EQ(text.Find("コード"), -1) << "code " << code << " fell to the generic text";
        texts.insert(text.str());
    }
    // The set drops duplicates, so two codes sharing a text would leave fewer than 14 entries.
    EXPECT_EQ(texts.size(), std::size(codes));
    EXPECT_EQ(FileioMsgText(6), CString("メモリが不足しています。"));
    EXPECT_EQ(FileioMsgText(99), CString("ファイルエラーが発生しました。(コード 99)"));
    EXPECT_EQ(FileioMsgText(-3), CString("ファイルエラーが発生しました。(コード -3)"));
}

TEST(FileioMsg, BoxShowsTextPathCaptionAndIcon)
{
    BoxRecorder boxes;
    CRecordingWnd main;
    ASSERT_TRUE(main.CreateRecorder());
    // If the path went through a formatting call, its %s and %n would be taken as conversions.
    FileioMsgBox(&main, 3, "Orbivane", "/data/%s%n.fts", MB_ICONEXCLAMATION);
    FileioMsgBox(nullptr, 10, "Orbivane", "", MB_ICONEXCLAMATION);
    FileioMsgBox(nullptr, 6, nullptr, nullptr, MB_ICONSTOP);
    ASSERT_EQ(boxes.calls.size(), 3u);
    // the path is shown as it stands, after a blank line
    EXPECT_EQ(boxes.calls[0].text, CString("ファイルを開くことができません。\n\n/data/%s%n.fts"));
    EXPECT_EQ(boxes.calls[0].caption, CString("Orbivane"));
    EXPECT_EQ(boxes.calls[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes.calls[0].owner, &main);
    EXPECT_EQ(boxes.calls[1].text, FileioMsgText(10));
    EXPECT_EQ(boxes.calls[1].owner, nullptr);
    EXPECT_EQ(boxes.calls[2].text, FileioMsgText(6));
    EXPECT_EQ(boxes.calls[2].type, MB_OK | MB_ICONSTOP);
}

TEST(FileioMsg, GoneWindowIsNotUsedAsOwner)
{
    BoxRecorder boxes;
    CWnd* gone = nullptr;
    {
        CRecordingWnd w;
        ASSERT_TRUE(w.CreateRecorder());
        gone = &w;
    }
    // The block's end destroyed the window, so gone holds only a stale address, which must not
    // come out as the owner.
    FileioMsgBox(gone, 2, "t", "p", MB_ICONEXCLAMATION);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].owner, nullptr);
}

TEST(FileioMsg, WorkerWaitsForTheBoxOnTheUiThread)
{
    BoxRecorder boxes;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        FileioMsgBox(nullptr, 4, "Orbivane", nullptr, MB_ICONEXCLAMATION);
        done = true;
    });
    // The worker is held inside FileioMsgBox until this thread serves the box, so joining before
    // this loop would deadlock.
    while (!done) {
        fw::DrainUiInbox();
        QCoreApplication::processEvents();
    }
    worker.join();
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, FileioMsgText(4));
    EXPECT_NE(boxes.calls[0].thread, std::this_thread::get_id());
}
