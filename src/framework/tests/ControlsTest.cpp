/*
 * Works the controls of a test dialog as a user or a program would and compares the messages their
 * parent receives with those Windows sends. CNotesDlg::WindowProc turns command, notify and scroll
 * messages into Note records before passing them on. A test clears the notes, performs one action
 * and compares the list, so a missing, extra or reordered message fails. Other tests cover ranges,
 * searches, text limits, subclassing and the layout of rows. Controls are found by the numeric ids
 * of the template.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <functional>

#include "DialogTemplates.h"
#include "DialogTestSupport.h"
#include "TestControls.h"
#include "UpDownWidget.h"
#include "ui_FwTestDlg.h"
#include "ui_FwTestForm.h"

AFX_DIALOG_TEMPLATE(IDD_FWTEST, FwTestDlg)
AFX_DIALOG_TEMPLATE(IDD_FWFORM, FwTestForm)

std::ostream& operator<<(std::ostream& os, const Note& n)
{
    // Test failures print notes through this. The stream is set back to decimal after the message
    // number, and the cast shows notification codes such as UDN_DELTAPOS as the negative numbers
    // they are defined as.
    return os << "{msg 0x" << std::hex << n.message << std::dec << " id " << n.id << " code " << static_cast<int>(n.code)
              << " value " << n.value << "}";
}

BEGIN_MESSAGE_MAP(CNotesDlg, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

void CNotesDlg::OnDestroy()
{
    ++destroyed;
    CDialog::OnDestroy();
}

// Records first and then calls the base class, so a message is noted whatever the base class does
// with it.
LRESULT CNotesDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A nonzero lParam means the command came from a control. Its id is in the low word of wParam
    // and the notification code in the high word.
    if (message == WM_COMMAND && lParam) {
        notes.push_back({message, LOWORD(wParam), HIWORD(wParam), 0});
    } else if (message == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        int value = 0;
        // The pointer may be read as a larger structure only for the code that sends that
        // structure. Other notifications keep the value 0.
        if (hdr->code == UDN_DELTAPOS) value = reinterpret_cast<NMUPDOWN*>(hdr)->iDelta;
        if (hdr->code == IPN_FIELDCHANGED) value = reinterpret_cast<NMIPADDRESS*>(hdr)->iField;
        notes.push_back({message, static_cast<int>(hdr->idFrom), hdr->code, value});
    } else if (message == WM_HSCROLL || message == WM_VSCROLL) {
        // Scroll messages name the control by its window in lParam, so the id has to be asked from
        // it. The position is cast to short so that a negative one keeps its sign.
        notes.push_back({message, reinterpret_cast<CWnd*>(lParam)->GetDlgCtrlID(), LOWORD(wParam),
                         static_cast<short>(HIWORD(wParam))});
    } else if (message == WM_SHOWWINDOW && wParam) {
        ++shown;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

namespace {

// These four build the expected notes. A value or position left out is 0, which is also what
// WindowProc stores when a message has none to report.
Note Cmd(int id, UINT code) { return {WM_COMMAND, id, code, 0}; }
Note Ntf(int id, UINT code, int value = 0) { return {WM_NOTIFY, id, code, value}; }
Note HScroll(int id, UINT code, int pos = 0) { return {WM_HSCROLL, id, code, pos}; }
Note VScroll(int id, UINT code, int pos = 0) { return {WM_VSCROLL, id, code, pos}; }

// Gives null both for a missing id and for a control whose wrapper is of another class.
template <typename T>
T* Item(CWnd& dlg, int id)
{
    return dynamic_cast<T*>(dlg.GetDlgItem(id));
}

// Counts presses and hands them on to CButton, without which the button would not go down and
// click.
class CCountingButton : public CButton {
public:
    int downs = 0;
    void OnLButtonDown(UINT flags, CPoint point)
    {
        ++downs;
        CButton::OnLButtonDown(flags, point);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingButton, CButton)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void Trigger(CWnd& dlg, int id, QAbstractSlider::SliderAction action)
{
    // triggerAction makes the slider act as it does for a user's step and emit its action signal,
    // which setting the value would not. The cast requires that the id belongs to a slider or a
    // scroll bar.
    static_cast<QAbstractSlider*>(dlg.GetDlgItem(id)->GetWidget())->triggerAction(action);
}

}  // namespace

TEST(DialogTemplate, FollowsTheConventionsAndGetsOneWrapperPerControl)
{
    // The check returns its complaints, so an empty result means the template follows the
    // conventions.
    EXPECT_TRUE(AfxCheckDialogTemplate(IDD_FWTEST).empty());
    EXPECT_TRUE(AfxCheckDialogTemplate(IDD_FWFORM).empty());
    EXPECT_FALSE(AfxCheckDialogTemplate(4242).empty()) << "an unknown id is reported";

    CNotesDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_EQ(caption, "テスト");
    // The class to test for is a type and cannot be stored in a table, so each row carries a small
    // function that does the cast.
    struct Case {
        int id;
        bool (*is)(CWnd*);
    };
    const Case cases[] = {
        {1001, [](CWnd* w) { return dynamic_cast<CEdit*>(w) != nullptr; }},
        {1002, [](CWnd* w) { return dynamic_cast<CComboBox*>(w) != nullptr; }},
        {1004, [](CWnd* w) { return dynamic_cast<CListBox*>(w) != nullptr; }},
        {1005, [](CWnd* w) { return dynamic_cast<CButton*>(w) != nullptr; }},
        {1010, [](CWnd* w) { return dynamic_cast<CStatic*>(w) != nullptr; }},
        {1011, [](CWnd* w) { return dynamic_cast<CSliderCtrl*>(w) != nullptr; }},
        {1012, [](CWnd* w) { return dynamic_cast<CScrollBar*>(w) != nullptr; }},
        {1013, [](CWnd* w) { return dynamic_cast<CSpinButtonCtrl*>(w) != nullptr; }},
        {1015, [](CWnd* w) { return dynamic_cast<CProgressCtrl*>(w) != nullptr; }},
        {1016, [](CWnd* w) { return dynamic_cast<CTreeCtrl*>(w) != nullptr; }},
        {1017, [](CWnd* w) { return dynamic_cast<CListCtrl*>(w) != nullptr; }},
        {1018, [](CWnd* w) { return dynamic_cast<CIPAddressCtrl*>(w) != nullptr; }},
        {IDOK, [](CWnd* w) { return dynamic_cast<CButton*>(w) != nullptr; }},
    };
    for (const Case& c : cases) {
        CWnd* item = dlg.GetDlgItem(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_TRUE(c.is(item)) << "wrapper class of " << c.id;
        EXPECT_EQ(item->GetDlgCtrlID(), c.id);
        EXPECT_EQ(item->GetParent(), &dlg);
    }
    EXPECT_EQ(dlg.GetDlgItem(4711), nullptr);
    // A label's mnemonic leads to the next control of the tab order, as a static text's does.
    auto* label = qobject_cast<QLabel*>(dlg.GetDlgItem(1010)->GetWidget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->buddy(), dlg.GetDlgItem(1011)->GetWidget());
    dlg.DestroyWindow();
}

// Each user action produces exactly the notifications Windows sends for it; programmatic changes produce
// only those Windows produces too.
TEST(Controls, NotificationTable)
{
    CNotesDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    dlg.ShowWindow(SW_SHOW);
    auto* tree = Item<CTreeCtrl>(dlg, 1016);
    HTREEITEM root = tree->InsertItem("root");
    auto* report = Item<CListCtrl>(dlg, 1017);
    report->InsertColumn(0, "name");
    report->InsertItem(0, "row");
    // Filling the tree and the report list may have sent messages of its own, which do not belong
    // to the first case.
    dlg.notes.clear();

    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<Note> expected;
    };
    // The cases run in order on one dialog and build on each other. An up-down control's default
    // range runs from 100 to 0, so up from 0 announces a change of -1 but alters nothing, and the
    // field stays silent. Down then moves it to 1, which rewrites the field and reports position
    // 1. The programmatic cases at the end leave the values checked after the loop.
    const Case cases[] = {
        {"click a push button", [&] { AfxTestClick(&dlg, 1009); }, {Cmd(1009, BN_CLICKED)}},
        {"click a check box", [&] { AfxTestClick(&dlg, 1005); }, {Cmd(1005, BN_CLICKED)}},
        {"type into an edit", [&] { AfxTestSetText(&dlg, 1001, "abc"); }, {Cmd(1001, EN_UPDATE), Cmd(1001, EN_CHANGE)}},
        {"choose in a drop-down list", [&] { AfxTestSelect(&dlg, 1002, 1); },
         {Cmd(1002, CBN_SELENDOK), Cmd(1002, CBN_SELCHANGE)}},
        {"type into a combo's edit", [&] { AfxTestSetText(&dlg, 1003, "zz"); },
         {Cmd(1003, CBN_EDITUPDATE), Cmd(1003, CBN_EDITCHANGE)}},
        {"choose in a list box", [&] { AfxTestSelect(&dlg, 1004, 2); }, {Cmd(1004, LBN_SELCHANGE)}},
        {"spin up at the default range's limit", [&] { AfxTestSpin(&dlg, 1013, 1); },
         {Ntf(1013, UDN_DELTAPOS, -1), VScroll(1013, SB_ENDSCROLL)}},
        {"spin down", [&] { AfxTestSpin(&dlg, 1013, -1); },
         {Ntf(1013, UDN_DELTAPOS, 1), Cmd(1014, EN_UPDATE), Cmd(1014, EN_CHANGE), VScroll(1013, SB_THUMBPOSITION, 1),
          VScroll(1013, SB_ENDSCROLL, 1)}},
        {"slider line step", [&] { Trigger(dlg, 1011, QAbstractSlider::SliderSingleStepAdd); },
         {HScroll(1011, TB_LINEDOWN), HScroll(1011, TB_ENDTRACK)}},
        {"slider page step back", [&] { Trigger(dlg, 1011, QAbstractSlider::SliderPageStepSub); },
         {HScroll(1011, TB_PAGEUP), HScroll(1011, TB_ENDTRACK)}},
        {"scroll bar line step", [&] { Trigger(dlg, 1012, QAbstractSlider::SliderSingleStepAdd); },
         {HScroll(1012, SB_LINEDOWN), HScroll(1012, SB_ENDSCROLL)}},
        {"scroll bar to the end", [&] { Trigger(dlg, 1012, QAbstractSlider::SliderToMaximum); },
         {HScroll(1012, SB_BOTTOM), HScroll(1012, SB_ENDSCROLL)}},
        // programmatic changes
        {"SetCheck", [&] { Item<CButton>(dlg, 1005)->SetCheck(BST_UNCHECKED); }, {}},
        {"CheckRadioButton", [&] { dlg.CheckRadioButton(1006, 1008, 1007); }, {}},
        {"combo SetCurSel", [&] { Item<CComboBox>(dlg, 1002)->SetCurSel(2); }, {}},
        {"combo AddString", [&] { Item<CComboBox>(dlg, 1002)->AddString("delta"); }, {}},
        {"list SetCurSel", [&] { Item<CListBox>(dlg, 1004)->SetCurSel(0); }, {}},
        {"list SetSel", [&] { Item<CListBox>(dlg, 1019)->SetSel(-1, TRUE); }, {}},
        {"slider SetPos", [&] { Item<CSliderCtrl>(dlg, 1011)->SetPos(40); }, {}},
        {"scroll bar SetScrollPos", [&] { Item<CScrollBar>(dlg, 1012)->SetScrollPos(5); }, {}},
        {"progress SetPos", [&] { Item<CProgressCtrl>(dlg, 1015)->SetPos(5); }, {}},
        {"writing an edit's text notifies, as on Windows", [&] { dlg.SetDlgItemText(1001, "xyz"); },
         {Cmd(1001, EN_UPDATE), Cmd(1001, EN_CHANGE)}},
        {"... even the same text", [&] { dlg.SetDlgItemText(1001, "xyz"); }, {Cmd(1001, EN_UPDATE), Cmd(1001, EN_CHANGE)}},
        {"spin SetPos writes its buddy", [&] { Item<CSpinButtonCtrl>(dlg, 1013)->SetPos(7); },
         {Cmd(1014, EN_UPDATE), Cmd(1014, EN_CHANGE)}},
        {"tree SelectItem notifies, as on Windows", [&] { tree->SelectItem(root); }, {Ntf(1016, TVN_SELCHANGED)}},
        {"report list selection notifies, as on Windows", [&] { report->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED); },
         {Ntf(1017, LVN_ITEMCHANGED)}},
    };
    for (const Case& c : cases) {
        dlg.notes.clear();
        c.act();
        // Whole lists are compared, so the order of the messages counts as well as their number.
        EXPECT_EQ(dlg.notes, c.expected) << c.what;
    }

    // The controls moved as the user's actions say: a slider moves by itself, a scroll bar only when its
    // parent moves it.
    EXPECT_EQ(Item<CButton>(dlg, 1005)->GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(1007), BST_CHECKED);
    EXPECT_EQ(dlg.GetCheckedRadioButton(1006, 1008), 1007);
    EXPECT_EQ(Item<CSpinButtonCtrl>(dlg, 1013)->GetPos32(), 7);
    CString buddy;
    // SetPos(7) must have reached the field beside the spin button as text, not just the control's
    // own position.
    dlg.GetDlgItemText(1014, buddy);
    EXPECT_EQ(buddy, "7");
    EXPECT_EQ(Item<CScrollBar>(dlg, 1012)->GetScrollPos(), 5);
    // The step sends SB_LINEDOWN to the dialog, which records it without setting a position, so
    // the bar has to stay at 5.
    Trigger(dlg, 1012, QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Item<CScrollBar>(dlg, 1012)->GetScrollPos(), 5) << "nobody moved the bar";

    // An IP field reports the field the user changed.
    dlg.notes.clear();
    AfxTestSetText(&dlg, 1018, "192");
    // Looks for the one note instead of comparing the list, so further messages from setting the
    // text do not matter here.
    EXPECT_NE(std::find(dlg.notes.begin(), dlg.notes.end(), Ntf(1018, IPN_FIELDCHANGED, 0)), dlg.notes.end());
    BYTE a = 0, b = 0, c = 0, d = 0;
    // The return value is the number of fields filled in, which is 1 because only the first was
    // typed.
    EXPECT_EQ(Item<CIPAddressCtrl>(dlg, 1018)->GetAddress(a, b, c, d), 1);
    EXPECT_EQ(a, 192);
    dlg.DestroyWindow();
}

TEST(Controls, FocusNotifiesEditsOnly)
{
    CNotesDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    dlg.ShowWindow(SW_SHOW);
    QApplication::setActiveWindow(dlg.GetWidget());
    // The focus starts on the push button, so the two moves below enter and leave the edit. The
    // button gains and loses the focus too but must add no note.
    dlg.GetDlgItem(1009)->SetFocus();
    dlg.notes.clear();
    dlg.GetDlgItem(1001)->SetFocus();
    dlg.GetDlgItem(1009)->SetFocus();
    const std::vector<Note> expected = {Cmd(1001, EN_SETFOCUS), Cmd(1001, EN_KILLFOCUS)};
    EXPECT_EQ(dlg.notes, expected);
    dlg.DestroyWindow();
}

TEST(Controls, ScrollBarKeepsTheWindowsRange)
{
    CNotesDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    auto* bar = Item<CScrollBar>(dlg, 1012);
    // The range is 0 to 99 with a page of 10, so the requested position 200 is cut to 99 - 10 + 1
    // = 90. The range itself must still read back as 99.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 200, 0};
    bar->SetScrollInfo(&si);
    EXPECT_EQ(bar->GetScrollPos(), 90) << "largest position is nMax - nPage + 1";
    EXPECT_EQ(bar->GetScrollLimit(), 90);
    SCROLLINFO out{};
    bar->GetScrollInfo(&out);
    EXPECT_EQ(out.nMax, 99);
    EXPECT_EQ(out.nPage, 10u);
    // Positions 0 to 9 are ten, exactly one page, so no scrolling is left. SIF_DISABLENOSCROLL
    // asks for a disabled bar in that case.
    si = {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 10, 0, 0};
    bar->SetScrollInfo(&si);
    EXPECT_FALSE(bar->IsWindowEnabled()) << "nothing to scroll: disabled, not hidden";
    dlg.DestroyWindow();
}

TEST(Controls, ListAndComboMembers)
{
    CNotesDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    auto* combo = Item<CComboBox>(dlg, 1002);
    EXPECT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(combo->FindStringExact(-1, "BETA"), 1) << "case-insensitive";
    // The search starts after index 1, finds nothing at 2 and goes on from the top, where index 0
    // matches.
    EXPECT_EQ(combo->FindString(1, "al"), 0) << "wraps round after the start";
    EXPECT_EQ(combo->SelectString(-1, "ga"), 2);
    // The value does not fit into a signed 32-bit int, so it shows that item data keeps its upper
    // bits.
    EXPECT_EQ(combo->SetItemData(2, 0xDEADBEEF), CB_OKAY);
    EXPECT_EQ(combo->GetItemData(2), 0xDEADBEEFu);
    // An index past the end is an error, and it also clears the selection made by SelectString.
    EXPECT_EQ(combo->SetCurSel(9), CB_ERR);
    EXPECT_EQ(combo->GetCurSel(), -1);
    CString text;
    EXPECT_EQ(combo->GetLBText(7, text), CB_ERR);

    auto* multi = Item<CListBox>(dlg, 1019);
    multi->SetSel(0);
    multi->SetSel(2);
    int sel[3] = {};
    EXPECT_EQ(multi->GetSelCount(), 2);
    // Entries 0 and 2 are selected, so sel becomes {0, 2} with its third place unused.
    EXPECT_EQ(multi->GetSelItems(3, sel), 2);
    EXPECT_EQ(sel[1], 2);
    EXPECT_EQ(multi->DeleteString(5), LB_ERR);
    // GetText returns the length of the text, here one character.
    EXPECT_EQ(multi->GetText(1, text), 1);
    EXPECT_EQ(text, "y");

    auto* edit = Item<CEdit>(dlg, 1001);
    edit->SetWindowText("観測abc");
    // Offsets count UTF-8 bytes and a kanji takes three, so 0 to 3 covers exactly the first
    // character, which ReplaceSel then exchanges.
    edit->SetSel(0, 3);
    int s = 0, e = 0;
    edit->GetSel(s, e);
    EXPECT_EQ(e, 3) << "byte offsets: one Japanese character";
    edit->ReplaceSel("星");
    dlg.GetDlgItemText(1001, text);
    EXPECT_EQ(text, "星測abc");
    edit->LimitText(4);
    struct Limit {
        const char* typed;
        const char* kept;
    };
    // With a limit of 4, half-width kana count 1 byte and kanji 2. Five kana keep four, three
    // kanji (6 bytes) keep two, and "ab" plus one kanji already fills the 4, so the final c is
    // dropped.
    const Limit limits[] = {{"ｱｲｳｴｵ", "ｱｲｳｴ"}, {"観測星", "観測"}, {"ab星c", "ab星"}};  // code page 932 bytes
    for (const Limit& l : limits) {
        AfxTestSetText(&dlg, 1001, l.typed);
        dlg.GetDlgItemText(1001, text);
        EXPECT_EQ(text, l.kept) << l.typed;
    }
    BOOL ok = FALSE;
    // Blanks around the number are accepted, while the letter after "12" further down makes the
    // whole conversion fail.
    dlg.SetDlgItemText(1020, " -12 ");
    EXPECT_EQ(static_cast<int>(dlg.GetDlgItemInt(1020, &ok)), -12);
    EXPECT_TRUE(ok);
    dlg.GetDlgItemInt(1020, &ok, FALSE);
    EXPECT_FALSE(ok) << "negative for an unsigned read";
    dlg.SetDlgItemText(1020, "12a");
    dlg.GetDlgItemInt(1020, &ok);
    EXPECT_FALSE(ok);
    dlg.DestroyWindow();
}

// A program's object takes over a template control: it sees the control's events, the parent still gets
// the notifications (naming the new object), and the control can be given back.
TEST(Controls, SubclassedControlSeesEventsAndKeepsNotifying)
{
    CNotesDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    dlg.ShowWindow(SW_SHOW);
    // Kept so that the end of the test can check that this very wrapper gets its control back.
    CWnd* wrapper = dlg.GetDlgItem(1009);
    CCountingButton button;
    EXPECT_FALSE(button.SubclassDlgItem(4711, &dlg)) << "a missing id";
    ASSERT_TRUE(button.SubclassDlgItem(1009, &dlg));
    EXPECT_EQ(dlg.GetDlgItem(1009), &button);
    EXPECT_EQ(button.GetDlgCtrlID(), 1009);
    dlg.notes.clear();
    // A press and release sent through Qt must reach the message map of the new object, which is
    // what raises downs.
    QTest::mouseClick(button.GetWidget(), Qt::LeftButton);
    EXPECT_EQ(button.downs, 1);
    const std::vector<Note> clicked = {Cmd(1009, BN_CLICKED)};
    EXPECT_EQ(dlg.notes, clicked) << "the button still works and notifies";
    // Unsubclassing leaves button without a window, so its destruction at the end of the test does
    // not take the control with it.
    EXPECT_EQ(button.UnsubclassWindow(), wrapper);
    EXPECT_EQ(dlg.GetDlgItem(1009), wrapper);
    EXPECT_FALSE(::IsWindow(&button));
    dlg.DestroyWindow();
}


// A view given heights that would cut its last row in every place of a row shows whole rows only, leaving
// no more than a part row blank (below a header, where it has one).
static void ExpectWholeRows(QAbstractItemView* view, int rowHeight, int rows, const QWidget* header = nullptr)
{
    ASSERT_GT(rowHeight, 0);
    // Steps through the leftover heights in threes. With a row height of 17 the extra runs 0, 3, 6
    // and so on to 15, each of which would cut the last row if the view did not round down.
    for (int extra = 0; extra < rowHeight; extra += 3) {
        view->resize(view->width(), 2 * view->frameWidth() + rows * rowHeight + extra);
        QApplication::processEvents();
        const QScrollBar* across = view->horizontalScrollBar();
        // The height available for rows: the view without its frame, a visible horizontal scroll
        // bar and a visible header. If room is 80 and a row 17, the viewport must be 68, a
        // multiple of 17 and more than 80 - 17 = 63.
        const int room = view->height() - 2 * view->frameWidth() - (across->isVisible() ? across->height() : 0) -
                         (header && header->isVisible() ? header->height() : 0);
        EXPECT_EQ(view->viewport()->height() % rowHeight, 0) << "extra " << extra;
        EXPECT_GT(view->viewport()->height(), room - rowHeight) << "no more than a part row left blank, extra " << extra;
    }
}

TEST(Controls, ListBoxShowsWholeRowsAndPathsByTheirFileName)
{
    CNotesDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    dlg.ShowWindow(SW_SHOW);
    auto* list = Item<CListBox>(dlg, 1019);
    auto* view = qobject_cast<QListWidget*>(list->GetWidget());
    ASSERT_NE(view, nullptr);
    list->ResetContent();
    const char* path = "/data/night/series/2026-12-16/M42-light-0001.fts";
    // The first entry is a path and the others are plain names, so the list shows both tooltip
    // cases and has more rows than the four it is sized for.
    for (int i = 0; i < 30; ++i) list->AddString(i == 0 ? path : "M42");
    auto* combo = Item<CComboBox>(dlg, 1002);
    combo->AddString(path);
    ExpectWholeRows(view, view->visualItemRect(view->item(0)).height(), 4);
    EXPECT_EQ(view->textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(view->item(0)->toolTip(), QString::fromUtf8(path));
    EXPECT_TRUE(view->item(1)->toolTip().isEmpty()) << "a plain name needs no tooltip";
    auto* box = qobject_cast<QComboBox*>(combo->GetWidget());
    ASSERT_NE(box, nullptr);
    // The path was added last. Selecting it must put its full text into the tooltip of the closed
    // box, besides the one stored with the item.
    combo->SetCurSel(combo->GetCount() - 1);
    EXPECT_EQ(box->toolTip(), QString::fromUtf8(path));
    EXPECT_EQ(box->itemData(box->count() - 1, Qt::ToolTipRole).toString(), QString::fromUtf8(path));
    dlg.DestroyWindow();
}

// A tree with more rows than it shows keeps to whole rows too (a city list of every country's towns).
TEST(Controls, TreeShowsWholeRows)
{
    CNotesDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    dlg.ShowWindow(SW_SHOW);
    auto* tree = Item<CTreeCtrl>(dlg, 1016);
    auto* view = qobject_cast<QTreeWidget*>(tree->GetWidget());
    ASSERT_NE(view, nullptr);
    HTREEITEM folder = tree->InsertItem("場所");
    for (int i = 0; i < 40; ++i) tree->InsertItem("New York City", folder);
    // The towns count as visible rows only once the folder is open, which gives 41 rows for a view
    // six rows high.
    tree->Expand(folder, TVE_EXPAND);
    QApplication::processEvents();
    // The header takes its space from the view's own height, so it is passed along to be
    // subtracted.
    ExpectWholeRows(view, view->visualItemRect(view->topLevelItem(0)).height(), 6, view->header());
    dlg.DestroyWindow();
}

TEST(Controls, SpinButtonStaysBesideItsFieldInAWideRow)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    // The field and the spin button share an inner row without spacing. The layouts give both
    // widgets to the window, which deletes them and also makes their positions directly
    // comparable.
    auto* pair = new QHBoxLayout;
    pair->setSpacing(0);
    auto* field = new QLineEdit;
    // The window is 400 wide and the field may take 60, so the spare width has to go somewhere
    // other than between the two widgets.
    field->setMaximumWidth(60);
    auto* spin = new CUpDownWidget;
    pair->addWidget(field);
    pair->addWidget(spin);
    row->addLayout(pair);
    window.resize(400, 40);
    window.show();
    QApplication::processEvents();
    // right() of a Qt rectangle is its last column inside, so the neighbouring widget begins one
    // further on.
    EXPECT_EQ(spin->geometry().left(), field->geometry().right() + 1);
    EXPECT_EQ(field->width(), 60);
}
