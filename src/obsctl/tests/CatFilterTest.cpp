// Filter and cooling side jobs on real threads, the filter-wheel settings with their built-in sets, the
// filter queries and the camera status text.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CatTestSupport.h"
#include "CcdCtrl.h"

namespace {

// Wheel settings are stored by some tests; every test starts without them.
void ClearFilterWheelSettings() { CRegistry::DeleteSection(CRegistry::keyProduct, "FilterWheel"); }

class CatFilterTest : public CatTest {
protected:
    void SetUp() override
    {
        UseCatEmulation();
        ClearFilterWheelSettings();
        CatTest::SetUp();
        cat->SetFilterWaitSec(0);  // no queue hold after a turn: the tests watch the wheel themselves
    }
    void TearDown() override
    {
        CatTest::TearDown();  // the controller goes while its SBIG cameras still have their driver
        m_sbig.reset();
        ClearFilterWheelSettings();
    }

    CatSbigDriver& Sbig(const CSbigSimCameraSpec& spec)
    {
        m_sbig = std::make_unique<CatSbigDriver>(spec);
        return *m_sbig;
    }

    // Waits until the stored wheel record of index satisfies pred.
    bool StoredWheel(int index, const std::function<bool(const CCcdFturret&)>& pred, int limitMs = 5000)
    {
        return WaitUntil(
            [&] {
                CCcdFturret wheel;
                cat->CcdGetFturretInfo(&wheel, index);
                return pred(wheel);
            },
            limitMs);
    }

