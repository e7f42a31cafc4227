/*
 * Fills the rows of the dark/flat batch dialog, runs the batch with OK and checks the files,
 * message boxes and documents it leaves behind. SetUp writes small 4 x 3 frames to disk, Open
 * creates the dialog modeless, and Row, Result and AfxTestClick drive it in that order. Outcomes
 * come back through ReadBack, which loads the saved files, through the recorded boxes, and through
 * the documents of tmpl. The dialog keeps its calibration columns in the registry between
 * openings, so that section is deleted before a test starts. Expected pixels come from arithmetic
 * in the test or from CalibrateBatchImage called directly.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "BatchCalibration.h"
#include "BatchFixture.h"
#include "Controls.h"
#include "DlgBatchDarkFlat2.h"
#include "Registry.h"
#include "TestControls.h"

// The program's own LONGLONG stands; cfitsio takes it.
#define LONGLONG_TYPE
#include <fitsio.h>

namespace {

// The dialog opened modeless, so a test can fill the table and press its buttons.
class CTestDarkFlat2 : public CDlgBatchDarkFlat2 {
public:
    using CDlgBatchDarkFlat2::CDlgBatchDarkFlat2;
};

// Owns the dialog and the input files for one test. Tests reach into m_Table, m_FileList and m_Run
// directly, so renaming those members breaks them.
class DarkFlat2Test : public BatchFixture {
protected:
    void SetUp() override
    {
        BatchFixture::SetUp();
        CRegistry::DeleteSection(CRegistry::keyProduct, "DlgBatchDarkFlat2");  // each test starts afresh
        // MakeImage adds a slope of x + 10 * y to the base value, so a shifted or swapped pixel
        // shows up in the comparisons.
        light1 = WriteFits("light1.fts", MakeImage(4, 3, 100.0f));
        light2 = WriteFits("light2.fts", MakeImage(4, 3, 200.0f));
        dark1 = WriteFits("dark1.fts", Constant(4, 3, [](int, int) { return 10.0f; }));
        dark2 = WriteFits("dark2.fts", Constant(4, 3, [](int, int) { return 30.0f; }));
        flat1 = WriteFits("flat1.fts", Constant(4, 3, [](int, int) { return 5.0f; }));
        // Half the columns hold 1 and half hold 3, so the average is 2 and the two halves get
        // different gains.
        flat2 = WriteFits("flat2.fts", Constant(4, 3, [](int x, int) { return x < 2 ? 1.0f : 3.0f; }));
    }
    // The window goes before its C++ object, and both go before the base fixture is torn down. The
    // null test covers a test that never opened the dialog or has already closed it.
    void TearDown() override
    {
        if (dlg && dlg->GetSafeHwnd()) dlg->DestroyWindow();
        dlg.reset();
        BatchFixture::TearDown();
    }
    // Builds a one-plane float image by calling value(x, y) for each pixel, so despite its name
    // the result may vary across the frame.
    template <class F>
    static CVelImage Constant(int w, int h, F value)
    {
        CVelImage image(-32, w, h, 1, 1.0, 0.0, 1, nullptr, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) *image.GetImageAdr(x, y, 0) = value(x, y);
        image.SetLevel(0, 0.0, 1000.0);
        return image;
    }
    // Replaces dlg with a new dialog, so a reference from an earlier Open is dead afterwards. A
    // test that reopens calls Close first, so that the old window is destroyed properly.
    CDlgBatchDarkFlat2& Open()
    {
        dlg = std::make_unique<CTestDarkFlat2>();
        EXPECT_TRUE(dlg->Create(CDlgBatchDarkFlat2::IDD, nullptr));
        return *dlg;
    }
    // Destroying the window is also what makes the dialog store its calibration columns, which the
    // reopening test depends on.
    void Close()
    {
        dlg->DestroyWindow();
        dlg.reset();
    }
    CString Cell(int row, int column)
    {
        CString text;
        dlg->m_Table.GetString(row, column, text);
        return text;
    }
    // Columns are 0 image, 1 dark and 2 flat. An empty argument skips its cell rather than
    // clearing it, so a row can be filled in several calls. The save name in column 3 is set
    // separately.
    void Row(int row, const CString& image, const CString& dark, const CString& flat)
    {
        if (!image.IsEmpty()) dlg->m_Table.InsertString(row, 0, image, TRUE);
        if (!dark.IsEmpty()) dlg->m_Table.InsertString(row, 1, dark, TRUE);
        if (!flat.IsEmpty()) dlg->m_Table.InsertString(row, 2, flat, TRUE);
    }
    // 0 saves, 1 saves and opens the result, 2 opens it without saving. The three button ids must
    // stay consecutive for the addition to work.
    void Result(int result) { AfxTestCheck(dlg.get(), CDlgBatchDarkFlat2::kResultId + result, 1); }
    // What the batch calibration makes of image with the dark file alone.
    static CVelImage Expected(const CVelImage& image, const CString& darkPath)
    {
        // Calibration works in place, so it is given a copy and the caller's image stays usable.
        CVelImage result(image, nullptr, nullptr);
        const CVelImage dark = ReadBack(darkPath);
        EXPECT_TRUE(CalibrateBatchImage(result, &dark, nullptr));
        return result;
    }
    // Counts boxes, not occurrences: Find gives -1 when the text is absent, and a box naming the
    // text twice still adds one.
    int BoxesContaining(const char* text)
    {
        int n = 0;
        for (const CString& box : boxes) n += box.Find(text) >= 0;
        return n;
    }

    std::unique_ptr<CTestDarkFlat2> dlg;
    CString light1, light2, dark1, dark2, flat1, flat2;
};

TEST_F(DarkFlat2Test, EachImageTakesTheDarkAndFlatOfItsRow)
{
    Open();
    // Row 0 from the folder's file list and the copy button, as the user fills it.
    AfxTestSetText(dlg.get(), CDlgBatchDarkFlat2::kFolderId, Folder());
    // Setting the folder text must already have filled the list; otherwise the search below would
    // select nothing.
    ASSERT_GT(dlg->m_FileList.GetCount(), 0);
    for (int i = 0; i < dlg->m_FileList.GetCount(); ++i) {
        CString path;
        dlg->m_FileList.GetFileName(i, path);
        // Matched by full path, so the test does not depend on the order of the list.
        if (path == light1) dlg->m_FileList.SetCurSel(i);
    }
    // The copy button writes into the selected cell, so the selection has to come first.
    dlg->m_Table.SetCurSel(0, 0);
    AfxTestClick(dlg.get(), CDlgBatchDarkFlat2::kCopyId);
    EXPECT_EQ(Cell(0, 0), light1);
    Row(0, "", dark1, flat1);
    // The folder "out" does not exist yet, which is what brings up the question about creating it.
    const CString out = Folder() + "/out/light1_c.fts";
    dlg->m_Table.SetCurSel(0, 3);
    AfxTestSetText(dlg.get(), CDlgBatchDarkFlat2::kFileNameId, out);
    Row(1, light2, dark2, flat2);
    dlg->m_Table.SetCurSel(1, 3);
    AfxTestSetText(dlg.get(), CDlgBatchDarkFlat2::kFileNameId, "");  // no save name: saved over itself
    EXPECT_EQ(Cell(1, 3), CString());
    Result(0);

    AfxTestClick(dlg.get(), IDOK);
    EXPECT_EQ(BoxesContaining("/out"), 1) << "the missing save folder is offered for creation";
    ASSERT_EQ(BoxesContaining(light2), 1) << "an image saved over itself is asked about first";
    EXPECT_FALSE(dlg->m_bError);

    // Both files are read after the run, because light2 now holds its own result.
    const CVelImage first = ReadBack(out);
    const CVelImage second = ReadBack(light2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // flat1 is 5 everywhere, so its average over its value is 1 and just the dark counts:
            // at (2, 1) 112 - 10 = 102.
            EXPECT_FLOAT_EQ(*first.GetImageAdr(x, y, 0), 100.0f + x + 10 * y - 10.0f) << x << "," << y;
            const float gain = x < 2 ? 2.0f : 2.0f / 3.0f;  // flat average 2 over flat values 1 and 3
            // At (0, 0) this is (200 - 30) * 2 = 340, and at (2, 1) it is (212 - 30) * 2 / 3,
            // about 121.33.
            EXPECT_NEAR(*second.GetImageAdr(x, y, 0), (200.0f + x + 10 * y - 30.0f) * gain, 1e-3) << x << "," << y;
        }
}

TEST_F(DarkFlat2Test, NoToTheOverwriteQuestionWritesNothing)
{
    Open();
    Row(0, light1, dark1, "");
    Result(0);
    // Read before the click, so the comparison would catch even a rewrite with calibrated values.
    const CVelImage before = ReadBack(light1);
    // Must be set before OK is pressed, since the question comes up during that click.
    AnswerBoxes([](const CString&) { return IDNO; });
    AfxTestClick(dlg.get(), IDOK);
    EXPECT_EQ(BoxesContaining(light1), 1);
    EXPECT_TRUE(SameSamples(ReadBack(light1), before));
    EXPECT_TRUE(dlg->IsWindowVisible() || dlg->GetSafeHwnd()) << "the dialog stays";
}

TEST_F(DarkFlat2Test, MissingFilesAreListedTogetherAndNothingRuns)
{
    Open();
    Row(0, light1, Folder() + "/nodark.fts", "");
    Row(1, Folder() + "/nolight.fts", "", Folder() + "/noflat.fts");
    Result(0);
    AfxTestClick(dlg.get(), IDOK);
    // Three files are missing across two rows, yet a single box has to name them all.
    ASSERT_EQ(boxes.size(), 1u);
    for (const char* name : {"nodark.fts", "nolight.fts", "noflat.fts"}) EXPECT_GE(boxes[0].Find(name), 0) << name;
    EXPECT_TRUE(SameSamples(ReadBack(light1), MakeImage(4, 3, 100.0f)));
}

TEST_F(DarkFlat2Test, ARowWhoseFrameDoesNotFitIsNeitherWrittenNorOpenedAndTheRunFails)
{
    // Each bad frame differs from the 4 x 3 lights in one dimension, the dark in width and the
    // flat in height, so both checks are exercised.
    const CString bigDark = WriteFits("bigdark.fts", Constant(5, 3, [](int, int) { return 10.0f; }));
    const CString bigFlat = WriteFits("bigflat.fts", Constant(4, 4, [](int, int) { return 5.0f; }));
    const CString out0 = Folder() + "/light1_c.fts", out2 = Folder() + "/light1_d.fts";
    Open();
    Row(0, light1, bigDark, flat1);
    dlg->m_Table.InsertString(0, 3, out0, TRUE);
    Row(1, light2, dark2, bigFlat);  // no save name: it would go over its own file
    // The fitting row comes last, which shows that two failures before it do not stop the run.
    Row(2, light1, dark1, "");
    dlg->m_Table.InsertString(2, 3, out2, TRUE);
    Result(0);
    AfxTestClick(dlg.get(), IDOK);

    EXPECT_TRUE(dlg->m_bError);
    EXPECT_EQ(dlg->m_Run.m_nDone, 1);
    EXPECT_EQ(dlg->m_Run.m_nFailed, 2);
    int darkNamingLight1 = 0, flatNamingLight2 = 0;
    for (const CString& box : boxes) {
        // Both words must be in the same box: the kind of frame at fault and the image it was
        // meant for.
        darkNamingLight1 += box.Find("ダーク") >= 0 && box.Find(light1) >= 0;
        flatNamingLight2 += box.Find("フラット") >= 0 && box.Find(light2) >= 0;
    }
    EXPECT_EQ(darkNamingLight1, 1);
    EXPECT_EQ(flatNamingLight2, 1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), CString("3枚中1枚の画像を処理しました。処理できなかった画像があります。"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(out0.GetString())));
    EXPECT_TRUE(SameSamples(ReadBack(light2), MakeImage(4, 3, 200.0f))) << "the original stays as it was";
    // light1 can still serve as the source here because row 2 saved to another name.
    EXPECT_TRUE(SameSamples(ReadBack(out2), Expected(ReadBack(light1), dark1)));
    CString ok;
    dlg->GetDlgItem(IDOK)->GetWindowText(ok);
    EXPECT_EQ(ok, CString("OK")) << "the failed run leaves the dialog open and idle";

    // Opened without saving: only the row that fits becomes a window.
    Result(2);
    AfxTestClick(dlg.get(), IDOK);
    int documents = 0;
    // GetNextDoc moves pos on to the next document and makes it null after the last, so the loop
    // has no step of its own.
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) {
        CDocument* doc = tmpl->GetNextDoc(pos);
        ++documents;
        EXPECT_TRUE(SameSamples(*ImageOf(doc), Expected(ReadBack(light1), dark1)));
    }
    EXPECT_EQ(documents, 1);
    // Still 2 rather than 4, so the counts start again with each run.
    EXPECT_EQ(dlg->m_Run.m_nFailed, 2);
}

TEST_F(DarkFlat2Test, AFailedWriteFailsTheRowAndKeepsTheResultOpen)
{
    // The save name is taken by a folder, so the file cannot be written.
    ASSERT_TRUE(QDir(dir.path()).mkpath("taken.fts/inside"));
    // The nested folder made above also keeps this one from being empty.
    const CString taken = Folder() + "/taken.fts";
    Open();
    Row(0, light1, dark1, "");
    dlg->m_Table.InsertString(0, 3, taken, TRUE);
    Row(1, light2, dark2, "");
    const CString out = Folder() + "/light2_c.fts";
    dlg->m_Table.InsertString(1, 3, out, TRUE);
    Result(1);
    AfxTestClick(dlg.get(), IDOK);

    // The row counts as failed although its result is opened, because the count follows the write.
    EXPECT_EQ(dlg->m_Run.m_nDone, 1);
    EXPECT_EQ(dlg->m_Run.m_nFailed, 1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), CString("2枚中1枚の画像を処理しました。処理できなかった画像があります。"));
    EXPECT_TRUE(QFileInfo(QString::fromUtf8(taken.GetString())).isDir());
    EXPECT_TRUE(SameSamples(ReadBack(out), Expected(ReadBack(light2), dark2)));
    // Both results are open; the one that could not be written is not titled with the name it lacks.
    std::vector<CString> titles;
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) {
        CDocument* doc = tmpl->GetNextDoc(pos);
        EXPECT_TRUE(doc->IsModified());
        titles.push_back(doc->GetTitle());
    }
    // Titles are compared by position, so the documents must be listed in row order.
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_NE(titles[0], taken);
    EXPECT_EQ(titles[1], out);
}

TEST_F(DarkFlat2Test, OpenWithoutSavingGivesNewModifiedWindowsAndWritesNothing)
{
    Open();
    Row(0, light1, dark1, "");
    Row(1, light2, dark2, "");
    // No row has a save name, which would mean overwriting the originals if this choice saved
    // anything.
    Result(2);
    AfxTestClick(dlg.get(), IDOK);
    std::vector<CString> titles;
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) {
        CDocument* doc = tmpl->GetNextDoc(pos);
        EXPECT_TRUE(doc->IsModified());
        titles.push_back(doc->GetTitle());
    }
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], CString("NewImage.fts"));
    // Two unsaved results must not share a title, or the user could not tell them apart.
    EXPECT_NE(titles[1], titles[0]);
    EXPECT_TRUE(SameSamples(ReadBack(light1), MakeImage(4, 3, 100.0f)));
    EXPECT_TRUE(boxes.empty()) << "nothing is overwritten, so nothing is asked";
}

TEST_F(DarkFlat2Test, SaveThenOpenTitlesTheWindowWithTheSavePath)
{
    Open();
    Row(0, light1, dark1, "");
    const CString out = Folder() + "/light1_c.fts";
    dlg->m_Table.InsertString(0, 3, out, TRUE);
    Result(1);
    AfxTestClick(dlg.get(), IDOK);
    POSITION pos = tmpl->GetFirstDocPosition();
    ASSERT_NE(pos, nullptr);
    // The title is the full path, not just the file name.
    EXPECT_EQ(tmpl->GetNextDoc(pos)->GetTitle(), out);
    EXPECT_TRUE(QFileInfo::exists(QString::fromUtf8(out.GetString())));
}

TEST_F(DarkFlat2Test, CalibrationColumnsComeBackAndClearingForgetsThem)
{
    Open();
    Row(0, light1, dark1, flat1);
    // Rows 1 and 2 stay empty and row 3 has no dark, so the stored entries must carry their own
    // row and column.
    Row(3, light2, "", flat2);
    Close();

    // This is a new dialog object, so whatever its cells hold came from the registry.
    Open();
    EXPECT_EQ(Cell(0, 1), dark1);
    EXPECT_EQ(Cell(0, 2), flat1);
    EXPECT_EQ(Cell(3, 1), CString());
    EXPECT_EQ(Cell(3, 2), flat2);
    EXPECT_EQ(Cell(0, 0), CString()) << "images and save names are not kept";
    EXPECT_EQ(Cell(0, 3), CString());
    AfxTestClick(dlg.get(), CDlgBatchDarkFlat2::kClearId);
    Close();

    // A third opening is needed because clearing the visible table would not prove that the stored
    // entries are gone.
    Open();
    EXPECT_EQ(Cell(0, 1), CString());
    EXPECT_EQ(Cell(3, 2), CString());
}

TEST_F(DarkFlat2Test, OnlyTheFirst999StoredCellsComeBack)
{
    CString name;
    CString value;
    for (int i = 0; i < 1005; ++i) {
        name.Format("DarkFlat%03d", i);
        // A stored value is three digits of row, three of column, then the path: i = 998 gives
        // "998001/cal/dark998.fts", which is row 998, column 1. From i = 1000 the row wraps to 0.
        value.Format("%03d%03d/cal/dark%d.fts", i % 1000, 1, i);
        CRegistry::Write("DlgBatchDarkFlat2", name, value);
    }
    Open();
    int cells = 0;
    // Row 999 is included on purpose: reading one entry too many would fill it and make the count
    // 1000.
    for (int row = 0; row < 1000; ++row) cells += !Cell(row, 1).IsEmpty();
    EXPECT_EQ(cells, 999);
    EXPECT_EQ(Cell(998, 1), CString("/cal/dark998.fts"));
    AfxTestClick(dlg.get(), CDlgBatchDarkFlat2::kClearId);  // closing then stores only the end mark
}

TEST_F(DarkFlat2Test, SelectingAnEmptyCellAfterAFilledOneLeavesItEmpty)
{
    Open();
    Row(0, light1, "", "");
    dlg->m_Table.SetCurSel(0, 0);
    dlg->m_Table.SelChange();
    CString shown;
    dlg->GetDlgItemText(CDlgBatchDarkFlat2::kFileNameId, shown);
    EXPECT_EQ(shown, light1);
    // Text in the name field is written to the selected cell, so light1 left in the field could
    // end up in this empty one.
    dlg->m_Table.SetCurSel(2, 1);
    dlg->m_Table.SelChange();
    dlg->GetDlgItemText(CDlgBatchDarkFlat2::kFileNameId, shown);
    EXPECT_EQ(shown, CString());
    EXPECT_EQ(Cell(2, 1), CString());
    EXPECT_EQ(Cell(0, 0), light1);
}

TEST_F(DarkFlat2Test, ANameWithoutFolderIsJoinedToTheListedFolder)
{
    Open();
    AfxTestSetText(dlg.get(), CDlgBatchDarkFlat2::kFolderId, Folder());
    // The folder is set before this, since a bare name is completed from the folder shown at the
    // time it is typed.
    dlg->m_Table.SetCurSel(0, 1);
    AfxTestSetText(dlg.get(), CDlgBatchDarkFlat2::kFileNameId, "dark1.fts");
    EXPECT_EQ(Cell(0, 1), dark1);
}

}  // namespace

// The calibrated result keeps the values it was computed in: written as floats, with the sky below the dark
// below zero, and equal to (L - D) / F x mean(F) when read back through cfitsio.
TEST_F(DarkFlat2Test, TheResultIsWrittenAsTheRealsItWasComputedIn)
{
    // At (0, 0) the light is 95 and the dark 100, so the difference is -5. With the flat at 0.8
    // and a flat average of 1.0 the result is -6.25.
    const auto lightValue = [](int x, int y) { return 95.0f + 3.0f * x + y; };  // sky around the dark's level
    const auto darkValue = [](int x, int) { return x == 3 ? 107.0f : 100.0f; };
    const auto flatValue = [](int x, int y) { return 0.8f + 0.1f * x + 0.05f * y; };
    CVelImage light = Constant(4, 3, lightValue);
    light.SetOrgBitsPixel(16);  // as camera frames are read
    // With both inputs marked as 16 bits, the FLOAT_IMG check below shows that the output type is
    // not taken from them.
    CVelImage dark = Constant(4, 3, darkValue);
    dark.SetOrgBitsPixel(16);
    const CString lightPath = WriteFits("sky.fts", light);
    const CString darkPath = WriteFits("sky_dark.fts", dark);
    const CString flatPath = WriteFits("sky_flat.fts", Constant(4, 3, flatValue));
    const CString out = Folder() + "/sky_c.fts";
    Open();
    Row(0, lightPath, darkPath, flatPath);
    dlg->m_Table.SetCurSel(0, 3);
    AfxTestSetText(dlg.get(), CDlgBatchDarkFlat2::kFileNameId, out);
    Result(0);
    AfxTestClick(dlg.get(), IDOK);
    ASSERT_FALSE(dlg->m_bError);

    double flatMean = 0.0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) flatMean += static_cast<double>(flatValue(x, y)) / 12.0;
    fitsfile* file = nullptr;
    int status = 0, bitpix = 0, nulls = 0;
    ASSERT_EQ(fits_open_file(&file, out.GetString(), READONLY, &status), 0);
    // cfitsio calls pass status along and do no work once it holds an error, so the single check
    // after closing covers them all.
    fits_get_img_type(file, &bitpix, &status);
    std::vector<double> read(12);
    // Pixel numbers start at 1 in cfitsio. TDOUBLE has the samples converted while reading, and
    // the null pointer turns off the check for undefined pixels.
    fits_read_img(file, TDOUBLE, 1, 12, nullptr, read.data(), &nulls, &status);
    fits_close_file(file, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(bitpix, FLOAT_IMG);
    int below = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const double expected = (static_cast<double>(lightValue(x, y)) - darkValue(x, y)) /
                                    static_cast<double>(flatValue(x, y)) * flatMean;
            // Samples are stored row by row, so (2, 1) is element 1 * 4 + 2 = 6.
            EXPECT_NEAR(read[static_cast<size_t>(y * 4 + x)], expected, 1e-3) << x << "," << y;
            below += expected < 0.0;
        }
    // Guards the test data itself: eight pixels are negative, three at x = 0, two at x = 1 and
    // three at x = 3. Without them, clipping at zero would go unnoticed.
    EXPECT_GE(below, 3) << "the frame has sky below the dark";
}
