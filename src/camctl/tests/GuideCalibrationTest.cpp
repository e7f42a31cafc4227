// The software calibration's machine: the moves it asks for, the rates, backlash and direction it works
// out, and how it ends when a move fails or the measurements do not fit. Replays of simulated runs feed
// it the shifts the simulated sky gave the camera worker.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "GuideCalibration.h"
#include "RelayDirection.h"

namespace {

using Calib = CGuideCalibration;

// A mount that shifts the star by rate x seconds (pixels per second per relay: RA+, RA-, DEC+, DEC-),
// RA along X unless turned, with a backlash (seconds) that a reversal of a drive swallows.
struct Mount {
    double rate[4] = {2.0, 2.0, 1.5, 1.5};
    bool turned = false;
    double backlash = 0.0;
    BYTE lastRa = 0, lastDec = 0;

    CGuideCalibMeasurement Move(const CGuideCalibMove& m)
    {
        const bool ra = m.relay == Calib::RELAY_RA_PLUS || m.relay == Calib::RELAY_RA_MINUS;
        const bool plus = m.relay == Calib::RELAY_RA_PLUS || m.relay == Calib::RELAY_DEC_PLUS;
        BYTE& last = ra ? lastRa : lastDec;
        double t = m.seconds;
        if (last != 0 && last != m.relay) t = std::max(0.0, t - backlash);
        last = m.relay;
        const int index = (ra ? 0 : 2) + (plus ? 0 : 1);
        const double shift = (plus ? 1.0 : -1.0) * rate[index] * t;
        CGuideCalibMeasurement r;
        r.moved = 1;
        r.level = 20000.0;
        (ra != turned ? r.dx : r.dy) = shift;
        return r;
    }
};

// Runs the machine against a mount; failAt: the move (0-based) that fails with failCode.
Calib Calibrate(Mount mount, double tCalib, int backlash, int failAt = -1, BYTE failCode = Calib::CALIB_ABORTED)
{
    Calib c;
    c.Start(tCalib, tCalib, backlash, 50.0, 40.0, 20000.0);
    for (int n = 0; !c.Done() && n < 200; ++n) {
        CGuideCalibMeasurement m = mount.Move(c.NextMove());
        if (n == failAt) m = CGuideCalibMeasurement{0, 0.0, 0.0, 0.0, failCode};
        c.Feed(m);
    }
    EXPECT_TRUE(c.Done());
    return c;
}

}  // namespace

TEST(GuideCalibration, FourEqualPulsesGiveTheRatesAndTheDirection)
{
    struct Case {
        const char* name;
        bool turned;
        double raPlus, raMinus;
        BYTE direction;
    };
    const Case cases[] = {
        {"straight", false, 2.0, 2.5, 0},
        {"turned", true, 2.0, 2.5, CRelayDirection::SWAP_AXES},
        {"RA reversed", false, -2.0, -2.5, CRelayDirection::REVERSE_RA},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Mount mount;
        mount.turned = k.turned;
        mount.rate[0] = k.raPlus;
        mount.rate[1] = k.raMinus;
        const Calib c = Calibrate(mount, 4.0, 0);
        ASSERT_EQ(c.Succeeded(), 1);
        EXPECT_EQ(c.Result(), Calib::CALIB_OK);
        EXPECT_EQ(c.Direction(), k.direction);
        EXPECT_DOUBLE_EQ(c.Pps(0, 0), std::fabs(k.raPlus));
        EXPECT_DOUBLE_EQ(c.Pps(0, 1), std::fabs(k.raMinus));
        EXPECT_DOUBLE_EQ(c.Pps(1, 0), 1.5);
        EXPECT_DOUBLE_EQ(c.Backlash(0, 0), 0.0);
        EXPECT_EQ(c.GetStatus().movesDone, 12);
        EXPECT_EQ(c.GetStatus().movesPlanned, 12);
    }
}

TEST(GuideCalibration, BacklashSeriesFindsWhereThePulsesStartToMove)
{
    Mount mount;
    mount.backlash = 1.0;
    const Calib c = Calibrate(mount, 10.0, 1);
    ASSERT_EQ(c.Succeeded(), 1);
    // Every series pulse reverses its drive: the line through (2.5, 3) and (5, 8) crosses 0 at 1 s.
    EXPECT_DOUBLE_EQ(c.Pps(0, 0), 2.0);
    EXPECT_DOUBLE_EQ(c.Pps(0, 1), 2.0);
    EXPECT_NEAR(c.Backlash(0, 0), 1.0, 1e-9);
    EXPECT_NEAR(c.Backlash(1, 1), 1.0, 1e-9);
    EXPECT_EQ(c.GetStatus().movesDone, c.GetStatus().movesPlanned);
}

