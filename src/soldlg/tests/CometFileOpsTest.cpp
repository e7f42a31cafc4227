/*
 * Runs the comet file operations against a real engine and a scratch element file, then compares
 * the bytes left on disk. Load writes the file and points the engine at it; ScriptedOps works on
 * that same chart, hands the dialog's records to a function in place of a user, and gathers
 * message ids. Load comes before the operations because engine and file must agree on which object
 * an index means. The display mode test at the end needs no such file: it sets engine items and
 * checks the word built from them.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "ChartQuote.h"
#include "CometFileOps.h"
#include "CorVel.h"
#include "ElementFile.h"
#include "ElementFixture.h"
#include "ElmDialog.h"
#include "MsgBox.h"
#include "ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// The operations on the real engine; the editor's session is a function over its records.
class ScriptedOps : public CCometFileOps {
public:
    using CCometFileOps::CCometFileOps;
    // Must be set before an edit or an add, since calling an empty std::function throws. Its
    // result stands for the button that closed the dialog.
    std::function<int(CElmDialog&)> editor;
    std::vector<UINT> told;

protected:
    int RunEditor(CElmDialog& d) override { return editor(d); }
    void Tell(UINT id) override { told.push_back(id); }
};

struct FileOps : ::testing::Test {
    fs::path dir = MakeScratchFolder("ops");
    fs::path path = dir / "c.eld";
    CCorVelEx chart;
    void Load(const std::string& bytes)
    {
        WriteBytes(path, bytes);
        std::string quoted;
        ASSERT_TRUE(chart::ChartQuoteText(path.string(), quoted));
        chart.Doit(("Solar.Comet.File = " + quoted).c_str());
        // Reading the name back shows at once when the engine did not take the path, before an
        // operation fails for that reason.
        ASSERT_STREQ(chart.Doit("? Solar.Comet.File").GetString(), path.c_str());
    }
};

TEST_F(FileOps, EditGrowsTheGroupAndMarksItAndDeleteRemovesTheLastObject)
{
    const std::string a = TestRecord('C', "1P", "Halley"), b = TestRecord('C', "2P", "Encke");
    Load(a + b);
    ScriptedOps ops(&chart, nullptr);
    ops.editor = [](CElmDialog& d) {
        std::string plus = d.m_records[0];
        plus[0] = 'C';  // the editor hands back kind letters; the caller marks the later sets
        d.m_records.push_back(plus);
        return IDOK;
    };
    ASSERT_TRUE(ops.EditComet(1, 0));
    std::string marked = a;
    // A record is 415 characters and CR LF, 417 bytes in all, so column 414 is its last character.
    // Only the first set of the group gets the mark.
    marked[414] = '*';
    std::string plus = a;
    plus[0] = '+';
    EXPECT_EQ(ReadBytes(path), marked + plus + b);

    ops.editor = [](CElmDialog&) { return IDOK; };  // nothing changed: nothing written
    chart.Doit("Solar.Comet.No1.DataUpdate = TRUE");
    EXPECT_FALSE(ops.EditComet(1, 1));

    // Encke is still object 1 although its record is now the third: a "+" record belongs to the
    // object before it.
    ASSERT_TRUE(ops.DeleteComet(1, 1));
    EXPECT_EQ(ReadBytes(path), marked + plus);
}

TEST_F(FileOps, ARecordChangedBehindTheEngineIsRefused)
{
    Load(TestRecord('C', "1P", "Halley") + TestRecord('C', "2P", "Encke"));
    const std::string other = TestRecord('C', "9P", "Tempel") + TestRecord('C', "2P", "Encke");
    WriteBytes(path, other);  // the engine still knows 1P as its first object
    ScriptedOps ops(&chart, nullptr);
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit a function returning int.
    ops.editor = [](CElmDialog&) -> int { throw std::runtime_error("the editor must not open"); };
    EXPECT_FALSE(ops.EditComet(1, 0));
    EXPECT_FALSE(ops.DeleteComet(1, 0));
    EXPECT_EQ(ops.told, (std::vector<UINT>{13550, 13550}));
    EXPECT_EQ(ReadBytes(path), other);
}

// Files whose lines end in LF (as a Linux editor writes them), in CR LF or in both are edited and deleted
// from: the changed group is written with CR LF and every byte outside it stays as it was.
TEST_F(FileOps, FilesWithLfCrLfOrMixedLineEndsAreEditedAndDeletedFrom)
{
    // Drops the CR LF and adds LF, so a record takes 416 bytes; bare leaves just the 415
    // characters.
    const auto lf = [](const std::string& r) { return r.substr(0, 415) + "\n"; };
    const auto crlf = [](const std::string& r) { return r; };
    const auto bare = [](const std::string& r) { return r.substr(0, 415); };
    struct Style {
        const char* what;
        std::function<std::string(const std::string&)> first, second, last;
    } styles[] = {{"LF", lf, lf, lf}, {"CR LF", crlf, crlf, crlf}, {"mixed", lf, crlf, lf}, {"mixed, unended", crlf, lf, bare}};
    const std::string a = TestRecord('C', "1P", "Halley"), b = TestRecord('C', "2P", "Encke");
    const std::string bPlus = TestRecord('+', "2P", "Encke", 2.0), c = TestRecord('C', "3P", "Biela");
    for (const Style& st : styles) {
        SCOPED_TRACE(st.what);
        const std::string head = st.first(a), group = st.second(b) + st.second(bPlus), tail = st.last(c);
        Load(head + group + tail);
        ScriptedOps ops(&chart, nullptr);
        std::vector<std::string> seen;
        ops.editor = [&](CElmDialog& d) {
            seen = d.m_records;
            // Nine characters replace nine, so the record keeps its length and its later columns
            // stay in place.
            d.m_records[0].replace(20, 9, "Encke new");
            return IDOK;
        };
        ASSERT_TRUE(ops.EditComet(1, 1));
        EXPECT_EQ(seen, (std::vector<std::string>{b, bPlus}));  // read with CR LF whatever the file has
        std::string edited = b;
        edited.replace(20, 9, "Encke new");
        edited[414] = '*';
        // In the LF case the file goes from 4 * 416 = 1664 to 1666 bytes, as only the two records
        // of the group gain a CR.
        EXPECT_EQ(ReadBytes(path), head + edited + bPlus + tail);
        EXPECT_TRUE(ops.told.empty());

        Load(head + group + tail);
        ASSERT_TRUE(ops.DeleteComet(1, 1));
        EXPECT_EQ(ReadBytes(path), head + tail);
        Load(head + group + tail);
        // Object 2 is the tail, so everything up to the end of the file goes, even where the last
        // line has no end.
        ASSERT_TRUE(ops.DeleteComet(1, 2));
        EXPECT_EQ(ReadBytes(path), head + group);
        EXPECT_TRUE(ops.told.empty());
    }
}

TEST_F(FileOps, ANewObjectIsAppendedMarked)
{
    const std::string a = TestRecord('C', "1P", "Halley");
    Load(a);
    ScriptedOps ops(&chart, nullptr);
    ops.editor = [](CElmDialog& d) {
        // An index of -1 tells the editor that the object is not in the file yet.
        EXPECT_EQ(d.m_nObjectIndex, -1);
        d.m_records[0].replace(188, 3, "NEW");
        return IDOK;
    };
    ASSERT_TRUE(ops.AddNewComet(1));
    const std::string bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 2u * 417);
    EXPECT_EQ(bytes[417], 'C');
    // The appended record starts at byte 417, which puts its mark at 417 + 414 = 831.
    EXPECT_EQ(bytes[417 + 414], '*');
    EXPECT_EQ(CElementFile(path.string()).SearchObjectFileIndex("new"), 1);
}

}  // namespace

#include "CometDisplayMode.h"

namespace {

TEST(CometDisplayMode, TheEnginesItemsBecomeTheWord)
{
    CCorVelEx chart;
    ASSERT_GT(std::atoi(chart.Doit("? Solar.Comet.Count")), 0);
    ASSERT_GT(std::atoi(chart.Doit("? Solar.MinorPlanet.Count")), 0);
    EXPECT_EQ(GetObjectDisplayMode(&chart, true, 0), kCometDefaultMode);  // the engine's defaults
    // The engine numbers objects from 1 and GetObjectDisplayMode from 0, so No1 here is index 0
    // there.
    chart.Doit("Solar.Comet.No1.Visible = TRUE; Solar.Comet.No1.EnglishName.Visible = TRUE; "
               "Solar.Comet.No1.DustTail.Outline.Visible = TRUE; Solar.Comet.No1.IonTail.Visible = FALSE");
    // The orbit bit is expected although no command above switches an orbit on.
    EXPECT_EQ(GetObjectDisplayMode(&chart, true, 0),
              COMET_MODE_VISIBLE | COMET_MODE_NAME | COMET_MODE_ORBIT | COMET_MODE_DUST_TAIL | COMET_MODE_OUTLINE);
    chart.Doit("Solar.MinorPlanet.No1.Date.Visible = TRUE");
    EXPECT_EQ(GetObjectDisplayMode(&chart, false, 0), COMET_MODE_DATE | COMET_MODE_ORBIT | COMET_MODE_SURFACE);
}

}  // namespace
