// Printing of the image windows: the print dialog with the brightness, the page-setup dialog that sets
// the print scale from a percentage or from the printed width or height, the printer-setup dialog and
// the preview view with its settings button.
#pragma once

#include "PrintDialogs.h"
#include "PrintPreview.h"

class CVelimgView;

// Print commands of the image windows beside the framework's.
constexpr UINT ID_FILE_PRINTER_SETUP = 22993;
constexpr UINT ID_PREVIEW_SETTINGS = 24000;

// The print scale as a percentage: "%d" for whole percents, else "%.2f".
CString FormatPrintScale(int scale);
// The scale typed as a percentage: floor(number x 100 + 0.5).
int ParsePrintScale(const CString& text);
// The scale the page-setup dialog accepts: 1 % up to, but not including, 10000 %.
constexpr int kMinPrintScale = 100;
constexpr int kMaxPrintScale = 999999;

class CVelimgPrintDialog : public CPrintDialog {
    DECLARE_DYNAMIC(CVelimgPrintDialog)
public:
    enum { IDD = 1007 };
    explicit CVelimgPrintDialog(BOOL printSetupOnly = FALSE,
                                DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                              PD_NOSELECTION,
                                CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nPrintScale = 10000;
    int m_nPrintBright = 0;

protected:
    DECLARE_MESSAGE_MAP()
};

class CVelimgPageSetupDialog : public CPageSetupDialog {
    DECLARE_DYNAMIC(CVelimgPageSetupDialog)
public:
    enum { IDD = 1008 };
    explicit CVelimgPageSetupDialog(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    UINT OnDrawPage(CDC* dc, UINT message, LPRECT rect) override;

    CVelimgView* m_pView = nullptr;
    int m_nPrintScale = 10000;
    double m_dPrintWidth = 0;   // millimetres
    double m_dPrintHeight = 0;  // millimetres
    int m_nPageWidth = 0;       // printer dots, portrait
    int m_nPageHeight = 0;
    int m_nResolutionX = 0;     // dots per inch
    int m_nResolutionY = 0;
    int m_bLandscape = 0;
    int m_nScaleGuard = 1;      // nonzero while that edit's change is handled (and while the dialog fills)
    int m_nWidthGuard = 1;
    int m_nHeightGuard = 1;

    afx_msg void OnChangeScale();
    afx_msg void OnChangeWidth();
    afx_msg void OnChangeHeight();
    afx_msg void OnPortraitClicked();
    afx_msg void OnLandscapeClicked();

protected:
    int ImageWidth() const;
    int ImageHeight() const;
    // Both printed sizes from the scale.
    void ComputeSizes();
    void ShowScale();
    void ShowWidth();
    void ShowHeight();
    void ShowPrinterTexts();
    DECLARE_MESSAGE_MAP()
};

// The printer-setup form on the application's printer.
class CDlgPrinter : public CPrintDialog {
    DECLARE_DYNAMIC(CDlgPrinter)
public:
    explicit CDlgPrinter(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
};

// Command 22993: the printer-setup dialog; OK makes its printer the application's.
void RunPrinterSetup();

class CVelimgPreviewView : public CPreviewView {
    DECLARE_DYNCREATE(CVelimgPreviewView)
public:
    int m_nSettingsRequest = 0;
    // The settings button: the preview closes, the page setup opens, and the preview opens again.
    afx_msg void OnSettings();
    afx_msg void OnClose();

protected:
    DECLARE_MESSAGE_MAP()
};
