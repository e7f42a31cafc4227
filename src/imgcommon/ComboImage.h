// A combo box of the open image windows and of recently chosen image files. Each entry is a document (its
// title shown, the document as item data) or a file (its path with a read-parameter tag, item data 0).
// The owning dialog restores and stores the files and the chosen document with UpdateReg.
#pragma once

#include "Controls.h"
#include "FwString.h"
#include "ImageListEntry.h"
#include "WinTypes.h"

class CDocument;
class CVelImage;

class CComboImage : public CComboBox {
public:
    CComboImage() = default;
    CComboImage(const CComboImage&) = delete;
    CComboImage& operator=(const CComboImage&) = delete;

    // Lists the open images and chooses current's entry (the first without it; with no current, the
    // document whose title was chosen last, when it is open).
    void CollectImage(CDocument* current);
    // Lets the user choose a file and puts it at the top; FALSE when cancelled.
    BOOL SelectFile();
    // The chosen entry's document; null for a file, no choice or a document that has closed.
    CDocument* GetDocument();
    // The chosen entry's image: a document's own image, or the file read into the image the control keeps
    // (callers borrow it until the next read). newDocument opens the file as a new image window instead.
    // Null when nothing is chosen or the file cannot be read.
    CVelImage* GetImage(BOOL newDocument);
    // Stores (save) or restores the file entries as values name0 .. name4 and the chosen document's title
    // as value name.
    void UpdateReg(CString section, CString name, BOOL save);
    // Puts a file at the top and chooses it (an entry of the same name goes).
    void AddFile(CString name);

protected:
    static BOOL FileExist(const char* path);
    void ReadRegFile(CString section, CString name);
    void WriteRegFile(CString section, CString name);

private:
    BOOL IsFileEntry(int index) const { return GetItemData(index) == 0; }

    CEntryImageCache m_Image;  // the last file read
    CString m_strLastChoice;        // title of the document chosen last
};
