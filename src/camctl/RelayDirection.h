// Which guide relay corrects a star offset along each guide-chip axis, given how the camera sits on the
// mount. Relay codes: 0 DEC plus, 1 RA plus, 2 DEC minus, 3 RA minus.
#pragma once

#include "WinTypes.h"

class CRelayDirection {
public:
    enum : int { DEC_PLUS = 0, RA_PLUS = 1, DEC_MINUS = 2, RA_MINUS = 3 };

    // Camera direction byte: bit 0 chip axes swapped against RA/DEC, bit 1 RA reversed, bit 2 DEC reversed.
    enum : BYTE { SWAP_AXES = 1, REVERSE_RA = 2, REVERSE_DEC = 4 };

    CRelayDirection() = default;
    virtual ~CRelayDirection() = default;

    // Stores the camera direction byte and rebuilds the map from it.
    void SetDirection(BYTE direction);
    BYTE GetDirection() const { return m_byDirection; }

    // Relay code for a negative or positive offset along the chip's X or Y axis.
    int GetXMinus() const { return m_nXMinus; }
    int GetXPlus() const { return m_nXPlus; }
    int GetYMinus() const { return m_nYMinus; }
    int GetYPlus() const { return m_nYPlus; }

private:
    int m_nXMinus = RA_PLUS;
    int m_nXPlus = RA_MINUS;
    int m_nYMinus = DEC_PLUS;
    int m_nYPlus = DEC_MINUS;
    BYTE m_byDirection = 0;
};
