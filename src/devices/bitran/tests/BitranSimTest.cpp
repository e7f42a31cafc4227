/*
 * Drives the simulated Bitran camera at its successive layers: the timing and cooler models, the
 * controller's byte commands, the bit-clocked port device, the driver calls with injected faults,
 * and images of the simulated sky. Expected values are worked out from the protocol bytes and from
 * set times, so the tests do not wait in real time. Tests whose results depend on the framework
 * clock hold a TestClock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "BitranSimDriver.h"
#include "FwClock.h"
#include "SimStarSky.h"
#include "Tessel2Detect.h"

namespace {

// Pins the framework clock for the life of a test; the destructor gives it back even when an
// ASSERT leaves the test early.
struct TestClock {
    TestClock() { AfxSetTestClock(1.7e9, 0); }
    ~TestClock() { AfxClearTestClock(); }
};

// Clocks one byte into the port device as the card expects: each bit, then the bit with the clock.
void ClockByte(CBitranSimPortDevice& port, BYTE value)
{
    // The first write lowers the clock and the second raises it, which is the edge the device
    // samples. 0x16 goes out as 0, 0, 0, 1, 0, 1, 1, 0.
    for (int bit = 7; bit >= 0; --bit) {
        const BYTE b = static_cast<BYTE>((value >> bit) & 1);
        port.Out(port.Base(), b);
        port.Out(port.Base(), static_cast<BYTE>(b | 2));
    }
}

}  // namespace

TEST(BitranSimModels, BcdTemperatures)
{
    struct Case {
        double t;
        BYTE a, b;
    };
    // -0.4 shows the sign bit surviving when the first byte is zero, and -150.0 is cut to -99.9,
    // giving 0x99 and 0x89.
    const Case cases[] = {{-25.3, 0x25, 0x83}, {0.0, 0x00, 0x00}, {12.7, 0x12, 0x07}, {-0.4, 0x00, 0x84},
                          {99.9, 0x99, 0x09}, {-150.0, 0x99, 0x89}};
    for (const Case& c : cases) {
        BYTE a = 0, b = 0;
        BitranEncodeBcdTemperature(c.t, a, b);
        EXPECT_EQ(a, c.a) << c.t;
        EXPECT_EQ(b, c.b) << c.t;
    }
    EXPECT_DOUBLE_EQ(BitranDecodeBcdTemperature(0x25, 0x83), -25.3);
}

TEST(BitranSimModels, ExposurePreparesExposesThenWaits)
{
    CBitranSimExposure exp;
    EXPECT_EQ(exp.State(0), BT_EXP_IDLE);
    // Started at 1000 with 20 ms of preparing, the 1.5 s exposure runs from 1020 to 2520, so at
    // 1520 there is 1.0 s left.
    exp.Start(1.5, 1000);
    EXPECT_EQ(exp.State(1000), BT_EXP_PREPARING);
    EXPECT_EQ(exp.State(1000 + CBitranSimExposure::kPrepareMs), BT_EXP_EXPOSING);
    EXPECT_NEAR(exp.Remaining(1000 + CBitranSimExposure::kPrepareMs + 500), 1.0, 1e-9);
    EXPECT_EQ(exp.State(1000 + CBitranSimExposure::kPrepareMs + 1500), BT_EXP_DONE);
    // The fault also applies to an exposure that was already done, and Stop clears the state
    // although the fault stays set.
    exp.SetStuck(true);
    EXPECT_EQ(exp.State(100000), BT_EXP_PREPARING);
    exp.Stop();
    EXPECT_EQ(exp.State(100000), BT_EXP_IDLE);
}

TEST(BitranSimModels, CoolerFollowsPowerWithALag)
{
    CBitranSimCooler cooler(20.0);
    cooler.SetPower(255, 0);
    // Full power aims at -20, and one second covers 1 - exp(-0.05) of the 40 degree gap, which
    // gives about 18.05.
    const double early = cooler.Temperature(1000);
    EXPECT_LT(early, 20.0);
    EXPECT_GT(early, 17.5);
    // Another 999 s is about 50 time constants, so the remaining gap is far below the tolerance.
    EXPECT_NEAR(cooler.Temperature(1000000), 20.0 - CBitranSimCooler::kMaxDeltaC, 0.01);
    cooler.SetPower(999, 1000000);
    EXPECT_EQ(cooler.Power(), 255);
    // Both power changes fall at the same time stamp, so no time passes at the clamped power and
    // the warm-up starts from the cold end.
    cooler.SetPower(0, 1000000);
    EXPECT_NEAR(cooler.Temperature(3000000), 20.0, 0.01);
}

TEST(BitranSimController, AnswersStatusHeadsAndImages)
{
    TestClock clock;
    CBitranSimControllerSetup setup;
    setup.version = 31;
    CBitranSimController c(setup);
    c.SetHead(CBitranSimController::SLOT_MAIN, {"BT-200  -0042", 0x0B, 14, 768, 512});

    const BYTE status = 0x80;
    c.Receive(&status, 1);
    BYTE r[20] = {};
    ASSERT_EQ(c.TakeReply(r, 20), 20u);
    EXPECT_EQ(r[0], 0x80);
    EXPECT_EQ(r[3], 31);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 4), 6), "BT200A");

    const BYTE mainInfo = 0x90, subInfo = 0xA0;
    c.Receive(&mainInfo, 1);
    ASSERT_EQ(c.TakeReply(r, 20), 20u);
    EXPECT_EQ(r[3], 0x0B);
    // The explicit length of 16 keeps the three trailing zeros, which a plain C string comparison
    // would drop.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 4), 16), std::string("BT-200  -0042\0\0\0", 16));
    c.Receive(&subInfo, 1);
    ASSERT_EQ(c.TakeReply(r, 20), 20u);
    EXPECT_EQ(r[4], 0);  // no sub head: no name

    const BYTE window[] = {0x16, 2, 0, 1, 0, 3, 0, 2, 0};  // x 2, y 1, 3 x 2
    const BYTE read = 0x94;
    c.Receive(window, sizeof window);
    c.Receive(&read, 1);
    std::vector<WORD> s(6);
    ASSERT_EQ(c.TakeSamples(s.data(), 10), 6u);
    EXPECT_EQ(s[0], BitranSimPixel(0, 2, 1, false));
    // The last of the six samples is column 2 + 2 and row 1 + 1, which shows that the window is
    // sent row by row.
    EXPECT_EQ(s[5], BitranSimPixel(0, 4, 2, false));

    // Exposure time on the sub command set counts tenths: N 5, F 0 = 0.5 s.
    c.SetHead(CBitranSimController::SLOT_SUB, {"BJ-42  -7", 0x0F, 22, 1024, 1024});
    const BYTE time[] = {0x22, 5, 0, 0};
    c.Receive(time, sizeof time);
    EXPECT_DOUBLE_EQ(c.View(CBitranSimController::SLOT_SUB).exposureSeconds, 0.5);

    // A silent controller takes the command but leaves no reply pending.
    c.SetSilent(true);
    c.Receive(&status, 1);
    EXPECT_EQ(c.ReplyPending(), 0u);
}

TEST(BitranSimPort, ClocksCommandsInAndRepliesOutAsWords)
{
    CBitranSimController c;
    c.SetHead(CBitranSimController::SLOT_MAIN, {"BT-200  -0042", 0x0B, 14, 768, 512});
    CBitranSimPortDevice port(c, 0x300);
    // Clock high and control 0 bring the port to rest, with no half-clocked byte or old output
    // left over.
    port.Out(0x300, 2);
    port.Out(0x304, 0);

    // A write-only command: cooler power 0x40, each byte ended with 1 then 0.
    for (BYTE b : {BYTE(0x17), BYTE(0x40), BYTE(0x00)}) {
        ClockByte(port, b);
        port.Out(0x304, 1);
        port.Out(0x304, 0);
    }
    EXPECT_EQ(port.BytesClocked(), 3);
    EXPECT_EQ(c.View(0).power, 0x40);

    // A query: the last byte ended with 1 alone; the reply is read as words.
    ClockByte(port, 0x80);
    port.Out(0x304, 1);
    // Control is still 1 here, so this status look is what completes the query and makes the reply
    // available.
    EXPECT_EQ(port.In(0x308) & 0x04, 0x04);
    EXPECT_EQ(port.InWord(0x30C), 0x8000);  // R[0] 0x80, R[1] error 0
    EXPECT_EQ(port.InWord(0x30C), (3 << 8) | 23);  // value 3, version 23
    port.Out(0x304, 0);  // reply done: the rest is dropped
    EXPECT_EQ(port.In(0x308), 0);

    // An image of one full block and one word: the block reports busy once, then ready.
    const BYTE window[] = {0x16, 0, 0, 0, 0, 0x01, 0x80, 1, 0};  // 32769 x 1
    // The width goes low byte first: 0x01, 0x80 is 0x8001, or 32769, one more than kBlockWords.
    for (BYTE b : window) {
        ClockByte(port, b);
        port.Out(0x304, 1);
        port.Out(0x304, 0);
    }
    ClockByte(port, 0x94);
    port.Out(0x304, 1);
    EXPECT_EQ(port.In(0x308), 0x08);
    EXPECT_EQ(port.In(0x308), 0x04);
    // Reading the whole block counts it down to zero; the single word left is too little for a new
    // block, so the next look says ready without a busy first.
    for (int i = 0; i < CBitranSimPortDevice::kBlockWords; ++i) port.InWord(0x30C);
    EXPECT_EQ(port.In(0x308), 0x04);
    EXPECT_EQ(port.InWord(0x30C), BitranSimPixel(0, 32768, 0, false));
    EXPECT_EQ(port.In(0x308), 0);
}

TEST(BitranSimDriver, FindsOpensAndSharesLikeTheDrivers)
{
    CBitranSimDriver sim;
    sim.AddPci();
    sim.AddUsb(CBitranSimDriver::kPidBpu04);
    CString path;
    ASSERT_EQ(sim.GetInterfaceDetail(BT_GUID_PCI, 0, path), 0u);
    EXPECT_EQ(sim.GetInterfaceDetail(BT_GUID_PCI, 1, path), BT_ERROR_NO_MORE_ITEMS);

    const DWORD rw = BT_ACCESS_READ | BT_ACCESS_WRITE;
    const BTHANDLE device = sim.CreateFile(path + "\\", rw, 0);
    ASSERT_NE(device, BT_INVALID_HANDLE);
    EXPECT_EQ(sim.CreateFile(path + "\\", rw, 0), BT_INVALID_HANDLE);  // not shared
    EXPECT_EQ(BitranGetLastError(), BT_ERROR_SHARING_VIOLATION);

    // The description is returned without a terminator and cut to the caller's buffer.
    sim.SetPciDescription(std::string(3000, 'P'));
    char text[2560];
    DWORD returned = 0;
    // The 3000 characters do not fit the 2560-byte buffer, yet the call succeeds and reports the
    // bytes it filled.
    ASSERT_TRUE(sim.DeviceIoControl(device, BT_IOCTL_DESCRIPTION, nullptr, 0, text, sizeof text, &returned));
    EXPECT_EQ(returned, 2560u);
    EXPECT_TRUE(sim.CloseHandle(device));
    // The refused second open must not have left a handle behind.
    EXPECT_EQ(sim.OpenHandles(), 0);

    // The interface unit's instance id is found under its interface's registry key.
    ASSERT_EQ(sim.GetInterfaceDetail(BT_GUID_USB, 0, path), 0u);
    // A registry key name cannot hold a backslash, so the path appears there with # in its place.
    path.Replace("\\", "#");
    CString instance;
    ASSERT_TRUE(sim.ReadMachineString(
        CString("SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\") + BT_GUID_USB + "\\" + path,
        "DeviceInstance", instance));
    // The search below is case-sensitive, so the id is brought to upper case first.
    instance.MakeUpper();
    EXPECT_GE(instance.Find("\\VID_0964&PID_0005\\"), 0);
}

TEST(BitranSimDriver, FaultsFailShortenAndTimeOut)
{
    TestClock clock;
    CBitranSimDriver sim;
    CBitranSimController& c = sim.AddPci();
    CString path;
    sim.GetInterfaceDetail(BT_GUID_PCI, 0, path);
    const BTHANDLE h = sim.CreateFile(path + "\\", BT_ACCESS_READ | BT_ACCESS_WRITE, 0);
    const BYTE status = 0x80;
    BYTE reply[20];
    DWORD n = 0;

    sim.ShortTransfers(1);
    // A short transfer still reports success, so only the byte count shows that nothing was
    // written.
    EXPECT_TRUE(sim.WriteFile(h, &status, 1, &n));
    EXPECT_EQ(n, 0u);
    sim.FailNextCalls(1);
    EXPECT_FALSE(sim.WriteFile(h, &status, 1, &n));
    EXPECT_EQ(BitranGetLastError(), BT_ERROR_DEVICE_NOT_CONNECTED);
    // The single failure is used up, so this write goes through and queues the reply that the next
    // read gets 19 of 20 bytes of.
    EXPECT_TRUE(sim.WriteFile(h, &status, 1, &n));
    sim.ShortTransfers(1);
    EXPECT_TRUE(sim.ReadFile(h, reply, 20, &n));
    EXPECT_EQ(n, 19u);

    c.SetSilent(true);
    const std::int64_t before = AfxTickCount64();
    // The write to a silent camera succeeds; the fault shows at the read, which gives up after
    // 5000 ms of framework time.
    EXPECT_TRUE(sim.WriteFile(h, &status, 1, &n));
    EXPECT_FALSE(sim.ReadFile(h, reply, 20, &n));
    EXPECT_EQ(BitranGetLastError(), BT_ERROR_SEM_TIMEOUT);
    EXPECT_EQ(AfxTickCount64() - before, 5000);
}

// While the simulated mount points the telescope, a head reads the star sky there: a focus frame of a second
// shows stars, a dark none, and with the flat panel lit the field is even.
TEST(BitranSimController, HeadReadsTheSimulatedSkyWhileAMountPoints)
{
    TestClock clock;
    const CSimSkyPointedAt pointed(83.8, -5.4, 800.0);  // the Orion nebula at 800 mm
    CBitranSimController c;
    c.SetHead(CBitranSimController::SLOT_MAIN, {"BT-200  -0042", 0x0B, 14, 768, 512});
    // Takes one full frame through the command bytes and returns its star count and pixels. The
    // cast to BYTE keeps whole seconds only, so pass values such as 1.0 or 2.0.
    auto frame = [&](BYTE dark, double seconds) {
        const BYTE binning[] = {0x11, 0, 1};
        const BYTE time[] = {0x12, static_cast<BYTE>(seconds), 0, 0};
        const BYTE start[] = {0x13, dark};
        const BYTE window[] = {0x16, 0, 0, 0, 0, 0, 3, 0, 2};  // 768 x 512 from 0, 0
        const BYTE read = 0x94;
        // Binning, time and dark flag have to be in place before the read command asks for the
        // window.
        for (const auto& [data, size] : {std::pair<const BYTE*, size_t>{binning, sizeof binning}, {time, sizeof time},
                                         {start, sizeof start}, {window, sizeof window}, {&read, 1}})
            c.Receive(data, size);
        std::vector<WORD> s(768 * 512);
        EXPECT_EQ(c.TakeSamples(s.data(), s.size()), s.size());
        const std::vector<float> v(s.begin(), s.end());
        return std::pair{Tessel2DetectStars(v, 768, 512, nullptr).size(), v};
    };
    EXPECT_GE(frame(0, 1.0).first, 5u) << "a focus frame of a second";
    EXPECT_GE(frame(0, 2.0).first, 5u);
    EXPECT_EQ(frame(1, 2.0).first, 0u) << "a dark";
    SimSkyLook look;
    look.flatPanel = true;
    SimSkySetLook(look);
    const auto [stars, flat] = frame(0, 2.0);
    EXPECT_EQ(stars, 0u) << "a flat";
    const auto [lo, hi] = std::minmax_element(flat.begin(), flat.end());
    // Two seconds of panel light on top of the background is the expected level, and both extremes
    // must lie within 1000 counts of it.
    const double level = look.background + 2.0 * look.panelPerSecond;
    EXPECT_GT(*lo, level - 1000.0);
    EXPECT_LT(*hi, level + 1000.0) << "evenly lit";
}
