// The stored description of the camera behind the chart's field-of-view frame: chip and pixel size, the
// tracking chip's size and offset and the camera's name, kept in registry section "Ccd" (read when the
// record is made, written when it goes). Dialog() lets the user change it with CDlgCcdInformation and
// then also gives the pixel scale; the caller sends WM_CHART_ANGLEOFFIELD to the main window after IDOK.
#pragma once

#include "FwString.h"

// Field and pixel angles of a chip behind a telescope (sizes in mm or um, focal length in mm).
// The full angle of a chip side, degrees.
double CcdFieldAngleDeg(double sizeMm, double focalMm);
// The full angle of one pixel, degrees.
double CcdPixelAngleDeg(double pixelUm, double focalMm);
// The angle of one pixel as the record keeps it, arc seconds.
double CcdPixelScaleArcSec(double pixelUm, double focalMm);

class CPrcCcdInformation {
public:
    CPrcCcdInformation();
    CPrcCcdInformation(const CPrcCcdInformation&) = default;
    CPrcCcdInformation& operator=(const CPrcCcdInformation&) = default;
    virtual ~CPrcCcdInformation();

    // Runs the CCD information dialog; IDOK when the user accepted, and the record then holds the
    // dialog's sizes and pixel scales.
    int Dialog();

    double m_dChipWidth;       // mm
    double m_dChipHeight;
    double m_dPixelWidth;      // um
    double m_dPixelHeight;
    double m_dTrkCcdOffset;    // mm from the imaging chip; -1 none
    double m_dTrkCcdWidth;     // mm
    double m_dTrkCcdHeight;
    int m_bTrkCcd;             // a tracking chip is fitted (offset not -1)
    double m_dPixelScaleX = 0.0;  // arc seconds per pixel, set by Dialog()
    double m_dPixelScaleY = 0.0;
    CString m_strCamera;

    static constexpr const char* kSection = "Ccd";
};