    bool SideJobDone()
    {
        return WaitUntil([&] { return cat->Locked([](CTestCat& c) { return c.m_nSideJob; }) == CAT_SIDE_NONE; });
    }

private:
    std::unique_ptr<CatSbigDriver> m_sbig;
};

// The wheel turns the simulated driver was asked for, in order, with the camera each went to.
struct Goto {
    int camera;
    int slot;
};
std::vector<Goto> Gotos(const CSbigSimulator& sim)
{
    std::vector<Goto> out;
    for (const auto& call : sim.Calls()) {
        if (call.command != CC_CFW || call.params.size() < sizeof(CfwParams)) continue;
        CfwParams p;
        std::memcpy(&p, call.params.data(), sizeof p);
        if (p.cfwCommand == CFWC_GOTO) out.push_back({sim.CameraOf(call.handle), static_cast<int>(p.cfwParam1)});
    }
    return out;
}

int LastGoto(const CSbigSimulator& sim)
{
    const auto gotos = Gotos(sim);
    return gotos.empty() ? -1 : gotos.back().slot;
}

std::vector<CString> Names(const CCcdFturret& wheel)
{
    std::vector<CString> names;
    for (const auto& f : wheel.m_Filters) names.push_back(f.m_strName);
    return names;
}

std::vector<double> Factors(const CCcdFturret& wheel)
{
    std::vector<double> factors;
    for (const auto& f : wheel.m_Filters) factors.push_back(f.m_dExpFactor);
    return factors;
}

TEST(CatFilterWheel, ModelsNamesAndCounts)
{
    struct Case {
        int type;
        const char* name;
        int count;
    };
    const Case cases[] = {{0, "None", 0}, {1, "CFW5", 5},  {2, "CFW6", 6},  {3, "CFW8", 5},
                          {4, "CFW402", 4}, {5, "CFW9", 5}, {10, "BT2FW", 6}, {7, "Unknown", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CCat::GetFilterWheelName(c.type, 1), c.name) << c.type;
        EXPECT_EQ(CCat::GetFilterCount(c.type, 0), c.count) << c.type;
        const CCcdFturret wheel = CCat::LoadFilterWheel(c.type, 0);
        EXPECT_EQ(wheel.m_nType, c.type);
        EXPECT_EQ(wheel.m_strName, c.name);
        EXPECT_EQ(wheel.m_nReserved, c.count) << "the filter count";
        EXPECT_EQ(wheel.m_Filters.size(), 6u);
    }
}

TEST(CatFilterWheel, LoadsBuiltInSetsAndTheWheelsOwnSection)
{
    ClearFilterWheelSettings();
    // Values a wheel without its own section must ignore, and values for the other camera.
    CRegistry::Write("FilterWheel\\BT2FW", "Main_Filter1", "Ha");
    CRegistry::Write("FilterWheel\\CFW5", "Main_Filter2", "OIII");
    CRegistry::Write("FilterWheel\\CFW5", "Main_Label2", "O3");
    CRegistry::Write("FilterWheel\\CFW5", "Main_Factor2", 3.5);
    CRegistry::Write("FilterWheel\\CFW5", "Main_FilterNum", 4);
    CRegistry::Write("FilterWheel\\CFW5", "Sub_Filter1", "Lum");

    const CCcdFturret cfw8 = CCat::LoadFilterWheel(3, 0);
    EXPECT_EQ(Names(cfw8), (std::vector<CString>{"Red", "Green", "Blue", "Clear", "None", "NoFilter"}));
    EXPECT_EQ(Factors(cfw8), (std::vector<double>{2, 4, 6, 1, 1, 1}));
    EXPECT_EQ(cfw8.m_Filters[3].m_strLabel, "CL");
    EXPECT_EQ(cfw8.m_nSlot, 0);

    const CCcdFturret bt2 = CCat::LoadFilterWheel(10, 0);
    EXPECT_EQ(Names(bt2), (std::vector<CString>{"Filter1", "Filter2", "Filter3", "Filter4", "Filter5", "Filter6"}));
    EXPECT_EQ(bt2.m_Filters[5].m_strLabel, "L6");

    const CCcdFturret mainCfw5 = CCat::LoadFilterWheel(1, 0);
    EXPECT_EQ(Names(mainCfw5), (std::vector<CString>{"Clear", "OIII", "Red", "Green", "Blue", "NoFilter"}));
    EXPECT_EQ(mainCfw5.m_Filters[1].m_strLabel, "O3");
    EXPECT_EQ(mainCfw5.m_Filters[1].m_dExpFactor, 3.5);
    EXPECT_EQ(mainCfw5.m_nSlot, 4);
    const CCcdFturret subCfw5 = CCat::LoadFilterWheel(1, 1);
    EXPECT_EQ(subCfw5.m_Filters[0].m_strName, "Lum");
    EXPECT_EQ(subCfw5.m_Filters[1].m_strName, "Opaque");
    EXPECT_EQ(subCfw5.m_nSlot, 0);
    ClearFilterWheelSettings();
}

TEST(CatStatusText, CoolingModeTemperaturePowerAndVoltage)
{
    struct Case {
        int on;
        double current, target, switchTemp;
        int power;
        double volts;
        int showVoltage;
        const char* text;
    };
    const Case cases[] = {
        {1, -20.0, -25.0, -23.0, 80, 0.0, 0, "急冷ON, -20.0℃ (80%)"},
        {1, -24.0, -25.0, -23.0, 90, 0.0, 0, "徐冷ON, -24.0℃ (90%)"},   // below the switch temperature
        {1, -26.0, -25.0, -30.0, 40, 0.0, 0, "徐冷ON, -26.0℃ (40%)"},   // already past the target
        {0, 15.04, 0.0, 2147483647.0, 0, 12.1, 1, "冷却OFF, 15.0℃ (0%) 12.1V"},
        {1, 5.0, -10.0, 0.0, 100, 11.96, 1, "急冷ON, 5.0℃ (100%) 12.0V"},
    };
    for (const Case& c : cases) {
        CCcdCooling cooling;
        cooling.m_bControl = c.on;
        cooling.m_dCcdTemp = c.current;
        cooling.m_dTargetTemp = c.target;
        cooling.m_dSwitchTemp = c.switchTemp;
        cooling.m_nCoolerPower = c.power;
        cooling.m_dCoolerLevel = c.volts;
        EXPECT_EQ(CCat::FormatCcdStatus(cooling, c.showVoltage), c.text);
    }
}

TEST_F(CatFilterTest, StoredWheelAnswersTheFilterQueries)
{
    Sbig(CSbigSimCameraSpec::ST7());  // a camera that keeps the filter-installed flag it is given
    ASSERT_EQ(cat->CcdConnect(0, kCatSbigType, kCatSbigPort), 1);
    CCcdFturret wheel = CCat::LoadFilterWheel(3, 0);
    wheel.m_Filters[2].m_strName = "";
    wheel.m_nSlot = 2;
    EXPECT_EQ(cat->CcdSetFturret(&wheel, 0), 1);
    ASSERT_TRUE(StoredWheel(0, [](const CCcdFturret& w) { return w.m_nSlot == 2 && w.m_nType == 3; }));

    struct Case {
        int filter;
        const char* text;
    };
    const Case cases[] = {{1, "Red"}, {3, "Filter3"}, {0, "Filter0"}, {-1, "Filter-1"}, {7, "Filter7"}};
    for (const Case& c : cases) EXPECT_EQ(cat->CcdGetFilterStr(c.filter, 0), c.text) << c.filter;
    EXPECT_EQ(cat->CcdGetFilterStr(1, 1), "Filter1") << "the sub camera has no wheel";
    EXPECT_EQ(cat->CcdGetFilter(0), 2);
    EXPECT_EQ(cat->CcdGetFilterCount(0), 5);
    CFilterItem item;
    ASSERT_EQ(cat->CcdGetFilterItem(&item, 0), 1);
    EXPECT_EQ(item.m_strName, "Green");
    EXPECT_EQ(item.m_strLabel, "G");
    EXPECT_EQ(item.m_dExpFactor, 4.0);

    // The status text names the filter once the wheel counts as installed.
    EXPECT_EQ(cat->CcdOnCcdTimer(0).Find("Green"), -1);
    EXPECT_EQ(cat->CcdSetFilterInstalled(1, 0), 1);
    EXPECT_TRUE(WaitUntil([&] { return cat->CcdOnCcdTimer(0).Right(7) == ", Green"; })) << cat->CcdOnCcdTimer(0);
    EXPECT_EQ(cat->CcdIsFilterInstalled(0), 1);

    // Filter numbers beyond the wheel's count, or none, give no item.
    for (int slot : {6, 0}) {
        wheel.m_nSlot = slot;
        ASSERT_TRUE(SideJobDone());
        cat->CcdSetFturret(&wheel, 0);
        ASSERT_TRUE(StoredWheel(0, [&](const CCcdFturret& w) { return w.m_nSlot == slot; }));
        EXPECT_EQ(cat->CcdGetFilterItem(&item, 0), 0) << slot;
    }
}

TEST_F(CatFilterTest, WheelSettingsSurviveASaveAndALoad)
{
    CSbigSimCameraSpec camera = CSbigSimCameraSpec::ST7();
    camera.wheelModel = CFWSEL_CFW8;
    CatSbigDriver& driver = Sbig(camera);
    ASSERT_EQ(cat->CcdConnect(0, kCatSbigType, kCatSbigPort), 1);
    CCcdFturret wheel = CCat::LoadFilterWheel(3, 0);
    wheel.m_Filters[0].m_strName = "Ha";
    wheel.m_Filters[0].m_strLabel = "H";
    wheel.m_Filters[0].m_dExpFactor = 8.5;
    wheel.m_nSlot = 2;
    cat->CcdSetFturret(&wheel, 0);
    ASSERT_TRUE(StoredWheel(0, [](const CCcdFturret& w) { return w.m_nType == 3 && w.m_nSlot == 2; }));
    EXPECT_EQ(cat->CcdUpdateFilterReg(0, TRUE), 1);
    EXPECT_EQ(CRegistry::Read("FilterWheel", "Main_WheelType", 0), 3);
    EXPECT_EQ(CRegistry::Read("FilterWheel\\CFW8", "Main_FilterNum", 0), 2);
    EXPECT_EQ(CCat::LoadFilterWheel(3, 0).m_Filters[0].m_strName, "Ha");

    // A fresh connection loads the saved wheel into the camera.
    cat->CcdDisconnect(0);
    ASSERT_EQ(cat->CcdConnect(0, kCatSbigType, kCatSbigPort), 1);
    EXPECT_EQ(cat->CcdIsFilterInstalled(0), 0);
    EXPECT_EQ(cat->CcdUpdateFilterReg(0, FALSE), 1);
    ASSERT_TRUE(StoredWheel(0, [](const CCcdFturret& w) {
        return !w.m_Filters.empty() && w.m_Filters[0].m_strName == "Ha" && w.m_Filters[0].m_dExpFactor == 8.5 &&
               w.m_nReserved == 5;
    }));
    EXPECT_TRUE(WaitUntil([&] { return cat->CcdIsFilterInstalled(0) == 1; }));

    // The camera, new to the wheel, takes a turn from the loaded record (it learns the model from it) and
    // the wheel stays set up through the refreshes that follow, however many.
    ASSERT_TRUE(SideJobDone());
    cat->CcdSetFilter(4, 0);
    ASSERT_TRUE(SideJobDone());
    EXPECT_TRUE(WaitUntil([&] { return LastGoto(driver.sim) == 4 && !cat->CcdIsFilterMoving(0); }, 8000));
    for (int i = 0; i < 40; ++i) cat->CorrectCcdInfo(0, TRUE);
    CCcdFturret loaded;
    cat->CcdGetFturretInfo(&loaded, 0);
    EXPECT_EQ(loaded.m_nType, 3) << "the turn was taken for a wheel that is not there";
    EXPECT_EQ(cat->CcdGetFilter(0), 4);
}

TEST_F(CatFilterTest, SubCameraWheelTurnsWithoutAMainCamera)
{
    CatSbigDriver& driver = Sbig(CSbigSimCameraSpec::ST237());  // its wheel is found by the camera
    const int subCamera = driver.cameraId;
    ASSERT_EQ(cat->CcdConnect(1, kCatSbigSubType, kCatSbigPort), 1);
    cat->CcdInitFTurret(2, 1);
    ASSERT_TRUE(SideJobDone());
    ASSERT_TRUE(WaitUntil([&] { return !Gotos(driver.sim).empty() && !cat->CcdIsFilterMoving(1); }, 8000));

    cat->CcdSetFilter(3, 1);
    ASSERT_TRUE(WaitUntil([&] { return LastGoto(driver.sim) == 3; }));
    EXPECT_TRUE(WaitUntil([&] { return cat->CcdGetFilter(1) == 3; }));

    // With a main camera beside it, the sub camera's requests still go to the sub camera only.
    const int mainCamera = driver.sim.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
    ASSERT_EQ(cat->CcdConnect(0, kCatSbigType, kCatSbigPort + 1), 1);
    ASSERT_TRUE(WaitUntil([&] { return !cat->CcdIsFilterMoving(1); }));
    ASSERT_TRUE(SideJobDone());
    cat->CcdSetFilter(1, 1);
    ASSERT_TRUE(WaitUntil([&] { return LastGoto(driver.sim) == 1; }));
    for (const Goto& g : Gotos(driver.sim)) {
        EXPECT_EQ(g.camera, subCamera) << "slot " << g.slot;
        EXPECT_NE(g.camera, mainCamera);
    }
}

TEST_F(CatFilterTest, FilterAndCoolingSideJobsRunBesideEachOther)
{
    CSbigSimCameraSpec spec = CSbigSimCameraSpec::ST7();
    spec.wheelModel = CFWSEL_CFW8;
    CatSbigDriver& driver = Sbig(spec);
    ASSERT_EQ(cat->CcdConnect(0, kCatSbigType, kCatSbigPort), 1);
    CCcdFturret wheel = CCat::LoadFilterWheel(3, 0);
    cat->CcdSetFturret(&wheel, 0);
    ASSERT_TRUE(StoredWheel(0, [](const CCcdFturret& w) { return w.m_nType == 3; }));
    cat->CcdInitFTurret(2, 0);
    ASSERT_TRUE(WaitUntil([&] { return LastGoto(driver.sim) == 2 && !cat->CcdIsFilterMoving(0); }, 8000));

    // A cooling request right after a filter request waits for the filter job to be taken, then both run.
    CCcdCooling cooling;
    cooling.m_bControl = 1;
    cooling.m_dTargetTemp = -15.0;
    cooling.m_dSwitchTemp = -5.0;
    cat->CcdSetFilter(4, 0);
    EXPECT_EQ(cat->CcdSetCooling(&cooling, 0), 1);
    EXPECT_TRUE(WaitUntil([&] { return LastGoto(driver.sim) == 4; }));
    EXPECT_TRUE(WaitUntil([&] {
        return driver.sim.LastParams<SetTemperatureRegulationParams>(CC_SET_TEMPERATURE_REGULATION).regulation ==
               REGULATION_ON;
    }));
    EXPECT_TRUE(WaitUntil([&] {
        CCcdCooling state;
        cat->CcdGetCoolingInfo(&state, 0);
        return state.m_bControl == 1 && state.m_dTargetTemp == -15.0;
    }));
    ASSERT_TRUE(WaitUntil([&] { return !cat->CcdIsFilterMoving(0); }));
    ASSERT_TRUE(SideJobDone());

    // While one side job is pending (the worker is kept out), a second filter request is dropped and a
    // cooling request is refused after its waits.
    cat->Locked([&](CTestCat&) {
        cat->CcdSetFilter(1, 0);
        cat->CcdSetFilter(5, 0);
        EXPECT_EQ(cat->CcdSetCooling(&cooling, 0), 0);
        return 0;
    });
    EXPECT_TRUE(WaitUntil([&] { return LastGoto(driver.sim) == 1; }));
    ASSERT_TRUE(SideJobDone());
    for (const Goto& g : Gotos(driver.sim)) EXPECT_NE(g.slot, 5);
}

}  // namespace
