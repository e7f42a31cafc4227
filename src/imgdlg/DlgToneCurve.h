// The tone-curve dialog: a curve for the whole image and, on colour images, one each for red, green and
// blue, edited in the tone-curve control over the plane's histogram, started from five preset shapes, bent
// a step at a time with the direction button, kept in curve files, applied with CImgToneCurve.
#pragma once

#include <array>
#include <vector>

#include "Piccve.h"
#include "PicPreviewDialog.h"

// The presence check of the tone-curve control that its host dialogs make when they open: FALSE (after
// message 8127 naming fileName) when the control cannot be made. Shift held skips it.
BOOL CheckCurveControl(CWnd* host, const char* fileName);

class CDlgToneCurve : public CPicPreviewDialog {
public:
    enum { IDD = 8013 };
    explicit CDlgToneCurve(CWnd* parent = nullptr);

    static constexpr int kPresets = 5;

    int m_nPlane = 0;                           // 0 all, 1 red, 2 green, 3 blue
    std::array<std::vector<float>, 4> m_Curve;  // curve data arrays (L floats), one per plane of the image
    std::array<std::vector<float>, 4> m_Hist;   // normalised histograms (N floats)
    std::vector<int> m_HistBuffer;
    int m_nHistResult = 0;
    std::array<int, 4> m_nPreset{};
    int m_nSample = 0;  // N
    int m_nLength = 0;  // L

    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;

    // The shape of a preset at x (0..1).
    static double PresetValue(int preset, double x);
    // Bends samples start..end of the curve a step in a direction (0..3); FALSE for another direction.
    static BOOL BendSegment(float* curve, int samples, int start, int end, int direction);
    // The curve files' suggested-name counter ("curve%d.txt").
    static int s_nFileCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnDestroy();
    afx_msg void OnReset();
    afx_msg void OnSelchangePreset();
    afx_msg void OnPlane();
    afx_msg void OnLoad();
    afx_msg void OnSave();
    afx_msg LRESULT OnDirection(WPARAM wParam, LPARAM lParam);
    void OnToneCurveChanged();
    DECLARE_MESSAGE_MAP()

    int Planes() const;  // curves in use: 1, or 4 on a colour image
    void ApplyPreset(int plane);
    void ShowPlane();

    CPiccve m_Ctrl;
};
