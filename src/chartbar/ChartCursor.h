// What a click in the chart means: object information (mode 0) or measuring between two objects (mode 1).
// The mode asked for by the settings toolbar holds while no modifier key is down; Shift asks for
// information and Control for measuring for as long as they are held, and Alt alone keeps what the
// modifiers chose last. A change of the effective mode is sent to the chart, and the mouse cursor follows.
#pragma once

#include "Keys.h"

class CCorVel;

class CChartCursor {
public:
    enum { MODE_NORMAL = 0, MODE_MEASURE = 1 };
    enum : UINT { IDC_NORMAL = 1050, IDC_MEASURE = 1056 };

    CChartCursor();
    virtual ~CChartCursor();

    // The mode the toolbar asks for; the chart is updated and redrawn.
    void SetMode(CCorVel* chart, int mode);
    // Reads the modifier keys and sends the effective mode's statements when it changed; second, when
    // given, is a further chart that only shows information.
    void Update(CCorVel* chart, CCorVel* second);

    int GetRequestedMode() const { return m_nMode; }
    int GetEffectiveMode() const { return m_nEffective; }
    int GetAppliedMode() const { return m_nApplied; }
    int GetCursorKind() const { return m_nKind; }
    int GetShownKind() const { return m_nShown; }
    HCURSOR GetCursor(int kind) const { return kind == MODE_MEASURE ? m_hMeasure : m_hNormal; }

private:
    HCURSOR m_hNormal = nullptr;
    HCURSOR m_hMeasure = nullptr;
    BOOL m_bAlt = FALSE;
    BOOL m_bControl = FALSE;
    BOOL m_bShift = FALSE;
    int m_nKind = 0;
    int m_nShown = -2;
    int m_nMode = MODE_NORMAL;
    int m_nModifierMode = MODE_NORMAL;
    int m_nEffective = MODE_NORMAL;
    int m_nApplied = -2;
};
