/*
 * Holds one image document: the working image, a second image for undo, and the commands that
 * create, open, save, close and revert it. An edit calls PrepareUndoBuf before it touches the
 * samples and CancelUndoBuf when it is given up; both depend on the mode stored in between. A
 * whole new image comes in through SetImage, which takes ownership and tells the shell, while
 * opening a file reads into the existing object. The modified flag ties saving to closing:
 * OnSaveDocument clears it only after a complete write, and SaveModified lets the document close
 * according to it and the user's answer.
 */
#include "VelimgDoc.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "App.h"
#include "CmdTarget.h"
#include "FwException.h"
#include "ImageCommands.h"
#include "ImageInfo.h"
#include "ImgOpClass.h"
#include "ImageShell.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "PrcAutoLevel.h"
#include "Registry.h"
#include "Resources.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "VelMessages.h"
#include "VelimgView.h"
#include "FileioMsg.h"

namespace {

constexpr UINT IDS_REVERT_ASK = 1349;
constexpr UINT IDS_NEW_IMAGE_FORMAT = 1358;
constexpr UINT IDS_NEW_IMAGE_MAKING = 1360;
constexpr UINT IDS_BACKGROUND_FILLING = 1612;
constexpr const char* kIoSection = "IO";

// Null while there is no main window, so callers must be able to pass on a null handle.
HWND MainWindow()
{
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

}  // namespace

IMPLEMENT_DYNCREATE(CVelimgDoc, CDocument)

BEGIN_MESSAGE_MAP(CVelimgDoc, CDocument)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateFileSaveAs)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_UPDATE_COMMAND_UI(ID_FILE_CLOSE, OnUpdateFileClose)
    ON_COMMAND(ID_FILE_REVERT, OnFileRevert)
    ON_UPDATE_COMMAND_UI(ID_FILE_REVERT, OnUpdateFileRevert)
    ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
    ON_COMMAND(ID_IMAGE_CROP, OnImageCrop)
    ON_UPDATE_COMMAND_UI(ID_IMAGE_CROP, OnUpdateImageCrop)
    ON_COMMAND(ID_IMG_LEVEL, OnLevel)
    ON_UPDATE_COMMAND_UI(ID_IMG_LEVEL, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_DIGITAL_DVLP, OnDigitalDvlp)
    ON_UPDATE_COMMAND_UI(ID_IMG_DIGITAL_DVLP, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_BKG_SMOOTH, OnBkgSmooth)
    ON_UPDATE_COMMAND_UI(ID_IMG_BKG_SMOOTH, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_BRIGHT, OnBright)
    ON_UPDATE_COMMAND_UI(ID_IMG_BRIGHT, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_COLOR_BALANCE, OnColorBalance)
    ON_UPDATE_COMMAND_UI(ID_IMG_COLOR_BALANCE, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_FALSE_COLOR, OnFalseColor)
    ON_UPDATE_COMMAND_UI(ID_IMG_FALSE_COLOR, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_TONE_CURVE, OnToneCurve)
    ON_UPDATE_COMMAND_UI(ID_IMG_TONE_CURVE, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_LAB_COLOR, OnLabColorEnhance)
    ON_UPDATE_COMMAND_UI(ID_IMG_LAB_COLOR, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_FLAT, OnFlat)
    ON_UPDATE_COMMAND_UI(ID_IMG_FLAT, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_REDUCE_TONE, OnReduceTone)
    ON_UPDATE_COMMAND_UI(ID_IMG_REDUCE_TONE, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_NOISE_CUT, OnNoiseCut)
    ON_UPDATE_COMMAND_UI(ID_IMG_NOISE_CUT, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_LAPLACIAN, OnLaplacian)
    ON_UPDATE_COMMAND_UI(ID_IMG_LAPLACIAN, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_MIN_MAX, OnMinMaxFilter)
    ON_UPDATE_COMMAND_UI(ID_IMG_MIN_MAX, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_STAR_SHARP, OnStarSharp)
    ON_UPDATE_COMMAND_UI(ID_IMG_STAR_SHARP, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_CONTOUR, OnContour)
    ON_UPDATE_COMMAND_UI(ID_IMG_CONTOUR, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_BLUR, OnBlur)
    ON_UPDATE_COMMAND_UI(ID_IMG_BLUR, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_SHARP, OnSharp)
    ON_UPDATE_COMMAND_UI(ID_IMG_SHARP, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_STAR_ENHANCE, OnStarEnhance)
    ON_UPDATE_COMMAND_UI(ID_IMG_STAR_ENHANCE, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_NEBULAR_SMOOTH, OnNebularSmooth)
    ON_UPDATE_COMMAND_UI(ID_IMG_NEBULAR_SMOOTH, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_CUSTOM, OnCustom)
    ON_UPDATE_COMMAND_UI(ID_IMG_CUSTOM, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_ROTATIONAL_GRADATION, OnRotationalGradation)
    ON_UPDATE_COMMAND_UI(ID_IMG_ROTATIONAL_GRADATION, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_COMPOSIT, OnComposit)
    ON_UPDATE_COMMAND_UI(ID_IMG_COMPOSIT, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_MOSAIC, OnMosaic)
    ON_UPDATE_COMMAND_UI(ID_IMG_MOSAIC, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_BLINK, OnBlink)
    ON_UPDATE_COMMAND_UI(ID_IMG_BLINK, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_AUTO_LEVEL_SETTINGS, OnAutoLevelSettings)
    ON_UPDATE_COMMAND_UI(ID_IMG_AUTO_LEVEL_SETTINGS, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_DECONV, OnDeconv)
    ON_UPDATE_COMMAND_UI(ID_IMG_DECONV, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_DARK_FLAT, OnDarkFlat)
    ON_UPDATE_COMMAND_UI(ID_IMG_DARK_FLAT, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_CALCULATE, OnCalculate)
    ON_UPDATE_COMMAND_UI(ID_IMG_CALCULATE, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_RESOLUTION, OnResolution)
    ON_UPDATE_COMMAND_UI(ID_IMG_RESOLUTION, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_RESIZE, OnResize)
    ON_UPDATE_COMMAND_UI(ID_IMG_RESIZE, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_ROTATE, OnRotate)
    ON_UPDATE_COMMAND_UI(ID_IMG_ROTATE, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_SOFT_BINNING, OnSoftBinning)
    ON_UPDATE_COMMAND_UI(ID_IMG_SOFT_BINNING, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_SCROLL, OnScroll)
    ON_UPDATE_COMMAND_UI(ID_IMG_SCROLL, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_RGB_COMPOSIT, OnRgbComposit)
    ON_UPDATE_COMMAND_UI(ID_IMG_RGB_COMPOSIT, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_CMY_COMPOSIT, OnCmyComposit)
    ON_UPDATE_COMMAND_UI(ID_IMG_CMY_COMPOSIT, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_LRGB_COMPOSIT, OnLrgbComposit)
    ON_UPDATE_COMMAND_UI(ID_IMG_LRGB_COMPOSIT, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_EXPANSION, OnExpansion)
    ON_UPDATE_COMMAND_UI(ID_IMG_EXPANSION, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_HIST_EQL, OnHistEql)
    ON_UPDATE_COMMAND_UI(ID_IMG_HIST_EQL, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_RGB_SEPARATION, OnRgbSeparation)
    ON_UPDATE_COMMAND_UI(ID_IMG_RGB_SEPARATION, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_CMY_SEPARATION, OnCmySeparation)
    ON_UPDATE_COMMAND_UI(ID_IMG_CMY_SEPARATION, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_IMAGE_INFO, OnImageInfo)
    ON_UPDATE_COMMAND_UI(ID_IMG_IMAGE_INFO, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_BATCH_NOISE_CUT, OnBatchNoiseCut)
    ON_UPDATE_COMMAND_UI(ID_IMG_BATCH_NOISE_CUT, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_BATCH_POSITION, OnBatchPosition)
    ON_UPDATE_COMMAND_UI(ID_IMG_BATCH_POSITION, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_BATCH_COMPOSIT, OnBatchComposit)
    ON_UPDATE_COMMAND_UI(ID_IMG_BATCH_COMPOSIT, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_BATCH_DARK_FLAT1, OnBatchDarkFlat1)
    ON_UPDATE_COMMAND_UI(ID_IMG_BATCH_DARK_FLAT1, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_BATCH_DARK_FLAT2, OnBatchDarkFlat2)
    ON_UPDATE_COMMAND_UI(ID_IMG_BATCH_DARK_FLAT2, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_MIRROR, OnMirror)
    ON_UPDATE_COMMAND_UI(ID_IMG_MIRROR, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_UPDOWN, OnUpdown)
    ON_UPDATE_COMMAND_UI(ID_IMG_UPDOWN, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_ROTATE90C, OnRotate90C)
    ON_UPDATE_COMMAND_UI(ID_IMG_ROTATE90C, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_ROTATE90R, OnRotate90R)
    ON_UPDATE_COMMAND_UI(ID_IMG_ROTATE90R, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_ROTATE180, OnRotate180)
    ON_UPDATE_COMMAND_UI(ID_IMG_ROTATE180, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_COLOR_MODE, OnColorMode)
    ON_UPDATE_COMMAND_UI(ID_IMG_COLOR_MODE, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_GRAY_MODE, OnGrayMode)
    ON_UPDATE_COMMAND_UI(ID_IMG_GRAY_MODE, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_INVERT, OnInvert)
    ON_UPDATE_COMMAND_UI(ID_IMG_INVERT, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_GET_AUTO_LEVEL, OnGetAutoLevel)
    ON_UPDATE_COMMAND_UI(ID_IMG_GET_AUTO_LEVEL, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_AUTO_LEVEL, OnAutoLevel)
    ON_UPDATE_COMMAND_UI(ID_IMG_AUTO_LEVEL, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_CUT_OUT_OF_LEVEL, OnCutOutOfLevel)
    ON_UPDATE_COMMAND_UI(ID_IMG_CUT_OUT_OF_LEVEL, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_PSF, OnPsf)
    ON_UPDATE_COMMAND_UI(ID_IMG_PSF, OnUpdateImageCommand)
    ON_COMMAND(ID_IMG_GRAPH2D, OnGraph2D)
    ON_UPDATE_COMMAND_UI(ID_IMG_GRAPH2D, OnUpdateGraph)
    ON_COMMAND(ID_IMG_GRAPH3D, OnGraph3D)
    ON_UPDATE_COMMAND_UI(ID_IMG_GRAPH3D, OnUpdateGraph)
    ON_UPDATE_COMMAND_UI(ID_IMG_LEVEL_SLIDER, OnUpdateLevelSlider)
