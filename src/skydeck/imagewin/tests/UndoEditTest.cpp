/*
 * Runs the edit and image commands on real documents and views and checks what they leave in the
 * image, the undo image, the selection and the menu state. An operation first calls
 * PrepareUndoBuf, then changes the image; Undo(TRUE) exchanges the two, so a second call redoes,
 * while Undo(FALSE) leaves the undo image empty. Commands go through OnCmdMsg as from a menu, and
 * their enabled state is asked for separately. Dialogs are answered by a handler registered before
 * the call that opens them.
 */
#include "ImageWindowFixture.h"

#include "CmdTarget.h"
#include "DlgNewImage.h"

namespace {

class UndoEdit : public ImageWindowTest {
protected:
    // A document of a w x h FITS image whose samples are x + 10 y.
    CVelimgDoc* OpenRamp(int width, int height)
    {
        // Up to 10 columns each pixel has a value of its own, so a shifted or swapped coordinate
        // shows: (2, 3) is 32 and (3, 2) is 23.
        CVelimgDoc* doc = Open(WriteFits("ramp.fts", width, height, [](int x, int y) { return x + 10 * y; }));
        EXPECT_NE(doc, nullptr);
        return doc;
    }
    static float At(CVelimgDoc* doc, int x, int y, int plane = 0) { return doc->GetImage()->GetPixelGrayRaw(x, y, plane); }
    // Asks the target for the state of a command without running it; the answer is read from
    // m_bEnabled and m_strText of the returned object.
    static CCmdUI Update(CCmdTarget* target, UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(target, TRUE);
        return ui;
    }
    // The image operation of an image command: the pixels before it go to the undo image.
    static void AddOne(CVelimgDoc* doc)
    {
        // A failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(doc->PrepareUndoBuf(UNDOBUF_SWAP));
        CVelImage* image = doc->GetImage();
        const CVelImage* undo = doc->GetUndoImage();
        // Reads only the undo image and writes each sample of plane 0, so the result does not
        // depend on what the image holds after the swap.
        for (int y = 0; y < image->GetHeight(); ++y)
            for (int x = 0; x < image->GetWidth(); ++x)
                image->SetPixelGrayRaw(x, y, undo->GetPixelGrayRaw(x, y, 0) + 1.0f, 0);
        doc->SetModifiedFlag(TRUE);
    }
    // Drags the selection from image pixel a to pixel b in the document's first view.
    static void Select(CVelimgDoc* doc, CPoint a, CPoint b, bool release = true)
    {
        CVelimgView* view = ViewOf(doc);
        CRect from, to;
        // The centre of a pixel's client cell is used, so the point falls in that pixel whatever
        // zoom and margin the view has. The view must therefore have its size before this is
        // called.
        ASSERT_TRUE(view->GetGeometry().ImageToClientCell(a.x, a.y, &from));
        ASSERT_TRUE(view->GetGeometry().ImageToClientCell(b.x, b.y, &to));
        doc->m_Tracker.StartTrack(view, from.CenterPoint().x, from.CenterPoint().y);
        doc->m_Tracker.Track(to.CenterPoint().x, to.CenterPoint().y);
        // Without the release the tracker stays in mid-drag, and the caller has to end it, as the
        // copy test does with Cancel.
        if (release) doc->m_Tracker.EndTrack(to.CenterPoint().x, to.CenterPoint().y);
    }
};

TEST_F(UndoEdit, UndoTwiceRedoesAndTheMenuTextFollows)
{
    CVelimgDoc* doc = OpenRamp(8, 6);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(Update(doc, ID_EDIT_UNDO).m_bEnabled);  // nothing to undo yet
    AddOne(doc);
    struct Step { float value; const char* text; };
    // Each value is what the image holds before the command is sent: AddOne made 33 of 32, the
    // first command gives 32 back, the second 33 again. The text names what the next command would
    // do.
    const Step steps[] = {{33.0f, "元に戻す(&U)\tCtrl+Z"}, {32.0f, "やり直し(&U)\tCtrl+Z"}, {33.0f, "元に戻す(&U)\tCtrl+Z"}};
    // Drops what was recorded up to here, so that the three commands alone are counted below.
    shell.replaced.clear();
    for (const Step& s : steps) {
        EXPECT_EQ(At(doc, 2, 3), s.value);
        const CCmdUI ui = Update(doc, ID_EDIT_UNDO);
        EXPECT_TRUE(ui.m_bEnabled);
        EXPECT_EQ(ui.m_strText, CString(s.text));
        doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
    }
    EXPECT_TRUE(doc->IsModified());
    // windows holding the image hear of each exchange
    EXPECT_EQ(shell.replaced, std::vector<CDocument*>(3, doc));

    // undo without redo drops the edited image
    AddOne(doc);
    // The three exchanges ended at 32, so AddOne made 33 again and this goes back to 32.
    doc->Undo(FALSE);
    EXPECT_EQ(At(doc, 2, 3), 32.0f);
    EXPECT_TRUE(doc->GetUndoImage()->IsEmpty());
    EXPECT_FALSE(Update(doc, ID_EDIT_UNDO).m_bEnabled);
}

TEST_F(UndoEdit, LevelsOfEveryPlaneComeBackAndGoAgain)
{
    shell.newColour = 1;
    CVelimgDoc* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    CVelImage* image = doc->GetImage();
    ASSERT_EQ(image->GetPlanes(), 3);
    // Levels differ from plane to plane, plane 2 getting 20 and 102, so planes mixed up by the
    // undo would show. The qualified call runs CImage's own SetLevel even if CVelImage overrides
    // it.
    for (int p = 0; p < 3; ++p) image->CImage::SetLevel(p, 10.0 * p, 100.0 + p);
    ASSERT_TRUE(doc->PrepareUndoBuf(UNDOBUF_LEVEL));
    for (int p = 0; p < 3; ++p) image->CImage::SetLevel(p, 1.0, 2.0);
    // Cleared so that the 1 expected below comes from the undo alone.
    doc->m_nRefreshRequest = 0;
    EXPECT_TRUE(Update(doc, ID_EDIT_UNDO).m_bEnabled);
    doc->Undo(TRUE);
    // The image pointer was taken before the undo, so this also relies on the document keeping the
    // same CVelImage object.
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(image->GetLevelMin(p), 10.0 * p) << p;
        EXPECT_EQ(image->GetLevelMax(p), 100.0 + p) << p;
    }
    EXPECT_EQ(doc->m_nRefreshRequest, 1);
    // The second call is the redo: the levels 1 and 2 set after PrepareUndoBuf return.
    doc->Undo(TRUE);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(image->GetLevelMax(p), 2.0) << p;
}

