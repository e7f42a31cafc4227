// The chart engine: one text of statements in, one reply out (Doit), events to the registered sinks.
// Doit may be called from the UI thread and from worker threads; one lock covers a whole text, so the
// statements of one text see no other caller in between. Events are delivered later on the UI thread,
// never while the lock is held.
#pragma once

#include "ChartEvents.h"
#include "ChartExecutor.h"
#include "ChartTables.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace chart {

class ChartEngine : private IChartTables {
public:
    ChartEngine();
    ~ChartEngine();
    ChartEngine(const ChartEngine&) = delete;
    ChartEngine& operator=(const ChartEngine&) = delete;

    std::string Doit(std::string_view text);
    std::string Doit(const char* text) { return Doit(std::string_view(text)); }
    std::string Doit(const std::string& text) { return Doit(std::string_view(text)); }
    QString Doit(const QString& text);

    // TRUE: every Doit that changed the state also redraws.
    bool GetAutoDraw() const;
    void SetAutoDraw(bool on);

    void AddEventSink(IChartEventSink* sink);
    void RemoveEventSink(IChartEventSink* sink);
    void SetView(IChartView* view);  // null: headless, a redraw raises Drawing and ReDraw at once
    void SetViewAspect(int width, int height);

    // Called by the view after painting a frame (UI thread): raises Drawing and ReDraw.
    void NotifyFrameDrawn();
    // Called by the view for a click that picked an object (UI thread).
    void NotifyClick(const std::string& reference);
    void NotifyMouse(int kind, short button, short shift, long x, long y);  // kind 0 down, 1 move, 2 up
    // One animation step (the view's timer, UI thread).
    void AnimationTick();

    // The engine's typed tables (the same object for the engine's life).
    const IChartTables* GetTables() const { return this; }

    // Chart data and element files refused or read only in part since the last call, each "path: why",
    // for the program to tell the user once (its status line); each was logged once ("chart.data").
    std::vector<std::string> TakeDataNotices();

    void SetStoredDefaults(std::vector<std::pair<std::string, std::string>> defaults);
    void SetScriptFolders(std::vector<std::string> folders);

    // Runs fn with the executor under the engine lock (tests, the view's snapshot).
    template <class Fn>
    auto WithLock(Fn&& fn)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        return fn(m_exec);
    }

private:
    // IChartTables: snapshots of the star, constellation and deep-sky data in use.
    std::shared_ptr<const ChartConstellationTable> ConstellationTable() const override;
    std::shared_ptr<const std::vector<ChartStarDesignation>> StarDesignations() const override;
    std::shared_ptr<const ChartDeepSkyTable> DeepSkyTable() const override;
    std::shared_ptr<const ChartElementTable> ElementTable(bool comets) const override;

    void Post(std::function<void()> fn);
    void Deliver(const std::function<void(IChartEventSink&)>& fn);
    void RequestRedraw();

    mutable std::recursive_mutex m_lock;
    ChartExecutor m_exec;
    bool m_autoDraw = false;
    bool m_redrawPending = false;  // UI thread only
    IChartView* m_view = nullptr;
    std::vector<IChartEventSink*> m_sinks;  // UI thread only
    std::shared_ptr<ChartEngine*> m_alive;  // posted work checks it: the engine may be gone
};

}  // namespace chart
