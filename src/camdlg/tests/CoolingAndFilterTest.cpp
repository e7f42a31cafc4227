// The cooling and filter-wheel dialogs against a running controller with the emulated camera and the
// simulated SBIG and Bitran drivers.
#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <memory>

#include "BitranSimDriver.h"
#include "CamDlgTestItems.h"
#include "Cat.h"
#include "Controls.h"
#include "DlgCcdCooling.h"
#include "DlgCcdFilter.h"
#include "MsgBox.h"
#include "RecordingWnd.h"
#include "Registry.h"
#include "SbigDriver.h"
#include "SbigSimulator.h"
#include "TestControls.h"
#include "UiInbox.h"
#include "WaitUntil.h"

namespace {

CString RegText(const char* section, const char* name, const char* def)
{
    CString value;
    CRegistry::Read(section, name, def, &value);
    return value;
}

// Gives -1 when the value is missing, which none of the factors compared here can be.
double RegDouble(const char* section, const char* name)
{
    double value = -1.0;
    CRegistry::Read(section, name, -1.0, &value);
    return value;
}

std::vector<CString> ComboItems(CWnd* dialog, int id)
{
    auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(id));
    std::vector<CString> items;
    for (int i = 0; i < combo->GetCount(); ++i) {
        CString item;
        combo->GetLBText(i, item);
        items.push_back(item);
    }
    return items;
}

// A controller with its worker on a recording owner, the simulated drivers installed, message boxes
// recorded and answered with OK.
class CameraDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sections are cleared before and after a test, as the dialogs read their starting
        // values from them and write back to them.
        for (const char* section : {"Setting", "DlgCcdCooling", "FilterWheel", "FilterWheel\\CFW5", "FilterWheel\\CFW8"})
            CRegistry::DeleteSection(CRegistry::keyProduct, section);
        CRegistry::Write("CcdEmulation", "Emulation", 1);
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
        // The driver installed before is remembered and put back in TearDown, so that no later
        // test calls into a simulator that is gone with the fixture.
        m_previousSbig = SbigInstallDriver(&sbig);
        BitranSetDriver(&bitran);
        ASSERT_TRUE(owner.CreateRecorder());
        cat = std::make_unique<CCat>(&owner);
        cat->Start();
        // No waiting time for the filter wheel, which keeps the wheel test short.
        cat->SetFilterWaitSec(0);
    }
    void TearDown() override
    {
        // The controller's worker is stopped before the drivers are withdrawn, as it may still be
        // calling them. The inbox is drained after that, while the owner window exists.
        cat->End();
        cat.reset();
        fw::DrainUiInbox();
        owner.DestroyWindow();
        BitranSetDriver(nullptr);
        SbigInstallDriver(m_previousSbig);
        AfxSetMessageBoxResponder({});
        for (const char* section : {"Setting", "DlgCcdCooling", "FilterWheel", "FilterWheel\\CFW5", "FilterWheel\\CFW8"})
            CRegistry::DeleteSection(CRegistry::keyProduct, section);
    }
    CCcdCooling Cooling(int camera)
    {
        CCcdCooling c;
        cat->CcdGetCoolingInfo(&c, camera);
        return c;
    }
    // Waits until the controller's cooling record of camera shows the target.
    bool CoolingReaches(int camera, int on, double target, double switchTemp)
    {
        // The dialog's values reach the controller through its worker, so the record is polled
        // rather than read once. The temperatures are whole degrees, which a double holds exactly,
        // so comparing with == is sound.
        return WaitUntil([&] {
            const CCcdCooling c = Cooling(camera);
            return c.m_bControl == on && c.m_dTargetTemp == target && c.m_dSwitchTemp == switchTemp;
        });
    }

    // The simulators are installed by address. They are declared before cat and so are destroyed
    // after it.
    CSbigSimulator sbig;
    CBitranSimDriver bitran;
    CRecordingWnd owner;
    std::unique_ptr<CCat> cat;
    std::vector<CString> boxes;

private:
    CSbigDriverBackend* m_previousSbig = nullptr;
};

