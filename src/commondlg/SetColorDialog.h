// The chart's colour and font dialog: one item at a time, with a preview, a default button per item and a
// reset of all items. Every change is stored at once; OK applies the stored values to the charts. Cancel
// puts the stored values back as they were when the dialog opened, and the charts are not touched.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Controls.h"
#include "GdiObject.h"
#include "OrrColor.h"
#include "VelButton.h"
#include "VelDialog.h"
#include "VelList.h"

// The preview area: drawn by its dialog.
class CColorPreview : public CStatic {
public:
    std::function<void(CDC*, const CRect&)> draw;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CSetColorDialog : public CVelDialog {
public:
    enum { IDD = 24011 };
    // Preselects the item whose colour key or size key equals key (letter case aside), else the first.
    CSetColorDialog(CCorVel* fullChart, CCorVel* subChart, const char* key);
    CSetColorDialog(CCorVel* fullChart, CCorVel* subChart, UINT unused, CWnd* parent);
    CSetColorDialog(CCorVel* chart, UINT unused, CWnd* parent);
    ~CSetColorDialog() override;

    int GetCurrentIndex() const { return m_nCurrent; }
    COLORREF GetCurrentColor() const { return m_crColor; }
    int GetFontSize() const { return m_nFontSize; }
    const CString& GetKind() const { return m_strKind; }
    const CRect& GetPreviewRect() const { return m_rcPreview; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnSelchangeColorList();
    afx_msg void OnColorSet();
    afx_msg void OnColorDefault();
    afx_msg void OnColorAlldefault();
    afx_msg void OnChangeEditFontsize();
    DECLARE_MESSAGE_MAP()

    void RegistryToControls();
    void ControlsToRegistry();
    // The preview of the current item over rect: text in its size, a line, or its mark, on black.
    void DrawPreview(CDC* dc, const CRect& rect);
    void RedrawPreview();
    // Draws one white-on-black cell of a mark sheet in the current colour at (x, y).
    void DrawMarkCell(CDC* dc, CBitmap& sheet, int sx, int sy, int size, int x, int y);

    CVelButton m_btnColor;
    CVelButton m_btnDefault;
    CVelButton m_btnAllDefault;
    CVelComboBox m_cbList;
    CVelEdit m_edFontSize;
    CColorPreview m_preview;
    CBitmap m_bmpDeepSky;   // 24005
    CBitmap m_bmpRadiant;   // 24006
    CBitmap m_bmpClick;     // 24007
    CBitmap m_bmpTelescope; // 24008
    CString m_strKey;
    CString m_strKind;
    COLORREF m_crDefault = 0;
    int m_nDefaultSize = 0;
    COLORREF m_crColor = 0;
    int m_nFontSize = 0;
    int m_nCurrent = 0;
    CRect m_rcPreview;  // the preview area in the dialog
    std::unique_ptr<COrrColor> m_pColor;
    BOOL m_bInit = FALSE;
    UINT m_nUnused = 0;

private:
    struct Stored {
        COLORREF colour;
        int size;
    };
    std::vector<Stored> m_opened;   // the stored values when the dialog opened, for Cancel
    bool m_defaultsChanged = false; // "all default" was chosen: the charts' defaults follow on OK
    bool m_writing = false;         // the dialog is writing its controls
    void Build(CCorVel* full, CCorVel* sub);
};
