// Writes the eight magnitude layers of the star catalogue (VELGSC1.DAT/.IDX .. VELGSC8.DAT/.IDX) from a
// star list, each star filed under its small region and layer, brightest first within a region, in the
// form CCatGscReader reads. Used to build a catalogue from another star list and to make test fields
// with known answers.
#pragma once

#include <vector>

#include "FwString.h"

struct CCatGscWriterStar {
    double ra;        // degrees
    double dec;       // degrees
    double mag;
    int classFlags = 1;  // bit 0: a star
};

class CCatGscWriter {
public:
    // Writes all sixteen files into folder (created when missing), each through a temporary file that
    // replaces the old one only when complete. Magnitudes outside -99..99 are clamped. 1 on success;
    // 0 with GetErrorText() on failure.
    int Write(const char* folder, const std::vector<CCatGscWriterStar>& stars);
    // Reads a star list of lines "ra dec mag [class]" (degrees; '#' starts a comment). 0 with
    // GetErrorText() naming the file or the first bad line.
    int ReadList(const char* path, std::vector<CCatGscWriterStar>* stars);
    // Writes the stars that the simulated cameras draw (SimStarSky.h) within radiusDeg of (raDeg, decDeg)
    // down to limitMag: a small catalogue that matches their frames.
    int WriteSimSky(const char* folder, double raDeg, double decDeg, double radiusDeg, double limitMag);
    // Writes every star of the simulated sky down to limitMag: the chart's star data (the converted data
    // when it is installed) and the simulated cameras' faint stars, so that a frame of any place matches.
    int WriteWholeSimSky(const char* folder, double limitMag);

    const CString& GetErrorText() const { return m_strError; }

private:
    CString m_strError;
};
