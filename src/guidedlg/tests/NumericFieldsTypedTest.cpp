// Every numeric field of the guiding windows and of the camera dialogs whose fields keep their range, typed
// into one key at a time as a user types, a value in range each: after each key the field shows what was
// typed so far, and once the focus has left it, the value typed. A text out of range is held to its range
// when the field is left.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "Controls.h"
#include "DlgAODetail.h"
#include "DlgAOGuide.h"
#include "DlgAutoGuideDetail.h"
#include "DlgCatMatchingSetting.h"
#include "DlgCatObsItem.h"
#include "DlgCatWaiting.h"
#include "DlgCcdCooling.h"
#include "DlgCcdFilter.h"
#include "DlgExposureSched.h"
#include "GuideTestSupport.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

struct Field {
    int id;
    const char* typed;  // a value in range, as a user types it
    const char* left;   // what the field shows once the focus has left it
    bool inRange = true;  // false: a value out of range, which the field may hold to its range at any key
};

// Types text into field id of dlg after clearing it, one key at a time, then moves the focus to leave; each
// text the field showed on the way is checked against what was typed.
void TypeKeyByKey(CWnd* dlg, const Field& field, int leaveTo)
{
    SCOPED_TRACE(std::to_string(field.id) + ": " + field.typed);
    CWnd* edit = dlg->GetDlgItem(field.id);
    ASSERT_TRUE(edit && edit->IsWindowEnabled()) << "the field takes keys";
    QWidget* widget = edit->GetWidget();
    QWidget* window = widget->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);  // all of it, replaced by the first key
    QTest::keyClick(widget, Qt::Key_Delete);
    std::string sofar;
    for (const char* k = field.typed; *k; ++k) {
        QTest::keyClicks(widget, QString(QChar(*k)));
        sofar += *k;
        if (field.inRange) EXPECT_EQ(AfxTestText(dlg, field.id).GetString(), sofar) << "after the key '" << *k << "'";
    }
    dlg->GetDlgItem(leaveTo)->GetWidget()->setFocus();
    QApplication::processEvents();
    CString shown = AfxTestText(dlg, field.id);
    shown.Trim();
    EXPECT_EQ(shown.GetString(), std::string(field.left)) << "once the field is left";
}

// Each field typed in turn, the focus going on to the next (from the last back to the first).
void TypeAll(CWnd* dlg, const std::vector<Field>& fields)
{
    for (size_t i = 0; i < fields.size(); ++i) TypeKeyByKey(dlg, fields[i], fields[(i + 1) % fields.size()].id);
}

}  // namespace

