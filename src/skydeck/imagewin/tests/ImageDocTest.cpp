/*
 * Drives the image document through its life: creation, opening, pasting, saving, closing,
 * reverting and undo preparation. The tests send commands to the document or call its methods,
 * then read back pixels, the modified flag, titles, the document count and the files under m_dir.
 * A question blocks the call that raises it, so its answer has to be in place first: in answers
 * for message boxes, in the fields of shell for the new-image and close-all questions, and in a
 * modal handler or responder for dialogs. The texts of the message boxes gather in boxes, so a
 * test that counts them has to know what was there before.
 */
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <filesystem>

#include "CommonDialogs.h"
#include "Dialog.h"
#include "FileioMsg.h"
#include "TestControls.h"
#include "MemoryDIB.h"
#include "PicDoc.h"
#include "ImageWindowFixture.h"
#include "VelMessages.h"

namespace {

using ImageDoc = ImageWindowTest;

// The save dialog of the format is answered with OK.
void OkToFormatDialog()
{
    // Has to be called before the command that opens the dialog, as that command returns only once
    // the dialog has ended. EndDialog() closes it without going through its OK handler, so the
    // dialog's fields are neither edited nor read here. The static cast requires the modal window
    // to be a CDialog.
    AfxTestWhenModal([](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDOK); });
}

// Runs the same background through a grey and a colour image, both in one session, so the second
// pass also shows the title counter moving on.
TEST_F(ImageDoc, NewDocumentIsFilledWithTheBackgroundColour)
{
    struct Case {
        int colour;
        int planes;
        float values[3];
    };
    // The grey image holds the plain mean of the background: (30 + 60 + 90) / 3 = 60. Weights such
    // as 0.299, 0.587 and 0.114 would give about 54 and fail. The colour image keeps one component
    // per plane, in the order red, green, blue.
    const Case cases[] = {{0, 1, {60.0f, 60.0f, 60.0f}}, {1, 3, {30.0f, 60.0f, 90.0f}}};
    shell.background = RGB(30, 60, 90);
    for (const Case& c : cases) {
        shell.newColour = c.colour;
        CVelimgDoc* doc = NewDocument();
        ASSERT_NE(doc, nullptr);
        CVelImage* image = doc->GetImage();
        ASSERT_EQ(image->GetPlanes(), c.planes);
        EXPECT_EQ(image->GetWidth(), 8);
        for (int plane = 0; plane < c.planes; ++plane) {
            // Column 7 is the last one of a picture 8 wide, so a fill that stops short is noticed.
            EXPECT_EQ(image->GetPixelGrayRaw(0, 0, plane), c.values[plane]);
            EXPECT_EQ(image->GetPixelGrayRaw(7, 5, plane), c.values[plane]);
            // The levels are the full 0 to 255 and are not taken from the pixels: each plane holds
            // a single value, which would leave a range of zero width.
            EXPECT_EQ(image->GetLevelMin(plane), 0.0);
            EXPECT_EQ(image->GetLevelMax(plane), 255.0);
        }
        // No file holds the picture yet, so it counts as modified from the start.
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(image->GetSaveableFormat(), 1);  // ".fts" can be written
        // The format could be written but there is no file to write to. Save needs both, so it
        // stays disabled for such a document.
        EXPECT_EQ(image->GetSaveableFile(), 0);
        EXPECT_EQ(image->GetOrgFileFormat(), CString("(新規画像)"));
        // The colour choice is remembered in the registry. The default of -1 matches neither case,
        // so a missing entry fails too.
        EXPECT_EQ(CRegistry::Read("IO", "CreateNewColor", -1), c.colour);
    }
    EXPECT_EQ(shell.askedTitle, CString("New2.fts"));
    // The list may not exist at all, so the pointer is tested before its size.
    EXPECT_TRUE(AfxGetDocManager().GetRecentFileList() == nullptr ||
                AfxGetDocManager().GetRecentFileList()->GetSize() == 0);
}

