// A value of an image dialog shown in an edit, stepped by a spin button and held by a trackbar as
// (value - offset) x scale, cut to an integer.
#pragma once

#include "WinTypes.h"

class CWnd;

struct CValueTrack {
    int edit = 0;
    int spin = 0;
    int slider = 0;  // 0: none
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 1.0;
    double scale = 1.0;
    double offset = 0.0;

    bool Owns(int id) const { return id == edit || id == spin || (slider && id == slider); }
    int Position(double value) const;
    double FromPosition(int position) const { return position / scale + offset; }
    // The trackbar's range and tick marks every ticks positions (0: none).
    void Setup(CWnd* dialog, int low, int high, int ticks = 0) const;
    // Moves the trackbar to the value, with redraw.
    void Move(CWnd* dialog, double value) const;
    // The trackbar's position as a value.
    double Read(CWnd* dialog) const;
};
