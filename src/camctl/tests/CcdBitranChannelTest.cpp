// The Bitran channels (PCI, USB, legacy ports) against the simulated machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "BitranSimDriver.h"
#include "CamTestUtil.h"
#include "CcdBitranPci.h"
#include "CcdBitranUsb.h"
#include "CcdBitranVxd.h"
#include "FwClock.h"
#include "MsgBox.h"

namespace {

enum class Channel { Pci, Usb, Vxd };

// One simulated computer for a test. It replaces the process-wide test clock, Bitran driver and
// message box responder and clears them again at the end, so two of these must not overlap in
// time. Declare it before the cameras that use it: they are then destroyed first, while the driver
// still exists.
struct Machine {
    CBitranSimDriver sim;
    std::vector<CString> boxes;
    Machine()
    {
        AfxSetTestClock(1.7e9, 0);
        BitranSetDriver(&sim);
        // Answers each box with OK so that no test waits for a user, and keeps the text for the
        // test to check. The responder holds this object's address, so it has to be removed before
        // the object goes.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& box) {
            boxes.push_back(box.text);
            return IDOK;
        });
    }
    ~Machine()
    {
        AfxSetMessageBoxResponder({});
        BitranSetDriver(nullptr);
        AfxClearTestClock();
    }
};

CBitranSimHeadSetup Head(const char* name, int w, int h) { return {name, 0x0F, 14, w, h}; }

std::unique_ptr<CCcdBitran> MakeCamera(Channel channel)
{
    switch (channel) {
    case Channel::Pci: return std::make_unique<CCcdBitranPci>(CCD_TYPE_BITRAN_BT200);
    // The USB camera is made as a BJ type whatever head the test fits, including the BT-200 and
    // BN-52C heads.
    case Channel::Usb: return std::make_unique<CCcdBitranUsb>(CCD_TYPE_BITRAN_BJ);
    default: return std::make_unique<CCcdBitranVxd>(CCD_TYPE_BITRAN_BT200);
    }
}

// The legacy card is opened under the same port code as the PCI card; the camera class makes the
// difference.
int PortOf(Channel channel) { return channel == Channel::Usb ? CCD_PORT_USB1 : CCD_PORT_PCI; }

// Reads rect of a chip and checks every sample against the simulated frame of the slot.
void ExpectFrame(CCcdBitran& cam, RECT rect, int main, int slot, bool dark, const char* what)
{
    // Right and bottom are exclusive: RECT{5, 3, 21, 11} holds 16 * 8 = 128 samples.
    std::vector<WORD> buffer(static_cast<size_t>((rect.right - rect.left) * (rect.bottom - rect.top)), 0);
    // A failed ASSERT leaves just this helper, not the test that called it.
    ASSERT_TRUE(cam.ReadImage(rect, buffer.data(), main)) << what;
    // Wrong samples are counted and reported once, as a bad frame would otherwise print thousands
    // of failures.
    size_t i = 0, wrong = 0;
    for (LONG y = rect.top; y < rect.bottom; ++y)
        for (LONG x = rect.left; x < rect.right; ++x)
            if (buffer[i++] != BitranSimPixel(slot, x, y, dark)) ++wrong;
    EXPECT_EQ(wrong, 0u) << what << ": first sample " << buffer[0] << " expected "
                         << BitranSimPixel(slot, rect.left, rect.top, dark);
    // No read may leave a remainder in the total once it has ended.
    EXPECT_EQ(cam.GetReadTotal(), 0) << what;
}

// Sets, starts and waits out an exposure of seconds on the chip; true when it reached the done state.
bool Expose(CCcdBitran& cam, double seconds, int main, BYTE dark)
{
    // The time has to be set before the start. The first status must be 2 (running) because the
    // test clock has not moved yet; 5 is the done state.
    if (!cam.SetExposureTime(seconds, main) || !cam.StartExposure(dark, main, 0)) return false;
    BYTE state = 0;
    double remaining = 0;
    if (!cam.GetExposureStatus(state, remaining, main) || state != 2) return false;
    // 50 ms past the end: an exposure of 0.5 s moves the clock by 550 ms.
    AfxAdvanceTestClock(static_cast<std::int64_t>(seconds * 1000) + 50);
    return cam.GetExposureStatus(state, remaining, main) && state == 5;
}

}  // namespace

