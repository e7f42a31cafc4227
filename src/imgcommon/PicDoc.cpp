/*
 * Opens image documents from code and finds names for them that no open document uses. A caller
 * picks a MakeNewDocument overload, and each ends in the long form, which settles the title,
 * creates document and frame, makes or reads the image, and then hands it to the first view by
 * messages. The order matters there: the title comes before the image, the image before the
 * frame's first update. State lives in the framework's list of open documents, searched anew at
 * each uniqueness test. The remaining functions carry the unsigned-FITS read option to and fro as
 * a tag at the end of a file name.
 */
#include "PicDoc.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <string>

#include "App.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "FwException.h"
#include "ImgOpClass.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "PicStrings.h"
#include "PrcAutoLevel.h"
#include "ReadParam.h"
#include "Resources.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "VelMessages.h"
#include "View.h"

namespace {

constexpr int kFileTypeUnsignedFits = 10;
constexpr const char* kUnsignedTag = "<USF>";
constexpr int kLastNumber = 1000;  // numbered titles tried

// Both texts are decoded from UTF-8 first, so that letter case is folded by character and not by
// byte; an accented capital then equals its small letter.
bool SameText(const CString& a, const CString& b)
{
    return QString::fromUtf8(a.GetString()).compare(QString::fromUtf8(b.GetString()), Qt::CaseInsensitive) == 0;
}

// Null when no template is registered. MakeNewDocument then gives up, while AnyDocument answers
// false, so any title counts as free.
CDocTemplate* FirstTemplate()
{
    CDocManager& manager = AfxGetDocManager();
    POSITION pos = manager.GetFirstDocTemplatePosition();
    return pos ? manager.GetNextDocTemplate(pos) : nullptr;
}

// Whether any document of the first template answers true.
template <class Match>
bool AnyDocument(Match match)
{
    CDocTemplate* tmpl = FirstTemplate();
    if (!tmpl) return false;
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;)
        if (CDocument* doc = tmpl->GetNextDoc(pos); doc && match(*doc)) return true;
    return false;
}

CView* FirstView(CDocument* doc)
{
    POSITION pos = doc->GetFirstViewPosition();
    return pos ? doc->GetNextView(pos) : nullptr;
}

// The length is tested first so that a name shorter than the tag's five characters fails at once.
// A name that is nothing but the tag matches, and GetFileNameAndPrm then leaves an empty name.
bool HasUnsignedTag(const CString& name)
{
    const int tag = static_cast<int>(std::char_traits<char>::length(kUnsignedTag));
    return name.GetLength() >= tag && name.Right(tag).CompareNoCase(kUnsignedTag) == 0;
}

// Makes the image of a new document; throws the framework's memory exception when it cannot.
CVelImage* MakeImage(int bits, int width, int height, int planes, CString name, CReadParam* params, BOOL read,
                     CDocument* doc)
{
    HWND main = AfxGetMainWnd();
    if (read) {
        auto* image = new CVelImage();
        int autoLevel = 0;
        // Null tells the caller that the read failed and was already reported; lack of memory
        // travels separately, as an exception.
        if (!CPicDoc::ReadDocumentImage(image, name, params, &autoLevel)) {
            delete image;  // the failure has been told
            return nullptr;
        }
        // An image with display levels of its own keeps them.
        if (!image->GetOwnLevel() && autoLevel)
            ImgApply<CPrcAutoLevel>(*image, [](CPrcAutoLevel& op) { op.Do(FALSE, nullptr); });
        image->SetProgressHandle(main);
        return image;
    }
    const CString text = PicLoadString(IDS_PIC_MAKING_IMAGE);
    auto* image = new CVelImage(bits, width, height, planes, 1.0, 0.0, TRUE, main, text);
    // The caller has cleared the flag just before, so setting it here lasts: a blank image exists
    // in no file yet.
    doc->SetModifiedFlag(TRUE);
    image->SetSaveableFile(0);
    // The file type is derived from the document's title, so the caller must have set the title
    // before the image is made.
    image->SetSaveableFormat(CVelImageIO::IsFileFormatSaveable(CVelImageIO::GetFileType(doc->GetTitle())) ? 1 : 0);
    image->SetProgressHandle(main);
    return image;
}

