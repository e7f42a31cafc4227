/*
 * Runs a range of image operations against a window that records the progress messages sent to it.
 * As makes an operation object holding a copy of the source and bound to that window, and Gauge
 * stores what arrives. Each table entry wraps one operation call, so the same loop can run it
 * first as a preview and then as a final run. The pixel results are dropped; the messages alone
 * are checked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ImgSoftBinning.h"
#include "ImgColorBalance.h"
#include "ImgComposit.h"
#include "ImgCrop.h"
#include "ImgFlip.h"
#include "ImgHstEql.h"
#include "ImgResize.h"
#include "ImgRotate.h"
#include "ImgScroll.h"
#include "ImgTestUtil.h"
#include "ImgToneCurve.h"
#include "RecordingWnd.h"
#include "VelMessages.h"
#include "ImgInvert.h"

namespace {

// Keeps opening and closing messages in arrival order, but of the positions just the latest, with
// -1 meaning that none came. The handler holds this object's address, so a Gauge must not be
// copied or moved once it is built.
struct Gauge {
    CRecordingWnd wnd;
    std::vector<std::pair<WPARAM, std::string>> entries;
    int lastPosition = -1;

    Gauge()
    {
        wnd.CreateRecorder();
        wnd.SetHandler([this](UINT message, WPARAM code, LPARAM value) -> LRESULT {
            if (message != WM_STATUS_BAR_GAUGE) return 0;
            if (code == PROGRESS_POS) {
                lastPosition = static_cast<int>(value);
                return 0;
            }
            // The text is copied while the message is being handled, so the entry does not depend
            // on how long the sender keeps its buffer. A zero value is stored as an empty string.
            entries.push_back({code, value ? std::string(reinterpret_cast<const char*>(value)) : std::string()});
            return 0;
        });
    }
    ~Gauge() { wnd.DestroyWindow(); }
};

template <typename T>
T As(const CVelImage& image, HWND window)
{
    T op;
    static_cast<CVelImage&>(op) = image;
    op.SetProgressHandle(window);
    return op;
}

}  // namespace

// Each operation on its final run opens the gauge with its own caption, runs it to 100 % and closes it;
// on a preview run it sends nothing.
TEST(ImgOperationProgress, FinalRunsReportWithTheirCaptionPreviewsStaySilent)
{
    const CVelImage src = MakeImage(8, 6, std::vector<float>(48 * 3, 5.0f), 3);
    struct Case {
        const char* caption;
        std::function<void(HWND, int)> run;
    };
    const Case cases[] = {
        {"切り抜き処理中...", [&](HWND w, int f) { As<CImgCrop>(src, w).Do(CRect(1, 1, 5, 5), &src, f); }},
        {"上下反転処理中...", [&](HWND w, int f) { As<CImgFlip>(src, w).Do(0, &src, f); }},
        {"左右反転処理中...", [&](HWND w, int f) { As<CImgFlip>(src, w).Do(1, &src, f); }},
        {"回転処理中...", [&](HWND w, int f) { As<CImgRotate>(src, w).Do90(1, &src, f); }},
        {"スクロール処理中...", [&](HWND w, int f) { As<CImgScroll>(src, w).Do(2, 1, &src, f); }},
        {"サイズ変更処理中...",
         [&](HWND w, int f) {
             const float fill[3] = {0, 0, 0};
             As<CImgResize>(src, w).Do(10, 10, 4, fill, &src, f);
         }},
        {"ソフトビニング処理中...", [&](HWND w, int f) { As<CImgSoftBinning>(src, w).Do(2, 2, 1, 0, &src, f); }},
        {"カラーバランス処理中...",
         [&](HWND w, int f) { As<CImgColorBalance>(src, w).Do(1, 2, 3, &src, nullptr, f); }},
        {"反転処理中...", [&](HWND w, int f) { As<CImgInvert>(src, w).Do(&src, nullptr, f); }},
        {"コンポジット処理中...",
         [&](HWND w, int f) { As<CImgComposit>(src, w).Do(&src, &src, 1, 1, 5, 0, 0.5, 1, 0, 0.95, 0, nullptr, f, -1); }},
    };
    for (const auto& c : cases) {
        Gauge gauge;
        // The preview has to come first: both runs share one gauge, and after the final run its
        // entries are no longer empty.
        c.run(gauge.wnd.GetSafeHwnd(), 0);
        EXPECT_TRUE(gauge.entries.empty()) << c.caption;
        EXPECT_EQ(gauge.lastPosition, -1) << c.caption;
        c.run(gauge.wnd.GetSafeHwnd(), 1);
        // Guards front() and back(), which are undefined on an empty vector, and makes the opening
        // and closing messages two separate entries.
        ASSERT_GE(gauge.entries.size(), 2u) << c.caption;
        EXPECT_EQ(gauge.entries.front().first, static_cast<WPARAM>(PROGRESS_INIT));
        EXPECT_EQ(gauge.entries.front().second, c.caption);
        EXPECT_EQ(gauge.entries.back().first, static_cast<WPARAM>(PROGRESS_END)) << c.caption;
        EXPECT_EQ(gauge.lastPosition, 100) << c.caption;
    }
}