TEST_F(ImageDoc, CancelledNewImageStepsTheTitleCounterBackAndTakenTitlesAreSkipped)
{
    shell.acceptNew = FALSE;
    EXPECT_EQ(NewDocument(), nullptr);
    // The second cancel shows the step back: had the first one used up its number, this one would
    // be asked as New2.fts.
    EXPECT_EQ(NewDocument(), nullptr);
    EXPECT_EQ(shell.askedTitle, CString("New1.fts"));
    EXPECT_EQ(DocumentCount(), 0);

    // An open document already called New1.fts: the next title skips it.
    CVelimgDoc* other = Open(WriteFlat("New1.fts", 4, 4, 1.0f));
    ASSERT_NE(other, nullptr);
    shell.acceptNew = TRUE;
    CVelimgDoc* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // The counter stands at its start after the cancels, so New1.fts would be next; the open file
    // has that title and the number moves on by one.
    EXPECT_EQ(doc->GetTitle(), CString("New2.fts"));
}

TEST_F(ImageDoc, OpenReadsTheFileUnmodifiedAndKeepsTheReadParameters)
{
    // Each value tells its position: (3, 2) holds 3 + 10 * 2 = 23. Swapped axes would read 32 and
    // rows stored upside down 13.
    const std::string path = WriteFits("m42.fts", 5, 4, [](int x, int y) { return x + 10 * y; });
    CVelimgDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), CString("m42.fts"));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetImage()->GetPixelGrayRaw(3, 2, 0), 23.0f);
    EXPECT_EQ(doc->GetReadParam().GetFileType(), IMGFILE_FITS);

    // A file that cannot be read leaves no document.
    const std::string broken = PathOf("broken.fts");
    // Two bytes cannot be a FITS header. The count of 1 afterwards is the m42.fts document, still
    // open.
    WriteBytes("broken.fts", {'n', 'o'});
    EXPECT_EQ(Open(broken), nullptr);
    EXPECT_EQ(DocumentCount(), 1);
    EXPECT_FALSE(boxes.empty());
}

TEST_F(ImageDoc, PseudoFileNamesCountOnlyAsTheWholePath)
{
    // A folder whose name ends in "CLIPBOARD:" holds an ordinary file.
    std::filesystem::create_directories(m_dir / "dataCLIPBOARD:");
    // The full path contains "CLIPBOARD:" but goes on after it, so a search for the text anywhere,
    // or at the end of the folder, would take it for a paste. The value 7 shows that the file was
    // read.
    const std::string inFolder = WriteFlat("dataCLIPBOARD:/a.fts", 3, 3, 7.0f);
    CVelimgDoc* file = Open(inFolder);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetImage()->GetPixelGrayRaw(1, 1, 0), 7.0f);
    EXPECT_FALSE(file->IsModified());

    // The clipboard itself: a new, modified document that stays off the recent files.
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(QColor(90, 90, 90));
    QApplication::clipboard()->setImage(picture);
    // Starts from fresh parameters so that nothing from the file opened above is carried over. The
    // type is set by hand because the document manager is called directly here.
    shell.readParam = CReadParam();
    shell.readParam.SetFileType(IMGFILE_CLIPBOARD);
    // The cast gives null for a failed open as well as for a document of another class; the
    // assertion below stops at both.
    auto* clip = dynamic_cast<CVelimgDoc*>(AfxGetDocManager().OpenDocumentFile("CLIPBOARD:"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetImage()->GetWidth(), 4);
    EXPECT_TRUE(clip->IsModified());
    // The title names the source, but the path stays empty: there is no file behind the picture.
    EXPECT_TRUE(clip->GetPathName().IsEmpty());
    EXPECT_EQ(clip->GetTitle(), CString("CLIPBOARD:"));
    // A second paste makes a second document.
    EXPECT_NE(AfxGetDocManager().OpenDocumentFile("CLIPBOARD:"), clip);
}

