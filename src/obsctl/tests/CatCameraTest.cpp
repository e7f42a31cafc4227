// The camera facade on real threads: connecting and disconnecting the emulated camera and the simulated
// SBIG cameras, two chips sharing one control, the disconnect questions, a link lost on idle, and the
// queries on cameras that are not connected.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CatTestSupport.h"
#include "CcdCtrl.h"
#include "VelMessages.h"

namespace {

// A port value other than CCD_PORT_USB1, for tests that need the main and the sub camera on
// separate links. Two SBIG chips on one port share a single control, so such tests must not give
// both cameras the same port.
constexpr int kUsb2 = CCD_PORT_USB1 + 1;

// The controller with the shot and the event members the camera tests look at.
class CCameraTestCat : public CTestCat {
public:
    using CTestCat::CTestCat;
    ~CCameraTestCat() override { End(); }  // the worker stops before the derived parts go
    using CCat::m_ExposeShot;
    using CCat::m_FocusShot;
};

// Builds on CatTest but puts its own controller type in place, so tests can reach the shots and
// the job state. The worker runs during the tests, so results that arrive later are polled with
// WaitUntil, and job state is touched only inside Locked.
class CatCameraTest : public CatTest {
protected:
    void SetUp() override
    {
        // Comes before the controller below is built and started, so the emulation is already
        // chosen when its worker begins to run.
        UseCatEmulation();
        CatTest::SetUp();
        // The old controller is destroyed before the new one is built. Assigning the make_unique
        // result alone would construct the second while the first still existed, and both would
        // have the same owner for a moment.
        cat.reset();
        cat = std::make_unique<CCameraTestCat>(&owner);
        cat->Start();
        cat->AddEventHandler(&owner);
    }

    void TearDown() override
    {
        CatTest::TearDown();  // the controller goes while its SBIG cameras still have their driver
        m_sbig.reset();
    }

    // The cast holds only because SetUp stored a CCameraTestCat in cat. A test that put another
    // controller type there would make it undefined behaviour.
    CCameraTestCat& Cat() { return static_cast<CCameraTestCat&>(*cat); }

    // The simulated SBIG driver, installed on first use for the rest of the test.
    CatSbigDriver& Sbig()
    {
        // Tests that use the emulated camera alone never install the driver. Later calls return
        // the same object, so a loop can call this in each round without losing the state of the
        // simulation.
        if (!m_sbig) m_sbig = std::make_unique<CatSbigDriver>();
        return *m_sbig;
    }

    // Waits until the idle refresh has filled the stored camera information of index.
    bool InfoRefreshed(int index, int limitMs = 5000)
    {
        // Each poll reads into a fresh record and takes a width above zero as the sign that it was
        // filled. A connect stores the camera information too, so the first poll may already
        // succeed; a true result does not prove that an idle refresh has run.
        return WaitUntil(
            [&] {
                CCcdCamera info;
                cat->CcdGetCameraInfo(&info, index);
                return info.m_nImageWidth > 0;
            },
            limitMs);
    }

    // The disconnect events received, as (wParam, lParam) pairs.
    std::vector<std::pair<WPARAM, LPARAM>> Events()
    {
        // Delivers what still waits in the UI inbox first, so an event the worker has just posted
        // is counted as well.
        fw::DrainUiInbox();
        std::vector<std::pair<WPARAM, LPARAM>> out;
        for (const auto& r : owner.Messages(WM_CAT_EVENT)) out.emplace_back(r.wParam, r.lParam);
        return out;
    }

    // Both values must match exactly. In these tests the lParam is 0 when the sub camera goes
    // while the main one stays, and 1 when the main camera goes as the last one. An open device
    // dialog adds bit 16.
    bool HasEvent(WPARAM w, LPARAM l)
    {
        const auto events = Events();
        return std::find(events.begin(), events.end(), std::make_pair(w, l)) != events.end();
    }

