// The value axis under a histogram: data values from low to high over bins slider positions. The level and
// threshold dialogs convert between their values and the positions of the slider under the histogram with
// it, and keep two thumbs apart by its minimum gap.
#pragma once

#include <cmath>

#include "NumericDDX.h"

struct CHstAxis {
    double low = 0.0;
    double high = 0.0;
    int bins = 0;

    double Width() const { return high - low; }
    // The position of a value, truncated towards zero; 0 while the axis has no width or no bins.
    int ValueToPos(double value) const
    {
        if (bins <= 0 || !(high > low)) return 0;
        return static_cast<int>((value - low) / (high - low) * bins);
    }
    // The value of a position, cut to the decimals one bin's width needs.
    double PosToValue(int position) const
    {
        if (bins <= 0) return low;
        const double step = (high - low) / bins;
        return CFltPtrCtrl().V(static_cast<double>(position) / bins * (high - low) + low, step);
    }
    // Ten bins' width, a whole number once it is above 1.
    double MinimumGap() const
    {
        if (bins <= 0) return 0.0;
        const double gap = (high - low) / bins * 10.0;
        return gap > 1.0 ? std::floor(gap) : gap;
    }
};
