/*
 * Tests how CPicDoc names image windows, splits and joins file names with their read settings, and
 * opens blank, copied and file-based images. The fixture opens a small MDI application with one
 * document template, and the tests call CPicDoc's static functions and inspect the documents,
 * frames and images that result. Message boxes are answered with IDOK and their texts are kept in
 * boxes, so a test can check what the user would have been told. Windowless documents made by
 * Titled occupy titles; the fixture owns them and deletes them before the application closes.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "App.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "ImageTestDocument.h"
#include "Document.h"
#include "MDIFrame.h"
#include "MdiTestApp.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "ReadParam.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "VelMessages.h"
#include "View.h"

namespace {

class PicDoc : public ::testing::Test, protected MdiTestApp {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MdiTestApp::Open(RUNTIME_CLASS(CImgTestDoc), RUNTIME_CLASS(CImgTestView)));
        // The tests read the recent-file list through the document manager, so it has to be set up
        // before they run.
        AfxGetDocManager().LoadStdProfileSettings(4);
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The responder captures this, so it is removed before the fixture goes away.
        AfxSetMessageBoxResponder({});
        // These documents belong to the template's list, so they are deleted while the application
        // is still open.
        for (CDocument* doc : bare) delete doc;
        MdiTestApp::Close();
    }
    // A document with that title and no window, enough for the title rules.
    CDocument* Titled(const char* title)
    {
        // Creating the document through the template puts it in the list that DocumentCount walks,
        // so its title counts as taken.
        CDocument* doc = tmpl->CreateNewDocument();
        doc->SetTitle(title);
        bare.push_back(doc);
        return doc;
    }
    // The document must have come from Titled and still be in bare, since erase needs a real
    // element. Taking it out of the list first keeps TearDown from deleting it a second time.
    void Close(CDocument* doc)
    {
        bare.erase(std::find(bare.begin(), bare.end(), doc));
        delete doc;
    }
    int DocumentCount() const
    {
        int n = 0;
        // GetNextDoc is called only to move pos forward; the document it returns is not needed.
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos; tmpl->GetNextDoc(pos)) ++n;
        return n;
    }
    // The document needs a view inside an MDI child frame. One made by Titled has no view and
    // cannot be passed here.
    static bool FrameVisible(CDocument* doc)
    {
        POSITION pos = doc->GetFirstViewPosition();
        auto* frame = static_cast<CMDIChildWnd*>(doc->GetNextView(pos)->GetParentFrame());
        return !frame->GetSubWindow()->isHidden();
    }

    std::vector<CDocument*> bare;
    std::vector<CString> boxes;
};

TEST_F(PicDoc, TitlesAreNumberedPastEveryOpenWindowIgnoringCase)
{
    EXPECT_EQ(CPicDoc::MakeTitle("NewImage.fts", "", ""), CString("NewImage.fts"));
    // With the plain title taken, the number goes in front of the extension.
    Titled("NewImage.fts");
    EXPECT_EQ(CPicDoc::MakeTitle("NewImage.fts", "", ""), CString("NewImage1.fts"));
    CDocument* one = Titled("newimage1.FTS");
    EXPECT_EQ(CPicDoc::MakeTitle("NewImage.fts", "", ""), CString("NewImage2.fts"));
    // Closing the document frees number 1, and the next call hands it out again: the search starts
    // from the lowest number each time.
    Close(one);
    EXPECT_EQ(CPicDoc::MakeTitle("NewImage.fts", "", ""), CString("NewImage1.fts"));

    // a folder stays in the first candidate only, which is compared as it stands
    EXPECT_EQ(CPicDoc::MakeTitle("/data/NewImage.fts", "", ""), CString("/data/NewImage.fts"));
    Titled("/data/NewImage.fts");
    // The numbered candidates are built from the bare file name, so the answer is NewImage1.fts
    // without the folder.
    EXPECT_EQ(CPicDoc::MakeTitle("/data/NewImage.fts", "", ""), CString("NewImage1.fts"));

    // The suffix goes between the base name and the new extension. The extension may be given with
    // or without its dot, as this call and the ".fts" one below show.
    EXPECT_EQ(CPicDoc::MakeTitle("M31.fit", "-2Dgraph", "fts"), CString("M31-2Dgraph.fts"));
    Titled("M31-2Dgraph.fts");
    EXPECT_EQ(CPicDoc::MakeTitle("M31.fit", "-2Dgraph", ".fts"), CString("M31-2Dgraph1.fts"));
    EXPECT_EQ(CPicDoc::MakeTitle("noext", "", ""), CString("noext"));

    EXPECT_FALSE(CPicDoc::IsUniqueTitle("NEWIMAGE.FTS"));
    EXPECT_TRUE(CPicDoc::IsUniqueTitle("NewImage9.fts"));
}

TEST_F(PicDoc, WhenEveryNumberedTitleIsTakenItSaysSoAndMakesNothing)
{
    Titled("Full.fts");
    // The plain title and numbers 1 to 1000 make 1001 open documents, which uses up every
    // candidate.
    for (int n = 1; n <= 1000; ++n) {
        CString title;
        title.Format("Full%d.fts", n);
        Titled(title);
    }
    EXPECT_EQ(CPicDoc::MakeTitle("Full.fts", "", ""), CString());
    const int before = DocumentCount();
    CDocument* doc = nullptr;
    EXPECT_FALSE(CPicDoc::MakeNewDocument(-32, 8, 8, 1, "Full.fts", &doc, nullptr, TRUE));
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(DocumentCount(), before);
    // One box for the two calls together, and it names the title that could not be numbered.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_GE(boxes[0].Find("Full.fts"), 0);
}

TEST_F(PicDoc, TheUnsignedTagIsSplitOnlyInTheFormItIsWritten)
{
    struct Case { const char* in; const char* name; int type; };
    // The tag is recognised in either case and removed from the name, giving type 10. Without a
    // tag the extension decides: 3 for .fts and 6 for .jpg. An unknown tag stays part of the name,
    // and the type is then 0.
    const Case cases[] = {
        {"/data/m42.fts<USF>", "/data/m42.fts", 10},
        {"/data/m42.fts<usf>", "/data/m42.fts", 10},
        {"/data/m42.fts", "/data/m42.fts", 3},
        {"/data/m42.jpg", "/data/m42.jpg", 6},
        {"/data/a<b>/m42.fts", "/data/a<b>/m42.fts", 3},  // a Linux name with "<" opens that file
        {"/data/m42.fts<XYZ>", "/data/m42.fts<XYZ>", 0},
    };
    for (const Case& c : cases) {
        CString name = c.in;
        CReadParam params;
        // A width set beforehand shows that the whole record is reset, not just its file type.
        params.SetWidth(99);
        EXPECT_TRUE(CPicDoc::GetFileNameAndPrm(name, &params));
        EXPECT_EQ(name, CString(c.name)) << c.in;
        EXPECT_EQ(params.GetFileType(), c.type) << c.in;
        EXPECT_EQ(params.GetWidth(), 0) << c.in;  // a default record
    }
    CReadParam unsignedFits;
    unsignedFits.SetFileType(10);
    // Joining and splitting are inverses for type 10: the tag is added here and taken off again
    // below. Type 3 adds no tag.
    CString made = CPicDoc::MakeFileNameAndPrm("/data/m42.fts", &unsignedFits);
    EXPECT_EQ(made, CString("/data/m42.fts<USF>"));
    CReadParam back;
    CPicDoc::GetFileNameAndPrm(made, &back);
    EXPECT_EQ(made, CString("/data/m42.fts"));
    EXPECT_EQ(back.GetFileType(), 10);
    CReadParam fits;
    fits.SetFileType(3);
    EXPECT_EQ(CPicDoc::MakeFileNameAndPrm("/data/m42.fts", &fits), CString("/data/m42.fts"));
}

TEST_F(PicDoc, BlankImagesComeWithAUniqueTitleAndAreShownOnlyWhenCleared)
{
    // Takes the plain title, so the two blank images of the loop become NewImage1.fts and
    // NewImage2.fts.
    Titled("NewImage.fts");
    struct Case { BOOL clear; bool visible; };
    for (const Case& c : {Case{FALSE, false}, Case{TRUE, true}}) {
        CDocument* doc = nullptr;
        CVelImage* image = nullptr;
        ASSERT_TRUE(CPicDoc::MakeNewDocument(-32, 40, 30, 3, &doc, &image, c.clear));
        auto* imageDoc = static_cast<CImgTestDoc*>(doc);
        EXPECT_EQ(imageDoc->m_pImage, image);  // the view handed the image to the document
        EXPECT_EQ(imageDoc->readParamsSet, 1);
        // Without clearing, the frame stays hidden, so undefined pixels are not put on screen
        // before the caller fills them.
        EXPECT_EQ(FrameVisible(doc), c.visible);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(image->GetWidth(), 40);
        EXPECT_EQ(image->GetPlanes(), 3);
        EXPECT_EQ(image->GetBitsPixel(), -32);
        EXPECT_EQ(image->GetSaveableFile(), 0);
        EXPECT_EQ(image->GetSaveableFormat(), 1);  // .fts can be written
        EXPECT_EQ(image->GetProgressHandle(), main);
        // A blank image has no file behind it, so it does not enter the recent list.
        EXPECT_EQ(AfxGetDocManager().GetRecentFileList()->GetSize(), 0);
    }
    std::vector<CString> titles;
    // The loop has no step expression because GetNextDoc advances pos itself.
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) titles.push_back(tmpl->GetNextDoc(pos)->GetTitle());
    EXPECT_EQ(titles, (std::vector<CString>{"NewImage.fts", "NewImage1.fts", "NewImage2.fts"}));

    // A 16-bit image 12 wide and 7 high serves as the pattern. The new image takes its depth and
    // size, and the caller may pass null for the document it does not want.
    CVelImage like(16, 12, 7, 1, 1.0, 0.0, 1, nullptr, nullptr);
    CVelImage* made = nullptr;
    ASSERT_TRUE(CPicDoc::MakeNewDocument(&like, nullptr, &made));
    EXPECT_EQ(made->GetBitsPixel(), 16);
    EXPECT_EQ(made->GetHeight(), 7);
}

TEST_F(PicDoc, ClearedBlankImagesAreZeroAtEveryDepth)
{
    // Clearing once wrote float rows whatever the depth: past the end of an 8- or 16-bit store.
    Titled("NewImage.fts");
    for (int bits : {8, 16, 32, -32}) {
        SCOPED_TRACE(bits);
        CVelImage* image = nullptr;
        ASSERT_TRUE(CPicDoc::MakeNewDocument(bits, 33, 9, 3, nullptr, &image, TRUE));
        ASSERT_EQ(image->GetBitsPixel(), bits);
        // The row length depends on the depth: 33 pixels are 33 bytes at 8 bits and 132 bytes at
        // 32 or -32.
        const int bytes = image->GetBytesPixel();
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 9; ++y) {
                // The pixels are read as raw bytes through the base class. All-zero bytes mean
                // zero in integer and float samples alike, so one check serves the four depths.
                const auto* row = static_cast<const unsigned char*>(
                    static_cast<const CImage*>(image)->GetImageAdr(0, y, p, 1, nullptr));
                EXPECT_TRUE(std::all_of(row, row + 33 * bytes, [](unsigned char b) { return b == 0; }));
            }
    }
}

TEST_F(PicDoc, FilesAreReadIntoWindowsAndOnlyUnsignedReadsStayOffTheRecentList)
{
    QTemporaryDir dir;
    const CString path = (dir.path() + "/m42.fts").toUtf8().constData();
    CVelImage source(-32, 6, 4, 1, 1.0, 0.0, 1, nullptr, nullptr);
    *source.GetImageAdr(2, 1, 0) = 42.0f;
    ASSERT_TRUE(CVelImageIO::WriteImageFile(&source, path, FALSE));

    struct Case { int type; int recent; };
    // The order matters: the type 10 read comes first, while the list is still empty. After the
    // type 3 read the same path is listed, and a later size check could no longer tell the two
    // apart.
    for (const Case& c : {Case{10, 0}, Case{3, 1}}) {
        CReadParam params;
        params.SetFileType(c.type);
        CDocument* doc = nullptr;
        CVelImage* image = nullptr;
        ASSERT_TRUE(CPicDoc::MakeNewDocument(path, &params, &doc, &image)) << c.type;
        EXPECT_EQ(image->GetWidth(), 6);
        EXPECT_FLOAT_EQ(*image->GetImageAdr(2, 1, 0), 42.0f);
        EXPECT_TRUE(FrameVisible(doc));
        EXPECT_FALSE(doc->IsModified());
        // The document keeps the type it was read with, so the two reads of one file stay
        // distinguishable.
        EXPECT_EQ(static_cast<CImgTestDoc*>(doc)->m_ReadParam.GetFileType(), c.type);
        EXPECT_EQ(AfxGetDocManager().GetRecentFileList()->GetSize(), c.recent) << c.type;
    }

    const int before = DocumentCount();
    CReadParam params;
    params.SetFileType(3);
    EXPECT_FALSE(CPicDoc::MakeNewDocument((dir.path() + "/missing.fts").toUtf8().constData(), &params, nullptr,
                                          nullptr));
    EXPECT_EQ(DocumentCount(), before);  // the new window is gone again
    EXPECT_FALSE(boxes.empty());         // the reader said why
}

TEST_F(PicDoc, AnImageTooLargeForMemoryIsReportedAndLeavesNoWindow)
{
    const int before = DocumentCount();
    // 2^20 by 2^20 pixels in three planes of 8-byte samples come to 24 TiB, far beyond what an
    // allocation can give.
    EXPECT_FALSE(CPicDoc::MakeNewDocument(-64, 1 << 20, 1 << 20, 3, nullptr, nullptr, TRUE));
    EXPECT_EQ(DocumentCount(), before);
    ASSERT_EQ(boxes.size(), 1u);
    // The text is compared character for character, including the space inside the second
    // sentence.
    EXPECT_EQ(boxes[0], CString("メモリが不足しています。「環境設定」の仮想メモリの 設定を確認してください。"));
}

}  // namespace
