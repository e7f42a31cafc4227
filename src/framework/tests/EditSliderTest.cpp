/*
 * Checks CEditSlider, which keeps an edit and a slider on one value. The test dialog passes edit
 * changes to OnEditChange and scroll messages to OnScroll, and counts the changes the pair
 * accepts, so an echo of the pair's own writes would raise the count. The controls exist after
 * Create, so Attach has to come after it.
 */
#include "EditSlider.h"

#include <gtest/gtest.h>

#include <QAbstractSlider>

#include "CtrlNotify.h"
#include "DialogTestSupport.h"
#include "TestControls.h"

namespace {

constexpr int kEdit = 1001;
constexpr int kSlider = 1011;

// A dialog that forwards its edit's changes and its slider's scrolling to the pair, as image dialogs do.
class CPairDlg : public CDialog {
public:
    CPairDlg() : CDialog(IDD_FWTEST) {}
    CEditSlider pair;
    int changes = 0;  // edit changes the pair accepted
    afx_msg void OnChangeEdit()
    {
        if (pair.OnEditChange()) ++changes;
    }
    afx_msg void OnHScroll(UINT, UINT, CScrollBar* bar) { pair.OnScroll(bar); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPairDlg, CDialog)
    ON_EN_CHANGE(kEdit, OnChangeEdit)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CString EditText(CWnd& dlg)
{
    CString text;
    dlg.GetDlgItemText(kEdit, text);
    return text;
}

}  // namespace

TEST(EditSlider, EditAndSliderFollowEachOtherWithoutEcho)
{
    CPairDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    // The range is 1 to 10 and the starting value 7, which Attach writes to both controls.
    ASSERT_TRUE(dlg.pair.Attach(&dlg, kEdit, kSlider, 1, 10, 7));
    EXPECT_EQ(dlg.pair.GetSlider()->GetPos(), 7);
    EXPECT_STREQ(EditText(dlg).GetString(), "7");
    EXPECT_EQ(dlg.changes, 0) << "the pair's own writes do not come back as changes";

    // Typing: a number in range moves the slider; anything else leaves slider and value alone.
    const struct {
        const char* text;
        // The expected value depends on the lines before: "10" sets 10, the five rejected texts
        // after it leave 10, and "05" is read as 5.
        int value;
    } typed[] = {{"3", 3}, {"10", 10}, {"", 10}, {"11", 10}, {"0", 10}, {"4x", 10}, {"-2", 10}, {"05", 5}};
    for (const auto& t : typed) {
        ASSERT_TRUE(AfxTestSetText(&dlg, kEdit, t.text));
        EXPECT_EQ(dlg.pair.GetValue(), t.value) << t.text;
        EXPECT_EQ(dlg.pair.GetSlider()->GetPos(), t.value) << t.text;
    }

    // Moving the slider writes the edit, once.
    const int changesBefore = dlg.changes;
    static_cast<QAbstractSlider*>(dlg.GetDlgItem(kSlider)->GetWidget())->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The typed cases ended at 5, and one step adds 1.
    EXPECT_EQ(dlg.pair.GetValue(), 6);
    EXPECT_STREQ(EditText(dlg).GetString(), "6");
    EXPECT_EQ(dlg.changes, changesBefore);
    dlg.DestroyWindow();
}

TEST(EditSlider, MissingControlsOrAnotherBarBindNothing)
{
    CPairDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    EXPECT_FALSE(dlg.pair.Attach(&dlg, 4242, kSlider, 0, 10, 1));
    EXPECT_FALSE(dlg.pair.Attach(&dlg, kEdit, 4243, 0, 10, 1));
    // Both failed calls left the pair unbound, so it has no edit to read and refuses the change.
    EXPECT_FALSE(dlg.pair.OnEditChange());
    ASSERT_TRUE(dlg.pair.Attach(&dlg, kEdit, kSlider, -5, 5, 0));
    EXPECT_FALSE(dlg.pair.OnScroll(reinterpret_cast<CScrollBar*>(dlg.GetDlgItem(1012))));
    ASSERT_TRUE(AfxTestSetText(&dlg, kEdit, "-5"));
    EXPECT_EQ(dlg.pair.GetValue(), -5) << "the default parser takes a sign";
    dlg.DestroyWindow();
}
