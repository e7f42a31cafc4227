/*
 * Runs the print, print setup and page setup dialogs, which edit an AfxPrinterSettings copy and
 * hand it back to their caller. Each dialog starts from the application's defaults, picks its
 * template in DoModal, fills its controls in OnInitDialog and reads them back in OnOK. Controls
 * are looked up before use, because a program may supply a template that lacks some of them. The
 * page setup dialog also paints a small page, redrawn whenever paper or orientation changes. The
 * application's stored settings are not written here; that is left to whoever opened the dialog.
 */
#include "PrintDialogs.h"

#include <QEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "App.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "ui_1538_FwPrint.h"
#include "ui_1539_FwPrintSetup.h"
#include "ui_1546_FwPageSetup.h"
#include "Gallery.h"
#include "FwNumbers.h"

AFX_DIALOG_TEMPLATE(AFX_IDD_PRINT, Fw1538)
AFX_DIALOG_TEMPLATE(AFX_IDD_PRINTSETUP, Fw1539)
AFX_DIALOG_TEMPLATE(AFX_IDD_PAGESETUP, Fw1546)

IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)
IMPLEMENT_DYNAMIC(CPageSetupDialog, CDialog)

namespace {

constexpr int kPrinterBox = 1139;
constexpr int kProperties = 1025;
constexpr int kName = 1093;
constexpr int kStatus = 1095;
constexpr int kKind = 1094;
constexpr int kWhere = 1097;
constexpr int kComment = 1096;
constexpr int kCopies = 1154;
constexpr int kAll = 1056;
constexpr int kSelection = 1057;
constexpr int kPages = 1058;
constexpr int kFromPage = 1152;
constexpr int kToPage = 1153;
constexpr int kToFile = 1040;
constexpr int kCollate = 1041;
// The setup forms use the same ids for the orientation buttons as the print form does for All and
// Selection. Code shared by both forms must test PD_PRINTSETUP before it touches 1056 or 1057.
constexpr int kPortrait = 1056;
constexpr int kLandscape = 1057;
constexpr int kPaperBox = 1137;
constexpr int kSample = 1080;
constexpr int kPrinterButton = 1026;
constexpr int kMarginLeft = 1155;
constexpr int kMarginTop = 1156;
constexpr int kMarginRight = 1157;
constexpr int kMarginBottom = 1158;

struct Paper {
    short id;
    const char* name;
    int width, height;  // millimetres, portrait
};
// The paper box lists them in this order. The id travels as item data, so rows can be moved or
// added without touching the code that reads the choice.
constexpr Paper kPapers[] = {
    {DMPAPER_A4, "A4", 210, 297},     {DMPAPER_A3, "A3", 297, 420},     {DMPAPER_A5, "A5", 148, 210},
    {DMPAPER_B4, "B4 (JIS)", 257, 364}, {DMPAPER_B5, "B5 (JIS)", 182, 257}, {DMPAPER_LETTER, "ﾚﾀｰ", 216, 279},
};

// Null both when the control is missing and when it is something other than a combo box.
CComboBox* Combo(CWnd* dialog, int id) { return dynamic_cast<CComboBox*>(dialog->GetDlgItem(id)); }

// When current is not among the names, no row is selected here, and OnPrinterChange then leaves
// the settings alone.
void FillPrinterBox(CWnd* dialog, const CString& current)
{
    CComboBox* box = Combo(dialog, kPrinterBox);
    if (!box) return;
    box->ResetContent();
    for (const CString& name : AfxGetPrinterNames()) {
        const int index = box->AddString(name);
        if (name == current) box->SetCurSel(index);
    }
}

void FillPaperBox(CWnd* dialog, short paper)
{
    CComboBox* box = Combo(dialog, kPaperBox);
    if (!box) return;
    box->ResetContent();
    for (const Paper& p : kPapers) {
        const int index = box->AddString(p.name);
        box->SetItemData(index, static_cast<DWORD_PTR>(p.id));
        if (p.id == paper) box->SetCurSel(index);
    }
}

// The fallback is the caller's present paper, so a form without a paper box, or with nothing
// chosen, changes nothing.
short SelectedPaper(CWnd* dialog, short fallback)
{
    CComboBox* box = Combo(dialog, kPaperBox);
    if (!box || box->GetCurSel() < 0) return fallback;
    return static_cast<short>(box->GetItemData(box->GetCurSel()));
}

// The printer the system's own dialog chose, with its orientation, copies and file, into settings.
bool RunSystemPrinterDialog(CWnd* owner, AfxPrinterSettings& settings)
{
    std::unique_ptr<QPrinter> printer = AfxCreateQPrinter(settings, settings.outputFile);
    QPrintDialog dialog(printer.get(), owner ? owner->GetWidget() : nullptr);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // settings is written only after this point, so a cancelled dialog leaves it as it was. Paper
    // and resolution are not taken back even on acceptance.
    if (dialog.exec() != QDialog::Accepted) return false;
    // Printing to a PDF file counts as choosing the PDF printer, and the file chosen there spares
    // RunPrint its own question.
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        settings.printerName = AFX_PDF_PRINTER;
        settings.outputFile = printer->outputFileName().toUtf8().constData();
    } else {
        settings.printerName = printer->printerName().toUtf8().constData();
    }
    settings.orientation = printer->pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    settings.copies = static_cast<short>(std::max(1, printer->copyCount()));
    return true;
}

}  // namespace

