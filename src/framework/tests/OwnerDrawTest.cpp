#include "OwnerDraw.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>

#include "Controls.h"
#include "DialogTestSupport.h"
#include "SysColors.h"

namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A dialog that draws its owner-drawn controls itself (the parent route) and colours its controls.
class COwnerDlg : public CDialog {
public:
    COwnerDlg() : CDialog(IDD_FWTEST) {}
    std::vector<DRAWITEMSTRUCT> drawn;
    int measured = 0;
    CBrush back{RGB(10, 20, 30)};
    std::vector<std::pair<COLORREF, COLORREF>> rowColours;  // the device context's background and text
    afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT dis)
    {
        drawn.push_back(*dis);
        if (dis->CtlType == ODT_LISTBOX) {
            CDC* dc = CDC::FromHandle(dis->hDC);
            rowColours.emplace_back(dc->GetBkColor(), dc->GetTextColor());
        }
    }
    afx_msg void OnMeasureItem(int, LPMEASUREITEMSTRUCT mis)
    {
        ++measured;
        mis->itemHeight = 21;
    }
    afx_msg CBrush* OnCtlColor(CDC* dc, CWnd*, UINT kind)
    {
        if (kind != CTLCOLOR_EDIT) return nullptr;
        dc->SetTextColor(RGB(200, 0, 0));
        return &back;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnerDlg, CDialog)
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// A button that draws itself: the request never reaches the parent.
class CSelfDrawn : public CButton {
public:
    int draws = 0;
    UINT lastState = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        ++draws;
        lastState = dis->itemState;
        CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, RGB(0, 0, 255));
    }
};

// The dialog shown with its list box drawn by its owner; null when it cannot be made.
CListBox* ShowOwnerDrawnList(COwnerDlg& dlg)
{
    if (!dlg.Create(IDD_FWTEST)) return nullptr;
    dlg.ShowWindow(SW_SHOW);
    auto* list = static_cast<CListBox*>(dlg.GetDlgItem(1004));
    list->GetWidget()->setProperty("ownerDraw", true);
    fw::WireOwnerDrawList(list->GetWidget());
    return list;
}

}  // namespace

TEST(OwnerDraw, ButtonsDrawThemselvesOrAskTheirParent)
{
    COwnerDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    dlg.ShowWindow(SW_SHOW);
    auto* plain = static_cast<CButton*>(dlg.GetDlgItem(1009));
    plain->SetButtonStyle(BS_OWNERDRAW);
    plain->GetWidget()->grab();
    ASSERT_FALSE(dlg.drawn.empty()) << "no override: WM_DRAWITEM to the parent";
    EXPECT_EQ(dlg.drawn.back().CtlType, ODT_BUTTON);
    EXPECT_EQ(dlg.drawn.back().CtlID, 1009u);
    EXPECT_EQ(dlg.drawn.back().itemAction, ODA_DRAWENTIRE);

    CSelfDrawn self;
    ASSERT_TRUE(self.SubclassDlgItem(1009, &dlg));
    dlg.drawn.clear();
    self.EnableWindow(FALSE);
    const QImage img = self.GetWidget()->grab().toImage();
    EXPECT_GT(self.draws, 0);
    EXPECT_TRUE(self.lastState & ODS_DISABLED);
    EXPECT_TRUE(dlg.drawn.empty()) << "the control's own DrawItem answers: " << (dlg.drawn.empty() ? 0u : dlg.drawn.back().CtlID) << " " << dlg.drawn.size();
    EXPECT_EQ(img.pixelColor(2, 2), QColor(0, 0, 255));

    self.SetButtonStyle(BS_PUSHBUTTON);
    const int before = self.draws;
    self.GetWidget()->grab();
    EXPECT_EQ(self.draws, before) << "a plain button is the platform's";
    dlg.DestroyWindow();
}