END_MESSAGE_MAP()

CVelimgDoc::CVelimgDoc() : m_pImage(new CVelImage), m_pUndoImage(new CVelImage)
{
    // Only the working image gets the progress window here; images that replace it need their own
    // call, as in OnFileRevert.
    m_pImage->SetProgressHandle(MainWindow());
}

CVelimgDoc::~CVelimgDoc()
{
    delete m_pImage;
    delete m_pUndoImage;
}

// ---- pseudo files

BOOL CVelimgDoc::IsClipboardName(const CString& path)
{
    return path == "CLIPBOARD:";
}

BOOL CVelimgDoc::IsTwainName(const CString& path)
{
    return path == "TWAIN:";
}

void CVelimgDoc::SetPathName(LPCSTR path, BOOL addToMRU)
{
    const CString name(path ? path : "");
    if (IsClipboardName(name) || IsTwainName(name)) {
        // A pseudo file is no place on disk: the document keeps its title and stays off the recent files.
        if (GetTitle().IsEmpty()) SetTitle(name);
        return;
    }
    CDocument::SetPathName(path, addToMRU);
}

// ---- image

void CVelimgDoc::SetImage(CVelImage* image)
{
    // Takes ownership of image; null and the current image are ignored, since deleting the current
    // one would leave m_pImage dangling.
    if (!image || image == m_pImage) return;
    // When the undo image itself is promoted, a blank one fills its slot, so that the two members
    // never own the same object and the destructor deletes each once.
    if (image == m_pUndoImage) m_pUndoImage = new CVelImage;
    delete m_pImage;
    m_pImage = image;
    // The old image is already deleted at this point, so whoever is told here must fetch the new
    // pointer and not touch the old one.
    GetImageShell().DocumentImageReplaced(this);
}

