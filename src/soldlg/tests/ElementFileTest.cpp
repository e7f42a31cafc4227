/*
 * Checks element files and the import between them by comparing whole files byte for byte. Group
 * and Joined build the contents, and CElementFile then finds, replaces, appends, deletes and
 * shifts records, either directly or in a batch that reaches the disk at EndBatch. The import
 * tests copy objects by index from a source file into the file that TargetChart names, while
 * ScriptedImport answers the questions from a queue. The flags variable passed to each import call
 * carries the answers that hold for the rest of a run, so a fresh variable starts a new run.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <sys/stat.h>

#include "CometImport.h"
#include "CorVel.h"
#include "ElementFile.h"
#include "ElementFixture.h"
#include "ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Group(char kind, const std::string& id, int sets, const std::string& name = "")
{
    std::vector<std::string> g{TestRecord(kind, id, name)};
    for (int i = 1; i < sets; ++i) g.push_back(TestRecord('+', id, name, 1.0 + i));
    return g;
}

TEST(ElementFile, ObjectsAreFoundByIndexAndByIdentification)
{
    const auto dir = MakeScratchFolder("elf");
    std::string placeholder = TestRecord('N', "");
    // The records lie as 1P (0 and 1), placeholder (2), 2p (3) and C/2020 F3 (4 to 6). The
    // placeholder takes up space but is no object, so object 1 starts at 3 * 417 = 1251.
    WriteBytes(dir / "c.eld", Joined(Group('C', "1P", 2)) + placeholder + Joined(Group('C', "  2p ", 1)) +
                                  Joined(Group('M', "C/2020 F3", 3)));
    CElementFile f((dir / "c.eld").string());
    EXPECT_EQ(f.GetObjectCount(), 3);
    EXPECT_EQ(f.GetSeekPosByNumber(0), 0);
    EXPECT_EQ(f.GetSeekPosByNumber(1), 3 * 417);
    EXPECT_EQ(f.GetSeekPosByNumber(3), -1);
    EXPECT_EQ(f.CountElementRecords(0), 2);
    EXPECT_EQ(f.CountElementRecords(2 * 417), 1);  // the placeholder
    EXPECT_EQ(f.CountElementRecords(417), -1);     // a "+" line starts no group
    // The search ignores case and the blanks around an identification, so " 2P" matches the stored
    // "  2p ".
    EXPECT_EQ(f.SearchObjectFileIndex(" 2P"), 1);
    EXPECT_EQ(f.SearchObjectFileIndex("c/2020 f3"), 2);
    EXPECT_EQ(f.SearchObjectFileIndex("3P"), -1);
    std::vector<std::string> records;
    ASSERT_TRUE(f.ReadObject(2, records));
    EXPECT_EQ(records.size(), 3u);
    // A file that does not exist counts as empty instead of raising an error.
    EXPECT_EQ(CElementFile((dir / "missing.eld").string()).GetObjectCount(), 0);
}

TEST(ElementFile, GroupsGrowShrinkAndGoThroughACompleteNewFile)
{
    const auto dir = MakeScratchFolder("elf");
    const auto a = Group('C', "A", 2), b = Group('C', "B", 1), c = Group('C', "C", 1);
    const fs::path path = dir / "c.eld";
    WriteBytes(path, Joined(a) + Joined(b) + Joined(c));
    // The inode number tells a replaced file from one rewritten in place, so it is taken before
    // the first change.
    struct stat before {};
    stat(path.c_str(), &before);
    CElementFile f(path.string());

    const auto a3 = Group('C', "A", 3, "Three sets");
    EXPECT_EQ(f.WriteElement(0, a3), 0);
    EXPECT_EQ(ReadBytes(path), Joined(a3) + Joined(b) + Joined(c));
    struct stat after {};
    stat(path.c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino);  // renamed over, never rewritten in place
    // The same CElementFile must find objects at their new places after the file was replaced: A
    // has three records and B one, so C starts at 4 * 417.
    EXPECT_EQ(f.SearchObjectFileIndex("C"), 2);
    EXPECT_EQ(f.GetSeekPosByNumber(2), 4 * 417);

    const auto a1 = Group('C', "A", 1);
    EXPECT_EQ(f.WriteElement(0, a1), 0);
    EXPECT_EQ(ReadBytes(path), Joined(a1) + Joined(b) + Joined(c));

    const auto b2 = Group('C', "B2", 1);  // same size: written in place, found by its new id
    EXPECT_EQ(f.WriteElement(1, b2), 1);
    EXPECT_EQ(f.SearchObjectFileIndex("B2"), 1);
    EXPECT_EQ(f.SearchObjectFileIndex("B"), -1);

    // Index -1 appends, and the result is the index of the new object: 3, after A, B2 and C.
    EXPECT_EQ(f.WriteElement(-1, Group('M', "D", 2)), 3);
    EXPECT_EQ(f.GetObjectCount(), 4);
    EXPECT_TRUE(f.DeleteObject(3));  // the last object: its records up to the end of the file
    EXPECT_EQ(ReadBytes(path), Joined(a1) + Joined(b2) + Joined(c));
    // Later objects move down by one index, so B2 is now object 0 and C object 1.
    EXPECT_TRUE(f.DeleteObject(0));
    EXPECT_EQ(ReadBytes(path), Joined(b2) + Joined(c));

    // A shift by 1 opens a gap of one record at byte 417, filled with an "N" placeholder, and C
    // moves on to 834. The shift by -1 takes the gap out again and restores the bytes.
    EXPECT_TRUE(f.ShiftElementRecord(417, 1));
    EXPECT_EQ(f.CountElementRecords(417), 1);
    EXPECT_EQ(ReadBytes(path).substr(417, 1), "N");
    EXPECT_TRUE(f.ShiftElementRecord(417, -1));
    EXPECT_EQ(ReadBytes(path), Joined(b2) + Joined(c));
    EXPECT_FALSE(f.ShiftElementRecord(100, 1));  // not on a record boundary
    EXPECT_FALSE(f.ShiftElementRecord(417, -5));  // beyond the end
    EXPECT_EQ(ReadBytes(path), Joined(b2) + Joined(c));
    // The complete new files must not leave temporary ones behind in the folder.
    for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path().filename(), "c.eld");
}

TEST(ElementFile, AFailedWriteLeavesTheFileAsItWas)
{
    const auto dir = MakeScratchFolder("elf");
    const fs::path path = dir / "c.eld";
    const std::string bytes = Joined(Group('C', "A", 1)) + Joined(Group('C', "B", 1));
    WriteBytes(path, bytes);
    CElementFile f(path.string());
    ASSERT_EQ(f.GetObjectCount(), 2);
    // Renaming over a file needs write permission on its folder, not on the file, so this mode
    // alone would not stop a replacement. The calls below cover a growing group, a write of the
    // same size, an append and a deletion, and all have to be refused.
    chmod(path.c_str(), 0444);
    EXPECT_EQ(f.WriteElement(0, Group('C', "A", 2)), -1);
    EXPECT_EQ(f.WriteElement(1, Group('C', "B", 1, "x")), -1);
    EXPECT_EQ(f.WriteElement(-1, Group('C', "E", 1)), -1);
    EXPECT_FALSE(f.DeleteObject(0));
    chmod(path.c_str(), 0644);
    EXPECT_EQ(ReadBytes(path), bytes);
}

// The same changes made one by one on disk and in a batch give the same bytes; the batch touches the disk
// only at its end, and then through a complete new file.
TEST(ElementFile, ABatchWritesTheSameBytesOnceAtItsEnd)
{
    const auto dir = MakeScratchFolder("elf");
    // 254 characters and CR LF make a line of 256 bytes, so the records after it do not start at
    // multiples of 417 until it is replaced by a full one.
    const std::string shortRecord = TestRecord('C', "S", "short").substr(0, 254) + "\r\n";
    const std::string start = Joined(Group('C', "A", 2)) + shortRecord + Joined(Group('C', "B", 1)) +
                              Joined(Group('M', "C", 1));
    // Runs once directly and once in a batch, so the return values must be the same in both, and a
    // batch must already see its own changes. The objects start as A, S, B, C; the two appends
    // make D object 4 and E object 5.
    auto change = [](CElementFile& f) {
        EXPECT_EQ(f.WriteElement(-1, Group('C', "D", 2)), 4);
        EXPECT_EQ(f.WriteElement(2, Group('C', "B", 1, "same size")), 2);
        EXPECT_EQ(f.WriteElement(0, Group('C', "A", 3, "grown")), 0);
        EXPECT_EQ(f.WriteElement(1, Group('C', "S", 1, "was short")), 1);
        EXPECT_EQ(f.WriteElement(-1, Group('C', "E", 1)), 5);
        EXPECT_EQ(f.SearchObjectFileIndex("e"), 5);
        // Removes C, which leaves A, S, B, D, E with E as object 4.
        EXPECT_TRUE(f.DeleteObject(3));
        // A now has three full records, so byte 3 * 417 is where S begins. The placeholder put
        // there does not change the object count of 5.
        EXPECT_TRUE(f.ShiftElementRecord(3 * 417, 1));
        EXPECT_EQ(f.CountElementRecords(3 * 417), 1);
        EXPECT_EQ(f.CountElementRecords(0), 3);
        EXPECT_EQ(f.GetObjectCount(), 5);
        EXPECT_TRUE(f.DeleteObject(4));  // the last object
        EXPECT_FALSE(f.ShiftElementRecord(417, -50));
        std::vector<std::string> records;
        EXPECT_TRUE(f.ReadObject(0, records));
        EXPECT_EQ(records.size(), 3u);
    };
    WriteBytes(dir / "direct.eld", start);
    WriteBytes(dir / "batch.eld", start);
    CElementFile direct((dir / "direct.eld").string());
    change(direct);
    const fs::path path = dir / "batch.eld";
    struct stat before {};
    stat(path.c_str(), &before);
    CElementFile batch(path.string());
    ASSERT_TRUE(batch.BeginBatch());
    change(batch);
    // The queries inside change saw the new state, yet the disk still holds the starting bytes.
    EXPECT_EQ(ReadBytes(path), start);
    EXPECT_TRUE(batch.EndBatch());
    EXPECT_EQ(ReadBytes(path), ReadBytes(dir / "direct.eld"));
    struct stat after {};
    stat(path.c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino);
    // After the batch the file is used as usual, through its new inode.
    EXPECT_EQ(batch.WriteElement(0, Group('C', "Z", 1)), 0);
    EXPECT_EQ(direct.WriteElement(0, Group('C', "Z", 1)), 0);
    EXPECT_EQ(ReadBytes(path), ReadBytes(dir / "direct.eld"));
    EXPECT_TRUE(batch.BeginBatch());
    EXPECT_TRUE(batch.EndBatch());  // nothing changed: nothing written
    // Neither the batch nor the direct writes may leave a temporary file.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_TRUE(entry.path().filename() == "batch.eld" || entry.path().filename() == "direct.eld");
}

// A batch that cannot be written, or whose file another program changed meanwhile, leaves the file as it
// is on disk and drops its changes.
TEST(ElementFile, AFailedBatchLeavesTheFileAsItIsOnDisk)
{
    const auto dir = MakeScratchFolder("elf");
    const fs::path path = dir / "c.eld";
    const std::string bytes = Joined(Group('C', "A", 1)) + Joined(Group('C', "B", 1));
    WriteBytes(path, bytes);
    CElementFile f(path.string());
    ASSERT_TRUE(f.BeginBatch());
    // Inside the batch the append succeeds and gives index 2; the refusal comes only when EndBatch
    // has to write.
    EXPECT_EQ(f.WriteElement(-1, Group('C', "E", 1)), 2);
    chmod(path.c_str(), 0444);
    EXPECT_FALSE(f.EndBatch());
    chmod(path.c_str(), 0644);
    EXPECT_EQ(ReadBytes(path), bytes);
    // The count is back at 2, so the object appended in the failed batch is gone from memory too.
    EXPECT_EQ(f.GetObjectCount(), 2);

    ASSERT_TRUE(f.BeginBatch());
    EXPECT_EQ(f.WriteElement(0, Group('C', "A", 1, "ours")), 0);
    const std::string theirs = bytes + Joined(Group('C', "T", 1));
    // Stands for another program that writes between BeginBatch and EndBatch; its version, one
    // record longer, has to win.
    WriteBytes(path, theirs);
    EXPECT_FALSE(f.EndBatch());
    EXPECT_EQ(ReadBytes(path), theirs);
    // The same CElementFile now follows the other program's contents, where T is the third object.
    EXPECT_EQ(f.SearchObjectFileIndex("T"), 2);
    for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path().filename(), "c.eld");
    EXPECT_FALSE(CElementFile((dir / "missing.eld").string()).BeginBatch());
}

// The chart's element file is the target; the questions are answered from a script.
class ScriptedImport : public CCometImport {
public:
    explicit ScriptedImport(CCorVel* chart) : CCometImport(chart) {}
    // Pairs of a button and a typed identification, used in order. For a duplicate 0 skips, 2
    // overwrites, 3 overwrites this and all later ones and 4 takes the typed identification; for a
    // blank one 1 skips this and all later ones and 2 takes the typed one.
    std::deque<std::pair<int, CString>> answers;
    std::vector<UINT> asked, told;

protected:
    // This question comes without a template id, so 13024 is supplied here to let asked record it
    // beside the duplicate questions.
    int AskBlankId(CWnd*, const CString&, CString& newId) override { return Next(13024, newId); }
    int AskDuplicate(UINT templateId, CWnd*, const CString&, const CString&, CString& newId) override
    {
        return Next(templateId, newId);
    }
    void Tell(CWnd*, UINT id) override { told.push_back(id); }

private:
    // Records the question before looking for an answer, and throws when the queue is empty, so a
    // question the test did not foresee fails it instead of getting a made-up answer.
    int Next(UINT templateId, CString& newId)
    {
        asked.push_back(templateId);
        if (answers.empty()) throw std::runtime_error("unexpected question");
        // The pair is copied out of the queue, so both values outlive pop_front.
        auto [choice, id] = answers.front();
        answers.pop_front();
        newId = id;
        return choice;
    }
};

class TargetChart : public CCorVel {
public:
    std::string file;
    CString Doit(const char* command) override
    {
        // The comparison is exact, upper and lower case included; any other command gets an empty
        // string.
        if (std::string(command) == "? solar.COMET.file") return CString(file.c_str());
        return CString();
    }
};

struct ImportFixture : ::testing::Test {
    fs::path dir = MakeScratchFolder("imp");
    TargetChart chart;
    // Only names the target; each test writes the file itself before it imports.
    void SetUp() override { chart.file = (dir / "target.eld").string(); }
};

TEST_F(ImportFixture, NewObjectsAreAppendedAndShortSourceRecordsCompleted)
{
    WriteBytes(dir / "target.eld", Joined(Group('C', "1P", 1)));
    const std::string full = TestRecord('C', "2P", "Encke");
    WriteBytes(dir / "src.eld", full.substr(0, 254) + "\r\n" + Joined(Group('C', "3P", 2)));
    ScriptedImport imp(&chart);
    long flags = 0;
    // The result is the object's index in the target, here 1 because 1P is already object 0.
    EXPECT_EQ(imp.ImportElement(1, (dir / "src.eld").c_str(), 0, &flags, nullptr), 1);
    EXPECT_EQ(imp.ImportElement(1, (dir / "src.eld").c_str(), 1, &flags, nullptr), 2);
    EXPECT_EQ(imp.ImportElement(1, (dir / "src.eld").c_str(), 2, &flags, nullptr), -3);  // no such object
    EXPECT_EQ(flags, 0);
    const std::string target = ReadBytes(dir / "target.eld");
    // One record of 1P, one of 2P and two of 3P.
    ASSERT_EQ(target.size(), 4u * 417);
    EXPECT_EQ(target.substr(417, 254), full.substr(0, 254));
    // The 254 characters from the source are filled with 161 blanks to 415, and CR LF brings the
    // record to 417 bytes.
    EXPECT_EQ(target.substr(417 + 254, 163), std::string(161, ' ') + "\r\n");
}

TEST_F(ImportFixture, RegisteredObjectsFollowTheAnswersForTheRestOfTheRun)
{
    WriteBytes(dir / "target.eld", Joined(Group('C', "1P", 1)) + Joined(Group('C', "2P", 1)) + Joined(Group('C', "4P", 1)));
    WriteBytes(dir / "src.eld",
               Joined(Group('C', " 1p", 1, "new")) + Joined(Group('C', "2P", 2, "new")) + Joined(Group('C', "4P", 1, "new")));
    const std::string src = (dir / "src.eld").string();
    ScriptedImport imp(&chart);
    long flags = 0;
    imp.answers = {{0, ""}, {3, ""}};  // skip 1P; overwrite 2P and all later ones
    EXPECT_EQ(imp.ImportElement(1, src.c_str(), 0, &flags, nullptr), -1);
    EXPECT_EQ(imp.ImportElement(1, src.c_str(), 1, &flags, nullptr), 1);
    EXPECT_EQ(imp.ImportElement(1, src.c_str(), 2, &flags, nullptr), 2);  // not asked again
    // Three registered objects led to two questions, as the second answer also settled 4P.
    EXPECT_EQ(imp.asked, (std::vector<UINT>{13025, 13025}));
    EXPECT_EQ(flags, IMPORT_SKIPPED_ONE | IMPORT_OVERWRITE_ALL | IMPORT_OVERWROTE);
    CElementFile t((dir / "target.eld").string());
    std::vector<std::string> records;
    ASSERT_TRUE(t.ReadObject(1, records));
    // The target had one set of 2P and now has the two of the source: the whole group is replaced,
    // not just its first record.
    EXPECT_EQ(records.size(), 2u);
    EXPECT_EQ(ElementColumns(records[0], kElementEnglishColumn, kElementEnglishWidth), "new");
    ASSERT_TRUE(t.ReadObject(0, records));
    EXPECT_EQ(ElementColumns(records[0], kElementEnglishColumn, kElementEnglishWidth), "");

    // A new run asks again; a typed id is checked until it is free.
    long second = 0;
    // The blank entry is refused with 13242 and "2p", which is registered, with 13232; "1P-b" is
    // free and ends the questions.
    imp.answers = {{4, "  "}, {4, "2p"}, {4, "1P-b"}};
    EXPECT_EQ(imp.ImportElement(1, src.c_str(), 0, &second, nullptr), 3);
    EXPECT_EQ(imp.told, (std::vector<UINT>{13242, 13232}));
    EXPECT_EQ(second, IMPORT_NEW_ID_CHOSEN | IMPORT_WROTE_TYPED_ID);
    // This CElementFile had read the file before the import appended to it, so it has to notice
    // the change to find object 3.
    EXPECT_EQ(t.SearchObjectFileIndex("1p-B"), 3);
}

TEST_F(ImportFixture, ObjectsWithoutIdAndUpdatesOfChangedObjects)
{
    std::vector<std::string> changed = Group('C', "2P", 1);
    // The mark makes 2P an object changed by the user, which an update may not replace without
    // asking.
    changed[0][kElementMarkColumn] = '*';
    WriteBytes(dir / "target.eld", Joined(Group('C', "1P", 1)) + Joined(changed));
    WriteBytes(dir / "src.eld", Joined(Group('C', "", 1, "a")) + Joined(Group('C', "", 1, "b")) +
                                    Joined(Group('C', "1P", 1, "new")) + Joined(Group('C', "2P", 1, "new")));
    const std::string src = (dir / "src.eld").string();
    ScriptedImport imp(&chart);
    long flags = 0;
    imp.answers = {{2, "X1"}, {1, ""}};
    // The object without identification becomes X1 and is appended after 1P and 2P, so it gets
    // index 2.
    EXPECT_EQ(imp.UpdateElement(1, src.c_str(), 0, &flags, nullptr), 2);
    EXPECT_EQ(imp.UpdateElement(1, src.c_str(), 1, &flags, nullptr), -1);
    EXPECT_EQ(imp.UpdateElement(1, src.c_str(), 1, &flags, nullptr), -1);  // none without id any more
    EXPECT_EQ(imp.UpdateElement(1, src.c_str(), 2, &flags, nullptr), 0);   // unchanged: no question
    imp.answers = {{0, ""}};
    EXPECT_EQ(imp.UpdateElement(1, src.c_str(), 3, &flags, nullptr), -1);  // changed by the user: asked
    // A marked object is asked about with 13026, where ImportElement uses 13025 for a registered
    // one.
    EXPECT_EQ(imp.asked, (std::vector<UINT>{13024, 13024, 13026}));
    // The update of the unmarked 1P leaves no trace in the flags: IMPORT_OVERWROTE is not among
    // them.
    EXPECT_EQ(flags, IMPORT_WROTE_TYPED_ID | IMPORT_SKIP_ALL_BLANK | IMPORT_SKIPPED_ONE);
    CElementFile t((dir / "target.eld").string());
    EXPECT_EQ(t.SearchObjectFileIndex("x1"), 2);
}

}  // namespace

namespace {

// A run answers the same questions as single imports and leaves the same bytes, written at its end.
TEST_F(ImportFixture, ARunLeavesTheSameFileAsSingleImports)
{
    const std::string start = Joined(Group('C', "1P", 1)) + Joined(Group('C', "2P", 1));
    WriteBytes(dir / "src.eld", Joined(Group('C', "2P", 2, "new")) + Joined(Group('C', "", 1, "blank")) +
                                    Joined(Group('C', "1p", 1, "new")) + Joined(Group('C', "9P", 1)));
    const std::string src = (dir / "src.eld").string();
    std::string results[2];
    // The first pass writes with each import, the second between BeginRun and EndRun; questions,
    // results and bytes must not differ.
    for (int run = 0; run < 2; ++run) {
        WriteBytes(dir / "target.eld", start);
        ScriptedImport imp(&chart);
        imp.answers = {{2, ""}, {2, "2p"}, {2, "X"}, {0, ""}};  // overwrite 2P; "X" for the blank; skip 1P
        long flags = 0;
        if (run) imp.BeginRun();
        std::vector<int> written;
        for (int i = 0; i < 4; ++i) written.push_back(imp.ImportElement(1, src.c_str(), i, &flags, nullptr));
        // 2P is replaced at index 1, the blank one becomes X at 2, 1p is skipped and 9P goes to 3.
        EXPECT_EQ(written, (std::vector<int>{1, 2, -1, 3}));
        EXPECT_EQ(imp.told, (std::vector<UINT>{13232}));  // "2p" is not free
        if (run) {
            EXPECT_EQ(ReadBytes(dir / "target.eld"), start);
            EXPECT_TRUE(imp.EndRun());
        }
        results[run] = ReadBytes(dir / "target.eld");
    }
    EXPECT_EQ(results[1], results[0]);
    // 1P has one record, 2P two, X one and 9P one.
    EXPECT_EQ(results[0].size(), 5u * 417);
}

// Element files written by other tools end their lines in LF, in CR LF or in both: objects are imported
// from them and into them; what is written has CR LF and every other byte stays as it was.
TEST_F(ImportFixture, FilesWithLfCrLfOrMixedLineEndsAreImportedFromAndInto)
{
    const auto lf = [](const std::string& r) { return r.substr(0, 415) + "\n"; };
    const auto crlf = [](const std::string& r) { return r; };
    const auto bare = [](const std::string& r) { return r.substr(0, 415); };  // the last line without its end
    struct Style {
        const char* what;
        std::function<std::string(const std::string&)> first, second, last;
    } styles[] = {
        {"LF", lf, lf, lf},
        {"CR LF", crlf, crlf, crlf},
        {"mixed", lf, crlf, lf},
        {"mixed, last line unended", crlf, lf, bare},
    };
    for (const Style& st : styles) {
        SCOPED_TRACE(st.what);
        const std::string a = TestRecord('C', "1P", "Halley"), b = TestRecord('C', "2P", "Encke");
        const std::string bPlus = TestRecord('+', "2P", "Encke", 2.0), c = TestRecord('C', "3P", "Biela");
        const std::string head = st.first(a), tail = st.last(c);
        WriteBytes(dir / "target.eld", head + st.second(b) + st.second(bPlus) + tail);
        const std::string b2 = TestRecord('C', "2P", "Encke new"), d = TestRecord('C', "4P", "Brorsen");
        WriteBytes(dir / "src.eld", st.first(b2) + st.last(d));
        ScriptedImport imp(&chart);
        long flags = 0;
        imp.answers = {{2, ""}};  // overwrite 2P
        EXPECT_EQ(imp.ImportElement(1, (dir / "src.eld").c_str(), 0, &flags, nullptr), 1);
        // Two records give way to one, and the bytes of the head and tail keep their own line
        // ends.
        EXPECT_EQ(ReadBytes(dir / "target.eld"), head + b2 + tail);
        EXPECT_EQ(imp.ImportElement(1, (dir / "src.eld").c_str(), 1, &flags, nullptr), 3);
        // An unended last line has to be closed with CR LF before the append, or the new record
        // would run on in the same line. The 415 bytes of the bare tail become 417.
        const std::string joined = tail.back() == '\n' ? tail : tail + "\r\n";
        EXPECT_EQ(ReadBytes(dir / "target.eld"), head + b2 + joined + d);
        // The same in a run, written at its end.
        WriteBytes(dir / "target.eld", head + st.second(b) + st.second(bPlus) + tail);
        // A new object with its own answer is needed, since the first has used up its queue. The
        // flags can be shared, as the answer 2 holds for one object only.
        ScriptedImport run(&chart);
        run.answers = {{2, ""}};
        run.BeginRun();
        EXPECT_EQ(run.ImportElement(1, (dir / "src.eld").c_str(), 0, &flags, nullptr), 1);
        EXPECT_EQ(run.ImportElement(1, (dir / "src.eld").c_str(), 1, &flags, nullptr), 3);
        ASSERT_TRUE(run.EndRun());
        EXPECT_EQ(ReadBytes(dir / "target.eld"), head + b2 + joined + d);
    }
}

}  // namespace