TEST(CcdBitranChannel, EveryHeadSeriesConnectsExposesAndReadsInItsByteOrder)
{
    struct Case {
        const char* what;
        Channel channel;
        WORD productId;  // USB only
        const char* mainHead;  // empty: none
        const char* subHead;
        int mode;
        int mainSlot;  // where the main chip's head sits in the controller
    };
    const Case cases[] = {
        {"PCI BT-200 two heads", Channel::Pci, 0, "BT-200  -0042", "BT-200  -0043", CCcdBitran::MODE_BOTH, 0},
        {"PCI BJ-40", Channel::Pci, 0, "BJ-40  -11", "", CCcdBitran::MODE_MAIN, 0},
        {"PCI sub head only", Channel::Pci, 0, "", "BT-200  -0043", CCcdBitran::MODE_SUB, 1},
        {"USB BJ-41, high byte first", Channel::Usb, CBitranSimDriver::kPidCamera, "BJ-41  -7", "",
         CCcdBitran::MODE_MAIN, 0},
        {"USB BN-52C, machine order", Channel::Usb, CBitranSimDriver::kPidCamera, "BN-52C  -260015", "",
         CCcdBitran::MODE_MAIN, 0},
        {"USB BT-200", Channel::Usb, CBitranSimDriver::kPidCamera, "BT-200  -0042", "", CCcdBitran::MODE_MAIN, 0},
        {"USB BJ-42 behind a BPU-04", Channel::Usb, CBitranSimDriver::kPidBpu04, "", "BJ-42  -3",
         CCcdBitran::MODE_BPU, 1},
        {"legacy BT-200", Channel::Vxd, 0, "BT-200  -0042", "", CCcdBitran::MODE_MAIN, 0},
        {"legacy BJ-40 sub head", Channel::Vxd, 0, "", "BJ-40  -5", CCcdBitran::MODE_SUB, 1},
    };
    for (const Case& c : cases) {
        // A fresh machine for each case, so heads, handles and boxes of one case cannot reach the
        // next.
        Machine m;
        CBitranSimController& ctl = c.channel == Channel::Pci   ? m.sim.AddPci()
                                    : c.channel == Channel::Usb ? m.sim.AddUsb(c.productId)
                                                                : m.sim.AddLegacy();
        const bool bn = CString(c.mainHead).Find("BN") >= 0;
        // An empty name leaves the slot without a head.
        if (*c.mainHead) ctl.SetHead(0, Head(c.mainHead, bn ? 1360 : 768, bn ? 1024 : 512));
        if (*c.subHead) ctl.SetHead(1, Head(c.subHead, 768, 512));
        auto cam = MakeCamera(c.channel);
        ASSERT_TRUE(cam->Open(PortOf(c.channel))) << c.what << (m.boxes.empty() ? "" : m.boxes.back().GetString());
        EXPECT_TRUE(m.boxes.empty()) << c.what;
        EXPECT_EQ(cam->GetMode(), c.mode) << c.what;

        CString model, display;
        cam->GetModelName(model, display, 1);
        // The expected model is the head name without its last hyphen and what follows, so "BT-200
        // -0042" becomes "BT-200". Searching from the right spares the hyphen inside the model
        // name.
        CString expected = *c.mainHead ? c.mainHead : c.subHead;
        expected = expected.Left(expected.ReverseFind('-'));
        expected.TrimRight();
        EXPECT_STREQ(model, expected) << c.what;

        ASSERT_TRUE(Expose(*cam, 0.5, 1, 0)) << c.what;
        // A lone sub head is still addressed as the main chip, so the pixels are compared with the
        // slot from the table: slot 1 for "PCI sub head only".
        ExpectFrame(*cam, RECT{5, 3, 21, 11}, 1, c.mainSlot, false, c.what);
        if (c.mode == CCcdBitran::MODE_BOTH) {
            // The second chip is exposed dark, so that a mix-up of slots or of the dark flag gives
            // different samples from the first read.
            ASSERT_TRUE(Expose(*cam, 0.2, 0, 1)) << c.what;
            ExpectFrame(*cam, RECT{0, 0, 7, 3}, 0, 1, true, c.what);
        }
        cam->Close();
        EXPECT_FALSE(cam->IsOpen()) << c.what;
        EXPECT_EQ(ctl.View(c.mainSlot).power, 0) << c.what;  // the cooler is off after Close
        EXPECT_EQ(m.sim.OpenHandles(), 0) << c.what;
    }
}

