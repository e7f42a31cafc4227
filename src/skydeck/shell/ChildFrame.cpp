/*
 * Composes an image window's caption from the document title, the window number, the colour state
 * and the zoom. OnUpdateFrameTitle gathers these from the frame's document and view, MakeCaption
 * joins them, and ZoomText turns the zoom index into a percentage. The finished text goes to the
 * framework window and to the Qt sub-window, so both show the same title.
 */
#include "ChildFrame.h"

#include <QMdiSubWindow>

#include "Document.h"
#include "NumericDDX.h"
#include "Resources.h"
#include "VelImage.h"
#include "VelimgDoc.h"
#include "VelimgView.h"
#include "ViewGeometry.h"

namespace {
constexpr UINT IDS_COLOR = 1319;
constexpr UINT IDS_MONOCHROME = 1320;

// The image view the caption's zoom comes from: the active one, else the first of this frame.
CVelimgView* CaptionView(CChildFrame& frame, CDocument* doc)
{
    if (auto* view = dynamic_cast<CVelimgView*>(frame.GetActiveView())) return view;
    for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
        auto* view = dynamic_cast<CVelimgView*>(doc->GetNextView(pos));
        // One document can have views in several frames, so a view found through it counts only
        // when its parent is this frame.
        if (view && view->GetParentFrame() == &frame) return view;
    }
    return nullptr;
}
}  // namespace

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
END_MESSAGE_MAP()

CChildFrame::CChildFrame() = default;
CChildFrame::~CChildFrame() = default;

CString CChildFrame::ZoomText(int zoomIndex)
{
    CString percent;
    // A factor of 2/3 gives "66.7"; a factor of 1 gives "100.0", which StripZero shortens to
    // "100".
    percent.Format("%.1f", 100.0 * CViewGeometry::Factor(zoomIndex));
    CString text;
    text.Format("(%s%%)", StripZero(percent).GetString());
    return text;
}

CString CChildFrame::MakeCaption(const CString& title, int window, BOOL colour, int zoomIndex)
{
    CString text = title;
    if (window > 0) text.AppendFormat(":%d", window);
    CString kind;
    LoadString(colour ? IDS_COLOR : IDS_MONOCHROME, kind);
    return text + " " + kind + " " + ZoomText(zoomIndex);
}

void CChildFrame::OnUpdateFrameTitle(BOOL addToTitle)
{
    // The main frame's title is refreshed first, because the returns below may leave this window's
    // own caption untouched.
    if (CMDIFrameWnd* main = GetMDIFrame()) main->OnUpdateFrameTitle(TRUE);
    if (!(m_frameStyle & FWS_ADDTOTITLE)) return;
    CDocument* doc = addToTitle ? GetActiveDocument() : nullptr;
    if (!doc) return;
    auto* imageDoc = dynamic_cast<CVelimgDoc*>(doc);
    const BOOL colour = imageDoc && imageDoc->GetImage() && imageDoc->GetImage()->IsColor();
    CVelimgView* view = CaptionView(*this, doc);
    // With no image view in this frame, zoom index 1 is used.
    const CString text = MakeCaption(doc->GetTitle(), m_nWindow, colour, view ? view->GetGeometry().GetZoom() : 1);
    CString old;
    GetWindowText(old);
    if (old == text) return;
    SetWindowText(text);
    if (QMdiSubWindow* sub = GetSubWindow()) sub->setWindowTitle(QString::fromUtf8(text.GetString()));
}
