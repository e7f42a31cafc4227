/*
 * Lists one folder's files in a list box and turns a left press on a name into a drag of its full
 * path. Dir fills the list from the kept folder and extension; a helper object on the Qt list
 * remembers the mouse button and calls OnItemPressed, which builds the path and hands it to
 * AfxDragText. Presses start drags only once Initialize has attached that helper.
 */
#include "FileListBox.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMouseEvent>

#include "TextDrag.h"

bool EndsWithSeparator(const CString& text)
{
    return !text.IsEmpty() && (text.Right(1) == "/" || text.Right(1) == "\\");
}

// Notes which button pressed; the list handles the press itself and reports the item pressed, if any.
class CFileListBox::Events final : public QObject {
public:
    Events(CFileListBox* box, QListWidget* list) : QObject(list), m_box(box)
    {
        list->viewport()->installEventFilter(this);
        connect(list, &QListWidget::itemPressed, this, [this, list](QListWidgetItem* item) {
            if (m_box && m_left && item) m_box->OnItemPressed(list->row(item));
        });
    }
    void Forget() { m_box = nullptr; }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The viewport's filter runs before the list handles the press, so m_left is already set
        // when itemPressed arrives.
        if (e->type() == QEvent::MouseButtonPress)
            m_left = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
        return false;
    }

private:
    CFileListBox* m_box;
    bool m_left = false;
};

CFileListBox::~CFileListBox()
{
    // m_pEvents is null if the list widget went first; otherwise the helper may outlive the box
    // and must drop its pointer.
    if (auto* events = static_cast<Events*>(m_pEvents.data())) events->Forget();
}

void CFileListBox::Initialize()
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (!list || m_pEvents) return;
    m_pEvents = new Events(this, list);
}

BOOL CFileListBox::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!CListBox::SubclassDlgItem(id, parent)) return FALSE;
    Initialize();
    return TRUE;
}

int CFileListBox::Dir(const CString& folder)
{
    ResetContent();
    // The previous folder stays in m_strFolder, so a later Ext with refresh lists that one again.
    if (folder.IsEmpty()) return 0;
    m_strFolder = folder;
    if (!EndsWithSeparator(m_strFolder)) m_strFolder += "/";
    QString path = QString::fromUtf8(m_strFolder.GetString());
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QDir dir(path);
    QDir::Filters filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    if (m_strExt != "*")
        dir.setNameFilters({QStringLiteral("*.") + QString::fromUtf8(m_strExt.GetString())});
    const QFileInfoList entries = dir.entryInfoList(filters, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries)
        if (!entry.isDir()) AddString(entry.fileName().toUtf8().constData());
    // Matching subfolders count too: three files and one subfolder under "*" give 4, with three
    // names shown.
    return static_cast<int>(entries.size());
}

void CFileListBox::Ext(const CString& extension, BOOL refresh)
{
    m_strExt = extension;
    if (refresh) Dir(m_strFolder);
}

int CFileListBox::GetFileName(int index, CString& path) const
{
    CString name;
    GetText(index, name);
    path = EndsWithSeparator(m_strFolder) ? m_strFolder + name : m_strFolder + "/" + name;
    return 0;
}

void CFileListBox::OnItemPressed(int index)
{
    if (index < 0 || GetCurSel() < 0) return;
    CString path;
    GetFileName(GetCurSel(), path);
    AfxDragText(this, path);
}
