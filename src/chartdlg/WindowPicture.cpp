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
    explicit PictureFilter(QWidget* widget) : QObject(widget), m_widget(widget) { widget->installEventFilter(this); }

    QImage picture;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_widget || event->type() != QEvent::Paint || picture.isNull()) return false;
        QPainter painter(m_widget);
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
    widget->update();
    return true;
}

QImage GetWindowPicture(CWnd* wnd)
{
    QWidget* widget = wnd && ::IsWindow(wnd) ? wnd->GetWidget() : nullptr;
    PictureFilter* filter = FilterOf(widget, false);
    return filter ? filter->picture : QImage();
}