TEST(OwnerDraw, ListRowsAreMeasuredAndDrawnThroughTheParent)
{
    COwnerDlg dlg;
    CListBox* list = ShowOwnerDrawnList(dlg);
    ASSERT_NE(list, nullptr);
    list->SetCurSel(2);
    list->GetWidget()->grab();
    Settle();
    EXPECT_GT(dlg.measured, 0);
    CRect row;
    list->GetItemRect(0, &row);
    EXPECT_EQ(row.Height(), 21);
    bool selected = false;
    for (const DRAWITEMSTRUCT& d : dlg.drawn)
        if (d.CtlType == ODT_LISTBOX && d.itemID == 2) selected |= (d.itemState & ODS_SELECTED) != 0;
    EXPECT_TRUE(selected);
    // A row is as wide as the list inside its frame: short rows never bring up a horizontal scroll bar.
    auto* area = qobject_cast<QListWidget*>(list->GetWidget());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(row.Width(), area->viewport()->width());
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    // Rows measured before the vertical scroll bar takes its place still span the narrower client area.
    for (int i = 0; i < 60; ++i) list->AddString("row");
    list->GetWidget()->grab();
    Settle();
    list->GetWidget()->grab();
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    list->GetItemRect(0, &row);
    EXPECT_EQ(row.Width(), area->viewport()->width());
    dlg.DestroyWindow();
}

// A row is handed over with the window colours in the device context, as the colours in force give them: a
// row drawn on "the context's background" follows a night style's window colour instead of staying white.
TEST(OwnerDraw, ListRowsComeWithTheWindowColoursInForce)
{
    const int indices[] = {COLOR_WINDOW, COLOR_WINDOWTEXT};
    const COLORREF night[] = {RGB(51, 51, 51), RGB(0, 153, 255)};
    for (bool styled : {false, true}) {
        if (styled) ASSERT_TRUE(SetSysColors(2, indices, night));
        COwnerDlg dlg;
        CListBox* list = ShowOwnerDrawnList(dlg);
        ASSERT_NE(list, nullptr);
        list->GetWidget()->grab();
        Settle();
        ASSERT_FALSE(dlg.rowColours.empty()) << styled;
        for (const auto& [back, text] : dlg.rowColours) {
            EXPECT_EQ(back, GetSysColor(COLOR_WINDOW)) << styled;
            EXPECT_EQ(text, GetSysColor(COLOR_WINDOWTEXT)) << styled;
        }
        dlg.DestroyWindow();
    }
    AfxRestoreSysColors();
    EXPECT_NE(GetSysColor(COLOR_WINDOW), RGB(51, 51, 51));
}

TEST(OwnerDraw, ControlColoursBecomeThePalette)
{
    COwnerDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    const QPalette edit = dlg.GetDlgItem(1001)->GetWidget()->palette();
    EXPECT_EQ(edit.color(QPalette::Base), QColor(10, 20, 30));
    EXPECT_EQ(edit.color(QPalette::Text), QColor(200, 0, 0));
    const QPalette label = dlg.GetDlgItem(1010)->GetWidget()->palette();
    EXPECT_NE(label.color(QPalette::WindowText), QColor(200, 0, 0)) << "a null brush keeps the default colours";
    dlg.DestroyWindow();
}

TEST(OwnerDraw, ControlsAreCreatedByClassId)
{
    AfxRegisterControlClass("TEST.Label.1", [](QWidget* parent) { return new QLabel(QStringLiteral("hosted"), parent); });
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
    CWnd control, unknown;
    ASSERT_TRUE(AfxCreateControl(&control, "TEST.Label.1", nullptr, WS_CHILD | WS_VISIBLE, CRect(5, 5, 105, 25), &host, 77));
    EXPECT_EQ(control.GetDlgCtrlID(), 77);
    EXPECT_EQ(control.GetParent(), &host);
    EXPECT_EQ(host.GetDlgItem(77), &control);
    EXPECT_FALSE(AfxCreateControl(&unknown, "TEST.Nothing", nullptr, WS_CHILD, CRect(0, 0, 1, 1), &host, 78));
    host.DestroyWindow();
}

