// What the restoration tests share: a blurred star to restore, a measure of its width, and recorders for
// the progress window and the message boxes.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ImgTestUtil.h"
#include "Keys.h"
#include "MsgBox.h"
#include "RecordingWnd.h"
#include "VelMessages.h"

namespace restoretest {

// A Gaussian star of the given peak on a flat background.
inline CVelImage BlurredPoint(int w, int h, int cx, int cy, double sigma, double peak, double background,
                              int planes = 1)
{
    CVelImage image = MakeFlat(w, h, 0.0f, planes);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                image.SetPixelGrayRaw(x, y, static_cast<float>(background + peak * std::exp(-r2 / (2 * sigma * sigma))),
                                      p);
            }
    return image;
}

// Pixels of row y whose value above the background is at least half the row's highest.
inline int HalfWidth(const CVelImage& image, int y, double background)
{
    float top = -1e30f;
    for (int x = 0; x < image.GetWidth(); ++x) top = std::max(top, image.GetPixelGrayRaw(x, y, 0));
    int count = 0;
    for (int x = 0; x < image.GetWidth(); ++x)
        if (image.GetPixelGrayRaw(x, y, 0) - background >= (top - background) / 2) ++count;
    return count;
}

// The progress window: captions of every PROGRESS_INIT; pressEscOn makes Esc go down when a caption
// containing it arrives.
struct Gauge {
    CRecordingWnd wnd;
    std::vector<std::string> captions;
    std::string pressEscOn;

    Gauge()
    {
        wnd.CreateRecorder();
        wnd.SetHandler([this](UINT message, WPARAM code, LPARAM value) -> LRESULT {
            if (message != WM_STATUS_BAR_GAUGE || code != PROGRESS_INIT) return 0;
            captions.emplace_back(value ? reinterpret_cast<const char*>(value) : "");
            if (!pressEscOn.empty() && captions.back().find(pressEscOn) != std::string::npos)
                AfxTestSetKeyState(VK_ESCAPE, TRUE);
            return 0;
        });
    }
    ~Gauge()
    {
        wnd.DestroyWindow();
        AfxTestClearKeyStates();
    }
    int Count(const std::string& part) const
    {
        int n = 0;
        for (const auto& c : captions) n += c.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
};

// Records the texts of message boxes, answering OK.
struct Boxes {
    std::vector<std::string> texts;
    Boxes()
    {
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            texts.emplace_back(static_cast<const char*>(call.text));
            return IDOK;
        });
    }
    ~Boxes() { AfxSetMessageBoxResponder({}); }
};

inline const std::string kNoMemory =
    "メモリが不足しています。起動しているアプリケーションをいくつか終了してから、再度実行してください。";
inline const std::string kCancelled = "キャンセルされました。";

}  // namespace restoretest
