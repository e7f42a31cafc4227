/*
 * Measures a rectangle of an image and shows the figures of each colour plane. ShowPoint turns its
 * square into a rectangle for ShowRect, which notes the wanted columns and calls Calc; Calc clips,
 * lays out, measures, colours and fills the controls. The document, image and clipped rectangle
 * are remembered so that Remeasure can repeat the work when a column is switched on or off, while
 * new thresholds need only Recolour. Create has to come before the first measurement, and Hide
 * gives the window up for another document.
 */
#include "DlgPixelInfo.h"

#include <QWidget>
#include <algorithm>
#include <memory>

#include "App.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Gallery.h"
#include "Document.h"
#include "ImageDocSite.h"
#include "ImgOpClass.h"
#include "ImgPixelInfo.h"
#include "Menu.h"
#include "NumericDDX.h"
#include "Registry.h"
#include "Resources.h"
#include "PaletteMessages.h"
#include "SysColors.h"
#include "ui_1004_DlgPixelInfo.h"

AFX_DIALOG_TEMPLATE(1004, Dlg1004)

BEGIN_MESSAGE_MAP(CDlgPixelInfo, CDialog)
    ON_BN_CLICKED(10401, OnMarkMaximum)
    ON_BN_CLICKED(10403, OnMarkMinimum)
    ON_BN_CLICKED(10400, OnMarkMean)
    ON_BN_CLICKED(10402, OnMarkMedian)
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

namespace {

constexpr UINT IDR_PIXELINFO_MENU = 1104;
constexpr UINT kTitleId = 10418;
constexpr int kPixelInfoChars = 10;

// Control ids per plane (R, G, B) of each column.
constexpr UINT kMaxIds[3] = {10422, 10414, 10407};
constexpr UINT kMinIds[3] = {10424, 10416, 10409};
constexpr UINT kMeanIds[3] = {10420, 10412, 10405};
constexpr UINT kDeviationIds[3] = {10425, 10417, 10410};
constexpr UINT kMedianIds[3] = {10423, 10415, 10408};
constexpr UINT kTotalIds[3] = {10419, 10411, 10404};
constexpr UINT kRowLabels[3] = {10421, 10413, 10406};
// The median's heading is also the button that chooses the median for marks, so hiding the column
// takes that choice away too.
constexpr UINT kMedianHead = 10402, kDeviationHead = 10426;

}  // namespace

BOOL IsOpenDocument(const CDocument* doc)
{
    // The document is compared by address and not used otherwise, so the question can be asked
    // about a pointer whose document has since been closed.
    if (!doc) return FALSE;
    CDocManager& manager = AfxGetDocManager();
    for (POSITION t = manager.GetFirstDocTemplatePosition(); t;) {
        CDocTemplate* tmpl = manager.GetNextDocTemplate(t);
        for (POSITION d = tmpl->GetFirstDocPosition(); d;)
            if (tmpl->GetNextDoc(d) == doc) return TRUE;
    }
    return FALSE;
}

CDlgPixelInfo::CDlgPixelInfo() : CDialog(IDD, nullptr)
{
    CResourceRegistry::Instance().RegisterLibrary("imagewin");
}

BOOL CDlgPixelInfo::Create(CWnd* parent, int* shared, double overCount, COLORREF overColour, double underCount,
                           COLORREF underColour)
{
    m_pSharedStatistic = shared;
    m_dOverCount = overCount;
    m_OverColour = overColour;
    m_dUnderCount = underCount;
    m_UnderColour = underColour;
    if (!CDialog::Create(IDD, parent)) return FALSE;
    for (int p = 0; p < 3; ++p) {
        // The maximum of plane p sits at p * 2 and the minimum right after it, so blue has entries
        // 4 and 5. Recolour and GetColorEdit count on this order.
        m_Edits[p * 2].Attach(kMaxIds[p], this, COLOR_BTNFACE);
        m_Edits[p * 2 + 1].Attach(kMinIds[p], this, COLOR_BTNFACE);
    }
    int high = 0;
    // The setting is read once per window; changing it later affects windows created after that.
    CRegistry::Read("PixelInfo", "HighPrecision", 0, &high, CRegistry::flag);
    m_strMeanFormat = high ? "%.6f" : "%.1f";
    // The window takes the size of its controls now, so its place can be restored before it first shows.
    if (QWidget* widget = GetWidget()) widget->adjustSize();
    return TRUE;
}

