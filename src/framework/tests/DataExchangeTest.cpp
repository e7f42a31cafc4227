/*
 * Runs dialog data exchange in both directions against a live dialog. Creating the dialog fills
 * the controls from the members; the tests then edit the controls and pull the values back with
 * UpdateData(TRUE) or by clicking OK. The modal test also installs a message box responder and a
 * callback that acts while DoModal is blocking, so both must be in place before the dialog opens.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "DialogTestSupport.h"
#include "MsgBox.h"
#include "TestControls.h"

namespace {

class CDdxDlg : public CNotesDlg {
public:
    CString text = "観測";
    int number = -42;
    UINT count = 7;
    double real = 0.125;
    float single = 2.5f;
    int check = 1;
    int radio = 2;
    int cbIndex = 1;
    CString cbString = "two";
    int lbIndex = 2;
    int slider = 30;
    CEdit control;

    // The same list serves both directions, with pDX carrying which one is running. The type of
    // the member picks the DDX_Text overload, and so the parsing rules.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 1001, text);
        DDX_Text(pDX, 1014, number);
        DDX_Text(pDX, 1020, real);
        DDX_Check(pDX, 1005, check);
        DDX_Radio(pDX, 1006, radio);
        DDX_CBIndex(pDX, 1002, cbIndex);
        DDX_CBString(pDX, 1003, cbString);
        DDX_LBIndex(pDX, 1004, lbIndex);
        DDX_Slider(pDX, 1011, slider);
        DDX_Control(pDX, 1018, control);
    }
};

// A second exchange of the unsigned and float forms on fields the first does not use.
class CMoreDdxDlg : public CNotesDlg {
public:
    UINT count = 0;
    float single = 0;
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 1001, count);
        DDX_Text(pDX, 1020, single);
    }
};

}  // namespace

TEST(DataExchange, RoundTripOfEveryFunction)
{
    CDdxDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));  // OnInitDialog writes the members

    CString s;
    dlg.GetDlgItemText(1001, s);
    EXPECT_EQ(s, "観測");
    dlg.GetDlgItemText(1014, s);
    EXPECT_EQ(s, "-42");
    dlg.GetDlgItemText(1020, s);
    EXPECT_EQ(s, "0.125");
    EXPECT_EQ(dlg.IsDlgButtonChecked(1005), 1u);
    // A radio member is a zero-based index from the first button of the group: 2 means 1006 + 2 =
    // 1008.
    EXPECT_EQ(dlg.GetCheckedRadioButton(1006, 1008), 1008);
    EXPECT_EQ(static_cast<CComboBox*>(dlg.GetDlgItem(1002))->GetCurSel(), 1);
    dlg.GetDlgItemText(1003, s);
    EXPECT_EQ(s, "two");
    EXPECT_EQ(static_cast<CListBox*>(dlg.GetDlgItem(1004))->GetCurSel(), 2);
    EXPECT_EQ(static_cast<CSliderCtrl*>(dlg.GetDlgItem(1011))->GetPos(), 30);
    EXPECT_EQ(dlg.GetDlgItem(1018), &dlg.control) << "DDX_Control attaches the member";

    // The user changes every field; reading takes it all back.
    AfxTestSetText(&dlg, 1001, "星");
    // Blanks around a number are accepted, so this reads as 17.
    AfxTestSetText(&dlg, 1014, " 17 ");
    AfxTestSetText(&dlg, 1020, "-3.75e2");
    AfxTestCheck(&dlg, 1005, 0);
    AfxTestClick(&dlg, 1006);
    AfxTestSelect(&dlg, 1002, 2);
    AfxTestSetText(&dlg, 1003, "typed");
    AfxTestSelect(&dlg, 1004, 0);
    static_cast<CSliderCtrl*>(dlg.GetDlgItem(1011))->SetPos(55);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.text, "星");
    EXPECT_EQ(dlg.number, 17);
    EXPECT_DOUBLE_EQ(dlg.real, -375.0);
    EXPECT_EQ(dlg.check, 0);
    EXPECT_EQ(dlg.radio, 0);
    EXPECT_EQ(dlg.cbIndex, 2);
    EXPECT_EQ(dlg.cbString, "typed");
    EXPECT_EQ(dlg.lbIndex, 0);
    EXPECT_EQ(dlg.slider, 55);

    // No radio checked reads as -1; -1 written clears them all.
    dlg.radio = -1;
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ(dlg.GetCheckedRadioButton(1006, 1008), 0);
    // A value that is neither -1 nor a valid index shows that the next read really stores -1
    // instead of leaving the member alone.
    dlg.radio = 5;
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.radio, -1);
    dlg.DestroyWindow();

    CMoreDdxDlg more;
    ASSERT_TRUE(more.Create(IDD_FWTEST));
    // Above the signed 32-bit limit of 2147483647 but within the unsigned one, so parsing through
    // a signed int would fail here.
    AfxTestSetText(&more, 1001, "4000000000");
    AfxTestSetText(&more, 1020, "0.1");
    ASSERT_TRUE(more.UpdateData(TRUE));
    EXPECT_EQ(more.count, 4000000000u);
    EXPECT_FLOAT_EQ(more.single, 0.1f);
    more.DestroyWindow();
}

// A number that does not parse: the user is told, the dialog stays open with the field focused.
TEST(DataExchange, BadNumberKeepsTheDialogOpenAndFocusesTheField)
{
    struct Case {
        const char* text;
        bool ok;
    };
    // Rejected are trailing text, an empty field (not taken as zero), a value beyond 32 bits and a
    // fraction; a leading plus sign is accepted.
    const Case cases[] = {{"12x", false}, {"", false}, {"99999999999", false}, {"1.5", false}, {"+8", true}};
    for (const Case& c : cases) {
        std::vector<CString> boxes;
        AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
        CDdxDlg dlg;
        bool stayedOpen = false, focused = false;
        // Registered before DoModal, which does not return until the dialog ends.
        AfxTestWhenModal([&](CWnd* w) {
            auto* d = static_cast<CDdxDlg*>(w);
            // Qt reports a focus widget only for the active window, so the focus check depends on
            // this.
            QApplication::setActiveWindow(d->GetWidget());
            AfxTestSetText(d, 1014, c.text);
            AfxTestClick(d, IDOK);
            stayedOpen = ::IsWindow(d) && d->IsWindowVisible();
            focused = stayedOpen && CWnd::GetFocus() == d->GetDlgItem(1014);
            // A rejected OK leaves the modal loop running; without this call DoModal would never
            // return.
            if (stayedOpen) d->EndDialog(IDCANCEL);
        });
        const INT_PTR result = dlg.DoModal();
        // The responder refers to boxes, which dies with this iteration, so it is removed before
        // an ASSERT can leave the test.
        AfxSetMessageBoxResponder(nullptr);
        if (c.ok) {
            EXPECT_EQ(result, IDOK) << c.text;
            EXPECT_TRUE(boxes.empty()) << c.text;
            EXPECT_EQ(dlg.number, 8);
            continue;
        }
        EXPECT_TRUE(stayedOpen) << c.text;
        EXPECT_TRUE(focused) << c.text;
        EXPECT_EQ(result, IDCANCEL) << c.text;
        ASSERT_EQ(boxes.size(), 1u) << c.text;
        EXPECT_EQ(boxes[0], "整数を入力してください。");
        EXPECT_EQ(dlg.number, -42) << "the member keeps its value";
    }
}
