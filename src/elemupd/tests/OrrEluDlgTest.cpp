#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <csignal>
#include <sys/resource.h>
#include <filesystem>
#include <fstream>

#include "Controls.h"
#include "CorVel.h"
#include "EluUpdate.h"
#include "ElementRecordText.h"
#include "FwPaths.h"
#include "LoopbackServer.h"
#include "MsgBox.h"
#include "OrrEluDlg.h"
#include "Registry.h"
#include "TestControls.h"
#include "Watchdog.h"

namespace {

TEST(OrrEluDlg, ScansTheServerAndInstallsOnlyWhatItMay)
{
    LoopbackServer server;
    server.responses["/u/ctl.ini"] = LoopbackServer::Ok(
        "[GLOBAL]\nKEY=SKYDECK10-DATA-UPDATE-1.0\nSECTION1=NEWS\nSECTION2=OLD\nSECTION3=BAD\n"
        "[NEWS]\nNAME=ニュース\nFILE=CORVEL2:news.txt\nDATA=news.txt\nSIZE=6\nDATE=2035/01/01\n"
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
        CString row;
        list->GetText(0, row);
        EXPECT_EQ(row.Find("ニュース"), 0) << row.GetString();  // the section's NAME
        EXPECT_EQ(list->GetCheck(0), 1);
        EXPECT_FALSE(list->IsEnabled(1));  // not newer than the last update
        EXPECT_FALSE(dialog.GetDlgItem(30002)->IsWindowEnabled());
        AfxTestClick(&dialog, 30006);  // the bad target refuses the whole run
        EXPECT_STRNE(AfxTestText(&dialog, 30011).GetString(), "更新が完了しました");
        list->SetCheck(2, 0);
        AfxTestClick(&dialog, 30006);
        EXPECT_STREQ(AfxTestText(&dialog, 30011).GetString(), "更新が完了しました");
        EXPECT_EQ(static_cast<CProgressCtrl*>(dialog.GetDlgItem(31004))->GetPos(), 100);
        AfxTestClick(&dialog, 2);
    });
    dialog.DoModal();
    AfxSetMessageBoxResponder({});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].Find("CORVEL2:../bad.txt"), -1) << messages[0].GetString();  // the refused target
    std::ifstream in(folder + "/news.txt", std::ios::binary);
    std::string news((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(news, "fresh\n");  // not element data: stored byte for byte
    EXPECT_FALSE(std::filesystem::exists(folder + "/../bad.txt"));
}

// Close and Esc stop a scan or an update against a server that trickles, within a second, change no file
// and close the dialog.
TEST(OrrEluDlg, CloseAndEscStopAScanOrAnUpdate)
{
    LoopbackServer server;
    server.streams["/u/slow.ini"] = {"HTTP/1.0 200 OK\r\n\r\n[GLOBAL]\n", "x", 200, 3000};
    server.responses["/u/ctl.ini"] = LoopbackServer::Ok(
        "[GLOBAL]\nKEY=SKYDECK10-DATA-UPDATE-1.0\nSECTION1=SLOW\n"
        "[SLOW]\nNAME=slow\nFILE=CORVEL2:slow.txt\nDATA=slow.txt\nSIZE=3000\nDATE=2036/01/01\n");
    server.streams["/u/slow.txt"] = {"HTTP/1.0 200 OK\r\nContent-Length: 3000\r\n\r\n", "y", 200, 3000};
    CRegistry::Write("Velelu", "UpdateViaNet", 1);
    const std::string folder(AfxGetUserDataDir());
    std::vector<CString> messages;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
        messages.push_back(call.text);
        return IDOK;
    });
    Watchdog dog(std::chrono::seconds(120));
    struct Case {
        const char* control;
        bool update;  // stop the update, not the scan
        bool esc;
    } cases[] = {{"/u/slow.ini", false, false}, {"/u/slow.ini", false, true}, {"/u/ctl.ini", true, false},
                 {"/u/ctl.ini", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + (c.update ? " update" : " scan") + (c.esc ? " Esc" : " Close"));
        CRegistry::Write("Velelu", COrrEluDlg::kControlUrlValue, server.Url(c.control).c_str());
        COrrEluDlg dialog;
        AfxTestWhenModal([&](CWnd*) {
            if (c.update) AfxTestClick(&dialog, 30006);  // scan
            QTimer::singleShot(300, [&]() {
                if (!c.esc) {
                    EXPECT_TRUE(AfxTestClick(&dialog, 2));
                    return;
                }
                QWidget* w = dialog.GetWidget();
                QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
            });
            AfxTestClick(&dialog, 30006);
        });
        // The transfer would take ten minutes (a byte every 0.2 s): the stop ends it, or the watchdog
        // reports the hang.
        dog.Step(std::string(c.control) + (c.update ? " update" : " scan"));
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_FALSE(std::filesystem::exists(folder + "/slow.txt"));
    }
    AfxSetMessageBoxResponder({});
    EXPECT_TRUE(messages.empty());
}

