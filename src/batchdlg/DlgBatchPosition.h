// Reference points over a list of open documents: the active image's reference points are copied onto
// every listed image, each moved to that image's own centre of gravity inside a search box around it,
// so the batch composite can register the images by them. Each document's undo is prepared first and
// it is marked modified.
#pragma once

#include "BatchFrame.h"
#include "PicDialog.h"

class CDlgBatchPosition : public CPicDialog {
public:
    enum { IDD = 11081 };
    enum : UINT { IDC_LIST = 1006, IDC_SPARE = 1018, IDC_COUNT = 1009, IDC_DEL = 1007, IDC_ADD = 1008,
                  IDC_PIXEL = 1460, IDC_PIXEL_SPIN = 1461 };
    static constexpr int kMaxRange = 3000;

    explicit CDlgBatchPosition(CWnd* parent = nullptr);

    int m_nPixel = 10;  // search range, pixels

    CBatchList m_Lists;
    CBatchRun m_Run;

    void UpdateRegistry(BOOL save, const char* section) override;
    void UpdateStatus();
    // The search box of a reference point: range / 2 pixels each way around the point cut to whole pixels.
    static CRect SearchBox(const CVelImage& reference, int point, int range);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnDestroy();
    afx_msg void OnBtnDel();
    afx_msg void OnBtnAdd();
    afx_msg void OnSelchangeList();
    afx_msg void OnChangePixel();
    afx_msg void OnDeltaposSpnPixel(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    BOOL SelectedIsReference();
};