TEST_F(ImageDoc, SaveWritesTheFileAndAFailedSaveKeepsTheDocumentModified)
{
    const std::string path = WriteFlat("a.fts", 4, 3, 5.0f);
    CVelimgDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    doc->GetImage()->SetPixelGrayRaw(1, 1, 99.0f, 0);
    // Changing a pixel does not touch the flag, so the edit is declared by hand, as in the other
    // tests.
    doc->SetModifiedFlag(TRUE);
    OkToFormatDialog();
    doc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr);
    EXPECT_FALSE(doc->IsModified());
    CVelImage back;
    CReadParam params;
    params.SetFileTypeDefaulted(path.c_str());
    int autoLevel = 0;
    // Read into a separate image, so the value 99 can only come from the file and not from the
    // document's memory.
    ASSERT_EQ(CVelImageIO::ReadFile(&back, path.c_str(), &params, -32, &autoLevel), 1);
    EXPECT_EQ(back.GetPixelGrayRaw(1, 1, 0), 99.0f);

    // A target that cannot be replaced (a folder of that name): the document stays modified and closing
    // it is refused.
    std::filesystem::create_directories(m_dir / "taken.fts");
    // The save above cleared the flag. It is set again so that a failed save that clears it is
    // noticed.
    doc->SetModifiedFlag(TRUE);
    OkToFormatDialog();
    EXPECT_FALSE(doc->DoSave(PathOf("taken.fts").c_str(), TRUE));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "taken.fts"));
    // TRUE as second argument lets a successful save take over the new path. After the failure the
    // document must still belong to a.fts.
    EXPECT_NE(doc->GetPathName().Find("a.fts"), -1);
}

TEST_F(ImageDoc, SavingOverAFileKeepsItsRightsAndAReadOnlyFileIsRefused)
{
    namespace fs = std::filesystem;
    const std::string path = WriteFlat("private.fts", 4, 4, 1.0f);
    // Narrower than what a new file usually gets, so a save that puts a newly made file in the
    // place of the old one without carrying the rights over would show here.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    CVelimgDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    doc->GetImage()->SetPixelGrayRaw(1, 1, 99.0f, 0);
    doc->SetModifiedFlag(TRUE);
    OkToFormatDialog();
    doc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // Saved as a file that may not be written: refused with the file error, the file and the document
    // stay as they were.
    const std::string locked = WriteFlat("locked.fts", 4, 4, 5.0f);
    // Only the file is locked; its folder stays writable. On POSIX systems a rename over the file
    // would therefore succeed, so the refusal has to come from looking at the file's own rights.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto bytes = ReadBytes(locked);
    doc->SetModifiedFlag(TRUE);
    // Emptied so that the count of 1 below covers this save alone.
    boxes.clear();
    OkToFormatDialog();
    EXPECT_FALSE(doc->DoSave(locked.c_str(), TRUE));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(ReadBytes(locked), bytes);
    ASSERT_EQ(boxes.size(), 1u);
    // Position 0 means the box begins with message 2; what follows it is left open.
    EXPECT_EQ(boxes[0].Find(FileioMsgText(2)), 0);
}

TEST_F(ImageDoc, SaveAsTakesTheChosenPathAndRefusesAPlaceWhereNoFileCanBeMade)
{
    CVelimgDoc* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    // Answers for two Save As commands, used from the front: first a folder that does not exist,
    // then a usable path.
    std::vector<CString> chosen = {CString(PathOf("nowhere/x.fts").c_str()), CString(PathOf("sky.fts").c_str())};
    // The responder holds chosen by reference, so it has to be removed before chosen goes out of
    // scope. Each call uses up one path, and the vector must not be empty when it is called.
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer answer;
        answer.ok = true;
        answer.paths = {chosen.front()};
        chosen.erase(chosen.begin());
        return answer;
    });
    // A folder that does not exist: the file-error box, and the document stays as it was.
    doc->OnCmdMsg(ID_FILE_SAVE_AS, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find("nowhere"), -1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(std::filesystem::exists(m_dir / "nowhere"));

    OkToFormatDialog();
    doc->OnCmdMsg(ID_FILE_SAVE_AS, CN_COMMAND, nullptr, nullptr);
    AfxSetCommonDialogResponder({});
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), CString("sky.fts"));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "sky.fts"));
    // Written to a file of a writable format: Save is offered from now on.
    CCmdUI state;
    // The update handler is called directly with a hand-made CCmdUI, and m_bEnabled carries its
    // verdict back.
    state.m_nID = ID_FILE_SAVE;
    doc->OnUpdateFileSave(&state);
    EXPECT_TRUE(state.m_bEnabled);
}

