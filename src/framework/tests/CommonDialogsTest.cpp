/*
 * Checks the file, folder, colour and font dialogs in two ways. In the first, a responder
 * installed with AfxSetCommonDialogResponder records the call and supplies the answer, so no
 * dialog appears. In the second, the responder asks for the real dialog, and a callback given to
 * AfxTestWhenModal beforehand works its controls and closes it while DoModal is blocked. The
 * checks then look at what the dialog object, its m_ofn structure and the caller's buffers hold.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <cstring>
#include <string>

#include "CommonDialogs.h"
#include "Controls.h"
#include "GalleryCheck.h"
#include "Sync.h"
#include "TestControls.h"

namespace {

// Descriptions and patterns alternate between bars, and an empty entry ends the list. The FITS
// pair therefore has index 1 and the other index 2.
const char kFilter[] = "FITS 画像 (*.fts;*.fit)|*.fts;*.fit|すべて (*.*)|*.*||";

// Counts type changes and records every name offered to the hook, so the tests can tell when and
// with what the dialog called back.
class CHookedFileDialog : public CFileDialog {
public:
    using CFileDialog::CFileDialog;
    int typeChanges = 0;
    int refuse = 0;  // names to refuse before accepting
    std::vector<CString> offered;
    void OnTypeChange() override { ++typeChanges; }
    BOOL OnFileNameOK() override
    {
        offered.push_back(GetPathName());
        // Nonzero means the name is refused and the dialog stays open. With refuse at 1, the first
        // name is turned down and the second accepted.
        return refuse-- > 0;
    }
};

// The responder is global and the tests' lambdas refer to local variables, so it must go before
// they do. Declaring the scope after those variables ensures this, even when an ASSERT leaves the
// test early.
struct ResponderScope {
    explicit ResponderScope(AfxCommonDialogResponder r) { AfxSetCommonDialogResponder(std::move(r)); }
    ~ResponderScope() { AfxSetCommonDialogResponder(nullptr); }
};

// A responder that lets the real dialog come up, as for a user.
AfxCommonDialogAnswer ShowTheRealDialog(const AfxCommonDialogCall&)
{
    AfxCommonDialogAnswer a;
    a.showReal = true;
    return a;
}

}  // namespace

TEST(FileDialog, FilterAndOneBasedIndexThroughTheResponder)
{
    std::vector<AfxCommonDialogCall> calls;
    ResponderScope scope([&](const AfxCommonDialogCall& call) {
        calls.push_back(call);
        AfxCommonDialogAnswer a;
        a.ok = true;
        a.paths = {"/data/星/m31.fts"};
        // The dialog is started on filter 2 below, so answering 1 makes a real change: the new
        // index must reach m_ofn and OnTypeChange must run once.
        a.filterIndex = 1;
        return a;
    });
    CHookedFileDialog dlg(TRUE, "fts", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kFilter);
    dlg.m_ofn.nFilterIndex = 2;
    dlg.m_ofn.lpstrInitialDir = "/data";
    dlg.m_ofn.lpstrTitle = "画像を開く";
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(calls.size(), 1u);
    const AfxCommonDialogCall& c = calls[0];
    EXPECT_EQ(c.kind, AfxCommonDialogCall::FileOpen);
    EXPECT_EQ(c.filter, kFilter);
    ASSERT_EQ(c.filters.size(), 2u);
    EXPECT_EQ(c.filters[0].first, "FITS 画像 (*.fts;*.fit)");
    EXPECT_EQ(c.filters[0].second, "*.fts;*.fit");
    EXPECT_EQ(c.filterIndex, 2);
    EXPECT_EQ(c.initialDir, "/data");
    EXPECT_EQ(c.title, "画像を開く");
    EXPECT_EQ(c.flags & OFN_FILEMUSTEXIST, OFN_FILEMUSTEXIST);

    EXPECT_EQ(dlg.m_ofn.nFilterIndex, 1u);
    EXPECT_EQ(dlg.typeChanges, 1);
    EXPECT_EQ(dlg.GetPathName(), "/data/星/m31.fts");
    EXPECT_EQ(dlg.GetFileName(), "m31.fts");
    EXPECT_EQ(dlg.GetFileExt(), "fts");
    EXPECT_EQ(dlg.GetFileTitle(), "m31");
    EXPECT_EQ(dlg.GetFolderPath(), "/data/星");
    EXPECT_STREQ(dlg.m_ofn.lpstrFile, "/data/星/m31.fts");
    // The offset counts bytes, not characters: "/data/" is 6, the Japanese folder name 3 in UTF-8
    // and the slash 1, giving 10.
    EXPECT_EQ(dlg.m_ofn.nFileOffset, std::strlen("/data/星/"));
}

TEST(FileDialog, RefusedNameAsksAgainAndSaveAddsTheDefaultExtension)
{
    int asked = 0;
    ResponderScope scope([&](const AfxCommonDialogCall& call) {
        ++asked;
        EXPECT_EQ(call.kind, AfxCommonDialogCall::FileSave);
        AfxCommonDialogAnswer a;
        a.ok = true;
        // The first answer is refused by the hook, which makes the dialog ask the responder again.
        // The counter then selects a different name.
        a.paths = {asked == 1 ? "/out/bad" : "/out/good"};
        return a;
    });
    CHookedFileDialog dlg(FALSE, "fts", "shot", OFN_OVERWRITEPROMPT, kFilter);
    dlg.refuse = 1;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(dlg.offered.size(), 2u);
    // The hook already sees the name with the default extension added, although the answer had
    // none.
    EXPECT_EQ(dlg.offered[0], "/out/bad.fts");
    EXPECT_EQ(dlg.GetPathName(), "/out/good.fts");

    // This replaces the responder installed above. The scope still clears whichever one is set
    // when the test ends.
    AfxSetCommonDialogResponder([](const AfxCommonDialogCall&) { return AfxCommonDialogAnswer::Cancel(); });
    CFileDialog cancelled(FALSE, "fts", nullptr, 0, kFilter);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_TRUE(cancelled.GetPathName().IsEmpty());
}

TEST(FileDialog, MultiSelectFillsTheCallersBuffer)
{
    ResponderScope scope([](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer a;
        a.ok = true;
        a.paths = {"/img/a.fts", "/img/b.fts"};
        return a;
    });
    char buffer[64];
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT, kFilter);
    dlg.m_ofn.lpstrFile = buffer;
    dlg.m_ofn.nMaxFile = sizeof buffer;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // A multiple selection is stored as the folder, then the bare names, each ended by a NUL, with
    // one more NUL after the last. That makes 5 + 6 + 6 + 1 = 18 bytes.
    const char expected[] = "/img\0a.fts\0b.fts\0";  // and the final NUL of the literal
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);
    std::vector<CString> names;
    // GetNextPathName joins the folder and the name again and moves pos on. pos becomes null after
    // the last name, which ends the loop.
    for (POSITION pos = dlg.GetStartPosition(); pos;) names.push_back(dlg.GetNextPathName(pos));
    EXPECT_EQ(names, (std::vector<CString>{"/img/a.fts", "/img/b.fts"}));

    char tiny[8];
    CFileDialog small(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT, kFilter);
    small.m_ofn.lpstrFile = tiny;
    small.m_ofn.nMaxFile = sizeof tiny;
    // The 18 bytes do not fit into 8. DoModal reports this with the same IDCANCEL as a user's
    // cancel, so the extended error is what tells the two apart.
    EXPECT_EQ(small.DoModal(), IDCANCEL);
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

// The real dialog: its type combo and name edit answer by id, and the hooks run from the user's actions.
TEST(FileDialog, RealDialogControlsAndHooks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ResponderScope scope(ShowTheRealDialog);
    CHookedFileDialog dlg(FALSE, "fts", nullptr, 0, kFilter);
    // lpstrInitialDir is a plain pointer, so the bytes need a named variable that lives until
    // DoModal has returned.
    const QByteArray folder = dir.path().toUtf8();
    dlg.m_ofn.lpstrInitialDir = folder.constData();
    int filterCount = 0, shownIndex = -1;
    // Registered before DoModal, because DoModal does not return until this callback has closed
    // the dialog.
    AfxTestWhenModal([&](CWnd* w) {
        auto* combo = dynamic_cast<CComboBox*>(w->GetDlgItem(IDC_FILETYPE_COMBO));
        ASSERT_NE(combo, nullptr);
        ASSERT_NE(dynamic_cast<CEdit*>(w->GetDlgItem(IDC_FILENAME_EDIT)), nullptr);
        filterCount = combo->GetCount();
        shownIndex = combo->GetCurSel();
        // The combo counts from 0 and nFilterIndex from 1, so choosing entry 1 must come out as 2.
        AfxTestSelect(w, IDC_FILETYPE_COMBO, 1);
        AfxTestSetText(w, IDC_FILENAME_EDIT, "shot");
        // Accepting takes the normal way out of the dialog, so the name passes through the hook
        // once and gets its extension.
        static_cast<QDialog*>(w->GetWidget())->accept();
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(filterCount, 2);
    EXPECT_EQ(shownIndex, 0);
    EXPECT_EQ(dlg.typeChanges, 1);
    EXPECT_EQ(dlg.m_ofn.nFilterIndex, 2u);
    EXPECT_EQ(QFileInfo(QString::fromUtf8(dlg.GetPathName().GetString())).fileName(), "shot.fts");
    EXPECT_EQ(dlg.offered.size(), 1u);
}

TEST(CommonDialogs, FolderColourAndFontThroughTheResponder)
{
    std::vector<AfxCommonDialogCall> calls;
    ResponderScope scope([&](const AfxCommonDialogCall& call) {
        calls.push_back(call);
        AfxCommonDialogAnswer a;
        a.ok = true;
        a.paths = {"/home/user/画像"};
        a.color = RGB(10, 20, 30);
        a.customColors = {RGB(1, 2, 3)};
        // The requested font is handed back with only its weight changed, so height and face name
        // must survive the trip through the dialog.
        a.font = call.font;
        a.font.lfWeight = FW_BOLD;
        return a;
    });

    char name[MAX_PATH] = {};
    BROWSEINFO bi{};
    bi.pszDisplayName = name;
    bi.lpszTitle = "保存先";
    bi.lParam = reinterpret_cast<LPARAM>("/home/user");
    // The folder dialog calls this once it is set up, with bi.lParam as data. The callback answers
    // by selecting that folder, which is how the start folder reaches the recorded call.
    bi.lpfn = [](HWND hwnd, UINT message, LPARAM, LPARAM data) {
        if (message == BFFM_INITIALIZED) ::SendMessage(hwnd, BFFM_SETSELECTION, TRUE, data);
        return 0;
    };
    LPITEMIDLIST pidl = SHBrowseForFolder(&bi);
    ASSERT_NE(pidl, nullptr);
    char path[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDList(pidl, path));
    // The caller owns the returned item list and frees it after the path has been taken out.
    CoTaskMemFree(pidl);
    EXPECT_STREQ(path, "/home/user/画像");
    EXPECT_STREQ(name, "画像");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, AfxCommonDialogCall::Folder);
    EXPECT_EQ(calls[0].initialDir, "/home/user") << "the start folder from the callback";
    EXPECT_EQ(calls[0].title, "保存先");

    // The dialog works on the caller's array of 16 custom colours. The answer supplies one, which
    // must land in the first slot.
    COLORREF custom[16] = {};
    CColorDialog color(RGB(255, 0, 0), CC_FULLOPEN);
    color.m_cc.lpCustColors = custom;
    ASSERT_EQ(color.DoModal(), IDOK);
    EXPECT_EQ(calls.back().color, RGB(255, 0, 0));
    EXPECT_EQ(color.GetColor(), RGB(10, 20, 30));
    EXPECT_EQ(custom[0], RGB(1, 2, 3));

    LOGFONT lf{};
    lf.lfHeight = -16;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "ＭＳ ゴシック");
    CFontDialog font(&lf);
    ASSERT_EQ(font.DoModal(), IDOK);
    EXPECT_EQ(calls.back().font.lfHeight, -16);
    EXPECT_TRUE(font.IsBold());
    // GetSize counts tenths of a point: 16 pixels at 96 per inch are 16 * 72 / 96 = 12 points,
    // hence 120.
    EXPECT_EQ(font.GetSize(), 120) << "16 pixels are 12 points";
    EXPECT_EQ(font.GetFaceName(), "ＭＳ ゴシック");
}

TEST(Fonts, LogFontToQFontAndBack)
{
    LOGFONT lf{};
    // A negative height is the character height in pixels. It becomes pixel size 20 and must come
    // back as -20, since a positive height would mean the cell height instead.
    lf.lfHeight = -20;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    std::strcpy(lf.lfFaceName, "ＭＳ 明朝");
    const QFont f = AfxFontFromLogFont(lf);
    EXPECT_EQ(f.pixelSize(), 20);
    EXPECT_EQ(f.weight(), QFont::Bold);
    EXPECT_TRUE(f.italic());
    EXPECT_EQ(f.family(), QStringLiteral("IPAMincho")) << "a Japanese face that is not installed";
    LOGFONT back{};
    AfxLogFontFromFont(f, &back);
    EXPECT_EQ(back.lfHeight, -20);
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(back.lfItalic, 1);
}

// A save dialog with many file types: their list opens as a scrolled list that fits a 1000-pixel screen.
TEST(FileDialog, ALongFileTypeListFitsTheScreen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ResponderScope scope(ShowTheRealDialog);
    std::string filter;
    // Each round adds one pair, for i = 0 a description ending in "(*.t0)" followed by "|*.t0|".
    // The single bar added after the loop closes the list.
    for (int i = 0; i < 40; ++i) filter += "形式" + std::to_string(i) + " (*.t" + std::to_string(i) + ")|*.t" + std::to_string(i) + "|";
    filter += "|";
    CFileDialog dlg(FALSE, nullptr, nullptr, 0, filter.c_str());
    const QByteArray folder = dir.path().toUtf8();
    dlg.m_ofn.lpstrInitialDir = folder.constData();
    int count = 0, popupHeight = 0, rowHeight = 0;
    AfxTestWhenModal([&](CWnd* w) {
        auto* combo = qobject_cast<QComboBox*>(w->GetDlgItem(IDC_FILETYPE_COMBO)->GetWidget());
        ASSERT_NE(combo, nullptr);
        count = combo->count();
        combo->showPopup();
        // The popup gets its final size while events are processed, so the heights are read after
        // this.
        QApplication::processEvents();
        popupHeight = combo->view()->window()->height();
        rowHeight = combo->view()->sizeHintForRow(0);
        combo->hidePopup();
        static_cast<QDialog*>(w->GetWidget())->reject();
    });
    dlg.DoModal();
    EXPECT_EQ(count, 40);
    ASSERT_GT(rowHeight, 0);
    // Together with the check below, this puts the popup between 5 and 40 / 2 = 20 rows high.
    EXPECT_GT(popupHeight, 5 * rowHeight);
    // The test screen is smaller than the list: a list that scrolls shows well under half its rows.
    EXPECT_LT(popupHeight, count * rowHeight / 2) << "the list scrolls instead of running off the screen";
}

// The real file dialog is marked as filling in from the moment it is made until the folder it shows has been
// listed by Qt's thread (then the folder's files are in its list), and again while a folder it enters is listed.
TEST(FileDialog, MarkedAsFillingInUntilTheFolderShownIsListed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"M42.fts", "M45.fts", "Flat.fts"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The subfolder is the fourth row of the listing and also the folder entered later.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("night")));
    ResponderScope scope(ShowTheRealDialog);
    CFileDialog dlg(TRUE, "fts", nullptr, 0, kFilter);
    const QByteArray folder = dir.path().toUtf8();
    dlg.m_ofn.lpstrInitialDir = folder.constData();
    bool markedFirst = false, listed = false, markedOnEntering = false, listedAfterEntering = false;
    int rows = -1;
    AfxTestWhenModal([&](CWnd* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w->GetWidget());
        ASSERT_NE(dialog, nullptr);
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        const auto fillingIn = [dialog] { return dialog->property(kAfxGalleryFillingIn).toBool(); };
        // This asks whether the property was set at all, not whether it is true, so it does not
        // depend on how quickly the listing finishes.
        markedFirst = dialog->property(kAfxGalleryFillingIn).isValid();
        listed = AfxWaitFor([&] {
            // The listing arrives from another thread through the event loop, so waiting without
            // processing events would never see the mark go away.
            QApplication::processEvents();
            return !fillingIn();
        }, 10000);
        rows = model->rowCount(model->index(model->rootPath()));
        dialog->setDirectory(dir.filePath(QStringLiteral("night")));
        // Read before events are processed again, so setDirectory itself must have set the mark by
        // the time it returns.
        markedOnEntering = fillingIn();
        listedAfterEntering = AfxWaitFor([&] {
            QApplication::processEvents();
            return !fillingIn();
        }, 10000);
        dialog->reject();
    });
    dlg.DoModal();
    EXPECT_TRUE(markedFirst);
    EXPECT_TRUE(listed);
    EXPECT_EQ(rows, 4) << "three files and a folder";
    EXPECT_TRUE(markedOnEntering);
    EXPECT_TRUE(listedAfterEntering);
}
