#include "DlgBatchDarkFlat.h"

#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#ifdef _OPENMP
#include <omp.h>
#endif
#include <system_error>

#include "BatchGallery.h"
#include "App.h"
#include "AtomicFile.h"
#include "BatchCalibration.h"
#include "BatchStrings.h"
#include "BrowseForFolder.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Document.h"
#include "Gallery.h"
#include "ImageListEntry.h"
#include "MsgBox.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "ui_11040_DlgBatchDarkFlat.h"

AFX_DIALOG_TEMPLATE(11040, Dlg11040)

namespace {
constexpr const char* kDarkFlatSection = "DlgBatchDarkFlat";
constexpr const char* kFrameSection = "DarkFlat";  // shared with the single-image dark/flat dialog
}  // namespace

BEGIN_MESSAGE_MAP(CDlgBatchDarkFlat, CPicDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_DEL, OnBdfBtnDel)
    ON_BN_CLICKED(IDC_ADD, OnBdfBtnAdd)
    ON_BN_CLICKED(IDC_ADD_FILE, OnBdfBtnAddFile)
    ON_BN_CLICKED(IDC_DARK_CHECK, OnChangeChoice)
    ON_BN_CLICKED(IDC_FLAT_CHECK, OnChangeChoice)
    ON_BN_CLICKED(IDC_FLAT_DARK_CHECK, OnChangeChoice)
    ON_BN_CLICKED(IDC_RESULT_OPEN, OnChangeChoice)
    ON_BN_CLICKED(IDC_RESULT_OVERWRITE, OnChangeChoice)
    ON_BN_CLICKED(IDC_RESULT_FOLDER, OnChangeChoice)
    ON_BN_CLICKED(IDC_DARK_BROWSE, OnBrowseDark)
    ON_BN_CLICKED(IDC_FLAT_BROWSE, OnBrowseFlat)
    ON_BN_CLICKED(IDC_FLAT_DARK_BROWSE, OnBrowseDarkForFlat)
    ON_BN_CLICKED(IDC_FOLDER_BROWSE, OnBrowseFolder)
END_MESSAGE_MAP()

CDlgBatchDarkFlat::CDlgBatchDarkFlat(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgBatchDarkFlat::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_DARK_CHECK, m_bDark);
    DDX_Check(dx, IDC_FLAT_CHECK, m_bFlat);
    DDX_Check(dx, IDC_FLAT_DARK_CHECK, m_bDarkForFlat);
    DDX_Radio(dx, IDC_RESULT_OPEN, m_nResult);
}

BOOL CDlgBatchDarkFlat::OnInitDialog()
{
    m_Lists.Attach(this, {IDC_LIST, IDC_SPARE, IDC_COUNT, IDC_DEL, IDC_ADD, IDC_ADD_FILE});
    m_Dark.SubclassDlgItem(IDC_DARK, this);
    m_Flat.SubclassDlgItem(IDC_FLAT, this);
    m_DarkForFlat.SubclassDlgItem(IDC_FLAT_DARK, this);
    m_Folder.SubclassDlgItem(IDC_FOLDER, this);
    m_Folder.SetFolderPicker(BrowseSaveFolder);
    CPicDialog::OnInitDialog();
    m_Dark.CollectImage(nullptr);
    m_Flat.CollectImage(nullptr);
    m_DarkForFlat.CollectImage(nullptr);
    m_Lists.Fill();
    UpdateStatus();
    return TRUE;
}

