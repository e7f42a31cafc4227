/*
 * Builds the application, frame and document template in that order and takes them down in
 * reverse.
 */
#include "MdiTestApp.h"

#include <QCoreApplication>

#include "DocManager.h"
#include "Document.h"

bool MdiTestApp::Open(CRuntimeClass* doc, CRuntimeClass* view, int width, int height)
{
    app = std::make_unique<CWinApp>("Skytest");
    main = new CMDIFrameWnd;
    if (!main->LoadFrame(0, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) return false;
    if (width > 0) {
        main->MoveWindow(0, 0, width, height);
        main->ShowWindow(SW_SHOW);
    }
    app->m_pMainWnd = main;
    tmpl = new CMultiDocTemplate(0, doc, RUNTIME_CLASS(CMDIChildWnd), view);
    AfxGetDocManager().AddDocTemplate(tmpl);
    return true;
}

void MdiTestApp::Close()
{
    // tmpl is still null when Open failed at the frame.
    if (tmpl)
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) tmpl->GetNextDoc(pos)->SetModifiedFlag(FALSE);
    AfxGetDocManager().CloseAllDocuments(FALSE);
    AfxGetDocManager().RemoveAllTemplates();
    tmpl = nullptr;
    if (main && IsWindow(main)) main->DestroyWindow();
    main = nullptr;
    // Comes before the reset, so that what the closing posted is handled while the application
    // still exists.
    Deliver();
    app.reset();
}

void MdiTestApp::Deliver()
{
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions pending outside a running event loop, so they are
    // sent by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