// The guide settings window (relay guiding), its two detail dialogs, and the camera dialogs of the image
// matching, the schedule entry's start time, the waits, the filter wheel, the cooling
// and the observing site.
TEST_F(GuideTest, EveryNumericFieldTakesAValueInRangeTypedKeyByKey)
{
    cat->SetShowMsgBox(FALSE);
    {
        SCOPED_TRACE("ｵｰﾄｶﾞｲﾄﾞ･AO (ﾘﾚｰのみ)");
        CDlgAOGuide dlg(cat.get(), nullptr, &owner);
        ASSERT_TRUE(dlg.Show(&owner, TRUE));
        TypeAll(&dlg, {{CDlgAOGuide::IDC_EXPOSURE, "0.5", "0.5"},
                       {CDlgAOGuide::IDC_INTERVAL, "0.5", "0.5"},
                       {CDlgAOGuide::IDC_DECLINATION, "45.5", "45.5"},
                       {CDlgAOGuide::IDC_PPS_RA_PLUS, "1.5", "1.5"},
                       {CDlgAOGuide::IDC_PPS_DEC_MINUS, "0.75", "0.75"}});
        // Held to the range of relay guiding once left: 0.05 s is 0.1 s there, 700 s is 600 s.
        TypeKeyByKey(&dlg, {CDlgAOGuide::IDC_EXPOSURE, "0.05", "0.10", false}, CDlgAOGuide::IDC_INTERVAL);
        TypeKeyByKey(&dlg, {CDlgAOGuide::IDC_EXPOSURE, "700", "600.00", false}, CDlgAOGuide::IDC_INTERVAL);
        TypeKeyByKey(&dlg, {CDlgAOGuide::IDC_DECLINATION, "95", "90.0", false}, CDlgAOGuide::IDC_INTERVAL);
        dlg.Show(nullptr, FALSE);
    }
    {
        SCOPED_TRACE("AO詳細設定");
        CDlgAODetail dlg(cat.get());
        AfxTestWhenModal([](CWnd* d) {
            TypeAll(d, {{CDlgAODetail::IDC_AGGRESSIVE, "0.5", "0.5"},
                        {CDlgAODetail::IDC_SLEWRATE, "250", "250"},
                        {CDlgAODetail::IDC_RELAY_THRESHOLD, "50", "50"},
                        {CDlgAODetail::IDC_CALIB_TIME, "0.5", "0.5"},
                        {CDlgAODetail::IDC_CALIB_TILT, "75", "75"},
                        {CDlgAODetail::IDC_TEST_X, "2048", "2048"},
                        {CDlgAODetail::IDC_TEST_Y, "10", "10"},
                        {CDlgAODetail::IDC_TEST_PERIOD, "0.5", "0.5"}});
            TypeKeyByKey(d, {CDlgAODetail::IDC_TEST_X, "5000", "4095", false}, CDlgAODetail::IDC_TEST_Y);
            AfxTestClick(d, IDCANCEL);
        });
        dlg.DoModal();
    }
    {
        SCOPED_TRACE("ｵｰﾄｶﾞｲﾀﾞｰ詳細設定");
        CDlgAutoGuideDetail dlg(cat.get());
        dlg.m_dPpsRAplus = dlg.m_dPpsDECplus = 2.0;
        AfxTestWhenModal([](CWnd* d) {
            TypeAll(d, {{CDlgAutoGuideDetail::IDC_RANGE, "15", "15"},
                        {CDlgAutoGuideDetail::IDC_MIN_SEC_RA, "0.5", "0.5"},
                        {CDlgAutoGuideDetail::IDC_MAX_SEC_RA, "30.5", "30.5"},
                        {CDlgAutoGuideDetail::IDC_LOST_DIMMING, "50", "50"},
                        {CDlgAutoGuideDetail::IDC_RETRY, "3", "3"},
                        {CDlgAutoGuideDetail::IDC_AGGRESSIVE_RA, "0.7", "0.7"},
                        {CDlgAutoGuideDetail::IDC_CALIB_RA, "5.5", "5.5"},
                        {CDlgAutoGuideDetail::IDC_THRESHOLD, "10", "10"}});
            AfxTestClick(d, IDCANCEL);
        });
        dlg.DoModal();
    }
    {
        SCOPED_TRACE("画像ﾏｯﾁﾝｸﾞ設定");
        CDlgCatMatchingSetting dlg(cat.get());
        AfxTestWhenModal([](CWnd* d) {
            TypeAll(d, {{4249, "5.0", "5.0"}, {4238, "-1.5", "-1.5"}, {4239, "10", "10"},
                        {4283, "0.5", "0.5"}, {4278, "2.5", "2.5"}, {4281, "0.2", "0.2"}});
            TypeKeyByKey(d, {4283, "0", "0.1", false}, 4249);  // held to its range of 0.1 .. 3600 s once left
            AfxTestClick(d, IDCANCEL);
        });
        dlg.DoModal();
    }
    {
        SCOPED_TRACE("ｽｹｼﾞｭｰﾙ撮像の開始時刻");
        CDlgExposureSched dlg(cat.get(), nullptr);
        AfxTestWhenModal([](CWnd* d) {
            AfxTestCheck(d, CDlgExposureSched::IDC_SCH_CHK_TIME, 1);
            TypeAll(d, {{CDlgExposureSched::IDC_SCH_EDT_YEAR, "2030", "2030"},
                        {CDlgExposureSched::IDC_SCH_EDT_MONTH, "09", "09"},
                        {CDlgExposureSched::IDC_SCH_EDT_DAY, "05", "05"},
                        {CDlgExposureSched::IDC_SCH_EDT_HOUR, "21", "21"},
                        {CDlgExposureSched::IDC_SCH_EDT_MINUTE, "07", "07"},
                        {CDlgExposureSched::IDC_SCH_EDT_SECOND, "30", "30"}});
            TypeKeyByKey(d, {CDlgExposureSched::IDC_SCH_EDT_MONTH, "0", "1", false}, CDlgExposureSched::IDC_SCH_EDT_DAY);
            AfxTestClick(d, IDCANCEL);
        });
        dlg.DoModal();
    }
    {
        SCOPED_TRACE("待ち時間の設定");
        CDlgCatWaiting dlg(cat.get());
        AfxTestWhenModal([](CWnd* d) {
            TypeAll(d, {{CDlgCatWaiting::IDC_WTG_EDT_FILTER, "5", "5"},
                        {CDlgCatWaiting::IDC_WTG_EDT_GOTO, "30", "30"},
                        {CDlgCatWaiting::IDC_WTG_EDT_AG, "2.5", "2.5"}});
            AfxTestClick(d, IDCANCEL);
        });
        dlg.DoModal();
    }
    {
        SCOPED_TRACE("ﾌｨﾙﾀ設定");
        CDlgCcdFilter dlg(cat.get());
        AfxTestWhenModal([](CWnd* d) {
            AfxTestSelect(d, CDlgCcdFilter::IDC_FIL_CMB_WHEEL, 2);  // SBIG CFW-8A: five slots
            TypeAll(d, {{CDlgCcdFilter::IDC_FIL_EDT_FACTOR1, "2.5", "2.5"},
                        {CDlgCcdFilter::IDC_FIL_EDT_FACTOR1 + 4, "0.75", "0.75"}});
            AfxTestClick(d, IDCANCEL);
        });
        dlg.DoModal();
    }
    {
        SCOPED_TRACE("冷却設定");
        CRegistry::Write("CcdEmulation", "Emulation", 1);  // the emulated camera, which cools
        ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
        CDlgCcdCooling dlg(cat.get());
        AfxTestWhenModal([](CWnd* d) {
            AfxTestCheck(d, CDlgCcdCooling::IDC_CCL_CHK_COOLING, 1);
            AfxTestClick(d, CDlgCcdCooling::IDC_CCL_RD_RAPID_TO_SLOW);
            TypeAll(d, {{CDlgCcdCooling::IDC_CCL_EDT_TEMP, "-25", "-25"},
                        {CDlgCcdCooling::IDC_CCL_EDT_SWITCH, "-5", "-5"}});
            TypeKeyByKey(d, {CDlgCcdCooling::IDC_CCL_EDT_TEMP, "-60", "-50", false}, CDlgCcdCooling::IDC_CCL_EDT_SWITCH);
            AfxTestClick(d, IDCANCEL);
        });
        dlg.DoModal();
        cat->CcdDisconnect(0);
    }
    {
        SCOPED_TRACE("観測地");
        CDlgCatObsItem dlg;
        AfxTestWhenModal([](CWnd* d) {
            TypeAll(d, {{CDlgCatObsItem::IDC_LNG_DEG, "139", "139"},
                        {CDlgCatObsItem::IDC_LNG_MIN, "41.5", "41.5"},
                        {CDlgCatObsItem::IDC_LAT_DEG, "35", "35"},
                        {CDlgCatObsItem::IDC_LAT_MIN, "0.5", "0.5"},
                        {CDlgCatObsItem::IDC_ALT, "-50", "-50"},
                        {CDlgCatObsItem::IDC_TZ_HOUR, "9", "9"},
                        {CDlgCatObsItem::IDC_TZ_MIN, "30", "30"}});
            AfxTestClick(d, IDCANCEL);
        });
        dlg.DoModal();
    }
}

