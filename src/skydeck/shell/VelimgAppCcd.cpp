// Camera frames become documents: each frame the controller delivers is named (auto-save name or a free
// "New%d.fts"), described by its FITS header cards, freed of its dark frame, given automatic levels, and
// then written without a window (quiet auto-save) or opened in an image window (and saved when auto-save is
// on). A frame that was to be saved but could not be is never lost: it stays open as an unsaved document,
// the status line and the log name the file, and the frame reports the count once the series is over. A
// frame that could not be written stops the series; the report then names the folder and its free space.
#include <QFileInfo>
#include <QStorageInfo>
#include <QtGlobal>

#include "Cat.h"
#include "CatShot.h"
#include "CcdFrameCards.h"
#include "DlgExposureAutoSave.h"
#include "ImgOpClass.h"
#include "MainFrame.h"
#include "PicDoc.h"
#include "PrcAutoLevel.h"
#include "PrcTelescopeSetting.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "VelimgApp.h"
#include "VelimgDoc.h"

namespace {

// Tries of automatic renaming before the frame is kept unsaved.
constexpr int kRenameTries = 100000;

CString JoinPath(const CString& folder, const CString& name)
{
    if (folder.IsEmpty()) return name;
    const char last = folder[folder.GetLength() - 1];
    return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

CString TrimFolder(CString folder)
{
    while (folder.GetLength() > 1 && (folder.Right(1) == "/" || folder.Right(1) == "\\"))
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

// The free space of the disk that holds the folder (or its nearest existing parent), for the messages.
CString FreeSpaceText(const CString& folder)
{
    QString path = QString::fromUtf8(folder.GetString());
    while (!path.isEmpty() && !QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).path();
        if (parent == path) break;
        path = parent;
    }
    const QStorageInfo disk(path.isEmpty() ? QStringLiteral(".") : path);
    CString text;
    if (!disk.isValid()) return CString("空き容量: 不明");
    text.Format("空き容量: %lld MB", static_cast<long long>(disk.bytesAvailable() / (1024 * 1024)));
    return text;
}

}  // namespace

LRESULT CMainFrame::OnCatNewImage(WPARAM, LPARAM lParam)
{
    auto* shot = reinterpret_cast<CCatShot*>(lParam);
    if (!shot) return 0;
    CVelimgApp::OnCcdImage(&shot->m_Exposure, shot->m_pLight, shot->m_pDark);
    delete shot;  // the images are the controller's
    return 0;
}

void CVelimgApp::SetCcdFitsHeader(CVelImage* light, CCcdExposure* exposure)
{
    if (!light || !exposure) return;
    CcdFrameCardSources sources;
    sources.exposure = exposure;
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    // The record names the chart's object by its reference ("DeepSky.No42"); the card takes the name the
    // chart shows for it.
    if (frame && exposure->m_bTelescope && !exposure->m_strObject.IsEmpty()) {
        CString name;
        if (frame->m_wndCorVel.GetObjectName(exposure->m_strObject, &name)) sources.objectName = name;
    }
    if (CCat* cat = frame ? frame->m_pCat : nullptr) {
        cat->CcdCamera(&sources.camera);
        // The wheel is the one set up for the camera (ｶﾒﾗ > ﾌｨﾙﾀ設定), whose slot the record names; the
        // camera's own record may not have seen the set-up yet.
        sources.camera.m_bFilterWheel = cat->CcdIsFilterInstalled(cat->CcdGetActive());
        CCcdCooling cooling;
        if (cat->CcdGetCoolingInfo(&cooling, cat->CcdGetActive())) sources.chipTemperature = cooling.m_dCcdTemp;
    }
    {
        CPrcTelescopeSetting telescope;
        sources.focalLength = telescope.GetFocalLen();
        sources.fRatio = telescope.GetFratio();
        sources.observer = telescope.GetObserver();
    }
    sources.width = light->GetWidth();
    sources.height = light->GetHeight();
    if (!light->IsEmpty()) {
        sources.levelLow = light->GetLevelMin(0);
        sources.levelRange = light->GetLevelRange(0);
    }
    for (const CString& card : MakeCcdFrameCards(sources)) light->GetFitsHeader().Add(card);
}

void CVelimgApp::ApplyDarkAndLevel(CVelImage* light, CVelImage* dark)
{
    if (!light || light->IsEmpty()) return;
    if (dark) light->DarkClbrtn(dark, 0);
    ImgApply<CPrcAutoLevel>(*light, [](CPrcAutoLevel& op) { op.Do(1, nullptr); });
}

BOOL CVelimgApp::CheckAutoSaveOverwrite(const CCcdExposure* exposure, const CString& folder, CString& name,
                                        CString& path)
{
    switch (CDlgExposureAutoSave::GetOverwriteMode()) {
    case 0: {
        // Every generated name carries a number that moves on; a generator that repeats itself gets a
        // counter of ours, and a bounded number of tries keeps the series from waiting on us forever.
        const CString first = name;
        CString previous = name;
        int extra = 0;
        for (int tries = 0; tries < kRenameTries && CVelImageIO::IsFileExist(path); ++tries) {
            CString next = CDlgExposureAutoSave::GenerateFileName(exposure);
            if (next == previous || extra > 0) {
                const CString base = CVelImageIO::GetBaseFileName(first);
                next.Format("%s_%d.fts", base.GetString(), ++extra + 1);
            }
            previous = next;
            name = next;
            path = JoinPath(folder, name);
        }
        return CVelImageIO::IsFileExist(path) ? FALSE : TRUE;
    }
    case 1: {
        CString text;
        text.Format("ファイル%sは既に存在します。上書きしますか？「いいえ」を選択した場合、自動保存は行われません。", path.GetString());
        return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    default:
        return TRUE;
    }
}

int CVelimgApp::OnCcdImage(const CCcdExposure* exposure, CVelImage* light, CVelImage* dark)
{
    if (!exposure || !light) return 0;
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CCcdExposure record = *exposure;

    // 1-4: name, clash, folder. wanted: the frame was to be saved; autoSave: it still can be.
    BOOL autoSave = CDlgExposureAutoSave::IsAutoSave();
    const CString folder = TrimFolder(CDlgExposureAutoSave::GetPath());
    BOOL wanted = autoSave;
    int failure = 0;  // file-error code of a frame that was to be saved and is not
    CString name, path;
    if (CDlgExposureAutoSave::AutoFileNameGenerating()) {
        name = CDlgExposureAutoSave::GenerateFileName(&record);
        if (name == ".fts") {  // the stored format does not parse: no name can be made
            autoSave = FALSE;
            failure = 12;
            name = frame ? frame->GetNewTitle() : CString("New1.fts");
        }
        path = JoinPath(folder, name);
        if (autoSave && CVelImageIO::IsFileExist(path)) {
            const int mode = CDlgExposureAutoSave::GetOverwriteMode();
            if (!CheckAutoSaveOverwrite(&record, folder, name, path)) {
                autoSave = FALSE;
                if (mode == 0) failure = 2;  // a declined overwrite is the user's choice, not a failure
                else wanted = FALSE;
            }
        }
    } else {
        name = frame ? frame->GetNewTitle() : CString("New1.fts");
        autoSave = wanted = FALSE;
    }
    if (autoSave) {
        const CString parent = CVelImageIO::GetPathName(path);
        if (!CVelImageIO::IsDirectoryExist(parent) && !CVelImageIO::CreateDirectoryA(parent)) {
            autoSave = FALSE;
            failure = 2;
        }
    }

    // 5, 6: cards, dark and levels on the controller's image.
    SetCcdFitsHeader(light, &record);
    ApplyDarkAndLevel(light, dark);

    // 7: quiet mode writes without a window.
    if (autoSave && CDlgExposureAutoSave::IsQuietMode()) {
        int code = 0;
        if (CVelImageIO::WriteImageFileQuiet(light, path, &code)) return 1;
        autoSave = FALSE;
        failure = code;
    }

    // 8-13: the document.
    CDocument* doc = nullptr;
    CVelImage* image = nullptr;
    if (!CPicDoc::MakeNewDocument(light, &doc, &image) || !doc) {
        if (wanted && frame) frame->NoteUnsavedFrame(path, failure ? failure : 6);
        return 0;
    }
    if (!image) image = dynamic_cast<CVelimgDoc*>(doc) ? static_cast<CVelimgDoc*>(doc)->GetImage() : nullptr;
    if (image) image->CopyImage(*light, nullptr, nullptr);
    doc->SetPathName(name, FALSE);
    doc->SetModifiedFlag(TRUE);
    if (autoSave) {
        int code = 0;
        if (image && CVelImageIO::WriteImageFileQuiet(image, path, &code)) doc->SetModifiedFlag(FALSE);
        else failure = code ? code : 10;
    }
    doc->UpdateAllViews(nullptr);
    // The new document's window is made hidden for its pixels to be filled in; now it shows.
    POSITION viewPos = doc->GetFirstViewPosition();
    if (CView* view = viewPos ? doc->GetNextView(viewPos) : nullptr)
        if (CFrameWnd* child = view->GetParentFrame()) child->ActivateFrame();
    if (auto* velDoc = dynamic_cast<CVelimgDoc*>(doc)) velDoc->m_Exposure = record;
    if (wanted && failure && frame) frame->NoteUnsavedFrame(path, failure);
    return 1;
}

// ---------------------------------------------------------------- frames that could not be saved

void CMainFrame::NoteUnsavedFrame(const CString& path, int code)
{
    ++m_nUnsavedFrames;
    CString text;
    text.Format("ファイル%sを保存できませんでした。画像はウィンドウに残っています。", path.GetString());
    SetPaneText(PANE_MESSAGE, text, TRUE);
    qWarning("Camera frame not saved (file error %d): %s", code, path.GetString());
    // A frame that could not be written (a full disk, a folder that refuses it) stops the series at once:
    // the next ones would fare no better and only pile up in memory. A name that could not be made (12) is
    // the frame's own trouble and stops nothing.
    if (code != 12 && !m_bSeriesStoppedForSave && !m_bSeriesStoppedForMemory) {
        CameraJobs jobs = GetCameraJobs();
        const auto busy = [](const std::function<int()>& f) { return f && f(); };
        if (busy(jobs.exposureBusy) || busy(jobs.batchBusy) || busy(jobs.sequenceBusy)) {
            m_bSeriesStoppedForSave = 1;
            m_strUnsavedFolder = CVelImageIO::GetPathName(path);
            if (jobs.abortExposure) jobs.abortExposure(0);
            if (jobs.abortBatch) jobs.abortBatch(0);
            if (jobs.abortSequence) jobs.abortSequence(0);
            qWarning("Camera series stopped: a frame could not be written to %s", m_strUnsavedFolder.GetString());
            return;
        }
    }
    if (m_bSeriesStoppedForSave || m_bSeriesStoppedForMemory || GetImageWindowMemory() <= m_nUnsavedMemoryLimit)
        return;
    // Memory for more unsaved frames is gone: the series stops; the box comes once the handler returned.
    m_bSeriesStoppedForMemory = 1;
    CameraJobs jobs = GetCameraJobs();
    if (jobs.abortExposure) jobs.abortExposure(0);
    if (jobs.abortBatch) jobs.abortBatch(0);
    if (jobs.abortSequence) jobs.abortSequence(0);
    qWarning("Camera series stopped: unsaved frames fill the memory limit");
}

void CMainFrame::CheckUnsavedFrames()
{
    if (!m_nUnsavedFrames && !m_bSeriesStoppedForMemory && !m_bSeriesStoppedForSave) return;
    CameraJobs jobs = GetCameraJobs();
    const auto busy = [](const std::function<int()>& f) { return f && f(); };
    if (busy(jobs.exposureBusy) || busy(jobs.batchBusy) || busy(jobs.sequenceBusy)) return;
    CString text;
    if (m_bSeriesStoppedForSave)
        text.Format("保存先のフォルダ %s に画像を保存できなかったため、撮像を中止しました。\n%s\n"
                    "保存されていない画像が%d枚あります。保存先を確認し、ウィンドウの画像を保存してください。",
                    m_strUnsavedFolder.GetString(), FreeSpaceText(m_strUnsavedFolder).GetString(), m_nUnsavedFrames);
    else if (m_bSeriesStoppedForMemory)
        text.Format("保存できなかった画像がメモリの上限に達したため、撮像を中止しました。\n保存されていない画像が%d枚あります。"
                    "保存先のディスクを確認し、ウィンドウの画像を保存してください。",
                    m_nUnsavedFrames);
    else
        text.Format("保存されていない画像が%d枚あります。\n保存先のディスクを確認し、ウィンドウの画像を保存してください。",
                    m_nUnsavedFrames);
    m_nUnsavedFrames = 0;
    m_bSeriesStoppedForMemory = 0;
    m_bSeriesStoppedForSave = 0;
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}
