/*
 * Opens the device settings dialog modally on a started controller, with a simulated SBIG driver
 * behind it and a recording window as owner, and checks what it shows, stores and does to the
 * devices. A test prepares registry values or controller state, then hands over a step that works
 * on the open dialog before Esc closes it. The step must be registered before DoModal, which
 * blocks until the dialog is gone. What the controls showed is copied into locals during the step
 * and compared afterwards, next to the registry, the controller and the recorded message boxes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

#include "CamDlgTestItems.h"
#include "Cat.h"
#include "CcdRecords.h"
#include "Controls.h"
#include "FwPaths.h"
#include "DlgCatConfig.h"
#include "MsgBox.h"
#include "RecordingWnd.h"
#include "Registry.h"
#include "SbigSimulator.h"
#include "TelCtrl.h"
#include "TestControls.h"
#include "UiInbox.h"
#include "VelMessages.h"

namespace {

// Esc as the user presses it: the dialog runs its Cancel path.
void PressEsc(CWnd* dlg)
{
    // The key event is handled before keyClick returns, so a test can look at a refusal, or type
    // again, on the next line.
    QTest::keyClick(dlg->GetWidget(), Qt::Key_Escape);
}

CString StoredText(const char* section, const char* name)
{
    CString value;
    CRegistry::Read(section, name, "", &value);
    return value;
}

// Compares by text, so a test does not depend on the order of the list. With nothing selected
// GetCurSel is negative; the text then stays empty instead of being fetched with a bad index. The
// id must belong to a combo box, since the cast is unchecked.
CString Selected(CWnd* dlg, int id)
{
    auto* combo = static_cast<CComboBox*>(dlg->GetDlgItem(id));
    CString text;
    if (combo->GetCurSel() >= 0) combo->GetLBText(combo->GetCurSel(), text);
    return text;
}

class DeviceSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads `answer` at the moment a box appears, so a test can change the reply
        // between two clicks of the same step.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return answer;
        });
        // Written before the controller is made, so the setting is in force whenever the
        // controller reads it.
        CRegistry::Write("CcdEmulation", "Emulation", 1);
        // The replaced back end is kept because TearDown has to put it back.
        previousSbig = SbigInstallDriver(&sbig);
        sbig.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
        ASSERT_TRUE(owner.CreateRecorder());
        // The owner window must exist by now: the controller is given it as the receiver of its
        // messages.
        cat = std::make_unique<CCat>(&owner);
        cat->Start();
    }
    // Takes things down in dependency order: devices, controller, queued UI work, owner window,
    // and last the global hooks that the earlier steps may still use.
    void TearDown() override
    {
        if (cat->TelIsConnected()) cat->TelDisconnect();
        // Counts down, so the sub camera, which may be the tracking chip of the main camera's SBIG
        // body, is released before the main one.
        for (int i : {1, 0})
            if (cat->CcdIsConnected(i)) cat->CcdDisconnect(i);
        cat->End();
        cat.reset();
        // Drained once the controller has gone and can queue nothing more, but while the owner
        // window still exists to receive what is left.
        fw::DrainUiInbox();
        owner.DestroyWindow();
        // The simulator is a member and dies with the fixture, so the driver hook must stop
        // pointing to it here. The same holds for the responder below, which captures `this`.
        SbigInstallDriver(previousSbig);
        AfxSetMessageBoxResponder({});
    }
    // Runs the dialog with the step, then closes it with Esc.
    void Run(std::function<void(CWnd*)> step)
    {
        // Capturing by reference works because the hook runs inside DoModal below, while `step`
        // and this frame are still alive.
        AfxTestWhenModal([&](CWnd* d) {
            step(d);
            PressEsc(d);
        });
        // Each run builds a new dialog, so it starts from what the registry and the controller
        // hold at that moment, including what an earlier run stored.
        CDlgCatConfig dlg(cat.get(), nullptr, &owner);
        dlg.DoModal();
    }

    CRecordingWnd owner;
    // TearDown resets this explicitly. Left to the destructor, the simulator declared below would
    // be destroyed first, while the controller still existed.
    std::unique_ptr<CCat> cat;
    CSbigSimulator sbig;
    CSbigDriverBackend* previousSbig = nullptr;
    // Texts in order of appearance. They pile up over several runs in one test, as nothing clears
    // them in between.
    std::vector<CString> boxes;
    int answer = IDYES;
};

TEST_F(DeviceSettings, StoredChoicesOutsideTheListsFallBackAndAreStoredBack)
{
    // Row one: main type 5 is not offered, so なし is shown and 0 stored; sub type 13 is among the
    // four sub entries and stays; "com7" is matched regardless of case and stored back as COM7.
    // Row two: main type 2 stays, but its sub list has three entries without 13, so なし is shown
    // and 10 stored, and COM12 falls back to COM1.
    const struct {
        int main, sub;
        const char* port;
        const char *mainShown, *subShown, *portShown;
        int subEntries, mainStored, subStored;
    } cases[] = {
        {5, 13, "com7", "なし", "BITRAN BT-200 ｻﾌﾞCCD", "COM7", 4, 0, 13},
        {2, 13, "COM12", "BITRAN BJｼﾘｰｽﾞ", "なし", "COM1", 3, 2, 10},
    };
    for (const auto& c : cases) {
        // All four values are written again on each pass, because closing the dialog stores its
        // own choices over them.
        CRegistry::Write("DlgCatConfig", "MainCCD", c.main);
        CRegistry::Write("DlgCatConfig", "SubCCD", c.sub);
        CRegistry::Write("Telescope", "TelescopePort", c.port);
        CRegistry::Write("Telescope", "TelescopeDll", "libmount.so");
        CString mainShown, subShown, portShown, driver;
        int subEntries = 0;
        Run([&](CWnd* d) {
            mainShown = Selected(d, CDlgCatConfig::IDC_CCD_MAIN);
            subShown = Selected(d, CDlgCatConfig::IDC_CCD_SUB);
            portShown = Selected(d, CDlgCatConfig::IDC_COM_PORT);
            driver = Selected(d, CDlgCatConfig::IDC_TEL_LIST);
            subEntries = static_cast<CComboBox*>(d->GetDlgItem(CDlgCatConfig::IDC_CCD_SUB))->GetCount();
        });
        EXPECT_EQ(mainShown, c.mainShown);
        EXPECT_EQ(subShown, c.subShown);
        EXPECT_EQ(portShown, c.portShown);
        EXPECT_EQ(subEntries, c.subEntries);
        // The default of -1 is no expected value, so an entry that was not stored fails the check
        // instead of passing as 0.
        EXPECT_EQ(CRegistry::Read("DlgCatConfig", "MainCCD", -1), c.mainStored);
        EXPECT_EQ(CRegistry::Read("DlgCatConfig", "SubCCD", -1), c.subStored);
        EXPECT_EQ(StoredText("Telescope", "TelescopePort"), c.portShown);
        EXPECT_EQ(driver, CTelCtrl::kSimulatorDriver) << "an unknown driver selects the first entry";
        EXPECT_EQ(StoredText("Telescope", "TelescopeDll"), CTelCtrl::kSimulatorDriver);
    }
}

TEST_F(DeviceSettings, PortsFollowTheTypeAndTheAoCheckNeedsTheSbigPair)
{
    CRegistry::Write("DlgCatConfig", "MainCCD", CCD_TYPE_SBIG);
    CRegistry::Write("DlgCatConfig", "SubCCD", CCD_TYPE_SBIG_TRACKING);
    CRegistry::Write("DlgCatConfig", "UseAO", 1);
    int portsSbig = 0, portsNil = 0;
    // The starting values are the opposite of what is expected, so a step that did not run cannot
    // pass.
    BOOL aoBefore = FALSE, aoAfter = TRUE, aoEnabledAfter = TRUE;
    Run([&](CWnd* d) {
        portsSbig = static_cast<CComboBox*>(d->GetDlgItem(CDlgCatConfig::IDC_PORT_MAIN))->GetCount();
        aoBefore = d->IsDlgButtonChecked(CDlgCatConfig::IDC_USE_AO) && d->GetDlgItem(CDlgCatConfig::IDC_USE_AO)->IsWindowEnabled();
        // The selection acts as a user's choice would: the port list is refilled and the AO box
        // cleared and greyed before the next lines read them.
        AfxTestSelect(d, CDlgCatConfig::IDC_CCD_MAIN, 4);  // NIL
        portsNil = static_cast<CComboBox*>(d->GetDlgItem(CDlgCatConfig::IDC_PORT_MAIN))->GetCount();
        aoAfter = d->IsDlgButtonChecked(CDlgCatConfig::IDC_USE_AO);
        aoEnabledAfter = d->GetDlgItem(CDlgCatConfig::IDC_USE_AO)->IsWindowEnabled();
    });
    EXPECT_EQ(portsSbig, 7) << "USB1..4 and LPT1..3";
    EXPECT_EQ(portsNil, 4);
    EXPECT_TRUE(aoBefore);
    EXPECT_FALSE(aoAfter);
    EXPECT_FALSE(aoEnabledAfter);
    // The AO choice stored as 1 above is overwritten on closing, because the box was cleared when
    // the main camera stopped being an SBIG.
    EXPECT_EQ(CRegistry::Read("DlgCatConfig", "UseAO", -1), 0);
    EXPECT_EQ(CRegistry::Read("DlgCatConfig", "MainCCD", -1), CCD_TYPE_NIL);
}

TEST_F(DeviceSettings, ConnectBothWithoutConfirmationsEndsWithBothInTheSameState)
{
    CRegistry::Write("DlgCatConfig", "MainCCD", CCD_TYPE_SBIG);
    CRegistry::Write("DlgCatConfig", "SubCCD", CCD_TYPE_SBIG_TRACKING);
    // With confirmations off each click acts at once, and the empty box list at the end proves
    // that nothing was asked.
    cat->SetShowMsgBox(0);
    std::vector<int> states;
    CString bothText, mainText;
    Run([&](CWnd* d) {
        AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_BOTH);
        // Packs both connections into one number, main camera in the tens and sub camera in the
        // units: 11 is both, 10 the main one alone, 0 neither.
        states.push_back(cat->CcdIsConnected(0) * 10 + cat->CcdIsConnected(1));
        // The captions are read between the first two clicks, the one moment in this step when
        // both cameras are connected.
        bothText = AfxTestText(d, CDlgCatConfig::IDC_CONNECT_BOTH);
        mainText = AfxTestText(d, CDlgCatConfig::IDC_CONNECT_MAIN);
        AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_BOTH);
        states.push_back(cat->CcdIsConnected(0) * 10 + cat->CcdIsConnected(1));
        // Makes the uneven state on purpose. From 10 the common button has to go to 0 and not to
        // 11, so one connected camera is enough to turn it into a disconnect.
        AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_MAIN);  // main only
        states.push_back(cat->CcdIsConnected(0) * 10 + cat->CcdIsConnected(1));
        AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_BOTH);  // disconnects the main camera only
        states.push_back(cat->CcdIsConnected(0) * 10 + cat->CcdIsConnected(1));
    });
    EXPECT_EQ(states, (std::vector<int>{11, 0, 10, 0}));
    EXPECT_EQ(bothText, "一括切断(&U)");
    EXPECT_EQ(mainText, "切断(&I)");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceSettings, ConfirmationsAskAndNoStops)
{
    CRegistry::Write("DlgCatConfig", "MainCCD", CCD_TYPE_NIL);
    CRegistry::Write("DlgCatConfig", "SubCCD", CCD_TYPE_SUB_NONE);
    cat->SetShowMsgBox(1);
    std::vector<int> states;
    Run([&](CWnd* d) {
        answer = IDNO;
        AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_MAIN);
        states.push_back(cat->CcdIsConnected(0));
        answer = IDYES;
        AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_MAIN);
        states.push_back(cat->CcdIsConnected(0));
        AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_MAIN);
        states.push_back(cat->CcdIsConnected(0));
    });
    EXPECT_EQ(states, (std::vector<int>{0, 1, 0}));
    // The first two texts are equal because the No left the camera unconnected, so the second
    // click asks to connect again. The third click finds it connected and asks to disconnect.
    EXPECT_EQ(boxes, (std::vector<CString>{"メインCCDを接続します。", "メインCCDを接続します。", "メインCCDを切断します。"}));
}

TEST_F(DeviceSettings, ABusyCameraIsNotDisconnected)
{
    CRegistry::Write("DlgCatConfig", "MainCCD", CCD_TYPE_NIL);
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    CCatShot shot;
    shot.m_nCamera = 0;
    // A minute keeps the exposure running for the whole visit to the dialog.
    shot.m_Exposure.m_dExpTime = 60.0;
    cat->CcdExposure(&shot);
    ASSERT_EQ(cat->IsCcdExposureBusy(), 1);
    // This turns off the confirmations, yet the box expected below still appears: the refusal is
    // not one of them.
    cat->SetShowMsgBox(0);
    Run([&](CWnd* d) { AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_MAIN); });
    EXPECT_EQ(cat->CcdIsConnected(0), 1);
    // An assertion, because front() on an empty vector is undefined.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), "CCDは使用中です。切断できません。");
    // Stops the exposure before TearDown comes to disconnect this camera.
    cat->CcdAbortAll();
}

struct FakePad : CTelPadView {
    void ShowPadView(int show) override { shown = show; }
    // Starts at -1 so that a pad which was not called differs from one told to hide.
    int shown = -1;
};

TEST_F(DeviceSettings, TheSimulatedMountConnectsAndTakesDateAndPlace)
{
    FakePad pad;
    cat->TelGetCtrl()->RegisterPad(&pad);
    // Asks for the date and place to go to the mount on connecting, which the clock and site
    // checks below rely on.
    CRegistry::Write("DlgCatConfig", "SendObsDate", 1);
    cat->SetShowMsgBox(0);
    CString teleText;
    BOOL sendEnabled = FALSE;
    Run([&](CWnd* d) {
        AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_TELE);
        teleText = AfxTestText(d, CDlgCatConfig::IDC_CONNECT_TELE);
        sendEnabled = d->GetDlgItem(CDlgCatConfig::IDC_SEND_DATE)->IsWindowEnabled();
    });
    ASSERT_EQ(cat->TelIsConnected(), 1);
    EXPECT_EQ(teleText, "切断(&T)");
    EXPECT_TRUE(sendEnabled);
    CTelSky sky;
    ASSERT_TRUE(cat->TelGetCtrl()->GetLastClock(&sky));
    EXPECT_NEAR(sky.site.longitude, cat->GetCurrentObsLng(), 1e-9);
    EXPECT_NEAR(sky.site.latitude, cat->GetCurrentObsLat(), 1e-9);
    EXPECT_NEAR(sky.zone, cat->GetCurrentObsTz(), 1e-9);
    const auto sent = owner.Messages(WM_TEL_CONNECTION);
    // Exactly one notice is expected. The disconnect in TearDown comes too late to be counted
    // here.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].lParam, 1);
    EXPECT_EQ(pad.shown, 1) << "closing shows the hand pad of a connected mount";
    // The pad is a local, so the controller must forget it before the test returns.
    cat->TelGetCtrl()->UnregisterPad(&pad);
}

TEST_F(DeviceSettings, EscAppliesTheClampedOpticsAndAFullWidthObserverIsRefused)
{
    cat->SetShowMsgBox(0);
    std::vector<CString> shown;
    // Sets its own hook instead of using Run, since Esc is pressed twice with a correction in
    // between.
    AfxTestWhenModal([&](CWnd* d) {
        AfxTestSetText(d, CDlgCatConfig::IDC_FOCALLEN, "9995");
        // One press up from 9995 ends at the upper limit, 9999. The press on the f-ratio from -1
        // likewise ends at the lower limit, 0.1.
        AfxTestSpin(d, CDlgCatConfig::IDC_FOCALLEN_SPIN, 1);
        AfxTestSetText(d, CDlgCatConfig::IDC_FRATIO, "-1");
        AfxTestCheck(d, CDlgCatConfig::IDC_SUB_SCOPE, 0);
        AfxTestSpin(d, CDlgCatConfig::IDC_FRATIO_SPIN, 1);
        shown = {AfxTestText(d, CDlgCatConfig::IDC_FOCALLEN), AfxTestText(d, CDlgCatConfig::IDC_FRATIO)};
        AfxTestSetText(d, CDlgCatConfig::IDC_OBSERVER, "山田");
        PressEsc(d);  // refused: the dialog stays
        AfxTestSetText(d, CDlgCatConfig::IDC_OBSERVER, "Yamada T.");
        PressEsc(d);
    });
    CDlgCatConfig dlg(cat.get(), nullptr, &owner);
    dlg.DoModal();
    EXPECT_EQ(shown, (std::vector<CString>{"9999", "0.1"}));
    // A single box shows that the first Esc was refused and the second, with a half-width name,
    // went through.
    EXPECT_EQ(boxes, (std::vector<CString>{
                         "観測者名はFITSヘッダに書き込まれるので、半角の英数字・記号のみを使用してください。"}));
    EXPECT_EQ(cat->TelGetFocalLen(0), 9999);
    EXPECT_DOUBLE_EQ(cat->TelGetFratio(0), 0.1);
    EXPECT_EQ(cat->TelGetFocalLen(1), 9999) << "without a guide scope the guide optics are the main ones";
    EXPECT_EQ(cat->TelGetObserver(), "Yamada T.");
}

TEST_F(DeviceSettings, SitesAreAddedEditedAndDeleted)
{
    const int before = cat->GetObsItemCount();
    int afterAdd = 0;
    CString current;
    Run([&](CWnd* d) {
        // The hook for the nested site dialog is set from inside the outer one. It has to come
        // before the click, which does not return until the site dialog closes.
        AfxTestWhenModal([](CWnd* site) {
            AfxTestSetText(site, 4199, "Atacama");
            AfxTestClick(site, 7014);  // west
            AfxTestSetText(site, 7015, "70");
            AfxTestSetText(site, 7016, "30");
            // The sign button applies to the whole zone: minus with 3 and 30 gives -3.5 hours, as
            // 70 and 30 with west give -70.5 degrees.
            AfxTestClick(site, 7028);  // "-"
            AfxTestSetText(site, 7031, "3");
            AfxTestSetText(site, 7033, "30");
            AfxTestClick(site, IDOK);
        });
        AfxTestClick(d, CDlgCatConfig::IDC_ADD_OBS);
        afterAdd = static_cast<CComboBox*>(d->GetDlgItem(CDlgCatConfig::IDC_OBS))->GetCount();
        current = Selected(d, CDlgCatConfig::IDC_OBS);
        // Changes the altitude alone; the longitude and zone checked below must survive the edit.
        AfxTestWhenModal([](CWnd* site) {
            AfxTestSetText(site, 7025, "2400");
            AfxTestClick(site, IDOK);
        });
        AfxTestClick(d, CDlgCatConfig::IDC_EDIT_OBS);
    });
    EXPECT_EQ(afterAdd, before + 1);
    EXPECT_EQ(current, "Atacama");
    EXPECT_DOUBLE_EQ(cat->GetCurrentObsLng(), -70.5);
    EXPECT_DOUBLE_EQ(cat->GetCurrentObsTz(), -3.5);
    EXPECT_DOUBLE_EQ(cat->GetCurrentObsAlt(), 2400.0);

    answer = IDYES;
    // The added site is still the current one when the new dialog opens, so deleting it brings the
    // count back to where it began.
    Run([&](CWnd* d) { AfxTestClick(d, CDlgCatConfig::IDC_DEL_OBS); });
    EXPECT_EQ(cat->GetObsItemCount(), before);
    EXPECT_EQ(boxes.back(), "選択されている観測地を削除しますか");
}

}  // namespace

namespace {

TEST_F(DeviceSettings, TheIpAddressIsStoredAtEveryChangeAndTheSendButtonTakesTheOffset)
{
    CRegistry::Write("Telescope", "IP", "10.0.0.5");
    // A list entry that names the simulator's back end and asks for an IP address.
    QDir().mkpath(AfxGetUserDataDir().GetString());
    QFile list(QString::fromUtf8((AfxGetUserDataDir() + "/" + CTelReg::kListFileName).GetString()));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // The entry names the simulator's driver, so no hardware is needed, while its kind makes the
    // address field accept input.
    list.write(QByteArray("[Net]\nName=Network mount\nDriver=") + CTelCtrl::kSimulatorDriver + "\nKind=IP\n");
    // Closed before the dialog opens, so the text has left the file buffer when the list is read.
    list.close();
    cat->SetShowMsgBox(0);
    CString shownIp;
    Run([&](CWnd* d) {
        shownIp = AfxTestText(d, CDlgCatConfig::IDC_IP);
        AfxTestSelect(d, CDlgCatConfig::IDC_TEL_LIST, 0);
        EXPECT_FALSE(AfxTestSetText(d, CDlgCatConfig::IDC_IP, "1.2.3.4")) << "the simulator takes a COM port";
        AfxTestSelect(d, CDlgCatConfig::IDC_TEL_LIST, 1);  // the network mount of the list file
        EXPECT_TRUE(AfxTestSetText(d, CDlgCatConfig::IDC_IP, "192.168.1.20"));
        // Returning to the simulator must not undo the address typed for the network mount. It
        // also picks the mount that the next click connects.
        AfxTestSelect(d, CDlgCatConfig::IDC_TEL_LIST, 0);
        // The mount is connected first because the send button is for a connected one.
        AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_TELE);
        AfxTestWhenModal([](CWnd* send) {
            AfxTestClick(send, 4248);  // "-"
            AfxTestSetText(send, 4317, "2");
            AfxTestClick(send, IDOK);
        });
        AfxTestClick(d, CDlgCatConfig::IDC_SEND_DATE);
    });
    // Checks just the beginning, which leaves the control free in how it spaces the parts.
    EXPECT_EQ(shownIp.Find("10"), 0) << shownIp.GetString();
    EXPECT_EQ(StoredText("Telescope", "IP"), "192.168.1.20");
    EXPECT_EQ(cat->TelGetOffsetHour(), -2.0);
    CTelSky sky;
    EXPECT_TRUE(cat->TelGetCtrl()->GetLastClock(&sky));
    // Removes the entry so that later tests do not find it in their driver list.
    list.remove();
}

}  // namespace
