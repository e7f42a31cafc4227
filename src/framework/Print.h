// Printing: the print job a view runs (OnPreparePrinting, OnBeginPrinting, OnPrint per page,
// OnEndPrinting) on a paged device, and the application's printer settings. The settings are our own
// small record (printer, orientation, paper, copies, resolution); the printer DC answers GetDeviceCaps
// from the device's page (HORZRES/VERTRES the paint rectangle in device pixels, LOGPIXELSX/Y the
// resolution) and its origin is the page's paintable area.
// Printers: the system's printers under their own names, and the PDF printer, which is always there and
// writes a file; the default printer is the system's default one, else the PDF printer.
#pragma once

#include <memory>
#include <vector>

#include "FwString.h"
#include "Geometry.h"
#include "WinTypes.h"

class CDC;
class CPrintDialog;
class CView;
class QPagedPaintDevice;
class QPrinter;

constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;
constexpr short DMPAPER_LETTER = 1;
constexpr short DMPAPER_A3 = 8;
constexpr short DMPAPER_A4 = 9;
constexpr short DMPAPER_A5 = 11;
constexpr short DMPAPER_B4 = 12;
constexpr short DMPAPER_B5 = 13;

struct AfxPrinterSettings {
    CString printerName;           // empty: the default printer; AFX_PDF_PRINTER: a PDF file
    short orientation = DMORIENT_PORTRAIT;
    short paperSize = DMPAPER_A4;
    short copies = 1;
    int resolution = 600;          // dots per inch
    CString outputFile;            // where the job is written (PDF); empty asks when printing
};

// The application's printer settings (CWinApp::GetPrinterDeviceDefaults and SelectPrinter read and set
// them).
AfxPrinterSettings& AfxGetPrinterSettings();

// The application's printer settings with the printer resolved (what GetPrinterDeviceDefaults gives).
AfxPrinterSettings AfxGetPrinterDefaults();

// The name of the printer that writes PDF files.
extern const char AFX_PDF_PRINTER[];
BOOL AfxIsPdfPrinter(LPCSTR name);
// The system's printers, then the PDF printer.
std::vector<CString> AfxGetPrinterNames();
// The printer an empty or vanished name stands for: the system's default, else the PDF printer.
CString AfxResolvePrinterName(LPCSTR name);
// Tests: the system printers the framework sees instead of the real ones (null: the real ones again).
void AfxSetSystemPrintersForTest(const std::vector<CString>* names);
// A short description of a printer for the print dialogs: its kind and where it prints.
CString AfxDescribePrinter(LPCSTR name, CString* where = nullptr);
// A Qt printer set up from the settings (paper, orientation, resolution, copies); the PDF printer writes to
// pdfPath.
std::unique_ptr<QPrinter> AfxCreateQPrinter(const AfxPrinterSettings& settings, LPCSTR pdfPath = nullptr);

// The state of one print job or preview. It owns its print dialog: a print form of CPrintDialog from the
// start, which a view may replace with its own (delete it and put the new one in).
class CPrintInfo {
public:
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;
    void SetMinPage(UINT page) { m_nMinPage = page; }
    void SetMaxPage(UINT page) { m_nMaxPage = page; }
    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }
    UINT GetFromPage() const { return m_nFromPage ? m_nFromPage : m_nMinPage; }
    UINT GetToPage() const { return m_nToPage ? m_nToPage : m_nMaxPage; }

    CPrintDialog* m_pPD = nullptr;  // the print dialog of the job (owned)
    BOOL m_bDirect = FALSE;         // no dialog (ID_FILE_PRINT_DIRECT)
    BOOL m_bPreview = FALSE;
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    CString m_strPageDesc;
    CRect m_rectDraw;               // the page's drawing area in device pixels, set before OnPrint
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0xFFFF;
    UINT m_nFromPage = 0;
    UINT m_nToPage = 0;
};

// A printer DC for asking only (GetDeviceCaps of the page the settings describe), as the application's
// CreatePrinterDC gives it.
BOOL AfxCreatePrinterDC(CDC& dc, const AfxPrinterSettings& settings);

// Runs the view's print job on the device: OnBeginPrinting, then for each page from the first to the last
// (or until m_bContinuePrinting goes FALSE) OnPrepareDC and OnPrint, then OnEndPrinting. FALSE when the
// device cannot be painted on. info has been through OnPreparePrinting.
BOOL AfxRunPrintJob(CView* view, CPrintInfo& info, QPagedPaintDevice* device);
// The same into a PDF file with the printer settings' paper, orientation and resolution.
BOOL AfxPrintToFile(CView* view, CPrintInfo& info, LPCSTR path, const AfxPrinterSettings& settings);