CVelimgView* CVelimgDoc::GetFirstImageView() const
{
    POSITION pos = GetFirstViewPosition();
    // Views of other classes may be attached to the document; the cast skips them.
    while (pos)
        if (auto* view = dynamic_cast<CVelimgView*>(GetNextView(pos))) return view;
    return nullptr;
}

void CVelimgDoc::RenderViews(const CRect& rect)
{
    // The views get the address of this local copy. That works because SendMessage returns only
    // after the view has handled the message; a posted message would find the rectangle gone.
    CRect r = rect;
    for (POSITION pos = GetFirstViewPosition(); pos;)
        if (auto* view = dynamic_cast<CVelimgView*>(GetNextView(pos))) view->SendMessage(WM_IMG_REDRAW, reinterpret_cast<WPARAM>(&r));
}

void CVelimgDoc::RequestRelayout()
{
    for (POSITION pos = GetFirstViewPosition(); pos;)
        if (auto* view = dynamic_cast<CVelimgView*>(GetNextView(pos))) view->RequestRelayout();
}

COLORREF CVelimgDoc::GetForeground()
{
    return GetImageShell().GetForegroundColor();
}

COLORREF CVelimgDoc::GetBackground()
{
    return GetImageShell().GetBackgroundColor();
}

// ---- undo preparation

