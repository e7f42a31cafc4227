/*
 * Drives CDlgFlat through its control ids while it runs modally and checks its colours, graph,
 * thumbnail, result and parameter files. A test hands Run a step that works the open dialog and
 * closes it with OK or Cancel; what the step leaves in captured variables, in image or in boxes is
 * judged during the step or after it. The result test repeats the operation directly on original
 * with the geometry read from the controls and compares the bits. The file tests keep their files
 * in a temporary directory, and the round trip answers the common dialogs through a responder that
 * teardown removes.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include "CommonDialogs.h"
#include "DlgFlat.h"
#include "ImgDlgFixture.h"
#include "ImgFlat.h"
#include "NightLooks.h"
#include "PrivateProfile.h"
#include "TestControls.h"

namespace {

using imgdlg_test::SameBits;

class FlatDialog : public imgdlg_test::DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        UseImage(imgdlg_test::FixtureImage(1, 120, 90));
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // directory.
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // The round-trip test's responder captures a local counter by reference, which is gone
        // once the body returns; a common dialog opened later must not call it.
        AfxSetCommonDialogResponder({});
        DialogFixture::TearDown();
    }
    // The dialog shown and its controls laid out, as after the first paint.
    void Shown(CDlgFlat& dlg)
    {
        // The condition never holds, so PumpUntil runs until it gives up by itself, which leaves
        // time for pending layout and paint events.
        PumpUntil([&] { return false; });
        dlg.UpdateWindow();
        QApplication::processEvents();
    }
    CString Path(const char* name) const { return CString(dir.filePath(name).toUtf8().constData()); }
    QTemporaryDir dir;
};

TEST_F(FlatDialog, FogUsesTheLineColourAndDisablesTheDirection)
{
    CDlgFlat dlg;
    ASSERT_EQ(Run(dlg, [&] {
                  Shown(dlg);
                  // The start state is checked first, so that the green line and the disabled
                  // controls further down are known to come from the selection.
                  EXPECT_TRUE(dlg.GetDlgItem(1301)->IsWindowEnabled());
                  EXPECT_EQ(dlg.m_Color, RGB(255, 0, 0));
                  AfxTestSelect(&dlg, 1577, 1);
                  EXPECT_EQ(dlg.m_Color, RGB(0, 255, 0));
                  EXPECT_FALSE(dlg.GetDlgItem(1301)->IsWindowEnabled());
                  EXPECT_FALSE(dlg.GetDlgItem(1302)->IsWindowEnabled());
                  AfxTestClick(&dlg, IDCANCEL);
              }),
              IDCANCEL);
}

// The correction curve over the profile in both night styles: its handles read on the graph's window colour,
// the red style's red included, where the line's red (or the fog's green) would vanish.
TEST_F(FlatDialog, TheCorrectionCurveReadsInEveryLook)
{
    // Declared outside the loop so that it outlives each dialog and each look put in force; its
    // destructor runs last.
    OrdinaryLookAfter restore;
    for (const TestLook& look : TestLooks()) {
        SCOPED_TRACE(look.name);
        // Comes before the dialog is constructed, so the dialog is built under this look and not
        // switched to it.
        PutLookInForce(look);
        CDlgFlat dlg;
        Run(dlg, [&] {
            Shown(dlg);
            CPoint centre, left, right;
            dlg.m_Graph.GetHandlePoint(centre, left, right);
            const QImage picture = dlg.m_Graph.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRgb ground = TestRgb(GetSysColor(COLOR_WINDOW));
            // The centre handle's square, 4 pixels about its point: the strongest pixel of its left side.
            double strongest = 1.0;
            // Nine rows of the single column centre.x - 4 are read. Rows outside the picture are
            // skipped, and if none is left strongest stays at its starting 1.0.
            for (int y = centre.y - 4; y <= centre.y + 4; ++y)
                if (y >= 0 && y < picture.height() && centre.x - 4 >= 0)
                    strongest = std::max(strongest, AfxContrastRatio(picture.pixel(centre.x - 4, y), ground));
            // (the ordinary look keeps the chosen colour, the fog's green on white among them)
            if (look.scheme >= 0) EXPECT_GE(strongest, AFX_GRAPH_MIN_CONTRAST);
            AfxTestClick(&dlg, IDCANCEL);
        });
    }
}

TEST_F(FlatDialog, IsophoteStepChangesOnlyTheThumbnail)
{
    CDlgFlat dlg;
    Run(dlg, [&] {
        Shown(dlg);
        // Counted after Shown, so that passes caused by opening the dialog are not charged to the
        // check box or the spin.
        const int passes = view->passes;
        AfxTestCheck(&dlg, 1580, 1);
        AfxTestSpin(&dlg, 1586, 1);
        EXPECT_EQ(dlg.m_nContourStep, 11);
        EXPECT_EQ(view->passes, passes);
        AfxTestClick(&dlg, IDCANCEL);
    });
}

TEST_F(FlatDialog, ResultIsTheOperationOnTheGeometryOfTheControls)
{
    for (int method : {0, 1}) {
        // OK writes its result into image, so each method starts again from a fresh picture.
        UseImage(imgdlg_test::FixtureImage(1, 120, 90));
        CDlgFlat dlg;
        CPoint centre, a, b;
        double c1 = 0, c2 = 0;
        ASSERT_EQ(Run(dlg, [&] {
                      Shown(dlg);
                      AfxTestSelect(&dlg, 1577, method);  // the stored method may be either
                      CPoint gc, gl, gr;
                      dlg.m_Graph.GetHandlePoint(gc, gl, gr);
                      // The centre handle goes up 20 pixels and the left one 40 while the right
                      // stays, which gives a curve that must change the picture; the last check of
                      // the loop relies on it.
                      dlg.m_Graph.SetHandlePoint(CPoint(gc.x, gc.y - 20), CPoint(gl.x, gl.y - 40), gr);
                      CPoint graphCentre;
                      // The coefficients are read back from the graph instead of being worked out
                      // here, so the expected picture is made with the very doubles the dialog
                      // holds.
                      dlg.m_Graph.GetCurve(graphCentre, c1, c2);
                      // Method 0 is described by one centre point and method 1 by two points,
                      // hence the two overloads. The points are image coordinates and are read
                      // before OK closes the dialog.
                      ASSERT_TRUE(method == 0 ? dlg.m_Thumbnail.GetImagePt(centre) : dlg.m_Thumbnail.GetImagePt(a, b));
                      AfxTestClick(&dlg, IDOK);
                  }),
                  IDOK);
        CImgFlat expected;
        expected.CopyImage(original);
        // CalcMinMax works on a copy, so original stays as it was for the comparison at the end.
        CVelImage source(original);
        source.CalcMinMax();
        if (method == 0)
            expected.Do(&source, centre, c1, c2, nullptr, TRUE);
        else
            expected.Do(&source, a, b, c1, c2, nullptr, TRUE);
        EXPECT_TRUE(SameBits(image, expected)) << method;
        // Without this check a dialog and an operation that both did nothing would pass.
        EXPECT_FALSE(SameBits(image, original)) << method;
    }
}

TEST_F(FlatDialog, ParameterFilesRoundTripInDialogUnits)
{
    int answer = 0;
    // Answers by the order of the calls: 0 is the fog save, 1 the vig save, and from 2 on the fog
    // load. The clicks on 1013, 1013 and 1012 below must keep that order.
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall& call) {
        AfxCommonDialogAnswer a;
        a.ok = true;
        a.paths = {Path(answer == 0 ? "fog.txt" : answer == 1 ? "vig.txt" : "fog.txt")};
        if (call.kind == AfxCommonDialogCall::FileSave) {
            EXPECT_EQ(call.fileName.Left(4), "flat");
        }
        ++answer;
        return a;
    });
    CPoint savedCentre, savedLeft, savedRight, savedGraph[3];
    CDlgFlat dlg;
    Run(dlg, [&] {
        Shown(dlg);
        AfxTestSelect(&dlg, 1577, 1);
        // Drag the fog arrow's centre a little.
        CPoint c, s, e;
        dlg.m_Thumbnail.GetHandlePoint(c, s, e);
        // A whole drag by hand: press on the centre handle, move by (7, 3), release at the same
        // place. MouseMove returning TRUE shows that the press caught the handle.
        dlg.m_Thumbnail.LButtonDown(0, c);
        EXPECT_TRUE(dlg.m_Thumbnail.MouseMove(0, CPoint(c.x + 7, c.y + 3)));
        dlg.m_Thumbnail.LButtonUp(0, CPoint(c.x + 7, c.y + 3));
        dlg.m_Thumbnail.GetHandlePoint(savedCentre, savedLeft, savedRight);
        dlg.m_Graph.GetHandlePoint(savedGraph[0], savedGraph[1], savedGraph[2]);
        AfxTestClick(&dlg, 1013);  // fog.txt
        // Switching to method 0 before the second save gives the load something to undo: m_nMethod
        // can be 1 again only through fog.txt.
        AfxTestSelect(&dlg, 1577, 0);
        AfxTestClick(&dlg, 1013);  // vig.txt
        AfxTestClick(&dlg, 1012);  // load fog.txt
        EXPECT_EQ(dlg.m_nMethod, 1);
        CPoint c2, s2, e2;
        dlg.m_Thumbnail.GetHandlePoint(c2, s2, e2);
        // One pixel of difference is allowed because whole dialog units are coarser than pixels,
        // 1.5 pixels to the unit. A coordinate of 61 is 40.67 units, and 40 units are 60 pixels.
        for (auto [was, now] : {std::pair{savedCentre, c2}, std::pair{savedLeft, s2}, std::pair{savedRight, e2}}) {
            EXPECT_LE(std::abs(was.x - now.x), 1);
            EXPECT_LE(std::abs(was.y - now.y), 1);
        }
        AfxTestClick(&dlg, IDCANCEL);
    });
    const CString fog = Path("fog.txt"), vig = Path("vig.txt");
    EXPECT_EQ(AfxGetPrivateProfileString("General", "FileId", "", fog), "Flat");
    EXPECT_EQ(AfxGetPrivateProfileString("General", "FileVersion", "", fog), "4.0");
    // The default "none" comes back when the key is missing, so this proves that the fog file has
    // no GraphDir, while the file of method 0 has one.
    EXPECT_EQ(AfxGetPrivateProfileString("General", "GraphDir", "none", fog), "none");
    EXPECT_EQ(AfxGetPrivateProfileString("General", "GraphDir", "none", vig), "0");
    EXPECT_EQ(AfxGetPrivateProfileString("Thumbnail", "PointCenter", "", fog), CDlgFlat::PointText(savedCentre));
    // Points are dialog units: 6 x 12 base units make 4 x 8 units of 6 x 12 pixels.
    EXPECT_EQ(CDlgFlat::PointText(CPoint(60, 120)), "40,80");
    // Leading blanks and the blank item between the commas are passed over, which leaves 40 and
    // 80: 40 x 6 / 4 = 60 and 80 x 12 / 8 = 120.
    EXPECT_EQ(CDlgFlat::ParsePoint("  40, ,80"), CPoint(60, 120));
}

TEST_F(FlatDialog, AFileOfAnotherKindIsRefusedAndChangesNothing)
{
    const CString path = Path("other.txt");
    WritePrivateProfileString("General", "FileOwner", "Vimora", path);
    WritePrivateProfileString("General", "FileId", "Filter", path);
    WritePrivateProfileString("General", "FileVersion", "1.0", path);
    // Differs from the method 0 selected below, so a file read in spite of its kind would show in
    // m_nMethod.
    WritePrivateProfileString("General", "Method", "1", path);
    CDlgFlat dlg;
    Run(dlg, [&] {
        Shown(dlg);
        AfxTestSelect(&dlg, 1577, 0);
        EXPECT_FALSE(dlg.LoadParam(path));
        EXPECT_EQ(dlg.m_nMethod, 0);
        AfxTestClick(&dlg, IDCANCEL);
    });
    // The refusal is reported once. LoadParam is called directly, so no common dialog takes part.
    EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
