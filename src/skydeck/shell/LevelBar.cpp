/*
 * Keeps a two-thumb slider, embedded in a toolbar, in step with one document's display levels.
 * SetLevels turns levels into positions and shows them; thumb messages and keyboard steps go the
 * other way, and SendLevelPercent hands the result to a view. m_nLower and m_nUpper cache the last
 * known positions, which the steps refresh from the slider before judging a move. Create has to
 * succeed first, because the other paths talk to the slider window.
 */
#include "LevelBar.h"

#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "MDIFrame.h"
#include "SliderCtl.h"
#include "VelMessages.h"
#include "View.h"

namespace {
constexpr int kStep = 5;     // positions of one keyboard step
constexpr int kMinGap = 10;  // the thumbs keep this far apart when stepped
constexpr UINT kTitleId = 1301;
}  // namespace

BEGIN_MESSAGE_MAP(CLevelBar, CToolBar)
    ON_MESSAGE(CUSTOM_SLIDER_THUMB1, OnThumb1)
    ON_MESSAGE(CUSTOM_SLIDER_THUMB2, OnThumb2)
END_MESSAGE_MAP()

BOOL CLevelBar::Create(CFrameWnd* frame)
{
    const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                        CBRS_SIZE_DYNAMIC;
    if (!CreateEx(frame, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_WRAPABLE, style, CRect(1, 1, 1, 1),
                  IDR_LEVELBAR) ||
        !LoadToolBar(IDR_LEVELBAR))
        return FALSE;
    m_nLower = m_nUpper = 0;
    const int index = CommandToIndex(ID_SLIDER);
    if (index < 0) return FALSE;
    // Turning the button into a separator of the slider's width reserves a gap in the bar over
    // which the child window is laid.
    SetButtonInfo(index, ID_SLIDER, TBBS_SEPARATOR, kSliderWidth);
    CRect first, second;
    GetItemRect(0, &first);
    GetItemRect(1, &second);
    // The left edge is twice the width of the first two items together, which is the start of the
    // fifth item as long as items 2 and 3 repeat the widths of items 0 and 1.
    const CRect place(2 * (first.Width() + second.Width()), 0, 2 * (first.Width() + second.Width()) + kSliderWidth,
                      first.Height());
    CustomRegister(nullptr);
    if (!m_wndSlider.Create("CustomSlider", nullptr, WS_CHILD | WS_VISIBLE, place, this, ID_SLIDER)) return FALSE;
    CustomShowSliderScale(&m_wndSlider, 1, 0);
    CustomSetSliderScale(&m_wndSlider, 10, 0);
    CString title;
    title.LoadString(kTitleId);
    SetWindowText(title);
    EnableDocking(CBRS_ALIGN_ANY);
    return TRUE;
}

int CLevelBar::LevelPosition(double dataMin, double dataMax, double level)
{
    // With data 0..1000, level 500 gives 25 + 50 = 75, and level -300 gives 25 - 30 = -5, which is
    // held at 0. An empty range returns early to avoid a division by zero, and clamping before the
    // cast keeps far-off levels out of the int conversion.
    const double range = dataMax - dataMin;
    if (range == 0.0) return 0;
    const double position = 25.0 + std::trunc(100.0 * (level - dataMin) / range);
    if (position <= 0.0) return 0;
    if (position >= kMaxPosition) return kMaxPosition;
    return static_cast<int>(position);
}

void CLevelBar::SetLevels(double dataMin, double dataMax, double lower, double upper)
{
    m_nLower = LevelPosition(dataMin, dataMax, lower);
    m_nUpper = LevelPosition(dataMin, dataMax, upper);
    // The range is set before the positions, so that both thumbs are placed on the 0..150 scale.
    CustomSetSliderRange(&m_wndSlider, 0, kMaxPosition, 0);
    CustomSetSliderPos1(&m_wndSlider, m_nLower, TRUE);
    CustomSetSliderPos2(&m_wndSlider, m_nUpper, TRUE);
}

void CLevelBar::SendLevelPercent(int which, int percent)
{
    if (!m_pDocument) return;
    CDocManager& manager = AfxGetDocManager();
    POSITION tpos = manager.GetFirstDocTemplatePosition();
    CDocTemplate* tmpl = tpos ? manager.GetNextDocTemplate(tpos) : nullptr;
    if (!tmpl) return;
    // The stored pointer is only compared with the open documents and is not followed until a
    // match is found, so a document that has been closed ends in no message. Only documents of the
    // first template are searched.
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) {
        if (tmpl->GetNextDoc(pos) != m_pDocument) continue;
        POSITION vpos = m_pDocument->GetFirstViewPosition();
        if (CView* view = vpos ? m_pDocument->GetNextView(vpos) : nullptr)
            view->SendMessage(WM_IMG_SETLEVELPERCENT, static_cast<WPARAM>(which), static_cast<LPARAM>(percent));
        return;
    }
}

LRESULT CLevelBar::OnThumb1(WPARAM wParam, LPARAM)
{
    // The low word carries the thumb's position; taking off the 25 positions below the data
    // minimum turns 75 into 50 percent. The result runs from -25 to 125, so levels outside the
    // data range can be asked for.
    m_nLower = LOWORD(wParam);
    SendLevelPercent(1, m_nLower - 25);
    return 0;
}

LRESULT CLevelBar::OnThumb2(WPARAM wParam, LPARAM)
{
    m_nUpper = LOWORD(wParam);
    SendLevelPercent(0, m_nUpper - 25);
    return 0;
}

void CLevelBar::ReadPositions()
{
    m_nLower = CustomGetSliderPos1(&m_wndSlider);
    m_nUpper = CustomGetSliderPos2(&m_wndSlider);
}

void CLevelBar::StepLowerUp()
{
    ReadPositions();
    if (m_nLower >= m_nUpper - kMinGap) return;
    m_nLower += kStep;
    SendLevelPercent(1, m_nLower - 25);
    CustomSetSliderPos1(&m_wndSlider, m_nLower, TRUE);
}

void CLevelBar::StepLowerDown()
{
    ReadPositions();
    // A step from 5 reaches 0 exactly; from 4 it is refused rather than shortened.
    if (m_nLower < kStep) return;
    m_nLower -= kStep;
    SendLevelPercent(1, m_nLower - 25);
    CustomSetSliderPos1(&m_wndSlider, m_nLower, TRUE);
}

void CLevelBar::StepUpperUp()
{
    ReadPositions();
    // The last step allowed is from 145 to 150; from 146 on nothing moves.
    if (m_nUpper > kMaxPosition - kStep) return;
    m_nUpper += kStep;
    SendLevelPercent(0, m_nUpper - 25);
    CustomSetSliderPos2(&m_wndSlider, m_nUpper, TRUE);
}

void CLevelBar::StepUpperDown()
{
    ReadPositions();
    if (m_nUpper <= m_nLower + kMinGap) return;
    m_nUpper -= kStep;
    SendLevelPercent(0, m_nUpper - 25);
    CustomSetSliderPos2(&m_wndSlider, m_nUpper, TRUE);
}
