// The image-processing settings: what opening a file does, when the undo copy is made, and the image
// store's swap disk, block size, memory share and system reserve. The main frame fills the members before
// DoModal and takes them back after OK; the values take effect at the next start.
#pragma once

#include <cstdint>

#include "FwString.h"
#include "PicDialog.h"

class CDlgEnvironment : public CPicDialog {
public:
    enum { IDD = 1003 };
    enum : UINT {
        IDC_DEFAULT = 10300,
        IDC_AUTO_LEVEL = 10301,
        IDC_AUTO_WINDOW_SIZE = 10302,
        IDC_FITS_BOTTOM_UP = 10303,
        IDC_NEW_IMAGE_WHEN_RGB = 10304,
        IDC_BLOCK_SIZE = 10305,
        IDC_SWAP_DRIVE = 10306,
        IDC_MEMORY_RATIO = 10307,
        IDC_SYSTEM_RESERVE = 10308,
        IDC_MAX_DISK = 10309,
        IDC_UNDO_AT_DIALOG = 10310,
        IDC_UNDO_AT_PROCESS = 10311,
        IDC_MAX_DISK_SPIN = 10312,
    };
    static constexpr UINT kMaxDiskChars = 4;

    explicit CDlgEnvironment(CWnd* parent = nullptr);

    int m_bNewImageWhenRGB = 1;
    int m_bFitsBottomUp = 0;
    int m_bAutoWindowSize = 0;
    int m_nUndoTiming = 1;  // 0 when a dialog opens, 1 right before the preview or the processing
    int m_bAutoLevelOnOpen = 1;
    CString m_strSwapDrive;       // its first character is the drive letter
    DWORD m_dwMaxDiskSize = 0;    // MB
    DWORD m_dwBlockSize = 256;    // KB
    DWORD m_dwSystemReserve = 20; // MB
    DWORD m_dwMemoryRatio = 50;   // %

    // MB free to the user on the drive of that letter, 0 when the drive cannot be asked. Counted in 64
    // bits, so a disk of 2^52 bytes and more shows its real size.
    static std::int64_t GetFreeDiskMB(char letter);

    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDefault();
    afx_msg void OnSpinMaxDisk(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void FillDrives();
    void SelectDrive(char letter);
    // The last entry not larger than value; none when value is below the first.
    void SelectAtMost(UINT combo, DWORD value);
    // The entry that begins with the text of value; none when no entry does.
    void SelectStarting(UINT combo, DWORD value);
    DWORD SelectedNumber(UINT combo, DWORD current) const;
    // The swap file's size in whole MB (the image store's current size).
    static std::int64_t SwapMB();
    char m_cDriveAtOpen = 0;
};
