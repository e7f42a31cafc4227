/*
 * Sets up, moves and reads the trackbar of a value; without one, Setup and Move do nothing and
 * Read gives the minimum.
 */
#include "ValueTrack.h"

#include "Controls.h"
#include "Wnd.h"

namespace {

CSliderCtrl* SliderOf(CWnd* dialog, int id)
{
    return id && dialog ? dynamic_cast<CSliderCtrl*>(dialog->GetDlgItem(id)) : nullptr;
}

}  // namespace

// The 1e-9 keeps rounding errors from losing a position: 0.29 at scale 100 comes out just below 29
// and would be cut to 28.
int CValueTrack::Position(double value) const { return static_cast<int>((value - offset) * scale + 1e-9); }

void CValueTrack::Setup(CWnd* dialog, int low, int high, int ticks) const
{
    if (auto* s = SliderOf(dialog, slider)) {
        s->SetRange(low, high, TRUE);
        if (ticks > 0) s->SetTicFreq(ticks);
    }
}

void CValueTrack::Move(CWnd* dialog, double value) const
{
    if (auto* s = SliderOf(dialog, slider)) s->SetPos(Position(value));
}

double CValueTrack::Read(CWnd* dialog) const
{
    auto* s = SliderOf(dialog, slider);
    return s ? FromPosition(s->GetPos()) : minimum;
}