    std::vector<CString> BoxTexts() const
    {
        std::vector<CString> texts;
        for (const auto& b : boxes) texts.push_back(b.text);
        return texts;
    }

private:
    std::unique_ptr<CatSbigDriver> m_sbig;
};

TEST_F(CatCameraTest, EmulatedMainAndSubConnectAndDisconnect)
{
    ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, CCD_PORT_USB1), 1);
    ASSERT_EQ(cat->CcdConnect(1, kCatEmulatedType, kUsb2), 1);
    EXPECT_NE(cat->CcdCtrlCcd(0), cat->CcdCtrlCcd(1));  // two links, two controls
    EXPECT_EQ(cat->CcdIs2On1Port(), 0);
    EXPECT_EQ(cat->CcdGetActive(), 0);
    EXPECT_EQ(cat->CcdCtrlCcd(), cat->CcdCtrlCcd(0));
    EXPECT_EQ(cat->CcdIsConnected(), 1);
    EXPECT_EQ(cat->CcdGetCcdVender(1), CCcdCtrl::VENDOR_NIL);
    ASSERT_TRUE(InfoRefreshed(0));
    ASSERT_TRUE(InfoRefreshed(1));
    int a = 0, b = 0;
    // The first output is the height and the second the width, so a is compared with
    // m_nImageHeight and b with m_nImageWidth. Swapping them would go unnoticed only on a square
    // chip.
    ASSERT_EQ(cat->CcdGetPixelNum(0, &a, &b), 1);
    CCcdCamera info;
    cat->CcdGetCameraInfo(&info, 0);
    EXPECT_EQ(a, info.m_nImageHeight);
    EXPECT_EQ(b, info.m_nImageWidth);
    EXPECT_GT(cat->CcdGetBinningNum(0), 0);
    EXPECT_EQ(cat->CcdGetBinningStr(0, 0), info.m_Binning.at(0).m_strLabel);
    // A binning number past the end of the list gives an empty label instead of an error, so a
    // caller has to check the text or ask CcdGetBinningNum first.
    EXPECT_EQ(cat->CcdGetBinningStr(99, 0), "");
    // The emulated camera reports its supply voltage (12.1 V) and is not cooling.
    EXPECT_TRUE(WaitUntil([&] { return cat->CcdOnCcdTimer(0).Find("12.1V") >= 0; }));
    // Only the start of the status text is compared, since the rest carries readings. The length
    // is taken from a CString of the same text, so it counts in the units that Left uses.
    EXPECT_EQ(cat->CcdOnCcdTimer(0).Left(CString("冷却OFF").GetLength()), "冷却OFF");

    cat->CcdDisconnect(1);
    EXPECT_EQ(cat->CcdIsConnected(1), 0);
    EXPECT_EQ(cat->CcdIsSubExist(), 0);
    EXPECT_EQ(cat->CcdGetActive(), 0);
    EXPECT_TRUE(WaitUntil([&] { return HasEvent(CAT_EVENT_DISCONNECTED, 0); }));
    EXPECT_EQ(cat->CcdOnCcdTimer(1), "-----");

    cat->CcdDisconnect(0);
    EXPECT_EQ(cat->CcdIsConnected(), 0);
    // With no camera left the active index is -1, and CcdCtrlCcd() without an index returns null.
    // Callers must test for null before using the active control.
    EXPECT_EQ(cat->CcdGetActive(), -1);
    EXPECT_EQ(cat->CcdCtrlCcd(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return HasEvent(CAT_EVENT_DISCONNECTED, 1); }));
    EXPECT_TRUE(boxes.empty()) << "nothing to ask: no job, no cooling";
}