void CDlgBatchDarkFlat::UpdateRegistry(BOOL save, const char* /*section*/)
{
    m_Dark.UpdateReg(kFrameSection, "DarkFile", save);
    m_Flat.UpdateReg(kFrameSection, "FlatFile", save);
    m_DarkForFlat.UpdateReg(kFrameSection, "DarkFileForFlat", save);
    m_Folder.UpdateReg(kDarkFlatSection, "Directory", save);
    UpdateReg(kDarkFlatSection, "DarkFileCheck", 1, m_bDark, CRegistry::flag, save);
    UpdateReg(kDarkFlatSection, "FlatFileCheck", 1, m_bFlat, CRegistry::flag, save);
    UpdateReg(kDarkFlatSection, "DarkFileForFlatCheck", 0, m_bDarkForFlat, CRegistry::flag, save);
    UpdateReg(kDarkFlatSection, "Result", 0, m_nResult, CRegistry::integer, save);
    CPicDialog::UpdateRegistry(save, kDarkFlatSection);
}

void CDlgBatchDarkFlat::OnDestroy()
{
    UpdateRegistry(TRUE, kDarkFlatSection);
    CDialog::OnDestroy();
}

void CDlgBatchDarkFlat::UpdateStatus()
{
    m_Lists.UpdateStatus(this);
    m_bHasFiles = m_Lists.HasFiles();
    auto enable = [this](std::initializer_list<int> ids, BOOL on) {
        for (int id : ids)
            if (CWnd* item = GetDlgItem(id)) item->EnableWindow(on);
    };
    enable({IDC_DARK_LABEL, IDC_DARK, IDC_DARK_BROWSE}, m_bDark);
    enable({IDC_FLAT_LABEL, IDC_FLAT, IDC_FLAT_BROWSE, IDC_FLAT_DARK_CHECK}, m_bFlat);
    enable({IDC_FLAT_DARK_LABEL, IDC_FLAT_DARK, IDC_FLAT_DARK_BROWSE}, m_bFlat && m_bDarkForFlat);
    enable({IDC_RESULT_GROUP, IDC_RESULT_OPEN, IDC_RESULT_OVERWRITE, IDC_RESULT_FOLDER}, m_bHasFiles);
    enable({IDC_FOLDER, IDC_FOLDER_BROWSE}, m_bHasFiles && m_nResult == RESULT_FOLDER);
}

void CDlgBatchDarkFlat::OnChangeChoice()
{
    UpdateData(TRUE);
    UpdateStatus();
}

void CDlgBatchDarkFlat::OnBdfBtnDel()
{
    m_Lists.Remove();
    UpdateStatus();
}

void CDlgBatchDarkFlat::OnBdfBtnAdd()
{
    m_Lists.AddFromSpare(this, FALSE);
    UpdateStatus();
}

void CDlgBatchDarkFlat::OnBdfBtnAddFile()
{
    if (m_Lists.AddFiles()) UpdateStatus();
}

void CDlgBatchDarkFlat::OnBrowseDark() { m_Dark.SelectFile(); }
void CDlgBatchDarkFlat::OnBrowseFlat() { m_Flat.SelectFile(); }
void CDlgBatchDarkFlat::OnBrowseDarkForFlat() { m_DarkForFlat.SelectFile(); }
void CDlgBatchDarkFlat::OnBrowseFolder() { m_Folder.SelectDirectory(); }

CString CDlgBatchDarkFlat::GetNewFileName(int index)
{
    const CString path = m_Lists.m_List.GetPathName(index);
    CString folder = m_Folder.GetDirName();
    if (!folder.IsEmpty() && folder.Right(1) != "/") folder += "/";
    return folder + CVelImageIO::GetFileName(path);
}

