// An application with an MDI main frame and one document template, for the tests that open documents in
// windows. Close() closes every document without asking, takes the frame down, delivers what the
// closing posted and ends the application, so the next test starts from nothing.
#pragma once

#include <memory>

#include "App.h"
#include "DocTemplate.h"
#include "MDIFrame.h"

struct MdiTestApp {
    std::unique_ptr<CWinApp> app;
    CMDIFrameWnd* main = nullptr;
    CMultiDocTemplate* tmpl = nullptr;

    // The application, its frame (shown at width x height when width is given) and the template of doc and
    // view in MDI child frames; false when the frame cannot be made.
    bool Open(CRuntimeClass* doc, CRuntimeClass* view, int width = 0, int height = 0);
    void Close();
    // Posted events and deferred deletions delivered.
    static void Deliver();
};