// The size is for the upright page; callers swap the sides for landscape.
CSize AfxPaperSizeMm(short paper)
{
    for (const Paper& p : kPapers)
        if (p.id == paper) return CSize(p.width, p.height);
    return CSize(210, 297);
}

// ---- CPrintDialog

BEGIN_MESSAGE_MAP(CPrintDialog, CDialog)
    ON_CBN_SELCHANGE(kPrinterBox, OnPrinterChange)
    ON_BN_CLICKED(kProperties, OnProperties)
END_MESSAGE_MAP()

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent)
    : CDialog(printSetupOnly ? AFX_IDD_PRINTSETUP : AFX_IDD_PRINT, parent)
{
    // The later methods tell the two forms apart by PD_PRINTSETUP, not by the template, so the
    // flag must agree with printSetupOnly.
    m_pd.Flags = flags | (printSetupOnly ? PD_PRINTSETUP : 0);
    GetDefaults();
}

BOOL CPrintDialog::GetDefaults()
{
    m_settings = AfxGetPrinterDefaults();
    return !m_settings.printerName.IsEmpty();
}

// The template is chosen here and not in the constructor, so a caller can still change m_pd after
// building the dialog. A template of the program's own needs both its enable flag and an id other
// than 0.
INT_PTR CPrintDialog::DoModal()
{
    const bool setup = (m_pd.Flags & PD_PRINTSETUP) != 0;
    if (setup) m_nIDTemplate = (m_pd.Flags & PD_ENABLESETUPTEMPLATE) && m_pd.nSetupTemplate ? m_pd.nSetupTemplate : AFX_IDD_PRINTSETUP;
    else m_nIDTemplate = (m_pd.Flags & PD_ENABLEPRINTTEMPLATE) && m_pd.nPrintTemplate ? m_pd.nPrintTemplate : AFX_IDD_PRINT;
    // The caller may have put in an empty or vanished name; resolved, it can be found in the
    // printer box.
    m_settings.printerName = AfxResolvePrinterName(m_settings.printerName);
    return CDialog::DoModal();
}

