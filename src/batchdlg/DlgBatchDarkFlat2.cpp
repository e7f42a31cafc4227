/*
 * Calibrates images row by row from a table whose rows name an image, its own dark, its own flat
 * and a save path. The path box, the file list and the stored settings fill the table; OnOK has
 * CheckValue ask its questions first and then runs ImageProc inside m_Run.Execute. ImageProc loads
 * a row's image and hands it to ProcessRow, which reads the frames, calibrates, writes and
 * releases. m_Run carries the counts and the stop request for the whole run. m_bFilling marks text
 * the code itself puts into the edit boxes, so that their change handlers do not take it for
 * typing.
 */
#include "DlgBatchDarkFlat2.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <cstdlib>

#include "App.h"
#include "BatchCalibration.h"
#include "BatchGallery.h"
#include "BatchStrings.h"
#include "BrowseForFolder.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Document.h"
#include "Gallery.h"
#include "ImageListEntry.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "Registry.h"
#include "UndoKind.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "ui_11071_DlgBatchDarkFlat2.h"

AFX_DIALOG_TEMPLATE(11071, Dlg11071)

BEGIN_MESSAGE_MAP(CDlgBatchDarkFlat2, CPicDialog)
    ON_LBN_SELCHANGE(CDlgBatchDarkFlat2::kTableId, OnSelchangeBd2LstList)
    ON_EN_CHANGE(CDlgBatchDarkFlat2::kFileNameId, OnChangeBd2EdtPath)
    ON_BN_CLICKED(CDlgBatchDarkFlat2::kCopyId, OnBd2BtnCopy)
    ON_LBN_DBLCLK(CDlgBatchDarkFlat2::kFileListId, OnBd2BtnCopy)
    ON_BN_CLICKED(CDlgBatchDarkFlat2::kClearId, OnBd2BtnClear)
    ON_EN_CHANGE(CDlgBatchDarkFlat2::kFolderId, OnChangeBd2EdtDir)
    ON_BN_CLICKED(CDlgBatchDarkFlat2::kBrowseId, OnBd2BtnDir)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr const char* kDarkFlat2Section = "DlgBatchDarkFlat2";
// Start of the registry key names for the cells; the running number follows, as in "DarkFlat000".
constexpr const char* kCellName = "DarkFlat";
constexpr UINT IDS_BATCH_MISSING_FILES = 11173;  // %s: the files, one a line
constexpr UINT kBrowseFlags = 4;
// Column 0 holds the image. The three input columns come before the save column, and CheckValue
// relies on that order when it looks for missing files.
constexpr int kDarkColumn = 1;
constexpr int kFlatColumn = 2;
constexpr int kSaveColumn = 3;

// Backslashes count too, since typed paths may use them; FileExist turns them into slashes before
// it opens the file.
bool HasSeparator(const CString& text) { return text.Find('/') >= 0 || text.Find('\\') >= 0; }

CString Cell(CTableBox& table, int row, int column)
{
    CString text;
    table.GetString(row, column, text);
    return text;
}

// The rows the run and the checks walk: every list item, blank ones included, and any row past them
// that holds text.
int RowCount(CTableBox& table) { return std::max(table.GetCount(), table.GetRowCount()); }

}  // namespace

CDlgBatchDarkFlat2::CDlgBatchDarkFlat2(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgBatchDarkFlat2::DoDataExchange(CDataExchange* pDX)
{
    CPicDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kFileNameId, m_strFileName);
    // The radio index is the result mode: 0 saves, 1 saves and opens, 2 only opens.
    DDX_Radio(pDX, kResultId, m_nResult);
    DDX_Text(pDX, kFolderId, m_strDir);
}

// The table must be attached and initialized before the base class runs, because the cells are
// loaded from there and RegDarkFlat gives up without the table's window. The file list is filled
// afterwards, when m_strDir has its stored value.
BOOL CDlgBatchDarkFlat2::OnInitDialog()
{
    m_bFilling = true;
    m_Table.SubclassDlgItem(kTableId, this);
    m_FileList.SubclassDlgItem(kFileListId, this);
    m_Table.Initialize();
    CPicDialog::OnInitDialog();  // the settings and the calibration cells
    m_FileList.Ext("*", FALSE);
    m_FileList.Dir(m_strDir);
    auto* copy = dynamic_cast<CButton*>(GetDlgItem(kCopyId));
    // The button is given the address of m_bmpCopy, not a copy, so the member must stay alive
    // until OnDestroy takes it off the button.
    if (copy && m_bmpCopy.LoadBitmap(kCopyBitmap)) copy->SetBitmap(reinterpret_cast<HBITMAP>(&m_bmpCopy));
    m_bFilling = false;
    return TRUE;
}

