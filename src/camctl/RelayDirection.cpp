/*
 * Builds the relay map from the direction byte: the swap bit picks the axis pairs first, then each
 * reversal bit exchanges one pair.
 */
#include "RelayDirection.h"

#include <utility>

void CRelayDirection::SetDirection(BYTE direction)
{
    m_byDirection = direction;
    if (direction & SWAP_AXES) {
        m_nXMinus = DEC_PLUS;
        m_nXPlus = DEC_MINUS;
        m_nYMinus = RA_PLUS;
        m_nYPlus = RA_MINUS;
    } else {
        m_nXMinus = RA_PLUS;
        m_nXPlus = RA_MINUS;
        m_nYMinus = DEC_PLUS;
        m_nYPlus = DEC_MINUS;
    }
    // A reversed drive swaps the two codes of the axis that carries it.
    auto reverse = [this](int code) {
        if (m_nXMinus == code || m_nXPlus == code)
            std::swap(m_nXMinus, m_nXPlus);
        else
            std::swap(m_nYMinus, m_nYPlus);
    };
    // With SWAP_AXES and REVERSE_RA, Y carries RA, so Y minus becomes RA_MINUS and Y plus RA_PLUS.
    if (direction & REVERSE_RA) reverse(RA_PLUS);
    if (direction & REVERSE_DEC) reverse(DEC_PLUS);
}
