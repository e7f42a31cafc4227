// One number of an image dialog shown three ways: an edit, a spin button beside it and a trackbar whose
// position holds the value times a scale plus an offset (brightness -100 .. 100 on 0 .. 200 is scale 1,
// offset 100; a strength 0 .. 2 on 0 .. 200 is scale 100, offset 0).
#pragma once

#include <cmath>

#include "Controls.h"
#include "ImgDlgValues.h"

struct CTrackedValue {
    int editId;
    int spinId;
    int trackId;
    double minimum;
    double maximum;
    double step;    // of the spin
    double scale;   // trackbar position = value x scale + offset
    double offset;

    double Clamp(double value) const { return ClampValue(value, minimum, maximum); }
    double Spin(double value, int delta) const { return SpinValue(value, delta, step, minimum, maximum); }
    int Pos(double value) const { return static_cast<int>(std::lround(value * scale + offset)); }
    double Value(int position) const { return (position - offset) / scale; }

    CSliderCtrl* Trackbar(CWnd* dialog) const { return dynamic_cast<CSliderCtrl*>(dialog->GetDlgItem(trackId)); }
    // Range first .. last with a tick every tick positions, the thumb at value.
    void InitTrackbar(CWnd* dialog, int first, int last, int tick, double value) const
    {
        if (CSliderCtrl* bar = Trackbar(dialog)) {
            bar->SetRange(first, last, FALSE);
            bar->SetTicFreq(tick);
            bar->SetPos(Pos(value));
        }
    }
    void MoveTrackbar(CWnd* dialog, double value) const
    {
        if (CSliderCtrl* bar = Trackbar(dialog)) bar->SetPos(Pos(value));
    }
    double FromTrackbar(CWnd* dialog) const
    {
        const CSliderCtrl* bar = Trackbar(dialog);
        return bar ? Value(bar->GetPos()) : minimum;
    }
};
