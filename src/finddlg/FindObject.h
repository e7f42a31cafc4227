// Centring the chart on one object named by its chart path: an object at or below the horizon is refused
// with a message; otherwise the object (and the planet of a planetary moon) is made visible, the view is
// centred on it, optionally tracks it, redraws and lets it blink. Used by the object search and the chart
// bar's search box.
#pragma once

#include "FwString.h"

class CCorVel;
class CWnd;

struct tagFINDOBJECT {
    const char* path = nullptr;        // the object's chart path
    const char* visiblePath = nullptr; // a visibility flag to set TRUE; null or empty: none
    int track = 0;                     // nonzero: the view tracks the object
    const char* name = nullptr;        // display name for messages; null: "天体"
};

class CFindObject {
public:
    CFindObject(CWnd* parent, CCorVel* engine) : m_pParent(parent), m_pCorVel(engine) {}
    virtual ~CFindObject() = default;

    // 1 when the chart was centred, 0 when the object was refused (a message told why; nothing was sent).
    int DoFind(tagFINDOBJECT* request, int blink);

private:
    void ForceShowPlanet(const CString& path);

    CWnd* m_pParent;     // borrowed
    CCorVel* m_pCorVel;  // borrowed
};