// Zero samples at whatever depth the image was made with: a row holds width x bytes-per-sample bytes,
// which is a float row only for -32.
void ClearImage(CVelImage* image)
{
    // A row 100 samples wide at 2 bytes a sample clears 200 bytes. Taking it for a float row would
    // clear 400 and run past its end.
    const std::size_t rowBytes = static_cast<std::size_t>(image->GetWidth()) * image->GetBytesPixel();
    for (int p = 0; p < image->GetPlanes(); ++p)
        for (int y = 0; y < image->GetHeight(); ++y)
            std::memset(static_cast<CImage*>(image)->GetImageAdr(0, y, p, 0, nullptr), 0, rowBytes);
}

}  // namespace

BOOL CPicDoc::ReadDocumentImage(CVelImage* image, const CString& path, CReadParam* params, int* autoLevel)
{
    // Width and height stay 0 unless the reader fills them in, and the size is added to the memory
    // message only when both are positive. Code 22 returns FALSE with no message at all.
    int code = 0, width = 0, height = 0;
    if (CVelImageIO::ReadFileQuiet(image, path, params, -32, autoLevel, &code, &width, &height)) return TRUE;
    if (code == 6) {
        CString text = PicLoadString(IDS_PIC_NO_MEMORY_VM);
        if (width > 0 && height > 0) text.AppendFormat("\n(%d x %d)", width, height);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    } else if (code != 22) {
        CVelImageIO::ReportFileError(code, path);
    }
    return FALSE;
}

BOOL CPicDoc::MakeNewDocument(int bits, int width, int height, int planes, CString name, CReadParam* params,
                              BOOL read, CDocument** outDoc, CVelImage** outImage, BOOL clear)
{
    CWaitCursor wait;
    CDocTemplate* tmpl = FirstTemplate();
    if (!tmpl) return FALSE;
    if (name.IsEmpty()) name = "NewImage.fts";
    // For a read, only the title may become numbered; name stays the path that the reader opens.
    // An empty name gives NewImage.fts, then NewImage1.fts while the first is open.
    const CString title = MakeTitle(name, "", "");
    if (title.IsEmpty()) {
        // Every numbered title of this name is open already: say so rather than reuse one.
        CString text;
        text.Format(PicLoadString(IDS_PIC_TITLES_EXHAUSTED), name.GetString());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }

    CDocument* doc = tmpl->CreateNewDocument();
    if (!doc) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return FALSE;
    }
    const BOOL autoDelete = doc->m_bAutoDelete;
    // A document with this flag set is deleted when its last view goes. A frame that fails halfway
    // could destroy its view and the document with it, and the delete below would then hit freed
    // memory.
    doc->m_bAutoDelete = FALSE;
    CFrameWnd* frame = tmpl->CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        delete doc;
        return FALSE;
    }

    doc->SetTitle(title);
    doc->SetModifiedFlag(FALSE);
    CVelImage* image = nullptr;
    try {
        image = MakeImage(bits, width, height, planes, name, params, read, doc);
    } catch (CMemoryException* e) {
        // Framework exceptions are caught by pointer and must be released by their own Delete.
        e->Delete();
        // The frame's last view would take the document with it; the document is closed below.
        doc->m_bAutoDelete = FALSE;
        frame->DestroyWindow();
        doc->m_bAutoDelete = autoDelete;
        AfxMessageBox(IDS_PIC_NO_MEMORY_VM, MB_OK);
        doc->OnCloseDocument();
        return FALSE;
    }
    CView* view = image ? FirstView(doc) : nullptr;
    if (!view) {
        // a failed read has been reported by the reader; a template without a view cannot show an image
        delete image;
        // Closing the document also takes down the frame created above, so no empty window stays
        // behind.
        doc->OnCloseDocument();
        return FALSE;
    }
    if (!read && clear) ClearImage(image);

    // The flag asks the framework to put the path in the recent-files list. Blank images and files
    // read as unsigned FITS are kept out of it.
    const bool toRecent = read && !(params && params->GetFileType() == kFileTypeUnsignedFits);
    doc->SetPathName(title, toRecent ? TRUE : FALSE);
    // The view must hold the image before InitialUpdateFrame triggers its first update. From here
    // on the pointer given back through outImage is borrowed, and the caller must not delete it.
    view->SendMessage(WM_IMG_SETIMAGE, reinterpret_cast<WPARAM>(image), 0);
    view->SendMessage(WM_IMG_SETREADPARAM, read ? reinterpret_cast<WPARAM>(params) : 0, 0);
    // Without clear, a blank image still has unset pixels, so its frame stays hidden until the
    // caller has filled it.
    tmpl->InitialUpdateFrame(frame, doc, (read || clear) ? TRUE : FALSE);
    if (outImage) *outImage = image;
    if (outDoc) *outDoc = doc;
    return TRUE;
}

