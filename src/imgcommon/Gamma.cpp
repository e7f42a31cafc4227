/*
 * Turns gamma, colour factors and black and white points into three lookup tables, which Convert
 * and GetTable then read. The setters change only the parameters, so Calc must follow them before
 * the tables show the change; Init and Load call it themselves. The on/off state is merely kept
 * here: Convert applies the table whatever its value.
 */
#include "Gamma.h"

#include <cmath>

#include "Registry.h"

namespace {

constexpr const char* kGammaSection = "Gamma";
constexpr const char* kColourNames[3] = {"Red", "Green", "Blue"};
constexpr const char* kBlackNames[3] = {"RedMIN", "GreenMIN", "BlueMIN"};
constexpr const char* kWhiteNames[3] = {"RedMAX", "GreenMAX", "BlueMAX"};

}  // namespace

CGamma::CGamma()
{
    for (auto& table : m_pTable) table = new double[kSize];
    Calc();
}

CGamma::CGamma(const CGamma& other)
{
    for (auto& table : m_pTable) table = new double[kSize];
    CopyFrom(other);
}

CGamma& CGamma::operator=(const CGamma& other)
{
    if (this != &other) CopyFrom(other);
    return *this;
}

CGamma::~CGamma()
{
    for (auto& table : m_pTable) delete[] table;
}

// Both objects must already have their tables. The entries are copied one by one, so each object
// goes on owning and freeing its own arrays.
void CGamma::CopyFrom(const CGamma& other)
{
    m_nState = other.m_nState;
    m_dGamma = other.m_dGamma;
    for (int c = 0; c < 3; ++c) {
        m_dColor[c] = other.m_dColor[c];
        m_dWhite[c] = other.m_dWhite[c];
        m_dBlack[c] = other.m_dBlack[c];
        for (int i = 0; i < kSize; ++i) m_pTable[c][i] = other.m_pTable[c][i];
    }
}

void CGamma::Calc()
{
    for (int c = 0; c < 3; ++c) {
        const double exponent = m_dColor[c] * m_dGamma;
        for (int i = 0; i < kSize; ++i) {
            // With exponent 2, black 50 and white 200, entry 128 is (128 / 255)^2 = 0.252, then
            // 0.252 * 150 + 50 = 87.8, stored as 87.
            double v = std::pow(i / 255.0, exponent);
            // The negated test also turns a NaN into 0. A negative exponent makes entry 0
            // infinite, which the next line limits to 1.
            if (!(v > 0)) v = 0;
            if (v > 1) v = 1;
            m_pTable[c][i] = std::trunc(v * (m_dWhite[c] - m_dBlack[c]) + m_dBlack[c]);
        }
    }
}

void CGamma::Init()
{
    m_dGamma = 1.0;
    Set3(m_dColor, 1.0, 1.0, 1.0);
    Set3(m_dBlack, 0.0, 0.0, 0.0);
    Set3(m_dWhite, 255.0, 255.0, 255.0);
    Calc();
}

void CGamma::Load()
{
    CRegistry::Read(kGammaSection, "Gray", 1.0, &m_dGamma);
    for (int c = 0; c < 3; ++c) {
        CRegistry::Read(kGammaSection, kColourNames[c], 1.0, &m_dColor[c]);
        CRegistry::Read(kGammaSection, kBlackNames[c], 0.0, &m_dBlack[c]);
        CRegistry::Read(kGammaSection, kWhiteNames[c], 255.0, &m_dWhite[c]);
    }
    CRegistry::Read(kGammaSection, "ON", 0, &m_nState, CRegistry::integer);
    Calc();
}

void CGamma::Save() const
{
    // Only state 1 stores the curve parameters; otherwise the registry keeps its earlier ones and
    // just the state is written.
    if (m_nState == 1) {
        CRegistry::Write(kGammaSection, "Gray", m_dGamma);
        for (int c = 0; c < 3; ++c) CRegistry::Write(kGammaSection, kColourNames[c], m_dColor[c]);
        for (int c = 0; c < 3; ++c) CRegistry::Write(kGammaSection, kBlackNames[c], m_dBlack[c]);
        for (int c = 0; c < 3; ++c) CRegistry::Write(kGammaSection, kWhiteNames[c], m_dWhite[c]);
    }
    CRegistry::Write(kGammaSection, "ON", m_nState, CRegistry::integer);
}

double CGamma::Convert(double x, int component) const
{
    const double* table = m_pTable[Component(component)];
    // Written so that a NaN takes the first entry too and never reaches the cast. Fractions are
    // cut off: 127.9 reads entry 127.
    if (!(x >= 0)) return table[0];
    if (x >= 255) return table[255];
    return table[static_cast<int>(x)];
}