BOOL CDlgBatchDarkFlat::CheckValue()
{
    UpdateData(TRUE);
    if (!m_Lists.HasFiles()) return TRUE;
    if (m_nResult == RESULT_OVERWRITE) return AfxMessageBox(BatchString(IDS_BATCH_OVERWRITE), MB_YESNO) == IDYES;
    if (m_nResult != RESULT_FOLDER) return TRUE;

    CString folder = m_Folder.GetDirName();
    if (folder.GetLength() > 1 && folder.Right(1) == "/") folder.Delete(folder.GetLength() - 1);
    if (folder.IsEmpty()) return FALSE;
    if (!CVelImageIO::IsDirectoryExist(folder)) {
        CString text;
        text.Format(BatchString(IDS_BATCH_NO_FOLDER), folder.GetString());
        if (AfxMessageBox(text, MB_YESNO) != IDYES) return FALSE;
        if (!CVelImageIO::CreateDirectoryA(folder) && !CVelImageIO::IsDirectoryExist(folder)) {
            CVelImageIO::ReportFileError(3, folder);
            return FALSE;
        }
    }
    CString existing;
    for (int i = 0; i < m_Lists.GetCount(); ++i) {
        if (!m_Lists.m_List.IsFile(i)) continue;
        const CString name = GetNewFileName(i);
        if (CVelImageIO::IsFileExist(name)) existing += name + "\n";
    }
    if (existing.IsEmpty()) return TRUE;
    CString text;
    text.Format(BatchString(IDS_BATCH_FILES_EXIST), existing.GetString());
    return AfxMessageBox(text, MB_YESNO) == IDYES;
}

void CDlgBatchDarkFlat::OnOK()
{
    if (m_Run.RequestAbort()) return;
    UpdateData(TRUE);
    m_bError = FALSE;
    if (!CheckValue()) return;
    auto enabled = [this](int id) { return GetDlgItem(id) && GetDlgItem(id)->IsWindowEnabled(); };
    m_bDarkEnabled = enabled(IDC_DARK_CHECK);
    m_bFlatEnabled = enabled(IDC_FLAT_CHECK);
    m_bDarkForFlatEnabled = enabled(IDC_FLAT_DARK_CHECK);
    const BOOL done = m_Run.Execute(this, [this] {
        UpdateWindow();
        PrepareUndoBuf(UNDOBUF_SWAP);
        return ImageProc(nullptr, TRUE);
    });
    if (done) {
        EndDialog(IDOK);
        return;
    }
    m_bError = TRUE;
    UpdateStatus();
}

void CDlgBatchDarkFlat::OnCancel()
{
    if (m_Run.RequestAbort()) return;  // the close box during a run stops it, nothing more
    CPicDialog::OnCancel();
}

CVelImage* CDlgBatchDarkFlat::FrameOf(CComboImage& combo, BOOL used, bool* missing)
{
    if (!used || combo.GetCurSel() < 0) return nullptr;
    CVelImage* image = combo.GetImage(FALSE);
    if (!image) *missing = true;  // a file that could not be read has been reported
    return image;
}

BOOL CDlgBatchDarkFlat::ImageProc(CRect* /*rect*/, BOOL /*final*/)
{
    m_Opened.clear();
    bool missing = false;
    const CVelImage* dark = FrameOf(m_Dark, m_bDark && m_bDarkEnabled, &missing);
    const CVelImage* darkForFlat =
        FrameOf(m_DarkForFlat, m_bFlat && m_bDarkForFlat && m_bDarkForFlatEnabled, &missing);
    const CVelImage* flatChosen = FrameOf(m_Flat, m_bFlat && m_bFlatEnabled, &missing);
    // Without the frames the user chose, nothing would be calibrated as asked.
    if (missing) return FALSE;

    std::shared_ptr<CVelImage> flat;
    if (flatChosen) {
        flat = std::make_shared<CVelImage>();
        flat->CopyImage(*flatChosen, nullptr, nullptr);
        if (darkForFlat) {
            if (CheckBatchFrames(*flat, darkForFlat, nullptr) != BatchFrameFit::Fits) {
                AfxMessageBox(BatchString(IDS_BATCH_DARK_SIZE), MB_OK | MB_ICONEXCLAMATION);
                return FALSE;
            }
            SubtractBatchDark(*flat, *darkForFlat);
        }
    }

    const BatchCalibrationSeries series(dark, flat.get());
    m_Written.clear();
    if (m_nResult == RESULT_FOLDER || m_nResult == RESULT_OVERWRITE) {
        std::vector<CString> targets;
        for (int i = 0; i < m_Lists.GetCount(); ++i)
            if (m_Lists.m_List.IsFile(i))
                targets.push_back(m_nResult == RESULT_FOLDER ? GetNewFileName(i) : m_Lists.m_List.GetPathName(i));
        RemoveStaleTemporariesBeside(targets);
    }
    // (the work ahead holds its own copy of the dark, which the combo box may give up)
    CalibrateAhead(dark ? std::make_shared<const CVelImage>(*dark, nullptr, nullptr) : nullptr, flat);
    const BOOL stopped = ProcessEntries(dark, flat.get());
    // The files calibrated ahead and not taken go with the work ahead; the writes given are finished.
    m_Lists.StopAhead();
    FinishWrite();
    if (stopped) {
        if (m_bHasFiles && m_nResult != RESULT_OPEN) m_Run.Summary(StoppedReport());
        return FALSE;
    }
    m_Run.Summary();
    return m_Run.m_nFailed == 0;
}

