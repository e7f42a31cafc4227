// The polar-scope reticle window: the reticle of the mount's polar scope and, twice a second, where
// Polaris must stand in it for the site and the current time, with the date, the time and the local
// sidereal time. It takes over a static of its dialog (SubclassDlgItem).
#pragma once

#include "Dc.h"
#include "EphCalc.h"
#include "GdiObject.h"
#include "Wnd.h"
#include "WndMsgMap.h"

// Polaris for a local date and site: the local sidereal time and Polaris' right ascension and declination
// of date (degrees). The site's lst field is written.
void PolePolarisOfDate(const tagADATE& local, tagOBS* site, double* lstDeg, double* raDeg, double* decDeg);
// The local date of a UTC instant (seconds since 1970) in a zone of hours east of UT, whole seconds.
tagADATE PoleLocalDate(double unixUtc, double zoneHours);

class CCtrlPole : public CWnd {
public:
    static constexpr UINT kTimerId = 1702;
    static constexpr int kTimerMs = 500;
    static constexpr int kPatterns = 5;

    CCtrlPole(double latitude, double longitude, double altitude, double timeZone);
    ~CCtrlPole() override;

    // Patterns 0..4; other values are ignored.
    void SetPattern(int pattern);
    void SetZoom(int zoom);
    int GetPattern() const { return m_nPattern; }

    // Draws the frame for the current time into the frame bitmap and the window.
    void DrawFrame();
    // What the last frame showed, for the window's own checks.
    CPoint GetPolarisPoint() const { return m_ptPolaris; }
    CPoint GetCentre() const { return m_ptCentre; }
    double GetScale() const { return m_dScale; }
    double GetBaseScale() const { return m_dBaseScale; }
    int GetLineHeight() const { return m_nLineHeight; }
    int GetQuadrant() const { return m_nQuadrant; }
    double GetPolarisRa() const { return m_dRa; }
    double GetPolarisDec() const { return m_dDec; }
    double GetLst() const { return m_dLst; }
    const CString& GetTopText() const { return m_strTop; }
    COLORREF GetFramePixel(int x, int y) const { return m_dcFrame.GetPixel(x, y); }

    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void Prepare();
    void DrawPattern(CDC* dc, CPoint centre, double scale);

    double m_dBaseScale = 1.0;
    int m_nLineHeight = 16;
    int m_nZoom = 0;
    int m_nQuadrant = -1;
    int m_nPrevQuadrant = -1;
    int m_bRedraw = 1;
    CBitmap m_bmFrame;
    CBitmap m_bmReticle;
    CDC m_dcReticle;
    CDC m_dcFrame;
    CRect m_rcClient;
    double m_dRa = 0.0;
    double m_dDec = 0.0;
    int m_nPattern = 0;
    int m_bInit = 0;
    BOOL m_bTimer = FALSE;
    double m_dLst = 0.0;
    double m_dScale = 1.0;
    CPoint m_ptCentre;
    CPoint m_ptPolaris;
    CString m_strTop;
};
