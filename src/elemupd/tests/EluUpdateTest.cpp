/*
 * Tests the data update against a loopback server: what it reads from a control file, which
 * targets it accepts, and what it installs or merges. The fixture builds an element folder in a
 * scratch folder and keeps the bytes of its files, so a refused run can be compared with the state
 * before it. A test states the control file with Control, puts the data into the server's
 * responses, and calls Run, which fetches the control file and then updates with its sections
 * ticked. The results are read back from the files, the message, the commands the chart received
 * and the recorded dates. The last tests call the control file's reader directly, without a
 * server.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include "CorVel.h"
#include "Cp932.h"
#include "EluDownload.h"
#include "ElementRecordText.h"
#include "EluUpdate.h"
#include "LoopbackServer.h"
#include "MsgBox.h"
#include "PrivateProfile.h"
#include "Registry.h"
#include "ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a deleted file shows up as a
// difference from its former bytes, not as an error of its own.
std::string Slurp(const fs::path& path)
{
    // Binary, because the tests compare CR LF, lone CR and NUL bytes exactly.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The result is 417 bytes long, 415 columns and CR LF; the SIZE values in the control files below
// count on that. The kind is 'C' for a comet and 'M' for a minor planet.
std::string Record(char kind, const std::string& id, const std::string& english)
{
    return ElementRecordText(kind, id, english);
}

TEST(EluUpdateRules, DatesTargetsAndEstimates)
{
    // Only the form with slashes is a date; another separator gives 0, which is earlier than any
    // real date.
    EXPECT_EQ(EluDate8("2024/03/15"), 20240315);
    EXPECT_EQ(EluDate8("2024-03-15"), 0);
    EXPECT_STREQ(EluUnescape("a\\nb\\\\c\\").GetString(), "a\nb\\c\\");
    // The second argument is in bits per second: 7000 bytes are 56000 bits, so each 7000 bytes
    // take one second. 599 s are 9.98 minutes and show as 10 without a decimal, 590 s are 9.83 and
    // show as 9.8, and 59 s stay in seconds.
    EXPECT_STREQ(EluEstimateTime(599 * 7000LL, 56000).GetString(), "10分");
    EXPECT_STREQ(EluEstimateTime(590 * 7000LL, 56000).GetString(), "9.8分");
    EXPECT_STREQ(EluEstimateTime(59 * 7000LL, 56000).GetString(), "59秒");
    // Characters with a meaning in a settings file, such as the colon, the equals sign, brackets
    // and the space, are percent-encoded in the value's name; the dot stays.
    EXPECT_STREQ(EluDateValueName("CORVEL2:a b=[x].dat").GetString(), "CORVEL2%3Aa%20b%3D%5Bx%5D.dat");

    const auto dir = MakeScratchFolder("elu");
    // The link has an accepted name and extension, so only the check of what already stands at the
    // target can refuse it.
    fs::create_symlink("/etc/passwd", dir / "link.dat");
    const std::string folder = dir.string();
    // The prefix before the colon picks no subfolder: both accepted prefixes lead to the same
    // element folder, and the second is taken in lower case too.
    EXPECT_EQ(EluTargetFile("CORVEL2:minorplanets.eld", folder), folder + "/minorplanets.eld");
    EXPECT_EQ(EluTargetFile("skydeck1:cities.txt", folder), folder + "/cities.txt");
    // An empty result is the refusal. The list covers paths that leave or descend from the folder,
    // program extensions, the link, and an unknown or empty prefix.
    for (const char* bad : {"CORVEL2:../x.eld", "CORVEL2:/etc/x.eld", "CORVEL2:sub/x.eld", "CORVEL2:x.exe",
                            "CORVEL2:link.dat", "OTHER:x.eld", ":x.eld", "CORVEL2:..", "CORVEL2:x.sh"})
        EXPECT_EQ(EluTargetFile(bad, folder), "") << bad;
}

// Stands in for the chart: it answers the questions about the element files in use and the number
// of comets, and keeps every command that is not a question.
class TargetChart : public CCorVel {
public:
    // The comet file and the minor-planet file that the chart reports as in use; SetUp points them
    // into the element folder.
    std::string file, minorFile;
    // Commands in the order they arrived. It is not cleared between runs of one test, so an empty
    // list means that no run so far has changed the chart.
    std::vector<std::string> sent;
    CString Doit(const char* command) override
    {
        const std::string c(command);
        if (CString(command).CompareNoCase("? solar.comet.file") == 0) return CString(file.c_str());
        if (CString(command).CompareNoCase("? solar.minorplanet.file") == 0) return CString(minorFile.c_str());
        // One comet is loaded, so a merge can address the first comet by number and has to add a
        // further one.
        if (c == "? solar.comet.count") return "1";
        if (c.rfind("?", 0) == 0) return CString();  // other questions change nothing
        sent.push_back(c);
        return CString();
    }
};

// A control file on the loopback server: its sections, their data and the element folder between two
// sentinel folders that no run may touch.
struct UpdateRun : ::testing::Test {
    fs::path root = MakeScratchFolder("elurun");
    fs::path elements = root / "elements";
    LoopbackServer server;
    TargetChart chart;
    // Path to bytes of each regular file as SetUp left it, the reference for ExpectNothingChanged.
    std::map<fs::path, std::string> before;

    void SetUp() override
    {
        fs::create_directories(elements);
        fs::create_directories(root / "outside");
        Put(root / "outside" / "sentinel.eld", "do not touch");
        Put(root / "sentinel.dat", "do not touch either");
        Put(elements / "comets.eld", Record('C', "1P", "Halley"));
        Put(elements / "minorplanets.eld", Record('M', "1", "Ceres"));
        Put(elements / "inuse.dat", Record('M', "4", "Vesta"));  // a minor-planet file of another name
        chart.file = (elements / "comets.eld").string();
        chart.minorFile = (elements / "inuse.dat").string();
        // The registered comet file is the one the chart has in use, so a merge goes ahead without
        // asking. Tests that want the question write an empty value here.
        CRegistry::Write("Files", "CometElmFile", chart.file.c_str());
        // The snapshot has to come last, after the files are written; a file put down later would
        // count as a change.
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) before[e.path()] = Slurp(e.path());
    }
    // The first argument continues the [GLOBAL] section with its SECTIONn lines, the second holds
    // the sections themselves. The comment carries a backslash and an n, not a line feed, so that
    // its unescaping is exercised.
    void Control(const std::string& sections, const std::string& body)
    {
        server.responses["/d/ctl.ini"] = LoopbackServer::Ok("[GLOBAL]\nKEY=SKYDECK10-DATA-UPDATE-1.0\nCOMMENT=hi\\nthere\n" +
                                                            sections + "\n" + body);
    }
    // Gives the error of the control file if that fails, otherwise the result of the update, so
    // one number covers both steps. The control object keeps its sections afterwards for checks of
    // their dates.
    UINT Run(EluControl& control, std::function<bool()> stop = {})
    {
        CString url = server.Url("/d/ctl.ini").c_str();
        // Emptied first, so that a test with several runs checks only the text of the latest one.
        message.Empty();
        if (UINT why = EluFetchControl(url, {}, control, &message)) return why;
        EluRunSettings run;
        run.elementFolder = elements.string();
        run.chart = &chart;
        run.controlUrl = url;
        run.stop = std::move(stop);
        // One tick per section, all set; the vector's length has to follow the number of sections
        // read.
        return EluRunUpdate(run, {}, control.sections, std::vector<bool>(control.sections.size(), true), {}, &message);
    }
    CString message;
    void ExpectNothingChanged()
    {
        // Comparing the bytes finds altered and deleted files; the count below finds added ones,
        // such as a temporary file left behind.
        for (const auto& [path, bytes] : before) EXPECT_EQ(Slurp(path), bytes) << path;
        size_t files = 0;
        for (const auto& e : fs::recursive_directory_iterator(root)) files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, before.size());
    }
};

TEST_F(UpdateRun, CopiesAndMergesIntoTheElementFolder)
{
    // SIZE counts the bytes as sent, not as stored: 416 is a record of 415 columns with a bare LF,
    // 834 are two records of 417, and 4 is the short binary body.
    Control("SECTION1=MINORPLANET\nSECTION2=COMET\nSECTION3=NOTES",
            "[MINORPLANET]\nNAME=mp\nFILE=CORVEL2:minorplanets.eld\nDATA=mp.eld\nSIZE=416\nDATE=2030/01/02\n"
            "[COMET]\nNAME=c\nFILE=ignored\nDATA=c.eld\nSIZE=834\nDATE=2030/01/03\n"
            "[NOTES]\nNAME=n\nFILE=SKYDECK1:notes.dat\nDATA=n.dat\nSIZE=4\nDATE=2030/01/04\n");
    std::string mp = Record('M', "1", "Ceres");
    // Six characters replace "Ceres" and the blank after it, so the columns behind the name keep
    // their places.
    mp.replace(20, 6, "Ceres2");
    server.responses["/d/mp.eld"] = LoopbackServer::Ok(mp.substr(0, 415) + "\n");  // LF only: stored with CR LF
    server.responses["/d/c.eld"] = LoopbackServer::Ok(Record('C', "1P", "Halley new") + Record('C', "2P", "Encke"));
    server.responses["/d/n.dat"] = LoopbackServer::Ok(std::string("a\0\rb", 4));  // other data: byte for byte
    EluControl control;
    ASSERT_EQ(Run(control), 0u);
    EXPECT_STREQ(control.comment.GetString(), "hi\nthere");
    EXPECT_EQ(Slurp(elements / "minorplanets.eld"), mp);
    EXPECT_EQ(Slurp(elements / "notes.dat"), std::string("a\0\rb", 4));
    // The merge replaces 1P in its place, because the file already holds that identification, and
    // appends 2P, which it lacks.
    const std::string comets = Slurp(elements / "comets.eld");
    EXPECT_EQ(comets, Record('C', "1P", "Halley new") + Record('C', "2P", "Encke"));
    // The chart is told the same as the file: comet 1 gets new data, and one comet is added.
    EXPECT_EQ(chart.sent, (std::vector<std::string>{"solar.comet.no1.DataUpdate = TRUE", "solar.comet.DataAdd = TRUE"}));
    // Another file in use than the registered one is merged only after the user confirms it.
    CRegistry::Write("Files", "CometElmFile", "");
    // Collects the questions, so that the test can check that there was exactly one and that it
    // names the file.
    std::vector<CString> asked;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
        asked.push_back(call.text);
        return IDCANCEL;
    });
    const std::string merged = Slurp(elements / "comets.eld");
    EXPECT_EQ(EluMergeComets(&chart, nullptr, (elements / "comets.eld").string(), nullptr, {}), kEluStopped);
    EXPECT_EQ(Slurp(elements / "comets.eld"), merged);
    // The responder is shared by the whole process; left in place it would answer later message
    // boxes and refer to this test's dead variables.
    AfxSetMessageBoxResponder({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].Find("comets.eld"), -1);
    struct stat st {};
    stat((elements / "notes.dat").c_str(), &st);
    // No execute bit for owner, group or others on a file that came from the server.
    EXPECT_EQ(st.st_mode & 0111, 0u);
    // The date is looked up by the section's name; the other members can stay empty. 2030/01/02
    // reads back as 20300102.
    CUpdateObject mpSection;
    mpSection.section = "MINORPLANET";
    EXPECT_EQ(EluRecordedDate(mpSection), 20300102);
}

TEST_F(UpdateRun, HostileServersChangeNothing)
{
    // A section with an accepted target. Its SIZE of 10 matters below: a body of 9 bytes with an
    // honest length falls short of it, and another declares 10 but sends 2001.
    const std::string good = "[A]\nNAME=a\nFILE=CORVEL2:minorplanets.eld\nDATA=a.eld\nSIZE=10\nDATE=2031/01/01\n";
    struct Case {
        const char* what;
        std::string sections, body;
        // Path on the server to the raw response; an empty map means that the case provides no
        // data.
        std::map<std::string, std::string> data;
    } cases[] = {
        {"parent folder", "SECTION1=A\nSECTION2=B", good + "[B]\nNAME=b\nFILE=CORVEL2:../sentinel.dat\nDATA=b.dat\nSIZE=1\nDATE=2031/01/01\n", {}},
        {"absolute path", "SECTION1=A\nSECTION2=B", good + "[B]\nNAME=b\nFILE=SKYDECK1:" + (root / "outside/sentinel.eld").string() + "\nDATA=b.eld\nSIZE=1\nDATE=2031/01/01\n", {}},
        {"program file", "SECTION1=B", "[B]\nNAME=b\nFILE=SKYDECK1:run.sh\nDATA=b.sh\nSIZE=1\nDATE=2031/01/01\n", {{"/d/b.sh", "#!/bin/sh\n"}}},
        {"truncated body", "SECTION1=A", good, {{"/d/a.eld", LoopbackServer::Ok("abc\n", 400)}}},
        {"length lie", "SECTION1=A", good, {{"/d/a.eld", LoopbackServer::Ok(std::string(2000, 'x') + "\n", 10)}}},
        {"redirect loop", "SECTION1=A", good, {{"/d/a.eld", "HTTP/1.0 302 Found\r\nLocation: " + server.Url("/d/a.eld") + "\r\n\r\n"}}},
        {"redirect away", "SECTION1=A", good, {{"/d/a.eld", "HTTP/1.0 302 Found\r\nLocation: file:///etc/passwd\r\n\r\n"}}},
        {"missing data", "SECTION1=A", good, {}},
        {"short of SIZE", "SECTION1=A", good, {{"/d/a.eld", LoopbackServer::Ok("123456789")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Control(c.sections, c.body);
        for (const auto& [path, response] : c.data) server.responses[path] = response;
        EluControl control;
        // Any error will do here, since the cases fail at different steps; what counts is that the
        // files are as before.
        EXPECT_NE(Run(control), 0u);
        ExpectNothingChanged();
        // The cases share the path of a.eld, so a response left behind would serve the case that
        // is meant to find no data.
        for (const auto& [path, response] : c.data) server.responses.erase(path);
    }
    // The link has an acceptable name and leads out of the element folder; writing through it
    // would change the sentinel.
    fs::create_symlink(root / "sentinel.dat", elements / "linked.dat");
    before[elements / "linked.dat"] = "";
    Control("SECTION1=LL", "[LL]\nNAME=l\nFILE=CORVEL2:linked.dat\nDATA=l.dat\nSIZE=5\nDATE=2031/01/01\n");
    // Exactly the 5 bytes that SIZE promises, so the body gives no reason to refuse and the target
    // has to.
    server.responses["/d/l.dat"] = LoopbackServer::Ok("evil\n");
    EluControl control;
    EXPECT_EQ(Run(control), 30194u);
    EXPECT_NE(message.Find("CORVEL2:linked.dat"), -1) << message.GetString();
    EXPECT_EQ(Slurp(root / "sentinel.dat"), "do not touch either");

    // Names of sections and keys ignore case, but the value of KEY has to match exactly: in lower
    // case the control file is refused.
    server.responses["/d/ctl.ini"] = LoopbackServer::Ok("[GLOBAL]\nKEY=skydeck10-data-update-1.0\n");
    EXPECT_EQ(Run(control), 30166u);
}

// What is not what the control file promised is neither installed nor merged, and its date is not
// recorded: a captive portal's page, a body of another size than SIZE, records that are cut or lack their
// numbers. The message names the file and the reason.
TEST_F(UpdateRun, DataThatIsNotWhatWasPromisedIsRefused)
{
    const std::string html = "<html><head><title>Sign in</title></head><body>Wi-Fi login</body></html>\n";
    // The record keeps its length and kind; only three columns are blanked, so the check of the
    // numbers has to find it.
    std::string noNumbers = Record('M', "1", "Ceres");
    noNumbers.replace(67, 3, "   ");  // no e
    // A valid record of 417 bytes. Cases build on it by adding a cut record, changing the kind or
    // promising 420 bytes.
    const std::string good = Record('M', "1", "Ceres new");
    struct Case {
        const char* what;
        const char* section;
        std::string body;
        long long size;  // SIZE, -1: the body's length, -2: no SIZE
        UINT message;
        // Text that the message must contain: the data's name, the number of the bad record, or
        // the promised size.
        const char* names;
        const char* file = "minorplanets.eld";  // FILE after "CORVEL2:"
        const char* data = "mp.eld";
    } cases[] = {
        {"portal page for minor planets", "MINORPLANET", html, -1, 30186, "mp.eld"},
        {"portal page for comets", "COMET", html, -1, 30186, "mp.eld"},
        {"portal page for another element file", "OTHER", html, -1, 30186, "mp.eld"},
        {"size mismatch", "MINORPLANET", good, 420, 30185, "420"},
        {"a record cut after a good one", "MINORPLANET", good + good.substr(0, 300), -1, 30186, "2番目のﾚｺｰﾄﾞが途中で切れている"},
        {"a record without e", "MINORPLANET", noNumbers, -1, 30186, "1番目のﾚｺｰﾄﾞの近日点通過時刻"},
        {"a record of no kind", "MINORPLANET", " " + good.substr(1), -1, 30186, "1番目のﾚｺｰﾄﾞは種別が不明"},
        // What goes into an element file is decided by the file, not by the names of the section or data.
        {"empty, without SIZE", "MINORPLANET", "", -2, 30186, "ﾃﾞｰﾀが空です"},
        {"empty, SIZE 0", "MINORPLANET", "", 0, 30186, "ﾃﾞｰﾀが空です"},
        {"empty under another name", "OTHER", "", -2, 30186, "empty.eld", "minorplanets.eld", "empty.eld"},
        {"portal page named portal", "S1", html, -1, 30186, "portal", "minorplanets.eld", "portal"},
        {"portal page for the file in use", "S1", html, -1, 30186, "portal", "inuse.dat", "portal"},
        {"only blank lines", "S1", "\r\n\r\n", -1, 30186, "彗星・小惑星のﾚｺｰﾄﾞがありません", "comets.eld", "c.txt"},
        {"empty other data", "S1", "", -2, 30197, "n.dat", "notes.dat", "n.dat"},
        // Records of the other kind than the file they would go into: by the section, by the chart's files
        // in use, by what the target holds.
        {"comets for the minor planets", "MINORPLANET", good + Record('C', "2P", "Encke"), -1, 30186,
         "2番目のﾚｺｰﾄﾞは彗星の軌道要素"},
        {"minor planets merged as comets", "COMET", Record('M', "2P", "Pallas"), -1, 30186,
         "1番目のﾚｺｰﾄﾞは小惑星の軌道要素"},
        {"minor planets for the comet file in use", "S1", good, -1, 30186, "小惑星の軌道要素", "comets.eld", "c.eld"},
        {"comets for the minor-planet file in use", "S1", Record('C', "2P", "Encke"), -1, 30186, "彗星の軌道要素",
         "inuse.dat", "c.eld"},
        {"comets for a file of minor planets", "S1", Record('C', "2P", "Encke"), -1, 30186, "彗星の軌道要素",
         "minorplanets.eld", "c.eld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Turns the case's number into the SIZE line: -2 writes none, -1 the true length, and
        // anything else is written as it is, such as 420 for a body of 417 bytes.
        const std::string size = c.size == -2 ? "" : "SIZE=" + std::to_string(c.size < 0 ? (long long)c.body.size() : c.size) + "\n";
        // Sizes that sum to 0 tick nothing: then a second section has one.
        const bool pad = c.size == -2 || c.size == 0;
        // The text of [PAD] is written each time, but it becomes a section only when SECTION2
        // lists it.
        Control(std::string("SECTION1=") + c.section + (pad ? "\nSECTION2=PAD" : ""),
                std::string("[") + c.section + "]\nNAME=n\nFILE=CORVEL2:" + c.file + "\nDATA=" + c.data + "\n" + size +
                    "DATE=2032/02/02\n[PAD]\nNAME=p\nFILE=CORVEL2:pad.txt\nDATA=pad.txt\nSIZE=4\nDATE=2032/02/02\n");
        // The second section's data is good, yet nothing may be installed: one refused section
        // holds back the whole run.
        server.responses["/d/pad.txt"] = LoopbackServer::Ok("pad\n");
        server.responses[std::string("/d/") + c.data] = LoopbackServer::Ok(c.body);
        EluControl control;
        EXPECT_EQ(Run(control), c.message);
        EXPECT_NE(message.Find(c.names), -1) << message.GetString();
        // The reason is told in the program's language: no Latin letters but the file's name.
        if (c.message == 30186) {
            // Takes the data's name out once before looking for Latin letters. The message has to
            // contain that name, or replace throws for a position outside the string.
            const std::string told = std::string(message.GetString()).replace(message.Find(c.data), std::strlen(c.data), "");
            EXPECT_EQ(told.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), std::string::npos) << told;
        }
        ExpectNothingChanged();
        // A refused file must not reach the chart either: no comet is updated or added.
        EXPECT_TRUE(chart.sent.empty());
        ASSERT_EQ(control.sections.size(), pad ? 2u : 1u);
        // Less than, not equal to 0: a date that an earlier test recorded for the same section may
        // still be there.
        EXPECT_LT(EluRecordedDate(control.sections[0]), 20320202);
        server.responses.erase(std::string("/d/") + c.data);
    }
}

// An update keeps the mode and owner of the files it replaces; a file it makes gets the user's umask.
TEST_F(UpdateRun, InstalledFilesKeepTheirModeAndOwner)
{
    const fs::path minor = elements / "minorplanets.eld";
    ASSERT_EQ(chmod(minor.c_str(), 0600), 0);
    // Only root may give a file to another owner, so other users check the mode alone. In this
    // test the name hides the fixture's folder of the same name.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(minor.c_str(), 4321, 4322), 0);
    }
    Control("SECTION1=MINORPLANET\nSECTION2=NOTES",
            "[MINORPLANET]\nNAME=mp\nFILE=CORVEL2:minorplanets.eld\nDATA=mp.eld\nSIZE=417\nDATE=2033/01/02\n"
            "[NOTES]\nNAME=n\nFILE=SKYDECK1:notes.dat\nDATA=n.dat\nSIZE=6\nDATE=2033/01/04\n");
    const std::string mp = Record('M', "1", "Ceres new");
    server.responses["/d/mp.eld"] = LoopbackServer::Ok(mp);
    server.responses["/d/n.dat"] = LoopbackServer::Ok("notes\n");
    // With 027 a new file asked for as 0666 becomes 0640, while the replaced file has to stay
    // 0600; the two results tell the two rules apart.
    const mode_t mask = umask(027);
    EluControl control;
    const UINT why = Run(control);
    // The mask belongs to the process, so it is restored before the first ASSERT, which could
    // leave the test early.
    umask(mask);
    ASSERT_EQ(why, 0u) << message.GetString();
    EXPECT_EQ(Slurp(minor), mp);
    struct stat st {};
    ASSERT_EQ(stat(minor.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(std::make_pair(st.st_uid, st.st_gid), std::make_pair(uid_t(4321), gid_t(4322)));
    }
    ASSERT_EQ(stat((elements / "notes.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Cancel on the question which comet file to change, after the minor planets were installed in the same
// run: the message says what was installed and what was not, and only the installed section is dated.
TEST_F(UpdateRun, ACancelAfterAnInstallSaysWhatWasInstalled)
{
    // The order is the point: the minor planets are installed first, the comets raise the
    // question, and the notes come after the cancel.
    Control("SECTION1=MINORPLANET\nSECTION2=COMET\nSECTION3=NOTES",
            "[MINORPLANET]\nNAME=小惑星\nFILE=CORVEL2:minorplanets.eld\nDATA=mp.eld\nSIZE=417\nDATE=2034/01/02\n"
            "[COMET]\nNAME=彗星\nFILE=ignored\nDATA=c.eld\nSIZE=417\nDATE=2034/01/03\n"
            "[NOTES]\nNAME=ﾒﾓ\nFILE=SKYDECK1:notes.dat\nDATA=n.dat\nSIZE=6\nDATE=2034/01/04\n");
    const std::string mp = Record('M', "1", "Ceres again");
    server.responses["/d/mp.eld"] = LoopbackServer::Ok(mp);
    server.responses["/d/c.eld"] = LoopbackServer::Ok(Record('C', "2P", "Encke"));
    server.responses["/d/n.dat"] = LoopbackServer::Ok("notes\n");
    CRegistry::Write("Files", "CometElmFile", "");  // another file than the registered one: the user is asked
    int asked = 0;
    // Counts the question and answers Cancel; the comma expression yields the second value.
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall&) { return ++asked, IDCANCEL; });
    EluControl control;
    EXPECT_EQ(Run(control), kEluStoppedPartway);
    AfxSetMessageBoxResponder({});
    EXPECT_EQ(asked, 1);
    // The sections are called by their NAME, and the one never reached is listed with the
    // cancelled one as not updated.
    EXPECT_STREQ(message.GetString(), "更新を中止しました。「小惑星」は更新しましたが、「彗星」、「ﾒﾓ」は更新していません。");
    EXPECT_EQ(Slurp(elements / "minorplanets.eld"), mp);
    EXPECT_EQ(Slurp(elements / "comets.eld"), before[elements / "comets.eld"]);
    EXPECT_FALSE(fs::exists(elements / "notes.dat"));
    ASSERT_EQ(control.sections.size(), 3u);
    EXPECT_EQ(EluRecordedDate(control.sections[0]), 20340102);
    // The cancelled section and the one after it must not be dated, or a later scan would no
    // longer list them as newer.
    EXPECT_LT(EluRecordedDate(control.sections[1]), 20340103);
    EXPECT_LT(EluRecordedDate(control.sections[2]), 20340104);
    // Cancelled before anything was installed, nothing has changed and the message says so.
    Control("SECTION1=COMET", "[COMET]\nNAME=彗星\nFILE=ignored\nDATA=c.eld\nSIZE=417\nDATE=2034/01/03\n");
    // The registered file is still empty, so the merge asks again, and c.eld is still served from
    // the first run.
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall&) { return IDCANCEL; });
    // The plain stop code, unlike the partway code above, means that no section was in place yet.
    EXPECT_EQ(Run(control), kEluStopped);
    AfxSetMessageBoxResponder({});
    EXPECT_STREQ(message.GetString(), "更新を中止しました。ﾌｧｲﾙは変更していません。");
}

// The dialog's stop pressed while the sections are being installed: what is in place stays and is named,
// nothing after it is installed, and only the installed section is dated.
TEST_F(UpdateRun, AStopBetweenInstallsSaysWhatWasInstalled)
{
    // Neither section raises a question, so only the stop function can end this run.
    Control("SECTION1=MINORPLANET\nSECTION2=NOTES",
            "[MINORPLANET]\nNAME=小惑星\nFILE=CORVEL2:minorplanets.eld\nDATA=mp.eld\nSIZE=417\nDATE=2035/01/02\n"
            "[NOTES]\nNAME=ﾒﾓ\nFILE=SKYDECK1:notes.dat\nDATA=n.dat\nSIZE=6\nDATE=2035/01/04\n");
    // The name has to differ from the record SetUp wrote: the stop function compares the file with
    // these bytes and would otherwise stop before the first install.
    const std::string mp = Record('M', "1", "Ceres stop");
    server.responses["/d/mp.eld"] = LoopbackServer::Ok(mp);
    server.responses["/d/n.dat"] = LoopbackServer::Ok("notes\n");
    EluControl control;
    // the user stops as soon as the minor planets are in place
    EXPECT_EQ(Run(control, [&] { return Slurp(elements / "minorplanets.eld") == mp; }), kEluStoppedPartway);
    EXPECT_STREQ(message.GetString(), "更新を中止しました。「小惑星」は更新しましたが、「ﾒﾓ」は更新していません。");
    EXPECT_FALSE(fs::exists(elements / "notes.dat"));
    ASSERT_EQ(control.sections.size(), 2u);
    // The stop comes right after the file is in place, and its date must still be recorded, so
    // that file and date agree.
    EXPECT_EQ(EluRecordedDate(control.sections[0]), 20350102);
    EXPECT_LT(EluRecordedDate(control.sections[1]), 20350104);
}

// The control file is read once however many sections it has.
TEST(EluControlFile, ManySectionsAreReadInOnePass)
{
    const auto dir = MakeScratchFolder("eluctl");
    // Starts with the UTF-8 byte order mark, and writes the key in lower case with blanks around
    // the equals sign and quotes around the value; none of this may hinder the reader.
    std::string text = "\xEF\xBB\xBF[Global]\nkey = \"SKYDECK10-DATA-UPDATE-1.0\"\n";
    const int count = 5000;
    // The list says S1, S2 and so on while the headings below say s1, s2, so each lookup has to
    // ignore case.
    for (int n = 1; n <= count; ++n) text += "SECTION" + std::to_string(n) + "=S" + std::to_string(n) + "\n";
    // When a section name occurs twice, the first one counts; the second COMMENT must not replace
    // "first".
    text += "COMMENT=first\n[global]\nCOMMENT=second section of the name: ignored\n";
    for (int n = 1; n <= count; ++n)
        text += "[s" + std::to_string(n) + "]\r\nname=Object " + std::to_string(n) + "\r\nFILE=CORVEL2:f" +
                std::to_string(n) + ".eld\r\nDATA=d.eld\r\nSIZE=" + std::to_string(n) + "\r\nSIZE=7\r\nDATE=2030/01/01\r\n";
    Put(dir / "ctl.ini", text);
    EluControl control;
    ASSERT_EQ(ReadEluControlFile((dir / "ctl.ini").string(), control), 0u);
    ASSERT_EQ(control.sections.size(), size_t(count));
    EXPECT_STREQ(control.comment.GetString(), "first");
    // The last section is checked because it lies furthest from the start, so the ones before it
    // must have been passed correctly.
    const CUpdateObject& last = control.sections.back();
    // The name keeps the spelling of the SECTION line, not that of the heading, which is s5000.
    EXPECT_STREQ(last.section.GetString(), "S5000");
    EXPECT_STREQ(last.name.GetString(), "Object 5000");
    EXPECT_STREQ(last.file.GetString(), "CORVEL2:f5000.eld");
    // SIZE appears twice in each section, first the number and then 7; the first one holds.
    EXPECT_EQ(last.size, 5000);
    EXPECT_STREQ(last.date.GetString(), "2030/01/01");
}

// The control file is read by the rules of the settings files: whatever its encoding, letter case or
// length of values, the update reads what GetPrivateProfileString reads from it.
TEST(EluControlFile, IsReadAsTheSettingsFilesAre)
{
    const auto dir = MakeScratchFolder("eluini");
    // The section's name is in full-width letters, and the UTF-16 case heads it with the small
    // full-width letter, so case has to be ignored beyond ASCII.
    const std::string head = "[GLOBAL]\r\nKEY=SKYDECK10-DATA-UPDATE-1.0\r\nSECTION1=Ｓ１\r\n";
    // The same text held as UTF-16 units; the case below writes them out as bytes, two per unit,
    // behind the FF FE mark.
    const QString wide = QString::fromUtf8(head + "COMMENT=ﾃﾞｰﾀ\r\n[ｓ１]\r\nNAME=ワイド\r\n");
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-16 with its mark", std::string("\xFF\xFE", 2) + std::string(reinterpret_cast<const char*>(wide.utf16()), size_t(wide.size()) * 2)},
        {"code page 932", AfxToCp932(CString(head + "COMMENT=ｺﾒﾝﾄ\r\n[Ｓ１]\r\nNAME=小惑星\r\n"))},
        {"a byte sequence only the lenient check takes", head + "COMMENT=a\xED\xA0\x80z\r\n[Ｓ１]\r\nNAME=n\r\n"},
        {"names in other cases", "[gLoBaL]\nkey = 'SKYDECK10-DATA-UPDATE-1.0'\nSection1=Straße\n[STRASSE]\nName=no\n[straße]\nname=yes\n"},
        {"a value longer than a buffer", head + "COMMENT=" + std::string(8190, 'x') + "字\r\n[Ｓ１]\r\nNAME=n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir / "ctl.ini").string();
        Put(path, c.bytes);
        EluControl control;
        ASSERT_EQ(ReadEluControlFile(path, control), 0u);
        ASSERT_EQ(control.sections.size(), 1u);
        // GetPrivateProfileString fills at most 8191 bytes and the ending zero. The long comment
        // has 8190 letters and a character of three bytes, 8193 in all, so the update must cut it
        // just as that function does.
        char buffer[8192];
        GetPrivateProfileString("GLOBAL", "COMMENT", "", buffer, sizeof buffer, path.c_str());
        EXPECT_STREQ(control.comment.GetString(), buffer);
        // Looks the section up by the name the update read, so both readers start from the same
        // spelling.
        const CString section = control.sections[0].section;
        GetPrivateProfileString(section, "NAME", "", buffer, sizeof buffer, path.c_str());
        EXPECT_STREQ(control.sections[0].name.GetString(), buffer);
        // Guards against two empty strings agreeing, which would happen if neither reader found
        // the section.
        EXPECT_FALSE(control.sections[0].name.IsEmpty());
    }
}

}  // namespace
