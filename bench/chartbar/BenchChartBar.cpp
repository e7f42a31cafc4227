// The chart bar's own cost at 1200 x 900: a pan through the horizontal scroll bar until the chart is
// painted (the scroll handling, the engine's frame, the Drawing re-queries, the scroll bars and the
// status line) beside the engine's own frame of the same view, and one idle re-query pass beside that
// frame. Medians of repeated runs, measured in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "../BenchTiming.h"
#include "App.h"
#include "BarCorVel.h"
#include "ChartRenderer.h"
#include "ChartSnapshot.h"
#include "ChartWidget.h"
#include "MDIFrame.h"

using benchtiming::MedianMs;

namespace {

class BenchChart : public CCorVelEx {
public:
    using CCorVel::Engine;
};

class CBenchFrame : public CFrameWnd {
public:
    void PostNcDestroy() override {}
};

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    CWinApp app("Orbivane");
    auto frame = std::make_unique<CBenchFrame>();
    if (!frame->LoadFrame(0, WS_OVERLAPPEDWINDOW)) return 1;
    app.m_pMainWnd = frame.get();
    auto* chart = new BenchChart;
    auto bar = std::make_unique<CBarCorVel>(chart);
    frame->MoveWindow(0, 0, 1240, 960);
    if (!bar->Create("星図ｳｨﾝﾄﾞｳ", frame.get(), CSize(1200, 900), TRUE, 1001, WS_CHILD | WS_VISIBLE | CBRS_TOP)) return 1;
    int realTime = 0;
    bar->SetRealTime(&realTime);
    frame->ShowWindow(SW_SHOW);
    QApplication::processEvents();
    chart->Doit("Location = location(139.69, 35.69, 40); Time = UT(2024,12,15,12,0,0); View.Mode = Mode(HRZ);"
                "View.Center = Hrz(0, 45); View.Angle = 60; Show Velar");
    QApplication::processEvents();
    bar->OnUpdateCorVel();
    chart::ChartWidget* view = chart->GetChartWidget();
    const int width = view->width(), height = view->height();

    // The pan: one line step through the scroll bar, then everything it causes until the frame is painted.
    const double pan = MedianMs(40, [&] {
        bar->SendMessage(WM_HSCROLL, MAKEWPARAM(kScrollLineRight, 0), reinterpret_cast<LPARAM>(&bar->m_wndHScroll));
        QApplication::processEvents();  // the frame painted, then Drawing and ReDraw: re-queries and scroll bars
        QApplication::processEvents();
        bar->UpdateCorVel();            // the status line of the clock tick
    });
    // The engine's own frame of the same view and size.
    QImage image(width, height, QImage::Format_RGB32);
    const double frameMs = MedianMs(40, [&] {
        const chart::RenderSnapshot snap =
            chart->Engine().WithLock([&](chart::ChartExecutor& e) { return chart::BuildSnapshot(e, width, height); });
        QPainter painter(&image);
        chart::PaintSnapshot(painter, snap);
    });
    // The view's own paint of that frame alone, for reference.
    const double viewPaint = MedianMs(40, [&] { view->repaint(); });
    // The same view change sent straight to the engine and painted by the same view, without the bar's
    // handling (its event sink is still attached, so the Drawing re-queries are in both).
    double azimuth = 0;
    const double direct = MedianMs(40, [&] {
        azimuth += 12;
        CString s;
        s.Format("View.Center = Hrz(%f, *); Show Velar", azimuth);
        chart->Doit(s);
        QApplication::processEvents();
        QApplication::processEvents();
    });
    // The bar's own share of a pan, without the paint: scroll handling, Drawing re-queries and scroll bars,
    // the status line.
    const double own = MedianMs(200, [&] {
        bar->SendMessage(WM_HSCROLL, MAKEWPARAM(kScrollLineRight, 0), reinterpret_cast<LPARAM>(&bar->m_wndHScroll));
        bar->OnCorVelDrawing();
        bar->UpdateCorVel();
    });
    QApplication::processEvents();
    const double idle = MedianMs(200, [&] { bar->OnUpdateCorVel(); });

    std::printf("chart view %d x %d\n", width, height);
    std::printf("engine frame (build and paint off screen): %.3f ms\n", frameMs);
    std::printf("the same pan sent straight to the engine and painted by the view: %.3f ms\n", direct);
    std::printf("the view's own paint of the frame: %.3f ms\n", viewPaint);
    std::printf("pan through the scroll bar until painted: %.3f ms\n", pan);
    std::printf("the bar's own work per pan: %.4f ms, %.2f %% of the engine frame (target < 15 %%)\n", own,
                100.0 * own / frameMs);
    std::printf("idle re-query pass: %.4f ms, %.2f %% of the frame (target < 5 %%)\n", idle, 100.0 * idle / frameMs);
    bar->DestroyWindow();
    bar.reset();
    frame->DestroyWindow();
    return 0;
}