int CVelimgDoc::PrepareUndoBuf(int mode)
{
    // The default mode is resolved from the registry: "UndoDefault" 0 means swap, and every other
    // value, including the 2 used when the entry is absent, means no undo. The resolved mode is
    // stored, so CancelUndoBuf never has to read the setting again.
    if (mode == UNDOBUF_DEFAULT) mode = CRegistry::Read("General", "UndoDefault", 2) == 0 ? UNDOBUF_SWAP : UNDOBUF_NONE;
    m_nUndoMode = mode;
    // A new edit ends the pending undo of other kinds. The pen flag survives a pen call because
    // the case below needs it to tell a continued series from a new one.
    if (mode != UNDOBUF_PEN) m_bPenUndoPending = 0;
    m_bLevelUndoPending = 0;
    m_bUndone = 0;
    const CString text = ImageWinString(1352);
    switch (mode) {
    case UNDOBUF_SWAP:
        // Swap mode avoids copying samples: a blank of the same form is created in the undo image
        // and exchanged with the picture. Afterwards the original lies in m_pUndoImage and
        // m_pImage is the blank, so the edit reads from the first and writes to the second. On
        // failure the undo image is emptied, so a later CancelUndoBuf has nothing to swap and
        // leaves the picture alone.
        if (!m_pUndoImage->Create(*m_pImage, MainWindow(), text) || m_pUndoImage->IsEmpty()) {
            m_pUndoImage->Empty();
            return 0;
        }
        m_pImage->Swap(*m_pUndoImage);
        CopyImageInfo(*m_pImage, *m_pUndoImage);  // the blank takes the samples' place, not the header's
        break;
    case UNDOBUF_COPY:
        try {
            m_pUndoImage->CopyImage(*m_pImage, MainWindow(), text);
        } catch (CMemoryException* e) {
            // The copy throws when its store cannot be had; the edit then does not start.
            e->Delete();
            m_pUndoImage->Empty();
            return 0;
        }
        // An empty copy counts as a failure only if there was something to copy; an empty picture
        // rightly gives an empty copy.
        if (m_pUndoImage->IsEmpty() && !m_pImage->IsEmpty()) return 0;
        break;
    case UNDOBUF_NONE:
        m_pUndoImage->Empty();
        break;
    case UNDOBUF_PEN:
        // The pen's buffer is started afresh only when no pen undo is pending or the pending one
        // is marked as taken. Otherwise this call joins the running series, and starting over
        // would lose what the earlier calls had stored.
        if (!m_bPenUndoPending || m_bPenUndoTaken) m_Tools.GetPen().InitUndo();
        m_bPenUndoPending = 1;
        m_bPenUndoTaken = 0;
        break;
    case UNDOBUF_LEVEL:
        m_bLevelUndoPending = 1;
        // A level edit leaves the samples alone, so the lower and upper limits of three planes are
        // all that has to be kept.
        for (int plane = 0; plane < 3; ++plane) {
            m_dSavedLevelMin[plane] = m_pImage->GetLevelMin(plane);
            m_dSavedLevelMax[plane] = m_pImage->GetLevelMax(plane);
        }
        break;
    default:
        break;
    }
    return 1;
}

