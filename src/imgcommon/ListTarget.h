// A list box of target images: open documents (title shown, the document as item data) and files (path
// with a read-parameter tag, item data 0), sortable by the time of observation. The list keeps the
// horizontal scroll extent of its widest text.
#pragma once

#include <vector>

#include "Controls.h"
#include "FwString.h"
#include "ImageListEntry.h"
#include "WinTypes.h"

class CDocument;
class CVelImage;

class CListTarget : public CListBox {
public:
    CListTarget() = default;
    CListTarget(const CListTarget&) = delete;
    CListTarget& operator=(const CListTarget&) = delete;

    // Appends every open image, sorts by date and chooses the first entry when none is chosen.
    void CollectImage();
    // Lets the user choose files and adds each at the top. FALSE when cancelled or when a file's type is
    // not recognised (that error is shown and the files before it stay added).
    BOOL SelectFile();
    // Inserts a file entry at the top, drops other entries of the same text and chooses it.
    void AddFile(CString name);
    void AddImage(CDocument* doc);
    // Removes the chosen entry and chooses the one now at its place (or the last).
    void DeleteFileA();
    // A document's path name, or a file entry's path without its tag.
    CString GetPathName(int index);
    // The entry's image: a document's own image, or the file read into the image the list keeps (borrowed
    // until the next read). newDocument opens the file as a new window and gives its document at doc.
    CVelImage* GetImage(int index, BOOL newDocument, CDocument** doc);
    // Orders the entries by mid-exposure time from their FITS headers (the start when the header gives no
    // exposure), earliest first; equal times by text without letter case. Entries without a time (or an
    // unreadable file) go last, by text; entries of documents that have closed are dropped.
    void SortByDate();
    BOOL IsDocument(int index) const { return GetItemData(index) != 0; }
    BOOL IsFile(int index) const { return GetItemData(index) == 0; }

    int AddString(LPCSTR text);
    int InsertString(int index, LPCSTR text);
    int DeleteString(UINT index);

private:
    int TextWidth(const CString& text);
    // The widest of texts, measured with one device context.
    int WidestOf(const std::vector<CString>& texts);
    // The width of every entry measured again.
    void MeasureAll();
    void ApplyExtent();

    CEntryImageCache m_Image;  // the last file read
    int m_nMaxWidth = 0;            // widest text, pixels
};
