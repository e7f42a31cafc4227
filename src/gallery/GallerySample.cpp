// The gallery's sample of the control kit: the kit's sample template with every themed control attached
// and in a typical state, drawn in both looks.
#include "Gallery.h"
#include "VelButton.h"
#include "VelDialog.h"
#include "VelList.h"
#include "VelScroll.h"

namespace {

// Ties each control of the template to a member by its number, 24901 to 24914, and then sets the
// state in which it is shown.
class CVelSampleDialog : public CVelDialog {
public:
    enum { IDD = 24900 };
    CVelSampleDialog() : CVelDialog(IDD, nullptr) {}

protected:
    BOOL OnInitDialog() override
    {
        CVelDialog::OnInitDialog();
        m_group.Attach(24901, this);
        m_radio1.Attach(24902, this);
        m_radio2.Attach(24903, this);
        m_list.Attach(24904, this);
        m_checks.Attach(24905, this);
        m_combo.Attach(24906, this);
        m_edit.Attach(24907, this);
        m_slider.Attach(24908, this);
        m_digits.Attach(24909, this);
        m_repeat.Attach(24910, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
        m_toggle.AutoLoad(24911, this);
        m_tree.Attach(24912, this);
        m_report.Attach(24913, this);
        m_apply.Attach(24914, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
        AttachControls();

        // States are set only now, because these calls act on the controls attached above.
        m_list.SetCurSel(1);
        // Items 0 and 2 are checked and 2 is also disabled, so the list has a checked item in both
        // its enabled and its disabled form.
        m_checks.SetCheck(0, BST_CHECKED);
        m_checks.SetCheck(2, BST_CHECKED);
        m_checks.Enable(2, FALSE);
        m_combo.SetCurSel(0);
        m_slider.SetPos(4);
        m_digits.SetWindowText("35d41m");
        m_digits.SetSelectedDigit(3, 2);
        m_toggle.SetCheck(TRUE);
        HTREEITEM stars = m_tree.InsertItem("恒星");
        m_tree.InsertItem("ｼﾘｳｽ", stars);
        m_tree.InsertItem("ﾍﾞｶﾞ", stars);
        // Expanded after its two children are in, as an item without children has nothing to open.
        m_tree.Expand(stars, TVE_EXPAND);
        m_report.InsertItem(0, "ｼﾘｳｽ");
        // The row must exist before its second column, index 1, can take a text.
        m_report.SetItemText(0, 1, "-1.46");
        m_report.InsertItem(1, "ﾍﾞｶﾞ");
        m_report.SetItemText(1, 1, "0.03");
        m_scroll.InitializeScrollBar(&m_list);
        return TRUE;
    }

private:
    CVelGroupBox m_group;
    CVelRadioButton m_radio1, m_radio2;
    CVelListBox m_list;
    CVelCheckListBox m_checks;
    CVelComboBox m_combo;
    CVelEdit m_edit;
    CVelSlider m_slider;
    CVelStatic m_digits;
    CVelRepeatButton m_repeat;
    CVelToggleButton m_toggle;
    CVelTreeCtrl m_tree;
    CVelListCtrl m_report;
    CVelButton m_apply;
    CVelScrollBar m_scroll;
};

}  // namespace

// DoModal returns only once the dialog has ended, so the dialog can live on the stack and there is
// no window left to hand back: the result is null.
AFX_GALLERY_WINDOW("widgets", CVelSampleDialog::IDD, CVelSampleDialog, AFX_GALLERY_TWO_LOOKS, []() {
    CVelSampleDialog dialog;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