TEST(CcdBitranChannel, RegulationCoolsTheHeadOnEveryChannel)
{
    for (Channel channel : {Channel::Pci, Channel::Usb, Channel::Vxd}) {
        Machine m;
        CBitranSimController& ctl = channel == Channel::Pci   ? m.sim.AddPci()
                                    : channel == Channel::Usb ? m.sim.AddUsb(CBitranSimDriver::kPidCamera)
                                                              : m.sim.AddLegacy();
        ctl.SetHead(0, Head("BT-200  -0042", 768, 512));
        auto cam = MakeCamera(channel);
        ASSERT_TRUE(cam->Open(PortOf(channel)));
        cam->SetCooling(1, 0.0, 1);
        // The test itself calls IdleCooling after moving the clock; 600 steps of 500 ms make 300
        // s.
        for (int step = 0; step < 600; ++step) {  // five minutes of 500 ms steps
            AfxAdvanceTestClock(500);
            cam->IdleCooling();
        }
        double t = 99;
        ASSERT_TRUE(cam->GetTemperature(t, 1));
        // Two checks on one reading: it has to be close to the set point, and it has to agree with
        // the temperature the simulated head really has.
        EXPECT_NEAR(t, 0.0, 1.0) << static_cast<int>(channel);
        EXPECT_NEAR(t, ctl.View(0).temperature, 0.06);
        // Holding the set point must still take cooler power.
        EXPECT_GT(ctl.View(0).power, 50);
        cam->Close();
    }
}

TEST(CcdBitranChannel, ControllerThatStopsAnsweringClosesTheCamera)
{
    for (Channel channel : {Channel::Pci, Channel::Usb, Channel::Vxd}) {
        Machine m;
        CBitranSimController& ctl = channel == Channel::Pci   ? m.sim.AddPci()
                                    : channel == Channel::Usb ? m.sim.AddUsb(CBitranSimDriver::kPidCamera)
                                                              : m.sim.AddLegacy();
        ctl.SetHead(0, Head("BT-200  -0042", 768, 512));
        auto cam = MakeCamera(channel);
        ASSERT_TRUE(cam->Open(PortOf(channel)));
        ctl.SetSilent(true);
        double t = 0;
        // One unanswered query has to fail and close the camera. The read and the exposure that
        // follow must then be refused as well.
        EXPECT_FALSE(cam->GetTemperature(t, 1));
        EXPECT_FALSE(cam->IsOpen());
        std::vector<WORD> buffer(16);
        EXPECT_FALSE(cam->ReadImage(RECT{0, 0, 4, 4}, buffer.data(), 1));
        EXPECT_FALSE(cam->StartExposure(0, 1, 0));
        // Closing a camera that has already closed itself must be harmless and leave no handle
        // behind.
        cam->Close();
        EXPECT_EQ(m.sim.OpenHandles(), 0);

        // The controller answers again: a new connection works, with no fault left over.
        ctl.SetSilent(false);
        // The same camera object is opened again, so an error state kept from the silent phase
        // would show here.
        ASSERT_TRUE(cam->Open(PortOf(channel))) << static_cast<int>(channel);
        EXPECT_TRUE(cam->GetTemperature(t, 1));
        cam->Close();
    }
}

