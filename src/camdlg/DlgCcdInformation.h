// The CCD information dialog: the camera chosen from the camera list or its sizes typed, with the
// telescope's focal length, and the resulting field of view and pixel scale. The caller
// (CPrcCcdInformation::Dialog) sets the members before DoModal and reads them after IDOK.
#pragma once

#include <vector>

#include "Font.h"
#include "FwString.h"
#include "PicDialog.h"

class CDlgCcdInformation : public CPicDialog {
public:
    enum { IDD = 21216 };
    explicit CDlgCcdInformation(CWnd* parent = nullptr);

    struct CameraEntry {
        int binning;
        double pixelWidth, pixelHeight;  // um
        double chipWidth, chipHeight;    // mm
        double trkDistance;              // mm; -1 without a tracking chip
        double trkWidth, trkHeight;      // mm
    };

    int m_nMethod = 0;           // 0 from the list, 1 by size
    double m_dPixelWidth = 0.0;  // um
    double m_dPixelHeight = 0.0;
    double m_dChipWidth = 0.0;   // mm
    double m_dChipHeight = 0.0;
    int m_bTrkCcd = 0;
    double m_dTrkDistance = 0.0;  // mm
    double m_dTrkWidth = 0.0;
    double m_dTrkHeight = 0.0;
    int m_nFocalLength = 0;       // mm
    CString m_strFov;
    CString m_strScale;
    int m_nListSel = 0;
    int m_nFovUnit = 0;           // 0 degrees, 1 arc minutes
    int m_nScaleUnit = 1;         // 0 arc minutes, 1 arc seconds
    double m_dPixelScaleX = 0.0;  // arc seconds, computed on OK
    double m_dPixelScaleY = 0.0;
    std::vector<CameraEntry> m_Entries;

    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    afx_msg void OnClaRdCameraSize();
    afx_msg void OnDeltaposClaSpn(NMHDR* header, LRESULT* result);
    afx_msg void OnSelchangeClaLstCamera();
    afx_msg void OnDblclkClaLstCamera();
    afx_msg void OnSelchangeClaCmbFovUnit();
    afx_msg void OnSelchangeClaCmbScaleUnit();
    afx_msg void OnUpdateClaEdtD();
    afx_msg void OnChangeClaEdtPixelW();
    afx_msg void OnChangeClaEdtChipW();
    afx_msg void OnClaChkTrkccd();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateStatus();
    void ReadCameraList();
    // Sizes the list's columns (in characters of its fixed-pitch face) to hold their data and their
    // captions, and sets the captions over them.
    void LayOutColumns();
    void ApplyListSelection();
    void UpdateFovText();
    void UpdateScaleText();
    const CameraEntry* SelectedEntry();
    // Reads the controls without the refreshes that their change notifications would start.
    void ReadControls();
    void WriteControls();

    CFont m_ListFont;
    int m_nColumnChars[5] = {25, 4, 10, 10, 15};  // name, binning, chip, pixel, guide chip
    int m_nQuiet = 0;  // > 0 while the dialog writes its own controls
};