void CDlgPixelInfo::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kTitleId, m_strTitle);
    for (int p = 0; p < 3; ++p) {
        DDX_DoubleFmt(dx, kMaxIds[p], m_dMax[p], "%.1f", kPixelInfoChars);
        DDX_DoubleFmt(dx, kMinIds[p], m_dMin[p], "%.1f", kPixelInfoChars);
        DDX_DoubleFmt(dx, kMeanIds[p], m_dMean[p], m_strMeanFormat.GetString(), kPixelInfoChars);
        DDX_DoubleFmt(dx, kDeviationIds[p], m_dDeviation[p], "%.1f", kPixelInfoChars);
        DDX_DoubleFmt(dx, kMedianIds[p], m_dMedian[p], "%.1f", kPixelInfoChars);
        DDX_DoubleFmt(dx, kTotalIds[p], m_dTotal[p], "%.1f", kPixelInfoChars);
    }
}

void CDlgPixelInfo::ShowPoint(CDocument* doc, CVelImage* image, int x, int y, int size, BOOL median, BOOL deviation)
{
    // Right and bottom are exclusive, hence the + 1 below: size 3 at (10, 10) gives half 1 and the
    // rectangle (9, 9)-(12, 12), which is 3 by 3 pixels.
    const int half = size / 2;
    ShowRect(doc, image, CRect(x - half, y - half, x + half + 1, y + half + 1), median, deviation);
}

void CDlgPixelInfo::ShowRect(CDocument* doc, CVelImage* image, const CRect& rect, BOOL median, BOOL deviation)
{
    // Both flags must be set before Calc, which lays out the columns by them and leaves the median
    // out when it is not wanted.
    m_bMedian = median;
    m_bDeviation = deviation;
    Calc(doc, image, rect);
}

void CDlgPixelInfo::Calc(CDocument* doc, CVelImage* image, const CRect& rect)
{
    // With no image, or no overlap with it, the window keeps its former document, figures and
    // visibility.
    if (!image || image->IsEmpty()) return;
    // Only the part inside the image is measured: a square around a pixel at the border reaches past it.
    CRect inside;
    // A square of size 3 at (0, 0) spans (-1, -1)-(2, 2) and is cut to (0, 0)-(2, 2), so 4 pixels
    // count.
    if (!inside.IntersectRect(&rect, CRect(0, 0, image->GetWidth(), image->GetHeight()))) return;
    m_pDoc = doc;
    m_pImage = image;
    // The clipped rectangle is kept, not the one asked for. Remeasure passes this very member as
    // rect, which works because rect is not read again after this point.
    m_rcMeasured = inside;
    CWaitCursor wait;
    CString caption;
    caption.Format("ﾋﾟｸｾﾙ情報 [%s]", doc ? doc->GetTitle().GetString() : "");
    SetWindowText(caption);
    const BOOL colour = image->GetPlanes() >= 3;
    // Laying out resizes the window, so it is done only when the rows or columns differ from the
    // last time. The remembered flags start as TRUE, the state with everything shown.
    if (colour != m_bLastColour || m_bMedian != m_bLastMedian || m_bDeviation != m_bLastDeviation) Layout(colour);
    // Shown without being activated, so the window the user is clicking in stays the active one.
    ShowWindow(SW_SHOWNA);

    const int n = inside.Width() * inside.Height();
    // The title gives the last pixel inside, not the exclusive edge: the rectangle (1, 1, 6, 5)
    // reads (1, 1)-(5, 4) with 20 pixels.
    if (n > 1)
        m_strTitle.Format(" (%d, %d)-(%d, %d) %d %s", inside.left, inside.top, inside.right - 1, inside.bottom - 1, n,
                          "ﾋﾟｸｾﾙ");
    else
        m_strTitle.Format(" (%d, %d)", inside.left, inside.top);
    ImgApply<CImgPixelInfo>(*image, [&](CImgPixelInfo& op) {
        op.Calc(inside, m_dMax, m_dMin, m_dMean, m_dDeviation, m_bMedian ? m_dMedian : nullptr);
    });
    // No median array was handed over in this case, so the figures of an earlier measurement would
    // otherwise remain.
    if (!m_bMedian) std::fill(m_dMedian, m_dMedian + 3, 0.0);
    // The total is derived from the mean: 20 pixels with a mean of 1000.5 give 20010.
    for (int p = 0; p < 3; ++p) m_dTotal[p] = n * m_dMean[p];
    Recolour();
    UpdateData(FALSE);
}