BOOL CDlgBatchDarkFlat::ProcessEntries(const CVelImage* dark, const CVelImage* flat)
{
    for (int i = 0; i < m_Lists.GetCount(); ++i) {
        ProcessEntry(i, dark, flat);
        if (Abort()) return TRUE;
    }
    return FALSE;
}

CString CDlgBatchDarkFlat::StoppedReport() const
{
    return m_Written.empty() ? BatchString(IDS_BATCH_STOPPED_NONE) : BatchNamesText(IDS_BATCH_STOPPED, m_Written);
}

// An entry calibrated ahead: how its frames fitted, and its calibrated file written under a temporary
// name beside its own, which it takes only when the run commits it; one never committed is removed with
// the outcome.
struct CDlgBatchDarkFlat::CalibratedAhead : CBatchList::AheadOutcome {
    BatchFrameFit fit = BatchFrameFit::Fits;
    int written = 0, code = 0;
    CString path;
    std::unique_ptr<CAtomicFile> file;
};

void CDlgBatchDarkFlat::CalibrateAhead(const std::shared_ptr<const CVelImage>& dark,
                                       const std::shared_ptr<const CVelImage>& flat)
{
    // Only new files of the folder: a file written over itself waits its turn, so that a stopped run
    // leaves those after the one in work as they were; and only where no file is written twice or
    // where an entry reads, so that the order of the writes cannot matter.
    if (m_nResult != RESULT_FOLDER) return;
    CListTarget& list = m_Lists.m_List;
    const auto place = [](const CString& path) {
        std::error_code error;
        const std::filesystem::path canonical = std::filesystem::weakly_canonical(AfxLocalPath(path), error);
        return error ? std::string(AfxLocalPath(path)) : canonical.string();
    };
    std::vector<int> files;
    std::map<int, CString> paths;  // by entry
    std::set<std::string> read, written;
    for (int i = 0; i < list.GetCount(); ++i) {
        if (!list.IsFile(i)) continue;
        read.insert(place(list.GetPathName(i)));
        const CString path = GetNewFileName(i);
        if (!written.insert(place(path)).second) return;
        if (CVelImageIO::GetFileType(path) != IMGFILE_FITS) continue;
        paths[i] = path;
        files.push_back(i);
    }
    for (const std::string& path : written)
        if (read.count(path)) return;
    // each thread's memory: the entry in work, its samples as written and the entries waiting
    const CVelImage* frame = dark ? dark.get() : flat.get();
    const std::int64_t frameBytes =
        frame ? std::int64_t(frame->GetWidth()) * frame->GetHeight() * frame->GetPlanes() * std::int64_t(sizeof(float))
              : std::int64_t(64) << 20;
    const int threads = CBatchList::AheadThreads(4 * frameBytes);
    if (threads < 2 || files.size() < 2) return;
    m_Lists.WorkAhead(files, threads, 2 * threads, [dark, flat, paths] {
        return CBatchList::AheadWork([dark, flat, paths](int index, CVelImage& image) {
            auto o = std::make_unique<CalibratedAhead>();
            o->path = paths.at(index);
            o->fit = CheckBatchFrames(image, dark.get(), flat.get());
            if (o->fit != BatchFrameFit::Fits) return std::unique_ptr<CBatchList::AheadOutcome>(std::move(o));
            CalibrateBatchImage(image, dark.get(), flat.get());
            // (the temporary's name ends in ".tmp", never in an image file's extension, so that no list of
            // files takes one a run ended abnormally left behind for a frame; the writer is told the format,
            // and creates the file: written over an empty one, each file would be flushed to the disk at once)
            o->file = std::make_unique<CAtomicFile>(AfxLocalPath(o->path));
            if (!o->file->ReserveName())
                o->code = 2;
            else
                o->written = CVelImageIO::WriteImageFileQuiet(&image, o->file->Path().c_str(), &o->code, IMGFILE_FITS);
            return std::unique_ptr<CBatchList::AheadOutcome>(std::move(o));
        });
    });
}

