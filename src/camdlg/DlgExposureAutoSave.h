// Auto-save options of camera frames: whether names are generated and from which format, whether frames
// are saved at once, into which folder, what happens to an existing name, whether a window opens for each
// frame, and when to warn about disk space. The static members answer these questions for the rest of the
// program from the settings (section "DlgExposureAutoSave") at the moment they are asked; GenerateFileName
// gives the next name from the one generator of the process.
#pragma once

#include <functional>
#include <vector>

#include "CcdRecords.h"
#include "ComboDirectory.h"
#include "Dialog.h"
#include "FileNameGenerator.h"
#include "FwString.h"

class CDataExchange;

class CDlgExposureAutoSave : public CDialog {
public:
    enum { IDD = 21218 };
    enum : UINT {
        IDC_AUTO_SAVE = 4179, IDC_SAMPLE = 4188, IDC_BROWSE = 4190, IDC_FOLDER = 4194, IDC_START = 4208,
        IDC_QUIET = 4209, IDC_GENERATE = 4210, IDC_SAMPLE_LABEL = 4212, IDC_TOKENS = 4222,
        IDC_RENAME = 4225, IDC_ASK = 4226, IDC_OVERWRITE = 4227, IDC_FORMAT = 4232, IDC_EDIT = 4233,
        IDC_CLEAR = 4234, IDC_FRONT = 4247, IDC_BACK = 4248, IDC_DIGITS_SPIN = 4250, IDC_RESTART = 4251,
        IDC_DIGITS = 4295, IDC_START_SPIN = 4297, IDC_RESET = 4299, IDC_WARN = 4303, IDC_DISK_MIN = 4304,
        IDC_DISK_MIN_LABEL = 4305, IDC_DISK_MIN_SPIN = 4306, IDC_FREE_SPACE = 4307,
    };
    enum : UINT { IDR_TOKEN_MENU = 21301 };
    static constexpr const char* kSection = "DlgExposureAutoSave";
    static constexpr const char* kDefaultFormat = "$(Dy4)$(Dm)$(Dd)";

    explicit CDlgExposureAutoSave(CWnd* parent = nullptr);

    // ---- the settings as stored now
    static BOOL AutoFileNameGenerating();
    static BOOL IsAutoSave();   // also needs name generation
    static BOOL IsQuietMode();  // also needs auto-save
    static CString GetPath();
    static int GetOverwriteMode();  // 0 rename automatically, 1 ask, 2 overwrite
    static BOOL WarnDiskShortage();
    static int GetDiskMin();
    // The next name with ".fts", without folder; the number moves on and is stored as "StartNum".
    static CString GenerateFileName(const CCcdExposure* exposure);
    // Before a series: enough room for bytes in the folder, and the user's word when below the warning
    // threshold or when the free space cannot be read. TRUE at once without auto-save.
    static BOOL CheckBeforeAutoSave(unsigned long long bytes);
    // Bytes free to this program in folder (or its nearest existing parent); FALSE when it cannot be read.
    static BOOL GetFreeSpace(const CString& folder, unsigned long long* bytes);
    // The mount point of the file system that holds the folder (or its nearest existing parent); empty
    // when none can be found.
    static CString GetMountPoint(const CString& folder);
    // How CheckBeforeAutoSave and the dialog read the free space: GetFreeSpace (tests replace it).
    static std::function<BOOL(const CString&, unsigned long long*)> s_freeSpaceQuery;
    // The generator behind GenerateFileName, made ready from the settings on first use.
    static CFileNameGenerator m_Generator;
    // Forgets the generator's state, so the next name is made from the stored settings again.
    static void ResetGenerator();

    // The text the token command id inserts, empty for another id.
    static CString TokenText(UINT command);
    // The sample name of a format, or empty when it does not parse.
    static CString MakeSample(const CString& format, int digits, int start, int place, const CCcdExposure& sample);
    static CString DescribeFormat(const CString& format);
    // The exposure the sample names are made for.
    static CCcdExposure SampleExposure();

    virtual void UpdateRegistry(BOOL save, const char* section);
    virtual BOOL CheckValue();

    BOOL m_bGenerate = FALSE;
    CString m_strFormat;
    std::vector<CString> m_History;
    int m_nNumberPlace = 1;
    int m_nDigits = 2;
    int m_nStartNum = 1;
    BOOL m_bResetOnChange = TRUE;
    BOOL m_bAutoSave = FALSE;
    CString m_strPath;
    BOOL m_bQuiet = FALSE;
    int m_nOverwrite = -1;
    BOOL m_bWarnDisk = FALSE;
    int m_nDiskMin = 0;
    CCcdExposure m_Sample;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    void EnableControls();
    void ShowSample();
    void ShowFreeSpace();
    void FormatChanged();
    void FillFormatCombo();

    afx_msg void OnGenerate();
    afx_msg void OnQuiet();
    afx_msg void OnTokens();
    afx_msg void OnEdit();
    afx_msg void OnClear();
    afx_msg void OnReset();
    afx_msg void OnFormatSelected();
    afx_msg void OnDigitsChange();
    afx_msg void OnStartChange();
    afx_msg void OnPlace();
    afx_msg void OnBrowse();
    afx_msg void OnFolderChange();
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bReady = FALSE;  // the controls exist and their handlers may read them
    CComboDirectory m_Folder;  // combo 4194: the save folder and the folders chosen before
};

// The format edit dialog: the format in an edit, its description and a sample name kept current.
class CDlgFileNameFormat : public CDialog {
public:
    enum { IDD = 21231 };
    enum : UINT { IDC_TEXT = 4229, IDC_DESCRIPTION = 4230, IDC_SAMPLE = 4231, IDC_TOKENS = 4234 };

    CDlgFileNameFormat(const CString& format, int digits, int start, int place, const CCcdExposure& sample,
                       CWnd* parent = nullptr);

    CString m_strFormat;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnTextChange();
    afx_msg void OnTokens();
    DECLARE_MESSAGE_MAP()

private:
    void Refresh();
    int m_nDigits, m_nStart, m_nPlace;
    CCcdExposure m_Sample;
};
