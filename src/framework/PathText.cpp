#include "PathText.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QtMath>
#include <algorithm>

bool AfxIsFilePath(const QString& text)
{
    if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("~/")) || text.startsWith(QLatin1String("\\\\")))
        return true;
    return text.size() >= 3 && text[0].isLetter() && text[1] == QLatin1Char(':') &&
           (text[2] == QLatin1Char('\\') || text[2] == QLatin1Char('/'));
}

int AfxFileNameStart(const QString& text)
{
    const qsizetype slash = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? 0 : static_cast<int>(slash + 1);
}

QString AfxElidePath(const QString& text, const QFontMetrics& fm, int width)
{
    if (fm.horizontalAdvance(text) <= width) return text;
    const int start = AfxFileNameStart(text);
    const QString name = text.mid(start);
    const QString folder = text.left(start);
    const int room = width - fm.horizontalAdvance(name);
    if (start == 0 || room < fm.horizontalAdvance(QStringLiteral("\u2026/")))
        return fm.elidedText(name, Qt::ElideMiddle, std::max(0, width));
    return fm.elidedText(folder, Qt::ElideMiddle, room) + name;
}

namespace {

class PathRowDelegate final : public QStyledItemDelegate {
public:
    explicit PathRowDelegate(QListWidget* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A path's row is as wide as the list shows: it never needs a sideways scroll.
        if (AfxIsFilePath(index.data(Qt::DisplayRole).toString()))
            size.setWidth(std::min(size.width(), std::max(1, m_list->viewport()->width())));
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!(option->features & QStyleOptionViewItem::HasDisplay) || !AfxIsFilePath(option->text)) return;
        const QWidget* widget = option->widget ? option->widget : m_list;
        QStyle* style = widget->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget);
        room &= m_list->viewport()->rect();
        option->text = AfxElidePath(option->text, option->fontMetrics, room.width() - 2 * margin);
        option->textElideMode = Qt::ElideNone;
    }

private:
    QListWidget* m_list;
};

// Paints a box's closed face with its path choice elided to fit, as the box itself would paint it.
class PathChoicePainter final : public QObject {
public:
    explicit PathChoicePainter(QComboBox* box) : QObject(box), m_box(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != m_box || e->type() != QEvent::Paint || m_box->isEditable() ||
            !AfxIsFilePath(m_box->currentText()))
            return false;
        QStylePainter painter(m_box);
        QStyleOptionComboBox option;
        option.initFrom(m_box);
        option.editable = false;
        option.frame = m_box->hasFrame();
        option.subControls = QStyle::SC_All;
        option.currentIcon = m_box->itemIcon(m_box->currentIndex());
        option.iconSize = m_box->iconSize();
        if (m_box->hasFocus()) option.state |= QStyle::State_Selected;
        const QRect field = m_box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, m_box);
        const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
        option.currentText = AfxElidePath(m_box->currentText(), m_box->fontMetrics(), field.width() - icon - 2);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return true;
    }

private:
    QComboBox* m_box;
};

}  // namespace

void AfxShowPathRowsWhole(QListWidget* list)
{
    if (!list || list->property("fwPathRows").toBool()) return;
    list->setProperty("fwPathRows", true);
    list->setItemDelegate(new PathRowDelegate(list));
    // The rows are laid out again at each width the list takes (a scroll bar coming or going).
    list->setResizeMode(QListView::Adjust);
}

void AfxShowPathChoiceWhole(QComboBox* box)
{
    if (!box || box->property("fwPathChoice").toBool()) return;
    box->setProperty("fwPathChoice", true);
    new PathChoicePainter(box);
    // A box that holds paths keeps the width it was given: its choice is elided to fit, not the box widened.
    // That adjustment counts the icon's height in the box's height whether or not an item has an icon: with
    // the icon held to the text's height the box keeps its height, so a window laid out on it does not grow
    // each time a box of its gets its first path (a file or folder chosen).
    auto keepWidth = [box] {
        for (int i = 0; i < box->count(); ++i)
            if (AfxIsFilePath(box->itemText(i))) {
                if (box->sizeAdjustPolicy() == QComboBox::AdjustToMinimumContentsLengthWithIcon) return;
                bool icons = false;
                for (int k = 0; k < box->count() && !icons; ++k) icons = !box->itemIcon(k).isNull();
                if (!icons) {
                    const int text = std::max(qCeil(QFontMetricsF(box->fontMetrics()).height()), 14);
                    box->setIconSize(QSize(box->iconSize().width(), std::min(box->iconSize().height(), text)));
                }
                box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                return;
            }
    };
    QObject::connect(box->model(), &QAbstractItemModel::rowsInserted, box, keepWidth);
    keepWidth();
}