TEST(CcdBitranChannel, ExposureThatNeverStartsIsGivenUpAndStopped)
{
    for (Channel channel : {Channel::Pci, Channel::Vxd}) {
        Machine m;
        CBitranSimController& ctl = channel == Channel::Pci ? m.sim.AddPci() : m.sim.AddLegacy();
        ctl.SetHead(0, Head("BT-200  -0042", 768, 512));
        auto cam = MakeCamera(channel);
        ASSERT_TRUE(cam->Open(PortOf(channel)));
        // The head is stuck only after a good Open, so the failure below belongs to the exposure
        // alone.
        ctl.SetExposureStuck(0, true);
        const std::int64_t before = AfxTickCount64();
        EXPECT_FALSE(cam->StartExposure(0, 1, 0));
        // Time is taken from the program's own tick count; the lower bound proves that the whole
        // start wait was spent before giving up.
        EXPECT_GE(AfxTickCount64() - before, CCcdBitranProtocol::kStartWaitMs);
        EXPECT_EQ(ctl.View(0).exposureState, 0);  // stopped again
        // Unlike a silent controller, a stuck exposure does not cost the connection.
        EXPECT_TRUE(cam->IsOpen());
        cam->Close();
    }
}

TEST(CcdBitranChannel, GuiderRepliesReadAlikeOnByteAndWordChannels)
{
    // Both channels must deliver the same numbers, so a reply put together in the wrong byte order
    // fails on one of them.
    for (Channel channel : {Channel::Pci, Channel::Vxd}) {
        SCOPED_TRACE(static_cast<int>(channel));
        Machine m;
        CBitranSimController& ctl = channel == Channel::Pci ? m.sim.AddPci() : m.sim.AddLegacy();
        ctl.SetHead(0, Head("BT-200  -0042", 768, 512));
        auto cam = MakeCamera(channel);
        ASSERT_TRUE(cam->Open(PortOf(channel)));

        CCcdAutoGuide settings;
        settings.SenseX = settings.SenseY = 1.0;
        ASSERT_TRUE(cam->StartAutoGuide(settings));
        // Tracking is checked on both sides: in the controller, which received the command, and in
        // the camera object, which keeps its own state.
        EXPECT_TRUE(ctl.IsTracking());
        EXPECT_TRUE(cam->IsTracking());

        // The flag starts at 9, as guideResult does below, so the expected 0 can only come from
        // the call.
        BYTE state = 0, flag = 9;
        double x = 0, y = 0;
        int n = 0;
        ASSERT_TRUE(cam->GetGuideStatus(state, x, y, n, flag));
        EXPECT_EQ(state, 1);
        EXPECT_DOUBLE_EQ(x, 0.5);
        EXPECT_DOUBLE_EQ(y, -0.5);
        EXPECT_EQ(n, 1);
        EXPECT_EQ(flag, 0);

        BYTE result = 0, guideState = 0, guideResult = 9;
        int percent = 0;
        double count = 0;
        ASSERT_TRUE(cam->GetTrackResult(result));
        ASSERT_TRUE(cam->GetGuideStar(guideState, guideResult, x, y, percent, count, nullptr));
        EXPECT_EQ(guideResult, 0);
        EXPECT_DOUBLE_EQ(x, 300);
        EXPECT_DOUBLE_EQ(y, 200);
        // The percentage arrives as the raw value 128; it is not scaled to 100.
        EXPECT_EQ(percent, 0x80);

        EXPECT_TRUE(cam->StopGuiding());
        EXPECT_FALSE(ctl.IsTracking());
        EXPECT_FALSE(cam->IsTracking());
        cam->Close();
    }
}

// ---- PCI ----

