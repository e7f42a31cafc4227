// The field-of-view circle of an eyepiece, the camera frame (from a focal length and a camera of the
// system's camera list or a sensor size, with the guide chip's area) and a mosaic of camera frames.
#pragma once

#include <vector>

#include "VelButton.h"
#include "VelDialog.h"
#include "VelList.h"

class CDlgVcircle : public CVelDialog {
public:
    enum { IDD = 14034 };
    explicit CDlgVcircle(CWnd* parent = nullptr);
    CDlgVcircle(CCorVel* full, CCorVel* sub, CWnd* parent = nullptr);

    // One camera of the list (binning 1 only).
    struct Camera {
        CString name;
        double width = 0, height = 0;                // sensor, mm
        double guideOffset = 0, guideW = 0, guideH = 0;  // guide chip, mm; offset -1 when there is none
    };

    int m_nFov = 0;
    double m_dAngle = 0;
    int m_nAof = 0;
    UINT m_nFocal = 0;
    int m_nCameraMode = 1;  // 0 the list, 1 a given size
    int m_nCamera = -1;
    double m_dWidth = 0, m_dHeight = 0;
    int m_nGuide = 0;
    double m_dGuideW = 0, m_dGuideH = 0, m_dGuideDistance = 0;
    int m_nMosaic = 0;
    UINT m_nRow = 0, m_nColumn = 0, m_nOverlap = 0;

    const std::vector<Camera>& Cameras() const { return m_cameras; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    afx_msg void OnCameraChosen();
    afx_msg void OnColor();
    afx_msg void OnSpinAngle(NMHDR* header, LRESULT* result);
    afx_msg void OnSpinFocal(NMHDR* header, LRESULT* result);
    afx_msg void OnSpinSize(NMHDR* header, LRESULT* result);
    afx_msg void OnSpinMosaic(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void ReadCameraList();
    void TakeCamera(int index);
    void ApplyStatus();

    std::vector<Camera> m_cameras;
    CVelGroupBox m_groups[3];
    CVelEdit m_edits[7];
    CVelListBox m_list;
    CVelButton m_btnColor;
};
