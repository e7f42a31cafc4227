// The open, save and raw-file dialogs of CVelImageIO and the filter strings they show.
#include <algorithm>
#include <cstring>

#include "DlgFileOpen.h"
#include "DlgFileSave.h"
#include "DlgLoadRaw.h"
#include "ImgioStrings.h"
#include "IoFilter.h"
#include "Registry.h"
#include "VelImageIO.h"

namespace {

constexpr const char* kIoDialogSection = "IO";

// Joins the string resources from first to last, both included. Nothing is put between them, so
// the bars must come from the strings themselves.
CString JoinStrings(UINT first, UINT last)
{
    CString text;
    for (UINT id = first; id <= last; ++id) text += IoLoadString(id);
    return text;
}

// The filter the user chose (counted from 1) and the type its first wildcard pattern names.
int TypeOfFilter(const CString& filter, int index)
{
    if (filter.Find('|') < 0) return IMGFILE_NONE;
    const auto filters = IoSplitFilter(filter);
    // The index counts from 1 and the vector from 0, so index 2 reads filters[1]; an index outside
    // the list gives no type.
    if (index < 1 || index > static_cast<int>(filters.size())) return IMGFILE_NONE;
    const std::vector<CString> tails = IoPatternTails(filters[static_cast<size_t>(index - 1)].second);
    // Only the first wildcard pattern decides: "*.fts;*.tif" gives the tail ".fts" and so type 3.
    return tails.empty() ? IMGFILE_NONE : CVelImageIO::GetFileType(tails[0]);
}

}  // namespace

// The dialog writes its result straight into buffer, and a single path is then cut into the
// folder-and-name form of a multiple selection. Cancelling returns 0 before anything is written to
// the registry.
int CVelImageIO::GetOpenImageFileName(char* buffer, int length, int mode, int withType, int* type)
{
    const bool unsignedFits = mode == IMGFILE_FITS_UNSIGNED;
    CString filter = unsignedFits ? IoLoadString(IDS_IO_FILTER_UNSIGNED_FITS)
                     : withType   ? JoinStrings(IDS_IO_FILTER_TYPED_FIRST, IDS_IO_FILTER_TYPED_FIRST + 4)
                                  : JoinStrings(IDS_IO_FILTER_OPEN_FIRST, IDS_IO_FILTER_OPEN_FIRST + 4);
    // A type that no reader opens (GIF) is not offered.
    filter = IoDropUnreadableFilters(filter);
    // Unsigned FITS remembers its own folder and index, because its filter list is a different one
    // and the same index would mean another entry there.
    const char* folderValue = unsignedFits ? "FileIODirUSFits" : "FileOpenDir";
    const char* indexValue = unsignedFits ? "OpenFilterIndexUSFits" : "OpenFilterIndex";
    CString folder;
    CRegistry::Read(kIoDialogSection, folderValue, "", &folder);
    int index = 1;
    CRegistry::Read(kIoDialogSection, indexValue, 1, &index, CRegistry::integer);

    CDlgFileOpen dlg(TRUE, nullptr, nullptr,
                     OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT |
                         OFN_ALLOWMULTISELECT | OFN_EXPLORER,
                     filter);
    // Without a usable buffer, lpstrFile and nMaxFile stay as the dialog object set them.
    if (buffer && length > 0) {
        dlg.m_ofn.lpstrFile = buffer;
        dlg.m_ofn.nMaxFile = static_cast<DWORD>(length);
    }
    const CString title = IoLoadString(withType ? IDS_IO_TITLE_OPEN_TYPED : IDS_IO_TITLE_OPEN);
    // The dialog structure holds bare pointers, so title and folder must be named objects that
    // live until DoModal has returned.
    dlg.m_ofn.lpstrTitle = title;
    dlg.m_ofn.lpstrInitialDir = folder.IsEmpty() ? nullptr : folder.GetString();
    // Filter indexes start at 1, so a stored 0 or negative value is raised to 1.
    dlg.m_ofn.nFilterIndex = static_cast<DWORD>(std::max(index, 1));
    if (dlg.DoModal() != IDOK) return 0;

    char* out = dlg.m_ofn.lpstrFile;
    const size_t first = std::strlen(out);
    // With several files another name follows directly after the first zero; with one file a
    // second zero stands there.
    if (out[first + 1] == '\0') {
        // One file: the dialog gave its full path; split it into folder and name as for several files.
        char* separator = nullptr;
        for (char* p = out; *p; ++p)
            if (*p == '/' || *p == '\\') separator = p;
        if (!separator) return 0;
        *separator = '\0';
        // The list must end in an empty string. "/data/a.fts" has first = 11 and its last
        // separator at 5, so the buffer becomes "/data", zero, "a.fts", zero, zero.
        out[first + 1] = '\0';
    }
    // The first zero now stands right after the folder, so out read as a plain string is the
    // folder alone.
    CRegistry::Write(kIoDialogSection, folderValue, out);
    CRegistry::Write(kIoDialogSection, indexValue, dlg.m_nFilterIndex, CRegistry::integer);
    // The index is looked up in the same shortened filter that the dialog showed, so both count
    // the same entries.
    if (withType && type) *type = TypeOfFilter(filter, dlg.m_nFilterIndex);
    return 1;
}