TEST_F(CatCameraTest, RefusedConnectionsSayWhy)
{
    struct Case {
        int sub, type, port;
        const char* box;  // null: no box
    };
    // An unknown type is refused without a box, while a known type whose camera cannot be opened
    // names the main or sub role and the camera. The box texts are matched as prefixes only.
    const Case cases[] = {
        {0, 5, CCD_PORT_USB1, nullptr},  // no such camera type
        {0, CCD_TYPE_NIL, CCD_PORT_LPT1, "ﾒｲﾝ CCD との接続に失敗しました。: NIL ｲﾒｰｼﾞﾝｸﾞCCD"},
        {1, CCD_TYPE_NIL, CCD_PORT_LPT1, "ｻﾌﾞ CCD との接続に失敗しました。: NIL ｲﾒｰｼﾞﾝｸﾞCCD"},
        {1, CCD_TYPE_SBIG_TRACKING, CCD_PORT_USB1, "ｻﾌﾞ CCD との接続に失敗しました。: SBIG ﾄﾗｯｷﾝｸﾞ CCD"},
    };
    CatSbigDriver& driver = Sbig();
    // Matters to the last row, the only one with an SBIG type. Without it the simulated camera
    // could answer and the connection would not be refused.
    driver.sim.LoseLink(driver.cameraId);  // the SBIG camera does not answer
    for (const Case& c : cases) {
        boxes.clear();
        EXPECT_EQ(cat->CcdConnect(c.sub, c.type, c.port), 0) << c.type << "/" << c.port;
        EXPECT_EQ(cat->CcdIsConnected(c.sub), 0);
        EXPECT_EQ(cat->CcdGetActive(), -1);
        // Delivers anything still queued for the UI before the boxes are copied, so a late box
        // counts for this row and not for the next one.
        fw::DrainUiInbox();
        const std::vector<CString> texts = BoxTexts();
        // The text begins with the failure; the NIL camera's goes on to name the emulation switch.
        if (c.box) EXPECT_NE(std::find_if(texts.begin(), texts.end(), [&](const CString& t) { return t.Find(c.box) == 0; }),
                             texts.end()) << c.box;
        else EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(CatCameraTest, ConnectingAnIndexTwiceClosesItAndFails)
{
    ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    // The second connect does more than refuse: it also takes down the link that was working. A
    // caller that gets 0 here has no camera on that index and must connect again.
    EXPECT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "既に CCD が接続しています。");
    EXPECT_EQ(cat->CcdIsConnected(0), 0);
    EXPECT_EQ(cat->CcdGetActive(), -1);
    EXPECT_TRUE(WaitUntil([&] { return HasEvent(CAT_EVENT_DISCONNECTED, 1); }));
    // The index is free again.
    EXPECT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
}

TEST_F(CatCameraTest, SubCameraAloneBecomesActive)
{
    ASSERT_EQ(cat->CcdConnect(1, kCatEmulatedType, kCatEmulatedPort), 1);
    EXPECT_EQ(cat->CcdGetActive(), 1);
    EXPECT_EQ(cat->CcdCtrlCcd(), cat->CcdCtrlCcd(1));
    EXPECT_EQ(cat->CcdIsMainExist(), 0);
    EXPECT_EQ(cat->CcdIsConnected(), 1);
    // The swap flips the index between 1 and 0 without asking whether a camera is there. Here it
    // goes from 1 to 0, where the control is null, and the next swap brings back 1.
    cat->CcdSwapActive();
    EXPECT_EQ(cat->CcdGetActive(), 0);
    EXPECT_EQ(cat->CcdCtrlCcd(), nullptr);
    cat->CcdSwapActive();
    EXPECT_EQ(cat->CcdGetActive(), 1);
    // A main camera connected later takes over as the active one.
    ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kUsb2), 1);
    EXPECT_EQ(cat->CcdGetActive(), 0);
    EXPECT_EQ(cat->CcdCanCoolSeparately(), 0);  // both on the emulated camera, which is neither vendor
}

