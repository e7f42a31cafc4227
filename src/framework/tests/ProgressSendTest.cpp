// The status-bar gauge's sender: sent at once on the UI thread, posted with its own copy of the text from a
// worker or when asked to post, and never delivered to a window that has gone.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ProgressSend.h"
#include "RecordingWnd.h"
#include "UiInbox.h"

namespace {

// What the gauge saw: the code and, for the codes that carry one, the text (else the value as text).
class Gauge {
public:
    Gauge()
    {
        EXPECT_TRUE(wnd.CreateRecorder());
        wnd.SetHandler([this](UINT message, WPARAM code, LPARAM l) -> LRESULT {
            if (message != WM_STATUS_BAR_GAUGE) return 0;
            const bool text = code != PROGRESS_POS && l;
            seen.push_back(std::to_string(code) + ":" +
                           (text ? std::string(reinterpret_cast<const char*>(l)) : std::to_string(l)));
            return 0;
        });
    }
    ~Gauge()
    {
        if (::IsWindow(wnd.GetSafeHwnd())) wnd.DestroyWindow();
    }
    HWND Hwnd() { return wnd.GetSafeHwnd(); }

    CRecordingWnd wnd;
    std::vector<std::string> seen;
};

}  // namespace

TEST(ProgressSend, UiThreadSendsAtOnceAndPostWaitsForTheInbox)
{
    Gauge gauge;
    fw::SendProgress(gauge.Hwnd(), PROGRESS_INIT, 0, "読込中");
    EXPECT_EQ(gauge.seen, (std::vector<std::string>{"0:読込中"})) << "sent at once";

    std::string caption = "転送中";
    fw::SendProgress(gauge.Hwnd(), PROGRESS_MSG, 0, caption.c_str(), fw::GaugeDelivery::Post);
    fw::SendProgress(gauge.Hwnd(), PROGRESS_POS, 40, nullptr, fw::GaugeDelivery::Post);
    caption = "overwritten";
    EXPECT_EQ(gauge.seen.size(), 1u) << "posted, not yet delivered";
    fw::DrainUiInbox();
    EXPECT_EQ(gauge.seen, (std::vector<std::string>{"0:読込中", "4:転送中", "1:40"}));
}

TEST(ProgressSend, WorkerReportsArriveInOrderWithTheirOwnTexts)
{
    Gauge gauge;
    const HWND window = gauge.Hwnd();
    std::thread worker([window] {
        std::string text = "露出中";
        fw::SendProgress(window, PROGRESS_INIT, 0, text.c_str());
        text = "changed before delivery";
        for (int percent : {10, 50, 100}) fw::SendProgress(window, PROGRESS_POS, percent, nullptr);
        fw::SendProgress(window, PROGRESS_END, 0, nullptr);
    });
    worker.join();
    EXPECT_TRUE(gauge.seen.empty()) << "a worker never waits on the UI thread";
    fw::DrainUiInbox();
    EXPECT_EQ(gauge.seen, (std::vector<std::string>{"0:露出中", "1:10", "1:50", "1:100", "2:0"}));
}

TEST(ProgressSend, NothingReachesANullOrDestroyedWindow)
{
    fw::SendProgress(nullptr, PROGRESS_INIT, 0, "x");
    for (const fw::GaugeDelivery how : {fw::GaugeDelivery::SendOnUiThread, fw::GaugeDelivery::Post}) {
        Gauge gauge;
        const HWND window = gauge.Hwnd();
        std::thread worker([window, how] { fw::SendProgress(window, PROGRESS_MSG, 0, "late", how); });
        worker.join();
        gauge.wnd.DestroyWindow();
        fw::DrainUiInbox();  // the queued report finds the window gone
        fw::SendProgress(window, PROGRESS_MSG, 0, "after", how);
        fw::DrainUiInbox();
        EXPECT_TRUE(gauge.seen.empty()) << static_cast<int>(how);
    }
}