// Gives up the edit announced by the last PrepareUndoBuf, whose mode decides what has to be put
// back.
void CVelimgDoc::CancelUndoBuf()
{
    m_bUndone = 0;
    switch (m_nUndoMode) {
    case UNDOBUF_SWAP:
    case UNDOBUF_NONE:
        // In swap mode the original waits in the undo image and is exchanged back, after which the
        // unfinished result is dropped. In the mode without undo, PrepareUndoBuf left the undo
        // image empty, so this acts only if something has filled it since.
        if (!m_pUndoImage->IsEmpty()) {
            m_pImage->Swap(*m_pUndoImage);
            m_pUndoImage->Empty();
        }
        break;
    case UNDOBUF_COPY:
        // Only the copy is dropped and nothing is written back, so in this mode the cancel has to
        // come before the picture's samples are changed.
        m_pUndoImage->Empty();
        break;
    case UNDOBUF_LEVEL:
        m_bLevelUndoPending = 0;
        break;
    default:
        break;
    }
}

// ---- new and open

BOOL CVelimgDoc::OnNewDocument()
{
    CImageShell& shell = GetImageShell();
    CString title = shell.GetNewTitle();
    if (!CDocument::OnNewDocument()) return FALSE;

    int width = CRegistry::Read(kIoSection, "CreateNewWidth", 640);
    int height = CRegistry::Read(kIoSection, "CreateNewHeight", 480);
    int colour = CRegistry::Read(kIoSection, "CreateNewColor", 0);
    // The three values go in as suggestions from the last use and come back as the user's choice.
    // They are written to the registry only after acceptance, so a cancelled dialog keeps the
    // earlier defaults, and the title taken above is handed back.
    if (!shell.AskNewImage(title, width, height, colour)) {
        shell.StepBackNewTitle();
        return FALSE;
    }
    CRegistry::Write(kIoSection, "CreateNewWidth", width);
    CRegistry::Write(kIoSection, "CreateNewHeight", height);
    CRegistry::Write(kIoSection, "CreateNewColor", colour, CRegistry::flag);

    const int planes = colour ? 3 : 1;
    {
        CWaitCursor wait;
        auto* image = new CVelImage(-32, width, height, planes, 1.0, 0.0, 0, MainWindow(),
                                    ImageWinString(IDS_NEW_IMAGE_MAKING));
        // Until SetImage takes it over, the new image belongs to this function and must be deleted
        // on the way out. The document's present image stays in place when memory runs out.
        if (image->IsEmpty()) {
            delete image;
            AfxMessageBox(ImageWinString(IDS_IMAGEWIN_NO_MEMORY), MB_OK);
            return FALSE;
        }
        SetImage(image);
    }

    // The title serves as the path although no such file needs to exist; FALSE keeps it off the
    // recent files list.
    SetPathName(title, FALSE);
    m_pImage->SetSaveableFormat(CVelImageIO::IsFileFormatSaveable(CVelImageIO::GetFileType(title)));
    // With this at 0 the plain Save command is disabled and closing goes through SaveAs, so the
    // user has to choose a place on disk first.
    m_pImage->SetSaveableFile(0);
    m_pImage->SetOrgFileName(title);
    m_pImage->SetOrgFileFormat(ImageWinString(IDS_NEW_IMAGE_FORMAT));
    m_pImage->SetOrgBitsPixel(m_pImage->GetBitsPixel());
    m_pImage->SetOrgPlanes(m_pImage->GetPlanes());

    // The drawing background colour fills the image.
    const COLORREF background = shell.GetBackgroundColor();
    const float red = GetRValue(background), green = GetGValue(background), blue = GetBValue(background);
    {
        CWaitCursor wait;
        m_pImage->ShowProgressInit(1, ImageWinString(IDS_BACKGROUND_FILLING), height);
        if (planes == 3) {
            const float values[3] = {red, green, blue};
            // The level range matches the 0 to 255 range of the colour components that fill the
            // planes.
            for (int plane = 0; plane < 3; ++plane) m_pImage->SetLevel(plane, 0.0, 255.0);
            for (int y = 0; y < height; ++y) {
                for (int plane = 0; plane < 3; ++plane) {
                    float* row = m_pImage->GetRowAdr(y, plane);
                    std::fill(row, row + width, values[plane]);
                }
                m_pImage->ShowProgress(1);
            }
        } else {
            m_pImage->SetLevel(0, 0.0, 255.0);
            // A single plane gets the plain mean of the three components, fraction included: (255,
            // 128, 0) gives 383 / 3, about 127.67.
            const float grey = (red + green + blue) / 3.0f;
            for (int y = 0; y < height; ++y) {
                float* row = m_pImage->GetRowAdr(y, 0);
                std::fill(row, row + width, grey);
                m_pImage->ShowProgress(1);
            }
        }
        m_pImage->ShowProgressEnd();
    }

    // The image exists only in memory, so closing must ask about saving it.
    SetModifiedFlag(TRUE);
    shell.ImageListsChanged();
    return TRUE;
}