TEST_F(CatCameraTest, SbigChipsOnOnePortShareOneControl)
{
    Sbig();
    ASSERT_EQ(cat->CcdConnect(0, kCatSbigType, kCatSbigPort), 1);
    ASSERT_EQ(cat->CcdConnect(1, kCatSbigSubType, kCatSbigPort), 1);
    CCcdCtrl* ctrl = cat->CcdCtrlCcd(0);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(cat->CcdCtrlCcd(1), ctrl);
    EXPECT_EQ(cat->CcdIs2On1Port(), 1);
    // The question is about the camera family, not the chip: either SBIG type gets 1 for the
    // shared port, although one names the main chip and the other the tracking chip.
    for (int type : {CCD_TYPE_SBIG, CCD_TYPE_SBIG_TRACKING}) EXPECT_EQ(cat->CcdIs2On1Port(type), 1) << type;
    for (int type : {CCD_TYPE_BITRAN_BT200, CCD_TYPE_NIL}) EXPECT_EQ(cat->CcdIs2On1Port(type), 0) << type;
    EXPECT_EQ(cat->CcdCanCoolSeparately(), 0);  // one SBIG camera, one cooler
    EXPECT_EQ(cat->CcdGetActive(), 0);
    ASSERT_TRUE(InfoRefreshed(1));
    double a = 0, b = 0, c = 0;
    EXPECT_EQ(cat->CcdGetSubChipSize(0, &a, &b, &c), 1);  // the ST-7 guide chip is known
    EXPECT_GT(a, 0.0);

    cat->CcdDisconnect(1);
    EXPECT_EQ(cat->CcdIsConnected(1), 0);
    // The pointer saved before the disconnect is compared, so this also shows that the main chip
    // kept its control and was not given a new one.
    EXPECT_EQ(cat->CcdCtrlCcd(0), ctrl);
    EXPECT_EQ(ctrl->IsConnected(), 1) << "the main chip keeps the shared link";
    EXPECT_EQ(cat->CcdGetActive(), 0);
    EXPECT_TRUE(WaitUntil([&] { return HasEvent(CAT_EVENT_DISCONNECTED, 0); }));
    // The refresh goes on for the main camera and the sub records are reset.
    CCcdCooling cooling;
    cat->CcdGetCoolingInfo(&cooling, 1);
    EXPECT_TRUE(WaitUntil([&] {
        cat->CcdGetCoolingInfo(&cooling, 1);
        // The test takes this value as the mark of a reset record. It is 2^31 - 1, which a double
        // holds exactly, so comparing with == is sound.
        return cooling.m_dSwitchTemp == 2147483647.0;
    }));
    cat->CcdDisconnect(0);
    EXPECT_EQ(cat->CcdIsConnected(), 0);
}

TEST_F(CatCameraTest, TwoSbigCamerasOnTwoPortsCoolSeparately)
{
    CatSbigDriver& driver = Sbig();
    // The sub camera is asked for on another USB port, so a second simulated camera has to be
    // attached before the connects.
    driver.sim.AttachCamera(CSbigSimCameraSpec::ST402(), DEV_USB);
    ASSERT_EQ(cat->CcdConnect(0, kCatSbigType, CCD_PORT_USB1), 1);
    ASSERT_EQ(cat->CcdConnect(1, kCatSbigSubType, kUsb2), 1);
    EXPECT_NE(cat->CcdCtrlCcd(0), cat->CcdCtrlCcd(1));
    EXPECT_EQ(cat->CcdIs2On1Port(), 0);
    EXPECT_EQ(cat->CcdCanCoolSeparately(), 1);
    cat->CcdDisconnect(0);
    EXPECT_EQ(cat->CcdGetActive(), 1) << "the remaining camera becomes active";
    EXPECT_EQ(cat->CcdCtrlCcd(), cat->CcdCtrlCcd(1));
}

