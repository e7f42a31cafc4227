#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "FwClock.h"
#include "TelCtrl.h"
#include "TelSettings.h"
#include "TelSimMount.h"

namespace {

const tagOBS kSite{35.0, 135.0, 50.0, 0.0};
constexpr double kZone = 9.0;

// A mount on the simulator, the clock standing still at a fixed night.
class TelCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetTestClock(1710075590.0, 9 * 60);
        CTelSimMount::SetOptions(CTelSimOptions());
        CTelSettings::SetPierEast(1);
    }
    void TearDown() override
    {
        CTelSimMount::SetOptions(CTelSimOptions());
        AfxClearTestClock();
    }

    // Date and site first, as the device dialog sends them; the mount then parks on the local meridian.
    int Connect()
    {
        CTelTelescope t;
        GetNowDate(&t.date, kZone);
        t.site = kSite;
        EXPECT_NE(tel.Telescope(2, &t), 0);
        return tel.ConnectVelorr("Simulator", "Simulator", "COM3");
    }

    // A record as the controller builds it: the current date at the site.
    static CTelControl Rec(double raDeg = 0.0, double dec = 0.0)
    {
        CTelControl c;
        c.ra = raDeg;
        c.dec = dec;
        GetNowDate(&c.date, kZone);
        c.site = kSite;
        return c;
    }
    // Local sidereal time at the site now, degrees.
    static double Lst() { return GetLst(TelClockJd(), kSite.longitude); }

    int Busy()
    {
        CTelStatus s;
        EXPECT_NE(tel.Status(0, &s), 0);
        return s.busy;
    }
    CTelControl Pos()
    {
        CTelControl c = Rec();
        EXPECT_NE(tel.Control(CTelCtrl::opGetPos, &c), 0);
        return c;
    }
    // Goes to a position and waits (on the test clock) until the mount arrives.
    void GotoAndArrive(double ra, double dec)
    {
        CTelControl c = Rec(ra, dec);
        ASSERT_NE(tel.Control(CTelCtrl::opGoto, &c), 0);
        AfxAdvanceTestClock(60000);
        ASSERT_EQ(Busy(), 0);
    }

    CTelCtrl tel{nullptr};
};

double RaDiff(double a, double b) { return std::remainder(a - b, 360.0); }

TEST_F(TelCtrlTest, ConnectsAndDisconnects)
{
    EXPECT_EQ(tel.TelIsConnected(), 0);
    EXPECT_EQ(tel.TelGetTelescopeName(), "");
    ASSERT_NE(Connect(), 0);
    EXPECT_EQ(tel.TelIsConnected(), 1);
    EXPECT_EQ(tel.TelGetTelescopeName(), "Simulator");
    EXPECT_EQ(tel.TelGetSlewSpeedMax(), 4);
    EXPECT_EQ(tel.TelescopeGetMsg(0), "");

    EXPECT_NE(tel.Connection(1, nullptr), 0);
    EXPECT_EQ(tel.TelIsConnected(), 0);
    CTelControl c = Rec();
    EXPECT_EQ(tel.Control(CTelCtrl::opGetPos, &c), 0);

    // Connection(0) uses the driver and port used last.
    int reserved = 7;
    EXPECT_NE(tel.Connection(0, &reserved), 0);
    EXPECT_EQ(tel.TelIsConnected(), 1);
}

