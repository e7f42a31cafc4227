/*
 * Checks the open and save file dialogs of CVelImageIO: the paths they return, the filter they
 * start with and what they remember in the registry. In most tests the FileDialogs fixture stands
 * in for the user, handing out queued answers in order and recording each call for later
 * comparison. The last two tests show the real dialogs and work their controls while they are
 * modal. Two plain tests cover the helpers that match filters and propose save names.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <cstring>
#include <string>
#include <vector>

#include "CommonDialogs.h"
#include "Controls.h"
#include "DlgFileSave.h"
#include "ImgioTestSupport.h"
#include "Registry.h"
#include "TestControls.h"
#include "VelImageIO.h"

using namespace imgiotest;

namespace {

// The save filter's entries, counted from 1: BMP 1, FITS 2, GIF 3, JPEG 4, PNG 5, SBIG 6, TIFF 7.
constexpr int kSaveFits = 2, kSaveJpeg = 4, kSavePng = 5;

// Answers each common dialog with the next of a list of answers and keeps what it was asked.
class FileDialogs : public IoFolder {
protected:
    void SetUp() override
    {
        IoFolder::SetUp();
        // The remembered folders and filter indexes live in this section; left over from another
        // test they would change what a dialog starts with.
        CRegistry::DeleteSection(CRegistry::keyProduct, "IO");
        AfxSetCommonDialogResponder([this](const AfxCommonDialogCall& call) {
            m_calls.push_back(call);
            // An empty queue means Cancel, so a test cancels simply by queuing no answer.
            if (m_answers.empty()) return AfxCommonDialogAnswer::Cancel();
            AfxCommonDialogAnswer a = m_answers.front();
            m_answers.erase(m_answers.begin());
            return a;
        });
    }
    void TearDown() override
    {
        // The responder holds this fixture's address and must be gone before the fixture is.
        AfxSetCommonDialogResponder({});
        IoFolder::TearDown();
    }
    void Answer(std::vector<CString> paths, int filterIndex = 0)
    {
        AfxCommonDialogAnswer a;
        a.ok = true;
        a.paths = std::move(paths);
        // 0 stands for a user who leaves the filter alone; real filters count from 1.
        a.filterIndex = filterIndex;
        m_answers.push_back(a);
    }
    static CString IoText(const char* name)
    {
        CString value;
        CRegistry::Read("IO", name, "", &value);
        return value;
    }
    // -99 marks a missing entry, as no filter has that index.
    static int IoInt(const char* name) { return CRegistry::Read("IO", name, -99); }

    std::vector<AfxCommonDialogCall> m_calls;
    std::vector<AfxCommonDialogAnswer> m_answers;
};

}  // namespace

TEST_F(FileDialogs, OpenSplitsOneFileAndRemembersFolderAndFilter)
{
    char buffer[5200];
    // The filler makes sure that the NULs compared below were written by the call and were not
    // there before. Only the first byte is cleared, which gives the dialog an empty name.
    std::memset(buffer, 'x', sizeof buffer);
    buffer[0] = '\0';
    Answer({"/img/a.fts"}, 3);
    ASSERT_EQ(CVelImageIO::GetOpenImageFileName(buffer, sizeof buffer, 0, 0, nullptr), 1);
    const char expected[] = "/img\0a.fts\0";  // and the literal's NUL: two after the name
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);
    EXPECT_EQ(IoText("FileOpenDir"), "/img");
    EXPECT_EQ(IoInt("OpenFilterIndex"), 3);
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].title, "画像ﾌｧｲﾙを開く");
    // With nothing remembered the dialog starts at the first filter and without a folder.
    EXPECT_EQ(m_calls[0].filterIndex, 1);
    EXPECT_TRUE(m_calls[0].initialDir.IsEmpty());
    EXPECT_NE(m_calls[0].flags & OFN_ALLOWMULTISELECT, 0u);
    EXPECT_NE(m_calls[0].flags & OFN_FILEMUSTEXIST, 0u);

    // the next run starts where this one ended; several files come back as folder and names
    Answer({"/sky/b.fts", "/sky/c.fts"});
    ASSERT_EQ(CVelImageIO::GetOpenImageFileName(buffer, sizeof buffer, 0, 0, nullptr), 1);
    EXPECT_EQ(m_calls[1].initialDir, "/img");
    EXPECT_EQ(m_calls[1].filterIndex, 3);
    const char several[] = "/sky\0b.fts\0c.fts\0";
    EXPECT_EQ(std::memcmp(buffer, several, sizeof several), 0);
    EXPECT_EQ(IoText("FileOpenDir"), "/sky");
    EXPECT_EQ(IoInt("OpenFilterIndex"), 3) << "the index stays when the user keeps the filter";

    // Cancel and a path without any folder change nothing
    EXPECT_EQ(CVelImageIO::GetOpenImageFileName(buffer, sizeof buffer, 0, 0, nullptr), 0);
    // The user confirms here, yet the call returns 0, and filter 2 is not stored either.
    Answer({"bare.fts"}, 2);
    EXPECT_EQ(CVelImageIO::GetOpenImageFileName(buffer, sizeof buffer, 0, 0, nullptr), 0);
    EXPECT_EQ(IoText("FileOpenDir"), "/sky");
    EXPECT_EQ(IoInt("OpenFilterIndex"), 3);
}

TEST_F(FileDialogs, UnsignedFitsOpenKeepsItsOwnFolder)
{
    char buffer[5200] = {};
    Answer({"/raw/u.fts"}, 2);
    // This type has registry entries of its own, so the folder of the ordinary open dialog stays
    // empty.
    ASSERT_EQ(CVelImageIO::GetOpenImageFileName(buffer, sizeof buffer, IMGFILE_FITS_UNSIGNED, 0, nullptr), 1);
    EXPECT_EQ(m_calls[0].filters.size(), 2u);
    EXPECT_EQ(IoText("FileIODirUSFits"), "/raw");
    EXPECT_EQ(IoInt("OpenFilterIndexUSFits"), 2);
    EXPECT_TRUE(IoText("FileOpenDir").IsEmpty());
}

TEST_F(FileDialogs, OpenWithATypeGivesTheChosenFiltersType)
{
    char buffer[5200] = {};
    // The extension .dat says nothing about the format, so the type can only come from the chosen
    // filter.
    Answer({"/img/x.dat"});
    int type = -1;
    ASSERT_EQ(CVelImageIO::GetOpenImageFileName(buffer, sizeof buffer, 0, 1, &type), 1);
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].title, "指定形式で画像ﾌｧｲﾙを開く");
    // No reader opens GIF files, so neither open filter offers them.
    std::vector<CString> names;
    for (const auto& [description, patterns] : m_calls[0].filters) names.push_back(description.Left(3));
    EXPECT_EQ(names, (std::vector<CString>{"BMP", "Bit", "FIT", "JPE", "PNG", "SBI", "TIF"}));
    const int expectedTypes[] = {IMGFILE_BMP, IMGFILE_BITRAN, IMGFILE_FITS, IMGFILE_JPEG, IMGFILE_PNG, IMGFILE_SBIG,
                                 IMGFILE_TIFF};
    // i counts from 0 and the dialog's filters from 1, hence i + 1.
    for (int i = 0; i < 7; ++i) {
        Answer({"/img/x.dat"}, i + 1);
        ASSERT_EQ(CVelImageIO::GetOpenImageFileName(buffer, sizeof buffer, 0, 1, &type), 1);
        EXPECT_EQ(type, expectedTypes[i]) << "filter " << i + 1;
    }

    Answer({"/img/x.fts"});
    ASSERT_EQ(CVelImageIO::GetOpenImageFileName(buffer, sizeof buffer, 0, 0, nullptr), 1);
    for (const auto& [description, patterns] : m_calls.back().filters)
        EXPECT_EQ(patterns.Find("gif"), -1) << description.GetString();
    // The ordinary open dialog has one filter more than the seven listed above.
    EXPECT_EQ(m_calls.back().filters.size(), 8u);
}

TEST(FilterIndex, FirstFilterWithTheExtension)
{
    const char filter[] = "BMP|*.bmp;*.DIB|FITS|*.fts;*.FIT|SBIG|*.st*;*.237||";
    struct Case { const char* ext; int index; };
    // The index counts from 0 here, unlike in the dialogs. Case is ignored, but a pattern is
    // compared as text: "st*" finds "*.st*", while "st7" does not.
    const Case cases[] = {{"bmp", 0}, {"dib", 0}, {"FTS", 1}, {"fit", 1}, {"st*", 2}, {"st7", -1}, {"237", 2},
                          {"", -1}, {"png", -1}};
    for (const Case& c : cases) EXPECT_EQ(CVelImageIO::GetFilterIndex(filter, c.ext), c.index) << c.ext;
    EXPECT_EQ(CVelImageIO::GetFilterIndex("no filter here", "fts"), -1);
}

TEST(SaveName, FollowsTheChosenType)
{
    const char jpeg[] = "*.jpg;*.JPG;*.jpeg;*.JPEG";
    const char sbig[] = "*.st*;*.ST*;*.sbig;*.SBIG;*.2k;*.2K;*.237";
    struct Case { const char* name; const char* patterns; const char* shown; };
    // A name that already fits one of the patterns is kept, and otherwise the first pattern
    // without a wildcard supplies the extension. Numeric endings such as .237 and .001 stay as
    // part of the name. Only the last extension is swapped: "m.31.fts" becomes "m.31.jpg".
    const Case cases[] = {
        {"b.fts", jpeg, "b.jpg"},
        {"b", jpeg, "b.jpg"},
        {"b.jpeg", jpeg, "b.jpeg"},
        {"B.JPG", jpeg, "B.JPG"},
        {"b.237", jpeg, "b.237"},
        {"b.001", jpeg, "b.001"},
        {"m.31.fts", jpeg, "m.31.jpg"},
        {"b.fts", sbig, "b.sbig"},  // the wildcard pattern proposes nothing
        {"b.st7", sbig, "b.st7"},
    };
    for (const Case& c : cases) EXPECT_EQ(CDlgFileSave::ProposeName(c.name, c.patterns), c.shown) << c.name;
}

TEST_F(FileDialogs, SavePresetsTheFilterAndRemembersTheFolder)
{
    // The buffer is both input and output: its folder and extension set up the dialog, and the
    // chosen path replaces it.
    char path[260] = "/work/b.png";
    Answer({"/out/b.png"});
    ASSERT_EQ(CVelImageIO::GetSaveImageFileName(path, sizeof path, 1), 1);
    EXPECT_STREQ(path, "/out/b.png");
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].kind, AfxCommonDialogCall::FileSave);
    EXPECT_EQ(m_calls[0].title, "画像ﾌｧｲﾙの保存");
    EXPECT_EQ(m_calls[0].fileName, "b.png");
    EXPECT_EQ(m_calls[0].initialDir, "/work");
    EXPECT_EQ(m_calls[0].filterIndex, kSavePng);
    EXPECT_EQ(IoText("FileSaveDir"), "/out");
    EXPECT_EQ(IoInt("SaveFilterIndex"), kSavePng);

    // an unknown extension takes the last filter; a name without folder the last folder
    std::strcpy(path, "b.xyz");
    Answer({"/out/b.jpg"});
    ASSERT_EQ(CVelImageIO::GetSaveImageFileName(path, sizeof path, 1), 1);
    EXPECT_EQ(m_calls[1].filterIndex, kSavePng);
    EXPECT_EQ(m_calls[1].initialDir, "/out");
    // The answer names no filter, so the remembered index follows the extension of the chosen
    // file, JPEG, and not the PNG filter the dialog opened with.
    EXPECT_EQ(IoInt("SaveFilterIndex"), kSaveJpeg);

    CRegistry::DeleteSection(CRegistry::keyProduct, "IO");
    std::strcpy(path, "b.xyz");
    // The queue is empty by now, so this run is cancelled and path must come back unchanged.
    ASSERT_EQ(CVelImageIO::GetSaveImageFileName(path, sizeof path, 1), 0) << "cancelled";
    EXPECT_EQ(m_calls[2].filterIndex, kSaveFits) << "FITS when nothing is remembered";
    EXPECT_STREQ(path, "b.xyz");
    EXPECT_TRUE(IoText("FileSaveDir").IsEmpty()) << "Cancel stores nothing";
}

TEST_F(FileDialogs, SaveRefusesNamesItCannotWrite)
{
    char path[260] = "/out/b.fts";
    // A single call uses up all five answers: after each refusal a box is shown and the dialog
    // asks again, until the fifth name is accepted. The boxes below belong to the first four in
    // this order: no name, a format that cannot be saved, then two that cannot be determined.
    Answer({"/out/"});
    Answer({"/out/b.dib"});
    Answer({"/out/b.xyz"});
    Answer({"/out/b.gif"});
    Answer({"/out/b.tif"});
    ASSERT_EQ(CVelImageIO::GetSaveImageFileName(path, sizeof path, 1), 1);
    EXPECT_STREQ(path, "/out/b.tif");
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"保存するファイル名を指定してください。",
                                                 "指定されたファイル形式では保存できません。",
                                                 "保存するファイルの形式を特定できません。",
                                                 "保存するファイルの形式を特定できません。"}));
}

TEST_F(FileDialogs, SavedPathAlwaysEndsInsideTheBuffer)
{
    struct {
        char path[12] = "b.fts";
        // This byte sits right behind the buffer and shows any write past its end.
        char after = '#';
    } buffer;
    // The path has 23 characters and the buffer 12 bytes, so 11 characters and the NUL remain.
    Answer({"/a/long/folder/name.fts"});
    ASSERT_EQ(CVelImageIO::GetSaveImageFileName(buffer.path, sizeof buffer.path, 1), 1);
    EXPECT_STREQ(buffer.path, "/a/long/fol");
    EXPECT_EQ(buffer.after, '#');
}

// The real dialog: the name follows the file type the user picks.
TEST_F(FileDialogs, RealSaveDialogSwapsTheExtensionWithTheType)
{
    AfxCommonDialogAnswer real;
    real.showReal = true;
    m_answers.push_back(real);
    char path[260];
    std::strcpy(path, (m_dir / "b.fts").string().c_str());
    std::vector<CString> shown;
    // 99 cannot be mistaken for the expected -1, so the check fails if the code inside the dialog
    // never ran.
    int typeSelection = 99;
    bool hasHelp = false;
    AfxTestWhenModal([&](CWnd* w) {
        hasHelp = w->GetDlgItem(57670) != nullptr;
        typeSelection = static_cast<CComboBox*>(w->GetDlgItem(IDC_FILETYPE_COMBO))->GetCurSel();
        auto nameNow = [&] {
            CString text;
            w->GetDlgItemText(IDC_FILENAME_EDIT, text);
            shown.push_back(text);
        };
        AfxTestSetText(w, IDC_FILENAME_EDIT, "b.fts");
        // The combo box counts from 0 and the filter constants from 1.
        AfxTestSelect(w, IDC_FILETYPE_COMBO, kSaveJpeg - 1);
        nameNow();
        // A numeric ending is not replaced when the type changes, as in the SaveName test.
        AfxTestSetText(w, IDC_FILENAME_EDIT, "b.237");
        AfxTestSelect(w, IDC_FILETYPE_COMBO, kSavePng - 1);
        nameNow();
        AfxTestSetText(w, IDC_FILENAME_EDIT, "b.jpeg");
        AfxTestSelect(w, IDC_FILETYPE_COMBO, kSaveJpeg - 1);
        nameNow();
        // a name without extension is completed and shown before it is taken
        AfxTestSetText(w, IDC_FILENAME_EDIT, "c");
        // The first accept only turns "c" into "c.jpg" and leaves the dialog open, so a second one
        // is needed to close it.
        static_cast<QDialog*>(w->GetWidget())->accept();
        nameNow();
        static_cast<QDialog*>(w->GetWidget())->accept();
    });
    // The last argument is 0 here, so the name's .fts does not preselect a type.
    ASSERT_EQ(CVelImageIO::GetSaveImageFileName(path, sizeof path, 0), 1);
    EXPECT_TRUE(hasHelp);
    EXPECT_EQ(typeSelection, -1) << "preselect 0 leaves the type list without a choice";
    EXPECT_EQ(shown, (std::vector<CString>{"b.jpg", "b.237", "b.jpeg", "c.jpg"}));
    EXPECT_EQ(std::string(path), (m_dir / "c.jpg").string());
    EXPECT_EQ(IoInt("SaveFilterIndex"), kSaveJpeg);
    EXPECT_EQ(IoText("FileSaveDir"), m_dir.string().c_str());
}

// The real open dialog comes back where it was closed and leaves the process's folder as it found it.
TEST_F(FileDialogs, RealOpenDialogKeepsItsPlaceAndTheCurrentFolder)
{
    // Without a stored position the first run cannot already open where the test is about to move
    // it.
    CRegistry::DeleteSection(CRegistry::keyProduct, "DlgFileOpen");
    const fs::path before = fs::current_path();
    CRect left, opened;
    for (int run = 0; run < 2; ++run) {
        AfxCommonDialogAnswer real;
        real.showReal = true;
        m_answers.push_back(real);
        // run is captured by value, while the rectangles are shared by reference so they can be
        // compared after both runs.
        AfxTestWhenModal([&, run](CWnd* w) {
            if (run == 0) {
                w->MoveWindow(140, 110, 600, 400);
                w->GetWindowRect(&left);
                // Only the first run changes the process's folder, and the check after the call
                // expects it to be restored even though the dialog was cancelled.
                fs::current_path(m_dir);  // as browsing may do
            } else {
                w->GetWindowRect(&opened);
            }
            static_cast<QDialog*>(w->GetWidget())->reject();
        });
        char buffer[5200] = {};
        EXPECT_EQ(CVelImageIO::GetOpenImageFileName(buffer, sizeof buffer, 0, 0, nullptr), 0);
        EXPECT_EQ(fs::current_path(), before) << run;
    }
    // The first run ended in Cancel, so the position has to be kept then too, while the folder is
    // not.
    EXPECT_EQ(opened, left);
    EXPECT_TRUE(IoText("FileOpenDir").IsEmpty()) << "Cancel stores no folder";
}
