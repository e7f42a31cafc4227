// The histogram of an image between a minimum and a maximum, drawn into a plain static item of a dialog,
// with up to five numbered marks at the values sampled with the image view's eyedropper.
//
// A plain member of its dialog. Init takes the item over (it paints from the state kept here); Draw, from
// the dialog's painting, computes the histogram when asked to (with the wait cursor) and has the item repaint; Invalidate asks for a new computation at the next Draw (after
// the range changed). The item cannot paint while its dialog paints, so no computing message is drawn
// into it.
#pragma once

#include <memory>

#include "FwString.h"
#include "Geometry.h"
#include "WinTypes.h"

class CDC;
class CHstDisplayItem;
class CPrcSpuit;
class CVelImage;
class CWnd;

class CHstDisplay {
public:
    static constexpr int kMaxBins = 1024;
    static constexpr int kMarkers = 5;

    CHstDisplay();
    CHstDisplay(const CHstDisplay&) = delete;
    CHstDisplay& operator=(const CHstDisplay&) = delete;
    ~CHstDisplay();

    // Binds the item and returns the bin count: its client width - 2, at most kMaxBins (the range of the
    // slider under it).
    int Init(CWnd* item);
    // Markers 0 .. 4 from the eyedropper samples that exist.
    void SetMarkers(const CPrcSpuit* samples);
    void SetMarker(double grey, double red, double green, double blue, int index);
    // Recomputes when asked to and repaints. plane -1: all planes (plane 0 of a one-plane image). The texts
    // receive the range ends with the decimals one bin needs, when the histogram is computed.
    void Draw(CVelImage* image, double minimum, double maximum, int plane, CString* minText, CString* maxText);
    // The next Draw computes the histogram again; the item repaints.
    void Invalidate();

    // What the item shows.
    int GetBinCount() const { return m_nBins; }
    int GetBin(int index) const { return index >= 0 && index < m_nBins ? m_Bins[index] : 0; }
    int GetScaleReference() const { return m_nScaleRef; }
    int GetComputeCount() const { return m_nComputed; }
    // The x of a marker in the item, 0 when it is not drawn (absent or not strictly inside the range).
    int MarkerX(int index) const;
    // Paints bars and markers (or the computing message) into dc over the item's client rectangle.
    void Paint(CDC* dc, const CRect& client) const;

private:
    struct Marker {
        double grey = 0.0, red = 0.0, green = 0.0, blue = 0.0;
        BOOL present = FALSE;
    };
    double MarkerValue(const Marker& marker) const;

    std::unique_ptr<CHstDisplayItem> m_pItem;
    double m_dMin = 0.0;
    double m_dMax = 0.0;
    int m_nBins = 0;
    int m_Bins[kMaxBins] = {};
    int m_nScaleRef = 0;
    BOOL m_bRecompute = TRUE;
    int m_nMarkerPlane = -1;    // -1: markers at their grey value, else red, green or blue
    int m_nComputed = 0;
    Marker m_Markers[kMarkers];
};