using Cool = CDlgCcdCooling;

TEST_F(CameraDialogTest, CoolingTheOneImagingCameraWithModesAndClampedTemperatures)
{
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    // The same setting holds either a switch-over temperature or a special value for one mode
    // throughout. Here it is the slow one, so the dialog must open with that choice and the switch
    // field disabled.
    CRegistry::Write(Cool::kSection, "MainRapidToSlowTemperature", Cool::kSlowThroughout, CRegistry::integer);
    AfxTestWhenModal([](CWnd* d) {
        EXPECT_EQ(ComboItems(d, Cool::IDC_CCL_CMB_CAMERA), (std::vector<CString>{"撮像用"}));
        EXPECT_FALSE(Enabled(d, Cool::IDC_CCL_CMB_CAMERA)) << "one camera: nothing to cool separately";
        EXPECT_FALSE(Enabled(d, Cool::IDC_CCL_EDT_TEMP)) << "cooling off";
        AfxTestCheck(d, Cool::IDC_CCL_CHK_COOLING, 1);
        EXPECT_TRUE(Enabled(d, Cool::IDC_CCL_EDT_TEMP));
        EXPECT_EQ(static_cast<CButton*>(d->GetDlgItem(Cool::IDC_CCL_RD_SLOW))->GetCheck(), 1) << "stored: slow";
        EXPECT_EQ(AfxTestText(d, Cool::IDC_CCL_EDT_SWITCH), CString("0"));
        EXPECT_FALSE(Enabled(d, Cool::IDC_CCL_EDT_SWITCH));

        struct Typed { const char* text; const char* shown; };
        // The target is limited to -50 to 30 while it is typed: -60 becomes -50, 35 becomes 30 and
        // -12 stays.
        for (const Typed t : {Typed{"-60", "-50"}, Typed{"35", "30"}, Typed{"-12", "-12"}}) {
            AfxTestSetText(d, Cool::IDC_CCL_EDT_TEMP, t.text);
            EXPECT_EQ(AfxTestText(d, Cool::IDC_CCL_EDT_TEMP), CString(t.shown)) << t.text;
        }
        // One degree a step: from -12 three steps down give -15.
        AfxTestSpin(d, Cool::IDC_CCL_SPN_TEMP, -3);
        EXPECT_EQ(AfxTestText(d, Cool::IDC_CCL_EDT_TEMP), CString("-15"));
        AfxTestClick(d, Cool::IDC_CCL_RD_RAPID_TO_SLOW);  // without typing: 0 °C
        EXPECT_TRUE(Enabled(d, Cool::IDC_CCL_EDT_SWITCH));
        AfxTestClick(d, IDOK);
    });
    CDlgCcdCooling dialog(cat.get());
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Rapid then slow with a switch-over at 0 degrees, as the controller has it.
    EXPECT_TRUE(CoolingReaches(0, 1, -15.0, 0.0));
    EXPECT_EQ(CRegistry::Read(Cool::kSection, "MainTemperature", 0), -15);
    // Read with the default 1, so the 0 shows that the switch temperature was stored.
    EXPECT_EQ(CRegistry::Read(Cool::kSection, "MainRapidToSlowTemperature", 1), 0);

    // While cooling is on, the controller's values are shown; rapid cooling throughout is stored as such.
    AfxTestWhenModal([](CWnd* d) {
        EXPECT_EQ(static_cast<CButton*>(d->GetDlgItem(Cool::IDC_CCL_CHK_COOLING))->GetCheck(), 1);
        EXPECT_EQ(AfxTestText(d, Cool::IDC_CCL_EDT_TEMP), CString("-15"));
        EXPECT_EQ(static_cast<CButton*>(d->GetDlgItem(Cool::IDC_CCL_RD_RAPID_TO_SLOW))->GetCheck(), 1);
        AfxTestClick(d, Cool::IDC_CCL_RD_RAPID);
        EXPECT_FALSE(Enabled(d, Cool::IDC_CCL_EDT_SWITCH));
        AfxTestClick(d, IDOK);
    });
    CDlgCcdCooling again(cat.get());
    ASSERT_EQ(again.DoModal(), IDOK);
    // Rapid cooling throughout is handed over in the place of the switch-over temperature; target
    // and cooling stay as they were.
    EXPECT_TRUE(CoolingReaches(0, 1, -15.0, double(Cool::kRapidThroughout)));
}

