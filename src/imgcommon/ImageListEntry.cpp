/*
 * Gives the image lists one way to handle their two kinds of entry. A document entry is checked
 * against the first template's current documents and its image is then asked of its view. A file
 * entry is a text that GetFileNameAndPrm splits into path and read parameters, after which the
 * file is read into a caller's image or opened as a new document. CEntryImageCache keeps the image
 * of one file entry for a list.
 */
#include "ImageListEntry.h"

#include <algorithm>
#include <cstring>

#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "ImgOpClass.h"
#include "PicDoc.h"
#include "PrcAutoLevel.h"
#include "ReadParam.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "VelMessages.h"
#include "View.h"

namespace {

constexpr int kOpenBufferBytes = 5200;  // folder and every chosen name

}  // namespace

namespace ImageListEntry {

CDocTemplate* FirstTemplate()
{
    CDocManager& manager = AfxGetDocManager();
    POSITION pos = manager.GetFirstDocTemplatePosition();
    return pos ? manager.GetNextDocTemplate(pos) : nullptr;
}

std::vector<CDocument*> OpenImageDocuments()
{
    std::vector<CDocument*> docs;
    if (CDocTemplate* tmpl = FirstTemplate())
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos;)
            if (CDocument* doc = tmpl->GetNextDoc(pos)) docs.push_back(doc);
    return docs;
}

BOOL IsOpenImageDocument(const CDocument* doc)
{
    if (!doc) return FALSE;
    const std::vector<CDocument*> docs = OpenImageDocuments();
    // Only the address is compared and doc is never dereferenced, so a pointer to a document that
    // has since been destroyed can be passed.
    return std::find(docs.begin(), docs.end(), doc) != docs.end();
}

CVelImage* DocumentImage(CDocument* doc)
{
    // This check must come before the first call on doc, which may be gone.
    if (!IsOpenImageDocument(doc)) return nullptr;
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = pos ? doc->GetNextView(pos) : nullptr;
    if (!view) return nullptr;
    // Starts as null so that a view which does not answer the message gives no image. The image
    // found still belongs to the view.
    CVelImage* image = nullptr;
    view->SendMessage(WM_IMG_GETIMAGE, reinterpret_cast<WPARAM>(&image));
    return image;
}

namespace {

// An entry's file read (quietly: FITS only, nothing told), with automatic levels where it has none.
BOOL ReadEntry(const CString& text, CVelImage* image, bool quiet)
{
    CString path = text;
    CReadParam params;
    CPicDoc::GetFileNameAndPrm(path, &params);
    int autoLevel = 0, code = 0;
    const bool fits = params.GetFileType() == IMGFILE_FITS || params.GetFileType() == IMGFILE_FITS_UNSIGNED;
    // The quiet route refuses other file types before trying to read; the other route leaves the
    // type to ReadFile.
    if (quiet ? !fits || !CVelImageIO::ReadFileQuiet(image, path, &params, -32, &autoLevel, &code)
              : !CVelImageIO::ReadFile(image, path, &params, -32, &autoLevel))
        return FALSE;
    // Levels that came with the image are kept; automatic ones are set only when the reader also
    // asked for them through autoLevel.
    if (!image->GetOwnLevel() && autoLevel)
        ImgApply<CPrcAutoLevel>(*image, [](CPrcAutoLevel& op) { op.Do(FALSE, nullptr); });
    return TRUE;
}

}  // namespace

BOOL ReadEntryFile(const CString& text, CVelImage* image) { return ReadEntry(text, image, false); }

BOOL ReadFitsEntryQuiet(const CString& text, CVelImage* image) { return ReadEntry(text, image, true); }

CVelImage* OpenEntryFile(const CString& text, CDocument** doc)
{
    CString path = text;
    CReadParam params;
    CPicDoc::GetFileNameAndPrm(path, &params);
    CDocument* made = nullptr;
    CVelImage* image = nullptr;
    // On failure *doc is left as it was, so a caller that tests it must clear it first.
    if (!CPicDoc::MakeNewDocument(path, &params, &made, &image)) return nullptr;
    if (doc) *doc = made;
    return image;
}

std::vector<CString> ChooseEntryFiles()
{
    std::vector<CString> texts;
    std::vector<char> buffer(kOpenBufferBytes, '\0');
    if (!CVelImageIO::GetOpenImageFileName(buffer.data(), kOpenBufferBytes, 0, FALSE, nullptr)) return texts;
    // A forced end mark keeps strlen inside the buffer however much the dialog wrote.
    buffer.back() = '\0';
    const char* folder = buffer.data();
    const size_t folderLength = std::strlen(folder);
    const bool endsWithSeparator = folderLength > 0 && (folder[folderLength - 1] == '/' || folder[folderLength - 1] == '\\');
    const char* end = buffer.data() + buffer.size();
    // The buffer holds the folder, then each name, all ended by a zero, with an empty name last.
    // "/data", "a.fts", "b.fts" become "/data/a.fts" and "/data/b.fts". The folder must be
    // separate even for one file. The test against end covers a folder that fills the buffer.
    for (const char* name = folder + folderLength + 1; name < end && *name; name += std::strlen(name) + 1) {
        CString path = folder;
        if (!endsWithSeparator) path += "/";
        path += name;
        CReadParam params;
        params.SetFileTypeDefaulted(path);
        texts.push_back(CPicDoc::MakeFileNameAndPrm(path, &params));
    }
    return texts;
}

CString EntryPath(const CString& text)
{
    CString path = text;
    CReadParam params;
    CPicDoc::GetFileNameAndPrm(path, &params);
    return path;
}

}  // namespace ImageListEntry

CVelImage* CEntryImageCache::Read(const CString& text)
{
    if (!m_pImage) m_pImage = new CVelImage;
    if (!ImageListEntry::ReadEntryFile(text, m_pImage)) {
        // A failed read may leave the image half changed, so it is deleted; pointers handed out
        // earlier end with it.
        Drop();
        return nullptr;
    }
    return m_pImage;
}

void CEntryImageCache::Drop()
{
    delete m_pImage;
    // Cleared so that a second Drop, or the destructor after it, deletes nothing.
    m_pImage = nullptr;
}
