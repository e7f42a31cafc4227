// Image restoration with a Gaussian point-spread function by Wiener filtering, maximum entropy or
// Richardson-Lucy iteration, tried on a zoomable sample in the dialog and run on the selection on OK; and
// the camera list that gives Richardson-Lucy the gain and read-out noise of a camera.
#pragma once

#include <vector>

#include "PicSampleDialog.h"

class CDlgDeconv : public CPicSampleDialog {
public:
    enum { IDD = 8071 };
    explicit CDlgDeconv(CWnd* parent = nullptr);

    static constexpr double kMags[] = {1.0, 2.0, 3.0, 4.0};

    int m_nMethod = 0;  // 0 Wiener, 1 maximum entropy, 2 Richardson-Lucy
    double m_dSigma = 1.0;
    double m_dGamma = 0.001;
    double m_dVariance = 0.1;
    int m_nIteration = 20;
    double m_dAdu = 1.0;
    double m_dNoise = 20.0;
    BOOL m_bAutoLevel = TRUE;
    int m_nMag = 0;  // index into kMags

    BOOL CheckValue() override;
    void UpdateRegistry(BOOL save, const char* section) override;
    // The restoration's own result: FALSE when its values are not above 0, memory ran out or the user
    // stopped it (the target is then brought back by the base).
    BOOL ImageProc(CRect* rect, BOOL final) override;
    // Whether the chosen method's values are all above 0.
    bool ValuesValid() const;
    // Ctrl with Alt+Up/Down or plus/minus zooms the sample.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnSelchangeMethod();
    afx_msg void OnShow();
    afx_msg void OnUndo();
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();
    afx_msg void OnCamera();
    DECLARE_MESSAGE_MAP()

    // Runs the method on image in place; 1 when it restored.
    int Restore(CVelImage& image, CRect* rect, BOOL final) const;
    void EnableControls();
    void Zoom(int step);
};

// The camera list: picks a camera's gain and read-out noise.
class CDlgAdu : public CPicDialog {
public:
    enum { IDD = 8064 };
    explicit CDlgAdu(CWnd* parent = nullptr);

    double m_dAdu = 1.0;    // preset by the caller, the chosen camera's after OK
    double m_dNoise = 20.0;
    int m_nList = 0;
    struct Camera {
        double adu;
        double noise;
    };
    std::vector<Camera> m_Cameras;

    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDblclkList();
    DECLARE_MESSAGE_MAP()
};