// Reads a disk file, or takes an image from one of the two pseudo files. The latter start as a new
// document and count as modified at once, because nothing on disk holds their picture.
BOOL CVelimgDoc::OnOpenDocument(LPCSTR path)
{
    const CString source(path ? path : "");
    if (IsTwainName(source) || IsClipboardName(source)) {
        if (!CDocument::OnNewDocument()) return FALSE;
        SetModifiedFlag(TRUE);
    } else {
        // The reader tells why a file cannot be read, naming it, as the open command does.
        DeleteContents();
        SetModifiedFlag(FALSE);
    }

    CImageShell& shell = GetImageShell();
    CReadParam* params = shell.GetReadParam();
    int autoLevel = 0;
    // The image is filled in place and the object stays the same, so SetImage and its notice to
    // the shell are not involved.
    if (!CPicDoc::ReadDocumentImage(m_pImage, source, params, &autoLevel)) return FALSE;
    m_pImage->SetProgressHandle(MainWindow());
    // Kept so that OnFileRevert can read the file again with the same parameters, even if the
    // shell's set changes in the meantime.
    m_ReadParam = *params;
    // Levels that came with the image take precedence; the automatic ones are worked out only when
    // it has none and the reader asked for them.
    if (!m_pImage->GetOwnLevel() && autoLevel)
        ImgApply<CPrcAutoLevel>(*m_pImage, [](CPrcAutoLevel& op) { op.Do(0, nullptr); });
    shell.ImageListsChanged();
    return TRUE;
}

// ---- save

