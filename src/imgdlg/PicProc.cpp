/*
 * Runs one-step image commands that read from the undo image and write into the displayed one. Set
 * must come first. The picture operations go through Run, which checks the binding, catches memory
 * failures and decides which message a 0 result deserves. SetAutoLevel stays outside Run: it only
 * measures the displayed image and stores settings, so it needs no undo image.
 */
#include "PicProc.h"

#include <new>

#include "App.h"
#include "Busy.h"
#include "Document.h"
#include "FwException.h"
#include "ImgDlgStrings.h"
#include "ImgFlip.h"
#include "ImgInvert.h"
#include "ImgRotate.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "PicStrings.h"
#include "PrcAutoLevel.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "View.h"

namespace {

// Texts of the failure message: "%s" is the command's name.
constexpr UINT IDS_ONESTEP_FAILED = 8461;
constexpr UINT IDS_CMD_MIRROR = 8462;
constexpr UINT IDS_CMD_UPDOWN = 8463;
constexpr UINT IDS_CMD_COLOR = 8464;
constexpr UINT IDS_CMD_GRAY = 8465;
constexpr UINT IDS_CMD_ROTATE = 8466;
constexpr UINT IDS_CMD_INVERT = 8467;

constexpr double kAutoLevelStep = 1e-6;  // the settings keep six decimals

}  // namespace

void CPicProc::Set(CDocument* document, CVelImage* image, CVelImage* undo)
{
    m_pDoc = document;
    m_pImage = image;
    m_pUndo = undo;
}

// An empty undo image counts as unbound, because the operations take their source from it.
BOOL CPicProc::Bound() const { return m_pImage && m_pUndo && !m_pUndo->IsEmpty(); }

// A 0 result ends in one of three ways: the memory message, silence after a user stop, or the
// command's failure text. Memory is tested first, so it is reported even if the stop count rose as
// well.
template <class Fn>
int CPicProc::Run(UINT commandId, Fn&& operation)
{
    // Both counts are compared with their later values, so only events during this operation
    // matter. The memory count also reveals a shortage that was recorded without an exception
    // reaching this function.
    const UINT memoryBefore = AfxOutOfMemoryCount();
    const UINT stopsBefore = AfxBusyStopCount();
    int result = 0;
    bool outOfMemory = false;
    {
        // The inner block ends the wait cursor before a message box can appear.
        CWaitCursor wait;
        try {
            // Without the picture to work from there is nothing to compute: a failure, not a blank result.
            result = Bound() ? operation() : 0;
        } catch (CMemoryException* e) {
            // The exception arrives by pointer and is released through its own Delete.
            e->Delete();
            outOfMemory = true;
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    }
    if (result) return result;
    if (outOfMemory || AfxOutOfMemoryCount() != memoryBefore) {
        AfxMessageBox(IDS_PIC_NO_MEMORY, MB_OK);
    } else if (AfxBusyStopCount() == stopsBefore) {
        CString text;
        text.Format(ImgDlgString(IDS_ONESTEP_FAILED), ImgDlgString(commandId).GetString());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
    return 0;
}

int CPicProc::DoMirror()
{
    return Run(IDS_CMD_MIRROR, [&] {
        // The first argument of Do picks the direction: 1 reverses each row, while DoUpdown passes
        // 0 to reverse the row order.
        const int done = ImgApply<CImgFlip>(*m_pImage, [&](CImgFlip& op) { return op.Do(1, m_pUndo, 1); });
        // The result is held in done because the reference points are reset after the flip,
        // whatever it returned.
        m_pImage->InitStdPt();
        return done;
    });
}

int CPicProc::DoUpdown()
{
    return Run(IDS_CMD_UPDOWN, [&] {
        const int done = ImgApply<CImgFlip>(*m_pImage, [&](CImgFlip& op) { return op.Do(0, m_pUndo, 1); });
        m_pImage->InitStdPt();
        return done;
    });
}

int CPicProc::DoColorMode()
{
    return Run(IDS_CMD_COLOR, [&] { return m_pImage->ToColor(m_pUndo, 1); });
}

int CPicProc::DoGrayMode()
{
    return Run(IDS_CMD_GRAY, [&] { return m_pImage->ToGray(m_pUndo, 1); });
}

int CPicProc::DoRotate90C()
{
    return Run(IDS_CMD_ROTATE, [&] {
        // With a source height of 3, result (0, 0) comes from source (0, 2), the bottom left
        // corner.
        const int done = ImgApply<CImgRotate>(*m_pImage, [&](CImgRotate& op) { return op.Do90(1, m_pUndo, 1); });
        m_pImage->InitStdPt();
        return done;
    });
}

int CPicProc::DoRotate90R()
{
    return Run(IDS_CMD_ROTATE, [&] {
        // With a source width of 4, result (0, 0) comes from source (3, 0), the top right corner.
        const int done = ImgApply<CImgRotate>(*m_pImage, [&](CImgRotate& op) { return op.Do90(0, m_pUndo, 1); });
        m_pImage->InitStdPt();
        return done;
    });
}

int CPicProc::DoRotate180()
{
    return Run(IDS_CMD_ROTATE, [&] {
        const int done = ImgApply<CImgRotate>(*m_pImage, [&](CImgRotate& op) { return op.Do180(m_pUndo, 1); });
        m_pImage->InitStdPt();
        return done;
    });
}

int CPicProc::DoInvert(CRect* rect)
{
    // A rectangle dragged from (50, 40) to (10, 20) becomes left 10, top 20, right 50, bottom 40.
    // The caller's own object changes; a null rect is passed on as it is.
    if (rect) rect->NormalizeRect();
    return Run(IDS_CMD_INVERT, [&] {
        ImgApply<CImgInvert>(*m_pImage, [&](CImgInvert& op) { op.Do(m_pUndo, rect, 1); });
        return 1;
    });
}

int CPicProc::SetAutoLevel()
{
    // Each path returns 1, so the result does not tell whether settings were stored.
    if (!m_pImage || m_pImage->IsEmpty()) return 1;
    CRect selection;
    CRect* rect = nullptr;
    if (m_pDoc) {
        POSITION pos = m_pDoc->GetFirstViewPosition();
        if (CView* view = pos ? m_pDoc->GetNextView(pos) : nullptr) {
            // SendMessage returns only after the view has handled the message, so the address of a
            // local can be passed.
            view->SendMessage(WM_IMG_GETSELECTION, reinterpret_cast<WPARAM>(&selection), 0);
            rect = &selection;
        }
    }
    CWaitCursor wait;
    double low = 0.0, high = 0.0;
    // rect is still null here when the document or its first view is absent.
    const int found = ImgApply<CImgAutoLevel>(*m_pImage, [&](CImgAutoLevel& op) { return op.Get(low, high, rect); });
    if (!found) return 1;
    CFltPtrCtrl cut;
    CPrcAutoLevel::WriteReg(cut.V(low, kAutoLevelStep), cut.V(high, kAutoLevelStep));
    return 1;
}
