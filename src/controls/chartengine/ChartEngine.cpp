/*
 * Puts a lock around the statement executor and passes its effects on as redraws and events. Doit
 * runs a text under m_lock, collects what happened in a RunEffects, and posts the redraw and the
 * end-of-script events after the lock is released. Post queues work for the application's thread,
 * and Deliver uses it to call the sinks there. Posted work holds a weak pointer to m_alive, so it
 * does nothing once the engine is destroyed. The sink list, the view pointer and the
 * pending-redraw flag are used without the lock and belong to the UI thread.
 */
#include "ChartEngine.h"

#include "ChartCatalogs.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace chart {

ChartEngine::ChartEngine() : m_alive(std::make_shared<ChartEngine*>(this)) {}

// Clears the pointer for work that has already locked it; work that runs later finds the weak
// pointer expired.
ChartEngine::~ChartEngine() { *m_alive = nullptr; }

std::string ChartEngine::Doit(std::string_view text)
{
    RunEffects fx;
    std::string reply;
    bool autoDraw = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        reply = m_exec.RunText(text, fx);
        autoDraw = m_autoDraw;
    }
    // Events and redraws leave the lock first (handlers call Doit again).
    if (fx.redraw || (autoDraw && fx.changed)) {
        std::weak_ptr<ChartEngine*> alive = m_alive;
        Post([alive] {
            if (auto p = alive.lock(); p && *p) (*p)->RequestRedraw();
        });
    }
    for (int i = 0; i < fx.endOfScript; ++i) Deliver([](IChartEventSink& s) { s.OnEndOfScript(); });
    return reply;
}

QString ChartEngine::Doit(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(Doit(std::string_view(utf8.constData(), size_t(utf8.size()))));
}

std::vector<std::string> ChartEngine::TakeDataNotices()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_exec.TakeDataNotices();
}

bool ChartEngine::GetAutoDraw() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_autoDraw;
}

void ChartEngine::SetAutoDraw(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_autoDraw = on;
}

void ChartEngine::AddEventSink(IChartEventSink* sink)
{
    // Null and a sink already in the list are ignored, so adding a sink twice does not give it an
    // event twice.
    if (sink && std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end()) m_sinks.push_back(sink);
}

void ChartEngine::RemoveEventSink(IChartEventSink* sink)
{
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

void ChartEngine::SetView(IChartView* view) { m_view = view; }

void ChartEngine::SetViewAspect(int width, int height)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_exec.SetViewAspect(width, height);
}

void ChartEngine::Post(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        fn();  // no event loop (a tool run): deliver at once, still outside the lock
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void ChartEngine::Deliver(const std::function<void(IChartEventSink&)>& fn)
{
    std::weak_ptr<ChartEngine*> alive = m_alive;
    Post([alive, fn] {
        auto p = alive.lock();
        if (!p || !*p) return;
        // A handler may remove itself or another sink: walk a copy.
        const std::vector<IChartEventSink*> sinks = (*p)->m_sinks;
        // The second look at m_sinks skips a sink that an earlier handler of this walk removed and
        // may have deleted.
        for (IChartEventSink* s : sinks)
            if (std::find((*p)->m_sinks.begin(), (*p)->m_sinks.end(), s) != (*p)->m_sinks.end()) fn(*s);
    });
}

void ChartEngine::RequestRedraw()
{
    // Runs on the UI thread. A view coalesces its own repaints (and a hidden one paints nothing); without a
    // view several requests before the next frame give one frame.
    if (m_view) {
        m_view->RequestRepaint();
        return;
    }
    if (m_redrawPending) return;
    // Set before Post: without an application object Post runs the work at once and
    // NotifyFrameDrawn clears the flag. Set afterwards, it would stay true and block later
    // redraws.
    m_redrawPending = true;
    std::weak_ptr<ChartEngine*> alive = m_alive;
    Post([alive] {
        if (auto p = alive.lock(); p && *p) (*p)->NotifyFrameDrawn();
    });
}

void ChartEngine::NotifyFrameDrawn()
{
    m_redrawPending = false;
    // Two separate deliveries, so the sinks have had OnDrawing before the first OnReDraw goes out.
    Deliver([](IChartEventSink& s) { s.OnDrawing(); });
    Deliver([](IChartEventSink& s) { s.OnReDraw(); });
}

void ChartEngine::NotifyClick(const std::string& reference)
{
    Deliver([reference](IChartEventSink& s) { s.OnClickData(reference); });
}

void ChartEngine::NotifyMouse(int kind, short button, short shift, long x, long y)
{
    Deliver([=](IChartEventSink& s) {
        if (kind == 0) s.OnMouseDown(button, shift, x, y);
        else if (kind == 1) s.OnMouseMove(button, shift, x, y);
        else s.OnMouseUp(button, shift, x, y);
    });
}

void ChartEngine::AnimationTick()
{
    {
        // The inner block ends the lock before the redraw, which without an application object or
        // a view calls the sinks directly.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_exec.AnimationStep();
    }
    RequestRedraw();
}

std::shared_ptr<const ChartConstellationTable> ChartEngine::ConstellationTable() const
{
    return CurrentCatalogs()->constellationTable;
}

std::shared_ptr<const std::vector<ChartStarDesignation>> ChartEngine::StarDesignations() const
{
    return CurrentCatalogs()->designations;
}

std::shared_ptr<const ChartDeepSkyTable> ChartEngine::DeepSkyTable() const { return CurrentCatalogs()->deepSkyTable; }

// Copies the numbers out under the lock, so a table already handed out does not change when the
// list is loaded anew. ids has one entry per record; firstRecord has one per object and is an
// index into ids. Null when no element file is loaded.
std::shared_ptr<const ChartElementTable> ChartEngine::ElementTable(bool comets) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const DataListState& list = m_exec.State().lists[comets ? 0 : 1];
    if (!list.elements) return nullptr;
    auto table = std::make_shared<ChartElementTable>();
    table->recordCount = int(list.elements->records.size());
    for (const ElementRecord& r : list.elements->records) table->ids.push_back(r.id);
    for (const ElementObject& o : list.elements->objects) table->firstRecord.push_back(o.firstRecord);
    return table;
}

void ChartEngine::SetStoredDefaults(std::vector<std::pair<std::string, std::string>> defaults)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_exec.SetStoredDefaults(std::move(defaults));
}

void ChartEngine::SetScriptFolders(std::vector<std::string> folders)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_exec.Scripts().SetFolders(std::move(folders));
}

}  // namespace chart
