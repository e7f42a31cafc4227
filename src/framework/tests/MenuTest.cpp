/*
 * Checks that menus load from a text resource, can be edited in memory, and pass the chosen
 * command to their owner window. The fixture writes a menu file into a temporary folder, registers
 * the folder and creates an owner whose message map records the commands it gets. A responder
 * stands in for the user: it receives the entries after the owner's update handlers have run and
 * returns the id to choose, or 0 for none.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Menu.h"
#include "MsgBox.h"
#include "Resources.h"
#include "Wnd.h"

namespace {

// These values must match the numbers in the menu text that SetUp writes, which spells them out.
constexpr UINT ID_ZOOM_IN = 32801;
constexpr UINT ID_ZOOM_OUT = 32802;
constexpr UINT ID_FLIP = 32803;
constexpr UINT ID_UNHANDLED = 32804;

// Owner of the popped-up menus. It keeps the commands in the order they arrive, and
// `zoomOutEnabled` decides what its update handler says about Zoom out. ID_UNHANDLED has no entry
// in the message map.
class COwnerWnd : public CWnd {
public:
    std::vector<UINT> commands;
    BOOL zoomOutEnabled = FALSE;
    void OnZoomIn() { commands.push_back(ID_ZOOM_IN); }
    void OnZoomOut() { commands.push_back(ID_ZOOM_OUT); }
    void OnFlip() { commands.push_back(ID_FLIP); }
    void OnUpdateZoomOut(CCmdUI* ui) { ui->Enable(zoomOutEnabled); }
    void OnUpdateFlip(CCmdUI* ui) { ui->SetCheck(1); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COwnerWnd, CWnd)
    ON_COMMAND(ID_ZOOM_IN, OnZoomIn)
    ON_COMMAND(ID_ZOOM_OUT, OnZoomOut)
    ON_COMMAND(ID_FLIP, OnFlip)
    ON_UPDATE_COMMAND_UI(ID_ZOOM_OUT, OnUpdateZoomOut)
    ON_UPDATE_COMMAND_UI(ID_FLIP, OnUpdateFlip)
END_MESSAGE_MAP()

class ContextMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile f(dir.path() + "/menus.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The three ENDs of menu 130 close "More", "Image" and the menu itself. Menu 131 has `x`
        // where an id belongs, so that loading it fails.
        f.write("# context menus\n"
                "MENU 130\n"
                "POPUP \"Image\"\n"
                "    ITEM 32801 \"Zoom &in\\tCtrl++\"\n"
                "    ITEM 32802 \"Zoom &out\"\n"
                "    SEPARATOR\n"
                "    POPUP \"More\"\n"
                "        ITEM 32803 \"Flip\"\n"
                "        ITEM 32804 \"Nobody\"\n"
                "    END\n"
                "END\n"
                "END\n"
                "MENU 131\n"
                "POPUP \"Broken\"\n"
                "    ITEM x \"no id\"\n"
                "END\n"
                "END\n");
        // Closing flushes the text to disk before the folder is registered and read.
        f.close();
        prefix = CString(dir.path().toUtf8().constData()) + "/";
        CResourceRegistry::Instance().RegisterFolder(prefix, true);
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPED, CRect(0, 0, 50, 50), nullptr, 0));
    }
    void TearDown() override
    {
        // The responder may hold references to a test's locals, so it is removed here, which also
        // happens when an ASSERT ends the test early.
        AfxSetPopupMenuResponder({});
        CResourceRegistry::Instance().UnregisterPrefix(prefix);
        owner.DestroyWindow();
    }
    QTemporaryDir dir;
    CString prefix;
    COwnerWnd owner;
};

TEST_F(ContextMenu, LoadsUpdatesAndSendsTheChoice)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(130));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    // Zoom in, Zoom out, the separator and "More" make four; items inside "More" are not counted.
    // The separator has id 0 and the submenu has id -1.
    EXPECT_EQ(popup->GetMenuItemCount(), 4);
    EXPECT_EQ(popup->GetMenuItemID(0), ID_ZOOM_IN);
    EXPECT_EQ(popup->GetMenuItemID(2), 0u);
    EXPECT_EQ(popup->GetMenuItemID(3), static_cast<UINT>(-1));
    CString text;
    popup->GetMenuString(ID_ZOOM_IN, text, MF_BYCOMMAND);
    EXPECT_EQ(text, CString("Zoom &in\tCtrl++"));

    AfxPopupMenuCall seen;
    AfxSetPopupMenuResponder([&](const AfxPopupMenuCall& call) {
        seen = call;
        return ID_FLIP;
    });
    EXPECT_TRUE(popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 100, 120, &owner));
    EXPECT_EQ(owner.commands, std::vector<UINT>{ID_FLIP});
    EXPECT_EQ(seen.point, CPoint(100, 120));
    // The responder sees the nested menu flattened: the four items of "Image", with Flip and
    // Nobody following "More" at indexes 4 and 5.
    ASSERT_EQ(seen.entries.size(), 6u);
    EXPECT_FALSE(seen.entries[1].enabled);  // the update handler disabled it
    EXPECT_TRUE(seen.entries[0].enabled);
    EXPECT_TRUE(seen.entries[4].checked);   // Flip, inside "More"
    EXPECT_EQ(seen.entries[4].depth, 1);

    // A disabled item cannot be chosen; TPM_RETURNCMD returns instead of sending.
    owner.commands.clear();
    AfxSetPopupMenuResponder([](const AfxPopupMenuCall&) { return ID_ZOOM_OUT; });
    EXPECT_FALSE(popup->TrackPopupMenu(0, 0, 0, &owner));
    // Update handlers run again at each pop-up, so changing the flag is enough to make the item
    // selectable without reloading the menu.
    owner.zoomOutEnabled = TRUE;
    EXPECT_EQ(static_cast<UINT>(popup->TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner)), ID_ZOOM_OUT);
    EXPECT_TRUE(owner.commands.empty());
}

TEST_F(ContextMenu, BuiltMenusAndBadResources)
{
    CMenu broken;
    EXPECT_FALSE(broken.LoadMenu(131));
    // A failed load leaves no half-built menu behind, and the same object can be tried again.
    EXPECT_FALSE(broken.IsCreated());
    EXPECT_FALSE(broken.LoadMenu(999));

    CMenu built;
    ASSERT_TRUE(built.CreatePopupMenu());
    built.AppendMenu(MF_STRING, ID_ZOOM_IN, "In");
    built.AppendMenu(MF_STRING, ID_UNHANDLED, "Nobody");
    built.InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_ZOOM_OUT, "Out");
    EXPECT_EQ(built.GetMenuItemID(0), ID_ZOOM_OUT);
    // CheckMenuItem returns the state before the call, hence unchecked here and checked on the
    // next line.
    EXPECT_EQ(built.CheckMenuItem(ID_ZOOM_IN, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(built.GetMenuState(ID_ZOOM_IN, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_TRUE(built.DeleteMenu(ID_ZOOM_OUT, MF_BYCOMMAND));
    EXPECT_EQ(built.GetMenuItemCount(), 2);
    AfxSetPopupMenuResponder([](const AfxPopupMenuCall&) { return 0u; });
    EXPECT_FALSE(built.TrackPopupMenu(0, 0, 0, &owner));  // nothing chosen
    EXPECT_TRUE(owner.commands.empty());
}

}  // namespace
