// The image window's costs on a 4096 x 4096 16-bit FITS file, offscreen: opening the file into a document
// until its first full view is painted at zoom 1/4, beside the image library's read of the same file into
// a float image (target: the document and view add less than the read), and the repaint after a scroll
// of a tenth of the window at zoom 1 and at zoom 4 (target: under 10 ms each). Best of several runs.
#include <QApplication>
#include <QMdiSubWindow>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "../BenchSky.h"
#include "App.h"
#include "DocManager.h"
#include "DisplayRender.h"
#include "DocTemplate.h"
#include "ImageShell.h"
#include "MDIFrame.h"
#include "MemoryDIB.h"
#include "MsgBox.h"
#include "PrcAutoLevel.h"
#include "ReadParam.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "VelMessages.h"
#include "VelimgDoc.h"
#include "VelimgView.h"

namespace {

constexpr int kSize = 4096;
constexpr int kRuns = 5;

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string MakeFile()
{
    const std::string path = "/tmp/bench_imagewin_" + std::to_string(getpid()) + ".fts";
    CVelImage image(-32, kSize, kSize, 1, 1.0, 0.0, 0, nullptr, nullptr);
    FillBenchSky(image, kSize, 1);
    image.SetOrgBitsPixel(16);
    image.SetOrgFileFormat("FITS");
    if (!CVelImageIO::WriteImageFile(&image, path.c_str(), 0)) std::abort();
    return path;
}

double LibraryRead(const std::string& path)
{
    CReadParam params;
    params.SetFileTypeDefaulted(path.c_str());
    CVelImage image;
    int autoLevel = 0;
    const auto t0 = std::chrono::steady_clock::now();
    if (!CVelImageIO::ReadFile(&image, path.c_str(), &params, -32, &autoLevel)) std::abort();
    return Seconds(t0);
}

// The document's own steps one by one: automatic levels, the picture of a 1/4 view (1024 x 1024) and its
// render; beside them the whole image's render, which printing alone asks for now.
void Breakdown(const std::string& path, CWnd* main)
{
    CReadParam params;
    params.SetFileTypeDefaulted(path.c_str());
    CVelImage image;
    image.SetProgressHandle(main->GetSafeHwnd());
    int autoLevel = 0;
    if (!CVelImageIO::ReadFile(&image, path.c_str(), &params, -32, &autoLevel)) std::abort();
    auto t0 = std::chrono::steady_clock::now();
    ImgApply<CPrcAutoLevel>(image, [](CPrcAutoLevel& op) { op.Do(0, nullptr); });
    const double levels = Seconds(t0);
    constexpr int kShown = kSize / 4;
    t0 = std::chrono::steady_clock::now();
    CMemoryDIB picture;
    picture.Create(main, kShown, kShown);
    const double create = Seconds(t0);
    RenderOptions options;
    double sampled = 1e9;
    for (int i = 0; i < 3; ++i) {
        t0 = std::chrono::steady_clock::now();
        const std::vector<int> samples = StretchSamples(0, kSize, kShown);
        RenderDisplaySampled(image, picture, samples, samples, nullptr, options);
        sampled = std::min(sampled, Seconds(t0));
    }
    CMemoryDIB dib;
    dib.Create(main, kSize, kSize);
    RenderDisplay(image, dib, nullptr, options);
    t0 = std::chrono::steady_clock::now();
    RenderDisplay(image, dib, nullptr, options);
    const double whole = Seconds(t0);
    std::printf("  of which: automatic levels %.2f ms, 1/4 picture bitmap %.2f ms, its render %.2f ms "
                "(the whole image's render, for printing only: %.1f ms)\n",
                levels * 1e3, create * 1e3, sampled * 1e3, whole * 1e3);
}

// The one-minute load average, so a figure can be read beside how busy the machine was.
double LoadAverage()
{
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

CVelimgView* ViewOf(CDocument* doc)
{
    POSITION pos = doc->GetFirstViewPosition();
    return dynamic_cast<CVelimgView*>(doc->GetNextView(pos));
}

void Paint(CVelimgView* view)
{
    view->GetWidget()->grab();
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    AfxSetMessageBoxResponder([](const AfxMessageBoxCall& call) {
        std::fprintf(stderr, "message box: %s\n", call.text.GetString());
        return IDOK;
    });
    CWinApp app("bench");
    auto* main = new CMDIFrameWnd;
    if (!main->LoadFrame(0, WS_OVERLAPPEDWINDOW)) return 1;
    main->MoveWindow(0, 0, 1280, 960);
    main->ShowWindow(SW_SHOW);
    app.m_pMainWnd = main;
    auto* tmpl = new CMultiDocTemplate(0, RUNTIME_CLASS(CVelimgDoc), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CVelimgView));
    AfxGetDocManager().AddDocTemplate(tmpl);
    CMemoryDIB::SetScreenDepthForTest(32);

    const std::string path = MakeFile();
    const double loadBefore = LoadAverage();
    double readBest = 1e9, openBest = 1e9;
    double scrollBest[2] = {1e9, 1e9};
    for (int run = 0; run < kRuns; ++run) {
        readBest = std::min(readBest, LibraryRead(path));

        CReadParam* params = GetImageShell().GetReadParam();
        *params = CReadParam();
        params->SetFileTypeDefaulted(path.c_str());
        const auto t0 = std::chrono::steady_clock::now();
        CDocument* doc = AfxGetDocManager().OpenDocumentFile(path.c_str());
        if (!doc) return 1;
        CVelimgView* view = ViewOf(doc);
        view->GetGeometry().SetSizePending(0);
        view->OnCmdMsg(ID_VIEW_ZOOM25, CN_COMMAND, nullptr, nullptr);
        Paint(view);
        openBest = std::min(openBest, Seconds(t0));

        // A window of 1000 x 700 client pixels, scrolled down by a tenth at zoom 1 and 4.
        auto* child = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
        child->GetSubWindow()->resize(1010, 740);
        const UINT zooms[2] = {ID_VIEW_ZOOM100, ID_VIEW_ZOOM400};
        for (int z = 0; z < 2; ++z) {
            view->OnCmdMsg(zooms[z], CN_COMMAND, nullptr, nullptr);
            view->GetGeometry().SetSizePending(0);
            Paint(view);
            const auto t1 = std::chrono::steady_clock::now();
            view->SendMessage(WM_IMG_SCROLL, 8);
            Paint(view);
            scrollBest[z] = std::min(scrollBest[z], Seconds(t1));
        }
        doc->SetModifiedFlag(FALSE);
        doc->OnCloseDocument();
        QApplication::processEvents();
    }

    std::printf("image window, %d x %d 16-bit FITS, best of %d; %u cores, load %.1f before, %.1f after\n", kSize,
                kSize, kRuns, std::thread::hardware_concurrency(), loadBefore, LoadAverage());
    std::printf("  library read into a float image        %8.1f ms\n", readBest * 1e3);
    std::printf("  open into a document, painted at 1/4   %8.1f ms (document and view add %.1f ms; target < %.1f)\n",
                openBest * 1e3, (openBest - readBest) * 1e3, readBest * 1e3);
    Breakdown(path, main);
    std::printf("  repaint after a tenth scroll, zoom 1   %8.2f ms (target < 10)\n", scrollBest[0] * 1e3);
    std::printf("  repaint after a tenth scroll, zoom 4   %8.2f ms (target < 10)\n", scrollBest[1] * 1e3);
    std::remove(path.c_str());
    main->DestroyWindow();
    return 0;
}
