#include "DlgBatchComposit.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <new>

#include "BatchGallery.h"
#include "App.h"
#include "BatchStrings.h"
#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "DlgBcpNewImage.h"
#include "DlgMatching.h"
#include "Document.h"
#include "EphCalc.h"
#include "Gallery.h"
#include "ImageListEntry.h"
#include "ImageRows.h"
#include "HugePages.h"
#include "ImgMatching.h"
#include "ImgMedianComposit.h"
#include "ImgOpSupport.h"
#include "ImgRowBand.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "PrcMatching.h"
#include "PrcShift.h"
#include "ReadParam.h"
#include "SampleZoomKeys.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "WorkPool.h"
#include "VelMessages.h"
#include "View.h"
#include "ui_11039_DlgBatchComposit.h"

AFX_DIALOG_TEMPLATE(11039, Dlg11039)

namespace {

constexpr const char* kBatchCompositSection = "DlgBatchComposit";
constexpr double kZoom[] = {1.0, 2.0, 3.0, 4.0};
constexpr int kZoomLast = 3;
constexpr UINT kCompositeCaption = 6107;  // the image library's "composite" progress caption
constexpr double kSecondsPerDay = 86400.0;

// The image's mid-exposure as a Julian date.
bool MidTime(const CVelImage& image, double* jd) { return image.GetFitsHeader().GetMidDateTime(jd) != 0; }

// Decimal places of the shortest text of an exposure as read from its card (at most 9).
int ExposureDecimals(double seconds)
{
    for (int places = 0; places < 9; ++places) {
        const double scaled = seconds * std::pow(10.0, places);
        if (std::fabs(std::round(scaled) - scaled) <= 1e-9 * std::max(1.0, std::fabs(scaled))) return places;
    }
    return 9;
}

// The observation span of a stack: earliest start, latest end, the exposures' sum.
struct SpanOfTimes {
    bool complete = true;
    int count = 0;
    int decimals = 0;  // the finest precision among the exposures
    tagADATE start{}, end{};
    double startJd = 0.0, endJd = 0.0, exposure = 0.0;

    // The sum at the precision of the exposures it adds up, without the arithmetic's last bits.
    double Total() const
    {
        const double scale = std::pow(10.0, decimals);
        return std::round(exposure * scale) / scale;
    }
    // The mean at the exposures' precision where it has one there (equal exposures), else as computed.
    double Mean() const
    {
        const double mean = Total() / count;
        const double scale = std::pow(10.0, decimals);
        const double there = std::round(mean * scale) / scale;
        return std::fabs(there - mean) <= 1e-9 * std::max(1.0, std::fabs(mean)) ? there : mean;
    }

    void Add(const CVelImage* image)
    {
        tagADATE s{}, e{};
        double seconds = 0.0;
        if (!image || !image->GetFitsHeader().GetDateTime(&s) || !image->GetFitsHeader().GetEndDateTime(&e) ||
            !image->GetFitsHeader().GetExposureTime(&seconds)) {
            complete = false;
            return;
        }
        const double sj = GetJd(&s), ej = GetJd(&e);
        if (count == 0 || sj < startJd) start = s, startJd = sj;
        if (count == 0 || ej > endJd) end = e, endJd = ej;
        exposure += seconds;
        decimals = std::max(decimals, ExposureDecimals(seconds));
        ++count;
    }
};

// The least height of the median's bands of result rows.
constexpr int kMedianBandRowsLeast = 8;
constexpr int kRowsRefused = 11;  // CImageRowReader: rows outside the image, or a layout it does not read

// Show commands of a minimised window beside SW_SHOWMINIMIZED, and the placement flag of a minimised
// window that comes back maximised.
constexpr UINT kMinimize = 6;
constexpr UINT kShowMinNoActive = 7;
constexpr UINT kRestoreToMaximized = 0x0002;

// The zoom buttons' pictures: a magnifying glass with a plus (in) or a minus (out).
QIcon ZoomIcon(bool in)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10.2, 10.2), QPointF(14.5, 14.5));
    painter.setPen(QPen(QColor(40, 40, 40), 1.3));
    painter.setBrush(QColor(225, 238, 250));
    painter.drawEllipse(QPointF(6.5, 6.5), 5.0, 5.0);
    painter.setPen(QPen(QColor(20, 20, 20), 1.4, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(4.0, 6.5), QPointF(9.0, 6.5));
    if (in) painter.drawLine(QPointF(6.5, 4.0), QPointF(6.5, 9.0));
    painter.end();
    return QIcon(picture);
}

}  // namespace

struct CDlgBatchComposit::Registration {
    double dx = 0.0, dy = 0.0, rot = 0.0;
    MatchOutcome why = MatchOutcome::kPlaced;  // why the matching left it out (when it did)
};

struct CDlgBatchComposit::AheadMatch : CBatchList::AheadOutcome {
    bool found = false;
    double dx = 0.0, dy = 0.0;
    MatchOutcome why = MatchOutcome::kPlaced;
};


BEGIN_MESSAGE_MAP(CDlgBatchComposit, CPicSampleDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_DEL, OnBcpBtnDel)
    ON_BN_CLICKED(IDC_ADD, OnBcpBtnAdd)
    ON_BN_CLICKED(IDC_ADD_FILE, OnBcpBtnAddFile)
    ON_BN_CLICKED(IDC_POSFIX, OnChangeChoice)
    ON_BN_CLICKED(IDC_FIX_POINTS, OnChangeChoice)
    ON_BN_CLICKED(IDC_FIX_GRAVITY, OnChangeChoice)
    ON_BN_CLICKED(IDC_FIX_MATCHING, OnChangeChoice)
    ON_BN_CLICKED(IDC_SHIFT, OnChangeChoice)
    ON_BN_CLICKED(IDC_RESULT_NEW, OnChangeChoice)
    ON_BN_CLICKED(IDC_RESULT_ACTIVE, OnChangeChoice)
    ON_CBN_SELCHANGE(IDC_METHOD, OnSelchangeMethod)
    ON_BN_CLICKED(IDC_MATCHING_SETUP, OnMatchingSetup)
    ON_BN_CLICKED(IDC_SHIFT_SETUP, OnShiftSetup)
    ON_LBN_SELCHANGE(IDC_LIST, OnSelchangeList)
    ON_BN_CLICKED(IDC_ZOOM_UP, OnBcpBtnZoomUp)
    ON_BN_CLICKED(IDC_ZOOM_DOWN, OnBcpBtnZoomDown)
    ON_BN_CLICKED(IDC_SAMPLE_BUTTON, OnBcpBtnSample)