// The section passed in is ignored; the dialog keeps to its own.
void CDlgBatchDarkFlat2::UpdateRegistry(BOOL save, const char*)
{
    UpdateReg(kDarkFlat2Section, "Method", 0, m_nResult, CRegistry::integer, save);
    UpdateReg(kDarkFlat2Section, "Dir", CString(), m_strDir, save);
    CPicDialog::UpdateRegistry(save, kDarkFlat2Section);
    RegDarkFlat(kDarkFlat2Section, kCellName, save);
}

// Stores only the dark and flat cells, as numbered keys whose values are three digits of row,
// three of column and then the path. Row 2, column 1 with /d/dark.fts becomes "002001/d/dark.fts".
// Reading goes through the numbers until it meets an empty value.
void CDlgBatchDarkFlat2::RegDarkFlat(const char* section, const char* name, BOOL save)
{
    // Without the window there are no cells to read or insert, so the stored ones are left as they
    // are.
    if (!m_Table.GetSafeHwnd()) return;
    CString key;
    if (save) {
        int number = 0;
        for (int row = 0; row < m_Table.GetRowCount() && row <= kMaxStoredRow; ++row) {
            for (int column : {kDarkColumn, kFlatColumn}) {
                const CString path = Cell(m_Table, row, column);
                // The number rises only for a cell that is written, which keeps the keys free of
                // gaps; a gap would end the list early when it is read.
                if (path.IsEmpty() || number >= kMaxStoredCells) continue;
                CString value;
                value.Format("%03d%03d%s", row, column, path.GetString());
                key.Format("%s%03d", name, number++);
                CRegistry::Write(section, key, value);
            }
        }
        // The empty value ends the list. When two cells are saved over an earlier five, key 002 is
        // emptied, and the old 003 and 004 stay behind but are no longer reached.
        key.Format("%s%03d", name, number);
        CRegistry::Write(section, key, "");
        return;
    }
    for (int number = 0; number < kMaxStoredCells; ++number) {
        key.Format("%s%03d", name, number);
        CString value;
        CRegistry::Read(section, key, "", &value);
        if (value.IsEmpty()) break;
        // A value without six leading digits and a path after them is skipped, and reading goes on
        // with the next key.
        const CString digits = value.Left(6);
        if (value.GetLength() <= 6 || digits.SpanIncluding("0123456789") != digits) continue;  // not ours
        const int row = atoi(digits.Left(3));
        const int column = atoi(digits.Mid(3));
        // A stored value can fill only the calibration columns, never an image or a save name.
        if (column != kDarkColumn && column != kFlatColumn) continue;
        m_Table.InsertString(row, column, value.Mid(6), TRUE);
    }
    m_Table.SetCurSel(0, 0);
}

void CDlgBatchDarkFlat2::ShowFolder()
{
    m_FileList.Dir(m_strDir);
    m_FileList.Invalidate();
}

void CDlgBatchDarkFlat2::OnSelchangeBd2LstList()
{
    m_Table.GetString(m_strFileName);
    // UpdateData writes the path box, and its change notice would otherwise send the text straight
    // back into the table.
    m_bFilling = true;
    UpdateData(FALSE);
    m_bFilling = false;
}

// Writes the typed name into the selected cell. A bare name is joined to the current folder, so
// "a.fts" with the folder "/data" becomes "/data/a.fts". A name with a separator, such as
// "sub/a.fts", is taken as typed, and an empty box empties the cell.
void CDlgBatchDarkFlat2::OnChangeBd2EdtPath()
{
    if (m_bFilling) return;
    UpdateData(TRUE);
    CString path;
    if (m_strFileName.IsEmpty()) {
        path = "";
    } else if (HasSeparator(m_strFileName)) {
        path = m_strFileName;
    } else {
        path = m_strDir;
        if (!EndsWithSeparator(path)) path += "/";
        path += m_strFileName;
    }
    m_Table.SetString(path);
}

// Serves both the copy button and a double click in the file list; with no file selected the table
// is left alone.
void CDlgBatchDarkFlat2::OnBd2BtnCopy()
{
    const int index = m_FileList.GetCurSel();
    if (index < 0) return;
    CString path;
    m_FileList.GetFileName(index, path);
    m_Table.SetString(path);
    m_Table.SelChange();
}

