// A check a caller can run before centring on an object in horizontal coordinates: an object that never
// rises at the site is reported (OK goes on, Cancel stops), and one below the horizon at the chart's time
// opens the below-horizon graph, where a click picks a time the chart then moves to.
#pragma once

class CCorVel;
class CWnd;

class COrrLookCheck {
public:
    COrrLookCheck() = default;
    virtual ~COrrLookCheck() = default;

    // IDOK (1) to go on, IDCANCEL (2) when the user cancelled. name null: the path names the object.
    int DoModal(CWnd* parent, CCorVel* engine, const char* path, const char* name);
};