BOOL CVelimgDoc::OnSaveDocument(LPCSTR path)
{
    // The writers write beside the target and rename over it when complete: a failure keeps the old file.
    if (!CVelImageIO::WriteImageFile(m_pImage, path, TRUE)) return FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CVelimgDoc::DoSave(LPCSTR path, BOOL replace)
{
    // Without a path the document's own SaveAs dialog is used in place of the framework's.
    if (!path || !*path) return SaveAs();
    return CDocument::DoSave(path, replace);
}

BOOL CVelimgDoc::CanWriteTo(const CString& path)
{
    QFile file(QString::fromUtf8(path.GetString()));
    if (file.exists()) return file.open(QIODevice::ReadOnly);
    // NewOnly makes the open fail if the file has appeared since the check above, so the probe
    // cannot empty somebody's file. The probe file is removed at once, which leaves nothing behind
    // if the save does not follow.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return FALSE;
    file.close();
    file.remove();
    return TRUE;
}

BOOL CVelimgDoc::SaveAs()
{
    char buffer[260] = {};
    // The buffer carries the suggested name in and the chosen one out. Copying at most 259
    // characters into the zeroed 260 keeps the terminator.
    std::strncpy(buffer, GetPathName().GetString(), sizeof buffer - 1);
    if (!CVelImageIO::GetSaveImageFileName(buffer, sizeof buffer, m_pImage->GetSaveableFormat())) return FALSE;
    const CString chosen(buffer);
    if (!CanWriteTo(chosen)) {
        FileioMsgBox(MainWindow(), 2, AfxGetAppName(), chosen, MB_ICONEXCLAMATION);
        return FALSE;
    }
    return CDocument::DoSave(chosen, TRUE);
}

// True when the path names an existing regular file and is also where the image came from.
// Comparing the canonical form of the image's source name with the path keeps Save from
// overwriting the document's file with a picture taken from elsewhere.
BOOL CVelimgDoc::HasOwnFile() const
{
    const CString path = GetPathName();
    if (path.IsEmpty() || AfxCanonicalDocPath(m_pImage->GetOrgFileName()) != path) return FALSE;
    return QFileInfo(QString::fromUtf8(path.GetString())).isFile();
}

BOOL CVelimgDoc::SaveForClose()
{
    if (m_pImage->GetSaveableFormat() && m_pImage->GetSaveableFile() && HasOwnFile()) return DoFileSave();
    SaveAs();
    // SaveAs's own result is not needed: the modified flag is cleared only by a successful write,
    // so a cancelled dialog or failed save leaves it set and the document stays open.
    return !IsModified();
}

// TRUE means that the document may close, whether it was saved or its changes are given up; FALSE
// keeps it open.
BOOL CVelimgDoc::SaveModified()
{
    if (!IsModified()) return TRUE;

    CString name = GetPathName();
    // A path without a recognised file type is no use in the question, so the title stands in, and
    // the framework's text for untitled documents after that.
    if (name.IsEmpty() || !CVelImageIO::GetFileType(name)) name = GetTitle();
    if (name.IsEmpty()) LoadString(AFX_IDS_UNTITLED, name);
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);

    CImageShell& shell = GetImageShell();
    if (!shell.IsCloseAll()) {
        switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
        case IDCANCEL: return FALSE;
        case IDNO: return TRUE;
        default: return SaveForClose();
        }
    }
    // While all documents are being closed, an earlier "no to all" answers for the rest and no
    // question appears.
    if (shell.GetLastAnswer() == CImageShell::kNoToAll) return TRUE;
    // The choice for all documents is offered only when at least two are open. The answer is
    // stored in the shell because the next document's SaveModified reads it there.
    const int answer = shell.AskYesNoAll(prompt, shell.GetDocumentCount() >= 2);
    shell.SetLastAnswer(answer);
    switch (answer) {
    case IDCANCEL:
        // Cancelling ends the whole series, so the flag is cleared and a later single close asks
        // the ordinary question again.
        shell.SetCloseAll(FALSE);
        return FALSE;
    case IDYES:
        return SaveForClose();
    default:
        return TRUE;
    }
}