void CDlgBatchDarkFlat2::OnBd2BtnClear() { m_Table.ResetContent(); }

void CDlgBatchDarkFlat2::OnChangeBd2EdtDir()
{
    if (m_bFilling) return;
    UpdateData(TRUE);
    ShowFolder();
}

void CDlgBatchDarkFlat2::OnBd2BtnDir()
{
    UpdateData(TRUE);
    if (m_strDir.IsEmpty()) m_strDir = QDir::currentPath().toUtf8().constData();
    const CString chosen = BrowseForFolder(this, m_strDir, BatchString(IDS_BATCH_DESKTOP),
                                           BatchString(IDS_BATCH_CHOOSE_IMAGE_FOLDER), kBrowseFlags);
    // An empty answer keeps the folder as it was. A chosen one ends in a single separator:
    // "/data//" is cut to "/data" and becomes "/data/", while the root stays "/".
    if (!chosen.IsEmpty()) {
        m_strDir = chosen;
        while (EndsWithSeparator(m_strDir) && m_strDir.GetLength() > 1) m_strDir = m_strDir.Left(m_strDir.GetLength() - 1);
        if (m_strDir != "/") m_strDir += "/";
    }
    ShowFolder();
    m_bFilling = true;
    UpdateData(FALSE);
    m_bFilling = false;
}

