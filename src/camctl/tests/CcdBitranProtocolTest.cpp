// Encodings of the Bitran command protocol, on a channel that records what is sent.
#include <gtest/gtest.h>

#include <vector>

#include "CcdBitranCodec.h"
#include "CcdBitranProtocol.h"

namespace {

class RecordingChannel : public CCcdBitranProtocol {
public:
    RecordingChannel() : CCcdBitranProtocol(CCD_TYPE_BITRAN_BJ) {}
    std::vector<std::vector<BYTE>> sent;
    std::vector<BYTE> reply;
    int IsOpen() override { return 1; }
    int Write(const BYTE* data, int length) override
    {
        // Copies the bytes, since the pointer is only good for the call, and adds one entry per
        // command, so sent.back() is the latest block.
        sent.emplace_back(data, data + length);
        return 1;
    }
    int Read(BYTE* data, int length) override
    {
        // Bytes past the end of reply read as zero, so a short answer can serve a longer read. The
        // reply isn't used up: each Read starts again at its first byte.
        for (int i = 0; i < length; ++i) data[i] = i < static_cast<int>(reply.size()) ? reply[static_cast<size_t>(i)] : 0;
        return 1;
    }
    // Sets model and mode directly, without any exchange with a head, so a test can change both
    // between two calls on one channel.
    void Set(const char* model, int mode)
    {
        m_strModel = model;
        m_nMode = mode;
    }
};

}  // namespace

TEST(CcdBitranProtocol, ExposureTimesAreLimitedAndEncodedPerModel)
{
    struct Case {
        const char* model;
        int capability;
        double t;
        double limited;
    };
    // A time between two steps drops to the lower one (0.0055 to 0.004, 12.345 to 12.3), while one
    // below the model's minimum rises to it (0.0005 to 0.001). 0.29 must survive unchanged
    // although 0.29 * 100 is slightly under 29 in binary. The unknown model gets no limit.
    const Case cases[] = {
        {"BJ-41", 1, 0.0055, 0.004}, {"BJ-41", 1, 0.0005, 0.001}, {"BJ-41", 1, 0.009, 0.008},
        {"BJ-41", 1, 0.29, 0.29},    {"BJ-41", 1, 12.345, 12.3},  {"BJ-41", 1, 4000, 3600},
        {"BJ-42", 1, 0.001, 0.03},   {"BJ-42", 1, 0.456, 0.45},   {"BT-200", 1, 0.01, 0.05},
        {"BT-200", 1, 7000, 6500},   {"BN-51LN", 1, 0.05, 0.1},   {"BN-51LN", 0, 0.01, 0.03},
        {"XX-1", 1, 0.0001, 0.0001},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CCcdBitranCodec::LimitExposureTime(c.model, c.capability, c.t, true), c.limited)
            << c.model << " " << c.t;
    EXPECT_DOUBLE_EQ(CCcdBitranCodec::LimitExposureTime("BN-51LN", 1, 0.05, false), 0.05);  // legacy channel

    struct Enc {
        double t;
        int sub;
        BYTE n0, n1, f;
    };
    // With sub 0 the first two bytes hold whole seconds, low byte first, and the third hundredths:
    // 300.25 gives 0x2C + 256 = 300 and 25. With sub 1 they hold tenths, 12.3 as 123, and 0.004
    // goes into the third byte as 4 milliseconds.
    const Enc enc[] = {{0.004, 1, 0, 0, 4}, {0.29, 0, 0, 0, 29}, {300.25, 0, 0x2C, 0x01, 25}, {12.3, 1, 123, 0, 0}};
    for (const Enc& e : enc) {
        BYTE out[3];
        CCcdBitranCodec::EncodeExposureTime(e.t, e.sub, out);
        EXPECT_EQ(out[0], e.n0) << e.t;
        EXPECT_EQ(out[1], e.n1) << e.t;
        EXPECT_EQ(out[2], e.f) << e.t;
    }
    // The digits are BCD: 0x25 is 25, the low half of 0x83 is 3 tenths, and its top bit makes the
    // value negative.
    EXPECT_DOUBLE_EQ(CCcdBitranCodec::DecodeBcdTemperature(0x25, 0x83), -25.3);
}

