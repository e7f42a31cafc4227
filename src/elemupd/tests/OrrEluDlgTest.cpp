#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Controls.h"
#include "FwPaths.h"
#include "LoopbackServer.h"
#include "MsgBox.h"
#include "OrrEluDlg.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

TEST(OrrEluDlg, ScansTheServerAndInstallsOnlyWhatItMay)
{
    LoopbackServer server;
    server.responses["/u/ctl.ini"] = LoopbackServer::Ok(
        "[GLOBAL]\nKEY=SKYDECK10-DATA-UPDATE-1.0\nSECTION1=NEWS\nSECTION2=OLD\nSECTION3=BAD\n"
        "[NEWS]\nNAME=news\nFILE=CORVEL2:news.txt\nDATA=news.txt\nSIZE=2048\nDATE=2035/01/01\n"
        "[OLD]\nNAME=old\nFILE=CORVEL2:old.txt\nDATA=old.txt\nSIZE=10\nDATE=1999/01/01\n"
        "[BAD]\nNAME=bad\nFILE=CORVEL2:../bad.txt\nDATA=bad.txt\nSIZE=10\nDATE=2035/01/01\n");
    server.responses["/u/news.txt"] = LoopbackServer::Ok("fresh\n");
    CRegistry::Write("Velelu", COrrEluDlg::kControlUrlValue, server.Url("/u/ctl.ini").c_str());
    CRegistry::Write("Velelu", "UpdateViaNet", 1);
    {
        CRegistry::SetDefaultSubKey(CRegistry::keyShared);
        CRegistry::Write("Velelu", "CORVEL2%3Aold.txt", "19990101");
        CRegistry::SetDefaultSubKey(CRegistry::keyProduct);
    }
    std::vector<CString> messages;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
        messages.push_back(call.text);
        return IDOK;
    });
    const std::string folder(AfxGetUserDataDir());
    COrrEluDlg dialog;
    AfxTestWhenModal([&](CWnd*) {
        EXPECT_EQ(dialog.GetState(), 1);
        AfxTestClick(&dialog, 30006);  // scan
        EXPECT_EQ(dialog.GetState(), 2);
        CCheckListBox* list = static_cast<CCheckListBox*>(dialog.GetDlgItem(30009));
        ASSERT_EQ(list->GetCount(), 3);
        EXPECT_EQ(list->GetCheck(0), 1);
        EXPECT_FALSE(list->IsEnabled(1));  // not newer than the last update
        EXPECT_FALSE(dialog.GetDlgItem(30002)->IsWindowEnabled());
        AfxTestClick(&dialog, 30006);  // the bad target refuses the whole run
        EXPECT_STRNE(AfxTestText(&dialog, 30011).GetString(), "更新が完了しました");
        list->SetCheck(2, 0);
        AfxTestClick(&dialog, 30006);
        EXPECT_STREQ(AfxTestText(&dialog, 30011).GetString(), "更新が完了しました");
        AfxTestClick(&dialog, 2);
    });
    dialog.DoModal();
    AfxSetMessageBoxResponder({});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_STREQ(messages[0].GetString(), "ﾌｧｲﾙの書き込みに失敗しました。");
    std::ifstream in(folder + "/news.txt", std::ios::binary);
    std::string news((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(news, "fresh\n");  // not element data: stored byte for byte
    EXPECT_FALSE(std::filesystem::exists(folder + "/../bad.txt"));
}

}  // namespace