// Saving as 16 bits a picture whose values do not fit asks what to do with them; the question is titled
// with the program's name, as every message box is.
TEST_F(ImageDoc, TheSixteenBitQuestionOfSaveAsNamesTheProgram)
{
    // The columns hold -100, 70000, 140000 and 210000, which fall below and above what 16 bits can
    // hold, signed or unsigned.
    CVelimgDoc* doc = Open(WriteFits("deep.fts", 4, 2, [](int x, int) { return x == 0 ? -100.0 : 70000.0 * x; }));
    ASSERT_NE(doc, nullptr);
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer answer;
        answer.ok = true;
        answer.paths = {CString(PathOf("deep16.fts").c_str())};
        return answer;
    });
    // Stays as it is if the question never appears, so the comparison below then fails with a
    // telling text.
    CString title = "(not asked)";
    AfxTestWhenModal([&](CWnd* format) {
        AfxTestClick(format, 1013);  // 16 bits
        AfxTestClick(format, 1011);
        // Armed from inside the format dialog, before its OK is clicked: that click opens the
        // question and does not return until the question has been answered.
        AfxTestWhenModal([&](CWnd* question) {
            question->GetWindowText(title);
            AfxTestClick(question, 1048);
            AfxTestClick(question, IDOK);
        });
        AfxTestClick(format, IDOK);
    });
    doc->OnCmdMsg(ID_FILE_SAVE_AS, CN_COMMAND, nullptr, nullptr);
    AfxSetCommonDialogResponder({});
    // With an empty program name, a box without a title would pass the comparison below.
    ASSERT_NE(CString(AfxGetAppName()), CString(""));
    EXPECT_EQ(title, CString(AfxGetAppName()));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "deep16.fts"));
}

TEST_F(ImageDoc, CloseAsksForAModifiedDocumentAndNoClosesWithoutSaving)
{
    CVelimgDoc* doc = Open(WriteFlat("a.fts", 4, 3, 5.0f));
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(TRUE);
    answers = {IDCANCEL};
    doc->OnCmdMsg(ID_FILE_CLOSE, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(DocumentCount(), 1);
    answers = {IDNO};
    doc->OnCmdMsg(ID_FILE_CLOSE, CN_COMMAND, nullptr, nullptr);
    // Posted messages are run before counting, so a close that finishes through one is included.
    Deliver();
    EXPECT_EQ(DocumentCount(), 0);
    // One box for each attempt, the cancelled one and the one answered with No.
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(ImageDoc, DocumentCreationHandsImageAndReadParametersToTheView)
{
    const std::string path = WriteFlat("m42.fts", 6, 5, 4.0f);
    CReadParam params;
    params.SetFileTypeDefaulted(path.c_str());
    CDocument* made = nullptr;
    CVelImage* image = nullptr;
    // Called without the document manager's open command. It hands back both the document and its
    // image, and the image must be the very object the document holds, not a copy.
    ASSERT_TRUE(CPicDoc::MakeNewDocument(CString(path.c_str()), &params, &made, &image));
    auto* doc = dynamic_cast<CVelimgDoc*>(made);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetImage(), image);
    EXPECT_EQ(doc->GetReadParam().GetFileType(), IMGFILE_FITS);
    CVelimgView* view = ViewOf(doc);
    // The display bitmap is ready as soon as creation returns; no Deliver() is needed in between.
    ASSERT_TRUE(view->IsDisplayBitmapValid());
    EXPECT_EQ(view->GetDisplayBitmap().GetWidth(), 6);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ImageDoc, SaveNeedsAWritableFormatAndAFile)
{
    CVelimgDoc* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    CCmdUI state;
    state.m_nID = ID_FILE_SAVE;
    doc->OnUpdateFileSave(&state);
    EXPECT_FALSE(state.m_bEnabled);
    // Sending the command goes past the disabled menu item, so the handler itself has to hold
    // back.
    doc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr);  // nothing happens
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(std::filesystem::exists(m_dir / "New1.fts"));
}