TEST(CcdBitranPci, DescriptionMustNameTheBusAnywhereAndNeverOverflows)
{
    struct Case {
        std::string text;
        bool opens;
    };
    // The bus name may stand at the start or after other words. The long text has 4003 characters
    // and must neither overflow a buffer nor hide the name at its front.
    const Case cases[] = {{"PCI BT-200", true},
                          {"BITRAN PCI", true},
                          {"BITRAN USB", false},
                          {"PCI" + std::string(4000, 'x'), true},
                          {"", false}};
    for (const Case& c : cases) {
        Machine m;
        m.sim.AddPci().SetHead(0, Head("BT-200  -0042", 768, 512));
        m.sim.SetPciDescription(c.text);
        CCcdBitranPci cam(CCD_TYPE_BITRAN_BT200);
        // Only the first 12 characters are printed, which keeps the long case readable.
        EXPECT_EQ(cam.Open(1) != 0, c.opens) << c.text.substr(0, 12);
        // The time-out is expected in the refused cases too, so it must be set whether or not the
        // description is accepted.
        EXPECT_EQ(m.sim.TimeoutMs(), 5000u);
        cam.Close();
        // A refused Open has to give back its handle as well.
        EXPECT_EQ(m.sim.OpenHandles(), 0);
    }
}

TEST(CcdBitranPci, ShortTransfersFailFailedCallsCloseAndBlocksAre64K)
{
    Machine m;
    m.sim.AddPci().SetHead(0, Head("BT-200  -0042", 768, 512));
    CCcdBitranPci cam(CCD_TYPE_BITRAN_BT200);
    ASSERT_TRUE(cam.Open(1));
    double t = 0;
    // A short transfer fails the one call it hits: the camera stays open and the next query works.
    m.sim.ShortTransfers(1);
    EXPECT_FALSE(cam.GetTemperature(t, 1));
    EXPECT_TRUE(cam.IsOpen());
    EXPECT_TRUE(cam.GetTemperature(t, 1));

    // Counts the block reads since the machine was made; the checks below use differences, so
    // earlier traffic does not matter.
    auto blockReads = [&] {
        const auto codes = m.sim.ControlCodes();
        return std::count(codes.begin(), codes.end(), BT_IOCTL_READ_BLOCK);
    };
    std::vector<WORD> buffer(32769);
    auto before = blockReads();
    ASSERT_TRUE(cam.ReadImage(RECT{0, 0, 256, 128}, buffer.data(), 1));  // exactly 65536 bytes
    EXPECT_EQ(blockReads() - before, 1);
    before = blockReads();
    // 32769 samples are 65538 bytes, two more than a block holds, so a second block is needed. The
    // rectangle is wider than the head; only the amount of data matters here.
    ASSERT_TRUE(cam.ReadImage(RECT{0, 0, 32769, 1}, buffer.data(), 1));
    EXPECT_EQ(blockReads() - before, 2);

    // A call that fails outright closes the camera, in contrast to the short transfer above.
    m.sim.FailNextCalls(1);
    EXPECT_FALSE(cam.GetTemperature(t, 1));
    EXPECT_FALSE(cam.IsOpen());
}

// ---- USB ----

TEST(CcdBitranUsb, PortsOutsideSixToNineAreRefused)
{
    // 5 and 10 are the nearest codes on either side of the valid range 6 to 9.
    for (int port : {5, 10}) {
        Machine m;
        m.sim.AddUsb(CBitranSimDriver::kPidCamera).SetHead(0, Head("BJ-41  -7", 512, 512));
        CCcdBitranUsb cam(CCD_TYPE_BITRAN_BJ);
        EXPECT_FALSE(cam.Open(port));
        EXPECT_FALSE(cam.IsOpen());
        // The refusal is reported once, with a text saying that the USB device was specified
        // wrongly.
        ASSERT_EQ(m.boxes.size(), 1u);
        EXPECT_GE(m.boxes[0].Find("USB デバイスの指定が不正です。"), 0);
        EXPECT_EQ(m.sim.OpenHandles(), 0);
    }
}