void CDlgPixelInfo::Recolour()
{
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    // A marking colour that does not read on its edit under a night style (red on the red style's red) is
    // drawn in a colour of the style that does, with a swatch of its own colour beside the value (CColorEdit),
    // so a marked value still stands apart from the others.
    for (int p = 0; p < 3; ++p) {
        // Both limits are inclusive. With a limit of 65535 a maximum of exactly 65535 is marked,
        // and with a lower limit of 0 a minimum of 0 is.
        m_Edits[p * 2].SetTextColour(m_dMax[p] >= m_dOverCount ? m_OverColour : text, TRUE);
        m_Edits[p * 2 + 1].SetTextColour(m_dMin[p] <= m_dUnderCount ? m_UnderColour : text, TRUE);
    }
}

// A night style switched while the dialog stands: the values' text and marking colours are chosen again
// for the new look.
void CDlgPixelInfo::OnSysColorChange()
{
    if (GetSafeHwnd()) Recolour();
}

void CDlgPixelInfo::ShowItem(UINT id, BOOL show)
{
    if (CWnd* item = GetDlgItem(id)) item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CDlgPixelInfo::Layout(BOOL colour)
{
    // Hidden cells give up their place in the grid, so the deviation column moves into the median's
    // place when the median is hidden, and the window ends after the last shown column and row.
    ShowItem(kMedianHead, m_bMedian);
    ShowItem(kDeviationHead, m_bDeviation);
    ShowItem(kRowLabels[0], colour);
    for (int p = 0; p < 3; ++p) {
        // The first row serves the single plane of a grey image as well, so it stays, but without
        // its plane label, which is shown for colour images only.
        const BOOL row = p == 0 || colour;
        for (const UINT* ids : {kMaxIds, kMinIds, kMeanIds, kTotalIds}) ShowItem(ids[p], row);
        ShowItem(kRowLabels[p], p == 0 ? colour : row);
        ShowItem(kMedianIds[p], row && m_bMedian);
        ShowItem(kDeviationIds[p], row && m_bDeviation);
    }
    if (QWidget* widget = GetWidget()) widget->adjustSize();
    // Calc compares against these to tell whether the next measurement needs a new layout.
    m_bLastColour = colour;
    m_bLastMedian = m_bMedian;
    m_bLastDeviation = m_bDeviation;
}

void CDlgPixelInfo::ChooseMark(int statistic, UINT button)
{
    // The choice is stored before the menu opens, because the menu's commands go to the main
    // window and not to this dialog. It stays in force even if the menu is dismissed.
    m_nMarkStatistic = statistic;
    if (m_pSharedStatistic) *m_pSharedStatistic = statistic;
    CWnd* item = GetDlgItem(button);
    CMenu menu;
    if (!item || !menu.LoadMenu(IDR_PIXELINFO_MENU)) return;
    CRect rect;
    item->GetWindowRect(&rect);
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, rect.left, rect.bottom, AfxGetMainWnd());
}

