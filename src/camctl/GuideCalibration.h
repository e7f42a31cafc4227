// The measuring steps of the software relay calibration as a state machine: it names the next relay
// move, takes the measurement of each move (one per call to Feed) and works out the direction test, the
// rates of both axes and their backlash. It does no camera work itself: the camera worker pulses the
// relay, takes the frame, measures the star's shift and feeds it back.
//
// Steps: the direction test (two RA plus and minus pulses of 10 s, searched along both axes), then RA,
// then DEC, each by four equal pulses (plus, minus, minus, plus of TCalib seconds) or, with backlash
// compensation, by a take-up pulse and a series of growing plus and minus pulses.
#pragma once

#include <utility>
#include <vector>

#include "WinTypes.h"

// One relay move the worker is to make.
struct CGuideCalibMove {
    BYTE relay = 0;        // 8 RA+, 4 RA-, 2 DEC+, 1 DEC-
    double seconds = 0.0;  // pulse length
    int searchX = 0;       // search the star in a horizontal band
    int searchY = 0;       // in a vertical band (both: the brighter candidate)
    int axisMove = 0;      // a move of an axis measurement (its frame is saved with the log), not the test
};

// What one move gave.
struct CGuideCalibMeasurement {
    int moved = 0;      // 0: the move failed (aborted, relay or frame failure); nothing else is read
    double dx = 0.0;    // shift of the star, pixels
    double dy = 0.0;
    double level = 0.0; // star level in the new frame
    BYTE result = 0;    // the move's result code (0, or the missed or aborted code)
};

class CGuideCalibration {
public:
    enum State : int { DIRECTION_TEST, AXIS_PULSES, AXIS_TAKE_UP, AXIS_SERIES_PLUS, AXIS_SERIES_MINUS, DONE };
    // Result codes.
    enum : BYTE {
        CALIB_OK = 0,
        CALIB_RA_MISSED = 1,
        CALIB_DEC_MISSED = 2,
        CALIB_RA_SIGNS = 3,
        CALIB_DEC_SIGNS = 4,
        CALIB_BACKLASH_NEGATIVE = 6,
        CALIB_BACKLASH_SAMPLES = 7,
        CALIB_ABORTED = 8,
    };
    enum : BYTE { RELAY_RA_PLUS = 8, RELAY_RA_MINUS = 4, RELAY_DEC_PLUS = 2, RELAY_DEC_MINUS = 1 };

    // What the guiding windows may read while the calibration runs.
    struct Status {
        State state = DONE;
        int axis = 0;       // 0 RA, 1 DEC (axis states only)
        int movesDone = 0;  // progress: moves done so far, in the planned count's terms
        int movesPlanned = 0;
    };

    // Moves planned for one axis.
    static int PlannedMoves(double tCalib, int backlashComp);

    // A new calibration from the star at (x, y) with level count.
    void Start(double tCalibX, double tCalibY, int backlashComp, double x, double y, double count);
    // The move to make next; only while not Done().
    const CGuideCalibMove& NextMove() const { return m_Move; }
    // Takes the measurement of NextMove() and goes on.
    void Feed(const CGuideCalibMeasurement& m);
    int Done() const { return m_State == DONE ? 1 : 0; }
    Status GetStatus() const;

    // ---- the outcome (once Done) ----
    // 1 calibrated; 0 failed with Result() telling why.
    int Succeeded() const { return m_bSucceeded; }
    BYTE Result() const { return m_byResult; }
    // The direction bits found (CRelayDirection); after a failed direction test the moves done instead.
    BYTE Direction() const { return m_byDirection; }
    // Whether the outcome carries the star's final position (every end after the direction test).
    int HasPosition() const { return m_bHasPosition; }
    // Whether the RA rates were accepted (stored even when the DEC rates then fail their check).
    int HasRaRates() const { return m_bRaRates; }
    double X() const { return m_dX; }
    double Y() const { return m_dY; }
    double Count() const { return m_dCount; }
    // [axis][0 plus, 1 minus]
    double Pps(int axis, int minus) const { return m_dPps[axis][minus]; }
    double Backlash(int axis, int minus) const { return m_dBack[axis][minus]; }

private:
    using Series = std::vector<std::pair<double, double>>;

    // One method per state: each takes the measurement of the state's move and sets the next move.
    void OnDirectionTest(const CGuideCalibMeasurement& m);
    void OnAxisPulses(const CGuideCalibMeasurement& m);
    void OnAxisTakeUp(const CGuideCalibMeasurement& m);
    void OnAxisSeries(const CGuideCalibMeasurement& m, bool plus);

    // Position, level and result after a move that went through.
    double Advance(const CGuideCalibMeasurement& m);
    void BeginAxis(int axis);
    void EndAxis();
    void FailAxis();
    void Finish();
    void Fail(BYTE code, BYTE direction, bool withPosition);
    void Ask(BYTE relay, double seconds, int searchX, int searchY, int axisMove);
    void NextSeriesPulse();
    double AxisTime() const { return m_nAxis == 0 ? m_dTCalibX : m_dTCalibY; }
    BYTE PlusRelay() const { return m_nAxis == 0 ? RELAY_RA_PLUS : RELAY_DEC_PLUS; }
    BYTE MinusRelay() const { return m_nAxis == 0 ? RELAY_RA_MINUS : RELAY_DEC_MINUS; }

    State m_State = DONE;
    CGuideCalibMove m_Move;
    double m_dTCalibX = 0.0, m_dTCalibY = 0.0;
    int m_bBacklash = 0;
    int m_nPlannedX = 0, m_nPlannedY = 0;
    double m_dX = 0.0, m_dY = 0.0, m_dCount = 0.0;
    BYTE m_byResult = CALIB_OK;
    BYTE m_byDirection = 0;
    int m_nMovesDone = 0;
    int m_nAlongY = 0;  // direction-test moves that went more along Y than X
    int m_nStep = 0;    // moves of the current test or pulse set
    int m_nAxis = 0;
    int m_bAlongX = 1;  // the current axis is measured along X
    double m_dAlong[4] = {0, 0, 0, 0};
    double m_dSeriesTime = 0.0;
    Series m_Plus, m_Minus;
    double m_dPps[2][2] = {};
    double m_dBack[2][2] = {};
    int m_bSucceeded = 0;
    int m_bHasPosition = 0;
    int m_bRaRates = 0;
};