END_MESSAGE_MAP()

CDlgBatchComposit::CDlgBatchComposit(CWnd* parent) : CPicSampleDialog(IDD, parent) {}

CDlgBatchComposit::~CDlgBatchComposit() = default;

void CDlgBatchComposit::DoDataExchange(CDataExchange* dx)
{
    CPicSampleDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_POSFIX, m_bPosFix);
    DDX_Radio(dx, IDC_RESULT_NEW, m_nResult);
    DDX_Radio(dx, IDC_FIX_POINTS, m_nFixMethod);
    DDX_CBIndex(dx, IDC_METHOD, m_nMethod);
    DDX_Check(dx, IDC_SHIFT, m_bShift);
}

BOOL CDlgBatchComposit::OnInitDialog()
{
    m_Lists.Attach(this, {IDC_LIST, IDC_SPARE, IDC_COUNT, IDC_DEL, IDC_ADD, IDC_ADD_FILE});
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_METHOD))) {
        for (UINT id : {IDS_BATCH_ADD, IDS_BATCH_AVERAGE, IDS_BATCH_MEDIAN}) {
            const int index = combo->AddString(BatchString(id));
            combo->SetItemData(index, static_cast<DWORD_PTR>(index));
        }
    }
    CPicSampleDialog::OnInitDialog();
    m_Lists.Fill();
    for (int i = 0; i < m_Lists.GetCount(); ++i)
        if (m_pDoc && m_Lists.m_List.GetItemDataPtr(i) == m_pDoc) m_Lists.m_List.SetCurSel(i);
    m_nMethod = std::clamp(m_nMethod, 0, 2);
    m_nZoom = std::clamp(m_nZoom, 0, kZoomLast);
    UpdateData(FALSE);
    if (QWidget* area = GetWidget()->findChild<QWidget*>(QStringLiteral("sampleArea")))
        m_nSampleWidth = area->sizeHint().width();
    ResizeDlg();
    for (auto [id, in] : {std::pair{IDC_ZOOM_UP, true}, std::pair{IDC_ZOOM_DOWN, false}})
        if (CWnd* item = GetDlgItem(id))
            if (auto* button = qobject_cast<QAbstractButton*>(item->GetWidget())) {
                button->setText(QString());
                button->setIcon(ZoomIcon(in));
            }
    ApplyZoom();
    UpdateStatus();
    UpdateSampleImage();
    return TRUE;
}

void CDlgBatchComposit::UpdateRegistry(BOOL save, const char* /*section*/)
{
    CPicSampleDialog::UpdateRegistry(save, kBatchCompositSection);
    UpdateReg(kBatchCompositSection, "PosFix", 1, m_bPosFix, CRegistry::flag, save);
    UpdateReg(kBatchCompositSection, "Result", 0, m_nResult, CRegistry::integer, save);
    UpdateReg(kBatchCompositSection, "FixMethod", 0, m_nFixMethod, CRegistry::integer, save);
    UpdateReg(kBatchCompositSection, "Method", 0, m_nMethod, CRegistry::integer, save);
    UpdateReg(kBatchCompositSection, "Shift", 0, m_bShift, CRegistry::flag, save);
    UpdateReg(kBatchCompositSection, "Magnitude", 0, m_nZoom, CRegistry::integer, save);
    UpdateReg(kBatchCompositSection, "DlgExtend", 0, m_bSampleShown, CRegistry::flag, save);
    if (save) WritePosition();
}

void CDlgBatchComposit::WritePosition()
{
    WINDOWPLACEMENT wp;
    if (!GetWidget() || !GetWindowPlacement(&wp)) return;
    RECT rc = wp.rcNormalPosition;
    // Kept as the dialog with its sample shown: hidden, that lies the sample's width further left.
    if (!m_bSampleShown) rc.left -= m_nSampleWidth;
    const UINT show = wp.showCmd;
    const bool minimised = show == SW_SHOWMINIMIZED || show == kMinimize || show == kShowMinNoActive;
    const bool maximised = show == SW_SHOWMAXIMIZED || (minimised && (wp.flags & kRestoreToMaximized));
    CString text;
    text.Format("%d,%d,%d,%d,%d,%d", static_cast<int>(rc.left), static_cast<int>(rc.top),
                static_cast<int>(rc.right - rc.left), static_cast<int>(rc.bottom - rc.top), maximised ? 1 : 0,
                minimised ? 1 : 0);
    CRegistry::Write(kBatchCompositSection, "Position", text.GetString());
}

void CDlgBatchComposit::OnDestroy()
{
    m_pWork.reset();
    UpdateRegistry(TRUE, kBatchCompositSection);
    CDialog::OnDestroy();
}

void CDlgBatchComposit::UpdateStatus()
{
    m_Lists.UpdateStatus(this);
    const int count = m_Lists.GetCount();
    auto enable = [this](int id, BOOL on) {
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(on);
    };
    for (int id : {IDC_FIX_POINTS, IDC_FIX_GRAVITY, IDC_FIX_MATCHING, IDC_SHIFT}) enable(id, m_bPosFix);
    enable(IDC_MATCHING_SETUP, m_bPosFix && m_nFixMethod == FIX_MATCHING);
    enable(IDC_SHIFT_SETUP, m_bPosFix && m_bShift);
    if (!m_pImage) {
        m_nResult = RESULT_NEW;
        CheckRadioButton(IDC_RESULT_NEW, IDC_RESULT_ACTIVE, IDC_RESULT_NEW);
    }
    enable(IDC_RESULT_ACTIVE, m_pImage != nullptr);
    enable(IDC_SAMPLE_BUTTON, count > 0);
    const BOOL sample = m_bSampleShown && count > 0;
    enable(IDC_ZOOM_UP, sample && m_nZoom < kZoomLast);
    enable(IDC_ZOOM_DOWN, sample && m_nZoom > 0);
    for (int id : {static_cast<int>(IDC_ZOOM_LABEL), kFrameId, kHScrollId, kVScrollId}) enable(id, sample);
    if (count == 0) {
        SetCurrentImage(nullptr);
        if (CWnd* frame = GetDlgItem(kFrameId)) frame->Invalidate();
    }
}

void CDlgBatchComposit::OnChangeChoice()
{
    UpdateData(TRUE);
    UpdateStatus();
}

