/*
 * Runs the settings store through its public calls and checks both the values it returns and the
 * files it leaves on disk. The fixture selects the product key and deletes the whole settings
 * folder before a test, so a test starts with no stored values and two runs must not share that
 * folder at the same time. Many tests write through CRegistry and read back through it. Others
 * plant a file by hand, hand a copy to a separate QSettings object or search the raw bytes, so
 * that a mistake made alike in reading and writing still shows. Placement tests use a plain record
 * of a window, and a real CWnd where being visible or hidden matters.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <string>
#include <cstring>
#include <thread>
#include <vector>

#include "Font.h"
#include "FwPaths.h"
#include "Registry.h"
#include "UserLocales.h"
#include "Wnd.h"

namespace {

QString Q(const CString& s) { return QString::fromUtf8(s.GetString()); }

// The framework's window and font records fit the placement and font forms.
static_assert(RegPlacementWindow<CWnd>);
static_assert(RegFontRecord<LOGFONT>);

// A window that keeps its placement, as the framework's CWnd does.
struct FakeWindow {
    // Has neither IsWindowVisible nor HasBeenShown, so the "if constexpr" checks in CRegistry's
    // window templates drop out for this type: a write is never refused for an unshown window, and
    // a read leaves showCmd as the test set it.
    WINDOWPLACEMENT wp;
    // Counts placements set, so a test can tell that a failed read did not touch the window at
    // all.
    int sets = 0;
    void GetWindowPlacement(WINDOWPLACEMENT* p) const { *p = wp; }
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* p)
    {
        wp = *p;
        ++sets;
        return TRUE;
    }
};

QString ProductFile() { return Q(CRegistry::GetKeyFilePath(CRegistry::keyProduct)); }

// A file that is missing or cannot be opened gives an empty array, the same as an empty file, so
// callers look for expected content rather than relying on the result being empty.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the folder first, because SetUp has removed it. A failed ASSERT here leaves only this
// helper, not the calling test. The file is closed on return, so the bytes are on disk before the
// next read.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class RegistryTest : public ::testing::Test {
protected:
    // The store's in-memory copy of a file can outlive a test. The clean start therefore also
    // depends on the store noticing that the file has gone from disk.
    void SetUp() override
    {
        CRegistry::SetDefaultSubKey(1);
        QDir(Q(AfxGetConfigDir())).removeRecursively();
    }
    // A test that stops at a failed ASSERT while the shared key is selected would otherwise leave
    // this thread on the wrong key.
    void TearDown() override { CRegistry::SetDefaultSubKey(1); }
};

TEST_F(RegistryTest, KeysLiveInOneFileEach)
{
    const QString dir = Q(AfxGetConfigDir());
    // Only the end is compared, since the leading part of the path depends on the machine and the
    // user.
    EXPECT_TRUE(dir.endsWith("/Kestrone"));
    EXPECT_EQ(ProductFile(), dir + "/Orbivane/1.0.ini");
    EXPECT_EQ(Q(CRegistry::GetKeyFilePath(CRegistry::keyShared)), dir + "/General.ini");
    EXPECT_EQ(Q(CRegistry::GetKeyFilePath(CRegistry::keyPlanetarium)), dir + "/Orrivo/6.0.ini");
}

TEST_F(RegistryTest, EveryTypeRoundTrips)
{
    ASSERT_NE(CRegistry::Write("General", "AutoLevelOnOpen", 0, CRegistry::flag), 0);
    // The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit an
    // int, and the minus sign would be applied only after that literal.
    ASSERT_NE(CRegistry::Write("Telescope", "GetPositionInterval", -2147483647 - 1), 0);
    // Values with no short exact binary form and with very large and very small exponents; 17
    // significant digits are enough to bring any double back exactly.
    const double doubles[] = {0.1, -1e-300, 123456789.123456789, 6.02214076e23};
    for (size_t i = 0; i < std::size(doubles); ++i)
        ASSERT_NE(CRegistry::Write("Doubles", ("D" + std::to_string(i)).c_str(), doubles[i]), 0);
    // Each text strains the INI form in its own way: nothing at all, non-ASCII characters, commas
    // that QSettings would split into a list, a leading @ that it uses for typed values, quotes
    // with a semicolon and an equals sign, and a line break.
    const char* texts[] = {"", "ｶﾒﾗ 撮像用", "a,b,c", "@Variant(x)", "\"quoted\" ; semi = eq", "line1\nline2"};
    for (size_t i = 0; i < std::size(texts); ++i)
        ASSERT_NE(CRegistry::Write("Texts", ("T" + std::to_string(i)).c_str(), texts[i]), 0);
    ASSERT_NE(CRegistry::Write("BarCorVel", "Position", CRect(-10, 20, 300, 400)), 0);
    ASSERT_NE(CRegistry::Write("Dlg", "Size", CSize(640, -1)), 0);
    ASSERT_NE(CRegistry::Write("PixelInfo", "OverCountColor", RGB(255, 0, 0)), 0);
    ASSERT_NE(CRegistry::Write("PixelInfo", "White", RGB(255, 255, 255)), 0);

    int flagValue = -1;
    EXPECT_EQ(CRegistry::Read("General", "AutoLevelOnOpen", 1, &flagValue, 0), 1);
    EXPECT_EQ(flagValue, 0);
    EXPECT_EQ(CRegistry::Read("Telescope", "GetPositionInterval", 500), -2147483647 - 1);
    for (size_t i = 0; i < std::size(doubles); ++i) {
        double d = 0;
        EXPECT_EQ(CRegistry::Read("Doubles", ("D" + std::to_string(i)).c_str(), 7.0, &d), 1);
        EXPECT_EQ(d, doubles[i]) << "exact after the round trip";
    }
    for (size_t i = 0; i < std::size(texts); ++i) {
        CString s;
        // The default "-" differs from all stored texts, so the stored empty text is told apart
        // from a missing value.
        EXPECT_EQ(CRegistry::Read("Texts", ("T" + std::to_string(i)).c_str(), "-", &s), 1);
        EXPECT_EQ(s, texts[i]);
    }
    EXPECT_EQ(CRegistry::Read("BarCorVel", "Position", CRect(10, 10, 300, 400)), CRect(-10, 20, 300, 400));
    CSize size;
    EXPECT_EQ(CRegistry::Read("Dlg", "Size", CSize(1, 1), &size), 1);
    EXPECT_EQ(size, CSize(640, -1));
    COLORREF c = 0;
    EXPECT_EQ(CRegistry::Read("PixelInfo", "OverCountColor", RGB(0, 0, 0), &c), 1);
    // RGB puts red in the low byte, so RGB(255, 0, 0) is 0x0000FF and not 0xFF0000.
    EXPECT_EQ(c, 0x0000FFu);
    EXPECT_EQ(CRegistry::Read("PixelInfo", "White", RGB(0, 0, 0), &c), 1);
    EXPECT_EQ(c, 0xFFFFFFu);
}

TEST_F(RegistryTest, MissingOrUnparsableValuesGiveTheDefault)
{
    // The unparsable values are planted through the text form, because the typed writes produce
    // only well-formed ones.
    ASSERT_NE(CRegistry::Write("Bad", "Int", "twelve"), 0);
    ASSERT_NE(CRegistry::Write("Bad", "Rect", "1,2,3"), 0);
    ASSERT_NE(CRegistry::Write("Bad", "Big", "99999999999"), 0);

    int i = 0;
    EXPECT_EQ(CRegistry::Read("Bad", "Int", 5, &i, 1), 0);
    EXPECT_EQ(i, 5);
    // 99999999999 is above the int limit of 2147483647, so the read must give the default instead
    // of a wrapped or clipped number.
    EXPECT_EQ(CRegistry::Read("Bad", "Big", 6), 6);
    EXPECT_EQ(CRegistry::Read("Nowhere", "Nothing", 7), 7);
    double d = 0;
    EXPECT_EQ(CRegistry::Read("Bad", "Int", 1.5, &d), 0);
    EXPECT_EQ(d, 1.5);
    CString s;
    EXPECT_EQ(CRegistry::Read("General", "URL", "-", &s), 0);
    EXPECT_EQ(s, "-");
    EXPECT_EQ(CRegistry::Read("Bad", "Rect", CRect(10, 10, 300, 400)), CRect(10, 10, 300, 400));
    // The placement form takes no default, so the record is filled beforehand to show that a
    // failed read leaves it alone.
    WINDOWPLACEMENT wp;
    wp.rcNormalPosition = RECT{1, 2, 3, 4};
    EXPECT_EQ(CRegistry::Read("Bad", "Rect", &wp), 0);
    EXPECT_EQ(wp.rcNormalPosition.right, 3) << "left untouched";
}

// The last argument picks the direction: FALSE reads into the variable and puts the default there
// when nothing is stored, TRUE writes the variable.
TEST_F(RegistryTest, UpdateRegReadsOrWrites)
{
    int scope = 0;
    EXPECT_EQ(CRegistry::UpdateReg("PixelInfo", "Scope", 1, scope, CRegistry::integer, FALSE), 0);
    EXPECT_EQ(scope, 1);
    scope = 9;
    EXPECT_NE(CRegistry::UpdateReg("PixelInfo", "Scope", 1, scope, CRegistry::integer, TRUE), 0);
    // Cleared so that the 9 expected below can come only from the store, not from the variable's
    // earlier content.
    scope = 0;
    EXPECT_EQ(CRegistry::UpdateReg("PixelInfo", "Scope", 1, scope, CRegistry::integer, FALSE), 1);
    EXPECT_EQ(scope, 9);

    CString text = "abc";
    EXPECT_NE(CRegistry::UpdateReg("S", "Text", CString("def"), text, TRUE), 0);
    text.Empty();
    CRegistry::UpdateReg("S", "Text", CString("def"), text, FALSE);
    EXPECT_EQ(text, "abc");

    COLORREF grid = 0;
    CRegistry::UpdateReg("DlgCcdFocus", "GridLineColor", RGB(255, 0, 0), grid, FALSE);
    EXPECT_EQ(grid, RGB(255, 0, 0));
    double over = 0;
    CRegistry::UpdateReg("PixelInfo", "OverCount", 65535.0, over, FALSE);
    EXPECT_EQ(over, 65535.0);
}

TEST_F(RegistryTest, DwordReadReportsPresenceAndCreatesNothing)
{
    DWORD lpt = 77;
    EXPECT_EQ(CRegistry::UpdateRegDWORD("Camera", "LPT1", 0, lpt, FALSE), 0);
    EXPECT_EQ(lpt, 0u);
    // SetUp removed the file and nothing has been written yet, so its presence here could only
    // come from the read above.
    EXPECT_FALSE(QFileInfo::exists(ProductFile())) << "a read must not create the value or the file";

    lpt = 0x378;
    ASSERT_NE(CRegistry::UpdateRegDWORD("Camera", "LPT1", 0, lpt, TRUE), 0);
    lpt = 0;
    EXPECT_EQ(CRegistry::UpdateRegDWORD("Camera", "LPT1", 0, lpt, FALSE), 1);
    EXPECT_EQ(lpt, 0x378u);
    DWORD other = 5;
    EXPECT_EQ(CRegistry::UpdateRegDWORD("Camera", "LPT2", 0, other, FALSE), 0);
    EXPECT_FALSE(FileBytes(ProductFile()).contains("LPT2"));
}

TEST_F(RegistryTest, NamesAreFoundWithoutRegardToCase)
{
    ASSERT_NE(CRegistry::Write("NightVision\\Red", "WindowText", RGB(1, 2, 3)), 0);
    COLORREF c = 0;
    EXPECT_EQ(CRegistry::Read("nightvision\\RED", "windowtext", RGB(0, 0, 0), &c), 1);
    EXPECT_EQ(c, RGB(1, 2, 3));

    // A write in another spelling replaces the stored value instead of adding a second one.
    ASSERT_NE(CRegistry::Write("NIGHTVISION\\red", "WINDOWTEXT", RGB(4, 5, 6)), 0);
    EXPECT_EQ(CRegistry::Read("NightVision\\Red", "WindowText", RGB(0, 0, 0), &c), 1);
    EXPECT_EQ(c, RGB(4, 5, 6));
    const QByteArray file = FileBytes(ProductFile());
    // The lower-cased file is searched, so a second entry would be counted in whatever spelling it
    // was added.
    EXPECT_EQ(file.toLower().count("windowtext"), 1) << file.constData();
    // QSettings uses only the first group as the INI heading and puts the deeper ones into the
    // value's name, so Red is not part of the bracketed text.
    EXPECT_TRUE(file.contains("[NightVision]")) << "the stored spelling is kept";
}

TEST_F(RegistryTest, SettingsSurviveARestart)
{
    ASSERT_NE(CRegistry::Write("Photometry\\Target", "StarR", 5), 0);
    ASSERT_NE(CRegistry::Write("General", "URL", "http://example.org/a,b"), 0);
    ASSERT_NE(CRegistry::Write("General", "Ratio", 0.7), 0);

    // Another process sees only the file: read a copy of it with a settings object of its own.
    const QString copy = QFileInfo(ProductFile()).path() + "/copy.ini";
    // QSettings objects on the same path share their data within a process; the copy's different
    // name forces a real parse of the bytes.
    ASSERT_TRUE(QFile::copy(ProductFile(), copy));
    QSettings fresh(copy, QSettings::IniFormat);
    EXPECT_EQ(fresh.status(), QSettings::NoError);
    EXPECT_EQ(fresh.value("Photometry/Target/StarR").toString(), "5");
    // QSettings takes an unquoted comma as a list separator, and a list does not convert to a
    // single text. The full address coming back shows that the value was stored as one text.
    EXPECT_EQ(fresh.value("General/URL").toString(), "http://example.org/a,b");
    // The double nearest to 0.7, written with 17 significant digits, is 0.69999999999999996.
    EXPECT_EQ(fresh.value("General/Ratio").toString(), "0.69999999999999996");

    // A file written by hand (or by an older run) is read as it stands, lists without quotes included.
    WriteBytes(ProductFile(),
               "[BarCorVel]\nPosition=10, 20, 300, 400\nFloating=0\n[Dialog%20Date]\nPosition=5,6,70,80,0,0\n");
    // Without quotes QSettings sees a list of four items, so the store has to join them again and
    // accept the blanks after the commas.
    EXPECT_EQ(CRegistry::Read("BarCorVel", "Position", CRect()), CRect(10, 20, 300, 400));
    EXPECT_EQ(CRegistry::Read("BarCorVel", "Floating", 1), 0);
    CString text;
    // The heading in the file spells the blank as %20, the INI escape, while callers use the plain
    // section name.
    CRegistry::Read("Dialog Date", "Position", "", &text);
    EXPECT_EQ(text, "5,6,70,80,0,0");
}

TEST_F(RegistryTest, DamagedFileGivesDefaultsAndIsReplacedByTheNextWrite)
{
    // The length is given because the data holds zero bytes, at which a constructor without a
    // length would stop.
    QByteArray junk("[Unterminated\n\x01\x02\xff\xfe=\x00\x00garbage\n=novalue\n[[[\n", 40);
    // 0xC3 begins a two-byte UTF-8 character, so a run of it is not valid UTF-8 anywhere.
    junk += QByteArray(3000, '\xC3');
    WriteBytes(ProductFile(), junk);

    EXPECT_EQ(CRegistry::Read("General", "AutoLevelOnOpen", 1), 1);
    ASSERT_NE(CRegistry::Write("General", "AutoLevelOnOpen", 0, CRegistry::flag), 0);
    EXPECT_EQ(CRegistry::Read("General", "AutoLevelOnOpen", 1), 0);

    const QString copy = QFileInfo(ProductFile()).path() + "/after.ini";
    // A separate parser reads the copy, which shows that the write left a well-formed file and not
    // just a good copy in memory.
    ASSERT_TRUE(QFile::copy(ProductFile(), copy));
    QSettings fresh(copy, QSettings::IniFormat);
    EXPECT_EQ(fresh.value("General/AutoLevelOnOpen").toString(), "0");
}

TEST_F(RegistryTest, UnreadableFileGivesDefaultsAndAFailedWrite)
{
    // A folder at this path cannot be opened as a file whatever rights the process has, so the
    // test does not depend on permission bits.
    ASSERT_TRUE(QDir().mkpath(ProductFile()));  // a folder where the file should be
    EXPECT_EQ(CRegistry::Read("General", "ColorScheme", 0), 0);
    EXPECT_EQ(CRegistry::Write("General", "ColorScheme", 1), 0) << "the failure is reported";

    // Once the file can be written again, writes reach it.
    ASSERT_TRUE(QDir(ProductFile()).removeRecursively());
    ASSERT_NE(CRegistry::Write("General", "Other", 2), 0);
    const QByteArray onDisk = FileBytes(ProductFile());
    EXPECT_TRUE(onDisk.contains("Other=2")) << onDisk.constData();
    EXPECT_EQ(CRegistry::Read("General", "Other", 0), 2);
}

TEST_F(RegistryTest, SharedKeyIsSelectedPerThread)
{
    ASSERT_NE(CRegistry::Write("General", "Where", "product"), 0);
    CRegistry::SetDefaultSubKey(0);
    ASSERT_NE(CRegistry::Write("General", "VelcmtUpdate", "20240131"), 0);
    CString seenByWorker;
    // The new thread has made no choice of key and so reads the product key, although this thread
    // has selected the shared one. Joining at once makes seenByWorker safe to read afterwards.
    std::thread([&] { CRegistry::Read("General", "Where", "", &seenByWorker); }).join();
    CString here;
    // "Where" was stored under the product key only, so with the shared key selected the same
    // section and name give the default.
    EXPECT_EQ(CRegistry::Read("General", "Where", "none", &here), 0);
    CRegistry::SetDefaultSubKey(1);

    EXPECT_EQ(seenByWorker, "product");
    EXPECT_EQ(here, "none");
    EXPECT_EQ(CRegistry::Read("General", "VelcmtUpdate", "", &here), 0);
    EXPECT_TRUE(FileBytes(Q(CRegistry::GetKeyFilePath(CRegistry::keyShared))).contains("20240131"));
}

TEST_F(RegistryTest, DeleteSectionRemovesOnlyThatSectionOfThatKey)
{
    ASSERT_NE(CRegistry::Write("General\\ADF", "ADF1", "/a.adf,Name"), 0);
    ASSERT_NE(CRegistry::Write("General\\ADF\\Sub", "X", 1), 0);
    ASSERT_NE(CRegistry::Write("General", "Keep", 2), 0);
    // This name begins with the text of the deleted section but is a group of its own. A delete
    // that compared plain prefixes would remove it too.
    ASSERT_NE(CRegistry::Write("General\\ADFX", "Keep", 3), 0);

    // The planetarium key holds nothing here, yet the result is nonzero: it says that nothing of
    // the section is left, not that something was removed.
    EXPECT_NE(CRegistry::DeleteSection(CRegistry::keyPlanetarium, "General\\ADF"), 0);
    EXPECT_EQ(CRegistry::Read("General\\ADF\\Sub", "X", 0), 1) << "another key is untouched";

    EXPECT_NE(CRegistry::DeleteSection(CRegistry::keyProduct, "general\\adf"), 0);
    CString s;
    EXPECT_EQ(CRegistry::Read("General\\ADF", "ADF1", "", &s), 0);
    EXPECT_EQ(CRegistry::Read("General\\ADF\\Sub", "X", 0), 0);
    EXPECT_EQ(CRegistry::Read("General", "Keep", 0), 2);
    EXPECT_EQ(CRegistry::Read("General\\ADFX", "Keep", 0), 3);

    EXPECT_EQ(CRegistry::DeleteSection(CRegistry::keyProduct, ""), 0) << "never the whole file";
    // A lone separator names no group either, so it is refused in the same way as the empty name.
    EXPECT_EQ(CRegistry::DeleteSection(CRegistry::keyProduct, "\\"), 0);
    EXPECT_EQ(CRegistry::Read("General", "Keep", 0), 2);
}

// Bytes this process has read from files so far (Linux's count of the read calls).
long long BytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = io.readAll();
    const qsizetype at = text.indexOf("rchar:");
    // The 6 is the length of "rchar:", and the number runs from there to the line end. For "rchar:
    // 1234" at offset 0 the line break is at 11, so 11 - 0 - 6 = 5 characters are taken and
    // trimmed to "1234". A missing entry gives -1, which the caller rejects.
    return at < 0 ? -1 : text.mid(at + 6, text.indexOf('\n', at) - at - 6).trimmed().toLongLong();
}

TEST_F(RegistryTest, TheFileIsReadOnceAndAgainOnlyWhenItChanges)
{
    QByteArray big = "[IO]\nLevel=1\n[Big]\n";
    // Makes the file about 1.5 MB, so that one more parse would stand out clearly in the count of
    // bytes read.
    for (int i = 0; i < 40000; ++i) big += "value" + QByteArray::number(i) + "=some stored text of a value\n";
    WriteBytes(ProductFile(), big);
    // This first read loads the file; the count starts only after it.
    ASSERT_EQ(CRegistry::Read("IO", "Level", 0), 1);

    const long long before = BytesReadSoFar();
    ASSERT_GE(before, 0);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(CRegistry::Read("io", "level", 0), 1);
        EXPECT_EQ(CRegistry::Read("IO", "Missing", 7), 7);
    }
    // The 200 lookups together must read less than the file's size once. The limit is not zero
    // because reading the counter itself, and other small reads in the process, are counted too.
    EXPECT_LT(BytesReadSoFar() - before, big.size()) << "reads parse the file again";

    // Our own write and a change made by another hand are both seen.
    ASSERT_NE(CRegistry::Write("IO", "Level", 2), 0);
    EXPECT_EQ(CRegistry::Read("IO", "Level", 0), 2);
    // The new content is far shorter, so the change shows in the file's size even where its time
    // stamp is too coarse to differ.
    WriteBytes(ProductFile(), "[IO]\nLevel=33\n");
    EXPECT_EQ(CRegistry::Read("IO", "Level", 0), 33);
    EXPECT_EQ(CRegistry::Read("Big", "value5", 0), 0);
}

TEST_F(RegistryTest, ValueNamesAreTheSectionsOwn)
{
    ASSERT_NE(CRegistry::Write("Location", "item000", "a"), 0);
    ASSERT_NE(CRegistry::Write("Location", "Count", 1), 0);
    ASSERT_NE(CRegistry::Write("Location\\Sub", "item001", "b"), 0);
    std::vector<CString> names = CRegistry::GetValueNames("location");
    // Sorted so that the test does not depend on the order of the returned names. strcmp compares
    // bytes, which puts the capital in "Count" before "item000".
    std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return std::strcmp(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<CString>{"Count", "item000"}));
    EXPECT_TRUE(CRegistry::GetValueNames("Nowhere").empty());
}

TEST_F(RegistryTest, PlacementRoundTripsInTheTextForm)
{
    WINDOWPLACEMENT wp;
    wp.showCmd = 3;
    // Reading a placement keeps it on the screen, so getting these numbers back unchanged needs an
    // available area that contains them.
    wp.rcNormalPosition = RECT{100, 50, 420, 290};
    ASSERT_NE(CRegistry::Write("DlgPhotometry", "Position", wp), 0);
    CString text;
    CRegistry::Read("DlgPhotometry", "Position", "", &text);
    // The stored form holds sizes, not edges: 420 - 100 = 320 and 290 - 50 = 240. showCmd 3
    // becomes the flags 1,0.
    EXPECT_EQ(text, "100,50,320,240,1,0");
    int x = 0, y = 0;
    EXPECT_EQ(std::sscanf(text, "%d,%d", &x, &y), 2) << "readers that take only x,y";

    WINDOWPLACEMENT back;
    ASSERT_EQ(CRegistry::Read("DlgPhotometry", "Position", &back), 1);
    EXPECT_EQ(back.showCmd, 3u);
    EXPECT_EQ(back.rcNormalPosition.left, 100);
    EXPECT_EQ(back.rcNormalPosition.bottom, 290);

    // A window placement through the window itself.
    FakeWindow dialog;
    dialog.wp.showCmd = 0;  // hidden: restoring must not show it
    ASSERT_EQ(CRegistry::Read("DlgPhotometry", "Position", &dialog), 1);
    EXPECT_EQ(dialog.wp.showCmd, 0u);
    EXPECT_EQ(dialog.wp.rcNormalPosition.right, 420);

    FakeWindow frame;
    int show = 0;
    ASSERT_EQ(CRegistry::Read("DlgPhotometry", "Position", &frame, &show), 1);
    // The frame form hands the show state to the caller instead of putting it into the window's
    // placement.
    EXPECT_EQ(show, 3);
    EXPECT_EQ(CRegistry::Read("General", "FramePosition", &frame, &show), 0);
    // With nothing stored, the 3 left from the previous call must be replaced by 1, or the caller
    // would open the frame maximised.
    EXPECT_EQ(show, 1);

    frame.wp.showCmd = 2;
    frame.wp.rcNormalPosition = RECT{1, 2, 11, 22};
    ASSERT_NE(CRegistry::UpdateReg("General", "FramePosition", &frame, TRUE), 0);
    CRegistry::Read("General", "FramePosition", "", &text);
    // 11 - 1 = 10 wide and 22 - 2 = 20 high; showCmd 2 sets the last flag, minimised, and not the
    // one before it.
    EXPECT_EQ(text, "1,2,10,20,0,1");
    FakeWindow none;
    EXPECT_EQ(CRegistry::Read("Nowhere", "Position", &none), 0);
    EXPECT_EQ(none.sets, 0);
}

TEST_F(RegistryTest, PlacementIsKeptOnTheScreen)
{
    ASSERT_NE(CRegistry::Write("Dlg", "Position", "5000,-300,200,100,0,0"), 0);
    WINDOWPLACEMENT wp;
    ASSERT_EQ(CRegistry::Read("Dlg", "Position", &wp), 1);
    const RECT& rc = wp.rcNormalPosition;
    // Only the position may change: a rectangle that fits the screen is moved onto it without
    // being shrunk.
    EXPECT_EQ(rc.right - rc.left, 200);
    EXPECT_EQ(rc.bottom - rc.top, 100);
    EXPECT_GE(rc.left, 0);
    EXPECT_GE(rc.top, 0);
    EXPECT_LT(rc.left, 5000);

    ASSERT_NE(CRegistry::Write("Dlg", "Position", "-10,-10,-5,100,0,0"), 0);
    EXPECT_EQ(CRegistry::Read("Dlg", "Position", &wp), 0) << "a negative size is not a placement";
}

TEST_F(RegistryTest, ExtremeStoredPlacementsComeBackInsideTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* stored;
        int width, height;  // expected size; -1: the screen's
    };
    // The far edges still fit 32 bits: 2000000000 + 147483647 is exactly 2147483647, and
    // -2000000000 + 4000000000 is 2000000000, although that last width does not fit by itself.
    // Fitting such rectangles to the screen therefore needs wider arithmetic.
    const Case cases[] = {
        {"2147483000,2147483000,600,400,0,0", 600, 400},
        {"2000000000,-2147483648,147483647,300,0,0", -1, 300},
        {"-2147483648,-2147483648,2147483647,2147483647,0,0", -1, -1},
        {"-2147483000,100,640,480,0,0", 640, 480},
        {"-2000000000,-2000000000,4000000000,4000000000,0,0", -1, -1},  // a width beyond 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_NE(CRegistry::Write("General", "FramePosition", c.stored), 0);
        WINDOWPLACEMENT wp;
        ASSERT_EQ(CRegistry::Read("General", "FramePosition", &wp), 1);
        // RECT's right and bottom lie just outside the rectangle, while QRect's second corner is
        // its last point, hence the - 1: edges 0 and 600 become points 0 to 599, a width of 600.
        const QRect got(QPoint(wp.rcNormalPosition.left, wp.rcNormalPosition.top),
                        QPoint(wp.rcNormalPosition.right - 1, wp.rcNormalPosition.bottom - 1));
        // The smaller of the two is expected because the test may run on a screen narrower than
        // the stored size, which then limits the result.
        EXPECT_EQ(got.width(), c.width < 0 ? screen.width() : std::min(c.width, screen.width()));
        EXPECT_EQ(got.height(), c.height < 0 ? screen.height() : std::min(c.height, screen.height()));
        EXPECT_TRUE(screen.contains(got)) << got.x() << "," << got.y();
    }
}

TEST_F(RegistryTest, OnlyAWindowThatWasShownStoresItsPlacementAndRestoringShowsNothing)
{
    CWnd window;
    // Created without WS_VISIBLE, so the window exists but has not been on screen.
    ASSERT_TRUE(window.CreateEx(0, nullptr, "tool", WS_POPUP, CRect(30, 40, 230, 140), nullptr, 0));
    // Never on screen: nothing is stored, a placement stored before stays.
    EXPECT_EQ(CRegistry::Write("DlgMeasure", "Position", &window), 0);
    // Looks at the section itself, since a zero result alone would not show that nothing was
    // written.
    EXPECT_TRUE(CRegistry::GetValueNames("DlgMeasure").empty());
    ASSERT_NE(CRegistry::Write("DlgMeasure", "Position", "50,60,200,100,0,0"), 0);
    EXPECT_EQ(CRegistry::Write("DlgMeasure", "Position", &window), 0);

    // Restoring the stored placement moves the hidden window without showing it.
    ASSERT_EQ(CRegistry::Read("DlgMeasure", "Position", &window), 1);
    EXPECT_FALSE(window.IsWindowVisible());
    CRect rc;
    window.GetWindowRect(&rc);
    EXPECT_EQ(rc.TopLeft(), CPoint(50, 60));

    // Shown once, then hidden again: its place is the user's and is stored.
    window.ShowWindow(SW_SHOW);
    window.MoveWindow(70, 80, 200, 100);
    window.ShowWindow(SW_HIDE);
    // The window is hidden at this moment, so it is having been shown before, and not being
    // visible now, that lets the write through.
    ASSERT_NE(CRegistry::Write("DlgMeasure", "Position", &window), 0);
    CString text;
    CRegistry::Read("DlgMeasure", "Position", "", &text);
    EXPECT_EQ(text, "70,80,200,100,0,0");
    window.DestroyWindow();
}

TEST_F(RegistryTest, FontRoundTripsAndCutsALongFaceName)
{
    // Zeroed, as is the record read into, because the memcmp below also covers the bytes behind
    // the end of the face name.
    LOGFONT font{};
    font.lfHeight = -12;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfCharSet = 128;
    font.lfPitchAndFamily = 49;
    std::strcpy(font.lfFaceName, "ＭＳ ゴシック");
    ASSERT_NE(CRegistry::Write("Draw", "TextFont", font), 0);

    LOGFONT back{};
    LOGFONT def{};
    ASSERT_EQ(CRegistry::Read("Draw", "TextFont", def, &back), 1);
    EXPECT_EQ(0, std::memcmp(&font, &back, sizeof font));

    // 11 three-byte characters: only 10 fit in 31 bytes, and the cut falls between characters.
    ASSERT_NE(CRegistry::Write("Draw", "Long", "0,0,0,0,400,0,0,0,128,0,0,0,0,あいうえおかきくけこさ"), 0);
    // The 13 numbers follow the order of FontFields, so 400 is the weight and 128 the character
    // set; the text after the last comma is the face name. The 11 characters take 33 bytes, and
    // the 10 kept take 30 plus the closing zero.
    ASSERT_EQ(CRegistry::Read("Draw", "Long", def, &back), 1);
    EXPECT_STREQ(back.lfFaceName, "あいうえおかきくけこ");

    def.lfHeight = 99;
    ASSERT_NE(CRegistry::Write("Draw", "Bad", "1,2,3"), 0);
    EXPECT_EQ(CRegistry::Read("Draw", "Bad", def, &back), 0);
    // The record still held the font read before, so the 99 shows that the default was copied over
    // it.
    EXPECT_EQ(back.lfHeight, 99);
}

TEST_F(RegistryTest, ConcurrentReadersAndWritersLoseNothing)
{
    constexpr int kThreads = 4, kValues = 25;
    std::atomic<int> badReads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &badReads] {
            const std::string section = "Thread" + std::to_string(t);
            for (int i = 0; i < kValues; ++i) {
                // With t below 10, i * 10 + t is different for every pair: thread 2 stores 32 as
                // its V3. A value that ended up in another thread's section would be noticed.
                CRegistry::Write(section.c_str(), ("V" + std::to_string(i)).c_str(), i * 10 + t);
                // Reads a value that is never stored while other threads write, so any answer but
                // the default means that a reader saw a half-changed state.
                if (CRegistry::Read("AutoGuide", "ThreadInterval", 100) != 100) ++badReads;
            }
        });
    }
    // All threads must have ended before the counter and the stored values are checked.
    for (auto& th : threads) th.join();
    EXPECT_EQ(badReads.load(), 0);
    // The default -1 is never written, so a value lost when two threads updated the same file
    // shows up here.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(CRegistry::Read(("Thread" + std::to_string(t)).c_str(), ("V" + std::to_string(i)).c_str(), -1),
                      i * 10 + t);
}

}  // namespace

// Reals in the settings read and write the same in every locale (a comma-decimal one included): the file
// is the same bytes, and what one locale wrote another reads exactly.
TEST_F(RegistryTest, RealsAreTheSameInEveryLocale)
{
    const double reals[] = {0.1, -2.5, 1234.5678, 6.02214076e23, -1e-300};
    auto write = [&] {
        // Starts from no file, so the bytes depend only on this round of writes and can be
        // compared between locales.
        QFile::remove(ProductFile());
        for (size_t i = 0; i < std::size(reals); ++i)
            CRegistry::Write("Reals", ("R" + std::to_string(i)).c_str(), reals[i]);
        return FileBytes(ProductFile());
    };
    QByteArray written;
    {
        // The inner braces end the locale object's life right after the write, before the result
        // is examined.
        const ScopedUserLocale c("C");
        written = write();
    }
    // 0.1 is stored as 0.10000000000000001, which contains this text; a decimal comma would not.
    // The check also rules out comparing empty files with each other below.
    ASSERT_TRUE(written.contains("0.1"));
    for (const char* writer : kUserLocales) {
        QByteArray bytes;
        {
            const ScopedUserLocale locale(writer);
            ASSERT_USER_LOCALE(locale, writer);
            bytes = write();
        }
        EXPECT_EQ(bytes, written) << writer;
        // The file still holds what this writer stored, so the loops cover each pairing of a
        // writing and a reading locale.
        for (const char* reader : kUserLocales) {
            const ScopedUserLocale locale(reader);
            for (size_t i = 0; i < std::size(reals); ++i) {
                double value = 0.0;
                // The default 7.0 is not among the stored numbers, so a value that failed to parse
                // in this locale cannot pass for a good one.
                EXPECT_EQ(CRegistry::Read("Reals", ("R" + std::to_string(i)).c_str(), 7.0, &value), 1);
                EXPECT_EQ(value, reals[i]) << writer << " -> " << reader;
            }
        }
    }
}