// Expects extension without its dot and compares it with the whole pattern after "*." is removed.
// In "FITS|*.fts;*.fit|TIFF|*.tif||", "TIF" gives 1 and "fi" gives -1. "*.*" shrinks to "*" and so
// does not match ordinary extensions.
int CVelImageIO::GetFilterIndex(const char* filter, const char* extension)
{
    if (!filter || !extension) return -1;
    const auto filters = IoSplitFilter(filter);
    for (size_t i = 0; i < filters.size(); ++i) {
        const CString& patterns = filters[i].second;
        int start = 0;
        while (start <= patterns.GetLength()) {
            int end = patterns.Find(';', start);
            if (end < 0) end = patterns.GetLength();
            CString pattern = patterns.Mid(start, end - start);
            if (pattern.Left(2) == "*.") pattern = pattern.Mid(2);
            if (pattern.CompareNoCase(extension) == 0) return static_cast<int>(i);
            start = end + 1;
        }
    }
    return -1;
}

int CVelImageIO::GetSaveImageFileName(char* path, int length, int preselect)
{
    if (!path || length <= 0) return 0;
    // strnlen stops at length, so a proposal without a closing zero is not read beyond the buffer.
    const CString proposed(path, static_cast<int>(strnlen(path, static_cast<size_t>(length))));
    const CString filter = JoinStrings(IDS_IO_FILTER_SAVE_FIRST, IDS_IO_FILTER_SAVE_FIRST + 4);
    const CString name = GetFileName(proposed);

    CDlgFileSave dlg(name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER, filter, preselect);
    const CString title = IoLoadString(IDS_IO_TITLE_SAVE);
    dlg.m_ofn.lpstrTitle = title;
    // Mid(1) removes the dot that GetExtension leaves on. Adding 1 turns the 0-based result into
    // the dialog's count, and -1 for not found into 0.
    int index = GetFilterIndex(filter, GetExtension(proposed).Mid(1)) + 1;
    if (index < 1) {
        // No filter lists the proposed extension, so the remembered index is used, or the first
        // filter with "fts" when none is stored.
        const int fits = GetFilterIndex(filter, "fts") + 1;
        CRegistry::Read(kIoDialogSection, "SaveFilterIndex", fits, &index, CRegistry::integer);
    }
    dlg.m_ofn.nFilterIndex = static_cast<DWORD>(std::max(index, 1));
    CString folder = GetPathName(proposed);
    // A folder in the proposed path goes before the remembered one.
    if (folder.IsEmpty()) CRegistry::Read(kIoDialogSection, "FileSaveDir", "", &folder);
    dlg.m_ofn.lpstrInitialDir = folder.IsEmpty() ? nullptr : folder.GetString();
    if (dlg.DoModal() != IDOK) return 0;

    const CString chosen = dlg.GetPathName();
    // A path longer than the caller's buffer is cut, but the text always ends inside it.
    std::strncpy(path, chosen.GetString(), static_cast<size_t>(length - 1));
    path[length - 1] = '\0';
    CRegistry::Write(kIoDialogSection, "FileSaveDir", GetPathName(chosen));
    // The index to remember follows the extension of the chosen name, not the list entry picked in
    // the dialog. An extension that no filter lists leaves the stored index alone.
    const int chosenIndex = GetFilterIndex(filter, GetExtension(chosen).Mid(1));
    if (chosenIndex >= 0) CRegistry::Write(kIoDialogSection, "SaveFilterIndex", chosenIndex + 1, CRegistry::integer);
    return 1;
}

int CVelImageIO::GetLoadRawParam(const char* path, CReadParam* param)
{
    CDlgLoadRaw dlg(path);
    if (dlg.DoModal() != IDOK) return 0;
    if (!param) return 1;
    static const int kBits[] = {8, 16, 32, 64};
    // m_nBits is a position in the table, not a depth: 1 gives 16 bits. The clamp keeps the access
    // inside the table, so -1 gives 8 and 4 gives 64.
    const int bits = kBits[std::clamp(dlg.m_nBits, 0, 3)];
    // Reals are stored with a negative depth: position 2 with data type 1 gives -32.
    param->SetBitsPixel(dlg.m_nDataType == 1 ? -bits : bits);
    param->SetWidth(dlg.m_nWidth);
    param->SetHeight(dlg.m_nHeight);
    param->SetPlanes(dlg.m_nPlane == 1 ? 3 : 1);
    param->SetHeaderSize(dlg.m_nHeaderSize);
    param->SetByteOrder(dlg.m_nByteOrder);
    // The dialog's value is turned round: 0 there means signed and is stored as 1.
    param->SetSigned(dlg.m_nSign == 0 ? 1 : 0);
    return 1;
}
