// The measuring window: the end points and pixel length of the line that the measure tool drags over an
// image, the angular distance it covers on the sky and its position angle. Pixels become angles through
// the pixel scale (typed, or taken over from the CCD information), the position angle of the image's up
// direction and the image's mirroring. The main frame owns one, created hidden; it serves the document
// whose line it shows. Settings persist in registry section "DlgMeasure".
#pragma once

#include "Dialog.h"
#include "FwString.h"
#include "WndMsgMap.h"

class CDocument;
class CVelImage;

// What the window shows for a line, from its end points and the image's settings.
struct MeasureResult {
    double pixelLength;    // pixels
    bool hasLength;        // the end points differ
    double distance;       // in the unit asked for
    bool hasDistance;      // a known unit
    double positionAngle;  // degrees, 0 <= angle < 360 after one wrap
};
// unit: 0 degrees, 1 arc minutes, 2 arc seconds; flip: 0 none, 1 left-right, 2 top-bottom.
MeasureResult MeasureLine(int x1, int y1, int x2, int y2, double scaleX, double scaleY, double imageAngle,
                          int unit, int flip);

class CDlgMeasure : public CDialog {
public:
    enum { IDD = 1005 };
    CDlgMeasure();

    BOOL Create(CWnd* parent);
    // Shows the window for document with the line's end points.
    void Show(CDocument* document, CVelImage* image, int x1, int y1, int x2, int y2);
    void SetLine(int x1, int y1, int x2, int y2);
    // Hides the window when document is the one it serves (a closing document); it then serves none.
    void Hide(CDocument* document);
    int IsShownFor(CDocument* document);
    // Reads every setting again from the registry, shows it and recomputes.
    void Reload();

    double m_dPixelArcSecX = 9.0;
    double m_dPixelArcSecY = 9.0;
    double m_dImageAngle = 0.0;
    CString m_strDistance;
    CString m_strAngle;
    int m_nUnit = 1;
    int m_nFlip = 0;
    CString m_strLine;

    static constexpr const char* kSection = "DlgMeasure";

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    afx_msg void OnChangeValue();
    afx_msg void OnBtnCcdInfo();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateRegistry(BOOL save);
    void Recompute();
    void ShowValues();

    CDocument* m_pOwner = nullptr;  // borrowed; an identity only
    int m_nX1 = 0, m_nY1 = 0, m_nX2 = 0, m_nY2 = 0;
    int m_nQuiet = 0;  // > 0 while the window writes its own controls
};
