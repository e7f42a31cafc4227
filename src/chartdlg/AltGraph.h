// The altitude graph: a strip of one day or night whose columns take the sky's colour by the Sun's
// altitude (day, the three twilights, night), with a bar where the Moon is up, the hour lines with their
// numbers, red bars for a chosen target's altitude and a dark red line at the current time. It paints
// off-screen and then shows the finished picture on the window; a click on the strip turns back into a
// date and time.
//
// Calling order: SetState, SetTarget (optional), then Draw on every paint; or Calc once and DrawOnDlg on
// every paint, which only moves the current-time line over the last picture without asking the chart.
// The strip keeps its own colours in every look: the black hour numbers read on its sky colours.
#pragma once

#include <QImage>
#include <memory>

#include "AltSeries.h"
#include "EphCalc.h"
#include "FwString.h"
#include "Geometry.h"
#include "MemoryDC.h"

class CCorVel;
class CWnd;

class CAltGraph {
public:
    CAltGraph();
    virtual ~CAltGraph();

    // span: hours shown; midnightCenter 1 centres the strip on midnight, 0 on noon; altMag scales the
    // target bars; interval: days per step, 0 keeping the 15-minute default.
    void SetState(int span, int midnightCenter, double altMag, double interval);
    // The chart path of the target ("solar.moon"); false, and no target, for a text that is no path.
    bool SetTarget(const char* name);
    // Fixes the time axis for date (its zone is the graph's zone) and site.
    void SetAtime(tagADATE* date, tagOBS* site);
    void SetAtime(CCorVel* chart);

    // Computes the series and paints the background picture (without the current-time line); the window
    // only gives the size. False when the surface cannot be made: the last picture stays.
    BOOL Calc(CWnd* wnd, CCorVel* chart, tagADATE* date, tagOBS* site);
    // The background picture with the current-time line for date, shown on wnd; nothing is asked of the
    // chart. False when the surface cannot be made: the window keeps its last picture.
    BOOL DrawOnDlg(CWnd* wnd, tagADATE* date, tagOBS* site);
    // Computes and paints everything, current-time line included, and shows it on wnd. False when the
    // surface cannot be made: the window keeps its last picture.
    BOOL Draw(CWnd* wnd, CCorVel* chart, tagADATE* date, tagOBS* site);
    BOOL Draw(CWnd* wnd, CCorVel* chart);

    // point: screen coordinates, turned into wnd's client coordinates in place. Inside the client area
    // the date and time under it go to date and 1 is returned; outside (the right and bottom edges are
    // outside) 0.
    int OnLButtonDown(CWnd* wnd, CPoint* point, tagADATE* date);

    int GetCount() const { return m_nCount; }
    double GetNowJD() const { return m_dNowJD; }
    double GetStartJD() const { return m_dStartJD; }
    int GetSpan() const { return m_nSpan; }
    int IsMidnightCenter() const { return m_bMidnightCenter; }
    double GetAltMag() const { return m_dAltMag; }
    double GetInterval() const { return m_dInterval; }
    const tagADATE& GetStartDate() const { return m_StartDate; }
    // The last finished picture (Draw's or DrawOnDlg's), a null image before the first.
    QImage GetPicture() const { return m_Picture; }
    // The last background picture of Calc.
    QImage GetBackground() const { return m_pBackground ? m_pBackground->GetPicture() : QImage(); }
    const CAltSeries& GetSunSeries() const { return m_Sun; }
    const CAltSeries& GetMoonSeries() const { return m_Moon; }
    const CAltSeries& GetTargetSeries() const { return m_Target; }

    // The sky colour of a Sun altitude.
    static COLORREF SkyColour(double sunAltitude);

private:
    // Paints the whole graph into surface (client size width x height); withNow adds the current-time line.
    void Paint(CMemoryDC& surface, const CRect& client, CCorVel* chart, bool withNow);
    void PaintNowLine(CMemoryDC& surface, const CRect& client);
    bool MakeSurface(CMemoryDC& surface, CWnd* wnd, CRect& client);
    bool Show(CWnd* wnd);

    CMemoryDC m_Draw;
    std::unique_ptr<CMemoryDC> m_pBackground;  // replaced only by a finished picture
    CRect m_rcLast;
    CAltSeries m_Sun;
    CAltSeries m_Moon;
    tagADATE m_StartDate{};
    tagOBS m_Site{};
    int m_nSpan = 12;
    int m_bMidnightCenter = 1;
    int m_nCount = 0;
    double m_dNowJD = 0.0;
    double m_dStartJD = 0.0;
    double m_dInterval = 1.0 / 96.0;
    double m_dAltMag = 1.0;
    CAltSeries m_Target;
    int m_bTarget = 0;
    CString m_strTarget;
    QImage m_Picture;
};