void CDlgBatchComposit::OnSelchangeMethod() { UpdateData(TRUE); }

void CDlgBatchComposit::OnMatchingSetup()
{
    CPrcMatching matching;
    CDlgMatching dlg(this);
    dlg.m_nMaxGap = matching.GetMaxGap();
    dlg.m_bSubPixel = matching.GetSubpixel();
    if (dlg.DoModal() != IDOK) return;
    matching.SetMaxGap(dlg.m_nMaxGap);
    matching.SetSubpixel(dlg.m_bSubPixel);
}

void CDlgBatchComposit::OnShiftSetup()
{
    CPrcShift shift;
    shift.Dialog();
}

void CDlgBatchComposit::OnSelchangeList()
{
    UpdateStatus();
    UpdateSampleImage();
}

void CDlgBatchComposit::OnBcpBtnDel()
{
    m_Lists.Remove();
    UpdateStatus();
    UpdateSampleImage();
}

void CDlgBatchComposit::OnBcpBtnAdd()
{
    m_Lists.AddFromSpare(this, FALSE);
    UpdateStatus();
    UpdateSampleImage();
}

void CDlgBatchComposit::OnBcpBtnAddFile()
{
    if (m_Lists.AddFiles()) UpdateStatus();
    UpdateSampleImage();
}

void CDlgBatchComposit::UpdateSampleImage()
{
    const int index = m_Lists.m_List.GetCurSel();
    if (!m_bSampleShown || index < 0) return;
    CVelImage* image = m_Lists.m_List.GetImage(index, FALSE, nullptr);
    if (!image) return;
    SetCurrentImage(image);
    InitSample();
    MakeSampleImage(TRUE);
    InitScroll();
    if (CWnd* frame = GetDlgItem(kFrameId)) frame->Invalidate();
    Invalidate(FALSE);
}

void CDlgBatchComposit::ApplyZoom()
{
    SetMag(kZoom[m_nZoom]);
    CString label;
    label.Format("%d%%", static_cast<int>(kZoom[m_nZoom] * 100.0));
    if (CWnd* item = GetDlgItem(IDC_ZOOM_LABEL)) item->SetWindowText(label);
    Invalidate(FALSE);
}

void CDlgBatchComposit::OnBcpBtnZoomUp()
{
    if (m_nZoom >= kZoomLast) return;
    ++m_nZoom;
    ApplyZoom();
    UpdateStatus();
}

void CDlgBatchComposit::OnBcpBtnZoomDown()
{
    if (m_nZoom <= 0) return;
    --m_nZoom;
    ApplyZoom();
    UpdateStatus();
}

void CDlgBatchComposit::OnBcpBtnSample()
{
    m_bSampleShown = !m_bSampleShown;
    ResizeDlg();
    UpdateStatus();
    UpdateSampleImage();
}

void CDlgBatchComposit::ResizeDlg()
{
    QWidget* dialog = GetWidget();
    QWidget* area = dialog ? dialog->findChild<QWidget*>(QStringLiteral("sampleArea")) : nullptr;
    if (!area) return;
    if (area->isVisibleTo(dialog) != static_cast<bool>(m_bSampleShown)) {
        // The sample opens to the left: every other control keeps its place on the screen.
        const QRect before = dialog->geometry();
        area->setVisible(m_bSampleShown);
        dialog->adjustSize();
        if (dialog->isVisible()) {
            const int shift = m_bSampleShown ? -m_nSampleWidth : m_nSampleWidth;
            dialog->move(before.x() + shift, before.y());
        }
    }
    if (CWnd* button = GetDlgItem(IDC_SAMPLE_BUTTON))
        button->SetWindowText(BatchString(m_bSampleShown ? IDS_BATCH_HIDE_SAMPLE : IDS_BATCH_SHOW_SAMPLE));
}

BOOL CDlgBatchComposit::PreTranslateMessage(MSG* msg)
{
    int step = 0;
    if (!SampleZoomKey(msg, &step)) return CPicSampleDialog::PreTranslateMessage(msg);
    if (step > 0) OnBcpBtnZoomUp();
    if (step < 0) OnBcpBtnZoomDown();
    return TRUE;
}

// ---- the run

BOOL CDlgBatchComposit::CheckValue()
{
    CWaitCursor wait;
    UpdateData(TRUE);
    m_nBaseIndex = -1;
    m_pNewDoc = nullptr;
    m_pDestination = nullptr;
    int activeIndex = -1;
    for (int i = 0; i < m_Lists.GetCount() && m_pImage; ++i)
        if (m_Lists.m_List.IsDocument(i) && m_Lists.m_List.GetImage(i, FALSE, nullptr) == m_pImage) activeIndex = i;

    if (m_nResult == RESULT_NEW || !m_pImage) {
        CDlgBcpNewImage ask(this);
        ask.m_strCaption = BatchString(IDS_BATCH_NEW_IMAGE);
        ask.m_strTitle = !m_strNewTitle.IsEmpty() ? m_strNewTitle : CPicDoc::MakeTitle("NewImage.fts", "", "");
        if (ask.DoModal() != IDOK) return FALSE;
        CVelImage* base = nullptr;
        if (activeIndex >= 0) {
            m_nBaseIndex = activeIndex;
            base = m_pImage;
        } else {
            for (int i = 0; i < m_Lists.GetCount() && !base; ++i)
                if ((base = m_Lists.EntryImage(i, FALSE, nullptr))) m_nBaseIndex = i;
        }
        if (!base) return FALSE;
        CVelImage* destination = nullptr;
        if (!CPicDoc::MakeNewDocument(base->GetBitsPixel(), base->GetWidth(), base->GetHeight(), base->GetPlanes(),
                                      ask.m_strTitle, &m_pNewDoc, &destination, TRUE) ||
            !destination) {
            m_pNewDoc = nullptr;
            return FALSE;
        }
        *destination = *base;
        destination->SetOrgFileName(ask.m_strTitle);
        m_pDestination = destination;
        m_pNewDoc->UpdateAllViews(nullptr);
    } else {
        m_pDestination = m_pImage;
        m_nBaseIndex = activeIndex;
    }
    if (m_bPosFix && m_nFixMethod == FIX_GRAVITY && !m_pDestination->IsValidStdPt(0)) {
        double x = 0.0, y = 0.0;
        m_pDestination->GetCenterOfGravity(x, y, nullptr);
        m_pDestination->SetStdPt(0, CfPoint(x, y));
    }
    m_pWork = std::make_unique<CVelImage>();
    m_pWork->CopyImage(*m_pDestination, nullptr, nullptr);
    return TRUE;
}