TEST_F(CameraDialogTest, CoolingOnlyAGuideCameraRefersToIt)
{
    sbig.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
    // Camera 1 is the guide camera, connected here without an imaging camera 0. The dialog then
    // has one entry, and what is entered must go to the guide values.
    ASSERT_EQ(cat->CcdConnect(1, CCD_TYPE_SBIG_TRACKING, CCD_PORT_USB1), 1);
    AfxTestWhenModal([](CWnd* d) {
        EXPECT_EQ(ComboItems(d, Cool::IDC_CCL_CMB_CAMERA), (std::vector<CString>{"ガイド用"}));
        AfxTestCheck(d, Cool::IDC_CCL_CHK_COOLING, 1);
        AfxTestSetText(d, Cool::IDC_CCL_EDT_TEMP, "-7");
        AfxTestClick(d, IDOK);
    });
    CDlgCcdCooling dialog(cat.get());
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // FALSE asks for the guide camera's values and TRUE for the imaging camera's. The latter must
    // stay untouched, so its cooling is still off.
    EXPECT_EQ(dialog.GetTemp(FALSE), -7);
    EXPECT_EQ(dialog.GetCooling(FALSE), 1);
    EXPECT_EQ(dialog.GetCooling(TRUE), 0);
    // No mode was stored or chosen, so slow cooling throughout is what the controller gets.
    EXPECT_TRUE(CoolingReaches(1, 1, -7.0, double(Cool::kSlowThroughout)));
    EXPECT_EQ(CRegistry::Read(Cool::kSection, "SubTemperature", 0), -7);
}

TEST_F(CameraDialogTest, CoolingTwoChipsOfOneCameraSetsTheMainOnly)
{
    sbig.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_SBIG, CCD_PORT_USB1), 1);
    ASSERT_EQ(cat->CcdConnect(1, CCD_TYPE_SBIG_TRACKING, CCD_PORT_USB1), 1);
    // Both chips sit in one camera with one cooler, which is the condition for this case.
    ASSERT_EQ(cat->CcdCanCoolSeparately(), 0);
    // The guide camera is made the active one on purpose. The dialog would otherwise open on entry
    // 0 anyway, and the check of the selection would prove nothing.
    cat->CcdSetActive(1);
    AfxTestWhenModal([](CWnd* d) {
        EXPECT_EQ(ComboItems(d, Cool::IDC_CCL_CMB_CAMERA), (std::vector<CString>{"撮像用", "ガイド用"}));
        EXPECT_FALSE(Enabled(d, Cool::IDC_CCL_CMB_CAMERA));
        EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(Cool::IDC_CCL_CMB_CAMERA))->GetCurSel(), 0)
            << "the values shown are the ones OK applies";
        AfxTestCheck(d, Cool::IDC_CCL_CHK_COOLING, 1);
        AfxTestSetText(d, Cool::IDC_CCL_EDT_TEMP, "-20");
        AfxTestClick(d, IDOK);
    });
    // The handler must be a plain function pointer, so its lambda cannot capture and needs a
    // static to write to. A static outlives the test, hence the clear before use.
    static std::vector<QString> traces;
    traces.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (QString(context.category) == "camdlg.cooling") traces.push_back(text);
    });
    // Turns on the debug output of this one category, which the handler picks out by its name.
    QLoggingCategory::setFilterRules("camdlg.cooling.debug=true");
    CDlgCcdCooling dialog(cat.get());
    const INT_PTR result = dialog.DoModal();
    // Handler and filter rules are put back before the assertion, which may leave the test at
    // once.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    ASSERT_EQ(result, IDOK);
    EXPECT_TRUE(CoolingReaches(0, 1, -20.0, double(Cool::kSlowThroughout)));
    // The guide chip shares the main chip's cooler: only the main camera was set.
    EXPECT_EQ(traces, (std::vector<QString>{"CDlgCcdCooling::OnOK(): Main: Cooling.m_bControl = 1"}));
}