TEST(CcdBitranUsb, InterfaceUnitsAndTheBj42)
{
    struct Case {
        WORD pid;
        int mode;
        int model;
        bool opens;
    };
    const Case cases[] = {{CBitranSimDriver::kPidBpu04, CCcdBitran::MODE_BPU, 4, true},
                          {CBitranSimDriver::kPidBpu03, CCcdBitran::MODE_BPU, 3, false}};  // BJ-42 needs a BPU-04
    for (const Case& c : cases) {
        Machine m;
        m.sim.AddUsb(c.pid).SetHead(1, Head("BJ-42  -3", 1024, 1024));
        CCcdBitranUsb cam(CCD_TYPE_BITRAN_BJ);
        EXPECT_EQ(cam.Open(CCD_PORT_USB1) != 0, c.opens) << c.pid;
        // The mode is expected even after a refused Open, so the interface unit must be recognised
        // before the head is turned down.
        EXPECT_EQ(cam.GetMode(), c.mode);
        if (!c.opens) {
            ASSERT_FALSE(m.boxes.empty());
            EXPECT_GE(m.boxes.back().Find("BPU-04"), 0);
        }
        cam.Close();
    }
    // The search ignores case, and the product number must end where its four digits end:
    // PID_00021 is not taken for PID_0002 and gives 0.
    EXPECT_EQ(CCcdBitranUsb::InterfaceModelOf("usb\\vid_0964&pid_0005\\5&1"), 4);
    EXPECT_EQ(CCcdBitranUsb::InterfaceModelOf("USB\\VID_0964&PID_0002\\1"), 3);
    EXPECT_EQ(CCcdBitranUsb::InterfaceModelOf("USB\\VID_0964&PID_00021\\1"), 0);
}

TEST(CcdBitranUsb, MegapixelReadsInOnePieceOneMoreIsBanded)
{
    Machine m;
    CBitranSimController& ctl = m.sim.AddUsb(CBitranSimDriver::kPidCamera);
    ctl.SetHead(0, Head("BT-200  -0042", 2048, 2048));
    CCcdBitranUsb cam(CCD_TYPE_BITRAN_BT200);
    ASSERT_TRUE(cam.Open(CCD_PORT_USB1));
    auto windows = [&] {
        int n = 0;
        // Adds 1 for each command block that starts with 0x16, the command that sets a read
        // window.
        for (const auto& block : ctl.Commands()) n += block[0] == 0x16;
        return n;
    };
    std::vector<WORD> buffer(1025 * 1024);
    int before = windows();
    // 1024 * 1024 samples is the largest read that still goes out as one window.
    ASSERT_TRUE(cam.ReadImage(RECT{0, 0, 1024, 1024}, buffer.data(), 1));
    EXPECT_EQ(windows() - before, 1);
    before = windows();
    ASSERT_TRUE(cam.ReadImage(RECT{0, 0, 1025, 1024}, buffer.data(), 1));
    // One more column passes that size, and 1024 rows / 128 makes 8 windows.
    EXPECT_EQ(windows() - before, 8);  // bands of 128 rows
    // This is the last sample of the buffer, so it is right only if the last band was stored at
    // its proper place.
    EXPECT_EQ(buffer[1025 * 1023 + 1024], BitranSimPixel(0, 1024, 1023, false));
    cam.Close();
}

