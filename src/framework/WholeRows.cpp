// A list box or a tree shows whole rows: the bottom of its view that cannot hold a whole row is left blank
// inside the frame, the way a list box of whole-row height shrinks to its last whole row.
#include <QAbstractScrollArea>
#include <QEvent>
#include <QListView>
#include <QPointer>
#include <QTreeView>

#include "ControlsInternal.h"

namespace {

constexpr char kKept[] = "fwWholeRows";  // property: the list keeps whole rows

// Reaches the scroll area's own margins around its view, which only a scroll area may set.
struct ViewMargins : QAbstractScrollArea {
    using QAbstractScrollArea::setViewportMargins;
    using QAbstractScrollArea::viewportMargins;
};

class WholeRowsKeeper : public QObject {
public:
    explicit WholeRowsKeeper(QAbstractItemView* list) : QObject(list), m_list(list)
    {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
        // The blank strip is the list's own ground, not the dialog's.
        list->setBackgroundRole(QPalette::Base);
        list->setAutoFillBackground(true);
        Watch(list->model());
    }

    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::FontChange:
        case QEvent::StyleChange: Fit(); break;
        default: break;
        }
        return false;
    }

private:
    void Watch(QAbstractItemModel* model)
    {
        if (!model) return;
        // Rows come and go many at a time (a list filled with a night's files): the fit waits until they
        // are all in, since measuring a row lays out every row of the list.
        connect(model, &QAbstractItemModel::rowsInserted, this, &WholeRowsKeeper::FitLater);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &WholeRowsKeeper::FitLater);
        connect(model, &QAbstractItemModel::modelReset, this, &WholeRowsKeeper::FitLater);
        connect(model, &QAbstractItemModel::layoutChanged, this, &WholeRowsKeeper::FitLater);
    }

    void FitLater()
    {
        if (m_pending) return;
        m_pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pending = false;
                Fit();
            },
            Qt::QueuedConnection);
    }

    void Fit()
    {
        // A list being destroyed clears its model, which says so, while the keeper (its child) still
        // listens: by then the list is no longer a list or tree view, so the casts find none and nothing is
        // fitted.
        QListView* listView = qobject_cast<QListView*>(m_list.data());
        QAbstractItemView* list = listView ? static_cast<QAbstractItemView*>(listView) : qobject_cast<QTreeView*>(m_list.data());
        if (!list) return;
        QAbstractItemModel* model = list->model();
        if (!model || model->rowCount(list->rootIndex()) == 0) return;
        // Before the view has laid its rows out, the delegate's measure of the first.
        int height = list->visualRect(model->index(0, 0, list->rootIndex())).height();
        if (height <= 0) height = list->sizeHintForRow(0);
        const int row = height + (listView ? listView->spacing() : 0);
        if (row <= 0) return;
        QMargins (QAbstractScrollArea::*get)() const = &ViewMargins::viewportMargins;
        QMargins margins = (list->*get)();
        const int whole = list->viewport()->height() + margins.bottom();
        const int spare = whole >= row ? whole % row : 0;
        if (spare == margins.bottom()) return;
        margins.setBottom(spare);
        void (QAbstractScrollArea::*set)(const QMargins&) = &ViewMargins::setViewportMargins;
        (list->*set)(margins);
    }

    // Held as a plain object: a typed guard would cast a half-destroyed list to a list view.
    QPointer<QObject> m_list;
    bool m_pending = false;  // a fit is queued
};

}  // namespace

void fw::KeepWholeRows(QAbstractItemView* list)
{
    if (!list || list->property(kKept).toBool()) return;
    list->setProperty(kKept, true);
    new WholeRowsKeeper(list);
}