TEST(GuideCalibration, EndsWithTheCodeOfWhatWentWrong)
{
    struct Case {
        const char* name;
        Mount mount;
        double tCalib;
        int backlash, failAt;
        BYTE failCode;
        BYTE result, direction;
        int position, raRates;
    };
    Mount opposite;
    opposite.rate[1] = -2.0;  // RA minus pulses move the star the same way as plus pulses
    Mount decOpposite;
    decOpposite.rate[3] = -1.5;
    Mount stuck;
    stuck.rate[2] = 0.3;  // DEC plus pulses move the star less than a pixel
    const Case cases[] = {
        // The direction test ends with the moves done in place of a direction and no position.
        {"aborted in the direction test", Mount{}, 4.0, 0, 2, Calib::CALIB_ABORTED, Calib::CALIB_ABORTED, 2, 0, 0},
        {"missed without a code", Mount{}, 4.0, 0, 1, 0, Calib::CALIB_RA_MISSED, 1, 0, 0},
        {"DEC move failed", Mount{}, 4.0, 0, 9, 0, Calib::CALIB_DEC_MISSED, 0, 1, 0},
        {"RA rates of opposite signs", opposite, 4.0, 0, -1, 0, Calib::CALIB_RA_SIGNS, 0, 1, 0},
        {"DEC rates of opposite signs", decOpposite, 4.0, 0, -1, 0, Calib::CALIB_DEC_SIGNS, 0, 1, 1},
        {"one backlash sample", stuck, 5.0, 1, -1, 0, Calib::CALIB_BACKLASH_SAMPLES, 0, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Calib c = Calibrate(k.mount, k.tCalib, k.backlash, k.failAt, k.failCode);
        EXPECT_EQ(c.Succeeded(), 0);
        EXPECT_EQ(c.Result(), k.result);
        EXPECT_EQ(c.Direction(), k.direction);
        EXPECT_EQ(c.HasPosition(), k.position);
        EXPECT_EQ(c.HasRaRates(), k.raRates);
    }
}

namespace {

// Moves of calibrations on the simulated sky (the camera worker's calibration test): each row is the move
// the worker was asked for and what the frame after it showed.
struct Recorded {
    CGuideCalibMove move;
    CGuideCalibMeasurement measured;
};

// Rates 3.0, 2.5 (RA) and 2.0, 2.2 (DEC) px/s, backlash 1.0 s (RA) and 0.5 s (DEC); TCalib 5 s.
const Recorded kBacklashRun[] = {
    {{8, 10, 1, 1, 0}, {1, 30.301167172297895, -0.40002448466336205, 18223.173774458959, 0}},
    {{4, 10, 1, 1, 0}, {1, -22.502305653982262, -0.0005632829063557665, 18431.299543810077, 0}},
    {{8, 10, 1, 1, 0}, {1, 27.001451628360698, 0.00052243734684509491, 18436.406175114724, 0}},
    {{4, 10, 1, 1, 0}, {1, -22.499769162618591, 0.00024484951032377467, 18218.579892593905, 0}},
    {{4, 10, 1, 0, 1}, {1, -25.000034502245271, 0.00066486393242826125, 18215.199445640108, 0}},
    {{8, 0, 1, 0, 1}, {1, 0.00097746100539097824, -0.0012635767049431479, 18210.971406086843, 0}},
    {{4, 0, 1, 0, 1}, {1, -0.0017042263613262776, -0.00026762604453267613, 18214.41656382885, 0}},
    {{8, 2.5, 1, 0, 1}, {1, 4.4994036262584558, 0.0010556609012866147, 18421.914418019143, 0}},
    {{4, 2.5, 1, 0, 1}, {1, -3.7494415808946115, -0.0010751072278480933, 18874.25081998331, 0}},
    {{8, 5, 1, 0, 1}, {1, 11.999845413998187, 0.00052908842022247882, 18882.551896117624, 0}},
    {{4, 5, 1, 0, 1}, {1, -9.9994271659110581, 0.00088801773672742002, 18885.346343584097, 0}},
    {{1, 10, 0, 1, 1}, {1, -0.00056796276339809992, -20.901435327747237, 19016.66541661046, 0}},
    {{2, 0, 0, 1, 1}, {1, 0.00020653322856389877, -6.9029005743459493e-05, 19018.602285554171, 0}},
    {{1, 0, 0, 1, 1}, {1, 0.0005647689245051879, 0.00095701657136970653, 19012.727248253017, 0}},
    {{2, 2.5, 0, 1, 1}, {1, -0.00065424865802299337, 3.9990074705129857, 18998.799923048482, 0}},
    {{1, 2.5, 0, 1, 1}, {1, 0.00043495906386681327, -4.3986933964725452, 19013.41374710849, 0}},
    {{2, 5, 0, 1, 1}, {1, 3.7663000910015398e-05, 8.999908454713001, 19030.971856915523, 0}},
    {{1, 5, 0, 1, 1}, {1, 0.00026326467867932024, -9.9006600744323379, 18878.392643955762, 0}},
};

// The camera turned by 90 degrees with RA reversed, same rates, no backlash; four pulses of 2 s.
const Recorded kTurnedRun[] = {
    {{8, 10, 1, 1, 0}, {1, 0.3000438068804101, -30.400912638971725, 18217.364874702416, 0}},
    {{4, 10, 1, 1, 0}, {1, -0.00022108250983876587, 24.999908257730006, 18211.499886563332, 0}},
    {{8, 10, 1, 1, 0}, {1, 0.00043218135546396752, -30.000247744226158, 18215.319958294509, 0}},
    {{4, 10, 1, 1, 0}, {1, 0.0012895905455394541, 25.001169768876835, 18231.95002970862, 0}},
    {{8, 2, 0, 1, 1}, {1, -0.0016433570510514528, -6.000582914714073, 18224.940150015576, 0}},
    {{4, 2, 0, 1, 1}, {1, 0.00030590067811431254, 4.9998147718798265, 18218.410945710733, 0}},
    {{4, 2, 0, 1, 1}, {1, -0.00051301222880795194, 5.0003270169250555, 18216.02117429061, 0}},
    {{8, 2, 0, 1, 1}, {1, 0.0013286423661611479, -5.9981756806136417, 18206.460365575182, 0}},
    {{2, 2, 1, 0, 1}, {1, 3.997545664462578, -0.0024983137928558108, 18212.664106634409, 0}},
    {{1, 2, 1, 0, 1}, {1, -4.3982820101460476, 0.0014416131085539519, 18721.43170013581, 0}},
    {{1, 2, 1, 0, 1}, {1, -4.4000769713668433, -9.0083844924038203e-05, 18056.322812549766, 0}},
    {{2, 2, 1, 0, 1}, {1, 3.9988174203091091, -0.0013880668187624678, 18036.542904683673, 0}},
};

}  // namespace

TEST(GuideCalibration, ReplaysOfSimulatedRunsGiveTheirRecordedResults)
{
    struct Run {
        const char* name;
        const Recorded* rows;
        size_t count;
        double tCalib;
        int backlash;
        BYTE direction;
        double pps[2][2], back[2][2];
    };
    const Run runs[] = {
        {"backlash series", kBacklashRun, std::size(kBacklashRun), 5.0, 1, 0,
         {{3.0001767150958925, 2.4999942340065786}, {2.0003603936800061, 2.2007866711839172}}, {{1.0002871318816149, 1.000219908553299}, {0.50085650408418392, 0.50130859839029296}}},
        {"turned, four pulses", kTurnedRun, std::size(kTurnedRun), 2.0, 0, 3,
         {{2.9996896488319287, 2.5000354472012205}, {1.9990907711929218, 2.1995897453782227}}, {{0, 0}, {0, 0}}},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        Calib c;
        c.Start(r.tCalib, r.tCalib, r.backlash, 96.3, 82.6, 18000.0);
        double x = 96.3, y = 82.6;
        for (size_t i = 0; i < r.count; ++i) {
            SCOPED_TRACE(i);
            ASSERT_FALSE(c.Done());
            const CGuideCalibMove& want = r.rows[i].move;
            const CGuideCalibMove& asked = c.NextMove();
            EXPECT_EQ(asked.relay, want.relay);
            EXPECT_EQ(asked.seconds, want.seconds);
            EXPECT_EQ(asked.searchX, want.searchX);
            EXPECT_EQ(asked.searchY, want.searchY);
            EXPECT_EQ(asked.axisMove, want.axisMove);
            c.Feed(r.rows[i].measured);
            x += r.rows[i].measured.dx;
            y += r.rows[i].measured.dy;
        }
        ASSERT_TRUE(c.Done());
        EXPECT_EQ(c.Succeeded(), 1);
        EXPECT_EQ(c.Result(), Calib::CALIB_OK);
        EXPECT_EQ(c.Direction(), r.direction);
        EXPECT_DOUBLE_EQ(c.X(), x);
        EXPECT_DOUBLE_EQ(c.Y(), y);
        for (int axis = 0; axis < 2; ++axis)
            for (int minus = 0; minus < 2; ++minus) {
                EXPECT_DOUBLE_EQ(c.Pps(axis, minus), r.pps[axis][minus]);
                EXPECT_DOUBLE_EQ(c.Backlash(axis, minus), r.back[axis][minus]);
            }
    }
}
