// The comet's motion for stacking on its nucleus: its motion in right ascension and declination per unit
// of time, the object's declination and the image geometry (pixel scale, position angle of the image's
// up direction, mirroring), kept in registry section "PrcShift" (the geometry defaults come from the
// measurement dialog's section "DlgMeasure"), edited in CDlgShift and turned into image pixels per second.
//
// A CPrcShift lives for one use: constructing it reads the settings, destroying it writes them back.
#pragma once

class CPrcShift {
public:
    enum { UNIT_DAY = 0, UNIT_HOUR = 1, UNIT_MINUTE = 2, UNIT_SECOND = 3 };
    enum { RA_HOURS = 0, RA_MINUTES = 1, RA_SECONDS = 2 };
    enum { DC_DEGREES = 0, DC_ARCMIN = 1, DC_ARCSEC = 2 };
    enum { FLIP_NONE = 0, FLIP_LEFT_RIGHT = 1, FLIP_TOP_BOTTOM = 2 };

    CPrcShift();
    virtual ~CPrcShift();
    CPrcShift(const CPrcShift&) = delete;
    CPrcShift& operator=(const CPrcShift&) = delete;

    // The settings dialog; IDOK when the values were taken.
    int Dialog();
    // The motion in image pixels per second (x to the right, y down). No motion for a pixel scale of 0 or
    // an unknown unit.
    void GetShift(double* x, double* y) const;

    int m_nUnitTime = UNIT_MINUTE;
    double m_dMotionRa = 0.0;
    double m_dMotionDc = 0.0;
    double m_dPosDc = 0.0;  // degrees
    int m_nUnitRa = RA_MINUTES;
    int m_nUnitDc = DC_ARCMIN;
    double m_dPixelArcSecX = 9.0;
    double m_dPixelArcSecY = 9.0;
    double m_dImageAngle = 0.0;  // degrees
    int m_nImageFlip = FLIP_NONE;

private:
    void UpdateRegistry(bool save);
};
