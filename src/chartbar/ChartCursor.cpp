/*
 * Works out what a click means from the toolbar's mode and the modifier keys, and tells the charts
 * only when the result changes. SetMode stores the wanted mode and calls Update, which can also be
 * run repeatedly, as it compares the new result with m_nApplied and m_nShown before acting. Both
 * start at -2, which is no mode, so the first Update sends its statements and sets the cursor.
 */
#include "ChartCursor.h"

#include "CorVel.h"

CChartCursor::CChartCursor()
{
    m_hNormal = AfxLoadCursor(IDC_NORMAL);
    m_hMeasure = AfxLoadCursor(IDC_MEASURE);
}

CChartCursor::~CChartCursor() = default;

void CChartCursor::SetMode(CCorVel* chart, int mode)
{
    m_nMode = mode;
    Update(chart, nullptr);
    if (chart) chart->Doit("Show Velar");
}

void CChartCursor::Update(CCorVel* chart, CCorVel* second)
{
    // A negative result means that the key is down.
    m_bAlt = GetKeyState(VK_MENU) < 0;
    m_bControl = GetKeyState(VK_CONTROL) < 0;
    m_bShift = GetKeyState(VK_SHIFT) < 0;
    if (!m_bAlt && !m_bControl && !m_bShift) {
        m_nEffective = m_nMode;
    } else {
        // Control is tested after Shift and so wins when both are held. With Alt alone neither
        // line runs and m_nModifierMode keeps its last value.
        if (m_bShift) m_nModifierMode = MODE_NORMAL;
        if (m_bControl) m_nModifierMode = MODE_MEASURE;
        m_nEffective = m_nModifierMode;
    }
    m_nKind = m_nEffective;
    if (m_nEffective != m_nApplied) {
        if (chart) {
            if (m_nEffective == MODE_MEASURE) {
                chart->Doit("Init Measure");
                chart->Doit("Operation.ClickZoom = FALSE");
                chart->Doit("Measure.Visible = TRUE");
            } else {
                chart->Doit("Operation.ClickData = TRUE");
                chart->Doit("Measure.Visible = FALSE");
            }
        }
        // The second chart gets the same statements in either mode, so it stays on information
        // while the first one measures.
        if (second) {
            second->Doit("Operation.ClickData = TRUE");
            second->Doit("Operation.ClickZoom = FALSE");
            second->Doit("Measure.Visible = FALSE");
        }
        m_nApplied = m_nEffective;
    }
    // Set again only when it changes: the idle pass runs this too, and the mouse may be over another window.
    if (m_nShown != m_nKind)
        if (HCURSOR cursor = GetCursor(m_nKind)) ::SetCursor(cursor);
    m_nShown = m_nKind;
}
