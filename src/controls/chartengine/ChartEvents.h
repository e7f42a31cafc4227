// Events of the chart engine. The engine delivers them on the user-interface thread after the Doit (or
// the user interaction) that caused them has returned, never while it holds its lock, so a handler may
// call Doit again.
#pragma once

#include <string>

namespace chart {

class IChartEventSink {
public:
    virtual ~IChartEventSink() = default;
    // A click picked an object; ClickData.Object, .Position and .Mark are already set.
    virtual void OnClickData(const std::string& reference) { (void)reference; }
    // A frame whose view differs from the last one starts drawing.
    virtual void OnDrawing() {}
    // A frame has been drawn.
    virtual void OnReDraw() {}
    // A Play Script has finished (also when its file could not be read).
    virtual void OnEndOfScript() {}
    // Mouse over the chart: button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; pixels.
    virtual void OnMouseDown(short button, short shift, long x, long y) { (void)button, (void)shift, (void)x, (void)y; }
    virtual void OnMouseMove(short button, short shift, long x, long y) { (void)button, (void)shift, (void)x, (void)y; }
    virtual void OnMouseUp(short button, short shift, long x, long y) { (void)button, (void)shift, (void)x, (void)y; }
};

// The view that shows the engine. RequestRepaint is called on the UI thread; the view paints later and
// reports the frame through ChartEngine::NotifyFrameDrawn.
class IChartView {
public:
    virtual ~IChartView() = default;
    virtual void RequestRepaint() = 0;
};

}  // namespace chart
