// The byte blocks of the Bitran command set, whatever channel carries them: exposure times and their
// limits per model, rectangles, the BCD temperatures and the guider's parameter and calibration blocks.
// Plain functions of their arguments; every channel class encodes and decodes through them.
#pragma once

#include <vector>

#include "FwString.h"
#include "Geometry.h"
#include "WinTypes.h"

class CCcdBitranCodec {
public:
    // The value of a double as a protocol byte or word: truncated toward zero, low bits kept.
    static int Truncate(double value);
    static BYTE Lo(int value) { return static_cast<BYTE>(value & 0xFF); }
    static BYTE Hi(int value) { return static_cast<BYTE>((value >> 8) & 0xFF); }
    // A value in tenths as one byte (seconds, pixels).
    static BYTE Tenths(double value) { return static_cast<BYTE>(Truncate(value * 10) & 0xFF); }

    // The exposure time a model's limits allow; `nil` applies the BN rule (the legacy channel does not).
    static double LimitExposureTime(const CString& model, int capabilityFlag, double seconds, bool nil);
    // N lo, N hi, F of an exposure time: u = t (main set) or 10 t (sub set), N = trunc(u), F = trunc(100 (u - N)).
    static void EncodeExposureTime(double seconds, int subSet, BYTE out[3]);
    static double DecodeBcdTemperature(BYTE first, BYTE second);
    // x lo, x hi, y lo, y hi, width lo, width hi, height lo, height hi of a rectangle.
    static void EncodeRect(const RECT& rect, BYTE out[8]);
    static std::vector<BYTE> GuideParamsBlock(double senseX, double senseY, BYTE range, BYTE retry,
                                              double aggressiveX, double aggressiveY);
    static std::vector<BYTE> GuideCalibrationBlock(BYTE direction, const double d[6]);
};