TEST(OwnerDraw, FlatScrollBarsAndKeyboardSettings)
{
    COwnerDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    CWnd* list = dlg.GetDlgItem(1004);
    EXPECT_FALSE(InitializeFlatSB(dlg.GetDlgItem(1001))) << "an edit has no scroll area";
    ASSERT_TRUE(InitializeFlatSB(list));
    EXPECT_TRUE(FlatSB_SetScrollProp(list, WSB_PROP_VSTYLE, FSB_FLAT_MODE, FALSE));
    EXPECT_TRUE(FlatSB_SetScrollProp(list, WSB_PROP_VBKGCOLOR, RGB(128, 128, 128), FALSE));
    int value = 0;
    EXPECT_TRUE(FlatSB_GetScrollProp(list, WSB_PROP_VSTYLE, &value));
    EXPECT_EQ(value, FSB_FLAT_MODE);
    auto* bar = static_cast<QListWidget*>(list->GetWidget())->verticalScrollBar();
    EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("#808080")));
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
    FlatSB_SetScrollInfo(list, SB_VERT, &si, FALSE);
    EXPECT_EQ(bar->maximum(), 90) << "the largest position is nMax - nPage + 1";
    UninitializeFlatSB(list);
    EXPECT_TRUE(bar->styleSheet().isEmpty());

    AfxSetKeyboardRepeatForTest(2, 7);
    int delay = -1;
    DWORD speed = 0;
    EXPECT_TRUE(SystemParametersInfo(SPI_GETKEYBOARDDELAY, 0, &delay, 0));
    EXPECT_TRUE(SystemParametersInfo(SPI_GETKEYBOARDSPEED, 0, &speed, 0));
    EXPECT_EQ(delay, 2);
    EXPECT_EQ(speed, 7u);
    AfxSetKeyboardRepeatForTest(1, 31);
    dlg.DestroyWindow();
}

TEST(OwnerDraw, BitmapButtonShowsItsPictureOnTheFace)
{
    COwnerDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    dlg.ShowWindow(SW_SHOW);
    auto* button = static_cast<CButton*>(dlg.GetDlgItem(1009));
    QWidget* w = button->GetWidget();
    Settle();
    const QPoint centre(w->width() / 2, w->height() / 2);

    // A 16 x 16 picture: transparent ground with a red 6 x 6 block in its middle.
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 5; y < 11; ++y)
        for (int x = 5; x < 11; ++x) picture.setPixelColor(x, y, QColor(255, 0, 0));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.SetImage(picture));
    EXPECT_EQ(button->SetBitmap(reinterpret_cast<HBITMAP>(&bitmap)), nullptr);
    const QImage shown = w->grab().toImage();
    EXPECT_EQ(shown.pixelColor(centre), QColor(255, 0, 0)) << "the picture, centred";
    // The picture's transparent ground shows the face (the face shades top to bottom, so each point is
    // compared with the face beside the picture on its own row), never black.
    for (QPoint p : {centre + QPoint(-7, -7), centre + QPoint(6, 6), centre + QPoint(-7, 0)}) {
        const QColor face = shown.pixelColor(centre.x() - 14, p.y());
        EXPECT_EQ(shown.pixelColor(p), face) << p.x() << "," << p.y();
        EXPECT_GT(face.lightness(), 100);
    }
    CString text;
    button->GetWindowText(text);
    EXPECT_EQ(text, CString("適用")) << "the window text stays";

    // Back to text: the old handle comes back and the red picture is gone.
    EXPECT_EQ(button->SetBitmap(nullptr), reinterpret_cast<HBITMAP>(&bitmap));
    EXPECT_NE(w->grab().toImage().pixelColor(centre), QColor(255, 0, 0));
    dlg.DestroyWindow();
}