class DialogChart : public CCorVel {
public:
    std::string file;
    CString Doit(const char* command) override
    {
        if (CString(command).CompareNoCase("? solar.comet.file") == 0) return CString(file.c_str());
        if (CString(command).CompareNoCase("? solar.comet.count") == 0) return "1";
        return CString();
    }
};

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// An update of both kinds that server gives and the dialog is set to fetch: the minor planets (one record
// named minorPlanet, to go into minorplanets.eld) dated the 2nd of month 2039, Encke into a comet file the
// user chooses dated the 3rd; the minor planets' record as served.
std::string ServeBothKinds(LoopbackServer& server, int month, const char* minorPlanet)
{
    const std::string day = "2039/" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "/0";
    server.responses["/u/ctl.ini"] = LoopbackServer::Ok(
        "[GLOBAL]\nKEY=SKYDECK10-DATA-UPDATE-1.0\nSECTION1=MINORPLANET\nSECTION2=COMET\n"
        "[MINORPLANET]\nNAME=小惑星\nFILE=CORVEL2:minorplanets.eld\nDATA=mp.eld\nSIZE=417\nDATE=" + day + "2\n"
        "[COMET]\nNAME=彗星\nFILE=-\nDATA=c.eld\nSIZE=417\nDATE=" + day + "3\n");
    const std::string mp = ElementRecordText('M', "1", minorPlanet);
    server.responses["/u/mp.eld"] = LoopbackServer::Ok(mp);
    server.responses["/u/c.eld"] = LoopbackServer::Ok(ElementRecordText('C', "2P", "Encke"));
    CRegistry::Write("Velelu", COrrEluDlg::kControlUrlValue, server.Url("/u/ctl.ini").c_str());
    CRegistry::Write("Velelu", "UpdateViaNet", 1);
    return mp;
}

// Esc while the comets are merged, after the minor planets were installed in the same run: the dialog says
// what was installed and what was not before it closes.
TEST(OrrEluDlg, AStopAfterAnInstallSaysWhatWasInstalled)
{
    LoopbackServer server;
    const std::string mp = ServeBothKinds(server, 1, "Ceres new");
    CRegistry::Write("Files", "CometElmFile", "");  // the user is asked which comet file to change
    const std::string folder(AfxGetUserDataDir());
    const std::string comets = ElementRecordText('C', "1P", "Halley");
    std::ofstream(folder + "/comets.eld", std::ios::binary) << comets;
    std::ofstream(folder + "/minorplanets.eld", std::ios::binary) << ElementRecordText('M', "4", "Vesta");
    DialogChart chart;
    chart.file = folder + "/comets.eld";
    COrrEluDlg dialog(&chart, nullptr, nullptr);
    std::vector<CString> messages;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
        if (messages.empty()) {  // the question: OK, then Esc while the merge runs
            QWidget* w = dialog.GetWidget();
            QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        }
        messages.push_back(call.text);
        return IDOK;
    });
    AfxTestWhenModal([&](CWnd*) {
        AfxTestClick(&dialog, 30006);  // scan
        AfxTestClick(&dialog, 30006);  // update
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    AfxSetMessageBoxResponder({});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].Find("comets.eld"), -1) << messages[0].GetString();
    EXPECT_STREQ(messages[1].GetString(), "更新を中止しました。「小惑星」は更新しましたが、「彗星」は更新していません。");
    EXPECT_EQ(FileBytes(folder + "/minorplanets.eld"), mp);
    EXPECT_EQ(FileBytes(folder + "/comets.eld"), comets);
}

