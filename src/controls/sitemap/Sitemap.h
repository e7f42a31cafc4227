// The program's wrapper of the observatory map control: one member per property or method of the control
// (the number beside each is the control's own id for it). Without a control the members do nothing, the
// texts are empty and the queries answer FALSE.
#pragma once

#include <functional>

#include "RuntimeClass.h"
#include "SiteMapWidget.h"
#include "Wnd.h"

class CSitemap : public CWnd {
    DECLARE_DYNCREATE(CSitemap)
public:
    CSitemap() = default;

    // Makes the control by its class id as a child of parent.
    BOOL Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Flags and small numbers (1, 8, 11 ... 28): kept by the control.
    void SetBoolProperty(int id, BOOL value);
    void SetShortProperty(int id, short value);
    CString GetInstallFolder();                 // 2
    CString GetDataFolder();                    // 3
    void SetDataFolder(LPCSTR folder);          // 3; "\" is taken as a separator
    void SetElevationFolder(LPCSTR folder);     // 5
    void SetScale(double scale);                // 7
    void Redraw();                              // 53
    BOOL PointToPosition(int x, int y, double* longitude, double* latitude);  // 54
    void CenterOn(double longitude, double latitude);                         // 55
    void SetSiteMarker(const SiteMarker& marker);                             // 59
    BOOL GetHeight(double longitude, double latitude, int* height);           // 63

    // The control's events: Click, MouseUp, PositionMoved and Progress.
    void SetEventHandlers(std::function<void()> click, std::function<void(short, short, long, long)> mouseUp,
                          std::function<void(int, long)> positionMoved,
                          std::function<void(long, short, const QString&, bool&)> progress);

    SiteMapWidget* Control() const;
};