void CDlgBatchDarkFlat::TakeCalibratedAhead(CalibratedAhead& ahead)
{
    if (ahead.written && ahead.file->Commit()) {
        m_Written.push_back(ahead.path);
        ++m_Run.m_nDone;
        return;
    }
    CVelImageIO::ReportFileError(ahead.written ? 10 : ahead.code, ahead.path);
    ++m_Run.m_nFailed;
}

void CDlgBatchDarkFlat::ProcessEntry(int index, const CVelImage* dark, const CVelImage* flat)
{
    CListTarget& list = m_Lists.m_List;
    const BOOL isFile = list.IsFile(index);
    const BOOL openAsDocument = isFile && m_nResult == RESULT_OPEN;
    CDocument* doc = isFile ? nullptr : static_cast<CDocument*>(list.GetItemDataPtr(index));
    // A file still being written is read only once it is whole.
    if (isFile) {
        const CString path = list.GetPathName(index);
        FinishWrite(&path);
    }
    CVelImage* image = m_Lists.EntryImage(index, openAsDocument, openAsDocument ? &doc : nullptr);
    if (!image) {  // the reader has said why
        ++m_Run.m_nFailed;
        return;
    }
    // Calibrated and written ahead: its outcome, told as below.
    CalibratedAhead* const ahead = dynamic_cast<CalibratedAhead*>(m_Lists.WorkedAhead());
    if (!ahead) image->SetProgressHandle(AfxGetMainWnd());

    const BatchFrameFit fit = ahead ? ahead->fit : CheckBatchFrames(*image, dark, flat);
    if (fit != BatchFrameFit::Fits) {
        CString name;
        list.GetText(index, name);
        CString text;
        text.Format("%s\n%s",
                    BatchString(fit == BatchFrameFit::DarkMisfit ? IDS_BATCH_DARK_SIZE : IDS_BATCH_FLAT_SIZE).GetString(),
                    name.GetString());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        ++m_Run.m_nFailed;
        // A document opened for this entry is closed again: it would look calibrated.
        if (openAsDocument && doc) doc->OnCloseDocument();
        return;
    }
    if (ahead) {
        TakeCalibratedAhead(*ahead);
        return;
    }
    CalibrateBatchImage(*image, dark, flat);
    if (doc) {
        doc->SetModifiedFlag(TRUE);
        doc->UpdateAllViews(nullptr);
        if (openAsDocument) m_Opened.push_back(doc);
    }
    if (isFile && (m_nResult == RESULT_OVERWRITE || m_nResult == RESULT_FOLDER)) {
        const CString path = m_nResult == RESULT_OVERWRITE ? list.GetPathName(index) : GetNewFileName(index);
        if (CVelImageIO::GetFileType(path) == IMGFILE_FITS) {
            WriteBehind(*image, path);  // counted when its outcome is taken
            return;
        }
        if (!CVelImageIO::WriteImageFile(image, path, FALSE)) {  // the writer has said why
            ++m_Run.m_nFailed;
            return;
        }
        m_Written.push_back(path);
    }
    ++m_Run.m_nDone;
}