void CDlgBatchComposit::OnOK()
{
    if (m_Run.RequestAbort()) return;
    UpdateData(TRUE);
    m_bError = FALSE;
    if (!CheckValue()) return;
    const BOOL done = m_Run.Execute(this, [this] {
        PrepareUndoBuf(UNDOBUF_COPY);
        return ImageProc(nullptr, TRUE);
    });
    if (done) {
        UpdateRegistry(TRUE, kBatchCompositSection);
        EndDialog(IDOK);
        return;
    }
    m_bError = TRUE;
    UpdateStatus();
}

void CDlgBatchComposit::OnCancel()
{
    if (m_Run.RequestAbort()) return;
    CPicSampleDialog::OnCancel();
}

BOOL CDlgBatchComposit::Abort()
{
    if (!m_Run.Abort()) return FALSE;
    if (m_pNewDoc && AfxMessageBox(BatchString(IDS_BATCH_DISCARD_NEW), MB_YESNO) == IDYES) {
        m_pNewDoc->OnCloseDocument();
        m_pNewDoc = nullptr;
        m_pDestination = nullptr;
    }
    return TRUE;
}

bool CDlgBatchComposit::Register(CVelImage* image, Registration& reg, BOOL progress,
                                 const CMatchingReference* reference, const AheadMatch* ahead)
{
    reg = Registration{};
    if (!m_bPosFix) return true;
    switch (m_nFixMethod) {
    case FIX_GRAVITY: {
        double x = 0.0, y = 0.0;
        image->GetCenterOfGravity(x, y, nullptr);
        image->SetStdPt(0, CfPoint(x, y));
        m_pDestination->GetFitPrm(image, reg.dx, reg.dy, reg.rot);
        break;
    }
    case FIX_MATCHING: {
        // No place within the matching's range (the best was on its edge): the image would be stacked
        // where it does not belong.
        if (ahead) {
            reg.why = ahead->why;
            if (!ahead->found) return false;
            reg.dx = ahead->dx;
            reg.dy = ahead->dy;
            break;
        }
        CPrcMatching matching;
        if (!(reference ? matching.Calc(*reference, image, &reg.dx, &reg.dy, progress ? m_pDestination : nullptr, &reg.why)
                        : matching.Calc(m_pDestination, image, &reg.dx, &reg.dy, progress, &reg.why)))
            return false;
        break;
    }
    default: m_pDestination->GetFitPrm(image, reg.dx, reg.dy, reg.rot); break;
    }
    double t = 0.0;
    if (m_bShift && m_bHasBaseTime && MidTime(*image, &t)) {
        CPrcShift shift;
        double vx = 0.0, vy = 0.0;
        shift.GetShift(&vx, &vy);
        const double dt = (m_dBaseTime - t) * kSecondsPerDay;
        reg.dx -= dt * vx;
        reg.dy += dt * vy;
    }
    return true;
}

CString CDlgBatchComposit::LeftOutReport() const
{
    // one paragraph a reason, each naming its entries, in the order of the advice's weight
    CString report;
    for (const auto& [why, id] : {std::pair{MatchOutcome::kBeyondReach, IDS_BATCH_LEFT_OUT},
                                  std::pair{MatchOutcome::kNotPlaced, IDS_BATCH_LEFT_OUT_UNPLACED},
                                  std::pair{MatchOutcome::kFixedPattern, IDS_BATCH_LEFT_OUT_PATTERN}}) {
        std::vector<CString> names;
        for (size_t i = 0; i < m_LeftOut.size(); ++i)
            if ((i < m_LeftOutWhy.size() ? m_LeftOutWhy[i] : MatchOutcome::kBeyondReach) == why) names.push_back(m_LeftOut[i]);
        if (names.empty()) continue;
        if (!report.IsEmpty()) report += "\n\n";
        report += BatchNamesText(id, names);
    }
    return report;
}

BOOL CDlgBatchComposit::ImageProc(CRect* /*rect*/, BOOL final)
{
    if (!m_pDestination || !m_pWork) return FALSE;
    m_pDestination->SetProgressHandle(AfxGetMainWnd());
    m_bHasBaseTime = m_bPosFix && m_bShift && MidTime(*m_pDestination, &m_dBaseTime);
    const int method = static_cast<int>(
        static_cast<CComboBox*>(GetDlgItem(IDC_METHOD))->GetItemData(std::max(0, m_nMethod)));
    const BOOL done = Stack(method, final);
    if (!done) return FALSE;
    if (m_pNewDoc) m_pNewDoc->UpdateAllViews(nullptr);
    m_Run.Summary(LeftOutReport());
    return m_Run.m_nFailed == 0;
}

// ---- the stack
//
// Files are read a band of rows at a time, so memory does not grow with the length of the list: each file
// is read once whole to be registered (without registration only its header), then only the rows that the
// next band of result rows reads. A file stays open from band to band (up to a limit), and the band's files
// are read side by side.
//
// The median takes every entry (the destination's own from the copy made before); the sum and the average
// start from the destination's picture, which already holds the base entry, add every other entry's
// samples in double precision and round once into the destination (the average divided by the number of
// pictures in the sum).
//
// With registration every entry is read whole to be registered anyway: the sum and the average then add its
// samples at once, in the same order, into sums kept for the whole picture, so no file is read a second
// time. (Without the memory for those sums, the bands as above.)

namespace {

// An entry of the stack kept for the bands: a whole picture, or a file read by rows.
struct StackEntry {
    const CVelImage* image = nullptr;  // a whole picture: a document's, or a file kept whole
    std::unique_ptr<CVelImage> kept;   // a file of a type that cannot be read by rows
    CString path;                      // a file read by rows, its size and reference centre
    CReadParam params;
    CImageRowReader reader;
    bool keepOpen = false;
    int width = 0, height = 0;
    CfPoint centre;
    std::unique_ptr<CImgRowBand> band;  // its rows for the current band of result rows
    bool inBand = false;                // band holds them
    int first = 0, last = 0;            // the rows the band reads
    int code = 0;                       // how the band's read ended
    double dx = 0.0, dy = 0.0, rot = 0.0;
    double sine = 0.0, cosine = 1.0;  // of rot
};

// Row row of the picture (a whole image or a band of its rows) moved by (dx, dy) and turned (sine, cosine
// of the angle), plane plane (-1: its brightness), added to sum (width values; 0 where it does not cover
// the pixel), read through values and valid.
template <class Picture>
void AddRow(const Picture& picture, int row, double dx, double dy, double sine, double cosine, int plane, int width,
            float* values, unsigned char* valid, double* sum)
{
    picture.GetRowGrayRaw(0, width, row, dx, dy, sine, cosine, plane, values, valid);
    for (int x = 0; x < width; ++x) sum[x] += values[x];
}

// The views of the document (if any) repaint the rows.
void RedrawRows(CDocument* shown, CRect rows)
{
    if (!shown) return;
    for (POSITION pos = shown->GetFirstViewPosition(); pos;)
        if (CView* view = shown->GetNextView(pos)) view->SendMessage(WM_IMG_REDRAW, reinterpret_cast<WPARAM>(&rows), 0);
}

}  // namespace