// Tests by opening for reading, so a file that exists but may not be read counts as missing as
// well.
BOOL CDlgBatchDarkFlat2::FileExist(const CString& path)
{
    if (path.IsEmpty()) return FALSE;
    CString unixPath = path;
    unixPath.Replace('\\', '/');
    const int fd = ::open(unixPath.GetString(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FALSE;
    ::close(fd);
    return TRUE;
}

// TRUE when the folder of path is there, was just created, or path names none. Success is judged
// by looking for the folder again, not by what the creating call returns.
BOOL CDlgBatchDarkFlat2::CheckDirectry(const CString& path)
{
    CString folder = CVelImageIO::GetPathName(path);
    if (folder.IsEmpty() || CVelImageIO::IsDirectoryExist(folder)) return TRUE;
    CString question;
    question.Format(BatchString(IDS_BATCH_NO_FOLDER), folder.GetString());
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
    CVelImageIO::CreateDirectoryA(folder);
    return CVelImageIO::IsDirectoryExist(folder);
}

// Checks in three passes: input files that are missing, folders to create, then files to be
// overwritten. The last two matter only to the modes that save, and any refusal keeps the run from
// starting.
BOOL CDlgBatchDarkFlat2::CheckValue()
{
    CString missing;
    const int rows = RowCount(m_Table);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < kSaveColumn; ++column) {
            const CString path = Cell(m_Table, row, column);
            if (!path.IsEmpty() && !FileExist(path)) missing += path + "\n";
        }
    }
    if (!missing.IsEmpty()) {
        CString message;
        message.Format(BatchString(IDS_BATCH_MISSING_FILES), missing.GetString());
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (m_nResult != 0 && m_nResult != 1) return TRUE;
    for (int row = 0; row < rows; ++row) {
        const CString save = Cell(m_Table, row, kSaveColumn);
        // A row without an image is skipped by the run, so no folder is created for its save name.
        if (!save.IsEmpty() && !Cell(m_Table, row, 0).IsEmpty() && !CheckDirectry(save)) return FALSE;
    }
    // Every file the run would write over, an image without a save name included (it is saved over
    // itself), so nothing is overwritten without the question.
    CString existing;
    for (int row = 0; row < rows; ++row) {
        const CString image = Cell(m_Table, row, 0);
        if (image.IsEmpty()) continue;
        CString save = Cell(m_Table, row, kSaveColumn);
        if (save.IsEmpty()) save = image;
        if (CVelImageIO::IsFileExist(save)) existing += save + "\n";
    }
    if (!existing.IsEmpty()) {
        CString question;
        question.Format(BatchString(IDS_BATCH_FILES_EXIST), existing.GetString());
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
    }
    return TRUE;
}

// With open, the image belongs to the document returned in doc and goes when that is closed.
// Without it the caller owns the image and must delete it. Null means the file could not be read.
CVelImage* CDlgBatchDarkFlat2::GetImage(const CString& path, BOOL open, CDocument** doc)
{
    if (doc) *doc = nullptr;
    if (open) return ImageListEntry::OpenEntryFile(path, doc);
    auto* image = new CVelImage;
    if (!ImageListEntry::ReadEntryFile(path, image)) {
        delete image;
        return nullptr;
    }
    return image;
}

// An empty cell is a success with a null frame, meaning the row does without that correction.
// FALSE is kept for a frame that was named but could not be read.
BOOL CDlgBatchDarkFlat2::ReadFrame(int row, int column, std::unique_ptr<CVelImage>& frame)
{
    frame.reset();
    m_Table.SetCurSel(row, column);
    const CString path = Cell(m_Table, row, column);
    if (path.IsEmpty()) return TRUE;
    frame.reset(GetImage(path, FALSE, nullptr));
    return frame != nullptr;  // unreadable: the file layer has said why
}

BOOL CDlgBatchDarkFlat2::Stopped()
{
    if (!m_Run.Abort()) return FALSE;
    if (!m_Opened.empty() &&
        AfxMessageBox(BatchString(IDS_BATCH_CLOSE_OPENED), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // These are plain pointers, and the user may have closed a document since; only those
        // still open are touched.
        for (CDocument* doc : m_Opened)
            if (ImageListEntry::IsOpenImageDocument(doc)) doc->OnCloseDocument();
    }
    m_Opened.clear();
    return TRUE;
}

// Goes through the rows from the top. A row that fails is counted and the next one still runs;
// blank rows count as neither done nor failed. TRUE lets OnOK close the dialog.
BOOL CDlgBatchDarkFlat2::ImageProc(CRect*, BOOL)
{
    const BOOL save = m_nResult == 0 || m_nResult == 1;
    const BOOL open = m_nResult == 1 || m_nResult == 2;
    m_Opened.clear();
    const int rows = RowCount(m_Table);
    if (save) {
        std::vector<CString> targets;
        for (int row = 0; row < rows; ++row) {
            // The targets are chosen as ProcessRow chooses them, the image's own path standing in
            // for an empty save name, and are handed over before the first write.
            const CString path = Cell(m_Table, row, 0), savePath = Cell(m_Table, row, kSaveColumn);
            if (!path.IsEmpty()) targets.push_back(savePath.IsEmpty() ? path : savePath);
        }
        RemoveStaleTemporariesBeside(targets);
    }
    for (int row = 0; row < rows; ++row) {
        m_Table.SetCurSel(row, 0);
        const CString path = Cell(m_Table, row, 0);
        if (path.IsEmpty()) continue;
        CDocument* doc = nullptr;
        CVelImage* image = GetImage(path, open, &doc);
        if (!image) {  // the reader has said why
            ++m_Run.m_nFailed;
        } else if (ProcessRow(row, path, image, doc, save, open)) {
            ++m_Run.m_nDone;
        } else {
            ++m_Run.m_nFailed;
        }
        // Asked only once the row's image has been written or released, so a stop falls between
        // rows.
        if (Stopped()) return FALSE;
    }
    // A row that failed keeps the dialog open, with the count of what was done.
    if (m_Run.m_nFailed > 0) m_Run.Summary();
    return m_Run.m_nFailed == 0;
}

// Takes over the image: on every way out it is either deleted here or left to its document, so the
// caller must not use it afterwards. Returns whether the row counts as done.
BOOL CDlgBatchDarkFlat2::ProcessRow(int row, const CString& path, CVelImage* image, CDocument* doc, BOOL save,
                                    BOOL open)
{
    image->SetProgressHandle(AfxGetMainWnd());
    // The row's frames must all be there and fit before anything is applied or written: an image saved
    // without its dark or flat (over its own file when the row has no save name) would pass as calibrated.
    std::unique_ptr<CVelImage> dark, flat;
    // A dark that cannot be read ends the test, and the flat is then not read at all.
    bool usable = ReadFrame(row, kDarkColumn, dark) && ReadFrame(row, kFlatColumn, flat);
    if (usable) {
        const BatchFrameFit fit = CheckBatchFrames(*image, dark.get(), flat.get());
        if (fit != BatchFrameFit::Fits) {
            m_bError = TRUE;
            const UINT message = fit == BatchFrameFit::DarkMisfit ? IDS_BATCH_DARK_SIZE : IDS_BATCH_FLAT_SIZE;
            CString text;
            text.Format("%s\n%s", BatchString(message).GetString(), path.GetString());
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
            usable = false;
        }
    }
    if (!usable) {
        if (open && doc) doc->OnCloseDocument();  // it would look calibrated
        else if (!open) delete image;
        return FALSE;
    }
    // Each image is calibrated in reals, (L - D) / F x mean(F), below zero where the sky lies under the
    // dark, and written as the floats it was computed in, not clipped into the input's integers.
    CalibrateBatchImage(*image, dark.get(), flat.get(), true);
    // -32 is the FITS code for 32-bit floats. With L = 100, D = 120, F = 500 and mean(F) = 1000
    // the result is -40, which an unsigned integer format could not hold. An image with neither
    // frame keeps its own depth.
    if (dark || flat) image->SetOrgBitsPixel(-32);

    CString savePath = Cell(m_Table, row, kSaveColumn);
    if (savePath.IsEmpty()) savePath = path;
    // With nothing to save this is TRUE, so a row that is only opened counts as done.
    const BOOL written = !save || CVelImageIO::WriteImageFile(image, savePath, FALSE);  // a failure is reported
    if (open && doc) {
        // A result that could not be written keeps its own title rather than naming a file that is not there.
        if (m_nResult == 2) doc->SetTitle(CPicDoc::MakeTitle("NewImage.fts", "", ""));
        else if (written) doc->SetTitle(savePath);
        doc->SetModifiedFlag(TRUE);
        doc->UpdateAllViews(nullptr);
        // Remembered even when the write failed, so that Stopped can offer to close it with the
        // others.
        m_Opened.push_back(doc);
    } else if (!open) {
        delete image;
    }
    return written;
}

void CDlgBatchDarkFlat2::OnOK()
{
    // While a run is on, this button asks it to stop instead of starting another.
    if (m_Run.RequestAbort()) return;
    UpdateData(TRUE);
    m_bError = FALSE;
    if (!CheckValue()) return;
    const BOOL done = m_Run.Execute(this, [this]() {
        PrepareUndoBuf(UNDOBUF_SWAP);
        return ImageProc(nullptr, TRUE);
    });
    // A run that was stopped or had failed rows leaves the dialog open with its table.
    if (!done) return;
    // Saved before the dialog ends, while RegDarkFlat can still read the cells from the table's
    // window.
    UpdateRegistry(TRUE, kDarkFlat2Section);
    EndDialog(IDOK);
}

void CDlgBatchDarkFlat2::OnCancel()
{
    // The row loop is still reading the table, so the dialog must not close under it.
    if (m_Run.m_bRunning) return;  // only the abort button works during a run
    CPicDialog::OnCancel();
}

void CDlgBatchDarkFlat2::OnDestroy()
{
    CPicDialog::OnDestroy();
    // The button lets go of the bitmap before the bitmap is deleted, as it holds only its address.
    if (auto* copy = dynamic_cast<CButton*>(GetDlgItem(kCopyId))) copy->SetBitmap(nullptr);
    m_bmpCopy.DeleteObject();
}

namespace {

// The night's frames as a user lays them out: the series folder shown, and the first light frames in the
// table, each with the night's dark and flat frame.
class CGalleryBatchDarkFlat2 : public CDlgBatchDarkFlat2 {
protected:
    BOOL OnInitDialog() override
    {
        const BOOL focus = CDlgBatchDarkFlat2::OnInitDialog();
        const GalleryNight& night = GalleryNightFrames();
        if (night.lights.empty()) return focus;
        // Cut after its last slash, so "/n/a.fts" gives "/n/". m_bFilling is already down again
        // here, so the change handler runs and lists the folder.
        const CString& first = night.lights.front();
        // Typed into the folder box, which shows the folder's files.
        SetDlgItemText(kFolderId, first.Left(first.ReverseFind('/') + 1));
        // At most twelve rows, fewer when the night has fewer light frames.
        for (int row = 0; row < 12 && row < static_cast<int>(night.lights.size()); ++row) {
            m_Table.InsertString(row, 0, night.lights[static_cast<size_t>(row)], FALSE);
            m_Table.InsertString(row, kDarkColumn, night.dark, FALSE);
            m_Table.InsertString(row, kFlatColumn, night.flat, FALSE);
        }
        m_Table.SetCurSel(0, 0);
        return focus;
    }
};

}  // namespace

// DoModal returns only after the dialog has closed, so there is no window left to hand back and
// the pointer is empty.
AFX_GALLERY_WINDOW("batchdlg", CDlgBatchDarkFlat2::IDD, CDlgBatchDarkFlat2, AFX_GALLERY_ONE_LOOK, []() {
    CGalleryBatchDarkFlat2 dialog;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