TEST_F(CatCameraTest, DisconnectAsksWhileAJobUsesTheCamera)
{
    Sbig();
    ASSERT_EQ(cat->CcdConnect(0, kCatSbigType, kCatSbigPort), 1);
    ASSERT_EQ(cat->CcdConnect(1, kCatSbigSubType, kCatSbigPort), 1);
    ASSERT_EQ(cat->CcdConnect(1, kCatSbigSubType, kCatSbigPort), 0);  // twice: closed again
    // Drops the box that the repeated connect raised. The count of two further down is then made
    // up of the disconnect questions alone.
    boxes.clear();
    ASSERT_EQ(cat->CcdConnect(1, kCatEmulatedType, kUsb2), 1);

    // The job state is set and checked under the controller's lock, so the worker never steps it.
    Cat().Locked([&](CTestCat&) {
        struct Case {
            int mode, shotCamera, index, expected;
        };
        // A focus or exposure job blocks only the camera its shot names: exposure on camera 1 lets
        // index 0 go, exposure on camera 0 does not. A batch differs: with both shots on camera 1
        // it still blocks index 0.
        const Case cases[] = {
            {CAT_MODE_IDLE, 0, 0, 1},     {CAT_MODE_EXPOSURE, 1, 0, 1}, {CAT_MODE_EXPOSURE, 0, 0, 0},
            {CAT_MODE_FOCUS, 0, 1, 1},    {CAT_MODE_FOCUS, 1, 1, 0},    {CAT_MODE_BATCH, 1, 0, 0},
            {CAT_MODE_SEQUENCE, 1, 1, 0},
        };
        for (const Case& c : cases) {
            Cat().m_nCatMode = c.mode;
            // Both shots get the camera of the row, so the row holds for whichever shot the mode
            // looks at.
            Cat().m_ExposeShot.m_nCamera = c.shotCamera;
            Cat().m_FocusShot.m_nCamera = c.shotCamera;
            EXPECT_EQ(Cat().CcdCanDisconnect(c.index), c.expected) << c.mode << " " << c.shotCamera << " " << c.index;
        }

        Cat().m_nCatMode = CAT_MODE_EXPOSURE;
        Cat().m_ExposeShot.m_nCamera = 0;
        answer = [](const AfxMessageBoxCall&) { return IDNO; };
        Cat().CcdDisconnect(0);
        EXPECT_EQ(Cat().CcdIsConnected(0), 1) << "No keeps the camera";
        answer = [](const AfxMessageBoxCall&) { return IDYES; };
        // Set again so the second question does not depend on the mode in which the refused
        // disconnect left the controller.
        Cat().m_nCatMode = CAT_MODE_EXPOSURE;
        Cat().CcdDisconnect(0);
        EXPECT_EQ(Cat().CcdIsConnected(0), 0) << "Yes disconnects";
        // Must be back to idle before the lock is released. Otherwise the worker would find an
        // exposure mode and step a job that was never started.
        Cat().m_nCatMode = CAT_MODE_IDLE;
        return 0;
    });
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, "CCDが処理中です。切断しますか？");
        // Only the button bits are compared; icon and default-button flags in the type are left
        // out.
        EXPECT_EQ(box.type & MB_TYPEMASK, MB_YESNO);
    }
    EXPECT_EQ(cat->CcdIsConnected(1), 1) << "the other camera stays";
}

TEST_F(CatCameraTest, AnExposureOnTheSubCameraLetsTheMainCameraGo)
{
    ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    ASSERT_EQ(cat->CcdConnect(1, kCatEmulatedType, kUsb2), 1);
    ASSERT_TRUE(InfoRefreshed(1));
    CCatShot shot;
    shot.m_nCamera = 1;
    // Long enough for the exposure to be still running at the busy checks below, so its end has to
    // come from the disconnect and not from the time running out.
    shot.m_Exposure.m_dExpTime = 60.0;
    cat->CcdExposure(&shot);
    ASSERT_EQ(cat->IsCcdExposureBusy(), 1);
    EXPECT_EQ(cat->CcdCanDisconnect(0), 1);
    EXPECT_EQ(cat->CcdCanDisconnect(1), 0);
    cat->CcdDisconnect(0);  // no question: the job uses the other camera
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(cat->CcdIsConnected(0), 0);
    // Leaving out the question does not mean the job survives: disconnecting camera 0 also ends
    // the exposure on camera 1.
    EXPECT_TRUE(WaitUntil([&] { return cat->IsBusy() == 0; })) << "the disconnect aborts the jobs";
}