TEST(CcdBitranProtocol, RefusedParametersSendNothing)
{
    RecordingChannel ch;
    ch.Set("BJ-42", CCcdBitran::MODE_BPU);
    EXPECT_FALSE(ch.SetCoolerPower(256, 1));
    EXPECT_FALSE(ch.SetCoolerPower(-1, 1));
    EXPECT_FALSE(ch.StartTracking(1, 1, 0.05, 1.0, 10, 0, 0, 0));
    EXPECT_EQ(ch.IsTracking(), 0);
    EXPECT_TRUE(ch.SetSubArray(RECT{0, 0, 10, 10}, 1));  // the sub command set has no sub-array
    // Covers the accepted SetSubArray too: success there must not mean that a block went out.
    EXPECT_TRUE(ch.sent.empty());

    ch.Set("BJ-42", CCcdBitran::MODE_MAIN);
    EXPECT_FALSE(ch.StartTracking(2, 2, 1.0, 1.0, 10, 1, 1, 0));  // no guide head in mode 1
    ch.Set("BT-200", CCcdBitran::MODE_BOTH);
    ASSERT_TRUE(ch.StartTracking(2, 2, 1.5, 1.0, 10, 1, 1, 0));
    EXPECT_EQ(ch.sent.back(), (std::vector<BYTE>{0x32, 1, 15, 10, 3}));
    EXPECT_EQ(ch.IsTracking(), 1);
    ASSERT_TRUE(ch.StopGuiding());
    EXPECT_EQ(ch.IsTracking(), 0);
}

TEST(CcdBitranProtocol, BlocksOfTheHeadAndGuiderCommands)
{
    RecordingChannel ch;
    ch.Set("BT-200", CCcdBitran::MODE_BOTH);
    int bin[2] = {2, 3};
    ASSERT_TRUE(ch.SetReadoutMode(bin, 1, 0));
    EXPECT_EQ(ch.sent.back(), (std::vector<BYTE>{0x21, 0x11, 2}));
    ASSERT_TRUE(ch.SetReadWindow(RECT{300, 2, 812, 258}, 1));
    // Left, top, width and height, each low byte first: 0x2C, 1 is 300, and the width 812 - 300 =
    // 512 is 0, 2.
    EXPECT_EQ(ch.sent.back(), (std::vector<BYTE>{0x16, 0x2C, 1, 2, 0, 0, 2, 0, 1}));
    ASSERT_TRUE(ch.SetGuideParams(1.25, 0.5, 3, 4, 0.9, 0.7, RECT{}));
    // 1.25 goes out as 12 tenths: the half tenth is dropped, not rounded up.
    EXPECT_EQ(ch.sent.back(), (std::vector<BYTE>{0x30, 12, 5, 3, 4, 7, 0x11, 0, 0, 0, 0}));
    ASSERT_TRUE(ch.StartGuideCalibration(1, 0, 2.0, 3.0, 1.5, 300, 200, 0));
    EXPECT_EQ(ch.sent.back(), (std::vector<BYTE>{0x33, 6, 20, 15, 0x2C, 1, 200, 0, 30}));

    // Controller status before the heads are known: only the error byte and the version.
    ch.Set("", CCcdBitran::MODE_NONE);
    ch.reply = {0x80, 7, 3, 23, 'A', 'B', 'C', 'D', 'E', 'F', 4};
    // The outputs start non-zero where zero is expected, so the checks show that the call cleared
    // them.
    BYTE error = 0, version = 0, flags = 9;
    int value = 9, p3 = 9;
    CString text = "x";
    ASSERT_TRUE(ch.GetControllerStatus(error, value, p3, version, text, flags));
    EXPECT_EQ(error, 7);
    EXPECT_EQ(version, 23);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(p3, 0);
    EXPECT_EQ(flags, 0);
    EXPECT_TRUE(text.IsEmpty());

    // The track result is kept for GetGuideStar.
    ch.reply = {0xB2, 2, 1, 0x01, 0x2C, 0x00, 0xC8, 100};
    BYTE result = 0;
    ASSERT_TRUE(ch.GetTrackResult(result));
    BYTE state = 0, res = 0;
    double x = 0, y = 0, count = 0;
    int percent = 0;
    ASSERT_TRUE(ch.GetGuideStar(state, res, x, y, percent, count, nullptr));
    EXPECT_EQ(state, 2);
    EXPECT_EQ(res, 1);
    // Replies carry the high byte first, unlike the blocks sent: 0x01, 0x2C is 256 + 44 = 300.
    EXPECT_DOUBLE_EQ(x, 300);
    EXPECT_DOUBLE_EQ(y, 200);
    EXPECT_EQ(percent, 100);
    EXPECT_DOUBLE_EQ(count, 65536);
}
