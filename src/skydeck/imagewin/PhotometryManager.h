// Owner of the three photometry lists (target, reject stars, standard stars) and of the photometry window:
// the photometry mouse tool's clicks are measured into the list of the window's current kind, the views
// draw the apertures through it, and image documents tell it when they open or close. Settings per list
// are kept in "Photometry\Target", "Photometry\Reject" and "Photometry\Star". The main frame holds one.
#pragma once

#include "DlgPhotometry.h"
#include "PhotometryList.h"
#include "WinTypes.h"

class CDC;
class CDocument;
class CImageViewSite;
class CVelImage;
class CWnd;

class CPhotometryManager {
public:
    CPhotometryManager() = default;
    virtual ~CPhotometryManager() = default;

    // Creates the hidden window with the three lists and loads their settings.
    int Create(CWnd* parent);
    void SaveSettings();
    // Shows the window (when hidden) with doc as target and standard document.
    void Show(CDocument* doc);
    // Measures the click at image pixel (x, y) into the list of the window's kind; the result of the list's
    // Measure, or Refused when the window refused (the user kept the results of another image). A click that
    // finds no star tells the user so.
    int Measure(CDocument* doc, CImageViewSite* view, UINT flags, int x, int y, CVelImage* image);
    void DrawAll(CImageViewSite* view, CDC* dc) const;
    int CanCloseDocument(CDocument* doc);
    void DocumentClosed(CDocument* doc);
    // doc's image object was replaced: the lists measured on it keep their figures and forget the image.
    void DocumentImageReplaced(CDocument* doc);
    void UpdateImageLists();

    CPhotometryList& GetTarget() { return m_Target; }
    CPhotometryList& GetReject() { return m_Reject; }
    CPhotometryList& GetStandard() { return m_Standard; }
    CDlgPhotometry& GetWindow() { return m_Window; }

private:
    void UpdateSettings(BOOL save);

    CPhotometryList m_Target, m_Standard, m_Reject;
    CDlgPhotometry m_Window;
    // Star aperture, sky annulus and highlight colour of each list: target, reject, standard.
    COLORREF m_Colours[3][3] = {{RGB(255, 0, 192), RGB(255, 0, 192), RGB(255, 192, 192)},
                                {RGB(0, 192, 255), RGB(0, 192, 255), RGB(192, 192, 255)},
                                {RGB(0, 255, 0), RGB(0, 255, 0), RGB(192, 255, 0)}};
};