void CDlgBatchDarkFlat::WriteBehind(CVelImage& image, const CString& path)
{
    FinishWrite(&path);  // (a file is written once at a time, the older first)
    while (m_Behind.size() >= kWritesBehind) FinishOldestWrite();
    auto behind = std::make_unique<BehindWrite>();
    // The calibrated picture moves to the writer; the list's reader fills its image anew for the next entry.
    behind->image.SwapWhole(image);
    behind->path = path;
    BehindWrite* const b = behind.get();
    // (nothing leaves the thread: a failure is told through the write's outcome)
    const auto write = [b]() noexcept {
        try {
            b->written = CVelImageIO::WriteImageFileQuiet(&b->image, b->path, &b->code);
        } catch (const std::bad_alloc&) {
            b->code = 6;
        } catch (...) {
            b->code = 10;
        }
    };
    try {
        b->thread = std::thread([write] {
            // On this thread alone: the writes run side by side, and the next entries' reading and
            // calibration keep the other cores.
#ifdef _OPENMP
            omp_set_num_threads(1);
#endif
            write();
        });
    } catch (const std::system_error&) {
        write();  // no thread to be had: written here
    }
    m_Behind.push_back(std::move(behind));
}

void CDlgBatchDarkFlat::FinishWrite(const CString* path)
{
    size_t through = m_Behind.size();  // the writes up to this one
    if (path) {
        through = 0;
        for (size_t k = 0; k < m_Behind.size(); ++k)
            if (m_Behind[k]->path == *path) through = k + 1;
    }
    for (; through > 0; --through) FinishOldestWrite();
}

void CDlgBatchDarkFlat::FinishOldestWrite()
{
    if (m_Behind.empty()) return;
    const std::unique_ptr<BehindWrite> behind = std::move(m_Behind.front());
    m_Behind.pop_front();
    AfxJoinThread(behind->thread);
    if (behind->written) {
        m_Written.push_back(behind->path);
        ++m_Run.m_nDone;
        return;
    }
    CVelImageIO::ReportFileError(behind->code, behind->path);
    ++m_Run.m_nFailed;
}

BOOL CDlgBatchDarkFlat::Abort()
{
    if (!m_Run.Abort()) return FALSE;
    if (!m_Opened.empty() && AfxMessageBox(BatchString(IDS_BATCH_CLOSE_OPENED), MB_YESNO) == IDYES)
        for (CDocument* doc : m_Opened)
            if (ImageListEntry::IsOpenImageDocument(doc)) doc->OnCloseDocument();
    m_Opened.clear();
    return TRUE;
}

namespace {

// The night's batch dark and flat: its fifty light frames in the list and its dark and flat frames chosen, as
// a user has them in their folders.
class CGalleryBatchDarkFlat : public CDlgBatchDarkFlat {
protected:
    BOOL OnInitDialog() override
    {
        const BOOL focus = CDlgBatchDarkFlat::OnInitDialog();
        AddGalleryNightFrames(m_Lists.m_List);
        const GalleryNight& night = GalleryNightFrames();
        for (auto [box, path] : {std::pair{&m_Dark, night.dark}, std::pair{&m_Flat, night.flat}})
            if (!path.IsEmpty()) box->AddFile(path);
        UpdateStatus();  // the count above the list, as adding files shows it
        return focus;
    }
};

}  // namespace

AFX_GALLERY_WINDOW("batchdlg", CDlgBatchDarkFlat::IDD, CDlgBatchDarkFlat, AFX_GALLERY_ONE_LOOK, []() {
    CGalleryBatchDarkFlat dialog;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
