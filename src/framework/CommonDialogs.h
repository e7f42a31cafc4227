// Common dialogs: the file dialog (a non-native QFileDialog, so its hooks work and tests run offscreen),
// the folder browser, the colour dialog and the font dialog.
//
// Test seam: AfxSetCommonDialogResponder answers every common dialog with paths, a colour, a font or
// Cancel, and sees how it was configured (filter, index, title, flags). In a test run a common dialog that
// no responder answers is reported as a failure and cancelled instead of waiting for a user.
#pragma once

#include <functional>
#include <vector>

#include "Dialog.h"
#include "Font.h"

// OPENFILENAME flags
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// The file dialog's own controls, readable by id.
constexpr int IDC_FILETYPE_COMBO = 1136;  // cmb1
constexpr int IDC_FILENAME_EDIT = 1152;   // edt1

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;        // "desc\0patterns\0...\0\0" as Windows keeps it
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;        // 1-based
    LPSTR lpstrFile;           // in: the initial name; out: the path, or "folder\0name\0name\0\0"
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;     // MAKEINTRESOURCE(template id) of extra controls, with OFN_ENABLETEMPLATE
};

// The last common dialog's extended error (FNERR_BUFFERTOOSMALL), 0 when none.
DWORD CommDlgExtendedError();

struct AfxCommonDialogCall {
    enum Kind { FileOpen, FileSave, Folder, Color, Font } kind = FileOpen;
    CString title;
    CString filter;                                        // as given, '|'-separated
    std::vector<std::pair<CString, CString>> filters;      // (description, patterns)
    int filterIndex = 0;                                   // 1-based
    CString initialDir;
    CString fileName;
    CString defExt;
    DWORD flags = 0;
    COLORREF color = 0;
    LOGFONT font{};
    CWnd* owner = nullptr;
};

struct AfxCommonDialogAnswer {
    bool ok = false;
    bool showReal = false;        // show the real dialog instead (drive it with AfxTestWhenModal)
    std::vector<CString> paths;   // files or one folder
    int filterIndex = 0;          // 0 keeps the index
    COLORREF color = 0;
    std::vector<COLORREF> customColors;  // replaces the caller's custom colours when not empty
    LOGFONT font{};
    static AfxCommonDialogAnswer Cancel() { return {}; }
};

using AfxCommonDialogResponder = std::function<AfxCommonDialogAnswer(const AfxCommonDialogCall&)>;
// Installs the responder (an empty function removes it). UI thread.
void AfxSetCommonDialogResponder(AfxCommonDialogResponder responder);

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // filter: "desc|patterns;...|desc|patterns||"
    CFileDialog(BOOL openFileDialog, LPCSTR defExt = nullptr, LPCSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr, CWnd* parent = nullptr);

    INT_PTR DoModal() override;

    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    OPENFILENAME m_ofn{};

    // hooks
    virtual void OnTypeChange();
    // Nonzero keeps the dialog open (the name is refused).
    virtual BOOL OnFileNameOK();
    virtual void OnFolderChange();

    // Framework internals, used by the dialog's widget.
    void SetSelection(std::vector<CString> paths);
    void NoteFilterIndex(int index);
    BOOL ChoosesFolder() const { return m_bChooseFolder; }

protected:
    // A folder chooser: the real dialog ends with a folder, the one typed (Enter) or the one shown (OK).
    BOOL m_bChooseFolder = FALSE;

private:
    bool Finish();
    INT_PTR RunReal();
    INT_PTR RunResponder(const AfxCommonDialogResponder& responder);
    AfxCommonDialogCall Describe() const;

    BOOL m_open;
    CString m_filter;
    std::vector<std::pair<CString, CString>> m_filters;
    std::string m_filterZ;
    CString m_defExt;
    CString m_initialName;
    char m_szFileName[MAX_PATH] = {};
    std::vector<CString> m_paths;
};

// The folder browser.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
constexpr UINT BFFM_SETSELECTION = WM_USER + 102;

struct BROWSEINFO {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPSTR pszDisplayName;  // MAX_PATH bytes: the chosen folder's name
    LPCSTR lpszTitle;      // the text above the folders
    UINT ulFlags;
    BFFCALLBACK lpfn;      // BFFM_INITIALIZED: send BFFM_SETSELECTION (wParam TRUE, lParam path) to start there
    LPARAM lParam;
    int iImage;
};

// The chosen folder (free it with CoTaskMemFree), null on Cancel.
LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* info);
BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, LPSTR path);
void CoTaskMemFree(void* p);

// The colour dialog.
constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
constexpr DWORD CC_ANYCOLOR = 0x00000100;

struct CHOOSECOLOR {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;  // 16 colours, read before and written back after OK
    DWORD Flags;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
};

class CColorDialog : public CDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF init = 0, DWORD flags = 0, CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }
    void SetCurrentColor(COLORREF color) { m_cc.rgbResult = color; }
    CHOOSECOLOR m_cc{};
};

// The font dialog.
constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_PRINTERFONTS = 0x00000002;
constexpr DWORD CF_BOTH = CF_SCREENFONTS | CF_PRINTERFONTS;
constexpr DWORD CF_SHOWHELP = 0x00000004;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_APPLY = 0x00000200;
constexpr DWORD CF_ENABLETEMPLATE = 0x00000010;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_NOVERTFONTS = 0x01000000;

struct CHOOSEFONT {
    DWORD lStructSize;
    HWND hwndOwner;
    void* hDC;
    LOGFONT* lpLogFont;
    int iPointSize;  // tenths of a point
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    void* lpfnHook;
    // MAKEINTRESOURCE(template id), with CF_ENABLETEMPLATE. The template's own controls are added below the
    // font lists; its labels 1088-1090, sample group 1073 and sample 1092 give their texts to the dialog's
    // own, and its Help button 1038 shows with CF_SHOWHELP. The lists then offer the fonts that can show
    // Japanese text.
    LPCSTR lpTemplateName;
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    WORD nFontType;
    int nSizeMin;
    int nSizeMax;
};

class CFontDialog : public CDialog {
    DECLARE_DYNAMIC(CFontDialog)
public:
    explicit CFontDialog(LOGFONT* initial = nullptr, DWORD flags = CF_EFFECTS | CF_SCREENFONTS, void* printerDc = nullptr,
                         CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    void GetCurrentFont(LOGFONT* lf) const;
    CString GetFaceName() const;
    int GetSize() const;  // tenths of a point
    int GetWeight() const { return m_lf.lfWeight; }
    BOOL IsBold() const { return m_lf.lfWeight >= FW_SEMIBOLD; }
    BOOL IsItalic() const { return m_lf.lfItalic != 0; }
    BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
    BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }
    COLORREF GetColor() const { return m_cf.rgbColors; }
    CHOOSEFONT m_cf{};

private:
    LOGFONT m_lf{};
};