// One run of the stack: the entries gathered (read, registered, and with sums for the whole picture added
// at once), then the sum, the average or the median written into the destination.
class CDlgBatchComposit::StackRun {
public:
    StackRun(CDlgBatchComposit& dlg, int method, BOOL final);
    ~StackRun() { m_Dlg.m_Lists.StopAhead(); }

    // The chip's pattern mapped from the list before the first match, then the matching ahead started;
    // FALSE when the user stopped the run.
    BOOL Prepare();
    // Every entry read and registered, in the list's order; FALSE when the user stopped the run.
    BOOL Gather();
    // The result into the destination by the run's way; FALSE when the user stopped the run.
    BOOL Write();
    // The result's observation times.
    void WriteTimes();

private:
    // The sums for the whole picture, started with the destination's own; none without the memory.
    void MakeSums();
    // The matching of the file entries done ahead on threads of their own, onto the run's reference.
    void StartMatchingAhead();
    // Every entry counted once into the reference's map of the chip's pattern (Prepare).
    BOOL MapPattern();
    // Entry i's image for the run: a file read by rows gives its header only where that is all the run
    // needs (head then holds it); null when it cannot be had (the reader has said why).
    CVelImage* ImageOf(int i, StackEntry& entry, CImgRowBand& head, bool& headOnly);
    // Entry i, with its image, counted, registered and added or kept for the bands.
    void Take(int i, std::unique_ptr<StackEntry> entry, CVelImage* image, bool headOnly);
    // The image added to the sums at once.
    void AddAtOnce(const CVelImage& image, const Registration& reg);
    void KeepOrClose(StackEntry& e);
    // The strategies.
    void WriteSums();
    BOOL SumBands();
    BOOL MedianBands();
    // The height of the bands: as high as the memory budget allows with every file's band held at once,
    // cut evenly.
    int BandRows() const;
    // The rows each file gives the band top .. bottom, read side by side where its reader allows.
    void ReadBand(int top, int bottom);
    // Row row of the band's sum (or average), from the destination's own picture and every entry's.
    void SumRow(int row, double divisor, std::vector<double>& sum, std::vector<float>& values,
                std::vector<unsigned char>& valid) const;

    CDlgBatchComposit& m_Dlg;
    const int m_nMethod;
    const BOOL m_bFinal;
    const bool m_bMedian;
    const int m_nWidth, m_nHeight, m_nPlanes;
    CDocument* const m_pShown;
    // The destination, every entry's reference, stays as it is until the entries are registered: the
    // matching keeps what it makes of it, and its work memory, for the run (and its threads).
    std::shared_ptr<CMatchingReference> m_pReference;
    bool m_bMatchAhead = false;
    std::vector<double> m_Sums;  // plane after plane, row after row; empty: the bands
    // (a vector would move entries while it grows; their readers stay where they are)
    std::vector<std::unique_ptr<StackEntry>> m_Entries;
    SpanOfTimes m_Span;
    int m_nOpenFiles = 0;
};

CDlgBatchComposit::StackRun::StackRun(CDlgBatchComposit& dlg, int method, BOOL final)
    : m_Dlg(dlg),
      m_nMethod(method),
      m_bFinal(final),
      m_bMedian(method == METHOD_MEDIAN),
      m_nWidth(dlg.m_pDestination->GetWidth()),
      m_nHeight(dlg.m_pDestination->GetHeight()),
      m_nPlanes(dlg.m_pDestination->GetPlanes()),
      m_pShown(dlg.m_pNewDoc ? dlg.m_pNewDoc : dlg.m_pDoc)
{
    if (dlg.m_bPosFix && dlg.m_nFixMethod == FIX_MATCHING)
        m_pReference = std::make_shared<CMatchingReference>(*dlg.m_pDestination);
    if (!m_bMedian && dlg.m_bPosFix) MakeSums();
}

BOOL CDlgBatchComposit::StackRun::Prepare()
{
    if (!MapPattern()) return FALSE;
    StartMatchingAhead();
    return TRUE;
}

// The chip's pattern stands still while the sky moves: it is mapped from every entry of the list, each read
// once here before the first match (CMatchingReference::CountPattern), the files read and counted ahead on
// threads of their own, with the run's progress and stop. An entry that cannot be read here quietly (a file
// of another type than FITS, a failed read) is not counted; the run reads it, and names it where that
// fails, when its turn comes.
BOOL CDlgBatchComposit::StackRun::MapPattern()
{
    // (the reference maps nothing from fewer than three pictures: each pair judges its own pattern then)
    constexpr int kLeastCounted = 3;
    CListTarget& list = m_Dlg.m_Lists.m_List;
    const int count = m_Dlg.m_Lists.GetCount();
    const bool baseListed = m_Dlg.m_nBaseIndex >= 0 && m_Dlg.m_nBaseIndex < count;
    if (!m_pReference || count + (baseListed ? 0 : 1) < kLeastCounted) return TRUE;
    m_pReference->BeginPatternCount();
    // (the destination's own picture is the base entry's: counted as that entry, or on its own)
    if (!baseListed) m_pReference->CountPattern(*m_Dlg.m_pDestination);
    std::vector<int> files;
    for (int i = 0; i < count; ++i)
        if (list.IsFile(i)) files.push_back(i);
    const std::int64_t frameBytes = std::int64_t(m_nWidth) * m_nHeight * m_nPlanes * std::int64_t(sizeof(float));
    const int threads = CBatchList::AheadThreads(3 * frameBytes);
    const std::shared_ptr<CMatchingReference> reference = m_pReference;
    m_Dlg.m_Lists.WorkAhead(files, threads, 2 * threads, [reference] {
        return CBatchList::AheadWork([reference](int, CVelImage& image) {
            reference->CountPattern(image);
            return std::unique_ptr<CBatchList::AheadOutcome>();
        });
    });
    CVelImage* destination = m_Dlg.m_pDestination;
    destination->ShowProgressInit(m_bFinal, kCompositeCaption, count);
    for (int i = 0; i < count; ++i) {
        if (list.IsDocument(i)) {
            if (const CVelImage* own = list.GetImage(i, FALSE, nullptr)) m_pReference->CountPattern(*own);
        } else {
            m_Dlg.m_Lists.EntryReadAhead(i);  // (counted there once read)
        }
        destination->ShowProgress(1);
        if (m_Dlg.Abort()) {
            m_Dlg.m_Lists.StopAhead();
            destination->ShowProgressEnd(nullptr);
            return FALSE;
        }
    }
    m_Dlg.m_Lists.StopAhead();
    destination->ShowProgressEnd(nullptr);
    m_pReference->EndPatternCount();
    return TRUE;
}