TEST_F(UndoEdit, APenStrokeAfterAnUndoIsUndoneAlone)
{
    CVelimgDoc* doc = OpenRamp(8, 6);
    ASSERT_NE(doc, nullptr);
    doc->m_Tools.GetPen().SetType(CPrcPen::Foreground);
    doc->m_Tools.PenDown(doc, CPoint(1, 1));
    doc->m_Tools.PenUp();
    const float painted = At(doc, 1, 1);
    // If the pen painted the value already there, 1 + 10 * 1 = 11, the undo below would prove
    // nothing.
    ASSERT_NE(painted, 11.0f);
    doc->Undo(TRUE);
    EXPECT_EQ(At(doc, 1, 1), 11.0f);
    EXPECT_TRUE(doc->IsUndone());

    // The undo image now holds the first stroke, ready for a redo. The new stroke has to replace
    // it with the present pixels; otherwise the next Undo would paint (1, 1) again.
    doc->m_Tools.PenDown(doc, CPoint(4, 2));
    doc->m_Tools.PenUp();
    EXPECT_FALSE(doc->IsUndone());
    doc->Undo(TRUE);
    EXPECT_EQ(At(doc, 4, 2), 24.0f);
    EXPECT_EQ(At(doc, 1, 1), 11.0f);  // the earlier stroke stays undone, it is not redone with this one
}

