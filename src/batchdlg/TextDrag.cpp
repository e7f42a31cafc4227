/*
 * Connects text drags and drops to Qt's events. AfxDragText packs the text into a QMimeData and
 * runs the drag; on the receiving side a filter on the content widget turns drag and drop events
 * into calls of a CTextDropTarget, whose OnDrop can read the text with AfxDataText. Register
 * installs the filter, Revoke detaches it, and a hook can take the place of the real drag.
 */
#include "TextDrag.h"

#include <QAbstractScrollArea>
#include <QDrag>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace {

std::function<void(CWnd*, const CString&)>& DragHook()
{
    static std::function<void(CWnd*, const CString&)> hook;
    return hook;
}

Qt::DropAction ToAction(DWORD effect) { return effect & DROPEFFECT_COPY ? Qt::CopyAction : Qt::IgnoreAction; }

}  // namespace

QWidget* AfxContentWidget(CWnd* wnd)
{
    QWidget* w = wnd ? wnd->GetWidget() : nullptr;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area->viewport();
    return w;
}

BOOL AfxDataText(const QMimeData* data, CString& text)
{
    if (!data || !data->hasText()) return FALSE;
    text = CString(data->text().toUtf8().constData());
    return TRUE;
}

// The widget owns the filter, while the target can go at any time: after Forget, events pass
// through untouched.
class CTextDropTarget::Filter final : public QObject {
public:
    Filter(CTextDropTarget* target, CWnd* wnd, QWidget* widget) : QObject(widget), m_target(target), m_wnd(wnd) {}
    void Forget() { m_target = nullptr; }

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (!m_target) return false;
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* d = static_cast<QDragMoveEvent*>(e);
            const QPoint p = d->position().toPoint();
            // QDragEnterEvent derives from QDragMoveEvent, so the one cast serves both events.
            const DWORD effect = e->type() == QEvent::DragEnter ? m_target->OnDragEnter(m_wnd, d->mimeData(), CPoint(p.x(), p.y()))
                                                               : m_target->OnDragOver(m_wnd, d->mimeData(), CPoint(p.x(), p.y()));
            if (effect == DROPEFFECT_NONE) {
                d->ignore();
            } else {
                d->setDropAction(ToAction(effect));
                d->accept();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            const QPoint p = d->position().toPoint();
            if (m_target->OnDrop(m_wnd, d->mimeData(), DROPEFFECT_COPY, CPoint(p.x(), p.y()))) {
                d->setDropAction(Qt::CopyAction);
                d->accept();
            } else {
                d->ignore();
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    CTextDropTarget* m_target;
    CWnd* m_wnd;
};

CTextDropTarget::~CTextDropTarget() { Revoke(); }

BOOL CTextDropTarget::Register(CWnd* wnd)
{
    // Done before the widget is looked up: a failed Register also ends the earlier registration.
    Revoke();
    QWidget* widget = AfxContentWidget(wnd);
    if (!widget) return FALSE;
    widget->setAcceptDrops(true);
    if (QWidget* outer = wnd->GetWidget(); outer != widget) outer->setAcceptDrops(true);
    m_filter = new Filter(this, wnd, widget);
    widget->installEventFilter(m_filter);
    return TRUE;
}

void CTextDropTarget::Revoke()
{
    if (auto* filter = static_cast<Filter*>(m_filter.data())) {
        filter->Forget();
        // Deleted later rather than now, because Revoke may be called from OnDrop, while this
        // filter is still handling the event.
        filter->deleteLater();
    }
    m_filter = nullptr;
}

// By default each drag is welcomed, whatever its data; whether it is used is decided in OnDrop.
DWORD CTextDropTarget::OnDragEnter(CWnd*, const QMimeData*, CPoint) { return DROPEFFECT_COPY; }
DWORD CTextDropTarget::OnDragOver(CWnd*, const QMimeData*, CPoint) { return DROPEFFECT_COPY; }

void AfxDragText(CWnd* source, const CString& text)
{
    // The hook comes before the widget check, so it is called even for a window without a widget.
    if (DragHook()) return DragHook()(source, text);
    QWidget* widget = source ? source->GetWidget() : nullptr;
    if (!widget) return;
    auto* drag = new QDrag(widget);
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(text.GetString()));
    drag->setMimeData(data);
    // Runs its own event loop until the drop or cancel. The drag owns the data, and Qt disposes of
    // the drag object itself.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void AfxSetTextDragHook(std::function<void(CWnd*, const CString&)> hook) { DragHook() = std::move(hook); }