void CDlgBatchComposit::StackRun::MakeSums()
{
    const size_t count = static_cast<size_t>(m_nWidth) * m_nHeight * m_nPlanes;
    try {
        // on huge pages (fresh memory costs a fault per small page on first touch)
        m_Sums.reserve(count);
        AdviseHugePages(m_Sums.data(), sizeof(double) * m_Sums.capacity());
        m_Sums.resize(count);
    } catch (const std::bad_alloc&) {
        m_Sums = std::vector<double>{};
        return;
    }
    PoolFor(0, m_nHeight, 16, [&](int row) {
        for (int p = 0; p < m_nPlanes; ++p) {
            const float* own = m_Dlg.m_pWork->GetRowAdr(row, p);
            std::copy(own, own + m_nWidth, m_Sums.begin() + (static_cast<std::ptrdiff_t>(p) * m_nHeight + row) * m_nWidth);
        }
    });
}

// The matching, the heavy part of a registered stack, is done ahead for the file entries on threads of
// their own while the run adds the entries before, all onto the run's reference of the destination (which
// every match only reads). The same answers as the matching here would give, taken in the list's order.
void CDlgBatchComposit::StackRun::StartMatchingAhead()
{
    if (!m_pReference) return;
    std::vector<int> files;
    for (int i = 0; i < m_Dlg.m_Lists.GetCount(); ++i)
        if (i != m_Dlg.m_nBaseIndex && m_Dlg.m_Lists.m_List.IsFile(i)) files.push_back(i);
    // each thread's memory: the matching's transforms and the entries in work and waiting
    const std::int64_t frameBytes = std::int64_t(m_nWidth) * m_nHeight * m_nPlanes * std::int64_t(sizeof(float));
    const int threads = CBatchList::AheadThreads(6 * frameBytes);
    if (threads < 2 || files.size() < 2) return;
    CPrcMatching settings;
    const int maxGap = settings.GetMaxGap();
    const BOOL subpixel = settings.GetSubpixel();
    const std::shared_ptr<const CMatchingReference> reference = m_pReference;
    m_Dlg.m_Lists.WorkAhead(files, threads, 2 * threads, [reference, maxGap, subpixel] {
        return CBatchList::AheadWork([reference, maxGap, subpixel](int, CVelImage& image) {
            auto m = std::make_unique<AheadMatch>();
            m->found = CImgMatching::Match(*reference, &image, m->dx, m->dy, maxGap, subpixel, nullptr, &m->why) != 0;
            return std::unique_ptr<CBatchList::AheadOutcome>(std::move(m));
        });
    });
    m_bMatchAhead = true;
}

BOOL CDlgBatchComposit::StackRun::Gather()
{
    m_Dlg.m_nSummed = 1;  // the destination's own picture
    m_Dlg.m_LeftOut.clear();
    m_Dlg.m_LeftOutWhy.clear();
    for (int i = 0; i < m_Dlg.m_Lists.GetCount(); ++i) {
        auto entry = std::make_unique<StackEntry>();
        CImgRowBand head;
        bool headOnly = false;
        CVelImage* image = ImageOf(i, *entry, head, headOnly);
        Take(i, std::move(entry), image, headOnly);
        if (m_Dlg.Abort()) return FALSE;
    }
    return TRUE;
}

CVelImage* CDlgBatchComposit::StackRun::ImageOf(int i, StackEntry& entry, CImgRowBand& head, bool& headOnly)
{
    CListTarget& list = m_Dlg.m_Lists.m_List;
    if (list.IsFile(i)) {
        list.GetText(i, entry.path);
        CPicDoc::GetFileNameAndPrm(entry.path, &entry.params);
        if (!CanReadImageRows(&entry.params)) entry.path.Empty();
        if (!m_Dlg.m_bPosFix && !entry.path.IsEmpty()) {
            // Without registration only the header and the size are needed before the bands.
            list.SetCurSel(i);
            headOnly = true;
            int code = entry.reader.Open(entry.path, &entry.params);
            if (!code) code = entry.reader.Read(&head, -32, 0, 1);
            if (!code) {
                entry.height = entry.reader.GetHeight();
                return &head;
            }
            if (code != kRowsRefused) CVelImageIO::ReportFileError(code, entry.path);
            return nullptr;
        }
    }
    CVelImage* image = m_Dlg.m_Lists.EntryImage(i, FALSE, nullptr);
    // With registration every file entry is read whole: the next one while this one is in work.
    if (m_Dlg.m_bPosFix && !m_bMatchAhead) m_Dlg.m_Lists.ReadAhead(i + 1);
    return image;
}