// Only a camera whose cooler can run on by itself (the Bitran controller, here the emulated camera) is asked
// about; the SBIG camera's cooler is switched off on disconnect unless the questions are off.
TEST_F(CatCameraTest, KeepingACooledCameraCooledIsAsked)
{
    struct Case {
        bool sbig;
        int showMsgBox;
        int answer;
        bool asked;
        bool coolerStaysOn;  // looked at on the SBIG camera only
    };
    // In the three rows that ask nothing, the answer is the opposite of the outcome. The fourth
    // row would answer Yes, yet the cooler stops; the last would answer No, yet it runs on. An
    // answer that was used after all would therefore show up.
    const Case cases[] = {
        {false, 1, IDYES, true, true}, {false, 1, IDNO, true, false}, {false, 0, IDNO, false, true},
        {true, 1, IDYES, false, false}, {true, 0, IDNO, false, true},
    };
    for (const Case& c : cases) {
        const int type = c.sbig ? kCatSbigType : kCatEmulatedType;
        const int port = c.sbig ? kCatSbigPort : kCatEmulatedPort;
        if (c.sbig) Sbig();
        ASSERT_EQ(cat->CcdConnect(0, type, port), 1);
        // The stored information is this camera's once the idle refresh has run: the SBIG camera has a
        // shutter and its cooler stops with the program, the emulated one is the other way round.
        ASSERT_TRUE(WaitUntil([&] {
            CCcdCamera info;
            cat->CcdGetCameraInfo(&info, 0);
            return CcdHasShutter(info) == int(c.sbig) && CcdCanKeepCooling(info) == int(!c.sbig);
        })) << c.sbig;
        CCcdCooling request;
        request.m_bControl = 1;
        request.m_dTargetTemp = -10.0;
        request.m_dSwitchTemp = -5.0;
        ASSERT_EQ(cat->CcdSetCooling(&request, 0), 1);
        // Waits until the stored state says that cooling is on, so that the disconnect below meets
        // a camera that counts as cooling.
        ASSERT_TRUE(WaitUntil([&] {
            CCcdCooling state;
            cat->CcdGetCoolingInfo(&state, 0);
            return state.m_bControl == 1;
        }));
        const auto regulation = [&] {
            // Reads the last regulation command the simulator received, not a temperature. After
            // the disconnect it therefore tells whether the cooler was switched off on the way
            // out. It calls Sbig(), which would install the driver, so the emulated rows must not
            // use it.
            return Sbig().sim.LastParams<SetTemperatureRegulationParams>(CC_SET_TEMPERATURE_REGULATION).regulation;
        };
        if (c.sbig) {
            // Confirms that the cooler was commanded on first. Only then does REGULATION_OFF after
            // the disconnect mean that the disconnect switched it off.
            ASSERT_TRUE(WaitUntil([&] { return regulation() != REGULATION_OFF; }));
        }
        boxes.clear();
        // The setting outlasts the row because the controller is the same throughout, so each row
        // sets it anew; the fourth has to turn the questions back on after the third.
        cat->SetShowMsgBox(c.showMsgBox);
        answer = [&](const AfxMessageBoxCall&) { return c.answer; };
        cat->CcdDisconnect(0);
        EXPECT_EQ(cat->CcdIsConnected(0), 0);
        ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u) << c.sbig << "/" << c.showMsgBox << "/" << c.answer;
        if (c.asked) {
            EXPECT_EQ(boxes[0].text, "メインCCDは冷却中です。冷却を維持しますか？");
            EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
        }
        if (c.sbig) {
            EXPECT_EQ(regulation() != REGULATION_OFF, c.coolerStaysOn) << c.showMsgBox << "/" << c.answer;
        }
    }
}

TEST_F(CatCameraTest, LostLinkIsFoundOnIdleAndDisconnected)
{
    CatSbigDriver& driver = Sbig();
    ASSERT_EQ(cat->CcdConnect(0, kCatSbigType, kCatSbigPort), 1);
    ASSERT_TRUE(InfoRefreshed(0));
    // Forgets the messages received so far, so the disconnect event awaited below can only come
    // from the lost link.
    owner.Clear();
    driver.sim.LoseLink(driver.cameraId);
    // Nothing in the test calls CcdDisconnect. The controller has to notice the silent camera by
    // itself, which is why this wait has a longer limit than the others.
    ASSERT_TRUE(WaitUntil([&] { return cat->CcdIsConnected(0) == 0; }, 8000));
    EXPECT_EQ(cat->CcdGetActive(), -1);
    EXPECT_TRUE(WaitUntil([&] { return HasEvent(CAT_EVENT_DISCONNECTED, 1); }));
    // VENDOR_NONE means that no camera is connected. It differs from VENDOR_NIL, which a connected
    // emulated camera reports.
    EXPECT_EQ(cat->CcdGetCcdVender(0), CCcdCtrl::VENDOR_NONE);
    // The index can be connected again once the camera answers.
    driver.sim.LoseLink(driver.cameraId, false);
    EXPECT_EQ(cat->CcdConnect(0, kCatSbigType, kCatSbigPort), 1);
}