BOOL CPrintDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillPrinterBox(this, m_settings.printerName);
    ShowPrinterInfo();
    // PD_USEDEVMODECOPIES decides which of the two copy counts is shown; 0 is shown as 1.
    if (GetDlgItem(kCopies)) SetDlgItemInt(kCopies, std::max<int>(1, (m_pd.Flags & PD_USEDEVMODECOPIES) ? m_settings.copies : m_pd.nCopies));
    // The setup form ends here, before its orientation buttons would be taken for the page range
    // buttons below.
    if (m_pd.Flags & PD_PRINTSETUP) {
        CheckRadioButton(kPortrait, kLandscape, m_settings.orientation == DMORIENT_LANDSCAPE ? kLandscape : kPortrait);
        FillPaperBox(this, m_settings.paperSize);
        return TRUE;
    }
    // The flag for a selection wins over the one for a page range, and All is the choice when
    // neither is set.
    CheckRadioButton(kAll, kPages, (m_pd.Flags & PD_SELECTION) ? kSelection : (m_pd.Flags & PD_PAGENUMS) ? kPages : kAll);
    if (CWnd* w = GetDlgItem(kSelection)) w->EnableWindow(!(m_pd.Flags & PD_NOSELECTION));
    for (int id : {kPages, kFromPage, kToPage})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(!(m_pd.Flags & PD_NOPAGENUMS));
    if (GetDlgItem(kFromPage)) SetDlgItemInt(kFromPage, m_pd.nFromPage);
    if (GetDlgItem(kToPage)) SetDlgItemInt(kToPage, m_pd.nToPage);
    if (CWnd* w = GetDlgItem(kToFile)) {
        w->EnableWindow(!(m_pd.Flags & PD_DISABLEPRINTTOFILE));
        // A hidden box still gets its check mark, so OnOK reads a PD_PRINTTOFILE set by the caller
        // back unchanged.
        if (m_pd.Flags & PD_HIDEPRINTTOFILE) w->ShowWindow(SW_HIDE);
        CheckDlgButton(kToFile, (m_pd.Flags & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
    }
    if (GetDlgItem(kCollate)) CheckDlgButton(kCollate, (m_pd.Flags & PD_COLLATE) ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CPrintDialog::ShowPrinterInfo()
{
    CString where;
    const CString kind = AfxDescribePrinter(m_settings.printerName, &where);
    if (GetDlgItem(kName)) SetDlgItemText(kName, GetDeviceName() == AFX_PDF_PRINTER ? CString("PDF ﾌｧｲﾙ") : GetDeviceName());
    if (GetDlgItem(kStatus)) SetDlgItemText(kStatus, "準備完了");
    if (GetDlgItem(kKind)) SetDlgItemText(kKind, kind);
    if (GetDlgItem(kWhere)) SetDlgItemText(kWhere, where);
    // For the PDF printer this line shows the output file, or says that a name is asked for at
    // each printing, which is what RunPrint does when outputFile is empty.
    if (GetDlgItem(kComment))
        SetDlgItemText(kComment, AfxIsPdfPrinter(GetDeviceName()) ? (m_settings.outputFile.IsEmpty() ? "印刷のたびにﾌｧｲﾙ名を指定します" : m_settings.outputFile.GetString()) : "");
}

void CPrintDialog::OnPrinterChange()
{
    CComboBox* box = Combo(this, kPrinterBox);
    if (!box || box->GetCurSel() < 0) return;
    CString name;
    box->GetLBText(box->GetCurSel(), name);
    // The output file belongs to the printer it was chosen for. It is kept when the name is the
    // same, which matters because OnOK calls this method again.
    if (name != m_settings.printerName) m_settings.outputFile.Empty();
    m_settings.printerName = name;
    ShowPrinterInfo();
}

void CPrintDialog::OnProperties()
{
    if (!RunSystemPrinterDialog(this, m_settings)) return;
    FillPrinterBox(this, m_settings.printerName);
    ShowPrinterInfo();
    if (GetDlgItem(kCopies)) SetDlgItemInt(kCopies, m_settings.copies);
    // Only the setup form has orientation buttons; on the print form the same ids would change the
    // page range choice.
    if (m_pd.Flags & PD_PRINTSETUP)
        CheckRadioButton(kPortrait, kLandscape, m_settings.orientation == DMORIENT_LANDSCAPE ? kLandscape : kPortrait);
}

void CPrintDialog::OnOK()
{
    // Reads the box once more, in case its selection changed without a message. A disabled box is
    // not asked, and the printer in m_settings stands.
    if (CComboBox* box = Combo(this, kPrinterBox); box && box->IsWindowEnabled()) OnPrinterChange();
    if (GetDlgItem(kCopies)) {
        BOOL ok = FALSE;
        const int copies = static_cast<int>(GetDlgItemInt(kCopies, &ok, FALSE));
        // Text that is no number counts as 1, 0 becomes 1 and 12000 becomes 9999, which still fits
        // the short in the settings.
        m_pd.nCopies = static_cast<WORD>(std::clamp(ok ? copies : 1, 1, 9999));
        m_settings.copies = static_cast<short>(m_pd.nCopies);
    }
    if (m_pd.Flags & PD_PRINTSETUP) {
        m_settings.orientation = IsDlgButtonChecked(kLandscape) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        m_settings.paperSize = SelectedPaper(this, m_settings.paperSize);
    } else {
        // Cleared first so that an option the user switched off does not survive from the flags
        // the dialog was opened with.
        m_pd.Flags &= ~(PD_SELECTION | PD_PAGENUMS | PD_PRINTTOFILE | PD_COLLATE);
        if (GetDlgItem(kSelection) && IsDlgButtonChecked(kSelection)) m_pd.Flags |= PD_SELECTION;
        if (GetDlgItem(kPages) && IsDlgButtonChecked(kPages)) {
            m_pd.Flags |= PD_PAGENUMS;
            // The first page is held within the document and the last page between the first and
            // the maximum. With pages 1 to 10, an entry of 8 to 3 becomes 8 to 8. nMinPage must
            // not exceed nMaxPage, or std::clamp is undefined.
            m_pd.nFromPage = static_cast<WORD>(std::clamp<UINT>(GetDlgItemInt(kFromPage, nullptr, FALSE), m_pd.nMinPage, m_pd.nMaxPage));
            m_pd.nToPage = static_cast<WORD>(std::clamp<UINT>(GetDlgItemInt(kToPage, nullptr, FALSE), m_pd.nFromPage, m_pd.nMaxPage));
        }
        if (GetDlgItem(kToFile) && IsDlgButtonChecked(kToFile)) m_pd.Flags |= PD_PRINTTOFILE;
        if (GetDlgItem(kCollate) && IsDlgButtonChecked(kCollate)) m_pd.Flags |= PD_COLLATE;
    }
    EndDialog(IDOK);
}

// ---- CPageSetupDialog

namespace {

// Paints the page sample in place of the control's own picture; returning true for the paint event
// keeps the control from drawing over it. The filter holds a bare pointer, so the dialog must
// outlive the control it is installed on.
class SampleFilter final : public QObject {
public:
    explicit SampleFilter(CPageSetupDialog* dialog, QObject* parent) : QObject(parent), m_dialog(dialog) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            QPainter painter(widget);
            m_dialog->PaintPageSample(&painter, widget->rect());
            return true;
        }
        return false;
    }

private:
    CPageSetupDialog* m_dialog;
};

}  // namespace

BEGIN_MESSAGE_MAP(CPageSetupDialog, CDialog)
    ON_BN_CLICKED(kPortrait, OnPortrait)
    ON_BN_CLICKED(kLandscape, OnLandscape)
    ON_CBN_SELCHANGE(kPaperBox, OnPaperChange)
    ON_BN_CLICKED(kPrinterButton, OnPrinter)
END_MESSAGE_MAP()

CPageSetupDialog::CPageSetupDialog(DWORD flags, CWnd* parent) : CDialog(AFX_IDD_PAGESETUP, parent)
{
    m_psd.Flags = flags;
    m_settings = AfxGetPrinterDefaults();
    // One inch, or 25 mm in hundredths of a millimetre. The margins stay in the unit the flag
    // names for the dialog's whole life.
    const int margin = (flags & PSD_INTHOUSANDTHSOFINCHES) ? 1000 : 2500;
    m_psd.rtMargin = CRect(margin, margin, margin, margin);
}

INT_PTR CPageSetupDialog::DoModal()
{
    // Chosen at this late point for the same reason as in CPrintDialog: m_psd may be changed
    // before the dialog runs.
    m_nIDTemplate = (m_psd.Flags & PSD_ENABLEPAGESETUPTEMPLATE) && m_psd.nTemplate ? m_psd.nTemplate : AFX_IDD_PAGESETUP;
    m_settings.printerName = AfxResolvePrinterName(m_settings.printerName);
    return CDialog::DoModal();
}

BOOL CPageSetupDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckRadioButton(kPortrait, kLandscape, m_settings.orientation == DMORIENT_LANDSCAPE ? kLandscape : kPortrait);
    FillPaperBox(this, m_settings.paperSize);
    const bool hundredths = !(m_psd.Flags & PSD_INTHOUSANDTHSOFINCHES);
    auto show = [&](int id, LONG value) {
        if (!GetDlgItem(id)) return;
        CString text;
        // The fields show whole millimetres or inches with one decimal: 2540 hundredths shows as
        // 25.4. OnOK reads this text back, so 2543, also shown as 25.4, comes back as 2540.
        text.Format("%.1f", hundredths ? value / 100.0 : value / 1000.0);
        SetDlgItemText(id, text);
        GetDlgItem(id)->EnableWindow(!(m_psd.Flags & PSD_DISABLEMARGINS));
    };
    show(kMarginLeft, m_psd.rtMargin.left);
    show(kMarginTop, m_psd.rtMargin.top);
    show(kMarginRight, m_psd.rtMargin.right);
    show(kMarginBottom, m_psd.rtMargin.bottom);
    if (CWnd* w = GetDlgItem(kPaperBox)) w->EnableWindow(!(m_psd.Flags & PSD_DISABLEPAPER));
    if (CWnd* w = GetDlgItem(kPrinterButton)) w->EnableWindow(!(m_psd.Flags & PSD_DISABLEPRINTER));
    for (int id : {kPortrait, kLandscape})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(!(m_psd.Flags & PSD_DISABLEORIENTATION));
    if (CWnd* sample = GetDlgItem(kSample); sample && sample->GetWidget()) {
        // The control's widget is the filter's parent and deletes it, so the dialog keeps no
        // pointer to it.
        sample->GetWidget()->installEventFilter(new SampleFilter(this, sample->GetWidget()));
        AfxMarkContent(sample);  // the page is paper, white in every look
    }
    return TRUE;
}