// The element folder fills while the comets are merged, after the minor planets were installed in the same
// run (a limit on the size of the files this process writes stands for the full disk): the dialog names
// the file it could not write, what was installed and what was not, and only the installed file is dated.
TEST(OrrEluDlg, AFolderThatFillsAfterAnInstallSaysWhatWasInstalled)
{
    LoopbackServer server;
    const std::string mp = ServeBothKinds(server, 2, "Ceres full");
    const std::string folder(AfxGetUserDataDir());
    CRegistry::Write("Files", "CometElmFile", (folder + "/comets.eld").c_str());
    std::string comets;  // the user's comet file: larger than what the folder still takes
    for (int i = 0; i < 60; ++i) comets += ElementRecordText('C', std::to_string(100 + i) + "P", "Comet");
    std::ofstream(folder + "/comets.eld", std::ios::binary) << comets;
    std::ofstream(folder + "/minorplanets.eld", std::ios::binary) << ElementRecordText('M', "4", "Vesta");
    DialogChart chart;
    chart.file = folder + "/comets.eld";
    COrrEluDlg dialog(&chart, nullptr, nullptr);
    std::vector<CString> messages;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
        messages.push_back(call.text);
        return IDOK;
    });
    rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    AfxTestWhenModal([&](CWnd*) {
        AfxTestClick(&dialog, 30006);  // scan
        rlimit full = before;
        full.rlim_cur = 16 * 1024;  // the fetched files and the minor planets fit, the merged comets do not
        setrlimit(RLIMIT_FSIZE, &full);
        AfxTestClick(&dialog, 30006);  // update
        setrlimit(RLIMIT_FSIZE, &before);
        AfxTestClick(&dialog, 2);
    });
    dialog.DoModal();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    AfxSetMessageBoxResponder({});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_STREQ(messages[0].GetString(),
                 "「comets.eld」の書き込みに失敗しました。「小惑星」は更新しましたが、「彗星」は更新していません。");
    EXPECT_EQ(FileBytes(folder + "/minorplanets.eld"), mp);
    EXPECT_EQ(FileBytes(folder + "/comets.eld"), comets);
    CUpdateObject minor, comet;
    minor.section = "MINORPLANET";
    comet.section = "COMET";
    EXPECT_EQ(EluRecordedDate(minor), 20390202);
    EXPECT_LT(EluRecordedDate(comet), 20390203);
}

// An element record of the comet file with its eccentricity: the orbit that tells two records apart.
std::string CometWithOrbit(const std::string& id, const std::string& english, const char* e)
{
    std::string r = ElementRecordText('C', id, english);
    r.replace(67, 10, std::string(e) + std::string(10 - std::strlen(e), ' '));
    return r;
}

// Comets merged through the dialog into a comet file that holds one identification more than once (the
// fragments of a comet under their parent's number, as files converted by older tools have them): an
// incoming comet replaces at most one of them, the one of its name, and never one of another name; a
// fragment that comes under an identification of its own is added beside them.
TEST(OrrEluDlg, MergedCometsReplaceOnlyTheObjectOfTheirNameAndIdentification)
{
    const std::string main = CometWithOrbit("73P", "Schwassmann-Wachmann 3", "0.69");
    const std::string b = CometWithOrbit("73P", "Schwassmann-Wachmann 3-B", "0.68");
    const std::string bt = CometWithOrbit("73P", "Schwassmann-Wachmann 3-BT", "0.67");
    const std::string encke = CometWithOrbit("2P", "Encke", "0.85");
    struct Case {
        const char* what;
        std::string user, incoming, after;
    } cases[] = {
        {"the same old file again: nothing changes", main + b + bt + encke, main + b + bt + encke, main + b + bt + encke},
        {"a new orbit of the main comet", main + b + bt + encke, CometWithOrbit("73P", "Schwassmann-Wachmann 3", "0.70"),
         CometWithOrbit("73P", "Schwassmann-Wachmann 3", "0.70") + b + bt + encke},
        {"the fragments under their own numbers", main + b + encke,
         CometWithOrbit("73P-B", "Schwassmann-Wachmann 3-B", "0.66") + CometWithOrbit("73P-BT", "Schwassmann-Wachmann 3-BT", "0.65"),
         main + b + encke + CometWithOrbit("73P-B", "Schwassmann-Wachmann 3-B", "0.66") +
             CometWithOrbit("73P-BT", "Schwassmann-Wachmann 3-BT", "0.65")},
        {"an old file's fragments into a file with the main comet alone", main + encke, main + b + bt,
         main + encke + b + bt},
    };
    LoopbackServer server;
    CRegistry::Write("Velelu", "UpdateViaNet", 1);
    const std::string folder(AfxGetUserDataDir());
    CRegistry::Write("Files", "CometElmFile", (folder + "/comets.eld").c_str());
    int date = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CString control;
        control.Format("[GLOBAL]\nKEY=SKYDECK10-DATA-UPDATE-1.0\nSECTION1=COMET\n"
                       "[COMET]\nNAME=彗星\nFILE=-\nDATA=c.eld\nSIZE=%d\nDATE=2040/03/%02d\n",
                       int(c.incoming.size()), date++);
        server.responses["/u/ctl.ini"] = LoopbackServer::Ok(control.GetString());
        server.responses["/u/c.eld"] = LoopbackServer::Ok(c.incoming);
        CRegistry::Write("Velelu", COrrEluDlg::kControlUrlValue, server.Url("/u/ctl.ini").c_str());
        std::ofstream(folder + "/comets.eld", std::ios::binary | std::ios::trunc) << c.user;
        DialogChart chart;
        chart.file = folder + "/comets.eld";
        COrrEluDlg dialog(&chart, nullptr, nullptr);
        AfxTestWhenModal([&](CWnd*) {
            AfxTestClick(&dialog, 30006);  // scan
            AfxTestClick(&dialog, 30006);  // update
            EXPECT_STREQ(AfxTestText(&dialog, 30011).GetString(), "更新が完了しました");
            AfxTestClick(&dialog, 2);
        });
        dialog.DoModal();
        EXPECT_EQ(FileBytes(folder + "/comets.eld"), c.after);
    }
}

