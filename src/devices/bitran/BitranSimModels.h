// Small models of a simulated Bitran camera head: exposure timing and the thermo-electric cooler. Both run
// on the framework clock (milliseconds of AfxTickCount64), so tests drive them with the test clock.
#pragma once

#include <cstdint>

#include "WinTypes.h"

// Exposure states as the head reports them in its status reply.
enum : BYTE {
    BT_EXP_IDLE = 0,
    BT_EXP_PREPARING = 1,  // clearing the chip before the exposure proper
    BT_EXP_EXPOSING = 2,
    BT_EXP_DONE = 5,  // the frame waits in the controller for read-out
};

class CBitranSimExposure {
public:
    static constexpr std::int64_t kPrepareMs = 20;

    void Start(double seconds, std::int64_t nowMs);
    void Stop() { m_byState = BT_EXP_IDLE; }
    // Fault: the head never gets past preparing.
    void SetStuck(bool stuck) { m_bStuck = stuck; }

    BYTE State(std::int64_t nowMs) const;
    // Seconds of exposure left (0 when not exposing).
    double Remaining(std::int64_t nowMs) const;
    // Seconds the chip has been exposed (none while preparing, the whole exposure once it is done).
    double Exposed(std::int64_t nowMs) const;

private:
    BYTE m_byState = BT_EXP_IDLE;
    bool m_bStuck = false;
    std::int64_t m_nStartMs = 0;
    std::int64_t m_nLengthMs = 0;
};

// The cooler pulls the chip below ambient in proportion to the power (0..255 gives 0..kMaxDeltaC); the
// temperature follows that set-point with a first-order lag of kTimeConstantMs.
class CBitranSimCooler {
public:
    static constexpr double kMaxDeltaC = 40.0;
    static constexpr double kTimeConstantMs = 20000.0;

    explicit CBitranSimCooler(double ambientC = 20.0) : m_dAmbient(ambientC), m_dTemp(ambientC) {}

    void SetPower(int power, std::int64_t nowMs);
    int Power() const { return m_nPower; }
    double Temperature(std::int64_t nowMs);
    double Ambient() const { return m_dAmbient; }
    void SetTemperature(double tempC) { m_dTemp = tempC; }

private:
    void Advance(std::int64_t nowMs);

    double m_dAmbient;
    double m_dTemp;
    int m_nPower = 0;
    std::int64_t m_nLastMs = -1;
};

// A temperature as the two BCD bytes of the protocol: tenths of a degree, hundreds and tens in the first
// byte, units in the low nibble of the second, bit 7 of the second set for negative. Clamped to +-99.9.
void BitranEncodeBcdTemperature(double tempC, BYTE& first, BYTE& second);
double BitranDecodeBcdTemperature(BYTE first, BYTE second);
