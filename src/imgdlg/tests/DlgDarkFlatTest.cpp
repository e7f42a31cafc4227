/*
 * Checks the dialog that subtracts a dark frame and divides out a flat, with its choices made
 * through the registry and not by clicks. A test first writes the check marks with Checks and the
 * frames with Store, and only then runs the dialog and presses OK. The result is compared with the
 * library's own dark and flat steps done by hand, or with the original where nothing may change.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "DlgDarkFlat.h"
#include "ImgDlgFixture.h"
#include "Registry.h"
#include "TestControls.h"
#include "VelImageIO.h"

using imgdlg_test::DialogFixture;
using imgdlg_test::FixtureImage;
using imgdlg_test::SameBits;

namespace {

// Makes a one-plane float frame with a repeating pattern: base + slope * ((3x + 5y) % 7), so the
// values run from base to base + 6 * slope. With base 100 and slope 5, pixel (2, 1) has 11 % 7 = 4
// and holds 120. Neighbours differ, so a frame applied out of place would show in the comparison.
CVelImage Frame(int width, int height, float base, float slope)
{
    CVelImage frame(-32, width, height, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) *frame.GetImageAdr(x, y, 0) = base + slope * ((x * 3 + y * 5) % 7);
    frame.SetLevel(0, 0.0, 1000.0);
    return frame;
}

class DlgDarkFlatTest : public DialogFixture {
protected:
    // Writes the frame as a FITS file and makes it the stored choice of a list ("DarkFile", ...).
    CString Store(const char* value, CVelImage frame)
    {
        const CString path = CString(dir.path().toUtf8().constData()) + "/" + value + ".fts";
        EXPECT_TRUE(CVelImageIO::WriteImageFile(&frame, path, FALSE));
        // The 0 appended to the name makes this the first entry of the list, the one the dialog
        // starts with.
        CRegistry::Write("DarkFlat", CString(value) + "0", path);
        return path;
    }
    // Sets the three check marks. They live in the section DlgDarkFlat, while the file lists
    // written by Store are in DarkFlat, so the one can change without the other.
    void Checks(int dark, int flat, int darkForFlat)
    {
        CRegistry::Write("DlgDarkFlat", "DarkFileCheck", dark, CRegistry::flag);
        CRegistry::Write("DlgDarkFlat", "FlatFileCheck", flat, CRegistry::flag);
        CRegistry::Write("DlgDarkFlat", "DarkFileForFlatCheck", darkForFlat, CRegistry::flag);
    }
    INT_PTR RunOk(CDlgDarkFlat& dlg)
    {
        return Run(dlg, [&] { AfxTestClick(&dlg, IDOK); });
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(DlgDarkFlatTest, ChecksOffOrNoChoiceChangeNothing)
{
    Checks(0, 0, 0);
    // A usable dark is on the list, so only the cleared check mark can keep it from being applied.
    Store("DarkFile", Frame(24, 20, 100.0f, 5.0f));
    CDlgDarkFlat off;
    Run(off, [&] {
        EXPECT_FALSE(off.GetDlgItem(1025)->IsWindowEnabled());
        EXPECT_FALSE(off.GetDlgItem(1589)->IsWindowEnabled());
        AfxTestClick(&off, IDOK);
    });
    EXPECT_FALSE(off.m_bError);
    EXPECT_TRUE(SameBits(image, original));
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 900.0);
    // Both the variable and the default are 1, so reading 0 proves that the value really is
    // stored.
    int darkCheck = 1;
    CString darkFile;
    CRegistry::Read("DlgDarkFlat", "DarkFileCheck", 1, &darkCheck, CRegistry::flag);
    CRegistry::Read("DarkFlat", "DarkFile0", "", &darkFile);
    EXPECT_EQ(darkCheck, 0);
    EXPECT_NE(darkFile.Find("DarkFile.fts"), -1);  // the list's file stays stored

    // Dark on, but its list holds nothing: no dark step and no error.
    CRegistry::Write("DarkFlat", "DarkFile0", "");
    Checks(1, 0, 0);
    // A new target for the second half, so that its result does not depend on the first run.
    UseImage(FixtureImage(1));
    CDlgDarkFlat empty;
    RunOk(empty);
    EXPECT_FALSE(empty.m_bError);
    EXPECT_TRUE(SameBits(image, original));
}

TEST_F(DlgDarkFlatTest, DarkThenFlatAsTheImageLibraryDoesThem)
{
    Checks(1, 1, 1);
    const CVelImage dark = Frame(24, 20, 100.0f, 5.0f);
    const CVelImage flat = Frame(24, 20, 800.0f, 20.0f);
    const CVelImage flatDark = Frame(24, 20, 50.0f, 3.0f);
    Store("DarkFile", dark);
    Store("FlatFile", flat);
    Store("DarkFileForFlat", flatDark);
    CDlgDarkFlat dlg;
    RunOk(dlg);
    EXPECT_FALSE(dlg.m_bError);

    // The order matters: the image loses its dark first, the flat loses its own dark on a separate
    // copy, and only the corrected flat is then applied to the image.
    CVelImage expected(original);
    ASSERT_TRUE(CDlgDarkFlat::DoDark(expected, dark));
    CVelImage correctedFlat(flat);
    ASSERT_TRUE(CDlgDarkFlat::DoDark(correctedFlat, flatDark));
    ASSERT_TRUE(expected.FlatClbrtn(&correctedFlat, 1));
    EXPECT_TRUE(SameBits(image, expected));
    // The display levels moved down by the dark frame's mean.
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 900.0 - dark.GetAvrGrayRaw(0));
    EXPECT_DOUBLE_EQ(image.GetLevelMax(0), 22000.0 - dark.GetAvrGrayRaw(0));
}

TEST_F(DlgDarkFlatTest, ADarkOfAnotherSizeStopsBeforeTheFlatAndChangesNothing)
{
    Checks(1, 1, 0);
    // The dark is 20 wide and the target 24, while the flat below fits. A dialog that went on
    // after the failed dark would therefore alter the image.
    Store("DarkFile", Frame(20, 20, 100.0f, 5.0f));
    Store("FlatFile", Frame(24, 20, 800.0f, 20.0f));
    CDlgDarkFlat dlg;
    // Failure does not change the return value: OK still closes the dialog with IDOK, and m_bError
    // carries the outcome.
    EXPECT_EQ(RunOk(dlg), IDOK);
    EXPECT_TRUE(dlg.m_bError);
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_NE(boxes.front().Find("ダーク"), -1);
    EXPECT_TRUE(SameBits(image, original));
    // The display levels must stay as well, since a successful dark step would have lowered them
    // by its mean.
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 900.0);
}
