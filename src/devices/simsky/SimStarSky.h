// The star sky of the simulated cameras. The simulated mount publishes where it really points (its
// mechanical axes, before any sync) and the focal length in use; a simulated camera that reads a light
// frame while a pointing is published draws the stars around it instead of its flat test frame, with
// seeing, sky background and read noise. The stars are the chart's star data (its built-in minimum when the
// converted data is missing) and, below those, faint filler stars made from the place alone, so every
// field holds enough stars to be matched. SimSkyStars gives the same stars for a catalogue around a place.
//
// Everything here may be called from any thread.
#pragma once

#include <cstdint>
#include <vector>

struct SimSkyStar {
    double ra;   // degrees, J2000
    double dec;  // degrees
    double mag;
};

struct SimSkyPointing {
    double raDeg = 0.0;
    double decDeg = 0.0;
    double rollDeg = 0.0;    // position angle of the chip's up direction, degrees
    double focalMm = 1000.0;
};

// The look of a frame.
struct SimSkyLook {
    double seeingArcsec = 3.0;     // full width at half maximum
    double background = 800.0;     // counts per unbinned pixel
    double noise = 6.0;            // read noise, counts per sample
    double peakAtMag10 = 6000.0;   // peak counts of a 10th magnitude star in one second at 3" seeing
};

// Publishes the pointing (null: no simulated mount, the cameras draw their flat frames).
void SimSkySetPointing(const SimSkyPointing* pointing);
bool SimSkyGetPointing(SimSkyPointing* pointing);
// Flat frames even with a pointing (tests that need known sample values).
void SimSkySetFlat(bool flat);
bool SimSkyIsFlat();
void SimSkySetLook(const SimSkyLook& look);
SimSkyLook SimSkyGetLook();
// The pointing the cameras use now: a published pointing and flat frames not asked for.
bool SimSkyActive(SimSkyPointing* pointing);

// Stars within radiusDeg of (raDeg, decDeg) down to limitMag (at most 13), brightest first.
std::vector<SimSkyStar> SimSkyStars(double raDeg, double decDeg, double radiusDeg, double limitMag);

// One frame's stars projected onto a chip (north up and east left at roll 0, the pointing at the chip's
// centre), to be drawn row by row.
class CSimSkyFrame {
public:
    // chipWidth, chipHeight: unbinned pixels; pixelUm: pixel size (x, y) in micrometres.
    void Prepare(const SimSkyPointing& pointing, int chipWidth, int chipHeight, const double pixelUm[2],
                 double exposureSec, const SimSkyLook& look, unsigned seed);
    // One binned row: count samples from binned column first, each the sum of its bin x bin pixels plus
    // noise, saturating at 65535. A dark frame holds background and noise only.
    void RenderRow(int row, int first, int count, int bin, bool dark, std::uint16_t* out);
    // Rows top..bottom-1 and columns left..right-1 (binned), row by row into out.
    void Render(int left, int top, int right, int bottom, int bin, bool dark, std::uint16_t* out);

    struct Placed {
        double x, y;   // unbinned pixels
        double peak;   // counts
    };
    const std::vector<Placed>& Stars() const { return m_Stars; }  // sorted by y
    double Sigma() const { return m_dSigma; }

private:
    std::vector<Placed> m_Stars;
    double m_dSigma = 1.0;
    double m_dBackground = 0.0;
    double m_dNoise = 0.0;
    std::uint64_t m_nState = 1;
    double NextGauss();
    bool m_bHaveSpare = false;
    double m_dSpare = 0.0;
};

// Gnomonic projection about (ra0, dec0), degrees in, degrees of the tangent plane out (xi east, eta north);
// false behind the plane.
bool SimSkyProject(double ra0, double dec0, double ra, double dec, double* xi, double* eta);
void SimSkyDeproject(double ra0, double dec0, double xi, double eta, double* ra, double* dec);
