/*
 * Prints an image window's picture centred on one page, previews it, and runs the dialogs that set
 * its scale, brightness and printer. The view keeps scale and brightness between commands: it
 * copies them into a dialog and takes them back only once the dialog or the print preparation has
 * succeeded. Scale is held in hundredths of a percent, so 10000 prints one image pixel on one
 * printer dot, and every size is worked out as pixels x scale / 10000. Real printing builds a
 * fresh 24-bit bitmap from the samples with the brightness applied, while the preview and the page
 * sample stretch the view's display bitmap.
 */
#include "VelimgPrint.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "App.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "DiskRecords.h"
#include "Document.h"
#include "DrawingTools.h"
#include "Gallery.h"
#include "GdiObject.h"
#include "ImageWindowGallery.h"
#include "MemoryDIB.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Resources.h"
#include "VelImage.h"
#include "VelimgView.h"
#include "ui_1001_PreviewBar.h"
#include "ui_1007_VelimgPrint.h"
#include "ui_1008_VelimgPageSetup.h"
#include "FwNumbers.h"

AFX_DIALOG_TEMPLATE(1001, Dlg1001)
AFX_DIALOG_TEMPLATE(1007, Dlg1007)
AFX_DIALOG_TEMPLATE(1008, Dlg1008)

namespace {

constexpr UINT IDD_PREVIEW_BAR = 1001;
constexpr UINT IDS_PAGE_SETUP = 1315;
constexpr UINT IDS_PAGE_SIZE = 1356;     // "横 %.1f × 縦 %.1f mm"
constexpr UINT IDS_SCALE_BELOW_ONE = 1357;
constexpr UINT IDS_SCALE_RANGE = 1361;
constexpr UINT IDS_RESOLUTION = 1363;    // "横 %d × 縦 %d DPI"
constexpr UINT IDS_BRIGHT_RANGE = 1365;

constexpr int kBrightEdit = 11501;
constexpr int kCopies = 1154;
constexpr int kPrinterBox = 1139;
constexpr int kProperties = 1025;
constexpr int kAllPages = 1056;
constexpr int kCollate = 1041;
constexpr int kHeightEdit = 10902;
constexpr int kWidthEdit = 10905;
constexpr int kScaleEdit = 10906;
constexpr int kPageText = 10903;
constexpr int kResolutionText = 10901;
// The same number as kAllPages. The two belong to different dialog templates, so they do not
// collide.
constexpr int kPortrait = 1056;
constexpr int kLandscape = 1057;

constexpr const char* kPrintSection = "Print";
constexpr const char* kBrightValue = "LowLevelAdjust";
// Brightness counts in 256ths of the level range, so the largest value lowers a plane's minimum by
// 70 / 256, about 27 % of its range. The two-character limit on the edit field relies on this
// staying below 100.
constexpr int kMaxBright = 70;

// Printer dots to millimetres: 600 dots at 300 dpi give 50.8. An unknown resolution gives 0, which
// the width and height handlers take as a sign that no scale can be worked out.
double Mm(double dots, int dpi) { return dpi > 0 ? dots / dpi * 25.4 : 0.0; }

// A double that may be far out of range, truncated toward zero into an int.
int TruncateToInt(double value)
{
    // Converting a double outside the int range is undefined in C++, so the value is clamped
    // before the cast. Infinity and NaN become 0, which the scale checks refuse.
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

double Number(const CString& text) { return FwAtof(text.GetString()); }

CString Load(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

}  // namespace

// Whole percents lose their decimals: 10000 gives "100", while 1250 gives "12.50". Two decimals
// hold the full precision of the scale, so ParsePrintScale gets the same number back.
CString FormatPrintScale(int scale)
{
    CString text;
    if (scale % 100 == 0) text.Format("%d", scale / 100);
    else text.Format("%.2f", scale * 0.01);
    return text;
}

// Rounds to the nearest hundredth of a percent: "12.346" becomes 1234.6, then 1235. No range is
// checked here; the page setup does that on OK, so that half-typed values can pass through while
// editing.
int ParsePrintScale(const CString& text) { return TruncateToInt(std::floor(Number(text) * 100 + 0.5)); }

// ---- the view's printing

BOOL CVelimgView::OnPreparePrinting(CPrintInfo* info)
{
    // The info object's own print dialog is replaced by one with the brightness field. The old one
    // has to be deleted first, since the pointer is about to be overwritten.
    delete info->m_pPD;
    info->m_pPD = nullptr;
    // The current brightness is also passed as the default, so it stays in force when the registry
    // holds no value.
    CRegistry::Read(kPrintSection, kBrightValue, m_nPrintBright, &m_nPrintBright);
    auto* dialog = new CVelimgPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_NOSELECTION |
                                                     PD_HIDEPRINTTOFILE);
    info->m_pPD = dialog;
    dialog->m_nPrintScale = m_nPrintScale;
    dialog->m_nPrintBright = m_nPrintBright;
    // First and last page are both 1, as the picture is always printed on a single page.
    info->SetMinPage(1);
    info->SetMaxPage(1);
    dialog->m_pd.Flags |= PD_DISABLEPRINTTOFILE;
    // On failure or cancel the view and the registry keep their former values.
    if (!DoPreparePrinting(info)) return FALSE;
    m_nPrintScale = dialog->m_nPrintScale;
    m_nPrintBright = dialog->m_nPrintBright;
    CRegistry::Write(kPrintSection, kBrightValue, m_nPrintBright);
    return TRUE;
}

void CVelimgView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CVelimgView::OnEndPrinting(CDC*, CPrintInfo*) {}

// Draws the page for the printer and for the preview. At scale 5000 an image 2000 pixels wide
// covers 1000 dots, and on a page of 4800 dots it starts at 1900.
void CVelimgView::OnPrint(CDC* dc, CPrintInfo* info)
{
    if (m_nPrintScale < 1) {
        AfxMessageBox(IDS_SCALE_BELOW_ONE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const int pageWidth = dc->GetDeviceCaps(HORZRES), pageHeight = dc->GetDeviceCaps(VERTRES);
    const CRect& image = m_Geometry.GetImageRect();
    int sw = MulDiv(image.Width(), m_nPrintScale, 10000), sh = MulDiv(image.Height(), m_nPrintScale, 10000);
    dc->SetStretchBltMode(HALFTONE);
    if (!info || !info->m_bPreview) {
        CRect dest(0, 0, sw, sh);
        // For a picture larger than the page the offset turns negative, so the overhang is shared
        // equally between opposite edges.
        dest.OffsetRect((pageWidth - sw) / 2, (pageHeight - sh) / 2);
        PrintImage(dc, dest);
        return;
    }
    // The preview shows the display bitmap; a picture larger than the page both ways shows its centre.
    CRect source = image;
    // Cutting is done only when the picture reaches the page size in both directions. With a page
    // of 1000 x 1000 dots, scale 20000 and an image of 800 x 800, w is 501, the source starts at
    // 149 and is drawn 1002 dots wide. The extra pixel keeps rounding from leaving a gap at the
    // page edge.
    if (!(pageWidth > sw || pageHeight > sh)) {
        const int w = std::min(MulDiv(pageWidth, 10000, m_nPrintScale) + 1, image.Width());
        const int h = std::min(MulDiv(pageHeight, 10000, m_nPrintScale) + 1, image.Height());
        source = CRect(CPoint((image.Width() - w) / 2, (image.Height() - h) / 2), CSize(w, h));
        sw = MulDiv(w, m_nPrintScale, 10000);
        sh = MulDiv(h, m_nPrintScale, 10000);
    }
    CRect dest(0, 0, sw, sh);
    dest.OffsetRect((pageWidth - sw) / 2, (pageHeight - sh) / 2);
    CMemoryDIB& whole = GetDisplayBitmap();
    if (whole.GetWidth() > 0 && whole.GetDC())
        dc->StretchBlt(dest.left, dest.top, dest.Width(), dest.Height(), whole.GetDC(), source.left, source.top,
                       source.Width(), source.Height(), SRCCOPY);
}

// Builds the whole picture as a 24-bit bitmap in memory and stretches it into dest. Returns FALSE
// without drawing when there is no image, it is empty, or the memory cannot be had; only the last
// shows a message.
BOOL CVelimgView::PrintImage(CDC* dc, const CRect& dest)
{
    const CVelImage* image = GetImage();
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) return FALSE;
    const int width = image->GetWidth(), height = image->GetHeight();
    // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes
    // 16. The size_t arithmetic keeps large widths from overflowing an int.
    const size_t rowBytes = (3 * static_cast<size_t>(width) + 3) & ~size_t(3);
    std::vector<BYTE> packed;
    try {
        // Header and pixels share one block. A 24-bit bitmap has no colour table, so the pixels
        // follow the header directly. The zero fill also clears the row padding and the header
        // fields not set below.
        packed.assign(sizeof(BITMAPINFOHEADER) + rowBytes * height, 0);
    } catch (const std::bad_alloc&) {
        AfxMessageBox(IDS_IMAGEWIN_NO_MEMORY, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(packed.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<std::uint32_t>(rowBytes * height);
    BYTE* bits = packed.data() + sizeof(BITMAPINFOHEADER);

    // Each plane's minimum lowered by brightness / 256 of its range while the bytes are made; the image's
    // own levels stay as they are.
    const bool colour = image->IsColor();
    const int planes = colour ? 3 : 1;
    double lo[3] = {}, hi[3] = {};
    // With levels 0 to 1000 and brightness 64 the minimum drops to -250, so a sample of 0 becomes
    // 250 / 1250 x 255 = 51 instead of 0, while 1000 stays 255. Dark parts are lifted most and the
    // bright end keeps its place.
    for (int p = 0; p < planes; ++p) {
        const double range = image->GetLevelMax(p) - image->GetLevelMin(p);
        lo[p] = image->GetLevelMin(p) - range * m_nPrintBright / 256.0;
        hi[p] = image->GetLevelMax(p);
    }
    // The two limit tests come before the division. When both levels are equal, an ordinary sample
    // meets one of them and the zero range is never divided by.
    auto toByte = [&](float v, int p) -> BYTE {
        if (v <= lo[p]) return 0;
        if (v >= hi[p]) return 255;
        return static_cast<BYTE>((v - lo[p]) / (hi[p] - lo[p]) * 255.0);
    };
    for (int y = 0; y < height; ++y) {
        // The last image row is the first row of the bottom-up bitmap.
        BYTE* out = bits + rowBytes * static_cast<size_t>(height - 1 - y);
        if (colour) {
            const float* r = image->GetRowAdr(y, 0);
            const float* g = image->GetRowAdr(y, 1);
            const float* b = image->GetRowAdr(y, 2);
            // The bitmap stores blue, green, red, the reverse of the image's plane order.
            for (int x = 0; x < width; ++x) {
                out[3 * x] = toByte(b[x], 2);
                out[3 * x + 1] = toByte(g[x], 1);
                out[3 * x + 2] = toByte(r[x], 0);
            }
        } else {
            const float* row = image->GetRowAdr(y, 0);
            for (int x = 0; x < width; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = toByte(row[x], 0);
        }
    }
    dc->StretchDIBits(dest.left, dest.top, dest.Width(), dest.Height(), 0, 0, width, height, bits,
                      reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
    return TRUE;
}

void CVelimgView::OnFilePrintPreview()
{
    if (!DoPrintPreview(IDD_PREVIEW_BAR, this, RUNTIME_CLASS(CVelimgPreviewView)))
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
}

// Gathers the printer's page data, runs the page setup and takes over scale and printer on OK.
// Without a printer the page and resolution fields stay 0, and the dialog then shows dashes but
// still accepts a scale.
void CVelimgView::OnFilePageSetup()
{
    CVelimgPageSetupDialog dialog;
    dialog.m_pView = this;
    dialog.m_nPrintScale = m_nPrintScale;
    CWinApp* app = AfxGetApp();
    CDC dc;
    if (app && app->CreatePrinterDC(dc)) {
        dialog.m_nPageWidth = dc.GetDeviceCaps(HORZRES);
        dialog.m_nPageHeight = dc.GetDeviceCaps(VERTRES);
        dialog.m_nResolutionX = dc.GetDeviceCaps(LOGPIXELSX);
        dialog.m_nResolutionY = dc.GetDeviceCaps(LOGPIXELSY);
        app->GetPrinterDeviceDefaults(&dialog.m_settings);
        dialog.m_bLandscape = dialog.m_settings.orientation != DMORIENT_PORTRAIT;
        // The device reports the page as it is turned now, while the dialog holds it upright and
        // turns it itself. A landscape page of 6600 x 4800 dots is therefore stored as 4800 x
        // 6600.
        if (dialog.m_bLandscape) std::swap(dialog.m_nPageWidth, dialog.m_nPageHeight);
        dc.DeleteDC();
    }
    if (dialog.DoModal() != IDOK) return;
    m_nPrintScale = dialog.m_nPrintScale;
    if (app) app->SelectPrinter(dialog.m_settings, TRUE);
}

// ---- print dialog

IMPLEMENT_DYNAMIC(CVelimgPrintDialog, CPrintDialog)

BEGIN_MESSAGE_MAP(CVelimgPrintDialog, CPrintDialog)
END_MESSAGE_MAP()

CVelimgPrintDialog::CVelimgPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent)
    : CPrintDialog(printSetupOnly, flags, parent)
{
    m_pd.Flags |= PD_ENABLEPRINTTEMPLATE | PD_SHOWHELP | PD_DISABLEPRINTTOFILE;
    m_pd.nPrintTemplate = IDD;
}

BOOL CVelimgPrintDialog::OnInitDialog()
{
    CPrintDialog::OnInitDialog();
    // These controls are greyed out because this dialog offers neither a choice of printer nor of
    // pages; a control absent from the template is skipped.
    for (int id : {kPrinterBox, kProperties, kAllPages, kCollate})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(kBrightEdit))) edit->LimitText(2);
    CString text;
    text.Format("%d", m_nPrintBright);
    SetDlgItemText(kBrightEdit, text);
    return TRUE;
}

// Takes the brightness only when the whole text is a number from 0 to 70; an empty field or "12a"
// is refused. Returning without the base call keeps the dialog open with its former value.
void CVelimgPrintDialog::OnOK()
{
    CString text;
    GetDlgItemText(kBrightEdit, text);
    char* end = nullptr;
    const long value = std::strtol(text.GetString(), &end, 10);
    const bool number = end != text.GetString() && *end == '\0';
    if (!number || value < 0 || value > kMaxBright) {
        AfxMessageBox(IDS_BRIGHT_RANGE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_nPrintBright = static_cast<int>(value);
    CPrintDialog::OnOK();
}

// ---- page-setup dialog

IMPLEMENT_DYNAMIC(CVelimgPageSetupDialog, CPageSetupDialog)

BEGIN_MESSAGE_MAP(CVelimgPageSetupDialog, CPageSetupDialog)
    ON_EN_CHANGE(kScaleEdit, OnChangeScale)
    ON_EN_CHANGE(kWidthEdit, OnChangeWidth)
    ON_EN_CHANGE(kHeightEdit, OnChangeHeight)
    ON_BN_CLICKED(kPortrait, OnPortraitClicked)
    ON_BN_CLICKED(kLandscape, OnLandscapeClicked)
END_MESSAGE_MAP()

CVelimgPageSetupDialog::CVelimgPageSetupDialog(CWnd* parent)
    : CPageSetupDialog(PSD_ENABLEPAGESETUPTEMPLATE | PSD_SHOWHELP | PSD_DISABLEPAPER | PSD_DISABLEPRINTER |
                           PSD_DISABLEMARGINS | PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS | PSD_ENABLEPAGEPAINTHOOK,
                       parent)
{
    m_psd.nTemplate = IDD;
    // The margins are zeroed so that the sample's text rectangle, where OnDrawPage puts the
    // picture, is not narrowed by them.
    m_psd.rtMargin = CRect(0, 0, 0, 0);
}

int CVelimgPageSetupDialog::ImageWidth() const { return m_pView ? m_pView->GetGeometry().GetImageRect().Width() : 0; }
int CVelimgPageSetupDialog::ImageHeight() const { return m_pView ? m_pView->GetGeometry().GetImageRect().Height() : 0; }

// Rounds to whole printer dots before converting, so the sizes shown are those OnPrint will
// produce. 1200 pixels at scale 5000 and 300 dpi are 600 dots, or 50.8 mm.
void CVelimgPageSetupDialog::ComputeSizes()
{
    m_dPrintWidth = Mm(MulDiv(ImageWidth(), m_nPrintScale, 10000), m_nResolutionX);
    m_dPrintHeight = Mm(MulDiv(ImageHeight(), m_nPrintScale, 10000), m_nResolutionY);
}

void CVelimgPageSetupDialog::ShowScale() { SetDlgItemText(kScaleEdit, FormatPrintScale(m_nPrintScale)); }

void CVelimgPageSetupDialog::ShowWidth()
{
    CString text;
    text.Format("%.1f", m_dPrintWidth);
    SetDlgItemText(kWidthEdit, text);
}

void CVelimgPageSetupDialog::ShowHeight()
{
    CString text;
    text.Format("%.1f", m_dPrintHeight);
    SetDlgItemText(kHeightEdit, text);
}

// Reads the orientation from the radio buttons and not from m_bLandscape, so the buttons must be
// set before this is called.
void CVelimgPageSetupDialog::ShowPrinterTexts()
{
    if (m_nResolutionX <= 0 || m_nResolutionY <= 0) {
        // No printer answered: nothing is known of the page.
        SetDlgItemText(kPageText, "-");
        SetDlgItemText(kResolutionText, "-");
        return;
    }
    const bool landscape = IsDlgButtonChecked(kLandscape) != 0;
    const int across = landscape ? m_nPageHeight : m_nPageWidth;
    const int down = landscape ? m_nPageWidth : m_nPageHeight;
    CString text;
    text.Format(Load(IDS_PAGE_SIZE), Mm(across, m_nResolutionX), Mm(down, m_nResolutionY));
    SetDlgItemText(kPageText, text);
    text.Format(Load(IDS_RESOLUTION), m_nResolutionX, m_nResolutionY);
    SetDlgItemText(kResolutionText, text);
}

BOOL CVelimgPageSetupDialog::OnInitDialog()
{
    // Filling the edits below raises their change notifications. With the guards up these are
    // ignored; otherwise the rounded text of one field would be read back and alter the scale.
    m_nScaleGuard = m_nWidthGuard = m_nHeightGuard = 1;
    CPageSetupDialog::OnInitDialog();
    SetWindowText(Load(IDS_PAGE_SETUP));
    CheckRadioButton(kPortrait, kLandscape, m_bLandscape ? kLandscape : kPortrait);
    for (int id : {kScaleEdit, kWidthEdit, kHeightEdit})
        if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(id))) edit->LimitText(5);
    ComputeSizes();
    ShowScale();
    ShowWidth();
    ShowHeight();
    ShowPrinterTexts();
    m_nScaleGuard = m_nWidthGuard = m_nHeightGuard = 0;
    return TRUE;
}

// Typing in one field rewrites the other two. All three guards are raised so that those writes do
// not call the handlers in turn, and the field being typed in is left alone, since rewriting it
// would disturb the entry.
void CVelimgPageSetupDialog::OnChangeScale()
{
    if (m_nScaleGuard) return;
    m_nScaleGuard = m_nWidthGuard = m_nHeightGuard = 1;
    CString text;
    GetDlgItemText(kScaleEdit, text);
    m_nPrintScale = ParsePrintScale(text);
    ComputeSizes();
    RedrawPageSample();
    ShowWidth();
    ShowHeight();
    m_nScaleGuard = m_nWidthGuard = m_nHeightGuard = 0;
}

// Works the scale out from the typed width. An image of 1200 pixels at 300 dpi is 101.6 mm at full
// size, so 50.8 gives 5000, and a height of 900 pixels then shows 38.1 mm. The typed width itself
// is kept unrounded.
void CVelimgPageSetupDialog::OnChangeWidth()
{
    if (m_nWidthGuard) return;
    m_nScaleGuard = m_nWidthGuard = m_nHeightGuard = 1;
    CString text;
    GetDlgItemText(kWidthEdit, text);
    m_dPrintWidth = Number(text);
    const double full = Mm(ImageWidth(), m_nResolutionX);
    // A full size of 0 means no image or no known resolution. The scale and the other fields then
    // stay unchanged, and the guards are still lowered below.
    if (full > 0) {
        m_nPrintScale = TruncateToInt(m_dPrintWidth / full * 10000);
        m_dPrintHeight = Mm(MulDiv(ImageHeight(), m_nPrintScale, 10000), m_nResolutionY);
        ShowScale();
        ShowHeight();
        RedrawPageSample();
    }
    m_nScaleGuard = m_nWidthGuard = m_nHeightGuard = 0;
}

// The counterpart of OnChangeWidth, with the vertical resolution for the typed height and the
// horizontal one for the width that follows from it.
void CVelimgPageSetupDialog::OnChangeHeight()
{
    if (m_nHeightGuard) return;
    m_nScaleGuard = m_nWidthGuard = m_nHeightGuard = 1;
    CString text;
    GetDlgItemText(kHeightEdit, text);
    m_dPrintHeight = Number(text);
    const double full = Mm(ImageHeight(), m_nResolutionY);
    if (full > 0) {
        m_nPrintScale = TruncateToInt(m_dPrintHeight / full * 10000);
        m_dPrintWidth = Mm(MulDiv(ImageWidth(), m_nPrintScale, 10000), m_nResolutionX);
        ShowScale();
        ShowWidth();
        RedrawPageSample();
    }
    m_nScaleGuard = m_nWidthGuard = m_nHeightGuard = 0;
}

// The button is set first because ShowPrinterTexts reads it; the base class's handler for the
// orientation comes last.
void CVelimgPageSetupDialog::OnPortraitClicked()
{
    CheckRadioButton(kPortrait, kLandscape, kPortrait);
    ShowPrinterTexts();
    OnPortrait();
}

void CVelimgPageSetupDialog::OnLandscapeClicked()
{
    CheckRadioButton(kPortrait, kLandscape, kLandscape);
    ShowPrinterTexts();
    OnLandscape();
}

// Draws the picture into the page sample in place of the dialog's dummy text. Other drawing
// messages go to the base class. Returning 1 tells the dialog that this part is done, even when
// the scale is below 1 and nothing is drawn.
UINT CVelimgPageSetupDialog::OnDrawPage(CDC* dc, UINT message, LPRECT rect)
{
    if (message != WM_PSD_GREEKTEXTRECT) return CPageSetupDialog::OnDrawPage(dc, message, rect);
    if (m_nPrintScale < 1 || !dc || !rect) return 1;
    const int sw = MulDiv(ImageWidth(), m_nPrintScale, 10000), sh = MulDiv(ImageHeight(), m_nPrintScale, 10000);
    const bool landscape = IsLandscapeSelected() != 0;
    const int pw = landscape ? m_nPageHeight : m_nPageWidth, ph = landscape ? m_nPageWidth : m_nPageHeight;
    const CRect area(*rect);
    // The picture takes the same share of the sample as of the page: 1200 of 4800 dots across a
    // sample 120 wide make 30, starting 45 from the left. An unknown page size is marked by -1.
    const int dw = pw > 0 ? MulDiv(area.Width(), sw, pw) : -1, dh = ph > 0 ? MulDiv(area.Height(), sh, ph) : -1;
    CRect dest(CPoint(area.left + (area.Width() - dw) / 2, area.top + (area.Height() - dh) / 2), CSize(dw, dh));
    const CMemoryDIB* picture = m_pView ? &m_pView->GetDisplayBitmap() : nullptr;
    dc->SetStretchBltMode(HALFTONE);
    bool drawn = false;
    if (picture && dw >= 0 && dh >= 0 && picture->GetWidth() > 0) {
        auto* source = const_cast<CMemoryDIB*>(picture)->GetDC();
        drawn = source && dc->StretchBlt(dest.left, dest.top, dest.Width(), dest.Height(), source, 0, 0,
                                         picture->GetWidth(), picture->GetHeight(), SRCCOPY);
    }
    // Without a display bitmap, or when stretching fails, a crossed box shows the place of the
    // picture. It fills the whole area when the page size is unknown.
    if (!drawn) {
        if (dw < 0 || dh < 0) dest = area;
        CGdiObject* brush = dc->SelectStockObject(HOLLOW_BRUSH);
        CGdiObject* pen = dc->SelectStockObject(BLACK_PEN);
        dc->Rectangle(&dest);
        dc->MoveTo(dest.left, dest.top);
        dc->LineTo(dest.right, dest.bottom);
        dc->MoveTo(dest.right, dest.top);
        dc->LineTo(dest.left, dest.bottom);
        // The former pen and brush go back into the device context, which belongs to the caller.
        dc->SelectObject(pen);
        dc->SelectObject(brush);
    }
    return 1;
}

// Reads the scale from its field again, so the text on screen decides, including a value put there
// by the width or height handler. A refused value leaves the dialog open.
void CVelimgPageSetupDialog::OnOK()
{
    CString text;
    GetDlgItemText(kScaleEdit, text);
    const int scale = ParsePrintScale(text);
    // The message's range: 1 % up to, but not including, 10000 %.
    if (scale < kMinPrintScale || scale > kMaxPrintScale) {
        AfxMessageBox(IDS_SCALE_RANGE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_nPrintScale = scale;
    CPageSetupDialog::OnOK();
}

// ---- printer setup

IMPLEMENT_DYNAMIC(CDlgPrinter, CPrintDialog)

CDlgPrinter::CDlgPrinter(CWnd* parent)
    : CPrintDialog(TRUE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE, parent)
{
}

BOOL CDlgPrinter::OnInitDialog() { return CPrintDialog::OnInitDialog(); }

// The device context only tests whether a printer can be reached; its settings then fill the
// dialog. Without one the dialog still opens with its own defaults.
void RunPrinterSetup()
{
    CDlgPrinter dialog;
    CWinApp* app = AfxGetApp();
    CDC dc;
    if (app && app->CreatePrinterDC(dc)) {
        app->GetPrinterDeviceDefaults(&dialog.m_settings);
        dc.DeleteDC();
    }
    if (dialog.DoModal() == IDOK && app) app->SelectPrinter(dialog.m_settings, TRUE);
}

// ---- preview

IMPLEMENT_DYNCREATE(CVelimgPreviewView, CPreviewView)

BEGIN_MESSAGE_MAP(CVelimgPreviewView, CPreviewView)
    ON_COMMAND(ID_PREVIEW_SETTINGS, OnSettings)
    ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnClose)
END_MESSAGE_MAP()

void CVelimgPreviewView::OnSettings()
{
    // Set before OnClose, which uses it to tell this button from a plain close.
    m_nSettingsRequest = 1;
    OnClose();
}

void CVelimgPreviewView::OnClose()
{
    // The request and the print view are fetched first, as closing the preview may destroy this
    // object. After OnPreviewClose only local variables are used.
    const int request = m_nSettingsRequest;
    m_nSettingsRequest = 0;
    CView* printView = GetPrintView();
    OnPreviewClose();
    if (!request) return;
    // The page setup of the active image window, then the preview again, whatever was answered.
    CWnd* target = AfxGetMainWnd();
    if (!target && printView && printView->GetSafeHwnd()) target = printView;
    if (!target) return;
    // SendMessage returns once the page setup has been answered, so the new scale is in place for
    // the preview. The preview command is posted instead, and starts only after this handler has
    // returned.
    target->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_PRINT_SETUP, 0), 0);
    target->PostMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_PRINT_PREVIEW, 0), 0);
}

// ---- the window gallery

AFX_GALLERY_DIALOG("imagewin", CVelimgPrintDialog)

AFX_GALLERY_WINDOW("imagewin", AFX_IDD_PRINTSETUP, CDlgPrinter, AFX_GALLERY_ONE_LOOK, []() {
    // The dialog is modal and gone when DoModal returns, so the gallery gets an empty pointer and
    // has no window to keep.
    CDlgPrinter dialog;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

AFX_GALLERY_WINDOW("imagewin", CVelimgPageSetupDialog::IDD, CVelimgPageSetupDialog, AFX_GALLERY_ONE_LOOK, []() {
    CView* view = nullptr;
    std::unique_ptr<CFrameWnd> main = OpenGalleryImageWindow(&view, FALSE);
    // The page setup is run through the view, so that it has a picture and a scale to show. The
    // frame is needed only for that time and is destroyed afterwards.
    if (auto* image = dynamic_cast<CVelimgView*>(view)) image->OnFilePageSetup();
    if (main) main->DestroyWindow();
    return std::unique_ptr<CWnd>();
})

AFX_GALLERY_WINDOW("imagewin", IDD_PREVIEW_BAR, CVelimgPreviewView, AFX_GALLERY_ONE_LOOK, []() {
    // The application's main window is remembered here and put back once the preview is open.
    // Ownership of the frame passes to the gallery, because the preview lives inside it.
    CWnd* previousMain = AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr;
    CView* view = nullptr;
    std::unique_ptr<CFrameWnd> main = OpenGalleryImageWindow(&view, TRUE);
    if (view) view->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_PRINT_PREVIEW, 0), 0);
    if (AfxGetApp()) AfxGetApp()->m_pMainWnd = previousMain;
    return std::unique_ptr<CWnd>(main.release());
})
