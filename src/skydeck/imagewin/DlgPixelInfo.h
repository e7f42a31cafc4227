// A pixel-information window: the maximum, minimum, mean, median, standard deviation and total of each
// colour plane over one pixel, a small square of pixels or a dragged rectangle of an image. Up to ten exist
// at once; the pixel-information manager owns them and picks the window for each click or drag.
//
// A window is free (no document) until it measures, and free again once hidden. A square or rectangle
// that reaches outside the image is measured on its part inside the image.
#pragma once

#include "ColorEdit.h"
#include "Dialog.h"
#include "FwString.h"
#include "Geometry.h"
#include "WndMsgMap.h"

class CDocument;
class CVelImage;

class CDlgPixelInfo : public CDialog {
public:
    enum { IDD = 1004 };
    // The statistic chosen for histogram marks.
    enum MarkStatistic { MarkMaximum = 0, MarkMinimum = 1, MarkMean = 2, MarkMedian = 3 };

    CDlgPixelInfo();
    ~CDlgPixelInfo() override = default;

    // Hidden; shared is the manager's copy of the chosen statistic (may be null).
    BOOL Create(CWnd* parent, int* shared, double overCount, COLORREF overColour, double underCount,
                COLORREF underColour);
    using CDialog::Create;

    // The square of size x size pixels centred on (x, y).
    void ShowPoint(CDocument* doc, CVelImage* image, int x, int y, int size, BOOL median, BOOL deviation);
    void ShowRect(CDocument* doc, CVelImage* image, const CRect& rect, BOOL median, BOOL deviation);
    void Calc(CDocument* doc, CVelImage* image, const CRect& rect);

    // 1 when the window measured doc and is now hidden and free.
    int HideFor(CDocument* doc);
    void Hide();
    BOOL ShowsDocument(CDocument* doc) const;
    BOOL IsShown() const;
    // Visible and measuring one of the open documents.
    BOOL InUse() const;

    // Measures the same rectangle again on the document's image as it is now; FALSE (and the window hidden
    // and free) when the rectangle no longer meets the image.
    BOOL Remeasure();
    void SetMedianShown(CDocument* doc, BOOL shown);
    void SetDeviationShown(CDocument* doc, BOOL shown);
    void SetOverCount(double threshold, COLORREF colour);
    void SetUnderCount(double threshold, COLORREF colour);

    CDocument* GetDocument() const { return m_pDoc; }
    const CRect& GetMeasuredRect() const { return m_rcMeasured; }
    int GetMarkStatistic() const { return m_nMarkStatistic; }
    const CString& GetMeanFormat() const { return m_strMeanFormat; }
    const CColorEdit& GetColorEdit(int plane, BOOL minimum) const { return m_Edits[plane * 2 + (minimum ? 1 : 0)]; }

    double m_dMax[3] = {}, m_dMin[3] = {}, m_dMean[3] = {}, m_dDeviation[3] = {}, m_dMedian[3] = {}, m_dTotal[3] = {};
    CString m_strTitle;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    void OnOK() override {}
    afx_msg void OnMarkMaximum() { ChooseMark(MarkMaximum, 10401); }
    afx_msg void OnMarkMinimum() { ChooseMark(MarkMinimum, 10403); }
    afx_msg void OnMarkMean() { ChooseMark(MarkMean, 10400); }
    afx_msg void OnMarkMedian() { ChooseMark(MarkMedian, 10402); }
    afx_msg void OnSysColorChange();
    DECLARE_MESSAGE_MAP()

private:
    void ChooseMark(int statistic, UINT button);
    void Layout(BOOL colour);
    void Recolour();
    void ShowItem(UINT id, BOOL show);
    CVelImage* CurrentImage() const;

    CDocument* m_pDoc = nullptr;    // not owned; null while free
    CVelImage* m_pImage = nullptr;  // not owned
    CRect m_rcMeasured;
    int m_nMarkStatistic = MarkMaximum;
    int* m_pSharedStatistic = nullptr;
    BOOL m_bMedian = FALSE, m_bDeviation = FALSE;
    BOOL m_bLastColour = TRUE, m_bLastMedian = TRUE, m_bLastDeviation = TRUE;
    double m_dOverCount = 65535.0, m_dUnderCount = 0.0;
    COLORREF m_OverColour = RGB(255, 0, 0), m_UnderColour = RGB(0, 0, 255);
    CString m_strMeanFormat = "%.1f";
    CColorEdit m_Edits[6];  // maximum and minimum of R, G and B
};

// TRUE when doc is one of the application's open documents.
BOOL IsOpenDocument(const CDocument* doc);