void CVelimgDoc::OnFileSave()
{
    // The same condition as in OnUpdateFileSave, so the command does nothing when its menu item
    // would be disabled.
    if (!m_pImage->GetSaveableFormat() || !m_pImage->GetSaveableFile()) return;
    if (HasOwnFile()) CDocument::DoSave(GetPathName(), TRUE);
    else SaveAs();  // an image taken over from another (a composite's result) has no file here yet
}

void CVelimgDoc::OnUpdateFileSave(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_pImage->GetSaveableFormat() && m_pImage->GetSaveableFile());
}

void CVelimgDoc::OnFileSaveAs()
{
    SaveAs();
}

void CVelimgDoc::OnUpdateFileSaveAs(CCmdUI* cmdUI)
{
    cmdUI->Enable(TRUE);
}

// ---- close

void CVelimgDoc::OnFileClose()
{
    // Full screen is left before any question appears, and stays left even if the user then
    // cancels the close.
    GetImageShell().ExitFullScreenFor(this);
    if (!SaveModified()) return;
    OnCloseDocument();
}

void CVelimgDoc::OnUpdateFileClose(CCmdUI* cmdUI)
{
    cmdUI->Enable(TRUE);
}

void CVelimgDoc::OnCloseDocument()
{
    CImageShell& shell = GetImageShell();
    // The shell can refuse the close; nothing has been changed by then.
    if (!shell.CanCloseDocument(this)) return;
    shell.DocumentClosing(this);
    // The framework normally deletes the document inside CDocument::OnCloseDocument. The shell
    // reference and this pointer are therefore taken beforehand, and no member may be used after
    // the call. DocumentClosing runs while the document is still whole; DocumentClosed can use the
    // pointer only to recognise which document went, not to look into it.
    CDocument* self = this;
    CDocument::OnCloseDocument();
    shell.DocumentClosed(self);
}

// ---- revert

static BOOL SourceReadable(const CVelImage* image)
{
    // Opening the file is the real test, since a file may exist and still be unreadable; the QFile
    // destructor closes it again.
    const CString name = image->GetOrgFileName();
    if (name.IsEmpty()) return FALSE;
    QFile file(QString::fromUtf8(name.GetString()));
    return file.open(QIODevice::ReadOnly);
}

void CVelimgDoc::OnFileRevert()
{
    if (IsModified() && AfxMessageBox(ImageWinString(IDS_REVERT_ASK), MB_OKCANCEL) != IDOK) return;

    // The file is read into a separate image, so a failed read leaves the edited picture, its undo
    // data and the modified flag as they were.
    auto* image = new CVelImage;
    const CString name = m_pImage->GetOrgFileName();
    m_ReadParam.SetFileTypeDefaulted(name);
    int autoLevel = 0;
    if (!CVelImageIO::ReadFile(image, name, &m_ReadParam, -32, &autoLevel)) {
        delete image;
        return;
    }
    if (!image->GetOwnLevel() && autoLevel)
        ImgApply<CPrcAutoLevel>(*image, [](CPrcAutoLevel& op) { op.Do(0, nullptr); });
    image->InitStdPt();
    image->SetDefaultCenter();
    image->SetProgressHandle(MainWindow());

    // The document owns the new image from here on, so it must not be deleted below.
    SetImage(image);
    // All undo data refers to the picture just replaced; applying it to the new one would mix the
    // two. With the pen flag at 0, the next pen edit also starts a fresh buffer in PrepareUndoBuf.
    m_pUndoImage->Empty();
    m_bUndone = 0;
    m_bPenUndoPending = 0;
    m_bLevelUndoPending = 0;
    SetModifiedFlag(FALSE);
    // The file's picture can differ in size from the edited one, after a crop for example, so the
    // views lay themselves out again before they are repainted.
    RequestRelayout();
    UpdateAllViews();
}

void CVelimgDoc::OnUpdateFileRevert(CCmdUI* cmdUI)
{
    // The modified flag is tested first, so an unchanged document does not cause the file to be
    // opened on every menu update.
    cmdUI->Enable(IsModified() && SourceReadable(m_pImage));
}
