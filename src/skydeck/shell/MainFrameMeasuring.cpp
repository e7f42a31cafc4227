// The measuring windows the main frame owns for the image windows: the ten pixel-information windows, the
// photometry window, the 2-D and 3-D graphs and the measurement window. They hold images of documents, so
// the frame tells them when a document's image is replaced or the document closes.
#include "DlgGraph2D.h"
#include "DlgGraph3D.h"
#include "DlgMeasure.h"
#include "Document.h"
#include "MainFrame.h"
#include "PhotometryManager.h"
#include "PixelInfoManager.h"
#include "VelimgDoc.h"

// Reached from the one-shot timer that the first idle pass starts. m_pPixelInfo, made first,
// stands for the whole set: once it exists, a second call changes nothing.
void CMainFrame::CreateMeasuringWindows()
{
    if (m_pPixelInfo || m_bMeasuringDestroyed) return;
    m_pPixelInfo = new CPixelInfoManager;
    m_pPixelInfo->Create(this);
    m_pGraph2D = new CDlgGraph2D;
    m_pGraph2D->Create(this);
    m_pGraph3D = new CDlgGraph3D;
    m_pGraph3D->Create(this);
    m_pMeasure = new CDlgMeasure;
    m_pMeasure->Create(this);
    m_pPhotometry = new CPhotometryManager;
    m_pPhotometry->Create(this);
}

void CMainFrame::SaveMeasuringSettings()
{
    if (m_pPixelInfo) m_pPixelInfo->SaveSettings();
    if (m_pPhotometry) m_pPhotometry->SaveSettings();
}

void CMainFrame::DestroyMeasuringWindows()
{
    // Set before anything goes, so a timer tick that still arrives makes no new windows.
    m_bMeasuringDestroyed = true;
    // The frame holds these three as plain pointers, so each window is destroyed before its object
    // is deleted. The test passes over a null pointer and an object whose window is already gone.
    for (CWnd* window : {static_cast<CWnd*>(m_pGraph2D), static_cast<CWnd*>(m_pGraph3D),
                         static_cast<CWnd*>(m_pMeasure)})
        if (window && IsWindow(window->GetSafeHwnd())) window->DestroyWindow();
    delete m_pGraph2D;
    delete m_pGraph3D;
    delete m_pMeasure;
    delete m_pPhotometry;
    delete m_pPixelInfo;
    // The other methods test these pointers, so after this point a document notification or a
    // settings save does nothing.
    m_pGraph2D = nullptr;
    m_pGraph3D = nullptr;
    m_pMeasure = nullptr;
    m_pPhotometry = nullptr;
    m_pPixelInfo = nullptr;
}

// Only the photometry manager can refuse a close. Without it, before the windows are made or after
// they are destroyed, the answer is TRUE.
BOOL CMainFrame::CanCloseDocument(CDocument* doc)
{
    return m_pPhotometry ? (m_pPhotometry->CanCloseDocument(doc) ? TRUE : FALSE) : TRUE;
}

// Reaches only the graphs and the measurement window; the two managers hear of the document
// through DocumentClosed.
void CMainFrame::DocumentClosing(CDocument* doc)
{
    if (m_pGraph2D) m_pGraph2D->Hide(doc);
    if (m_pGraph3D) m_pGraph3D->Hide(doc);
    if (m_pMeasure) m_pMeasure->Hide(doc);
}

void CMainFrame::DocumentClosed(CDocument* doc)
{
    if (m_pPixelInfo) m_pPixelInfo->DocumentClosed(doc);
    if (m_pPhotometry) m_pPhotometry->DocumentClosed(doc);
}

void CMainFrame::DocumentImageReplaced(CDocument* doc)
{
    // A document of another class, or a null one, gives a null image, and the graphs are still
    // told. The managers get the document alone.
    auto* imageDoc = dynamic_cast<CVelimgDoc*>(doc);
    CVelImage* image = imageDoc ? imageDoc->GetImage() : nullptr;
    if (m_pGraph2D) m_pGraph2D->ImageReplaced(doc, image);
    if (m_pGraph3D) m_pGraph3D->ImageReplaced(doc, image);
    if (m_pPixelInfo) m_pPixelInfo->DocumentImageReplaced(doc);
    if (m_pPhotometry) m_pPhotometry->DocumentImageReplaced(doc);
}

void CMainFrame::ImageListsChanged()
{
    if (m_pPhotometry) m_pPhotometry->UpdateImageLists();
}

void CMainFrame::ShowGraph2D(CDocument* doc, CVelImage* image, CPoint p1, CPoint p2)
{
    if (CDlgGraph2D* graph = GetGraph2DWindow()) graph->Show(doc, image, p1, p2);
}

void CMainFrame::ShowGraph3D(CDocument* doc, CVelImage* image, CPoint topLeft, CPoint bottomRight)
{
    if (CDlgGraph3D* graph = GetGraph3DWindow()) graph->Show(doc, image, topLeft, bottomRight);
}

void CMainFrame::ReloadMeasureSettings()
{
    // Nothing is lost by a call before the window exists only in the sense that there is nothing
    // to reload yet.
    if (m_pMeasure) m_pMeasure->Reload();
}

void CMainFrame::OnBatchComposit() { CVelimgDoc::RunBatchComposit(nullptr); }
void CMainFrame::OnBatchDarkFlat1() { CVelimgDoc::RunBatchDarkFlat1(); }
void CMainFrame::OnBatchDarkFlat2() { CVelimgDoc::RunBatchDarkFlat2(); }
