// The monitor correction of the image windows: three 256-entry curves (red, green, blue) that map a
// display value after the image's levels to the value sent to the screen. The main frame keeps one,
// loads it at start and saves it at shutdown (registry section "Gamma").
#pragma once

#include "WinTypes.h"

class CGamma {
public:
    CGamma();
    CGamma(const CGamma& other);
    CGamma& operator=(const CGamma& other);
    virtual ~CGamma();

    void Calc();
    void Init();
    void Load();
    void Save() const;

    // Curve entry of display value x for component 0 red, 1 green, 2 blue (clamped to 0..255).
    double Convert(double x, int component) const;
    // The curve itself (256 entries); component clamped to 0..2.
    const double* GetTable(int component) const { return m_pTable[Component(component)]; }

    void SetGamma(double gamma) { m_dGamma = gamma; }
    double GetGamma() const { return m_dGamma; }
    void SetColor(double red, double green, double blue) { Set3(m_dColor, red, green, blue); }
    void GetColor(double& red, double& green, double& blue) const { Get3(m_dColor, red, green, blue); }
    void SetBlack(double red, double green, double blue) { Set3(m_dBlack, red, green, blue); }
    void GetBlack(double& red, double& green, double& blue) const { Get3(m_dBlack, red, green, blue); }
    void SetWhite(double red, double green, double blue) { Set3(m_dWhite, red, green, blue); }
    void GetWhite(double& red, double& green, double& blue) const { Get3(m_dWhite, red, green, blue); }
    void SetState(int state) { m_nState = state; }
    int GetState() const { return m_nState; }
    int Enable() const { return m_nState; }

    static constexpr int kSize = 256;

private:
    static int Component(int c) { return c < 0 ? 0 : (c > 2 ? 2 : c); }
    static void Set3(double* d, double a, double b, double c) { d[0] = a, d[1] = b, d[2] = c; }
    static void Get3(const double* d, double& a, double& b, double& c) { a = d[0], b = d[1], c = d[2]; }
    void CopyFrom(const CGamma& other);

    int m_nState = 1;
    double m_dGamma = 1.0;
    double m_dColor[3] = {1.0, 1.0, 1.0};
    double m_dWhite[3] = {255.0, 255.0, 255.0};
    double m_dBlack[3] = {0.0, 0.0, 0.0};
    double* m_pTable[3] = {nullptr, nullptr, nullptr};
    int m_nSize = kSize;
};
