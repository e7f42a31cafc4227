// The chart window: CCorVel hosts the chart engine and offers its one text-in, text-out call (Doit);
// CCorVelEx serialises every call and adds the camera-field operations and the click-data readers.
//
// The engine exists with the object, so queries are answered before (and without) the window; Create
// only adds the view. The chart bar owns the object; everybody else borrows the pointer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "ChartEngine.h"
#include "FwString.h"
#include "Sync.h"
#include "Wnd.h"

namespace chart {
class ChartWidget;
}

class CCorVel : public CWnd {
    DECLARE_DYNCREATE(CCorVel)
public:
    CCorVel();
    ~CCorVel() override;

    // Creates the window inside parent and the chart view filling it. className is ignored.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                void* context = nullptr) override;
    BOOL Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The view goes at once (it refers to the engine); the window follows as any window does.
    BOOL DestroyWindow() override;

    // One chart text in, the engine's reply out, unchanged.
    virtual CString Doit(const char* command);

    int GetAutoDraw();
    void SetAutoDraw(int on);
    void AboutBox();
    // Identifies the engine this window hosts (kept for callers that ask).
    static const char* GetClsid();

    // Chart data and element files refused or read only in part since the last call ("path: why"): the
    // program's status line tells each once.
    std::vector<std::string> TakeDataNotices();

    // The engine's typed tables; never null, since the engine lives as long as this object.
    const chart::IChartTables* GetTables() const;

    // The hosting window's handlers of the engine's events (UI thread).
    void AddEventSink(chart::IChartEventSink* sink);
    void RemoveEventSink(chart::IChartEventSink* sink);

    // The view, or null before Create (tests and the chart bar's layout).
    chart::ChartWidget* GetChartWidget() const;

protected:
    chart::ChartEngine& Engine() { return *m_pEngine; }

private:
    std::unique_ptr<chart::ChartEngine> m_pEngine;
    QPointer<chart::ChartWidget> m_pView;  // a child of the window's widget
};

class CCorVelEx : public CCorVel {
public:
    CCorVelEx();
    ~CCorVelEx() override;

    // Holds the lock for the whole engine call: no two commands are ever in the engine at once.
    CString Doit(const char* command) override;

    // Camera field on the chart. Each statement is sent by its own Doit; nothing redraws but Redraw.
    void SetTelescopeFocalLen(int focalLength);
    // first: the sensor's vertical size, second: its horizontal size.
    void SetCameraSize(double first, double second);
    // The guide chip: first vertical, second horizontal size, third its distance from the main field.
    void SetSubCameraSize(double first, double second, double third);
    void SetCameraRoll(double roll);
    void Redraw();

    double GetClickDataRA();
    double GetClickDataDec();
    CString GetClickDataObject();

protected:
    CCriticalSection m_Section;
    // Read once at construction ("Ccd"/"AdjustAoF"): the chart's own and mosaic frames follow the camera too.
    int m_nAdjustAoF = 0;
};
