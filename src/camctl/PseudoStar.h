// A synthetic guide star for testing guiding without a sky: drawn into each light guide frame, it
// wanders randomly between frames and follows the relay pulses and AO tilts sent to the camera, so the
// guide loops see their own corrections. Lives on the camera worker thread; owned by the worker and
// borrowed by the camera object.
#pragma once

#include <random>

class CVelImage;

class CPseudoStar {
public:
    CPseudoStar();
    virtual ~CPseudoStar() = default;

    // Re-reads "AutoGuide"/"PseudoStarPeak", "PseudoStarSigma", "PseudoStarMove" from the registry,
    // puts the star back so that the next drawing places it near the frame centre, and reseeds the
    // random walk from the clock.
    void Reload();
    // Takes one random step and adds the star to every plane of image (null: the last image drawn into;
    // nothing when there never was one). The image is borrowed, not owned.
    void Render(CVelImage* image);
    // Shifts the star by (dx, dy) frame pixels.
    void Move(double dx, double dy)
    {
        m_dX += dx;
        m_dY += dy;
    }

    double GetX() const { return m_dX; }
    double GetY() const { return m_dY; }
    double GetPeak() const { return m_dPeak; }
    double GetSigma() const { return m_dSigma; }
    double GetMove() const { return m_dMove; }

    static constexpr double kDefaultPeak = 5000.0;
    static constexpr double kDefaultSigmaPixels = 2.5;
    static constexpr double kDefaultMovePixels = 0.5;

private:
    double Random();  // uniform integer 0..32767

    double m_dMove = kDefaultMovePixels;   // random step, pixels
    CVelImage* m_pImage = nullptr;
    double m_dSigma = kDefaultSigmaPixels; // profile width, pixels
    double m_dPeak = kDefaultPeak;         // value added at the centre
    double m_dY = 0.0, m_dX = 0.0;         // frame pixels
    int m_bFirst = 1;
    std::mt19937 m_Random;
};
