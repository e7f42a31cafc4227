// A power-of-two complex plane with a radix-2 transform, used by the Wiener restoration (not exported).
//
// Both directions are unitary: the forward transform is sum x(j) exp(-2 pi i jk / n) / sqrt(n) along each
// axis and the inverse its exact counterpart, so a forward and an inverse transform give the input back.
#pragma once

#include <vector>

class CFft2D {
public:
    CFft2D() = default;
    virtual ~CFft2D() = default;

    // W and H are the smallest powers of two not below width and height; the plane is zero. 0 when the
    // size is impossible or memory runs out.
    int Create(int width, int height);
    // 0 forward, 1 inverse. Every row, then every column. 0 when the scratch memory cannot be had (the
    // plane is then unchanged).
    int Transform(int direction);
    // Centred Gaussian laid out for circular convolution: exp(-(a^2 + b^2) / (2 x^2)) x 159.155..., with a
    // and b the wrapped distances from element (0, 0).
    void SetGaussianPsf(double x);
    void GetPowerRange(double& minimum, double& maximum) const;
    // G := G conj(P) / (|P|^2 + k) element by element.
    void WienerDivide(const CFft2D& psf, double k);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetWidthLog2() const { return m_nWidthLog2; }
    int GetHeightLog2() const { return m_nHeightLog2; }
    // Element (x, y): real part at [2 (y W + x)], imaginary part after it.
    float* Data() { return m_Data.data(); }
    const float* Data() const { return m_Data.data(); }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nWidthLog2 = 0;
    int m_nHeightLog2 = 0;
    std::vector<float> m_Data;
};
