// The star sky of the simulated cameras. The simulated mount publishes where it really points (its
// mechanical axes, before any sync) and the focal length in use; a simulated camera that reads a light
// frame while a pointing is published draws the stars around it instead of its flat test frame: each star as
// wide as the seeing and the focus make it, on the night sky's background, both growing with the exposure,
// with the light's own noise and the read noise. A dark frame holds the bias and noise only; with the flat
// panel lit the chip sees an evenly lit field and no stars. The stars are the chart's star data (its built-in minimum when the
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

// The look of a frame. A star's width is the seeing's and the focus blur's added in quadrature; one count
// is one electron, so the light's noise is the square root of its counts.
struct SimSkyLook {
    double seeingArcsec = 3.0;     // full width at half maximum
    double defocusArcsec = 0.0;    // full width of the blur the focuser's distance from best focus adds
    double background = 800.0;     // bias: counts per unbinned pixel of a frame that saw no light
    double skyPerSecond = 40.0;    // the night sky: counts per unbinned pixel and second of exposure
    double noise = 6.0;            // read noise, counts per sample
    double peakAtMag10 = 6000.0;   // peak counts of a 10th magnitude star in one second at 3" seeing
    bool flatPanel = false;        // a lit panel in front of the telescope: an even field without stars
    double panelPerSecond = 10000.0;  // the panel's counts per unbinned pixel and second
};

// The settings of the simulated sky (section "SimSky" of the settings file), read at every exposure start so
// a user changes them between frames as one turns a focuser or switches a light: "Seeing" (arcseconds),
// "Defocus" (arcseconds of blur) and "FlatPanel" (1 lit). A value not stored keeps the look's own.
inline constexpr const char* kSimSkySection = "SimSky";

// Publishes the pointing (null: no simulated mount, the cameras draw their flat frames).
void SimSkySetPointing(const SimSkyPointing* pointing);
bool SimSkyGetPointing(SimSkyPointing* pointing);
// Flat frames even with a pointing (tests that need known sample values).
void SimSkySetFlat(bool flat);
bool SimSkyIsFlat();
void SimSkySetLook(const SimSkyLook& look);
// The look set last with the settings above applied: what the next exposure sees.
SimSkyLook SimSkyGetLook();
// The pointing the cameras use now: a published pointing and flat frames not asked for.
bool SimSkyActive(SimSkyPointing* pointing);

// The cameras' own record of the last frame they drew from the sky: the seconds it gathered light, as the
// camera that drew it was open (a frame stopped early: up to its stop, to the millisecond of the camera's
// clock); 0 before any frame.
double SimSkyLastFrameSeconds();

// Stars within radiusDeg of (raDeg, decDeg) down to limitMag (at most 13), brightest first.
std::vector<SimSkyStar> SimSkyStars(double raDeg, double decDeg, double radiusDeg, double limitMag);

// Every star of the simulated sky down to limitMag (at most 13), in no particular order: the stars SimSkyStars
// gives around any place, for a catalogue of the whole sky.
std::vector<SimSkyStar> SimSkyAllStars(double limitMag);

// One frame's stars projected onto a chip (north up and east left at roll 0, the pointing at the chip's
// centre), to be drawn row by row.
class CSimSkyFrame {
public:
    // chipWidth, chipHeight: unbinned pixels; pixelUm: pixel size (x, y) in micrometres.
    void Prepare(const SimSkyPointing& pointing, int chipWidth, int chipHeight, const double pixelUm[2],
                 double exposureSec, const SimSkyLook& look, unsigned seed);
    // The exposure stopped after openSec: the frame holds the light of the time it was open, as a frame
    // prepared for that time does (nothing changes when openSec is not shorter than the exposure).
    void StopAt(double openSec);
    // One binned row: count samples from binned column first, each the sum of its bin x bin pixels plus
    // noise, saturating at 65535. A dark frame holds the bias and read noise only.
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
    double m_dBias = 0.0;   // counts per unbinned pixel without light
    double m_dLight = 0.0;  // the sky's or the panel's counts per unbinned pixel over the exposure
    double m_dExposure = 0.0;  // seconds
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

// While it lives, the telescope points the simulated sky at (raDeg, decDeg) through focalMm; at its end
// nothing points and the look is the default again (tests of the cameras that read the sky).
class CSimSkyPointedAt {
public:
    CSimSkyPointedAt(double raDeg, double decDeg, double focalMm)
    {
        SimSkyPointing pointing;
        pointing.raDeg = raDeg;
        pointing.decDeg = decDeg;
        pointing.focalMm = focalMm;
        SimSkySetPointing(&pointing);
    }
    ~CSimSkyPointedAt()
    {
        SimSkySetPointing(nullptr);
        SimSkySetLook(SimSkyLook());
    }
    CSimSkyPointedAt(const CSimSkyPointedAt&) = delete;
    CSimSkyPointedAt& operator=(const CSimSkyPointedAt&) = delete;
};
