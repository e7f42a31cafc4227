/*
 * Checks which progress messages CVelImage sends to its window, when it sends them, and how the
 * Esc key stops a run. Gauge stands in for the progress window and records what arrives, and the
 * tests read its entries afterwards. A run goes from ShowProgressInit through ShowProgress calls
 * to ShowProgressEnd, and ShowProgress returns 1 to carry on or 0 to stop. On the window's own
 * thread messages arrive at once; from a worker they wait until the UI inbox is drained.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ImgTestUtil.h"
#include "Keys.h"
#include "RecordingWnd.h"
#include "UiInbox.h"
#include "VelImage.h"
#include "VelMessages.h"

namespace {

// A progress window that keeps each message's code, value and a copy of its text (texts live only for the
// length of the send).
struct Gauge {
    // The value is kept as 0 for messages that carry text, since the pointer may be dead by the
    // time a test looks at it.
    struct Entry {
        WPARAM code;
        LPARAM value;
        std::string text;
        std::thread::id thread;
    };
    CRecordingWnd wnd;
    std::vector<Entry> entries;

    Gauge()
    {
        wnd.CreateRecorder();
        // The handler captures this, so a Gauge has to stay where it was built for as long as its
        // window can receive messages.
        wnd.SetHandler([this](UINT message, WPARAM code, LPARAM value) -> LRESULT {
            if (message != WM_STATUS_BAR_GAUGE) return 0;
            // Only these codes carry a text pointer in value; for the others it is a plain number,
            // and reading it as a string would follow a bad address.
            const bool hasText = code == PROGRESS_INIT || code == PROGRESS_END || code == PROGRESS_MSG;
            entries.push_back({code, hasText ? 0 : value,
                               hasText && value ? std::string(reinterpret_cast<const char*>(value)) : std::string(),
                               std::this_thread::get_id()});
            return 0;
        });
    }
    // The window goes before the entries its handler writes to.
    ~Gauge() { wnd.DestroyWindow(); }
    std::vector<LPARAM> Positions() const
    {
        std::vector<LPARAM> out;
        for (const auto& e : entries)
            if (e.code == PROGRESS_POS) out.push_back(e.value);
        return out;
    }
};

}  // namespace

TEST(VelImageProgress, CountedRunSendsAtMostOnePositionPerStep)
{
    struct Case {
        int total;
        std::vector<LPARAM> first;
        size_t count;
    };
    // Positions are percentages cut to whole numbers, at least two apart. With 100 steps 1, 3, 5
    // and so on are sent, 50 in all. With 7 steps each moves by more than 14, so all are sent:
    // 14.28, 28.57 and 42.86 give 14, 28 and 42.
    const Case cases[] = {{100, {1, 3, 5}, 50}, {10, {10, 20, 30}, 10}, {7, {14, 28, 42}, 7}};
    for (const auto& c : cases) {
        Gauge gauge;
        CVelImage image = MakeFlat(1, 1, 0.0f);
        image.SetProgressHandle(&gauge.wnd);
        image.ShowProgressInit(1, "caption", c.total);
        for (int i = 0; i < c.total; ++i) EXPECT_EQ(image.ShowProgress(1), 1);
        image.ShowProgressEnd("done");
        const auto positions = gauge.Positions();
        // This must stop the test on a mismatch, because the comparison below reads three
        // positions without checking that they exist.
        ASSERT_EQ(positions.size(), c.count) << "total " << c.total;
        EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), positions.begin())) << "total " << c.total;
        ASSERT_GE(gauge.entries.size(), 2u);
        EXPECT_EQ(gauge.entries.front().code, PROGRESS_INIT);
        EXPECT_EQ(gauge.entries.front().text, "caption");
        EXPECT_EQ(gauge.entries.back().code, PROGRESS_END);
        EXPECT_EQ(gauge.entries.back().text, "done");
    }
}

TEST(VelImageProgress, ManyCountsAtOnceSendOnePositionAndDirectModePassesTheValue)
{
    Gauge gauge;
    CVelImage image = MakeFlat(1, 1, 0.0f);
    image.SetProgressHandle(&gauge.wnd);
    image.ShowProgressInit(1, "x", 100);
    image.ShowProgress(30);
    // The threshold goes up by 2 for each position sent and does not jump to the value sent. After
    // 30 it stands at 2, so 31 goes out although it is only one further on.
    image.ShowProgress(1);  // threshold 2 is below 31: one more position
    EXPECT_EQ(gauge.Positions(), (std::vector<LPARAM>{30, 31}));
    image.ShowProgressEnd(nullptr);

    gauge.entries.clear();
    // Without a total the run is direct: values are passed on as they are, neither scaled to a
    // percentage nor limited, so -5 arrives too.
    image.ShowProgressInit("direct");
    image.ShowProgress(37);
    image.ShowProgress(-5);
    EXPECT_EQ(gauge.Positions(), (std::vector<LPARAM>{37, -5}));
    image.ShowProgressEnd(nullptr);
    image.ShowProgressEnd(nullptr);  // second end: nothing
    // The four entries are the start, the two positions and a single end.
    ASSERT_EQ(gauge.entries.size(), 4u);
    EXPECT_EQ(gauge.entries[3].code, PROGRESS_END);
    EXPECT_EQ(gauge.entries[3].text, "");
}

TEST(VelImageProgress, PreviewRunsSendNothingAndLeaveEsc)
{
    Gauge gauge;
    CVelImage image = MakeFlat(1, 1, 0.0f);
    image.SetProgressHandle(&gauge.wnd);
    // Esc is down before the run starts. A run started with 0 must neither stop on it nor read the
    // key, since reading would clear the pressed-since-last-call bit tested below.
    AfxTestSetKeyState(VK_ESCAPE, TRUE);
    image.ShowProgressInit(0, "hidden", 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(image.ShowProgress(1), 1);
    image.ShowProgressEnd("hidden");
    EXPECT_TRUE(gauge.entries.empty());
    EXPECT_TRUE(GetAsyncKeyState(VK_ESCAPE) & 1) << "the Esc press stays for the application";
    AfxTestClearKeyStates();

    // Messages go out whether or not a run is active.
    image.ShowProgressMsg("note");
    ASSERT_EQ(gauge.entries.size(), 1u);
    EXPECT_EQ(gauge.entries[0].code, PROGRESS_MSG);
    EXPECT_EQ(gauge.entries[0].text, "note");
}

TEST(VelImageProgress, EscStopsAnActiveRun)
{
    Gauge gauge;
    CVelImage image = MakeFlat(1, 1, 0.0f);
    image.SetProgressHandle(&gauge.wnd);
    image.ShowProgressInit(1, "work", 10);
    EXPECT_EQ(image.ShowProgress(1), 1);
    AfxTestSetKeyState(VK_ESCAPE, TRUE);
    // A 0 asks the caller to stop. It is reported once and not remembered, so a loop that ignores
    // it would be told to carry on by the next call.
    EXPECT_EQ(image.ShowProgress(1), 0);
    AfxTestClearKeyStates();
    EXPECT_EQ(image.ShowProgress(1), 1) << "the press is consumed";
    image.ShowProgressEnd(nullptr);
}

TEST(VelImageProgress, CaptionsComeFromTheStringTable)
{
    Gauge gauge;
    CVelImage image = MakeImage(4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    image.SetProgressHandle(&gauge.wnd);
    std::vector<int> bins(4);
    // The last two arguments are whether to show progress and which string to use as caption; 0
    // selects the histogram's own caption.
    image.GetHistGram(bins.data(), 4, 0, 12, 0, nullptr, 1, 0);
    ASSERT_FALSE(gauge.entries.empty());
    EXPECT_EQ(gauge.entries.front().text, "ヒストグラム計算中...");
    EXPECT_EQ(gauge.Positions().size(), 3u) << "one per row";
    EXPECT_EQ(gauge.entries.back().code, PROGRESS_END);

    gauge.entries.clear();
    // A caption number other than 0 replaces the default text.
    image.GetHistGram(bins.data(), 4, 0, 12, 0, nullptr, 1, 6167);
    EXPECT_EQ(gauge.entries.front().text, "自動レベル設定値計算中...");
    gauge.entries.clear();
    image.GetHistGram(bins.data(), 4, 0, 12, 0, nullptr, 0, 0);
    EXPECT_TRUE(gauge.entries.empty()) << "show 0";
}

TEST(VelImageProgress, WorkerThreadsPostACopyOfTheText)
{
    Gauge gauge;
    CVelImage image = MakeFlat(1, 1, 0.0f);
    image.SetProgressHandle(&gauge.wnd);
    std::thread worker([&] {
        std::string caption = "from the worker";
        image.ShowProgressInit(1, caption.c_str(), 2);
        // Overwriting the buffer right after the call shows that the posted message owns its text;
        // a stored pointer would deliver "overwritten" or worse.
        caption.assign("overwritten");
        EXPECT_EQ(image.ShowProgress(1), 1);
        EXPECT_EQ(image.ShowProgress(1), 1);
        image.ShowProgressEnd(nullptr);
    });
    // This thread handles no messages while it joins, so a worker that sent its messages and
    // waited for an answer would hang here.
    worker.join();  // the worker never waited for the window
    EXPECT_TRUE(gauge.entries.empty());
    // The handler runs inside this call on the test's thread, so entries is touched by one thread
    // only and needs no lock.
    fw::DrainUiInbox();
    ASSERT_EQ(gauge.entries.size(), 4u);
    EXPECT_EQ(gauge.entries[0].text, "from the worker");
    EXPECT_EQ(gauge.entries[0].thread, std::this_thread::get_id());
    EXPECT_EQ(gauge.Positions(), (std::vector<LPARAM>{50, 100}));
}

TEST(VelImageProgress, NoWindowMeansNoMessages)
{
    CVelImage image = MakeFlat(2, 2, 0.0f);
    image.SetProgressHandle(nullptr);
    // Even with a total of 0 and no window, ShowProgress returns 1, so calling loops need no
    // special case.
    image.ShowProgressInit(1, "x", 0);
    EXPECT_EQ(image.ShowProgress(1), 1);
    image.ShowProgressMsg(6101u);
    image.ShowProgressEnd(nullptr);
    EXPECT_FALSE(image.IsProgressActive());
}
