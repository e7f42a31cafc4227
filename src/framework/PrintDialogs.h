// The print, printer-setup and page-setup dialogs: the program's own dialogs on the printer settings of
// Print.h, each built from a template (the framework's, or the program's own when its flags say so).
//
// CPrintDialog: the print form (template 1538) or the printer-setup form (1539). Controls it fills when the
// template has them: the printer box 1139 (every printer of AfxGetPrinterNames), the printer's statics
// (1095 status, 1094 kind, 1097 where, 1096 comment), the copies edit 1154, the range buttons 1056 (all),
// 1057 (selection), 1058 (pages) with the page edits 1152 and 1153, print to file 1040, collate 1041, the
// orientation buttons 1056/1057 of the setup form and its paper box 1137; the properties button 1025 opens
// the system's printer dialog on the chosen printer. OK takes the controls back into m_pd and m_settings.
//
// CPageSetupDialog: template 1546 (or the program's). It paints the page sample into the frame 1080: the
// paper in its orientation, the margins, and the text area, which it hands to OnDrawPage with
// WM_PSD_GREEKTEXTRECT (the base draws grey lines of text). Paper box 1137, orientation buttons 1056
// (portrait) and 1057 (landscape), margin edits 1155 left, 1156 top, 1157 right, 1158 bottom, the printer
// button 1026 (the printer-setup dialog).
#pragma once

#include "Dialog.h"
#include "Print.h"

class CDC;
class QPainter;
class QRect;

// flags of the print dialogs
constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_SHOWHELP = 0x00000800;
constexpr DWORD PD_ENABLEPRINTTEMPLATE = 0x00004000;
constexpr DWORD PD_ENABLESETUPTEMPLATE = 0x00008000;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;

// flags of the page-setup dialog
constexpr DWORD PSD_MARGINS = 0x00000002;
constexpr DWORD PSD_INTHOUSANDTHSOFINCHES = 0x00000004;
constexpr DWORD PSD_INHUNDREDTHSOFMILLIMETERS = 0x00000008;
constexpr DWORD PSD_DISABLEMARGINS = 0x00000010;
constexpr DWORD PSD_DISABLEPRINTER = 0x00000020;
constexpr DWORD PSD_DISABLEORIENTATION = 0x00000100;
constexpr DWORD PSD_DISABLEPAPER = 0x00000200;
constexpr DWORD PSD_SHOWHELP = 0x00000800;
constexpr DWORD PSD_ENABLEPAGESETUPTEMPLATE = 0x00008000;
constexpr DWORD PSD_ENABLEPAGEPAINTHOOK = 0x00040000;

// what the page sample asks OnDrawPage to draw
constexpr UINT WM_PSD_FULLPAGERECT = 0x0400 + 1;
constexpr UINT WM_PSD_MINMARGINRECT = 0x0400 + 2;
constexpr UINT WM_PSD_MARGINRECT = 0x0400 + 3;
constexpr UINT WM_PSD_GREEKTEXTRECT = 0x0400 + 4;

// templates of the framework's own forms
constexpr UINT AFX_IDD_PRINT = 1538;
constexpr UINT AFX_IDD_PRINTSETUP = 1539;
constexpr UINT AFX_IDD_PAGESETUP = 1546;

struct AFX_PRINTDLG {
    DWORD Flags = 0;
    WORD nFromPage = 1;
    WORD nToPage = 1;
    WORD nMinPage = 1;
    WORD nMaxPage = 0xFFFF;
    WORD nCopies = 1;
    UINT nPrintTemplate = 0;  // the program's print form when PD_ENABLEPRINTTEMPLATE is set
    UINT nSetupTemplate = 0;  // the program's setup form when PD_ENABLESETUPTEMPLATE is set
};

class CPrintDialog : public CDialog {
    DECLARE_DYNAMIC(CPrintDialog)
public:
    explicit CPrintDialog(BOOL printSetupOnly,
                          DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                        PD_NOSELECTION,
                          CWnd* parent = nullptr);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // The application's printer into m_settings; FALSE when there is none.
    BOOL GetDefaults();
    int GetCopies() const { return m_pd.nCopies; }
    CString GetDeviceName() const { return AfxResolvePrinterName(m_settings.printerName); }
    BOOL PrintAll() const { return !(m_pd.Flags & (PD_SELECTION | PD_PAGENUMS)); }
    BOOL PrintCollate() const { return (m_pd.Flags & PD_COLLATE) != 0; }
    BOOL PrintToFile() const { return (m_pd.Flags & PD_PRINTTOFILE) != 0; }
    int GetFromPage() const { return m_pd.nFromPage; }
    int GetToPage() const { return m_pd.nToPage; }

    AFX_PRINTDLG m_pd;
    AfxPrinterSettings m_settings;  // the printer: its name (device names) and its mode

    afx_msg void OnPrinterChange();
    afx_msg void OnProperties();

protected:
    // Fills the printer statics for the printer in m_settings.
    void ShowPrinterInfo();

    DECLARE_MESSAGE_MAP()
};

struct AFX_PAGESETUPDLG {
    DWORD Flags = 0;
    CRect rtMargin;      // left, top, right, bottom in hundredths of millimetres (PSD_MARGINS)
    CSize ptPaperSize;   // in hundredths of millimetres, portrait, set when the dialog ends with OK
    UINT nTemplate = 0;  // the program's form when PSD_ENABLEPAGESETUPTEMPLATE is set
};

class CPageSetupDialog : public CDialog {
    DECLARE_DYNAMIC(CPageSetupDialog)
public:
    explicit CPageSetupDialog(DWORD flags = PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS, CWnd* parent = nullptr);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // Draws one part of the page sample: rect in sample coordinates. The base draws grey lines of text
    // for WM_PSD_GREEKTEXTRECT and nothing else; a nonzero result means the part was drawn.
    virtual UINT OnDrawPage(CDC* dc, UINT message, LPRECT rect);
    // Repaints the page sample.
    void RedrawPageSample();
    // The orientation the dialog shows now.
    BOOL IsLandscapeSelected() const;
    CString GetDeviceName() const { return AfxResolvePrinterName(m_settings.printerName); }
    CSize GetPaperSize() const { return m_psd.ptPaperSize; }
    void GetMargins(LPRECT margins, LPRECT minMargins) const;

    AFX_PAGESETUPDLG m_psd;
    AfxPrinterSettings m_settings;

    afx_msg void OnPortrait();
    afx_msg void OnLandscape();
    afx_msg void OnPaperChange();
    afx_msg void OnPrinter();

    // Framework internals: paints the sample frame.
    void PaintPageSample(QPainter* painter, const QRect& area);

protected:
    DECLARE_MESSAGE_MAP()
};

// The paper's size in millimetres (portrait) for a DMPAPER_ value.
CSize AfxPaperSizeMm(short paper);