TEST_F(TelCtrlTest, RefusesUnknownDriversPortsAndAFailingMount)
{
    struct Case { const char* driver; const char* port; };
    const Case cases[] = {{"Nothing.dll", "COM1"}, {"Simulator", "COM0"}, {"Simulator", "COM10"},
                          {"Simulator", "LPT1"},   {"Simulator", ""},     {"Simulator", nullptr},
                          {nullptr, "COM1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(tel.ConnectVelorr("x", c.driver, c.port), 0) << (c.driver ? c.driver : "null") << " "
                                                               << (c.port ? c.port : "null");
        EXPECT_EQ(tel.TelIsConnected(), 0);
    }
    EXPECT_NE(tel.ConnectVelorr("x", "simulator", "com9"), 0);  // names compare without case

    CTelSimOptions o;
    o.refuseConnect = true;
    CTelSimMount::SetOptions(o);
    EXPECT_EQ(Connect(), 0);
    EXPECT_EQ(tel.TelIsConnected(), 0);
}

TEST_F(TelCtrlTest, GotoMovesAtFiniteRateAndIsBusyUntilArrival)
{
    ASSERT_NE(Connect(), 0);
    // Parked at the pole on the meridian; the target is 55 degrees of declination away, so at 4 deg/s the
    // goto takes 13.75 s.
    const double ra = degmal(Lst() - 15.0);
    CTelControl c = Rec(ra, 35.0);
    ASSERT_NE(tel.Control(CTelCtrl::opGoto, &c), 0);
    EXPECT_EQ(Busy(), 1);

    AfxAdvanceTestClock(10000);
    EXPECT_EQ(Busy(), 1);
    EXPECT_NEAR(Pos().dec, 50.0, 1e-9);

    AfxAdvanceTestClock(3700);
    EXPECT_EQ(Busy(), 1);
    AfxAdvanceTestClock(100);
    EXPECT_EQ(Busy(), 0);
    const CTelControl p = Pos();
    EXPECT_NEAR(p.ra, ra, 1e-9);  // degrees, as the goto was given
    EXPECT_NEAR(p.dec, 35.0, 1e-9);

    // Tracking holds the position while time passes.
    AfxAdvanceTestClock(3600 * 1000);
    EXPECT_NEAR(Pos().ra, ra, 1e-9);
}

TEST_F(TelCtrlTest, AbortStopsWhereTheMountIs)
{
    ASSERT_NE(Connect(), 0);
    CTelControl c = Rec(degmal(Lst() - 15.0), 35.0);
    ASSERT_NE(tel.Control(CTelCtrl::opGoto, &c), 0);
    AfxAdvanceTestClock(5000);
    EXPECT_NE(tel.Control(CTelCtrl::opAbort, nullptr), 0);
    EXPECT_EQ(Busy(), 0);
    AfxAdvanceTestClock(20000);
    EXPECT_NEAR(Pos().dec, 70.0, 1e-9);
}

TEST_F(TelCtrlTest, SyncShiftsReportedAndGotoPositions)
{
    ASSERT_NE(Connect(), 0);
    const double ra = degmal(Lst() - 20.0);
    GotoAndArrive(ra, 40.0);

    CTelControl s = Rec(degmal(ra + 0.5), 40.25);
    ASSERT_NE(tel.Control(CTelCtrl::opSync, &s), 0);
    CTelControl p = Pos();
    EXPECT_NEAR(RaDiff(p.ra, ra + 0.5), 0.0, 1e-9);
    EXPECT_NEAR(p.dec, 40.25, 1e-9);

    // After the sync a goto arrives at the position asked for, in the synced frame.
    GotoAndArrive(degmal(ra - 10.0), 30.0);
    p = Pos();
    EXPECT_NEAR(RaDiff(p.ra, ra - 10.0), 0.0, 1e-9);
    EXPECT_NEAR(p.dec, 30.0, 1e-9);

    // No sync while moving, nor on a position that does not exist.
    CTelControl g = Rec(degmal(ra), 50.0);
    ASSERT_NE(tel.Control(CTelCtrl::opGoto, &g), 0);
    EXPECT_EQ(tel.Control(CTelCtrl::opSync, &s), 0);
    tel.Control(CTelCtrl::opAbort, nullptr);
    CTelControl bad = Rec(10.0, 91.0);
    EXPECT_EQ(tel.Control(CTelCtrl::opSync, &bad), 0);
    bad = Rec(NAN, 10.0);
    EXPECT_EQ(tel.Control(CTelCtrl::opSync, &bad), 0);
}

TEST_F(TelCtrlTest, PierSideFlipsWhenTheTargetCrossesTheMeridian)
{
    tel.TelSetTelescopeEast(0);
    ASSERT_NE(Connect(), 0);
    EXPECT_EQ(tel.TelGetTelescopeEast(), 0);  // the side the user set before connecting

    struct Case { double hourAngleDeg; int east; };
    const Case cases[] = {{15.0, 1}, {-15.0, 0}, {30.0, 1}, {-5.0, 0}};
    for (const auto& c : cases) {
        GotoAndArrive(degmal(Lst() - c.hourAngleDeg), 35.0);
        EXPECT_EQ(tel.TelGetTelescopeEast(), c.east) << "hour angle " << c.hourAngleDeg;
    }
    // The side the mount reported outlives the connection.
    tel.Connection(1, nullptr);
    EXPECT_EQ(tel.TelGetTelescopeEast(), 0);
    tel.TelSetTelescopeEast(1);
    EXPECT_EQ(tel.TelGetTelescopeEast(), 1);
}

TEST_F(TelCtrlTest, RefusesAGotoBelowTheHorizon)
{
    ASSERT_NE(Connect(), 0);
    const CTelControl before = Pos();
    CTelControl c = Rec(degmal(Lst()), -80.0);  // never rises at latitude 35 N
    EXPECT_EQ(tel.Control(CTelCtrl::opGoto, &c), 0);
    EXPECT_EQ(Busy(), 0);
    EXPECT_NEAR(Pos().dec, before.dec, 1e-12);

    // The mount's own limit applies too: 30 degrees up refuses a target 20 degrees up.
    CTelSimOptions o;
    o.horizonLimitDeg = 30.0;
    CTelSimMount::SetOptions(o);
    c = Rec(degmal(Lst()), 35.0 - 70.0);  // on the meridian, altitude 20
    EXPECT_EQ(tel.Control(CTelCtrl::opGoto, &c), 0);
    c = Rec(degmal(Lst()), 35.0 - 50.0);  // altitude 40
    EXPECT_NE(tel.Control(CTelCtrl::opGoto, &c), 0);
}

TEST_F(TelCtrlTest, RecordWithoutDateUsesTheMountClockAndSite)
{
    ASSERT_NE(Connect(), 0);
    // A southern site set through Telescope(2): dec -80 is then always up.
    CTelTelescope t;
    GetNowDate(&t.date, kZone);
    t.site = {-35.0, 135.0, 0.0, 0.0};
    ASSERT_NE(tel.Telescope(2, &t), 0);

    CTelControl c;
    c.ra = degmal(Lst());
    c.dec = -80.0;
    EXPECT_NE(tel.Control(CTelCtrl::opGoto, &c), 0);

    // A bad date or site is refused.
    t.date.month = 13;
    EXPECT_EQ(tel.Telescope(2, &t), 0);
    GetNowDate(&t.date, kZone);
    t.site.latitude = 120.0;
    EXPECT_EQ(tel.Telescope(2, &t), 0);
    EXPECT_EQ(tel.Telescope(2, nullptr), 0);

    CTelTelescope r;
    ASSERT_NE(tel.Telescope(0, &r), 0);
    EXPECT_EQ(r.pullPos, 1);
}

TEST_F(TelCtrlTest, MountRunsOnTheDateItWasSent)
{
    // The controller moves the date by its time offset before sending it: -1.5 h sends a date 1.5 h
    // earlier. A record without a date is then computed on that clock: a target 5 degrees west of the
    // meridian now is still east of it for the mount (22.5 degrees earlier in sidereal time).
    struct Case { int direction; int east; };
    const Case cases[] = {{-1, 0}, {+1, 1}};
    for (const auto& c : cases) {
        ASSERT_NE(Connect(), 0);
        CTelTelescope t;
        GetNowDate(&t.date, kZone);
        ChangeDate(&t.date, 1, 30, 0.0, c.direction);
        t.site = kSite;
        ASSERT_NE(tel.Telescope(2, &t), 0);
        CTelControl g;
        g.ra = degmal(Lst() - 5.0);
        g.dec = 35.0;
        ASSERT_NE(tel.Control(CTelCtrl::opGoto, &g), 0);
        EXPECT_EQ(tel.TelGetTelescopeEast(), c.east) << "direction " << c.direction;
        tel.Connection(1, nullptr);
    }
}

TEST_F(TelCtrlTest, DirectionButtonsSlewWhileHeld)
{
    const double rate3 = 600.0 * CTelSimMount::kSiderealDegPerSec;
    const double rate2 = 64.0 * CTelSimMount::kSiderealDegPerSec;
    struct Case { int direction; int speed; double dRa, dDec; };
    const Case cases[] = {{1, 3, 0.0, rate3}, {2, 3, 0.0, -rate3}, {3, 3, rate3, 0.0}, {4, 3, -rate3, 0.0},
                          {1, -1, 0.0, rate2}, {2, 99, 0.0, -rate2}};
    ASSERT_NE(Connect(), 0);
    GotoAndArrive(degmal(Lst() - 15.0), 30.0);
    for (const auto& c : cases) {
        const CTelControl start = Pos();
        CTelControl s = Rec();
        s.direction = c.direction;
        s.state = 1;
        s.speed = c.speed;
        ASSERT_NE(tel.Control(CTelCtrl::opSlew, &s), 0);
        AfxAdvanceTestClock(500);
        EXPECT_EQ(Busy(), 1);
        ASSERT_NE(tel.Control(CTelCtrl::opSlew, &s), 0);  // repeated while held
        AfxAdvanceTestClock(500);
        s.state = 0;
        ASSERT_NE(tel.Control(CTelCtrl::opSlew, &s), 0);
        EXPECT_EQ(Busy(), 0);
        AfxAdvanceTestClock(5000);
        const CTelControl end = Pos();
        EXPECT_NEAR(RaDiff(end.ra, start.ra), c.dRa, 1e-9) << "direction " << c.direction;
        EXPECT_NEAR(end.dec - start.dec, c.dDec, 1e-9) << "direction " << c.direction;
    }
    CTelControl bad = Rec();
    bad.direction = 5;
    bad.state = 1;
    EXPECT_EQ(tel.Control(CTelCtrl::opSlew, &bad), 0);
    EXPECT_EQ(tel.Control(CTelCtrl::opSlew, nullptr), 0);
}

TEST_F(TelCtrlTest, FaultsReachTheCaller)
{
    ASSERT_NE(Connect(), 0);
    CTelSimOptions o;
    o.neverFinishGoto = true;
    CTelSimMount::SetOptions(o);
    CTelControl c = Rec(degmal(Lst() - 15.0), 35.0);
    ASSERT_NE(tel.Control(CTelCtrl::opGoto, &c), 0);
    AfxAdvanceTestClock(600000);
    EXPECT_EQ(Busy(), 1);

    o.dropLink = true;
    CTelSimMount::SetOptions(o);
    EXPECT_EQ(tel.TelIsConnected(), 0);
    EXPECT_EQ(Busy(), 0);
    EXPECT_EQ(tel.Control(CTelCtrl::opGetPos, &c), 0);
    EXPECT_EQ(tel.Control(CTelCtrl::opAbort, nullptr), 0);
    EXPECT_EQ(tel.TelGetTelescopeName(), "");

    CTelStatus s;
    EXPECT_EQ(tel.Status(1, &s), 0);
    EXPECT_EQ(tel.Status(0, nullptr), 0);
    EXPECT_EQ(tel.Control(2, &c), 0);
}

TEST_F(TelCtrlTest, WorkerPollsWhileTheUiConnectsAndMoves)
{
    // The batch job polls busy and position on its worker while the UI connects, moves and disconnects.
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop) {
            CTelStatus s;
            tel.Status(0, &s);
            CTelControl c;
            tel.Control(CTelCtrl::opGetPos, &c);
            tel.TelGetTelescopeEast();
        }
    });
    for (int i = 0; i < 200; ++i) {
        Connect();
        CTelControl c = Rec(degmal(Lst() + (i % 2 ? 10.0 : -10.0)), 30.0);
        tel.Control(CTelCtrl::opGoto, &c);
        AfxAdvanceTestClock(1000);
        tel.Control(CTelCtrl::opAbort, nullptr);
        tel.Connection(1, nullptr);
    }
    stop = true;
    worker.join();
    EXPECT_EQ(tel.TelIsConnected(), 0);
}

struct FakePad : CTelPadView {
    int shown = -1;
    void ShowPadView(int show) override { shown = show; }
};

TEST_F(TelCtrlTest, ShowPadReachesTheRegisteredPadOnly)
{
    CTelStatus s;
    EXPECT_EQ(tel.ShowPad(1), 0);
    tel.Status(0, &s);
    EXPECT_EQ(s.padShown, 0);

    FakePad pad;
    tel.RegisterPad(&pad);
    EXPECT_NE(tel.ShowPad(1), 0);
    EXPECT_EQ(pad.shown, 1);
    tel.Status(0, &s);
    EXPECT_EQ(s.padShown, 1);

    tel.UnregisterPad(&pad);
    tel.Status(0, &s);
    EXPECT_EQ(s.padShown, 0);
    pad.shown = -1;
    EXPECT_EQ(tel.ShowPad(0), 0);
    EXPECT_EQ(pad.shown, -1);
}

}  // namespace
