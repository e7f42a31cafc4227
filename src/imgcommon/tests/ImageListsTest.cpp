/*
 * Checks the two lists of images, the combo CComboImage and the list box CListTarget, and the
 * dialog CDlgAddList that picks from the latter. Entries are either open documents or paths of
 * files, and the tests follow how they are ordered, remembered in the registry, read and removed.
 * The fixture runs an MDI application, hooks both lists into a test dialog, writes small FITS
 * files into a scratch folder, and answers message boxes and file dialogs in place of a user.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "App.h"
#include "ComboImage.h"
#include "CommonDialogs.h"
#include "DialogTemplates.h"
#include "DlgAddList.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "ImageTestDocument.h"
#include "Document.h"
#include "ListTarget.h"
#include "MDIFrame.h"
#include "MdiTestApp.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "ReadParam.h"
#include "Registry.h"
#include "TestControls.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "VelMessages.h"
#include "View.h"
#include "ui_ListTestDlg.h"

constexpr UINT IDD_LISTTEST = 9904;
AFX_DIALOG_TEMPLATE(IDD_LISTTEST, ListTestDlg)

namespace {

class CListTestDlg : public CDialog {
public:
    CListTestDlg() : CDialog(IDD_LISTTEST) {}
    CComboImage combo;
    CListTarget list;
    using CDialog::Create;
};

// Reaches the combo's protected registry and file steps.
class CTestCombo : public CComboImage {
public:
    using CComboImage::AddFile;
};

class ImageLists : public ::testing::Test, protected MdiTestApp {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MdiTestApp::Open(RUNTIME_CLASS(CImgTestDoc), RUNTIME_CLASS(CImgTestView)));
        // Collects the texts instead of showing the boxes, which would wait for a user; tests look
        // in boxes to see whether an error was reported.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
        ASSERT_TRUE(dlg.Create(IDD_LISTTEST, nullptr));
        ASSERT_TRUE(dlg.combo.SubclassDlgItem(1100, &dlg));
        ASSERT_TRUE(dlg.list.SubclassDlgItem(1101, &dlg));
    }
    void TearDown() override
    {
        // The message box responder holds a pointer to this fixture, so it must be gone before the
        // fixture is; the file dialog's answer is dropped too, or it would serve the next test.
        AfxSetMessageBoxResponder({});
        AfxSetCommonDialogResponder({});
        dlg.DestroyWindow();
        Close();
    }

    // A FITS file in the scratch folder whose header says when it was taken (empty: no time).
    CString WriteFits(const char* name, const char* dateObs, float value = 1.0f)
    {
        CVelImage image(-32, 4, 3, 1, 1.0, 0.0, 1, nullptr, nullptr);
        *image.GetImageAdr(1, 1, 0) = value;
        // Without the card the image has no observation time, which the sorting test needs.
        if (*dateObs) {
            CString card;
            card.Format("DATE-OBS= '%s'", dateObs);
            image.GetFitsHeader().Add(card);
        }
        const CString path = (dir.path() + "/" + name).toUtf8().constData();
        EXPECT_TRUE(CVelImageIO::WriteImageFile(&image, path, FALSE));
        return path;
    }
    CDocument* OpenFits(const char* name, const char* dateObs)
    {
        const CString path = WriteFits(name, dateObs);
        CReadParam params;
        params.SetFileTypeDefaulted(path);
        CDocument* doc = nullptr;
        EXPECT_TRUE(CPicDoc::MakeNewDocument(path, &params, &doc, nullptr));
        return doc;
    }
    // The open dialog answers with these paths once.
    static void ChooseFiles(std::vector<CString> paths)
    {
        // The paths are captured by value, because the dialog asks for them after this function
        // has returned.
        AfxSetCommonDialogResponder([paths](const AfxCommonDialogCall&) {
            AfxCommonDialogAnswer answer;
            answer.ok = true;
            answer.paths = paths;
            return answer;
        });
    }
    // Lists the entries from top to bottom for either kind of box. The choice is made at compile
    // time, so a list box does not need GetLBText nor a combo GetText.
    template <class Box>
    static std::vector<CString> Texts(const Box& box)
    {
        std::vector<CString> texts;
        for (int i = 0; i < box.GetCount(); ++i) {
            CString text;
            if constexpr (std::is_base_of_v<CComboBox, Box>)
                box.GetLBText(i, text);
            else
                box.GetText(i, text);
            texts.push_back(text);
        }
        return texts;
    }
    int DocumentCount() const
    {
        int n = 0;
        // GetNextDoc moves pos on and leaves it null after the last document, which ends the loop.
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos; tmpl->GetNextDoc(pos)) ++n;
        return n;
    }
    static CString Stored(const char* name)
    {
        // A missing entry and an empty one both come back as an empty string.
        CString value;
        CRegistry::Read("DlgTest", name, "", &value);
        return value;
    }

    QTemporaryDir dir;
    CListTestDlg dlg;
    std::vector<CString> boxes;
};

TEST_F(ImageLists, ComboListsOpenImagesAndChoosesTheCurrentOrTheRememberedOne)
{
    CDocument* a = OpenFits("a.fts", "");
    CDocument* b = OpenFits("b.fts", "");
    dlg.combo.CollectImage(b);
    EXPECT_EQ(Texts(dlg.combo), (std::vector<CString>{"a.fts", "b.fts"}));
    EXPECT_EQ(dlg.combo.GetDocument(), b);
    // GetImage of a document entry is the document's own image
    EXPECT_EQ(dlg.combo.GetImage(FALSE), static_cast<CImgTestDoc*>(b)->m_pImage);

    // TRUE writes the current choice under the given name, FALSE reads it back. The document is
    // stored by its title.
    dlg.combo.UpdateReg("DlgTest", "Dark", TRUE);
    EXPECT_EQ(Stored("Dark"), CString("b.fts"));
    dlg.combo.CollectImage(nullptr);
    dlg.combo.UpdateReg("DlgTest", "Dark", FALSE);
    dlg.combo.CollectImage(nullptr);
    EXPECT_EQ(dlg.combo.GetDocument(), b);  // remembered by title
    // A document passed in wins over the remembered title.
    dlg.combo.CollectImage(a);
    EXPECT_EQ(dlg.combo.GetDocument(), a);

    // a document that closes behind the list is never handed out
    dlg.combo.CollectImage(b);
    b->OnCloseDocument();
    EXPECT_EQ(dlg.combo.GetDocument(), nullptr);
    EXPECT_EQ(dlg.combo.GetImage(FALSE), nullptr);
}

TEST_F(ImageLists, StoredFilesStayBelowTheOpenImagesWhenTheyAreListedAgain)
{
    CDocument* a = OpenFits("a.fts", "");
    const CString dark = WriteFits("dark.fts", "", 7.0f);
    // The files are stored under the name with a number added, from 0 on; the plain name holds the
    // current choice.
    CRegistry::Write("DlgTest", "Dark0", dark);
    dlg.combo.UpdateReg("DlgTest", "Dark", FALSE);
    dlg.combo.CollectImage(nullptr);
    EXPECT_EQ(Texts(dlg.combo), (std::vector<CString>{"a.fts", dark}));
    // Listing again must neither repeat the stored file nor let it slip above the open image.
    dlg.combo.CollectImage(a);
    EXPECT_EQ(Texts(dlg.combo), (std::vector<CString>{"a.fts", dark}));
    EXPECT_EQ(dlg.combo.GetDocument(), a);
}

TEST_F(ImageLists, ChosenFilesGoToTheTopWithoutDuplicatesAndAreReadIntoTheControlsImage)
{
    const CString dark = WriteFits("dark.fts", "", 7.0f);
    ChooseFiles({dark});
    ASSERT_TRUE(dlg.combo.SelectFile());
    static_cast<CTestCombo&>(dlg.combo).AddFile("/elsewhere/x.fts");
    // By now x.fts is at the top. Choosing dark again moves its entry up instead of adding a
    // second one.
    ChooseFiles({dark});
    ASSERT_TRUE(dlg.combo.SelectFile());
    CString upper = dark;
    upper.MakeUpper();
    static_cast<CTestCombo&>(dlg.combo).AddFile(upper);  // differs in letter case: a second entry
    EXPECT_EQ(Texts(dlg.combo), (std::vector<CString>{upper, dark, "/elsewhere/x.fts"}));

    // Entry 1 is dark.fts. The 7.0 written at (1, 1) shows that the file itself was read, although
    // no document belongs to the entry.
    dlg.combo.SetCurSel(1);
    EXPECT_EQ(dlg.combo.GetDocument(), nullptr);
    CVelImage* image = dlg.combo.GetImage(FALSE);
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(*image->GetImageAdr(1, 1, 0), 7.0f);

    dlg.combo.SetCurSel(2);
    EXPECT_EQ(dlg.combo.GetImage(FALSE), nullptr);  // the missing file's read fails
    EXPECT_FALSE(boxes.empty());                    // and the reader said why

    dlg.combo.SetCurSel(1);
    // TRUE opens the file as a document, whereas the reads with FALSE above left none behind: the
    // count is 1.
    CVelImage* opened = dlg.combo.GetImage(TRUE);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(DocumentCount(), 1);
    EXPECT_FLOAT_EQ(*opened->GetImageAdr(1, 1, 0), 7.0f);

    // An answer without paths counts as no choice, even though its ok flag is set.
    ChooseFiles({});
    EXPECT_FALSE(dlg.combo.SelectFile());  // cancelled
}

TEST_F(ImageLists, OnlyTheFirstFiveEntriesFilesAreStoredAndADroppedFileDoesNotComeBack)
{
    OpenFits("doc1.fts", "");
    OpenFits("doc2.fts", "");
    std::vector<CString> files;
    for (const char* name : {"f1.fts", "f2.fts", "f3.fts", "f4.fts", "f5.fts"}) files.push_back(WriteFits(name, ""));
    // seven entries: two documents at the top, then five files
    auto& combo = dlg.combo;
    dlg.combo.CollectImage(nullptr);
    for (int i = 4; i >= 0; --i) {
        // Inserting from the last file to the first at the same index leaves them in the order f1
        // to f5.
        const int at = combo.InsertString(2, files[static_cast<size_t>(i)]);
        combo.SetItemData(at, 0);
    }
    // Leftovers of an earlier, longer list, which the next write has to clear.
    CRegistry::Write("DlgTest", "Flat3", "/old/stale.fts");
    CRegistry::Write("DlgTest", "Flat4", "/old/stale2.fts");
    dlg.combo.SetCurSel(0);
    // The first five entries are two documents and f1 to f3, so only three files are stored; f4
    // and f5 lie beyond the limit.
    dlg.combo.UpdateReg("DlgTest", "Flat", TRUE);
    EXPECT_EQ(Stored("Flat0"), files[0]);
    EXPECT_EQ(Stored("Flat1"), files[1]);
    EXPECT_EQ(Stored("Flat2"), files[2]);
    EXPECT_EQ(Stored("Flat3"), CString());  // the list shrank: nothing stale is left to come back
    EXPECT_EQ(Stored("Flat4"), CString());
    EXPECT_EQ(Stored("Flat"), CString("doc1.fts"));

    // a stored file that has gone is skipped; the ones behind it are restored
    ASSERT_TRUE(QFile::remove(QString::fromUtf8(files[1].GetString())));
    // A new dialog has an empty combo, so whatever it lists must come from the registry.
    CListTestDlg other;
    ASSERT_TRUE(other.Create(IDD_LISTTEST, nullptr));
    ASSERT_TRUE(other.combo.SubclassDlgItem(1100, &other));
    other.combo.UpdateReg("DlgTest", "Flat", FALSE);
    EXPECT_EQ(Texts(other.combo), (std::vector<CString>{files[0], files[2]}));
    // The remembered choice is doc1.fts, which is not in this list because no open images were
    // collected; the first entry is chosen instead.
    EXPECT_EQ(other.combo.GetCurSel(), 0);
    other.DestroyWindow();
}

TEST_F(ImageLists, TargetsSortByObservationTimeThenByName)
{
    OpenFits("zeta.fts", "2020-01-01T01:00:00");
    OpenFits("Beta.fts", "2020-01-01T03:00:00");
    OpenFits("alpha.fts", "2020-01-01T03:00:00");
    OpenFits("notime.fts", "");
    const CString early = WriteFits("z-late-name.fts", "2020-01-01T00:30:00");
    dlg.list.AddFile(early);
    dlg.list.AddFile("/missing/never.fts");
    dlg.list.CollectImage();
    // Times run 00:30, 01:00, then 03:00 twice. The tie is settled by name regardless of letter
    // case, as a plain comparison would put Beta before alpha. Entries without a time, among them
    // the file that does not exist, come last and are sorted by name as well.
    EXPECT_EQ(Texts(dlg.list), (std::vector<CString>{early, "zeta.fts", "alpha.fts", "Beta.fts", "/missing/never.fts",
                                                    "notime.fts"}));
    EXPECT_EQ(dlg.list.GetCurSel(), 4);  // the entry chosen before is chosen again
    EXPECT_TRUE(dlg.list.IsFile(0));
    EXPECT_TRUE(dlg.list.IsDocument(1));
    EXPECT_EQ(dlg.list.GetPathName(0), early);

    // An address that is no document, so the test can tell that GetImage really sets doc to null
    // when the entry was already open.
    CDocument* doc = reinterpret_cast<CDocument*>(1);
    EXPECT_NE(dlg.list.GetImage(1, FALSE, &doc), nullptr);
    EXPECT_EQ(doc, nullptr);
    // With TRUE a file entry is opened, and doc receives the new document.
    CVelImage* opened = dlg.list.GetImage(0, TRUE, &doc);
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(doc, nullptr);

    // Removing the last of six entries moves the choice up to the new last one. Removing entry 1
    // further down keeps the index, which then names the entry that followed it.
    dlg.list.SetCurSel(5);
    dlg.list.DeleteFileA();
    EXPECT_EQ(dlg.list.GetCount(), 5);
    EXPECT_EQ(dlg.list.GetCurSel(), 4);  // the removed one was last
    dlg.list.SetCurSel(1);
    dlg.list.DeleteFileA();
    EXPECT_EQ(dlg.list.GetCurSel(), 1);
}

TEST_F(ImageLists, AFileOfAnUnknownTypeStopsAddingAndIsReported)
{
    const CString first = WriteFits("one.fts", "");
    // The unknown type stands in the middle: the file before it stays in the list, and the valid
    // one after it is not added.
    ChooseFiles({first, (dir.path() + "/two.xyz").toUtf8().constData(), WriteFits("three.fts", "")});
    EXPECT_FALSE(dlg.list.SelectFile());
    EXPECT_EQ(Texts(dlg.list), (std::vector<CString>{first}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_GE(boxes[0].Find("two.xyz"), 0);
}

TEST_F(ImageLists, TheAddDialogOffersTheSourceSortedAndGivesTheChoice)
{
    CDocument* later = OpenFits("later.fts", "2021-05-01T00:00:00");
    const CString earlier = WriteFits("earlier.fts", "2021-04-01T00:00:00");
    CListTarget& source = dlg.list;
    // The later image is added first, so the indices expected below hold only if the dialog sorts
    // by observation time.
    source.AddImage(later);
    source.AddFile(earlier);
    // pick is the row chosen in the dialog; index, doc and text are what it must then report. For
    // a file doc is null and text is the full path, for a document text is its title.
    struct Case { int pick; int index; CDocument* doc; CString text; };
    for (const Case& c : {Case{1, 1, later, "later.fts"}, Case{0, 0, nullptr, earlier}}) {
        CDlgAddList add(&source);
        // This has to be set up before DoModal, which does not return until the dialog is closed;
        // the steps run while it is open.
        AfxTestWhenModal([&](CWnd* d) {
            CString caption;
            d->GetWindowText(caption);
            EXPECT_EQ(caption, CString("対象画像の追加"));
            AfxTestSelect(d, 1233, c.pick);
            AfxTestClick(d, IDOK);
        });
        ASSERT_EQ(add.DoModal(), IDOK);
        int index = -1;
        CDocument* doc = nullptr;
        CString text;
        // The choice is asked for after the dialog has closed, so it must have been kept apart
        // from the list control.
        add.GetSelectedItem(&index, &doc, &text);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(add.GetCurSel(), c.index);
        EXPECT_EQ(doc, c.doc);
        EXPECT_EQ(text, c.text);
    }
}

}  // namespace
