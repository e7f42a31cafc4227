// Stacking a list of images into one: their sum, average or median, pixel by pixel, after registering
// each image on the destination (by reference points, centre of gravity or image matching) and, on
// request, shifting it by a comet's motion between its exposure and the base image's. The result goes
// into a new image window or into the active window's image. A magnified sample of the chosen list entry
// can be shown beside the list.
//
// Every method runs a band of rows at a time: files are read by rows, the sum and the average add each
// entry's samples in double precision and round once, and the median hands every entry's contribution to
// one destination row to the image library's median composite.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BatchFrame.h"
#include "PicSampleDialog.h"

enum class MatchOutcome;

class CDocument;
class CMatchingReference;
class CScrollBar;

class CDlgBatchComposit : public CPicSampleDialog {
public:
    enum { IDD = 11039 };
    enum : UINT {
        IDC_LIST = 1233, IDC_SPARE = 1013, IDC_COUNT = 1010, IDC_DEL = 1235, IDC_ADD = 1578, IDC_ADD_FILE = 1012,
        IDC_POSFIX = 1236, IDC_FIX_POINTS = 1237, IDC_FIX_GRAVITY = 1238, IDC_FIX_MATCHING = 1464,
        IDC_MATCHING_SETUP = 1465, IDC_RESULT_NEW = 1240, IDC_RESULT_ACTIVE = 1241, IDC_METHOD = 1242,
        IDC_SHIFT = 1569, IDC_SHIFT_SETUP = 1570, IDC_SAMPLE_GROUP = 1030, IDC_ZOOM_UP = 1031, IDC_ZOOM_DOWN = 1032,
        IDC_ZOOM_LABEL = 1037, IDC_SAMPLE_BUTTON = 1035,
    };
    enum { FIX_POINTS = 0, FIX_GRAVITY = 1, FIX_MATCHING = 2 };
    enum { METHOD_ADD = 0, METHOD_AVERAGE = 1, METHOD_MEDIAN = 2 };
    enum { RESULT_NEW = 0, RESULT_ACTIVE = 1 };

    explicit CDlgBatchComposit(CWnd* parent = nullptr);
    ~CDlgBatchComposit() override;

    BOOL m_bPosFix = TRUE;
    int m_nResult = 0;
    int m_nFixMethod = FIX_POINTS;
    int m_nMethod = METHOD_ADD;
    BOOL m_bShift = FALSE;
    CString m_strNewTitle;  // proposed title of a new image (the caller may fill it)
    int m_nZoom = 0;        // index into 100 %, 200 %, 300 %, 400 %
    BOOL m_bSampleShown = FALSE;

    CDocument* m_pNewDoc = nullptr;      // made by CheckValue for a new image
    CVelImage* m_pDestination = nullptr;
    int m_nBaseIndex = -1;
    int m_nSummed = 0;                   // images in the sum of the last add or average run
    std::vector<CString> m_LeftOut;      // list entries of the last run that the matching could not place
    std::vector<MatchOutcome> m_LeftOutWhy;  // and why each (beyond the reach, not placed by its light ...)
    // The stack reads files a band of rows at a time: the memory every file's band may take together
    // (the bands are at least 8 rows high), and how many files stay open from band to band (the others
    // are opened again for each band).
    std::int64_t m_nMedianBandBytes = std::int64_t(64) << 20;
    int m_nMedianOpenFiles = 256;

    CBatchList m_Lists;
    CBatchRun m_Run;

    BOOL CheckValue() override;
    BOOL ImageProc(CRect* rect, BOOL final) override;
    // The settings; saving also writes "Position" as "left,top,width,height,maximised,minimised" of the
    // dialog with its sample shown.
    void UpdateRegistry(BOOL save, const char* section) override;
    void UpdateStatus();
    int SampleWidth() const { return m_nSampleWidth; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    afx_msg void OnDestroy();
    afx_msg void OnBcpBtnDel();
    afx_msg void OnBcpBtnAdd();
    afx_msg void OnBcpBtnAddFile();
    afx_msg void OnChangeChoice();
    afx_msg void OnSelchangeMethod();
    afx_msg void OnMatchingSetup();
    afx_msg void OnShiftSetup();
    afx_msg void OnSelchangeList();
    afx_msg void OnBcpBtnZoomUp();
    afx_msg void OnBcpBtnZoomDown();
    afx_msg void OnBcpBtnSample();
    DECLARE_MESSAGE_MAP()

private:
    void WritePosition();
    struct Registration;
    // Between entries: TRUE when the user stopped the run (after offering to discard the new image).
    BOOL Abort();
    void UpdateSampleImage();
    void ResizeDlg();
    void ApplyZoom();
    // How the image is moved and turned onto the destination (method, then the comet's motion); reference:
    // the run's matching reference of the destination (or null); ahead: the matching's answer found for it
    // ahead of the run, or null.
    struct AheadMatch;
    bool Register(CVelImage* image, Registration& reg, BOOL progress, const CMatchingReference* reference = nullptr,
                  const AheadMatch* ahead = nullptr);
    // The entries the matching left out of the last run, named by their reason (beyond its range, with the
    // advice to widen it; not placed by their light; the chip's pattern outweighing the stars); empty when
    // none was.
    CString LeftOutReport() const;
    // The sum, average or median of the list into the destination, a band of rows at a time.
    class StackRun;
    BOOL Stack(int method, BOOL final);

    std::unique_ptr<CVelImage> m_pWork;  // the destination as it was before the entry in work
    double m_dBaseTime = 0.0;            // Julian date of the destination's mid-exposure
    bool m_bHasBaseTime = false;
    int m_nSampleWidth = 0;              // pixels the dialog grows by when the sample is shown
};
