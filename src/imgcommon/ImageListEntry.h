// What the image lists (CComboImage, CListTarget) share: the open image documents of the application's
// first template, the image of a document entry, the reading of a file entry and the names that the open
// dialog hands back.
//
// A list keeps documents as item data; a document closed behind the list's back is no longer among the
// template's documents, so every use checks IsOpenImageDocument first and never touches a closed one.
#pragma once

#include <vector>

#include "FwString.h"
#include "WinTypes.h"

class CDocTemplate;
class CDocument;
class CVelImage;

namespace ImageListEntry {

// The application's first document template (the image document), null when there is none.
CDocTemplate* FirstTemplate();
// The documents of that template in its order.
std::vector<CDocument*> OpenImageDocuments();
// Whether doc is still one of them.
BOOL IsOpenImageDocument(const CDocument* doc);
// The document's image as its first view answers WM_IMG_GETIMAGE; null without a view or once closed.
CVelImage* DocumentImage(CDocument* doc);

// Reads the file entry text (path with its read-parameter tag) into image with automatic levels when the
// image brought none and "AutoLevelOnOpen" is on. FALSE when the read failed (the reader has said why).
BOOL ReadEntryFile(const CString& text, CVelImage* image);
// The same on any thread for a FITS entry, telling nothing: FALSE for another kind of file or a read that
// failed (ReadEntryFile then tells why).
BOOL ReadFitsEntryQuiet(const CString& text, CVelImage* image);
// Opens the file entry text as a new image window; its image (null on failure) and the document.
CVelImage* OpenEntryFile(const CString& text, CDocument** doc);

// The image open dialog; each chosen file as an entry text (path and read-parameter tag), the folder
// and name joined by one separator. Empty when cancelled.
std::vector<CString> ChooseEntryFiles();
// The path of an entry text, its read-parameter tag removed.
CString EntryPath(const CString& text);

// Inserts name at the top of box as a file entry (item data 0), removes every other entry of exactly the
// same text and chooses it. textOf(box, index) gives an entry's text.
template <class Box, class TextOf>
void AddFileAtTop(Box& box, const CString& name, TextOf textOf)
{
    box.InsertString(0, name);
    box.SetItemData(0, 0);
    for (int i = box.GetCount() - 1; i >= 1; --i)
        if (textOf(box, i) == name) box.DeleteString(static_cast<UINT>(i));
    box.SetCurSel(0);
}

}  // namespace ImageListEntry

// The image a list keeps of the last file entry read; callers borrow it until the next read.
class CEntryImageCache {
public:
    CEntryImageCache() = default;
    ~CEntryImageCache() { Drop(); }
    CEntryImageCache(const CEntryImageCache&) = delete;
    CEntryImageCache& operator=(const CEntryImageCache&) = delete;

    // The entry's file read into the kept image; null (and nothing kept) when the read failed.
    CVelImage* Read(const CString& text);
    void Drop();

private:
    CVelImage* m_pImage = nullptr;
};
