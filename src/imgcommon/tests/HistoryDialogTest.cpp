/*
 * Checks the scrolling of CHistoryDialog with a strip whose items carry their index as a red
 * level. A screenshot therefore tells which item was really drawn at a place, beside what the
 * dialog reports as its first item. Scrolling is driven by the messages a scroll bar sends.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "Controls.h"
#include "CtrlNotify.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "HistoryDialog.h"
#include "TestControls.h"
#include "ui_HistoryTestDlg.h"

constexpr UINT IDD_HISTORYTEST = 9907;
AFX_DIALOG_TEMPLATE(IDD_HISTORYTEST, HistoryTestDlg)

namespace {

// Item i is drawn in red level i (0 .. 255) over its four columns.
class CTestHistory : public CHistoryDialog {
public:
    explicit CTestHistory(int count) : CHistoryDialog(IDD_HISTORYTEST, 1500, 1501), m_nCount(count) {}
    int GetItemCount() override { return m_nCount; }
    void DrawItems(CDC* dc) override
    {
        CRect client;
        GetDlgItem(1500)->GetClientRect(&client);
        // The index has to stay within 0 to 255 to be readable as a colour.
        for (int i = 0; i < m_nCount; ++i) dc->FillSolidRect(kItemWidth * i, 0, kItemWidth, client.Height(), RGB(i, 0, 0));
    }
    using CHistoryDialog::GetFirstItem;
    using CHistoryDialog::ItemsPerPage;
    using CHistoryDialog::LastFirstItem;
    using CHistoryDialog::ScrollToEnd;
    int m_nCount;
};

// The item shown in strip column x (-1: the background).
int ItemAt(CWnd* dlg, int x)
{
    // The strip starts 10 pixels into the dialog. Item 0 is plain black, so only green or blue in
    // a pixel marks the background.
    const QImage shot = dlg->GetWidget()->grab().toImage();
    const QColor c = shot.pixelColor(10 + x, 40);
    return (c.green() == 0 && c.blue() == 0) ? c.red() : -1;
}

void Scroll(CWnd* dlg, UINT code, UINT pos = 0)
{
    dlg->SendMessage(WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(dlg->GetDlgItem(1501)));
}

TEST(HistoryDialog, ScrollToEndShowsTheNewestItemsWithOneEmptySlot)
{
    CTestHistory dlg(120);
    ASSERT_TRUE(dlg.Create(IDD_HISTORYTEST, nullptr));
    EXPECT_EQ(dlg.ItemsPerPage(), 50);
    // 120 items less a page of 50, plus 1 for the empty slot, give 71.
    EXPECT_EQ(dlg.LastFirstItem(), 71);
    EXPECT_EQ(ItemAt(&dlg, 0), 0);
    dlg.ScrollToEnd();
    EXPECT_EQ(dlg.GetFirstItem(), 71);
    EXPECT_EQ(ItemAt(&dlg, 0), 71);
    // Last column of slot 48, which holds item 71 + 48 = 119; slot 49 stays empty.
    EXPECT_EQ(ItemAt(&dlg, 4 * 48 + 3), 119);
    EXPECT_EQ(ItemAt(&dlg, 4 * 49 + 1), -1);
    EXPECT_TRUE(dlg.GetDlgItem(1501)->IsWindowEnabled());

    struct Step { UINT code; UINT pos; int first; };
    // A page is 50 items: 71 goes to 21, and from 20 the next page stops at 0. SB_THUMBPOSITION
    // changes nothing, as tracking has already moved the strip, and a position of 500 is held at
    // 71.
    const Step steps[] = {{SB_LINERIGHT, 0, 71}, {SB_PAGELEFT, 0, 21}, {SB_LINELEFT, 0, 20}, {SB_PAGELEFT, 0, 0},
                          {SB_THUMBTRACK, 40, 40}, {SB_THUMBPOSITION, 10, 40}, {SB_THUMBTRACK, 500, 71}};
    for (const Step& s : steps) {
        Scroll(&dlg, s.code, s.pos);
        EXPECT_EQ(dlg.GetFirstItem(), s.first) << s.code;
    }
    EXPECT_EQ(static_cast<CScrollBar*>(dlg.GetDlgItem(1501))->GetScrollPos(), 71);
    dlg.DestroyWindow();
}

// 30 items fit on a page of 50, so neither ScrollToEnd nor a page step may move the strip.
TEST(HistoryDialog, AShortSeriesDisablesTheScrollBarAndStaysAtTheStart)
{
    CTestHistory dlg(30);
    ASSERT_TRUE(dlg.Create(IDD_HISTORYTEST, nullptr));
    EXPECT_FALSE(dlg.GetDlgItem(1501)->IsWindowEnabled());
    dlg.ScrollToEnd();
    Scroll(&dlg, SB_PAGERIGHT);
    EXPECT_EQ(dlg.GetFirstItem(), 0);
    EXPECT_EQ(ItemAt(&dlg, 4 * 29), 29);
    EXPECT_EQ(ItemAt(&dlg, 4 * 30), -1);
    dlg.DestroyWindow();
}

}  // namespace
