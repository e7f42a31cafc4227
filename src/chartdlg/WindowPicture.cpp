#include "WindowPicture.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "Wnd.h"

namespace {

// Lives as a child of the widget it paints, so it goes with it.
class PictureFilter : public QObject {
public:
    explicit PictureFilter(QWidget* widget) : QObject(widget), m_widget(widget)
    {
        widget->installEventFilter(this);
        // The picture covers the window: what lies under it is not painted first, so showing a picture
        // never makes the parent paint again.
        widget->setAttribute(Qt::WA_OpaquePaintEvent);
    }

    QImage picture;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_widget || event->type() != QEvent::Paint || picture.isNull()) return false;
        QPainter painter(m_widget);
        const QRect area = m_widget->rect();
        if (picture.width() < area.width() || picture.height() < area.height())
            painter.fillRect(area, m_widget->palette().window());
        painter.drawImage(QPoint(0, 0), picture);
        return true;
    }

private:
    QPointer<QWidget> m_widget;
};

PictureFilter* FilterOf(QWidget* widget, bool make)
{
    if (!widget) return nullptr;
    const auto children = widget->children();
    for (QObject* child : children)
        if (auto* filter = dynamic_cast<PictureFilter*>(child)) return filter;
    return make ? new PictureFilter(widget) : nullptr;
}

}  // namespace

bool ShowWindowPicture(CWnd* wnd, const QImage& picture)
{
    QWidget* widget = wnd && ::IsWindow(wnd) ? wnd->GetWidget() : nullptr;
    PictureFilter* filter = FilterOf(widget, true);
    if (!filter) return false;
    filter->picture = picture;
    widget->repaint();
    return true;
}

QImage GetWindowPicture(CWnd* wnd)
{
    QWidget* widget = wnd && ::IsWindow(wnd) ? wnd->GetWidget() : nullptr;
    PictureFilter* filter = FilterOf(widget, false);
    return filter ? filter->picture : QImage();
}