TEST_F(CameraDialogTest, CoolingABitranAndAnSbigCameraEachWithItsOwnValues)
{
    // A Bitran camera for imaging and an SBIG tracking chip for guiding are two separate devices,
    // each with its own cooler, so the camera choice is enabled.
    bitran.AddUsb(CBitranSimDriver::kPidCamera).SetHead(0, {"BJ-41  -7", 0x0F, 14, 512, 512});
    sbig.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_BITRAN_BJ, CCD_PORT_USB1), 1);
    ASSERT_EQ(cat->CcdConnect(1, CCD_TYPE_SBIG_TRACKING, CCD_PORT_USB1), 1);
    ASSERT_EQ(cat->CcdCanCoolSeparately(), 1);
    cat->CcdSetActive(1);
    AfxTestWhenModal([](CWnd* d) {
        EXPECT_TRUE(Enabled(d, Cool::IDC_CCL_CMB_CAMERA));
        EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(Cool::IDC_CCL_CMB_CAMERA))->GetCurSel(), 1) << "the active camera";
        AfxTestCheck(d, Cool::IDC_CCL_CHK_COOLING, 1);
        AfxTestSetText(d, Cool::IDC_CCL_EDT_TEMP, "-5");
        // Changing the camera keeps what was typed for the one left and loads the other's values.
        // The imaging camera therefore shows cooling off and 0 degrees, not the guide camera's -5,
        // which is back when it is chosen again.
        AfxTestSelect(d, Cool::IDC_CCL_CMB_CAMERA, 0);
        EXPECT_EQ(static_cast<CButton*>(d->GetDlgItem(Cool::IDC_CCL_CHK_COOLING))->GetCheck(), 0);
        EXPECT_EQ(AfxTestText(d, Cool::IDC_CCL_EDT_TEMP), CString("0"));
        AfxTestCheck(d, Cool::IDC_CCL_CHK_COOLING, 1);
        AfxTestSetText(d, Cool::IDC_CCL_EDT_TEMP, "-25");
        AfxTestClick(d, Cool::IDC_CCL_RD_RAPID_TO_SLOW);
        AfxTestSetText(d, Cool::IDC_CCL_EDT_SWITCH, "-10");
        AfxTestSelect(d, Cool::IDC_CCL_CMB_CAMERA, 1);
        EXPECT_EQ(AfxTestText(d, Cool::IDC_CCL_EDT_TEMP), CString("-5"));
        AfxTestClick(d, IDOK);
    });
    CDlgCcdCooling dialog(cat.get());
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // One OK sends both sets: imaging at -25 with a switch-over at -10, guiding at -5 with slow
    // cooling throughout.
    EXPECT_TRUE(CoolingReaches(0, 1, -25.0, -10.0));
    EXPECT_TRUE(CoolingReaches(1, 1, -5.0, double(Cool::kSlowThroughout)));
}

using Fil = CDlgCcdFilter;

// The rows have consecutive control ids, so the id of the first name or label field is enough to
// read the whole column.
std::vector<CString> Rows(CWnd* d, UINT first)
{
    std::vector<CString> rows;
    for (int i = 0; i < Fil::kRows; ++i) rows.push_back(AfxTestText(d, int(first) + i));
    return rows;
}

std::vector<double> Factors(CWnd* d)
{
    std::vector<double> factors;
    for (int i = 0; i < Fil::kRows; ++i) factors.push_back(atof(AfxTestText(d, int(Fil::IDC_FIL_EDT_FACTOR1) + i)));
    return factors;
}

// Counts the enabled name fields, which tells how many filter positions the chosen wheel offers.
int EnabledRows(CWnd* d)
{
    int rows = 0;
    for (int i = 0; i < Fil::kRows; ++i) rows += Enabled(d, int(Fil::IDC_FIL_EDT_NAME1) + i) ? 1 : 0;
    return rows;
}

