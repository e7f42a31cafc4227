// Star widths measured on one image: each star's full width at half maximum (FWHM) along its row and
// column through the peak, kept as w = sqrt(FWHM) x 0.4246609, with their mean and median.
#pragma once

#include <vector>

#include "FwObject.h"
#include "Geometry.h"

class CVelImage;

class PSF : public CObject {
public:
    explicit PSF(const CVelImage* image) : m_pImage(image) {}
    ~PSF() override = default;

    // Measures the star at or near point; 1 and its value stored on success, 0 and nothing stored when
    // there is no background, no peak above it, a missing half-maximum crossing or a FWHM outside 0..20.
    int Add(const CPoint& point);
    int GetCount() const { return m_nCount; }
    // 1 with the value when the list is not empty and the value lies within (1e-6, 20); else 0 and the
    // output untouched. The median sorts the list and takes the upper middle value.
    int GetMeanPSF(double& value) const;
    int GetMedianPSF(double& value);
    int GetMeanFWHM(double& fwhm) const;
    int GetMedianFWHM(double& fwhm);

private:
    static double FwhmToPsf(double fwhm);
    static double PsfToFwhm(double w);
    double Value(int x, int y) const;  // mean over the planes of the raw samples
    bool Background(int x, int y, double peak, double& background) const;
    bool Width(int x, int y, double peak, double background, double& fwhm) const;

    const CVelImage* m_pImage;  // not owned
    std::vector<double> m_List;
    int m_nCount = 0;
};
