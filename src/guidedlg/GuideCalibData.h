// The calibration data of guiding: the relay move speeds and backlash with the camera's orientation, and
// the AO points, with the focal length, binning factor, pier side and declination they refer to. The data
// follow changes of those (the scaling rules), live in the registry (section "AutoGuide") and are
// exchanged with calibration files ("calib.ini").
#pragma once

#include "CcdRecords.h"
#include "FwString.h"
#include "WinTypes.h"

class CWnd;

class CGuideCalibData {
public:
    // Declinations are taken up to this far from the equator: the cosine stays well away from 0, and
    // rescaling there and back restores the speeds.
    static constexpr double kMaxDeclination = 89.0;

    // The RA speeds are those at the equator: the guide record takes them x cos(m_dDeclination), once.
    double m_dPpsRAplus = 1.0, m_dPpsRAminus = 1.0, m_dPpsDECplus = 1.0, m_dPpsDECminus = 1.0;  // px/s
    double m_dBackRAplus = 0.0, m_dBackRAminus = 0.0, m_dBackDECplus = 0.0, m_dBackDECminus = 0.0;  // s
    BYTE m_byCameraDir = 0;      // CRelayDirection bits
    double m_dDeclination = 0.0; // degrees, the declination the guide record's RA speeds are made for
    BOOL m_bCalibrated = TRUE;
    double m_AOPoint[4][2] = {};  // X+, X-, Y+, Y-: pixels per full mirror amplitude
    int m_nFocalLength = 1000;   // mm
    int m_nBinning = 1;          // binning factor
    int m_nPierSide = 0;         // 0 east, 1 west
    CString m_strState;          // "OK [計測済]" or "OK [name.ext]" after a calibration or a file

    // ---- scaling rules (each multiplies the speeds in place) ----
    // RA speeds x cos(new) / cos(old), declinations beyond kMaxDeclination taken as that.
    static void ChangeCalibDataByDec(double oldDec, double newDec, double* raPlus, double* raMinus);
    // All four x old / new (unchanged for a new factor of 0).
    static void ChangeCalibDataByBinning(int oldFactor, int newFactor, double* a, double* b, double* c, double* d);
    // All four x new / old (unchanged for an old length of 0).
    static void ChangeCalibDataByFLength(int oldLength, int newLength, double* a, double* b, double* c, double* d);
    // A change of pier side flips the right-ascension-reversed bit; the speeds stay.
    void ChangeCalibDataByTelPos(int oldPierSide, int newPierSide);

    // The declination field changed: the new declination (0..90) is kept. The stored speeds stay those of
    // the equator, whether the declination came from the mount, was typed or was spun.
    void SetDeclination(double dec);
    // The binning choice changed: speeds and AO points x old / new.
    void SetBinning(int factor);
    // The telescope's focal length changed: when calibrated, speeds x new / old.
    void SetFocalLength(int mm);
    // The pier-side radios changed.
    void SetPierSide(int side);
    // The telescope was turned over: RA+ and RA- speeds and backlash swap, the RA-reversed bit flips.
    void SwapScopePos();

    // ---- registry ----
    // Relay data; on reading, the out-parameters receive the stored focal length, binning and pier side.
    void UpdateCalibRegistry(BOOL save, int* focalLength, int* binning, int* pierSide);
    // AO points; on reading, the out-parameters receive the stored focal length and binning.
    void UpdateAOCalibRegistry(BOOL save, int* focalLength, int* binning, int* unused);
    // Reads both and adapts them to the current focal length, binning and pier side.
    void ReadRegistry();

    // ---- calibration files ----
    // Writes the relay data; FALSE when the file cannot be written.
    BOOL SaveFile(const CString& path) const;
    // Reads a file of this kind and adapts it; FALSE (nothing changed) for another owner, kind, a newer
    // version or values that are not numbers.
    BOOL LoadFile(const CString& path);
    // The file dialog of the calibration files (save or open); empty when cancelled.
    static CString AskFile(CWnd* parent, BOOL save, const char* defaultName);

    // Seconds one calibration step takes, estimated: chip width and height (pixels) over the binning factor,
    // the camera link's transfer rate by kind (0 parallel, 1 USB, 2 fast, else 1 pixel per second), the
    // exposure, and the moves of the guide camera's make (0 the Bitran cameras, 1 SBIG; 0 for others).
    static double CalcCalibTime(int kind, int chipWidth, int chipHeight, int binning, double exposure, int vendor,
                                double tCalibX, double tCalibY);

    // ---- the worker's record ----
    // A successful relay calibration's results taken from the record, the RA speeds referred to
    // declination 0 from the declination field.
    void TakeCalibration(const CCcdAutoGuide& record);
};