// The README's example of an update of one's own (docs/update-example: a control file and a comet file),
// served from its folder and set as the README says, and read as an update file from that folder: both
// ways the example's comets join the comet file in use and the update is complete.
TEST(OrrEluDlg, TheReadmesExampleUpdatesTheCometsServedOrFromItsFolder)
{
    const std::string example = UPDATE_EXAMPLE_DIR;
    const std::string control = FileBytes(example + "/update.ini"), comets = FileBytes(example + "/comets.eld");
    ASSERT_FALSE(control.empty());
    ASSERT_FALSE(comets.empty());
    const std::string folder(AfxGetUserDataDir());
    const std::string mine = ElementRecordText('C', "1P", "Halley");
    for (const bool served : {true, false}) {
        SCOPED_TRACE(served ? "served" : "update file");
        LoopbackServer server;
        server.responses["/update.ini"] = LoopbackServer::Ok(control);
        server.responses["/comets.eld"] = LoopbackServer::Ok(comets);
        CRegistry::Write("Velelu", COrrEluDlg::kControlUrlValue, server.Url("/update.ini").c_str());
        CRegistry::Write("Velelu", "UpdateFile", (example + "/update.ini").c_str());
        CRegistry::Write("Velelu", "UpdateViaNet", 1);
        CRegistry::Write("Files", "CometElmFile", (folder + "/comets.eld").c_str());
        {  // a first update of this example
            CRegistry::SetDefaultSubKey(CRegistry::keyShared);
            CRegistry::Write("General", "VelcmtUpdate", "");
            CRegistry::SetDefaultSubKey(CRegistry::keyProduct);
        }
        std::ofstream(folder + "/comets.eld", std::ios::binary | std::ios::trunc) << mine;
        DialogChart chart;
        chart.file = folder + "/comets.eld";
        COrrEluDlg dialog(&chart, nullptr, nullptr);
        AfxTestWhenModal([&](CWnd*) {
            if (!served) AfxTestClick(&dialog, 30003);  // ﾌｧｲﾙ
            AfxTestClick(&dialog, 30006);               // scan
            CCheckListBox* list = static_cast<CCheckListBox*>(dialog.GetDlgItem(30009));
            ASSERT_EQ(list->GetCount(), 1);
            EXPECT_EQ(list->GetCheck(0), 1);
            AfxTestClick(&dialog, 30006);  // update
            EXPECT_STREQ(AfxTestText(&dialog, 30011).GetString(), "更新が完了しました");
            AfxTestClick(&dialog, 2);
        });
        dialog.DoModal();
        EXPECT_EQ(FileBytes(folder + "/comets.eld"), mine + comets);
    }
}

}  // namespace