BOOL CPicDoc::MakeNewDocument(CString path, CReadParam* params, CDocument** doc, CVelImage** image)
{
    // The four zeros are unused when reading, since the file decides the format.
    return MakeNewDocument(0, 0, 0, 0, path, params, TRUE, doc, image, FALSE);
}

BOOL CPicDoc::MakeNewDocument(int bits, int width, int height, int planes, CDocument** doc, CVelImage** image,
                              BOOL clear)
{
    return MakeNewDocument(bits, width, height, planes, CString(), nullptr, FALSE, doc, image, clear);
}

BOOL CPicDoc::MakeNewDocument(int bits, int width, int height, int planes, CString title, CDocument** doc,
                              CVelImage** image, BOOL clear)
{
    return MakeNewDocument(bits, width, height, planes, title, nullptr, FALSE, doc, image, clear) ? TRUE : FALSE;
}

BOOL CPicDoc::MakeNewDocument(CVelImage* like, CDocument** doc, CVelImage** image)
{
    if (!like) return FALSE;
    // The empty name leads to a NewImage title, and clear is FALSE, so the new frame is not shown
    // yet.
    return MakeNewDocument(like->GetBitsPixel(), like->GetWidth(), like->GetHeight(), like->GetPlanes(), CString(),
                           nullptr, FALSE, doc, image, FALSE);
}

// With m31.fts open, the name m31.fts becomes m311.fts, then m312.fts. A suffix goes between base
// and number, and a given extension replaces the name's own.
CString CPicDoc::MakeTitle(CString name, CString suffix, CString extension)
{
    // drive and folder (the part up to the last separator), file name, extension with its dot
    const int slash = std::max(name.ReverseFind('/'), name.ReverseFind('\\'));
    // Without a separator slash is -1, so the folder is empty and the file name starts at 0.
    const CString folder = name.Left(slash + 1);
    CString file = name.Mid(slash + 1);
    CString ownExt;
    // The last dot counts: a.b.fts splits into a.b and .fts.
    if (const int dot = file.ReverseFind('.'); dot >= 0) {
        ownExt = file.Mid(dot);
        file = file.Left(dot);
    }
    const CString base = file + suffix;
    CString ext = extension.IsEmpty() ? ownExt : extension;
    if (!ext.IsEmpty() && ext[0] != '.') ext = "." + ext;

    const CString first = folder + base + ext;
    if (IsUniqueTitle(first)) return first;
    for (int n = 1; n <= kLastNumber; ++n) {
        CString candidate;
        // The numbered titles drop the folder, unlike the first try, which keeps it.
        candidate.Format("%s%d%s", base.GetString(), n, ext.GetString());
        if (IsUniqueTitle(candidate)) return candidate;
    }
    return CString();
}

BOOL CPicDoc::IsUniqueTitle(CString title)
{
    // Compares with open documents of the first template; files on disk are not looked at.
    return AnyDocument([&](CDocument& doc) { return SameText(doc.GetTitle(), title); }) ? FALSE : TRUE;
}

BOOL CPicDoc::IsUniquePathName(CString path)
{
    return AnyDocument([&](CDocument& doc) { return SameText(doc.GetPathName(), path); }) ? FALSE : TRUE;
}

CString CPicDoc::MakeFileNameAndPrm(CString path, CReadParam* params)
{
    if (params && params->GetFileType() == kFileTypeUnsignedFits) return path + kUnsignedTag;
    return path;
}

BOOL CPicDoc::GetFileNameAndPrm(CString& name, CReadParam* params)
{
    CReadParam defaults;
    if (HasUnsignedTag(name)) {
        name = name.Left(name.GetLength() - static_cast<int>(std::char_traits<char>::length(kUnsignedTag)));
        defaults.SetFileType(kFileTypeUnsignedFits);
    } else {
        defaults.SetFileType(CVelImageIO::GetFileType(name));
    }
    // The whole record is replaced, so settings the caller had made in params are lost. With null
    // params the tag is still cut from name.
    if (params) *params = defaults;
    return TRUE;
}