TEST_F(CameraDialogTest, FilterNamesAreKeptPerWheelModel)
{
    AfxTestWhenModal([](CWnd* d) {
        EXPECT_EQ(ComboItems(d, Fil::IDC_FIL_CMB_WHEEL),
                  (std::vector<CString>{"なし", "SBIG CFW-5C/237A", "SBIG CFW-8A", "SBIG CFW-9", "SBIG CFW-402"}));
        EXPECT_EQ(EnabledRows(d), 0) << "no wheel";
        // Entry 2 is the CFW-8A. It offers 5 positions, so the sixth row shows NoFilter but takes
        // no input.
        AfxTestSelect(d, Fil::IDC_FIL_CMB_WHEEL, 2);
        EXPECT_EQ(Rows(d, Fil::IDC_FIL_EDT_NAME1),
                  (std::vector<CString>{"Red", "Green", "Blue", "Clear", "None", "NoFilter"}));
        EXPECT_EQ(Rows(d, Fil::IDC_FIL_EDT_LABEL1), (std::vector<CString>{"R", "G", "B", "CL", "N", "_"}));
        EXPECT_EQ(Factors(d), (std::vector<double>{2, 4, 6, 1, 1, 1}));
        EXPECT_EQ(EnabledRows(d), 5);
        AfxTestSetText(d, Fil::IDC_FIL_EDT_NAME1, "Ha");
        AfxTestSetText(d, Fil::IDC_FIL_EDT_LABEL1, "Ha_1");
        // The second row starts at factor 4, and two steps of 1.0 give 6.0.
        AfxTestSpin(d, Fil::IDC_FIL_SPN_FACTOR1 + 1, 2);
        EXPECT_EQ(AfxTestText(d, Fil::IDC_FIL_EDT_FACTOR1 + 1), CString("6.0"));
        // A negative factor is raised to 0.0 as it is typed.
        AfxTestSetText(d, Fil::IDC_FIL_EDT_FACTOR1 + 2, "-3");
        EXPECT_EQ(AfxTestText(d, Fil::IDC_FIL_EDT_FACTOR1 + 2), CString("0.0"));

        // Goes over two other wheels and back. Each brings its own names, and the return must show
        // the edited ones of the CFW-8A, not its defaults.
        AfxTestSelect(d, Fil::IDC_FIL_CMB_WHEEL, 1);
        EXPECT_EQ(Rows(d, Fil::IDC_FIL_EDT_NAME1)[0], CString("Clear"));
        AfxTestSelect(d, Fil::IDC_FIL_CMB_WHEEL, 4);
        EXPECT_EQ(EnabledRows(d), 4);
        EXPECT_EQ(Rows(d, Fil::IDC_FIL_EDT_NAME1)[0], CString("Red"));
        AfxTestSelect(d, Fil::IDC_FIL_CMB_WHEEL, 2);
        EXPECT_EQ(Rows(d, Fil::IDC_FIL_EDT_NAME1)[0], CString("Ha")) << "the names typed before";
        EXPECT_EQ(Rows(d, Fil::IDC_FIL_EDT_LABEL1)[0], CString("Ha_1"));
        EXPECT_EQ(Factors(d)[1], 6.0);
        EXPECT_EQ(Factors(d)[2], 0.0);
        AfxTestClick(d, IDCANCEL);
    });
    CDlgCcdFilter dialog(cat.get());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The names and factors are in the registry although the dialog was cancelled: they are kept
    // per wheel model, apart from the choice that OK takes over.
    EXPECT_EQ(RegText("FilterWheel\\CFW8", "Main_Filter1", ""), CString("Ha"));
    EXPECT_EQ(RegDouble("FilterWheel\\CFW8", "Main_Factor2"), 6.0);
}

