// Image windows made outside the framework's open command: from a file, or blank in a given format, each
// with a title that no open image window has. The document and frame come from the application's first
// document template (the image document); its first view takes the image and the read parameters by the
// image-view messages, and the document owns the image from then on.
//
// A file name may carry the read-parameter tag "<USF>" at its end: read the FITS file with unsigned
// integers (file type 10). Only that tag, in any letter case and only at the end, is split off; any other
// "<" belongs to the file name.
#pragma once

#include "FwString.h"
#include "WinTypes.h"

class CDocument;
class CReadParam;
class CVelImage;

class CPicDoc {
public:
    CPicDoc() = default;
    CPicDoc(const CPicDoc&) = default;
    CPicDoc& operator=(const CPicDoc&) = default;
    virtual ~CPicDoc() = default;

    // bits in FITS form; name: the file to read, or the wished title of a blank image (empty:
    // "NewImage.fts"); params may be null for a blank image; doc and image may be null. clear: a blank
    // image is set to 0.0 and its frame shown (otherwise the caller fills it and shows the frame).
    static BOOL MakeNewDocument(int bits, int width, int height, int planes, CString name, CReadParam* params,
                                BOOL read, CDocument** doc, CVelImage** image, BOOL clear);
    static BOOL MakeNewDocument(CString path, CReadParam* params, CDocument** doc, CVelImage** image);
    static BOOL MakeNewDocument(int bits, int width, int height, int planes, CDocument** doc, CVelImage** image,
                                BOOL clear);
    static BOOL MakeNewDocument(int bits, int width, int height, int planes, CString title, CDocument** doc,
                                CVelImage** image, BOOL clear);
    // Format of like; its pixels are the caller's to copy in.
    static BOOL MakeNewDocument(CVelImage* like, CDocument** doc, CVelImage** image);

    // Reads the file of a document into image as 32-bit floats (CVelImageIO::ReadFile); a failure is told
    // here: an image too large for memory by string 7106 with the width and height its file claims, any
    // other by the file-error box naming the file.
    static BOOL ReadDocumentImage(CVelImage* image, const CString& path, CReadParam* params, int* autoLevel);

    // A title no open image window has: the name itself (with suffix and extension) when free, else the
    // bare file name numbered 1, 2, ... 1000. Empty when every one of them is taken.
    static CString MakeTitle(CString name, CString suffix, CString extension);
    // Titles and path names compared without regard to letter case.
    static BOOL IsUniqueTitle(CString title);
    static BOOL IsUniquePathName(CString path);

    // The path, with "<USF>" appended when the parameters read unsigned FITS (file type 10).
    static CString MakeFileNameAndPrm(CString path, CReadParam* params);
    // Splits what MakeFileNameAndPrm made: name loses a trailing "<USF>" and params becomes a default
    // record of file type 10; otherwise name stays and the type comes from the name. Always TRUE.
    static BOOL GetFileNameAndPrm(CString& name, CReadParam* params);
};