// While the window exists the button itself is asked; before that, or with a template that has no
// such button, the settings answer.
BOOL CPageSetupDialog::IsLandscapeSelected() const
{
    if (GetSafeHwnd() && GetDlgItem(kLandscape)) return IsDlgButtonChecked(kLandscape) != 0;
    return m_settings.orientation == DMORIENT_LANDSCAPE;
}

void CPageSetupDialog::OnPortrait()
{
    m_settings.orientation = DMORIENT_PORTRAIT;
    RedrawPageSample();
}

void CPageSetupDialog::OnLandscape()
{
    m_settings.orientation = DMORIENT_LANDSCAPE;
    RedrawPageSample();
}

void CPageSetupDialog::OnPaperChange()
{
    // Stored at once and not only in OnOK, because the sample is painted from m_settings.
    m_settings.paperSize = SelectedPaper(this, m_settings.paperSize);
    RedrawPageSample();
}

void CPageSetupDialog::OnPrinter()
{
    CPrintDialog setup(TRUE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION, this);
    // The setup dialog works on a copy, so cancelling it drops its changes. The orientation and
    // paper handlers have kept m_settings current, so it opens with what the user sees here.
    setup.m_settings = m_settings;
    if (setup.DoModal() != IDOK) return;
    m_settings = setup.m_settings;
    CheckRadioButton(kPortrait, kLandscape, m_settings.orientation == DMORIENT_LANDSCAPE ? kLandscape : kPortrait);
    FillPaperBox(this, m_settings.paperSize);
    RedrawPageSample();
}