// With AO guiding chosen (the simulated ST-7's AO-7 set up), the guide frame's exposure may go down to 0.01 s:
// 0.02 s, as the README suggests, typed key by key and left, stays 0.02 s; 0.005 s is held to 0.01 s.
TEST_F(GuideSbigTest, TheAOGuideExposureTakes002sTypedKeyByKey)
{
    Connect();
    cat->CcdSetAOInstalled(TRUE, 0);
    cat->CcdSetAOInstalled(TRUE, 1);
    cat->SetShowMsgBox(FALSE);
    CDlgAOGuide dlg(cat.get(), nullptr, &owner);
    ASSERT_TRUE(dlg.Show(&owner, TRUE));
    ASSERT_TRUE(Enabled(&dlg, CDlgAOGuide::IDC_AO_RELAY));
    ASSERT_TRUE(AfxTestClick(&dlg, CDlgAOGuide::IDC_AO_RELAY));
    TypeKeyByKey(&dlg, {CDlgAOGuide::IDC_EXPOSURE, "0.02", "0.02"}, CDlgAOGuide::IDC_DECLINATION);
    TypeKeyByKey(&dlg, {CDlgAOGuide::IDC_EXPOSURE, ".02", ".02"}, CDlgAOGuide::IDC_DECLINATION);
    TypeKeyByKey(&dlg, {CDlgAOGuide::IDC_EXPOSURE, "0.005", "0.01", false}, CDlgAOGuide::IDC_DECLINATION);
    TypeKeyByKey(&dlg, {CDlgAOGuide::IDC_EXPOSURE, "0.02", "0.02"}, CDlgAOGuide::IDC_DECLINATION);
    dlg.Show(nullptr, FALSE);
    Disconnect();
}
