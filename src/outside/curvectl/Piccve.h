// The program's wrapper of the tone-curve control: a window over the ToneCurveWidget of a dialog template
// (attach it with SubclassDlgItem) or one made by class id with Create. Each member is one call on the
// control; without a control they do nothing and the counts are 0.
#pragma once

#include <functional>
#include <vector>

#include "RuntimeClass.h"
#include "Wnd.h"

class ToneCurveWidget;

class CPiccve : public CWnd {
    DECLARE_DYNCREATE(CPiccve)
public:
    CPiccve() = default;

    // Makes the control by its class id as a child of parent.
    BOOL Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    short GetSampleCount();
    short GetDataLength();
    short GetRangeStart();
    short GetRangeEnd();
    void SetCurveData(float* data);
    void GetCurveData(float* data);
    void SetHistogram(float* heights);
    void PrepareCurveData(float* data);
    void SetCurveSamples(float* data, BOOL flag);
    // The vector forms check the length first (L for curve data, N for histograms) and do nothing on a
    // shorter vector.
    void SetCurveData(std::vector<float>& data);
    void GetCurveData(std::vector<float>& data);
    void SetHistogram(std::vector<float>& heights);
    void SetCurveSamples(std::vector<float>& data, BOOL flag);

    // The control's ToneCurveChanged event.
    void SetToneCurveChanged(std::function<void()> handler);

    ToneCurveWidget* Control() const;
};