TEST_F(CatCameraTest, ConnectStoresTheNewCamerasInformationAtOnce)
{
    Sbig();
    cat->SetInCatConfig(1);  // no idle refresh: only the connect itself may store the information
    ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    CCcdCamera info;
    cat->CcdGetCameraInfo(&info, 0);
    EXPECT_FALSE(CcdHasShutter(info));
    cat->CcdDisconnect(0);
    ASSERT_EQ(cat->CcdConnect(0, kCatSbigType, kCatSbigPort), 1);
    // The record last held the emulated camera, which has no shutter. Seeing a shutter now, with
    // the idle refresh off, shows that the connect replaced the old contents.
    cat->CcdGetCameraInfo(&info, 0);
    EXPECT_TRUE(CcdHasShutter(info));
    EXPECT_GT(info.m_nImageWidth, 0);
    cat->SetInCatConfig(0);
}

TEST_F(CatCameraTest, IdleRefreshPausesWhileTheDeviceDialogIsOpen)
{
    // Set before the connect, so no idle refresh can slip in between and fill the cooling state
    // early.
    cat->SetInCatConfig(1);
    ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    // The connect stores the camera information itself; the cooling state comes only from refreshes.
    const auto coolingRefreshed = [&](bool force, int limitMs) {
        return WaitUntil(
            [&] {
                if (force) cat->CorrectCcdInfo(0, TRUE);  // the dialog's own refresh
                CCcdCooling cooling;
                cat->CcdGetCoolingInfo(&cooling, 0);
                // Zero stands for a cooling record that no refresh has filled yet. The check works
                // because the emulated camera reports a temperature other than 0.0.
                return cooling.m_dCcdTemp != 0.0;
            },
            limitMs);
    };
    // The expected result is false, so this poll uses up its whole 300 ms. A longer limit would
    // make the check stricter but slow down each run.
    EXPECT_FALSE(coolingRefreshed(false, 300)) << "no idle refresh while the dialog is open";
    EXPECT_TRUE(coolingRefreshed(true, 5000));
    cat->CcdDisconnect(0);
    // The low part is the 1 seen in the other tests when the last camera goes, and bit 16 is the
    // open dialog: 65536 + 1 = 65537.
    EXPECT_TRUE(WaitUntil([&] { return HasEvent(CAT_EVENT_DISCONNECTED, (1 << 16) | 1); }))
        << "the event carries the open dialog";
    // Cleared only after the event has been seen, so the dialog still counts as open when the
    // event is made.
    cat->SetInCatConfig(0);
}