void CPageSetupDialog::RedrawPageSample()
{
    // update() only queues a paint event; the drawing happens when that event reaches
    // SampleFilter.
    if (CWnd* sample = GetSafeHwnd() ? GetDlgItem(kSample) : nullptr; sample && sample->GetWidget())
        sample->GetWidget()->update();
}

void CPageSetupDialog::GetMargins(LPRECT margins, LPRECT minMargins) const
{
    if (margins) *margins = m_psd.rtMargin;
    // No printer limits are reported: the minimum margins are zero on every side.
    if (minMargins) *minMargins = CRect(0, 0, 0, 0);
}

void CPageSetupDialog::OnOK()
{
    m_settings.orientation = IsLandscapeSelected() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    m_settings.paperSize = SelectedPaper(this, m_settings.paperSize);
    const CSize paper = AfxPaperSizeMm(m_settings.paperSize);
    m_psd.ptPaperSize = CSize(paper.cx * 100, paper.cy * 100);
    const bool hundredths = !(m_psd.Flags & PSD_INTHOUSANDTHSOFINCHES);
    auto read = [&](int id, LONG& value) {
        if (!GetDlgItem(id)) return;
        CString text;
        GetDlgItemText(id, text);
        char* end = nullptr;
        const double v = FwStrtod(text.GetString(), &end);
        // A field that does not start with a number, or holds a negative one, leaves its margin as
        // it was. Rounding is needed because a product can fall just short: 0.29 times 100 comes
        // out slightly below 29, and a plain cast would give 28.
        if (end != text.GetString() && v >= 0) value = static_cast<LONG>(std::lround(v * (hundredths ? 100 : 1000)));
    };
    read(kMarginLeft, m_psd.rtMargin.left);
    read(kMarginTop, m_psd.rtMargin.top);
    read(kMarginRight, m_psd.rtMargin.right);
    read(kMarginBottom, m_psd.rtMargin.bottom);
    EndDialog(IDOK);
}

