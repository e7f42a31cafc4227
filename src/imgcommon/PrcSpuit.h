// The colour picker: picked values in slots 0..6 (0..4 listed by the dialogs, 5 and 6 the view's
// foreground and background picks), each the value of plane 0 and of planes 0, 1 and 2.
#pragma once

#include "Geometry.h"
#include "WinTypes.h"

class CVelImage;

class CPrcSpuit {
public:
    static constexpr int kSlots = 7;
    enum Method { Maximum = 0, Minimum = 1, Mean = 2, Median = 3 };

    CPrcSpuit() { Clear(); }
    virtual ~CPrcSpuit() = default;

    void Clear();
    // A square from point - size/2 to point + size/2, clipped to the image; nothing is stored when no
    // pixel of it lies inside the image or the method is unknown.
    void Set(CVelImage* image, CPoint point, int size, int method, int slot);
    void Set(CVelImage* image, CRect rect, int method, int slot);
    void Get(double* value, double* red, double* green, double* blue, int slot) const;
    BOOL Exist(int slot) const;
    int GetNum() const { return 5; }

private:
    static int Slot(int slot) { return slot < 0 ? 0 : (slot > kSlots - 1 ? kSlots - 1 : slot); }
    struct Pick {
        float value[4];
        BOOL filled;
    };
    Pick m_Slots[kSlots];
};