TEST(CcdBitranUsb, ShortTransfersAreRetriedThenFailWithoutClosing)
{
    Machine m;
    m.sim.AddUsb(CBitranSimDriver::kPidCamera).SetHead(0, Head("BJ-41  -7", 512, 512));
    CCcdBitranUsb cam(CCD_TYPE_BITRAN_BJ);
    ASSERT_TRUE(cam.Open(CCD_PORT_USB1));
    double t = 0;
    m.sim.ShortTransfers(1);  // the write is short: no command sent
    EXPECT_FALSE(cam.GetTemperature(t, 1));
    EXPECT_TRUE(cam.IsOpen());
    BYTE reply[4];
    const BYTE query = 0x92;
    // The query is written directly, and in full, so that the short transfers set next hit the
    // read and not the write.
    ASSERT_TRUE(cam.Write(&query, 1));
    m.sim.ShortTransfers(4);  // the first read and its three retries stay short
    EXPECT_FALSE(cam.Read(reply, 4));
    EXPECT_TRUE(cam.IsOpen());
    // The failed read must leave nothing behind that would spoil the next query.
    EXPECT_TRUE(cam.GetTemperature(t, 1));
    m.sim.FailNextCalls(1);
    EXPECT_FALSE(cam.GetTemperature(t, 1));
    EXPECT_FALSE(cam.IsOpen());
    EXPECT_EQ(m.sim.OpenHandles(), 0);
}

// ---- legacy ports ----

TEST(CcdBitranVxd, BadVirtualDeviceAnswersAndStatusEchoFailTheOpen)
{
    {
        Machine m;
        m.sim.AddLegacy().SetHead(0, Head("BT-200  -0042", 768, 512));
        m.sim.SetVxdAnswer(11, 1, 1, 16);
        CCcdBitranVxd cam(CCD_TYPE_BITRAN_BT200);
        EXPECT_FALSE(cam.Open(1));
        m.sim.SetVxdAnswer(0, 1, 1, 8);  // a range shorter than the card's 16 ports
        EXPECT_FALSE(cam.Open(1));
        EXPECT_EQ(m.sim.OpenHandles(), 0);
    }
    {
        Machine m;
        CBitranSimController& ctl = m.sim.AddLegacy();
        ctl.SetHead(0, Head("BT-200  -0042", 768, 512));
        ctl.SetBadStatusEcho(true);
        CCcdBitranVxd cam(CCD_TYPE_BITRAN_BT200);
        EXPECT_FALSE(cam.Open(1));
        // The error flag must survive the failed Open, so that the caller can learn the reason.
        EXPECT_EQ(cam.GetErrorFlag(), CCcdBitranVxd::ERROR_BAD_ECHO);
        ctl.SetBadStatusEcho(false);
        EXPECT_TRUE(cam.Open(1));  // the flag does not outlive the failed connection
        EXPECT_EQ(cam.GetErrorFlag(), 0);
        cam.Close();
    }
    // The blocks above end the earlier machines before this one starts; otherwise their
    // destructors would remove the driver it has just installed.
    Machine none;  // no virtual device at all
    CCcdBitranVxd cam(CCD_TYPE_BITRAN_BT200);
    EXPECT_FALSE(cam.Open(1));
}

TEST(CcdBitranVxd, WordTimeOutSetsTheFlagOnlyForThatCamera)
{
    Machine m;
    CBitranSimController& ctl = m.sim.AddLegacy();
    ctl.SetHead(0, Head("BT-200  -0042", 768, 512));
    // Two camera objects use the same card in turn. The first runs into the time-out and closes;
    // the second must then open and answer, so the error cannot be shared between objects.
    CCcdBitranVxd first(CCD_TYPE_BITRAN_BT200), second(CCD_TYPE_BITRAN_BT200);
    ASSERT_TRUE(first.Open(1));
    ctl.SetSilent(true);
    const std::int64_t before = AfxTickCount64();
    double t = 0;
    EXPECT_FALSE(first.GetTemperature(t, 1));
    // The query may give up only after the full wait for a word.
    EXPECT_GE(AfxTickCount64() - before, CCcdBitranVxd::kWordWaitMs);
    EXPECT_EQ(first.GetErrorFlag(), CCcdBitranVxd::ERROR_WORD_TIMEOUT);
    EXPECT_FALSE(first.IsOpen());
    ctl.SetSilent(false);
    ASSERT_TRUE(second.Open(1));
    EXPECT_TRUE(second.GetTemperature(t, 1));
    second.Close();
}