void CDlgBatchComposit::StackRun::Take(int i, std::unique_ptr<StackEntry> entry, CVelImage* image, bool headOnly)
{
    CBatchRun& run = m_Dlg.m_Run;
    Registration reg;
    bool keep = false;
    if (!image) {
        m_Span.Add(image);
        ++run.m_nFailed;
    } else if (!m_bMedian && (i == m_Dlg.m_nBaseIndex || image == m_Dlg.m_pDestination)) {
        m_Span.Add(image);  // already in the destination
        ++run.m_nDone;
    } else if (!m_Dlg.Register(image, reg, !m_bMedian, m_pReference.get(),
                               m_bMatchAhead ? dynamic_cast<const AheadMatch*>(m_Dlg.m_Lists.WorkedAhead()) : nullptr)) {
        // left out of the stack and of its times, and named at the end
        CString name;
        m_Dlg.m_Lists.m_List.GetText(i, name);
        m_Dlg.m_LeftOut.push_back(name);
        m_Dlg.m_LeftOutWhy.push_back(reg.why);
        ++run.m_nFailed;
    } else if (!m_Sums.empty()) {
        m_Span.Add(image);
        ++m_Dlg.m_nSummed;
        AddAtOnce(*image, reg);  // in the sums
        ++run.m_nDone;
    } else {
        m_Span.Add(image);
        if (!m_bMedian) ++m_Dlg.m_nSummed;
        keep = true;
        StackEntry& e = *entry;
        e.dx = reg.dx;
        e.dy = reg.dy;
        e.rot = reg.rot;
        if (image == m_Dlg.m_pDestination) {
            // The destination is written row by row: its picture is read from the copy made before.
            e.path.Empty();
            e.image = m_Dlg.m_pWork.get();
        } else if (!e.path.IsEmpty()) {
            e.width = image->GetWidth();
            if (!headOnly) e.height = image->GetHeight();
            e.centre = image->GetStdCtr();
            e.band = std::make_unique<CImgRowBand>();
        } else if (m_Dlg.m_Lists.m_List.IsFile(i)) {
            e.kept = std::make_unique<CVelImage>();
            e.kept->CopyImage(*image, nullptr, nullptr);
            e.image = e.kept.get();
        } else {
            e.image = image;
        }
        ++run.m_nDone;
    }
    if (keep && !entry->path.IsEmpty()) KeepOrClose(*entry);
    else entry->reader.Close();
    if (keep) m_Entries.push_back(std::move(entry));
}

// An entry's samples added to the sums (0 where it does not cover the pixel), its rows side by side.
void CDlgBatchComposit::StackRun::AddAtOnce(const CVelImage& image, const Registration& reg)
{
    const double radians = reg.rot * imgop::kDegToRad;
    const double sine = std::sin(radians), cosine = std::cos(radians);
    PoolFor(0, m_nHeight, 4, [&](int row) {
        thread_local std::vector<float> values;
        thread_local std::vector<unsigned char> valid;
        values.resize(static_cast<size_t>(m_nWidth));
        valid.resize(static_cast<size_t>(m_nWidth));
        for (int p = 0; p < m_nPlanes; ++p) {
            // a colour entry gives a grey destination its brightness
            AddRow(image, row, reg.dx, reg.dy, sine, cosine, m_nPlanes == 1 ? -1 : p, m_nWidth, values.data(),
                   valid.data(), m_Sums.data() + (static_cast<std::ptrdiff_t>(p) * m_nHeight + row) * m_nWidth);
        }
    });
}

// Files stay open from band to band, as many as the limit allows; a compressed one, held in memory whole
// while open, is opened again for each band.
void CDlgBatchComposit::StackRun::KeepOrClose(StackEntry& e)
{
    if (!e.keepOpen && e.reader.IsOpen() && m_nOpenFiles < m_Dlg.m_nMedianOpenFiles && !e.reader.HoldsWholeFile()) {
        e.keepOpen = true;
        ++m_nOpenFiles;
    }
    if (!e.keepOpen) e.reader.Close();
}

BOOL CDlgBatchComposit::StackRun::Write()
{
    if (!m_Sums.empty()) {
        WriteSums();
        return TRUE;
    }
    for (auto& owned : m_Entries) {
        const double radians = owned->rot * imgop::kDegToRad;
        owned->sine = std::sin(radians);
        owned->cosine = std::cos(radians);
    }
    return m_bMedian ? MedianBands() : SumBands();
}

void CDlgBatchComposit::StackRun::WriteSums()
{
    CVelImage* destination = m_Dlg.m_pDestination;
    destination->ShowProgressInit(m_bFinal, kCompositeCaption, m_nHeight);
    const double divisor = m_nMethod == METHOD_AVERAGE ? m_Dlg.m_nSummed : 1.0;
    PoolFor(0, m_nHeight, 16, [&](int row) {
        for (int p = 0; p < m_nPlanes; ++p) {
            const double* sum = m_Sums.data() + (static_cast<std::ptrdiff_t>(p) * m_nHeight + row) * m_nWidth;
            float* out = destination->GetRowAdr(row, p);
            for (int x = 0; x < m_nWidth; ++x) out[x] = static_cast<float>(sum[x] / divisor);
        }
    });
    destination->ShowProgress(m_nHeight);
    destination->ShowProgressEnd(nullptr);
    RedrawRows(m_pShown, CRect(0, 0, m_nWidth, m_nHeight));
}

int CDlgBatchComposit::StackRun::BandRows() const
{
    std::int64_t bandRowBytes = 0;
    for (const auto& e : m_Entries)
        if (!e->path.IsEmpty()) bandRowBytes += std::int64_t(e->width) * m_nPlanes * sizeof(float);
    const std::int64_t fitting = bandRowBytes > 0 ? m_Dlg.m_nMedianBandBytes / bandRowBytes : m_nHeight;
    const int most = static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(fitting, kMedianBandRowsLeast),
                                                             std::max(m_nHeight, 1)));
    const int bands = (m_nHeight + most - 1) / most;
    return bands > 0 ? (m_nHeight + bands - 1) / bands : 1;
}

