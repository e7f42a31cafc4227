/*
 * Keeps a star position that drifts by a random step at each Render, and adds a Gaussian spot
 * there to the samples already in the frame. Reload only arms the first placement; the centre is
 * known once Render sees the size of a frame. The image pointer is kept for later calls with null,
 * so that image must still exist then.
 */
#include "PseudoStar.h"

#include <cmath>
#include <vector>

#include "FwClock.h"
#include "Registry.h"
#include "VelImage.h"

namespace {
constexpr double kRandomMax = 32767.0;
}

CPseudoStar::CPseudoStar()
{
    Reload();
}

void CPseudoStar::Reload()
{
    CRegistry::Read("AutoGuide", "PseudoStarPeak", kDefaultPeak, &m_dPeak);
    CRegistry::Read("AutoGuide", "PseudoStarSigma", kDefaultSigmaPixels, &m_dSigma);
    CRegistry::Read("AutoGuide", "PseudoStarMove", kDefaultMovePixels, &m_dMove);
    // A profile without width has no shape to draw (it would put NaN at the centre).
    if (!(m_dSigma > 0.0) || !std::isfinite(m_dSigma)) m_dSigma = kDefaultSigmaPixels;
    m_dX = m_dY = 0.0;
    m_bFirst = 1;
    m_Random.seed(static_cast<std::mt19937::result_type>(std::llround(AfxGetUnixTime() * 1000.0)));
}

double CPseudoStar::Random()
{
    // The low 15 bits give 0 to 32767, matching kRandomMax.
    return static_cast<double>(m_Random() & 0x7FFF);
}

void CPseudoStar::Render(CVelImage* image)
{
    if (image) m_pImage = image;
    if (!m_pImage) return;
    const int w = m_pImage->GetWidth(), h = m_pImage->GetHeight(), planes = m_pImage->GetPlanes();
    if (w <= 0 || h <= 0 || planes <= 0) return;

    // The centre is added, not assigned, so a Move made between Reload and the first drawing is
    // kept.
    if (m_bFirst) {
        m_dX += (w - 1) * 0.5 + Random() * m_dMove / kRandomMax;
        m_dY += (h - 1) * 0.5 + Random() * m_dMove / kRandomMax;
        m_bFirst = 0;
    } else {
        // Random values of 0 and 32767 give steps of -m_dMove and +m_dMove.
        m_dX += Random() * m_dMove * 2.0 / kRandomMax - m_dMove;
        m_dY += Random() * m_dMove * 2.0 / kRandomMax - m_dMove;
    }

    // The profile exp(-r^2 / sigma^2) factors into a column and a row term.
    const double s2 = m_dSigma * m_dSigma;
    std::vector<double> column(static_cast<size_t>(w)), row(static_cast<size_t>(h));
    for (int i = 0; i < w; ++i) column[static_cast<size_t>(i)] = std::exp(-(i - m_dX) * (i - m_dX) / s2);
    for (int j = 0; j < h; ++j) row[static_cast<size_t>(j)] = m_dPeak * std::exp(-(j - m_dY) * (j - m_dY) / s2);

    for (int p = 0; p < planes; ++p) {
        for (int j = 0; j < h; ++j) {
            float* samples = m_pImage->GetRowAdr(j, p);
            if (!samples) return;
            const double rowFactor = row[static_cast<size_t>(j)];
            for (int i = 0; i < w; ++i)
                samples[i] = static_cast<float>(samples[i] + rowFactor * column[static_cast<size_t>(i)]);
        }
    }
}
