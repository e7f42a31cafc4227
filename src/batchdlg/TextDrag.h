// Plain text moved between controls by dragging: a drop target on a control and the start of a copy drag.
// The text travels as the program's UTF-8 bytes in Qt's plain-text form. UI thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

#include "FwString.h"
#include "Wnd.h"

class QMimeData;
class QWidget;

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;

// The text a drop or paste offers; FALSE when the data holds no text.
BOOL AfxDataText(const QMimeData* data, CString& text);

// Receives drops on one control. The points are in the coordinates of the widget that shows the
// control's contents (a list's viewport).
class CTextDropTarget {
public:
    CTextDropTarget() = default;
    CTextDropTarget(const CTextDropTarget&) = delete;
    CTextDropTarget& operator=(const CTextDropTarget&) = delete;
    virtual ~CTextDropTarget();

    // Accepts drops on the window's widget (its viewport for a list); FALSE when it has none. Registering
    // again moves the target.
    BOOL Register(CWnd* wnd);
    void Revoke();

    virtual DWORD OnDragEnter(CWnd* wnd, const QMimeData* data, CPoint point);
    virtual DWORD OnDragOver(CWnd* wnd, const QMimeData* data, CPoint point);
    virtual BOOL OnDrop(CWnd* wnd, const QMimeData* data, DWORD effect, CPoint point) = 0;

private:
    class Filter;
    QPointer<QObject> m_filter;  // owned by the widget, which may go first
};

// The widget a control shows its contents in: the viewport of a scroll area, else the widget itself.
QWidget* AfxContentWidget(CWnd* wnd);

// Starts a copy drag of text from the window and returns when it ends.
void AfxDragText(CWnd* source, const CString& text);
// Tests: replaces the drag (null restores the real one), so no drag loop runs.
void AfxSetTextDragHook(std::function<void(CWnd* source, const CString& text)> hook);