TEST_F(ImageDoc, SaveModifiedAsksOnlyForModifiedDocuments)
{
    CVelimgDoc* doc = Open(WriteFlat("a.fts", 4, 3, 5.0f));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_TRUE(boxes.empty());

    doc->SetModifiedFlag(TRUE);
    // Used from the front: Cancel makes SaveModified() return FALSE, No makes it return TRUE. TRUE
    // means that closing may go on, not that anything was written.
    answers = {IDCANCEL, IDNO};
    EXPECT_FALSE(doc->SaveModified());
    EXPECT_TRUE(doc->SaveModified());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].Find("a.fts"), -1);
}

TEST_F(ImageDoc, CloseAllAsksWithNoToAllOnlyForSeveralDocuments)
{
    CVelimgDoc* first = Open(WriteFlat("a.fts", 4, 3, 5.0f));
    ASSERT_NE(first, nullptr);
    first->SetModifiedFlag(TRUE);
    // While all windows are closing, the question goes through the shell with its extra button
    // instead of a message box, which is why boxes is still empty at the end.
    shell.SetCloseAll(TRUE);
    shell.yesNoAllAnswer = IDCANCEL;
    EXPECT_FALSE(first->SaveModified());
    EXPECT_FALSE(shell.IsCloseAll());  // Cancel stops the exit
    // One entry per question asked. With a single document there is no later one the button could
    // apply to.
    ASSERT_EQ(shell.noToAllEnabled.size(), 1u);
    EXPECT_FALSE(shell.noToAllEnabled[0]);

    CVelimgDoc* second = Open(WriteFlat("b.fts", 4, 3, 5.0f));
    ASSERT_NE(second, nullptr);
    second->SetModifiedFlag(TRUE);
    // The Cancel above switched the mode off, so it is switched on again, and the last answer is
    // reset so that the new round starts without it.
    shell.SetCloseAll(TRUE);
    shell.SetLastAnswer(0);
    shell.yesNoAllAnswer = CImageShell::kNoToAll;
    EXPECT_TRUE(first->SaveModified());
    EXPECT_TRUE(shell.noToAllEnabled.back());
    // Later documents close without a question and without saving.
    const size_t asked = shell.yesNoAllTexts.size();
    EXPECT_TRUE(second->SaveModified());
    EXPECT_EQ(shell.yesNoAllTexts.size(), asked);
    // Still modified, although closing was allowed: nothing was saved.
    EXPECT_TRUE(second->IsModified());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ImageDoc, RevertReadsTheFileAgainAndAFailedReadKeepsTheImage)
{
    const std::string path = WriteFlat("a.fts", 4, 3, 5.0f);
    CVelimgDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);

    // Not modified: read again without a question.
    doc->GetImage()->SetPixelGrayRaw(0, 0, 1.0f, 0);
    // The pixel was changed without setting the flag, so no question comes; the value going from 1
    // back to 5 proves that the file was read.
    doc->OnFileRevert();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(doc->GetImage()->GetPixelGrayRaw(0, 0, 0), 5.0f);

    // Modified: asked first; Cancel keeps the edit, OK reverts.
    doc->GetImage()->SetPixelGrayRaw(0, 0, 1.0f, 0);
    doc->SetModifiedFlag(TRUE);
    answers = {IDCANCEL};
    doc->OnFileRevert();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], CString("変更された画像を元に戻します。"));
    EXPECT_EQ(doc->GetImage()->GetPixelGrayRaw(0, 0, 0), 1.0f);
    answers = {IDOK};
    // Emptied so that it records this revert alone.
    shell.replaced.clear();
    doc->OnFileRevert();
    EXPECT_EQ(doc->GetImage()->GetPixelGrayRaw(0, 0, 0), 5.0f);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(shell.replaced, std::vector<CDocument*>{doc});  // windows holding the old image hear of it

    // The file is gone: the document keeps its image and stays modified.
    CVelImage* before = doc->GetImage();
    // The value 2 occurs neither in the file (5) nor in the earlier edit (1), so it shows which
    // picture survived.
    doc->GetImage()->SetPixelGrayRaw(0, 0, 2.0f, 0);
    doc->SetModifiedFlag(TRUE);
    std::filesystem::remove(path);
    CCmdUI state;
    state.m_nID = ID_FILE_REVERT;
    doc->OnUpdateFileRevert(&state);
    EXPECT_FALSE(state.m_bEnabled);
    answers = {IDOK};
    shell.replaced.clear();
    // Called in spite of the disabled item, and with the question answered by OK, so it is the
    // failing read that leaves the image alone. The equal pointer below shows that the image
    // object was not exchanged either.
    doc->OnFileRevert();
    EXPECT_TRUE(shell.replaced.empty());
    EXPECT_EQ(doc->GetImage(), before);
    EXPECT_EQ(doc->GetImage()->GetPixelGrayRaw(0, 0, 0), 2.0f);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ImageDoc, UndoPreparationSwapsCopiesAndCancelsBack)
{
    CVelimgDoc* doc = Open(WriteFlat("a.fts", 4, 3, 5.0f));
    ASSERT_NE(doc, nullptr);
    // Swapping moves the picture to the undo side and leaves a zeroed one to be filled with a
    // result. Cancelling moves it back and empties the undo side.
    ASSERT_EQ(doc->PrepareUndoBuf(UNDOBUF_SWAP), 1);
    EXPECT_EQ(doc->GetUndoImage()->GetPixelGrayRaw(1, 1, 0), 5.0f);
    EXPECT_EQ(doc->GetImage()->GetPixelGrayRaw(1, 1, 0), 0.0f);
    doc->CancelUndoBuf();
    EXPECT_EQ(doc->GetImage()->GetPixelGrayRaw(1, 1, 0), 5.0f);
    EXPECT_TRUE(doc->GetUndoImage()->IsEmpty());

    ASSERT_EQ(doc->PrepareUndoBuf(UNDOBUF_COPY), 1);
    // With a copy the current picture stays in use and can be edited. Cancelling only drops the
    // copy: the edit to 8 remains, unlike after a swap.
    doc->GetImage()->SetPixelGrayRaw(1, 1, 8.0f, 0);
    EXPECT_EQ(doc->GetUndoImage()->GetPixelGrayRaw(1, 1, 0), 5.0f);
    doc->CancelUndoBuf();
    EXPECT_TRUE(doc->GetUndoImage()->IsEmpty());
    EXPECT_EQ(doc->GetImage()->GetPixelGrayRaw(1, 1, 0), 8.0f);

    doc->GetImage()->SetLevel(0, 1.0, 9.0);
    // Keeps only the levels, one entry per plane, and marks them as pending. Cancelling clears
    // that mark.
    ASSERT_EQ(doc->PrepareUndoBuf(UNDOBUF_LEVEL), 1);
    EXPECT_EQ(doc->m_bLevelUndoPending, 1);
    EXPECT_EQ(doc->m_dSavedLevelMax[0], 9.0);
    doc->CancelUndoBuf();
    EXPECT_EQ(doc->m_bLevelUndoPending, 0);
}

}  // namespace
