// Common dark/flat correction of a list of images: one dark frame subtracted from and one flat field
// divided into every listed image (the flat itself optionally dark-corrected first). Open documents are
// corrected in place; image files are opened as new documents, overwritten, or saved under their own
// names in another folder.
#pragma once

#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "BatchCalibration.h"
#include "BatchFrame.h"
#include "ComboDirectory.h"
#include "ComboImage.h"
#include "PicDialog.h"
#include "Sync.h"
#include "VelImage.h"

class CDlgBatchDarkFlat : public CPicDialog {
public:
    // Calibrated FITS files written at once on threads of their own while the next entries are read and
    // calibrated: the system copies files apart side by side, one file's parts only one after another.
    static constexpr size_t kWritesBehind = 4;

    enum { IDD = 11040 };
    enum : UINT {
        IDC_LIST = 1250, IDC_SPARE = 1016, IDC_COUNT = 1011, IDC_DEL = 1251, IDC_ADD = 1015, IDC_ADD_FILE = 1014,
        IDC_DARK_CHECK = 1253, IDC_DARK_LABEL = 1259, IDC_DARK = 1254, IDC_DARK_BROWSE = 1255,
        IDC_FLAT_CHECK = 1256, IDC_FLAT_LABEL = 1260, IDC_FLAT = 1257, IDC_FLAT_BROWSE = 1258,
        IDC_FLAT_DARK_CHECK = 1589, IDC_FLAT_DARK_LABEL = 1210, IDC_FLAT_DARK = 1026, IDC_FLAT_DARK_BROWSE = 1029,
        IDC_RESULT_GROUP = 1261, IDC_RESULT_OPEN = 1244, IDC_RESULT_OVERWRITE = 1245, IDC_RESULT_FOLDER = 1246,
        IDC_FOLDER = 1249, IDC_FOLDER_BROWSE = 1248,
    };
    enum { RESULT_OPEN = 0, RESULT_OVERWRITE = 1, RESULT_FOLDER = 2 };

    explicit CDlgBatchDarkFlat(CWnd* parent = nullptr);

    BOOL m_bDark = TRUE;
    BOOL m_bFlat = TRUE;
    BOOL m_bDarkForFlat = FALSE;
    int m_nResult = -1;

    CBatchList m_Lists;
    CBatchRun m_Run;
    CComboImage m_Dark, m_Flat, m_DarkForFlat;
    CComboDirectory m_Folder;

    BOOL CheckValue() override;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;
    // The file entry's name and extension in the save folder.
    CString GetNewFileName(int index);
    void UpdateStatus();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnDestroy();
    afx_msg void OnBdfBtnDel();
    afx_msg void OnBdfBtnAdd();
    afx_msg void OnBdfBtnAddFile();
    afx_msg void OnChangeChoice();
    afx_msg void OnBrowseDark();
    afx_msg void OnBrowseFlat();
    afx_msg void OnBrowseDarkForFlat();
    afx_msg void OnBrowseFolder();
    DECLARE_MESSAGE_MAP()

private:
    // Between entries: TRUE when the user stopped the run (after the question about the documents it
    // opened).
    BOOL Abort();
    // The image a combo gives when its correction is used; missing is set when one was asked for but
    // could not be had.
    CVelImage* FrameOf(CComboImage& combo, BOOL used, bool* missing);
    // The entries in order from the first; TRUE when the user stopped the run.
    BOOL ProcessEntries(const CVelImage* dark, const CVelImage* flat);
    void ProcessEntry(int index, const CVelImage* dark, const CVelImage* flat);
    // Files calibrated into new files of the result folder are read, calibrated and written ahead of the
    // run on threads of their own, each under a temporary name beside its own; the run takes each one's
    // outcome in the list's order and only then gives the file its name, so a stopped run leaves no file
    // of an entry after the one in work. The threads share the frames with the run.
    struct CalibratedAhead;
    void CalibrateAhead(const std::shared_ptr<const CVelImage>& dark, const std::shared_ptr<const CVelImage>& flat);
    // The outcome of an entry calibrated ahead, told and counted as one calibrated here is.
    void TakeCalibratedAhead(CalibratedAhead& ahead);
    // What a stopped run leaves: the files it wrote, named (a list of 20 at most).
    CString StoppedReport() const;
    std::vector<CString> m_Written;  // the files this run wrote, in order
    // A calibrated FITS file is written on another thread while the next entries are read and
    // calibrated, up to kWritesBehind files at once. The outcomes are taken on this thread in the order
    // the files were given (counted, and a failure told as the writer tells it): the oldest before a
    // write beyond that many starts, every one up to a file before that file is read or written again,
    // and all at the end of the run.
    struct BehindWrite {
        CVelImage image;
        CString path;
        std::thread thread;
        int written = 0, code = 0;
        ~BehindWrite()
        {
            AfxJoinThread(thread);
        }
    };
    void WriteBehind(CVelImage& image, const CString& path);
    // The outcomes of the writes of path and of those given before it (of every write without path).
    void FinishWrite(const CString* path = nullptr);
    void FinishOldestWrite();
    std::deque<std::unique_ptr<BehindWrite>> m_Behind;

    BOOL m_bHasFiles = FALSE;
    BOOL m_bDarkEnabled = FALSE, m_bFlatEnabled = FALSE, m_bDarkForFlatEnabled = FALSE;
    std::vector<CDocument*> m_Opened;  // documents this run opened from file entries
};