void CDlgBatchComposit::StackRun::ReadBand(int top, int bottom)
{
    // Files that cannot be read on other threads are read here.
    std::vector<StackEntry*> onThreads;
    for (auto& owned : m_Entries) {
        StackEntry& e = *owned;
        e.inBand = false;
        e.code = 0;
        if (e.path.IsEmpty() ||
            !CImgRowBand::RowsRead(e.dx, e.dy, e.rot, e.centre, m_nWidth, top, bottom, e.height, &e.first, &e.last))
            continue;
        // as many rows as the band before, where the image has them, so its store serves again
        const int held = e.band->GetHeight();
        if (e.last - e.first + 1 < held && held <= e.height) {
            e.last = std::min(e.height - 1, e.first + held - 1);
            e.first = e.last - held + 1;
        }
        if (!e.reader.IsOpen()) e.code = e.reader.Open(e.path, &e.params);
        if (!e.code && e.reader.ReadsOnAnyThread()) {
            onThreads.push_back(&e);
            continue;
        }
        if (!e.code) e.code = e.reader.Read(e.band.get(), -32, e.first, e.last - e.first + 1);
        e.inBand = true;
    }
    PoolRun(static_cast<int>(onThreads.size()), 1, PoolThreads(), [&](int first, int count, int) {
        for (int k = first; k < first + count; ++k) {
            StackEntry& e = *onThreads[static_cast<size_t>(k)];
            e.code = e.reader.Read(e.band.get(), -32, e.first, e.last - e.first + 1);
            e.inBand = true;
        }
    });
    for (auto& owned : m_Entries) {
        StackEntry& e = *owned;
        if (!e.inBand) continue;
        if (e.code || e.band->GetWidth() != e.width || e.reader.GetHeight() != e.height) {
            // Gone or changed since it was registered: it gives no more samples.
            if (e.code && e.code != kRowsRefused) CVelImageIO::ReportFileError(e.code, e.path);
            e.path.Empty();
            e.inBand = false;
            e.reader.Close();
            if (e.keepOpen) --m_nOpenFiles;
            e.keepOpen = false;
            --m_Dlg.m_Run.m_nDone;
            ++m_Dlg.m_Run.m_nFailed;
            continue;
        }
        KeepOrClose(e);
        e.band->SetPlace(e.first, e.height);
        e.band->SetStdCtr(e.centre);
    }
}

// Starts from the destination's own picture and adds every entry's samples (0 where an entry does not cover
// the pixel).
void CDlgBatchComposit::StackRun::SumRow(int row, double divisor, std::vector<double>& sum, std::vector<float>& values,
                                         std::vector<unsigned char>& valid) const
{
    for (int p = 0; p < m_nPlanes; ++p) {
        const float* own = m_Dlg.m_pWork->GetRowAdr(row, p);
        for (int x = 0; x < m_nWidth; ++x) sum[static_cast<size_t>(x)] = own[x];
        // a colour entry gives a grey destination its brightness
        const int plane = m_nPlanes == 1 ? -1 : p;
        for (const auto& owned : m_Entries) {
            const StackEntry& e = *owned;
            if (e.inBand)
                AddRow(*e.band, row, e.dx, e.dy, e.sine, e.cosine, plane, m_nWidth, values.data(), valid.data(), sum.data());
            else if (e.image)
                AddRow(*e.image, row, e.dx, e.dy, e.sine, e.cosine, plane, m_nWidth, values.data(), valid.data(), sum.data());
        }
        float* out = m_Dlg.m_pDestination->GetRowAdr(row, p);
        for (int x = 0; x < m_nWidth; ++x) out[x] = static_cast<float>(sum[static_cast<size_t>(x)] / divisor);
    }
}

BOOL CDlgBatchComposit::StackRun::SumBands()
{
    CVelImage* destination = m_Dlg.m_pDestination;
    destination->ShowProgressInit(m_bFinal, kCompositeCaption, m_nHeight);
    // The sum's progress ends however the run ends.
    const auto endProgress = [](CVelImage* image) { image->ShowProgressEnd(nullptr); };
    const std::unique_ptr<CVelImage, decltype(endProgress)> progress(destination, endProgress);
    const double divisor = m_nMethod == METHOD_AVERAGE ? m_Dlg.m_nSummed : 1.0;
    const int bandRows = BandRows();
    for (int top = 0; top < m_nHeight; top += bandRows) {
        const int bottom = std::min(m_nHeight, top + bandRows) - 1;
        ReadBand(top, bottom);
        // The band's rows side by side.
        PoolFor(top, bottom + 1, 1, [&](int row) {
            std::vector<double> sum(static_cast<size_t>(m_nWidth));
            std::vector<float> values(static_cast<size_t>(m_nWidth));
            std::vector<unsigned char> valid(static_cast<size_t>(m_nWidth));
            SumRow(row, divisor, sum, values, valid);
        });
        destination->ShowProgress(bottom - top + 1);
        RedrawRows(m_pShown, CRect(0, top, m_nWidth, bottom + 1));
        if (m_Dlg.Abort()) return FALSE;
    }
    return TRUE;
}

BOOL CDlgBatchComposit::StackRun::MedianBands()
{
    CImgMedianComposit stacked(m_Dlg.m_pDestination);
    const int bandRows = BandRows();
    for (int top = 0; top < m_nHeight; top += bandRows) {
        const int bottom = std::min(m_nHeight, top + bandRows) - 1;
        ReadBand(top, bottom);
        for (int row = top; row <= bottom; ++row) {
            for (const auto& owned : m_Entries) {
                const StackEntry& e = *owned;
                if (e.inBand)
                    stacked.StoreBand(e.band.get(), row, e.dx, e.dy, e.rot, bottom);
                else if (e.image)
                    stacked.Store(e.image, row, e.dx, e.dy, e.rot);
            }
            stacked.Calc();
            RedrawRows(m_pShown, CRect(0, row, m_nWidth, row + 1));
            if (m_Dlg.Abort()) return FALSE;
        }
    }
    return TRUE;
}

void CDlgBatchComposit::StackRun::WriteTimes()
{
    if (!m_Span.complete || m_Span.count == 0) return;
    const double average = m_Span.Mean();
    CFitsHeader& header = m_Dlg.m_pDestination->GetFitsHeader();
    if (m_bMedian)
        header.SetMidDateTime(&m_Span.start, &m_Span.end, average, 1, average);
    else
        header.SetMidDateTime(&m_Span.start, &m_Span.end, m_Span.Total(), m_Span.count, average);
}

BOOL CDlgBatchComposit::Stack(int method, BOOL final)
{
    StackRun run(*this, method, final);
    if (!run.Prepare() || !run.Gather() || !run.Write()) return FALSE;
    run.WriteTimes();
    return TRUE;
}

namespace {

// The night's stack: its fifty light frames in the list, as a user has them in their folder.
class CGalleryBatchComposit : public CDlgBatchComposit {
protected:
    BOOL OnInitDialog() override
    {
        const BOOL focus = CDlgBatchComposit::OnInitDialog();
        AddGalleryNightFrames(m_Lists.m_List);
        UpdateStatus();  // the count above the list, as adding files shows it
        return focus;
    }
};

}  // namespace

AFX_GALLERY_WINDOW("batchdlg", CDlgBatchComposit::IDD, CDlgBatchComposit, AFX_GALLERY_ONE_LOOK, []() {
    int shown = 1;
    CRegistry::UpdateReg(kBatchCompositSection, "DlgExtend", 0, shown, CRegistry::flag, TRUE);
    CGalleryBatchComposit dialog;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