TEST(CcdBitranVxd, BlocksOf32KWordsAndACardThatReadsZeroMidBlock)
{
    Machine m;
    CBitranSimController& ctl = m.sim.AddLegacy();
    ctl.SetHead(0, Head("BT-200  -0042", 768, 512));
    CCcdBitranVxd cam(CCD_TYPE_BITRAN_BT200);
    ASSERT_TRUE(cam.Open(1));
    // 256 * 128 is 32768 words, exactly one block; the next read has one word left over, which
    // must still arrive correctly.
    ExpectFrame(cam, RECT{0, 0, 256, 128}, 1, 0, false, "one block");
    ExpectFrame(cam, RECT{0, 0, 32769, 1}, 1, 0, false, "one block and a word");

    // A card that stops answering reads status 0: that is no block ready, and the read fails in time.
    ctl.SetSilent(true);
    std::vector<WORD> buffer(32768);
    const std::int64_t before = AfxTickCount64();
    EXPECT_FALSE(cam.ReadImage(RECT{0, 0, 256, 128}, buffer.data(), 1));
    EXPECT_GE(AfxTickCount64() - before, CCcdBitranVxd::kBlockWaitMs);
    // The total has to return to 0 after a failed read too.
    EXPECT_EQ(cam.GetReadTotal(), 0);
}

TEST(CcdBitranVxd, AbortWaitsForTheExposureToEndWithinItsTime)
{
    Machine m;
    CBitranSimController& ctl = m.sim.AddLegacy();
    ctl.SetHead(0, Head("BT-200  -0042", 768, 512));
    CCcdBitranVxd cam(CCD_TYPE_BITRAN_BT200);
    ASSERT_TRUE(cam.Open(1));
    ASSERT_TRUE(cam.SetExposureTime(2.0, 1));
    ASSERT_TRUE(cam.StartExposure(0, 1, 0));
    // The exposure of 2 s is aborted right after its start. Success means that the controller has
    // gone back to state 0, not merely that the command was sent.
    EXPECT_TRUE(cam.AbortExposure(1));
    EXPECT_EQ(ctl.View(0).exposureState, 0);
    EXPECT_FALSE(cam.AbortExposure(1));  // idle: nothing ends, the wait gives up
    cam.Close();
}

// ---- the worker ----

TEST(CcdBitranChannel, WorkerProbesPciThenFallsBackToTheLegacyCard)
{
    // Emulation has to be off, or the worker would not pick a Bitran channel class by itself.
    CRegistry::Write("CcdEmulation", "Emulation", 0);
    for (bool pci : {true, false}) {
        Machine m;
        CBitranSimController& ctl = pci ? m.sim.AddPci() : m.sim.AddLegacy();
        ctl.SetHead(0, Head("BT-200  -0042", 768, 512));
        // Declared after the machine, so the worker ends and lets go of its camera while the
        // simulated driver is still installed.
        TestCcdCtrl worker;
        CCcdConnection link;
        link.m_nMainType = CCD_TYPE_BITRAN_BT200;
        link.m_nMainPort = CCD_PORT_PCI;
        ASSERT_TRUE(worker.Connection(0, &link, 1)) << pci;
        worker.WithDevice([&](CCcdDevice* d) {
            // The connection asks for the PCI port both times; the cast succeeds only if the
            // worker stayed with the PCI class, and must give null when just the legacy card is
            // present.
            EXPECT_EQ(dynamic_cast<CCcdBitranPci*>(d) != nullptr, pci);
            EXPECT_TRUE(d->IsOpen());
            return 0;
        });
        EXPECT_TRUE(worker.Connection(1, &link, 1));
        // After the second Connection call the worker must hold no driver handle.
        EXPECT_EQ(m.sim.OpenHandles(), 0);
    }
}