// Draws grey lines that stand for text and returns 1; any other message, or a null argument, draws
// nothing and returns 0.
UINT CPageSetupDialog::OnDrawPage(CDC* dc, UINT message, LPRECT rect)
{
    if (message != WM_PSD_GREEKTEXTRECT || !dc || !rect) return 0;
    CPen pen(PS_SOLID, 1, RGB(160, 160, 160));
    CPen* old = dc->SelectObject(&pen);
    const CRect r(*rect);
    for (int y = r.top + 2; y < r.bottom - 1; y += 4) {
        // Lines are 4 pixels apart, so y / 4 grows by one each time and every third line ends
        // short, like the end of a paragraph. With top 10 the lines lie at 12, 16 and 20, and the
        // one at 20 is a third shorter (20 / 4 is 5, remainder 2).
        dc->MoveTo(r.left + 1, y);
        dc->LineTo(r.right - 1 - ((y / 4) % 3 == 2 ? r.Width() / 3 : 0), y);
    }
    // The old pen goes back before the local pen is destroyed, so the DC is not left holding a
    // dead object.
    dc->SelectObject(old);
    return 1;
}

void CPageSetupDialog::PaintPageSample(QPainter* painter, const QRect& area)
{
    // The filter suppresses the control's own painting, so its background has to be filled here,
    // or old pixels would show around the page.
    if (auto* widget = dynamic_cast<QWidget*>(painter->device())) painter->fillRect(area, widget->palette().window());
    CSize paper = AfxPaperSizeMm(m_settings.paperSize);
    if (IsLandscapeSelected()) std::swap(paper.cx, paper.cy);
    // The page as large as the frame allows, with room for its shadow.
    const double scale = std::min((area.width() - 8) / double(paper.cx), (area.height() - 8) / double(paper.cy));
    // An area 8 pixels or less in either direction leaves no room for a page.
    if (scale <= 0) return;
    const int w = int(paper.cx * scale), h = int(paper.cy * scale);
    // Centred in the area. For upright A4 in 218 by 305 pixels the scale is 1 and the page is 210
    // by 297 at offset 4, 4, which leaves room for the shadow shifted by 3.
    const QRect page(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h);
    painter->fillRect(page.translated(3, 3), QColor(128, 128, 128));
    // Painted after the shadow, so that only a strip at the right and bottom stays grey.
    painter->fillRect(page, Qt::white);
    painter->setPen(Qt::black);
    // A one pixel pen draws the right and bottom edges one pixel beyond the rectangle given, so it
    // is made smaller to keep the frame on the page.
    painter->drawRect(page.adjusted(0, 0, -1, -1));
    const bool hundredths = !(m_psd.Flags & PSD_INTHOUSANDTHSOFINCHES);
    // Both units become millimetres, the unit scale is based on: 2500 hundredths gives 25, and
    // 1000 thousandths of an inch gives 25.4.
    auto mm = [&](LONG v) { return hundredths ? v / 100.0 : v * 0.0254; };
    // QRect's right and bottom name the last pixel inside, while CRect's lie one past it; hence
    // the added 1 on those two sides.
    CRect text(page.left() + int(mm(m_psd.rtMargin.left) * scale), page.top() + int(mm(m_psd.rtMargin.top) * scale),
               page.right() + 1 - int(mm(m_psd.rtMargin.right) * scale), page.bottom() + 1 - int(mm(m_psd.rtMargin.bottom) * scale));
    // Margins that meet or cross leave no text area, and the page stays blank.
    if (text.Width() <= 0 || text.Height() <= 0) return;
    CDC dc;
    if (!dc.AttachPainter(painter, painter->device())) return;
    OnDrawPage(&dc, WM_PSD_GREEKTEXTRECT, &text);
    // The painter belongs to the caller, so the DC lets go of it before it is destroyed.
    dc.Detach();
}