int CDlgPixelInfo::HideFor(CDocument* doc)
{
    // A free window has a null document, so without the first test a null doc would match it.
    if (!doc || doc != m_pDoc) return 0;
    Hide();
    return 1;
}

void CDlgPixelInfo::Hide()
{
    if (GetSafeHwnd()) ShowWindow(SW_HIDE);
    m_pDoc = nullptr;
    m_pImage = nullptr;
}

// Closing only hides and frees the window; the object and its controls remain for the next
// measurement.
void CDlgPixelInfo::OnCancel() { Hide(); }

CVelImage* CDlgPixelInfo::CurrentImage() const
{
    // An image document may have replaced its image since (undo, revert): measure the one it has now.
    if (auto* site = dynamic_cast<CImageDocSite*>(m_pDoc)) return site->GetImage();
    // Reached when there is no document, as in the gallery sample, or when it is not an image
    // document.
    return m_pImage;
}

BOOL CDlgPixelInfo::ShowsDocument(CDocument* doc) const { return doc && doc == m_pDoc && IsShown(); }

BOOL CDlgPixelInfo::IsShown() const { return GetSafeHwnd() && IsWindowVisible(); }

// A visible window does not count as in use once its document is no longer among the open ones, or
// if it never had one.
BOOL CDlgPixelInfo::InUse() const { return IsShown() && IsOpenDocument(m_pDoc); }

BOOL CDlgPixelInfo::Remeasure()
{
    CVelImage* image = CurrentImage();
    CRect inside;
    // The test is made here as well as in Calc because Calc would simply return and leave old
    // figures standing. As Calc stores the clipped rectangle, an area of 100 by 100 measured again
    // on an image of 50 by 50 stays 50 by 50, even if the image grows later.
    if (!image || image->IsEmpty() ||
        !inside.IntersectRect(&m_rcMeasured, CRect(0, 0, image->GetWidth(), image->GetHeight()))) {
        Hide();
        return FALSE;
    }
    Calc(m_pDoc, image, m_rcMeasured);
    return TRUE;
}

void CDlgPixelInfo::SetMedianShown(CDocument* doc, BOOL shown)
{
    m_bMedian = shown;
    // Showing the column is not enough, since the median is not calculated while it is hidden.
    if (ShowsDocument(doc)) Remeasure();
}

void CDlgPixelInfo::SetDeviationShown(CDocument* doc, BOOL shown)
{
    m_bDeviation = shown;
    if (ShowsDocument(doc)) Remeasure();
}

void CDlgPixelInfo::SetOverCount(double threshold, COLORREF colour)
{
    m_dOverCount = threshold;
    m_OverColour = colour;
    // The threshold decides only the colours, so the figures need no new measurement.
    if (GetSafeHwnd()) Recolour();
}

void CDlgPixelInfo::SetUnderCount(double threshold, COLORREF colour)
{
    m_dUnderCount = threshold;
    m_UnderColour = colour;
    if (GetSafeHwnd()) Recolour();
}

AFX_GALLERY_WINDOW("imagewin", CDlgPixelInfo::IDD, CDlgPixelInfo, AFX_GALLERY_ONE_LOOK, []() {
    // Static because the returned window keeps a pointer to the image after this function ends.
    // The two odd pixels lie inside the measured rectangle and meet the limits, so red's maximum
    // and blue's minimum appear marked.
    static CVelImage image(-32, 8, 8, 3, 1.0, 0.0, 1, nullptr, nullptr);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) image.SetPixelGrayRaw(x, y, static_cast<float>(1000 * p + 37 * x + 11 * y), p);
    image.SetPixelGrayRaw(2, 2, 65535.0f, 0);
    image.SetPixelGrayRaw(3, 3, 0.0f, 2);
    auto window = std::make_unique<CDlgPixelInfo>();
    window->Create(nullptr, nullptr, 65535.0, RGB(255, 0, 0), 0.0, RGB(0, 0, 255));
    window->ShowRect(nullptr, &image, CRect(1, 1, 6, 5), TRUE, TRUE);
    return std::unique_ptr<CWnd>(window.release());
})
