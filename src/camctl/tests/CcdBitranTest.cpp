/*
 * Checks the camera logic above the wire protocol by replacing the head, controller, cooler and
 * image calls with canned answers. Most tests set the fake's fields, run InitCamera, which derives
 * mode and model from the head names, and then query or drive the camera. The fake records powers
 * and read rectangles, so cooling and band reads are judged by what reached the device. Refusals
 * that end in a message box are caught by a responder, while the rate bands and the name map are
 * checked through static calls without a camera.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <vector>

#include "CcdBitran.h"
#include "MsgBox.h"

namespace {

// A Bitran camera whose heads and controller answer as the test says.
class FakeBitran : public CCcdBitran {
public:
    CString mainName, subName;  // empty: head absent
    BYTE mainFlags = 0, subFlags = 0, controllerVersion = 23, controllerFlags = 0;
    double temperature = 0.0;
    int power = 100;
    std::vector<int> powersSet;
    std::vector<CRect> reads;

    int GetHeadInfo(int& value, BYTE& flags, CString& name, int main) override
    {
        const CString& n = main ? mainName : subName;
        // An absent head answers 0 and leaves the outputs alone, which is how InitCamera gets to
        // see a camera with one head or none.
        if (n.IsEmpty()) return 0;
        value = 12;
        flags = main ? mainFlags : subFlags;
        name = n;
        return 1;
    }
    int GetControllerStatus(BYTE& error, int& value, int& p3, BYTE& version, CString& text, BYTE& flags) override
    {
        error = 0, value = 1, p3 = 0, version = controllerVersion, flags = controllerFlags;
        text.Empty();
        return 1;
    }
    int GetTemperature(double& t, int) override
    {
        t = temperature;
        return 1;
    }
    int GetCoolerPower(double& level, int& p, int) override
    {
        level = 0;
        p = power;
        return 1;
    }
    int SetCoolerPower(int p, int) override
    {
        powersSet.push_back(p);
        return 1;
    }
    // Each sample holds its chip coordinates: x + 1000 * y.
    int ReadImage(RECT rect, WORD* buffer, int) override
    {
        // One entry per device read, so the number of entries is the number of bands.
        reads.push_back(rect);
        // Row by row without gaps, as wide as the rectangle. A WORD holds the pattern only up to
        // 65535, so the coordinates are unique just for the first 65 rows or so; tests that
        // compare samples should stay near the top.
        for (LONG y = rect.top; y < rect.bottom; ++y)
            for (LONG x = rect.left; x < rect.right; ++x) *buffer++ = static_cast<WORD>(x + 1000 * y);
        return 1;
    }
    // Presets mode and interface model before InitCamera, for combinations that the head answers
    // alone don't give.
    void ForceMode(int mode, int interfaceModel)
    {
        m_nMode = mode;
        m_nInterfaceModel = interfaceModel;
    }
};

struct MessageCatcher {
    std::vector<CString> texts;
    // The responder holds this object's address, so it must be removed before the object goes; the
    // destructor does that. Answering IDOK keeps a test from waiting on a dialog.
    MessageCatcher()
    {
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& box) {
            texts.push_back(box.text);
            return IDOK;
        });
    }
    ~MessageCatcher() { AfxSetMessageBoxResponder({}); }
};

}  // namespace

TEST(CcdBitran, SubHeadOnlyAnswersForTheSubHeadWhateverMainSays)
{
    FakeBitran cam;
    // The model name has a minus of its own, so the split can't be at the first one: "BT-200" and
    // "0042" must come out, with the padding blanks gone.
    cam.subName = "BT-200  -0042";
    cam.subFlags = 2;
    cam.controllerFlags = 4;
    ASSERT_TRUE(cam.InitCamera());
    EXPECT_EQ(cam.GetMode(), CCcdBitran::MODE_SUB);
    // With only a sub head present, both values of main must lead to it; asking for the main head
    // must not return empty data.
    for (int main : {0, 1}) {
        CString model, display, label;
        int size[2] = {0, 0}, flag = -1;
        cam.GetModelName(model, display, main);
        cam.GetHeadLabel(label, main);
        cam.GetImageSize(size, main);
        cam.GetCapabilityFlag(flag, main);
        EXPECT_STREQ(model, "BT-200");
        EXPECT_STREQ(label, "0042");
        EXPECT_EQ(size[0], 768);
        EXPECT_EQ(flag, 2);
        EXPECT_EQ(cam.CropOnRead(main), 1);  // the sub command set
    }
    EXPECT_EQ(cam.HasGuideChip(), 0);
}

TEST(CcdBitran, HeadNameWithoutMinusFailsAndNoHeadFails)
{
    FakeBitran cam;
    cam.mainName = "BT200 0042";
    EXPECT_FALSE(cam.InitCamera());
    FakeBitran none;
    EXPECT_FALSE(none.InitCamera());
    EXPECT_EQ(none.GetMode(), CCcdBitran::MODE_NONE);
}

TEST(CcdBitran, OneBinningEntryPerListRowGeometryFromBinningOne)
{
    FakeBitran cam;
    cam.mainName = "BN-51LN  -260015";
    ASSERT_TRUE(cam.InitCamera());
    int count = 0, entry[2] = {0, 0}, size[2] = {0, 0};
    cam.GetBinningCount(count, 1);
    ASSERT_EQ(count, 2);
    EXPECT_TRUE(cam.GetBinning(1, entry, 1));
    EXPECT_EQ(entry[1], 2);
    int none[2] = {0, 0};
    // The index counts from 0, so with two entries 2 is the first one past the end. It is refused
    // and the output keeps its zeros.
    EXPECT_FALSE(cam.GetBinning(2, none, 1));
    EXPECT_EQ(none[0], 0);
    cam.GetImageSize(size, 1);
    EXPECT_EQ(size[0], 768);
    EXPECT_EQ(size[1], 512);
    EXPECT_EQ(cam.IsNilInterface(), 1);
    EXPECT_EQ(cam.GetModelFlags(), 0x800);
    EXPECT_DOUBLE_EQ(cam.GetControllerVersion(), 0.23);  // BN: version byte x 0.01
}

TEST(CcdBitran, RefusalsShowTheirMessage)
{
    {
        MessageCatcher boxes;
        FakeBitran cam;
        cam.ForceMode(CCcdBitran::MODE_BPU, 3);
        cam.mainName = "BJ-42  -1";
        cam.controllerVersion = 99;
        EXPECT_FALSE(cam.InitCamera());
        ASSERT_FALSE(boxes.texts.empty());
        // Looks at the last message only, as others may come before it; the unknown model below
        // must show exactly one.
        EXPECT_GE(boxes.texts.back().Find("BPU-04"), 0);
    }
    {
        MessageCatcher boxes;
        FakeBitran cam;
        cam.mainName = "NO-SUCH  -1";
        EXPECT_FALSE(cam.InitCamera());
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_GE(boxes.texts[0].Find("NO-SUCH"), 0);
    }
    {
        MessageCatcher boxes;  // BJ-41 needs controller 2.1
        FakeBitran cam;
        cam.mainName = "BJ-41  -7";
        cam.controllerVersion = 20;
        EXPECT_FALSE(cam.InitCamera());
        ASSERT_FALSE(boxes.texts.empty());
        EXPECT_GE(boxes.texts.back().Find("BJ-41"), 0);
    }
}

TEST(CcdBitran, TargetRateBands)
{
    // A value on an edge belongs to the band below it: 5.0 gives -0.2 where 6 gives -0.5, and
    // -10.0 gives 1.0 where -9.99 still gives 0.5. The rate has the opposite sign to the argument,
    // and is zero only close to 0.
    const std::pair<double, double> cases[] = {{6, -0.5}, {5.0, -0.2}, {2.0, -0.1}, {0.05, 0.0}, {-0.05, 0.1},
                                               {-2.0, 0.2}, {-5.0, 0.5}, {-9.99, 0.5}, {-10.0, 1.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(CCcdBitran::TargetRate(c.first), c.second) << c.first;
}

TEST(CcdBitran, RegulationClampsPowerToThreeAndTwoFiftyFive)
{
    FakeBitran cam;
    cam.mainName = "BN-51LN  -1";
    ASSERT_TRUE(cam.InitCamera());
    cam.SetCooling(1, -20.0, 1);
    cam.temperature = -30.0;  // far below target and falling fast: power down to the floor
    cam.power = 4;
    cam.IdleCooling();
    // Each IdleCooling pass is expected to send one power, which the indexes 1 and 2 below rely
    // on.
    ASSERT_EQ(cam.powersSet.size(), 1u);
    EXPECT_EQ(cam.powersSet[0], 3);
    cam.temperature = 40.0;  // rising fast, far above target: power to the ceiling
    cam.power = 250;
    cam.IdleCooling();
    EXPECT_EQ(cam.powersSet[1], 255);
    cam.SetCooling(0, -20.0, 1);
    cam.IdleCooling();
    // The floor of 3 holds only while regulating; with control off the cooler gets a true 0.
    EXPECT_EQ(cam.powersSet[2], 0);
}

TEST(CcdBitran, ReadAreaCropsOrBands)
{
    FakeBitran nil;
    nil.mainName = "BN-51LN  -1";
    ASSERT_TRUE(nil.InitCamera());
    std::vector<WORD> out(4);
    // The buffer has room for the four wanted samples only, not for the 100 of the area, so
    // cropping must happen before the copy. The first sample is x 2, y 3: 2 + 3000 = 3002.
    ASSERT_TRUE(nil.ReadImageArea(CRect(0, 0, 10, 10), CRect(2, 3, 4, 5), out.data(), 1));
    EXPECT_EQ(out, (std::vector<WORD>{3002, 3003, 4002, 4003}));

    FakeBitran bt;  // BT series: band read of the wanted rectangle
    bt.mainName = "BT-200  -1";
    ASSERT_TRUE(bt.InitCamera());
    std::vector<WORD> frame(2048 * 3);
    ASSERT_TRUE(bt.ReadImageArea(CRect(0, 0, 2048, 3), CRect(0, 0, 2048, 3), frame.data(), 1));
    EXPECT_EQ(bt.reads.size(), 1u);  // 1048576 / 2048 = 512 rows per band
    // Index 2 * 2048 + 5 is x 5 in row 2, hence 5 + 2000.
    EXPECT_EQ(frame[2048 * 2 + 5], 2005);
}

TEST(CcdBitran, NameMapLookup)
{
    QTemporaryDir dir;
    const QByteArray path = (dir.path() + "/SKDNAM.TXT").toUtf8();
    // The stream is a temporary, so the file is flushed and closed before the first lookup. The
    // rows cover a comment with a comma, a line without one, a key that merely contains the model,
    // blanks round the name, a CR before the line feed and a missing flag.
    std::ofstream(path.constData()) << "# comment,with comma\nno comma here\nXX-BN-51LN-YY, Fifty One ,0\r\n"
                                       "BN-52C,Fifty Two\n";
    struct Case {
        const char* model;
        BOOL found;
        const char* name;
        int flag;
    };
    const Case cases[] = {{"BN-51LN", TRUE, "Fifty One", 0}, {"BN-52C", TRUE, "Fifty Two", 0}, {"BJ-40", FALSE, "", -1}};
    for (const Case& c : cases) {
        CString name;
        // Starts at -1 to tell the outcomes apart: a found row without a flag field gives 0, a
        // model not found leaves -1.
        int flag = -1;
        EXPECT_EQ(CCcdBitran::LookupNameMap(path.constData(), c.model, name, flag), c.found) << c.model;
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(flag, c.flag);
    }
    CString name;
    int flag = 0;
    EXPECT_FALSE(CCcdBitran::LookupNameMap("/nonexistent/SKDNAM.TXT", "BN-51LN", name, flag));
    // A model without an entry is shown under its own name, with flag 1.
    CCcdBitran::DisplayNameOf("ZZ-UNKNOWN", name, flag);
    EXPECT_STREQ(name, "ZZ-UNKNOWN");
    EXPECT_EQ(flag, 1);
}