TEST_F(CameraDialogTest, FilterLabelsOtherThanAsciiLettersDigitsAndUnderscoreAreRefused)
{
    // A hyphen, a full-width letter and a space, three kinds of character that a label may not
    // hold.
    const char* refused[] = {"H-a", "Ｒ", "O 3"};
    for (const char* label : refused) {
        boxes.clear();
        AfxTestWhenModal([&](CWnd* d) {
            AfxTestSelect(d, Fil::IDC_FIL_CMB_WHEEL, 2);
            AfxTestSetText(d, Fil::IDC_FIL_EDT_LABEL1 + 3, label);
            AfxTestClick(d, IDOK);
            // The refused OK has shown one message and left the dialog open, so it still has to be
            // cancelled.
            EXPECT_EQ(boxes.size(), 1u) << label;
            AfxTestClick(d, IDCANCEL);
        });
        CDlgCcdFilter dialog(cat.get());
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << label;
        // Still one box after closing: Cancel does not check the labels again.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_GE(boxes[0].Find("半角の英数字、ｱﾝﾀﾞｰｽｺｱのみ"), 0);
    }
}

TEST_F(CameraDialogTest, FilterWheelChosenOnTheSbigCameraIsHandedOverTurnedAndSaved)
{
    CSbigSimCameraSpec spec = CSbigSimCameraSpec::ST7();
    // The simulated camera gets its wheel before it is attached, so that the wheel is there when
    // the controller connects.
    spec.wheelModel = CFWSEL_CFW8;
    sbig.AttachCamera(spec, DEV_USB);
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_SBIG, CCD_PORT_USB1), 1);
    AfxTestWhenModal([](CWnd* d) {
        AfxTestSelect(d, Fil::IDC_FIL_CMB_WHEEL, 2);
        // The fourth row is edited because its default is a different name, so Lum can have come
        // only from here.
        AfxTestSetText(d, Fil::IDC_FIL_EDT_NAME1 + 3, "Lum");
        AfxTestSetText(d, Fil::IDC_FIL_EDT_LABEL1 + 3, "");  // an empty label is accepted
        AfxTestClick(d, IDOK);
    });
    CDlgCcdFilter dialog(cat.get());
    ASSERT_EQ(dialog.DoModal(), IDOK);
    CCcdFturret taken;
    cat->CcdGetFturretInfo(&taken, 0);
    EXPECT_NE(taken.m_nType, 0) << "OK went on once the controller had taken the wheel, not when its wait ran out";
    CCcdFturret chosen;
    dialog.GetFturret(&chosen);
    // The wheel type is one more than the entry in the list, so entry 2 is type 3. The second
    // value, 5, matches the number of positions the dialog enables for this wheel.
    EXPECT_EQ(chosen.m_nType, 3);
    EXPECT_EQ(chosen.m_nReserved, 5);
    // Waits for the complete record. The size is tested before the fourth filter is read, as the
    // list may still be shorter during the wait.
    ASSERT_TRUE(WaitUntil([&] {
        CCcdFturret stored;
        cat->CcdGetFturretInfo(&stored, 0);
        return stored.m_nType == 3 && stored.m_Filters.size() >= 4 && stored.m_Filters[3].m_strName == "Lum";
    }));
    // The wheel counts as installed some time after its record was taken, so this is waited for on
    // its own.
    EXPECT_TRUE(WaitUntil([&] { return cat->CcdIsFilterInstalled(0) == 1; }));
    EXPECT_EQ(CRegistry::Read("FilterWheel", "Main_WheelType", 0), 3);
    EXPECT_EQ(RegText("FilterWheel\\CFW8", "Main_Filter4", ""), CString("Lum"));
    // The default is x, so the empty text shows that an empty label was stored rather than none.
    EXPECT_EQ(RegText("FilterWheel\\CFW8", "Main_Label4", "x"), CString(""));

    // Opening again shows the wheel the controller now has.
    AfxTestWhenModal([](CWnd* d) {
        // Back from type 3 to entry 2, with the names that were handed over.
        EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(Fil::IDC_FIL_CMB_WHEEL))->GetCurSel(), 2);
        EXPECT_EQ(Rows(d, Fil::IDC_FIL_EDT_NAME1)[3], CString("Lum"));
        AfxTestClick(d, IDCANCEL);
    });
    CDlgCcdFilter again(cat.get());
    again.DoModal();
}

}  // namespace
