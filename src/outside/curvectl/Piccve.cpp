/*
 * Forwards the program's calls to the tone-curve widget behind this window. The widget is looked
 * up anew through Control() on each call, so no pointer to it is kept here. The vector overloads
 * compare the length and then use the pointer overloads, which have no length to check.
 */
#include "Piccve.h"

#include "OwnerDraw.h"
#include "ToneCurveWidget.h"

IMPLEMENT_DYNCREATE(CPiccve, CWnd)

BOOL CPiccve::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // Registering first makes sure that the class id is known when the next line looks it up.
    CurveCtlRegister();
    return AfxCreateControl(this, kToneCurveClassId, windowName, style, rect, parent, id);
}

// Null both when there is no widget and when it is of another type; the other members test for
// this.
ToneCurveWidget* CPiccve::Control() const { return dynamic_cast<ToneCurveWidget*>(GetWidget()); }

short CPiccve::GetSampleCount()
{
    auto* c = Control();
    return static_cast<short>(c ? c->SampleCount() : 0);
}

short CPiccve::GetDataLength()
{
    auto* c = Control();
    return static_cast<short>(c ? c->DataLength() : 0);
}

short CPiccve::GetRangeStart()
{
    auto* c = Control();
    return static_cast<short>(c ? c->RangeStart() : 0);
}

short CPiccve::GetRangeEnd()
{
    auto* c = Control();
    return static_cast<short>(c ? c->RangeEnd() : 0);
}

void CPiccve::SetCurveData(float* data)
{
    if (auto* c = Control()) c->SetCurveData(data);
}

void CPiccve::GetCurveData(float* data)
{
    // Without a control the caller's array keeps its earlier content.
    if (auto* c = Control()) c->GetCurveData(data);
}

void CPiccve::SetHistogram(float* heights)
{
    if (auto* c = Control()) c->SetHistogram(heights);
}

void CPiccve::PrepareCurveData(float* data)
{
    if (auto* c = Control()) c->PrepareCurveData(data);
}

void CPiccve::SetCurveSamples(float* data, BOOL flag)
{
    if (auto* c = Control()) c->SetCurveSamples(data, flag != FALSE);
}

void CPiccve::SetCurveData(std::vector<float>& data)
{
    // Needs 256 + 1 + 2 * 32 = 321 floats; in a longer vector the rest is ignored.
    if (data.size() >= static_cast<size_t>(ToneCurveWidget::kLength)) SetCurveData(data.data());
}

void CPiccve::GetCurveData(std::vector<float>& data)
{
    if (data.size() >= static_cast<size_t>(ToneCurveWidget::kLength)) GetCurveData(data.data());
}

void CPiccve::SetHistogram(std::vector<float>& heights)
{
    if (heights.size() >= static_cast<size_t>(ToneCurveWidget::kSamples)) SetHistogram(heights.data());
}

void CPiccve::SetCurveSamples(std::vector<float>& data, BOOL flag)
{
    // Only the 256 samples are read, so a vector without the point section is enough.
    if (data.size() >= static_cast<size_t>(ToneCurveWidget::kSamples)) SetCurveSamples(data.data(), flag);
}

void CPiccve::SetToneCurveChanged(std::function<void()> handler)
{
    // The widget holds the handler, so set it after the control exists, and again if the control
    // is made anew.
    if (auto* c = Control()) c->SetChangedHandler(std::move(handler));
}
