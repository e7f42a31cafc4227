// Batch dark and flat correction with frames per image: a table of rows (image, dark, flat, save name)
// filled from a folder's file list, by typing, the copy button, dragging or the clipboard; each row's
// image is corrected with that row's dark and flat and saved under its save name, opened, or both. The
// dark and flat columns are kept in the registry, so a library of calibration frames stays assigned to
// the same rows for the next batch.
#pragma once

#include <memory>
#include <vector>

#include "BatchFrame.h"
#include "FileListBox.h"
#include "FwString.h"
#include "GdiObject.h"
#include "PicDialog.h"
#include "TableBox.h"

class CDocument;
class CVelImage;

class CDlgBatchDarkFlat2 : public CPicDialog {
public:
    enum { IDD = 11071 };
    static constexpr int kFileListId = 1366;
    static constexpr int kTableId = 1368;
    static constexpr int kFileNameId = 1369;
    static constexpr int kBrowseId = 1371;
    static constexpr int kResultId = 1373;  // first of the three result radios
    static constexpr int kCopyId = 1376;
    static constexpr UINT kCopyBitmap = 11266;
    static constexpr int kClearId = 1530;
    static constexpr int kFolderId = 1558;
    // Calibration cells the registry form can hold: three-digit value numbers and row numbers.
    static constexpr int kMaxStoredCells = 999;
    static constexpr int kMaxStoredRow = 999;

    explicit CDlgBatchDarkFlat2(CWnd* parent = nullptr);

    CTableBox m_Table;
    CBitmap m_bmpCopy;  // the copy button's picture
    CFileListBox m_FileList;
    CString m_strFileName;
    int m_nResult = -1;  // 0 save only, 1 save then open, 2 open without saving
    CString m_strDir;
    CBatchRun m_Run;  // the run state and the count of rows done and failed

    BOOL CheckValue() override;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;

    // The file read as 32-bit floats (automatic levels when it brought none), or opened as a new image
    // document (given back in doc). Null when it cannot be read; the file layer has said why.
    static CVelImage* GetImage(const CString& path, BOOL open, CDocument** doc);
    static BOOL FileExist(const CString& path);
    // The folder of path exists, or the user let it be created.
    static BOOL CheckDirectry(const CString& path);
    // The dark and flat columns of the table to or from the registry.
    void RegDarkFlat(const char* section, const char* name, BOOL save);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnSelchangeBd2LstList();
    afx_msg void OnChangeBd2EdtPath();
    afx_msg void OnBd2BtnCopy();
    afx_msg void OnBd2BtnClear();
    afx_msg void OnChangeBd2EdtDir();
    afx_msg void OnBd2BtnDir();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // The row's dark (column 1) or flat (column 2) read into frame (none for an empty cell); FALSE when
    // the cell's file cannot be read.
    BOOL ReadFrame(int row, int column, std::unique_ptr<CVelImage>& frame);
    // One row's image corrected, written and opened as the result asks. FALSE when the row failed: a dark
    // or flat that cannot be read or does not fit (nothing is then applied, written or left open) or a
    // failed write.
    BOOL ProcessRow(int row, const CString& path, CVelImage* image, CDocument* doc, BOOL save, BOOL open);
    // After each row: TRUE when the user stopped the run (the documents it opened closed if asked).
    BOOL Stopped();
    void ShowFolder();

    std::vector<CDocument*> m_Opened;
    bool m_bFilling = false;  // the dialog is writing the file name edit itself
};
