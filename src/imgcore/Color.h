// One colour held in three spaces: RGB (0..1, display value / 255), XYZ and L*a*b*, with this system's
// own gamma (2.2) and an equal-energy white (every row of the RGB-to-XYZ matrix sums to 5.6508).
#pragma once

class CColor {
public:
    CColor() = default;
    CColor(const CColor&) = default;
    CColor& operator=(const CColor&) = default;
    virtual ~CColor() = default;

    void SetRgb(double r, double g, double b) { R = r; G = g; B = b; }
    void SetXyz(double x, double y, double z) { X = x; Y = y; Z = z; }
    void SetLab(double l, double a, double b) { L = l; A = a; Bb = b; }

    double GetR() const { return R; }
    double GetG() const { return G; }
    double GetB() const { return B; }
    double GetX() const { return X; }
    double GetY() const { return Y; }
    double GetZ() const { return Z; }
    double GetL() const { return L; }
    double Geta() const { return A; }
    double Getb() const { return Bb; }

    // The RGB fields receive the linearised values, then X, Y, Z the matrix applied to them.
    void RgbToXyz(double r, double g, double b);
    // Stores X, Y, Z and solves the matrix back to gamma-encoded R, G, B (negative parts become 0).
    void XyzToRgb(double x, double y, double z);
    void RgbToLab(double r, double g, double b);
    void LabToRgb(double l, double a, double b);

private:
    void SolveRgb();  // R, G, B from X, Y, Z: inverse matrix, clamp at 0, inverse gamma

    double R = 0, G = 0, B = 0;
    double X = 0, Y = 0, Z = 0;
    double L = 0, A = 0, Bb = 0;
};
