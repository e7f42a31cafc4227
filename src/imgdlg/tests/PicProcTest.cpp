/*
 * Compares the picture commands of CPicProc with the image library's operations run directly on
 * the same fixture image. The geometry and colour commands read the undo image and write the
 * target, so a test calls PrepareUndo before them; with an empty undo image they return 0 and
 * raise a message box. Setting the auto level needs no undo image: it only measures the picture,
 * and its limits are read back from the registry.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ImgAutoLevel.h"
#include "ImgDlgFixture.h"
#include "ImgFlip.h"
#include "ImgInvert.h"
#include "ImgRotate.h"
#include "NumericDDX.h"
#include "PicProc.h"
#include "PrcAutoLevel.h"
#include "Registry.h"
#include "UndoKind.h"

using imgdlg_test::DialogFixture;
using imgdlg_test::FixtureImage;
using imgdlg_test::SameBits;

namespace {

class PicProcTest : public DialogFixture {
protected:
    // The document's undo preparation before a command: the undo image takes the picture.
    void PrepareUndo()
    {
        // Create gives undo a buffer of the picture's format; the swap then puts the picture in
        // undo and the new buffer in image. What a geometry command leaves in image is therefore
        // its own output.
        undo.Create(image);
        image.Swap(undo);
    }
};

// Pairs a geometry command with the library call whose result it must equal.
struct OneStep {
    const char* name;
    std::function<int(CPicProc&)> run;
    std::function<int(CVelImage& target, const CVelImage& source)> expected;
};

// The first argument of Do and Do90 picks the direction: 1 for mirror and rotate90C, 0 for updown
// and rotate90R.
const OneStep kOneSteps[] = {
    {"mirror", [](CPicProc& p) { return p.DoMirror(); },
     [](CVelImage& t, const CVelImage& s) { return ImgApply<CImgFlip>(t, [&](CImgFlip& op) { return op.Do(1, &s, 1); }); }},
    {"updown", [](CPicProc& p) { return p.DoUpdown(); },
     [](CVelImage& t, const CVelImage& s) { return ImgApply<CImgFlip>(t, [&](CImgFlip& op) { return op.Do(0, &s, 1); }); }},
    {"rotate90C", [](CPicProc& p) { return p.DoRotate90C(); },
     [](CVelImage& t, const CVelImage& s) { return ImgApply<CImgRotate>(t, [&](CImgRotate& op) { return op.Do90(1, &s, 1); }); }},
    {"rotate90R", [](CPicProc& p) { return p.DoRotate90R(); },
     [](CVelImage& t, const CVelImage& s) { return ImgApply<CImgRotate>(t, [&](CImgRotate& op) { return op.Do90(0, &s, 1); }); }},
    {"rotate180", [](CPicProc& p) { return p.DoRotate180(); },
     [](CVelImage& t, const CVelImage& s) { return ImgApply<CImgRotate>(t, [&](CImgRotate& op) { return op.Do180(&s, 1); }); }},
};

}  // namespace

TEST_F(PicProcTest, EachGeometryCommandIsTheLibraryOperationAndDropsTheReferencePoints)
{
    for (int planes : {1, 3})
        for (const OneStep& step : kOneSteps) {
            // Each round needs a new picture, because the round before left its result in image
            // and its source in undo.
            UseImage(FixtureImage(planes));
            // Set before PrepareUndo, so that the points belong to the picture the command starts
            // from.
            image.SetStdPt(0, CfPoint(3, 4));
            image.SetStdPt(1, CfPoint(9, 2));
            PrepareUndo();
            CVelImage expected;
            expected.Create(original);
            ASSERT_TRUE(step.expected(expected, original));
            CPicProc proc;
            proc.Set(&doc, &image, &undo);
            EXPECT_EQ(step.run(proc), 1) << step.name;
            // SameBits compares the sizes before the samples, so a result of the wrong shape fails
            // too.
            EXPECT_TRUE(SameBits(image, expected)) << step.name << " planes " << planes;
            EXPECT_EQ(image.GetStdPtNum(), 0) << step.name;
            EXPECT_TRUE(boxes.empty()) << step.name;
        }
}

TEST_F(PicProcTest, InvertTakesARectangleInAnyCornerOrder)
{
    CVelImage expected;
    // Starts as a full copy because the operation is given only the rectangle; the pixels around
    // it have to match as well.
    expected.CopyImage(original);
    CRect area(3, 2, 11, 9);
    ImgApply<CImgInvert>(expected, [&](CImgInvert& op) { op.Do(&original, &area, 1); });
    PrepareUndo();
    image.CopyImage(undo);  // the command works on a copy: pixels outside the rectangle stay
    CPicProc proc;
    proc.Set(&doc, &image, &undo);
    // The same area as above with left and right, and top and bottom, exchanged. DoInvert must
    // also put the caller's rectangle in order, from (11, 9, 3, 2) to (3, 2, 11, 9).
    CRect reversed(11, 9, 3, 2);
    EXPECT_EQ(proc.DoInvert(&reversed), 1);
    EXPECT_EQ(reversed, area);
    EXPECT_TRUE(SameBits(image, expected));
}

TEST_F(PicProcTest, ColourAndGreyReportWhatTheConversionDid)
{
    // A picture already in the wanted kind: success, nothing to do.
    UseImage(FixtureImage(3));
    PrepareUndo();
    CPicProc proc;
    proc.Set(&doc, &image, &undo);
    EXPECT_EQ(proc.DoColorMode(), 1);

    UseImage(FixtureImage(1));
    PrepareUndo();
    proc.Set(&doc, &image, &undo);
    EXPECT_EQ(proc.DoColorMode(), 1);
    EXPECT_EQ(image.GetPlanes(), 3);
    // The grey plane is repeated in the new ones: plane 2 at (6, 5), the centre of the brighter
    // star, holds the grey sample.
    EXPECT_EQ(*image.GetImageAdr(6, 5, 2), *original.GetImageAdr(6, 5, 0));

    // No unprocessed picture to convert from: a failure, told to the user, not a blank colour image.
    UseImage(FixtureImage(1));
    // PrepareUndo is left out here and UseImage has emptied undo, so none of the three commands
    // has a source.
    proc.Set(&doc, &image, &undo);
    EXPECT_EQ(proc.DoColorMode(), 0);
    EXPECT_EQ(proc.DoGrayMode(), 0);
    EXPECT_EQ(proc.DoMirror(), 0);
    // One box for each refusal. The list is not cleared in this test, so the count also shows that
    // the two successful calls raised none.
    EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(PicProcTest, AutoLevelSettingsComeFromTheSelectionOrTheWholeImage)
{
    // This corner holds the star at (6, 5) but not the one at (17, 13).
    view->selection = CRect(0, 0, 12, 10);
    CPicProc proc;
    proc.Set(&doc, &image, &undo);
    EXPECT_EQ(proc.SetAutoLevel(), 1);
    double low = 0, high = 0, expectedLow = 0, expectedHigh = 0;
    CPrcAutoLevel::ReadReg(&low, &high, nullptr);
    ImgApply<CImgAutoLevel>(image, [&](CImgAutoLevel& op) { return op.Get(expectedLow, expectedHigh, &view->selection); });
    CFltPtrCtrl cut;
    // The stored limits are compared with the measured ones after V(value, 1e-6), not with the raw
    // results.
    EXPECT_DOUBLE_EQ(low, cut.V(expectedLow, 1e-6));
    EXPECT_DOUBLE_EQ(high, cut.V(expectedHigh, 1e-6));
    EXPECT_TRUE(SameBits(image, original));

    // Without a view the whole image is measured.
    doc.RemoveView(view);
    // The command keeps its earlier binding, so it has to notice at the time of the call that the
    // document has no view.
    proc.SetAutoLevel();
    CPrcAutoLevel::ReadReg(&low, &high, nullptr);
    ImgApply<CImgAutoLevel>(image, [&](CImgAutoLevel& op) { return op.Get(expectedLow, expectedHigh, nullptr); });
    EXPECT_DOUBLE_EQ(low, cut.V(expectedLow, 1e-6));
    // Put back because TearDown removes the view from the document again.
    doc.AddView(view);
}