TEST_F(CatCameraTest, CallsOnACameraThatIsNotConnectedFail)
{
    // Camera 0 stays connected during the loop. A call that fell back to it for a wrong index
    // would succeed and be caught.
    ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    // Index 1 is the sub camera's place with nothing connected; 2 and -1 lie outside the two
    // places. All three must fail in the same way.
    for (int index : {1, 2, -1}) {
        CCcdCamera camera;
        CCcdImage image;
        CCcdStatus status;
        CCcdCooling cooling;
        cooling.m_bControl = 1;
        double min = 0, max = 0;
        // The lambdas capture the locals of this round by reference, so they must be called before
        // the round ends, as the loop below does.
        const std::pair<const char*, std::function<int()>> calls[] = {
            {"CcdCamera", [&] { return cat->CcdCamera(&camera, index); }},
            {"CcdGetImageInfo", [&] { return cat->CcdGetImageInfo(&image, index); }},
            {"CcdGetImage", [&] { return cat->CcdGetImage(&image, index, nullptr); }},
            {"CcdGetBinningX", [&] { return cat->CcdGetBinningX(index); }},
            {"CcdGetBinningNum", [&] { return cat->CcdGetBinningNum(index); }},
            {"CcdGetExposureTimeRange", [&] { return cat->CcdGetExposureTimeRange(&min, &max, index); }},
            {"CcdSetAOInstalled", [&] { return cat->CcdSetAOInstalled(1, index); }},
            {"CcdSetFilterInstalled", [&] { return cat->CcdSetFilterInstalled(1, index); }},
            {"CcdIsFilterMoving", [&] { return cat->CcdIsFilterMoving(index); }},
            {"CcdSetCooling", [&] { return cat->CcdSetCooling(&cooling, index); }},
            {"CcdSetFilterDirect", [&] { return cat->CcdSetFilterDirect(2, index); }},
            {"CcdIsInAutoGuide", [&] { return cat->CcdIsInAutoGuide(index); }},
            {"CcdGetFilterCount", [&] { return cat->CcdGetFilterCount(index); }},
        };
        for (const auto& [name, call] : calls) EXPECT_EQ(call(), 0) << name << " on index " << index;
        EXPECT_EQ(cat->CcdGetCcdVender(index), CCcdCtrl::VENDOR_NONE);
        EXPECT_EQ(cat->CcdOnCcdTimer(index), "-----");
        // This call and the next give no result to check. Their refusal is seen from the side job,
        // which must stay CAT_SIDE_NONE and is read under the lock because the worker shares it.
        cat->CcdSetFilter(2, index);
        cat->CcdInitFTurret(2, index);
        EXPECT_EQ(cat->Locked([](CTestCat& c) { return c.m_nSideJob; }), CAT_SIDE_NONE) << index;
        cat->CcdWaitTimeLoop(0.01, index);
        // Must do nothing for an index without a camera; the check after the loop confirms that
        // camera 0 was left alone.
        cat->CcdDisconnect(index);
    }
    EXPECT_EQ(cat->CcdIsConnected(0), 1);
    cat->CcdDisconnect(0);
    // Without an index and with no active camera the call returns 0.1, not the 0 it gives for an
    // index that is not connected.
    EXPECT_EQ(cat->CcdGetExposureTimeRange(), 0.1) << "no active camera";
    EXPECT_EQ(cat->CcdGetBinningX(0), 0);
}

TEST_F(CatCameraTest, RollFollowsThePierSideAndAnglesTheFocalLength)
{
    cat->TelSetTelescopeEast(1);
    // The roll is set with the telescope east and read back turned by half a circle when it is
    // west: 350 + 180 = 530, which wraps to 170. Going back east gives 350 again, so repeated side
    // changes do not add up.
    cat->CcdSetCameraRoll(350.0);
    EXPECT_DOUBLE_EQ(cat->CcdGetCameraRoll(), 350.0);
    cat->TelSetTelescopeEast(0);
    EXPECT_DOUBLE_EQ(cat->CcdGetCameraRoll(), 170.0);
    cat->TelSetTelescopeEast(1);
    EXPECT_DOUBLE_EQ(cat->CcdGetCameraRoll(), 350.0);

    Sbig();
    ASSERT_EQ(cat->CcdConnect(0, kCatSbigType, kCatSbigPort), 1);
    ASSERT_TRUE(InfoRefreshed(0));
    double width = 0, height = 0;
    ASSERT_EQ(cat->CcdGetChipSize(0, &width, &height), 1);
    ASSERT_GT(width, 0.0);
    double wDeg = 0, hDeg = 0;
    // A focal length of 0 leaves the field angle undefined, so the call must return 0 instead of
    // an angle.
    cat->TelSetFocalLen(0, 0);
    EXPECT_EQ(cat->CcdGetChipAngle(0, &wDeg, &hDeg), 0);
    cat->TelSetFocalLen(1000, 0);
    ASSERT_EQ(cat->CcdGetChipAngle(0, &wDeg, &hDeg), 1);
    // The full angle is 2 * atan(size / (2 * focal length)), turned into degrees; with a focal
    // length of 1000 the divisor is 2000. A chip 10 wide would give 2 * atan(0.005), about 0.573
    // degrees. Size and focal length must be in the same unit.
    EXPECT_NEAR(wDeg, 2.0 * std::atan(width / 2000.0) * 180.0 / M_PI, 1e-12);
    EXPECT_NEAR(hDeg, 2.0 * std::atan(height / 2000.0) * 180.0 / M_PI, 1e-12);
    EXPECT_EQ(cat->CcdGetChipAngle(1, &wDeg, &hDeg), 0) << "no sub camera information";
}

}  // namespace