TEST_F(UndoEdit, WhenTheDialogPreparesItsOwnUndoNothingCanBeUndoneBefore)
{
    // The setting decides what UNDOBUF_DEFAULT does and is looked up when PrepareUndoBuf runs, as
    // the change to 0 below takes effect on the same document. With 2 the call still succeeds but
    // keeps no copy.
    CRegistry::Write("General", "UndoDefault", 2);
    CVelimgDoc* doc = OpenRamp(4, 4);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->PrepareUndoBuf(UNDOBUF_DEFAULT));
    EXPECT_TRUE(doc->GetUndoImage()->IsEmpty());
    EXPECT_FALSE(Update(doc, ID_EDIT_UNDO).m_bEnabled);
    CRegistry::Write("General", "UndoDefault", 0);
    ASSERT_TRUE(doc->PrepareUndoBuf(UNDOBUF_DEFAULT));
    EXPECT_FALSE(doc->GetUndoImage()->IsEmpty());
}

TEST_F(UndoEdit, CopyTakesExactlyTheFinishedSelection)
{
    CVelimgDoc* doc = OpenRamp(8, 6);
    ASSERT_NE(doc, nullptr);
    CVelimgView* view = ViewOf(doc);
    SizeView(view, 200, 150);
    Select(doc, CPoint(3, 1), CPoint(3, 4), false);  // still being dragged
    EXPECT_FALSE(Update(view, ID_EDIT_COPY).m_bEnabled);
    EXPECT_TRUE(Update(view, ID_EDIT_SELECTNONE).m_bEnabled);
    doc->m_Tracker.Cancel();
    Select(doc, CPoint(3, 1), CPoint(3, 4));
    CRect selection;
    ASSERT_TRUE(doc->m_Tracker.GetRect(&selection));
    // Pixels (3, 1) to (3, 4) inclusive: one column and four rows. Unequal sides let the check of
    // the pasted size catch swapped axes as well as a missing last row.
    ASSERT_EQ(selection, CRect(3, 1, 4, 5));
    EXPECT_TRUE(Update(view, ID_EDIT_COPY).m_bEnabled);
    view->OnCmdMsg(ID_EDIT_COPY, CN_COMMAND, nullptr, nullptr);

    CVelImage pasted;
    CReadParam params;
    params.SetFileType(11);
    int autoLevel = 0;
    // Reads the clipboard back through the image reader, so the size comes from what Copy really
    // put there and not from the selection.
    ASSERT_TRUE(CVelImageIO::ReadFile(&pasted, "CLIPBOARD:", &params, -32, &autoLevel));
    ASSERT_EQ(pasted.GetWidth(), 1);
    ASSERT_EQ(pasted.GetHeight(), 4);

    view->OnCmdMsg(ID_EDIT_SELECTNONE, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(doc->m_Tracker.GetState(), CImageTracker::None);
    EXPECT_FALSE(Update(view, ID_EDIT_SELECTNONE).m_bEnabled);
    view->OnCmdMsg(ID_EDIT_SELECTALL, CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(doc->m_Tracker.GetRect(&selection));
    EXPECT_EQ(selection, CRect(0, 0, 8, 6));
}

TEST_F(UndoEdit, CropKeepsTheUncroppedImageForUndoAndNeedsAPartialSelection)
{
    CVelimgDoc* doc = OpenRamp(8, 6);
    ASSERT_NE(doc, nullptr);
    CVelimgView* view = ViewOf(doc);
    SizeView(view, 200, 150);
    view->OnCmdMsg(ID_EDIT_SELECTALL, CN_COMMAND, nullptr, nullptr);
    // Cropping to the whole image would change nothing, so the command is off although a selection
    // exists.
    EXPECT_FALSE(Update(doc, ID_IMAGE_CROP).m_bEnabled);
    Select(doc, CPoint(2, 1), CPoint(5, 3));
    EXPECT_TRUE(Update(doc, ID_IMAGE_CROP).m_bEnabled);
    doc->OnCmdMsg(ID_IMAGE_CROP, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(doc->GetImage()->GetWidth(), 4);
    EXPECT_EQ(doc->GetImage()->GetHeight(), 3);
    // Columns 2 to 5 and rows 1 to 3 are kept, 4 x 3 pixels. The new (0, 0) is the old (2, 1): 2 +
    // 10 = 12.
    EXPECT_EQ(At(doc, 0, 0), 12.0f);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetUndoImage()->GetWidth(), 8);
    doc->OnCmdMsg(ID_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(doc->GetImage()->GetWidth(), 8);
}

TEST_F(UndoEdit, ColourTargetsTurnThisImageColourOrFillANewWindow)
{
    CVelimgDoc* doc = OpenRamp(6, 4);
    ASSERT_NE(doc, nullptr);
    // With 0 the document's own image is turned into three planes and returned as the target; with
    // 1, further down, a new document is made.
    CRegistry::Write("General", "NewImageWhenRGB", 0);
    CVelImage* target = nullptr;
    CVelImage* undo = nullptr;
    CDocument* out = nullptr;
    ASSERT_EQ(doc->ChooseColorTarget("-RGB", doc->GetImage(), &target, &undo, &out, "RGB合成", TRUE), 1);
    EXPECT_EQ(out, doc);
    EXPECT_EQ(target, doc->GetImage());
    EXPECT_EQ(target->GetPlanes(), 3);
    // The grey sample 2 + 10 * 3 must also be in the last plane, not just in the first.
    EXPECT_EQ(target->GetPixelGrayRaw(2, 3, 2), 32.0f);
    EXPECT_EQ(undo->GetPlanes(), 1);  // the grey image waits for Undo

    // a new window: the reference's samples go into all three of its planes
    CRegistry::Write("General", "NewImageWhenRGB", 1);
    CVelImage grey(-32, 6, 4, 1, 1.0, 0.0, 1, nullptr, nullptr);
    // The ramp holds 21 at (1, 2), so finding 7 there shows that the samples come from the
    // reference image and not from the document.
    grey.SetPixelGrayRaw(1, 2, 7.0f, 0);
    // Has to be registered before the call, because ChooseColorTarget returns only once its dialog
    // has been closed.
    AfxTestWhenModal([](CWnd* wnd) {
        AfxTestClick(wnd, 1467);
        AfxTestClick(wnd, IDOK);
    });
    ASSERT_EQ(doc->ChooseColorTarget("-RGB", &grey, &target, &undo, &out, "RGB合成", TRUE), 1);
    ASSERT_NE(out, doc);
    // The suffix goes in front of the extension of the first document's title, ramp.fts.
    EXPECT_EQ(out->GetTitle(), CString("ramp-RGB.fts"));
    for (int p = 0; p < 3; ++p) EXPECT_EQ(target->GetPixelGrayRaw(1, 2, p), 7.0f) << p;
    EXPECT_EQ(undo, dynamic_cast<CVelimgDoc*>(out)->GetUndoImage());

    AfxTestWhenModal([](CWnd* wnd) { AfxTestClick(wnd, IDCANCEL); });
    // Cancel gives 0. The output pointers still hold values from the call before, so only the
    // return value is looked at.
    EXPECT_EQ(doc->ChooseColorTarget("-RGB", &grey, &target, &undo, &out, "RGB合成", TRUE), 0);
}

TEST_F(UndoEdit, NewDocumentWithSizeTakesTheChosenSizeAndTitle)
{
    CVelimgDoc* doc = OpenRamp(6, 4);
    ASSERT_NE(doc, nullptr);
    CString proposed;
    // Capturing by reference works because the handler runs inside NewDocumentWithSize, while
    // proposed is alive. It reads the title before OK closes the dialog.
    AfxTestWhenModal([&](CWnd* wnd) {
        wnd->GetDlgItemText(1440, proposed);
        AfxTestSetText(wnd, 1441, "12");
        AfxTestClick(wnd, IDOK);
    });
    CVelImage* image = nullptr;
    CDocument* made = nullptr;
    ASSERT_EQ(doc->NewDocumentWithSize("-dev", doc->GetImage(), &image, &made, "惑星現像"), 1);
    EXPECT_EQ(proposed, CString("ramp-dev.fts"));
    EXPECT_EQ(made->GetTitle(), CString("ramp-dev.fts"));
    // The width is the 12 typed into the dialog; the height was left as proposed, the 4 of the
    // reference image.
    EXPECT_EQ(image->GetWidth(), 12);
    EXPECT_EQ(image->GetHeight(), 4);
}

}  // namespace
