// The focus window's share of each focus frame: the emulated camera reads 512 x 512 and 1024 x 1024
// frames of the simulated mount's star sky, and the window's hand-over handler (WM_MAKE_NEW_FOCUS_IMAGE)
// is timed up to the painted picture (copy under the lock, levels, mirroring, mapping and paint of what the
// handler made invalid, as the event loop paints it) at zoom
// 1:1 and 4:1. Beside it, measured in the same run: the camera's read of the same frame and imgcore's
// display mapping of the same pixels. Target: the window's share stays within twice the plain mapping, so
// the loop is paced by the camera. Medians of the frames after the first two (the first carries the
// automatic levels of a new frame size).
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "../BenchReport.h"
#include "App.h"
#include "Cat.h"
#include "CcdEmulation.h"
#include "CcdRecords.h"
#include "DisplayRender.h"
#include "DlgCcdFocus.h"
#include "Gamma.h"
#include "MDIFrame.h"
#include "MemoryDIB.h"
#include "MsgBox.h"
#include "Registry.h"
#include "TestControls.h"
#include "VelImage.h"
#include "VelMessages.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The camera's read of a size x size window, the sky drawn where the mount points; the last frame read
// goes to frame.
double CameraReadMs(int size, CVelImage* frame)
{
    CCcdEmulation camera;
    if (!camera.Open(CCD_PORT_USB1)) return 0.0;
    int bin[2] = {1, 1};
    camera.SetReadoutMode(bin, 0, 1);
    camera.SetExposureTime(0.1, 1);
    camera.StartExposure(0, 1, 0);
    int chip[2] = {0, 0};
    camera.GetImageSize(chip, 1);
    const int left = std::max(0, (chip[0] - size) / 2), top = std::max(0, (chip[1] - size) / 2);
    const RECT rect{left, top, left + size, top + size};
    std::vector<WORD> buffer(static_cast<size_t>(size) * size);
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) {
        const auto t0 = Clock::now();
        camera.ReadImage(rect, buffer.data(), 1);
        times.push_back(Ms(t0));
    }
    camera.Close();
    *frame = CVelImage(-32, size, size, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < size; ++y) {
        float* row = frame->GetRowAdr(y, 0);
        for (int x = 0; x < size; ++x) row[x] = buffer[static_cast<size_t>(y) * size + x];
    }
    return Median(times);
}

// imgcore's display mapping of the frame's pixels into a bitmap of its size.
double MappingMs(CVelImage& frame, const CGamma& gamma)
{
    CMemoryDIB dib;
    dib.Create(nullptr, frame.GetWidth(), frame.GetHeight());
    RenderOptions options;
    options.gamma = &gamma;
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) {
        const auto t0 = Clock::now();
        RenderDisplay(frame, dib, nullptr, options);
        times.push_back(Ms(t0));
    }
    return Median(times);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Settings and data of this run only.
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8().constData(), 1);
    QApplication qapp(argc, argv);
    AfxSetMessageBoxResponder([](const AfxMessageBoxCall& call) {
        std::fprintf(stderr, "message box: %s\n", call.text.GetString());
        return IDOK;
    });
    CWinApp app("bench");
    auto* main = new CMDIFrameWnd;
    if (!main->LoadFrame(0, WS_OVERLAPPEDWINDOW)) return 1;
    main->ShowWindow(SW_SHOW);
    app.m_pMainWnd = main;
    CMemoryDIB::SetScreenDepthForTest(32);
    CRegistry::Write("CcdEmulation", "Emulation", 1);
    CRegistry::Write("AutoGuide", "ThreadInterval", 1);

    CGamma gamma;
    gamma.SetGamma(0.8);
    gamma.Calc();
    CCat cat(main);
    cat.Start();
    if (cat.CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1) != 1 || cat.TelConnect() != 1) {
        std::fprintf(stderr, "the emulated camera or the simulated mount did not connect\n");
        return 1;
    }
    cat.CorrectCcdInfo(TRUE);
    CDlgCcdFocus dialog(&cat, nullptr, &gamma, main);
    if (!dialog.Show(main, TRUE)) return 1;
    AfxTestCheck(&dialog, CDlgCcdFocus::IDC_MIRROR);

    const int kFrames = std::getenv("BENCH_FRAMES") ? std::atoi(std::getenv("BENCH_FRAMES")) : 15;
    std::printf("focus frames of the star sky handed to the focus window (mirrored), median of %d; %u cores, load %.1f\n",
                kFrames - 2, std::thread::hardware_concurrency(), benchreport::LoadAverage());
    std::printf("  %-11s %-5s %12s %12s %12s %12s %10s %10s\n", "frame", "zoom", "window ms", "of it paint",
                "camera ms", "mapping ms", "/mapping", "/camera");
    bool fine = true;
    for (const int size : {512, 1024}) {
        CVelImage source;
        const double camera = CameraReadMs(size, &source);
        const double mapping = MappingMs(source, gamma);
        for (const int zoom : {3, 6}) {  // 1:1 and 4:1
            std::vector<double> times, handler;
            for (int i = 0; i < kFrames; ++i) {
                // What the worker does before its hand-over: the frame is written into the window's image.
                cat.Lock();
                dialog.GetFrame() = source;
                cat.UnLock();
                const auto t0 = Clock::now();
                dialog.SendMessage(WM_MAKE_NEW_FOCUS_IMAGE, CCD_FRAME_LIGHT, 0);
                handler.push_back(Ms(t0));
                // The paint the event loop runs next: the parts of the window made invalid are painted.
                QCoreApplication::sendPostedEvents(dialog.GetWidget()->window(), QEvent::UpdateRequest);
                times.push_back(Ms(t0));
                QApplication::processEvents();
                if (i == 0) AfxTestSelect(&dialog, CDlgCcdFocus::IDC_ZOOM, zoom);
            }
            if (dialog.GetFrame().GetWidth() != size || dialog.GetZoomIndex() != zoom) {
                std::fprintf(stderr, "the window did not take the %d x %d frame at zoom %d\n", size, size, zoom);
                fine = false;
                continue;
            }
            const double window = Median(std::vector<double>(times.begin() + 2, times.end()));
            const double handed = Median(std::vector<double>(handler.begin() + 2, handler.end()));
            std::printf("  %4d x %-4d %-5s %12.2f %12.2f %12.2f %12.2f %10.2f %10.2f%s\n", size, size,
                        zoom == 3 ? "1:1" : "4:1", window, window - handed, camera, mapping, window / mapping, camera > 0 ? window / camera : 0.0,
                        window <= 2.0 * mapping ? "" : "  (over the target of 2)");
        }
    }
    dialog.DestroyWindow();
    cat.End();
    main->DestroyWindow();
    return fine ? 0 : 1;
}
