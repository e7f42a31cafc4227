/*
 * Shows the city list as a tree beside the fields of one site, and lets the user choose, add,
 * edit, rename, move and delete entries. LoadList turns the file into tree items and records in
 * m_Cities; an item's data is its index there, or kFolderData for a folder. The tree alone holds
 * order and nesting, and SaveList rebuilds the file from it through TreeToNodes. m_Fields is the
 * working copy of the site: OnInitDialog takes it from the separate members, and only OnOK gives
 * it back. CityTreeFilter handles dragging and label edits and calls MoveItem and RenameItem,
 * which do the checking.
 */
#include "DlgCity.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "App.h"
#include "AtomicFile.h"
#include "CityDialogs.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "MsgBox.h"
#include "ProgressSend.h"
#include "SiteDlgStrings.h"
#include "ui_7005_DlgCity.h"

AFX_DIALOG_TEMPLATE(7005, Dlg7005)

namespace {

// Cannot collide with a record index, which stays below kCityMaxCities.
constexpr DWORD_PTR kFolderData = static_cast<DWORD_PTR>(-1);

// A tree handle is the item pointer itself, so it stays valid while the item lives, even when it
// moves to another folder.
QTreeWidgetItem* ItemOf(HTREEITEM h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
HTREEITEM HandleOf(QTreeWidgetItem* i) { return reinterpret_cast<HTREEITEM>(i); }

// The tree's pictures: a closed and an open folder, a city and a selected city (16 x 15).
QIcon TreeIcon(int kind)
{
    QPixmap pixmap(16, 15);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (kind <= 1) {
        p.setPen(QColor(0x80, 0x60, 0x10));
        p.setBrush(QColor(kind == 0 ? 0xE8 : 0xF8, kind == 0 ? 0xC0 : 0xD8, 0x50));
        p.drawRect(1, 3, 6, 2);
        p.drawRect(1, 4, 13, 9);
        if (kind == 1) p.drawLine(3, 7, 15, 7);
    } else {
        p.setPen(QColor(0x20, 0x30, 0x80));
        p.setBrush(kind == 3 ? QColor(0xD0, 0x20, 0x20) : QColor(0x40, 0x70, 0xD0));
        p.drawEllipse(QPointF(7.5, 6), 4, 4);
        p.drawLine(QPointF(7.5, 10), QPointF(7.5, 14));
    }
    return QIcon(pixmap);
}

void SetIcons(QTreeWidgetItem* item, bool folder, bool selected)
{
    // Built on the first call rather than at program start, because a QPixmap needs the running
    // application object.
    static const QIcon icons[] = {TreeIcon(0), TreeIcon(1), TreeIcon(2), TreeIcon(3)};
    item->setIcon(0, icons[folder ? (selected ? 1 : 0) : (selected ? 3 : 2)]);
}

}  // namespace

// Drag and drop inside the tree, and the end of a label edit.
class CityTreeFilter : public QObject {
public:
    // m_names keeps the last accepted label of each item. Qt reports an item change for text, icon
    // and flags alike, so comparing with that label is how a real rename is recognised.
    explicit CityTreeFilter(CDlgCity* dialog, QTreeWidget* tree) : m_dialog(dialog), m_tree(tree)
    {
        // Mouse events of a scrolling Qt view arrive at its viewport, not at the tree widget
        // itself.
        tree->viewport()->installEventFilter(this);
        QObject::connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
            if (m_renaming || !item) return;
            // Putting the old text back raises itemChanged again; the flag makes that nested call
            // return at once.
            m_renaming = true;
            const CString text(item->text(0).toUtf8().constData());
            if (!m_names.count(item)) {
                m_renaming = false;
                return;
            }
            const CString old = m_names[item];
            // RenameItem sets and remembers an accepted name itself, so only a refused one needs
            // work here: the former label returns.
            if (text != old && !m_dialog->RenameItem(HandleOf(item), text)) item->setText(0, QString::fromUtf8(old.GetString()));
            m_renaming = false;
        });
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
            if (item) m_names[item] = CString(item->text(0).toUtf8().constData());
        });
        QObject::connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
            if (now) m_names[now] = CString(now->text(0).toUtf8().constData());
            // Changing an icon also raises itemChanged, so signals are held back while the old and
            // new current items swap pictures.
            const QSignalBlocker quiet(m_tree);
            if (before) SetIcons(before, m_dialog->IsFolder(HandleOf(before)), false);
            if (now) SetIcons(now, m_dialog->IsFolder(HandleOf(now)), true);
        });
    }
    // Needed before an item is deleted: the map is keyed by address, and a later item could get
    // the same one and inherit the old name.
    void Forget(QTreeWidgetItem* item) { m_names.erase(item); }
    void Remember(QTreeWidgetItem* item) { m_names[item] = CString(item->text(0).toUtf8().constData()); }

protected:
    // A left press notes the item, enough movement turns it into a drag, and the release drops it.
    // Events of a running drag are consumed so that the tree does not act on them too; all others
    // pass through.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            m_pressed = e->button() == Qt::LeftButton ? m_tree->itemAt(e->position().toPoint()) : nullptr;
            m_pressAt = e->position().toPoint();
            m_dragging = false;
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            // No drag starts without a pressed item, in a list that cannot be written, or from the
            // root.
            if (!m_pressed || !m_dialog->IsWritable() || m_pressed == m_tree->topLevelItem(0)) break;
            // Up to the platform's drag distance the press stays an ordinary click.
            if (!m_dragging && (e->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
                m_dragging = true;
                // With the mouse grabbed, the viewport also gets the movement and the release that
                // happen outside it.
                m_tree->viewport()->grabMouse(Qt::DragMoveCursor);
            }
            if (m_dragging) {
                // Over empty space the last item passed remains the target. Making it current
                // shows where the drop will go.
                if (QTreeWidgetItem* over = m_tree->itemAt(e->position().toPoint())) m_target = over;
                if (m_target) m_tree->setCurrentItem(m_target);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            if (!m_dragging) {
                m_pressed = nullptr;
                break;
            }
            m_tree->viewport()->releaseMouse();
            // The drag state is copied and cleared before the move, so it is already at rest when
            // MoveItem and the selection change run.
            QTreeWidgetItem* dragged = m_pressed;
            QTreeWidgetItem* target = m_target;
            m_pressed = m_target = nullptr;
            m_dragging = false;
            // Without a target the drop is a no-op.
            if (target) {
                // After a refused move the selection returns from the drop target to the dragged
                // item.
                if (HTREEITEM moved = m_dialog->MoveItem(HandleOf(dragged), HandleOf(target)))
                    m_tree->setCurrentItem(ItemOf(moved));
                else
                    m_tree->setCurrentItem(dragged);
            }
            return true;
        }
        default: break;
        }
        return false;
    }

private:
    CDlgCity* m_dialog;
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_pressed = nullptr;
    QTreeWidgetItem* m_target = nullptr;
    QPoint m_pressAt;
    bool m_dragging = false;
    bool m_renaming = false;
    std::map<QTreeWidgetItem*, CString> m_names;
};

// The order is that of the members of SiteFieldIds, so the ids cannot be rearranged freely.
const SiteFieldIds CDlgCity::kIds = {IDC_LNG_HEMI, IDC_LNG_DEG, IDC_LNG_MIN, IDC_LAT_HEMI, IDC_LAT_DEG,
                                     IDC_LAT_MIN,  IDC_ALT,     IDC_TZ_SIGN, IDC_TZ_HOUR,  IDC_TZ_MIN};

BEGIN_MESSAGE_MAP(CDlgCity, CDialog)
    ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, OnSelChanged)
    ON_NOTIFY(NM_DBLCLK, IDC_TREE, OnDblClk)
    ON_BN_CLICKED(IDC_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_ADD, OnAdd)
    ON_BN_CLICKED(IDC_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_SAVE_DEFAULT, OnSaveDefault)
    ON_EN_CHANGE(IDC_LNG_DEG, OnChangeLngDeg)
    ON_EN_CHANGE(IDC_LNG_MIN, OnChangeLngMin)
    ON_EN_CHANGE(IDC_LAT_DEG, OnChangeLatDeg)
    ON_EN_CHANGE(IDC_LAT_MIN, OnChangeLatMin)
    ON_EN_CHANGE(IDC_ALT, OnChangeAlt)
    ON_EN_CHANGE(IDC_TZ_HOUR, OnChangeTzHour)
    ON_EN_CHANGE(IDC_TZ_MIN, OnChangeTzMin)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_SPIN_FIRST, IDC_SPIN_LAST, OnSpin)
END_MESSAGE_MAP()

CDlgCity::CDlgCity(CWnd* parent) : CDialog(IDD, parent)
{
    // Room for the full limit is taken at once. CityListParse and OnAdd stop at that limit, so the
    // vector does not reallocate and pointers from RecordOf survive later additions.
    m_Cities.reserve(kCityMaxCities);
}

CDlgCity::CDlgCity(CCorVel*, CWnd* parent) : CDlgCity(parent) {}
CDlgCity::~CDlgCity() = default;

// SetFields and GetFields translate between m_Fields and the separate members. Since only OnOK
// calls SetFields here, edits that end in a cancel do not reach those members.
void CDlgCity::SetFields(const SiteFieldValues& v)
{
    m_nEastWest = v.ew;
    m_nLngDeg = v.lngDeg;
    m_dLngMin = v.lngMin;
    m_nNorthSouth = v.ns;
    m_nLatDeg = v.latDeg;
    m_dLatMin = v.latMin;
    m_nAlt = v.alt;
    m_nTzSign = v.tzSign;
    m_nTzHour = v.tzHour;
    m_nTzMin = v.tzMin;
}

SiteFieldValues CDlgCity::GetFields() const
{
    SiteFieldValues v;
    v.ew = m_nEastWest;
    v.lngDeg = m_nLngDeg;
    v.lngMin = m_dLngMin;
    v.ns = m_nNorthSouth;
    v.latDeg = m_nLatDeg;
    v.latMin = m_dLatMin;
    v.alt = m_nAlt;
    v.tzSign = m_nTzSign;
    v.tzHour = m_nTzHour;
    v.tzMin = m_nTzMin;
    return v;
}

// m_bWriting makes OnChangeEdit ignore the change messages of this write; otherwise half-filled
// controls would be read back into m_Fields.
void CDlgCity::ShowFields()
{
    m_bWriting = true;
    SiteWriteFields(this, kIds, m_Fields, "%4.1f");
    m_bWriting = false;
}

// Order matters: m_bWritable and the filter must be set before LoadList, because inserting an item
// uses the first for its editable flag and the second to remember its label.
BOOL CDlgCity::OnInitDialog()
{
    CDialog::OnInitDialog();
    SiteRestorePlacement(this, IDS_SITE_SECTION_CITY);
    CWaitCursor wait;
    for (UINT id : {IDC_LNG_DEG, IDC_LNG_MIN, IDC_LAT_DEG, IDC_LAT_MIN, IDC_ALT, IDC_TZ_HOUR, IDC_TZ_MIN})
        if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(id))) edit->LimitText(7);
    m_Fields = GetFields();
    ShowFields();
    const std::string path = AfxLocalPath(m_strPath);
    // Without a path the list counts as not writable, which turns off adding, editing, deleting,
    // renaming and dragging.
    m_bWritable = !path.empty() && AfxIsFileWritable(path) != 0;
    auto* tree = qobject_cast<QTreeWidget*>(Tree()->GetWidget());
    // A label is edited by a click on the selected item or F2; a double click chooses a city.
    tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_pFilter = std::make_unique<CityTreeFilter>(this, tree);
    LoadList();
    // The buttons stay off until a first selection reaches UpdateButtons.
    for (UINT id : {IDC_EDIT, IDC_ADD, IDC_DELETE, IDC_SAVE_DEFAULT})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
    if (m_bTruncated) {
        CString text;
        text.Format(SiteDlgString(IDS_SITE_TRUNCATED), kCityMaxFolders, kCityMaxCities);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
    return TRUE;
}

void CDlgCity::LoadList()
{
    CTreeCtrl* tree = Tree();
    CWnd* main = AfxGetMainWnd();
    const HWND gauge = main ? main->GetSafeHwnd() : nullptr;
    fw::SendProgress(gauge, PROGRESS_INIT, 0, SiteDlgString(IDS_SITE_LOADING));
    m_hRoot = InsertFolder(SiteDlgString(IDS_SITE_ROOT), TVI_ROOT, TVI_LAST);
    std::ifstream file(AfxLocalPath(m_strPath), std::ios::binary);
    if (!file) return;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const std::string data = bytes.str();
    // The number of entries is guessed from the length of a city line: 6900 bytes give 101. Folder
    // lines are usually shorter, so the real count can exceed the guess, and the percentage is
    // clamped.
    const int estimated = static_cast<int>(data.size() / 69 + 1);
    const CityList list = CityListParse(data, [&](int, int entries) {
        fw::SendProgress(gauge, PROGRESS_POS, std::clamp(entries * 100 / estimated, 0, 100), nullptr);
    });
    // Kept beyond loading, because SaveList has to ask before it writes a list shorter than the
    // file was.
    m_bTruncated = list.truncated;
    QTreeWidget* widget = qobject_cast<QTreeWidget*>(tree->GetWidget());
    // Blocks the tree's signals for the whole insertion, so that building the tree does not look
    // like selecting or renaming.
    const QSignalBlocker quiet(widget);
    for (const CityNode& child : list.root.children) InsertNode(child, m_hRoot);
    fw::SendProgress(gauge, PROGRESS_END, 0, nullptr);
    tree->Expand(m_hRoot, TVE_EXPAND);
}

// Goes depth first and appends at the end, which keeps the order of the file.
void CDlgCity::InsertNode(const CityNode& node, HTREEITEM parent)
{
    if (!node.folder) {
        // The record has to be in m_Cities first, as InsertCity reads the name through its index.
        m_Cities.push_back(node.city);
        InsertCity(static_cast<int>(m_Cities.size()) - 1, parent, TVI_LAST);
        return;
    }
    const HTREEITEM folder = InsertFolder(node.name, parent, TVI_LAST);
    for (const CityNode& child : node.children) InsertNode(child, folder);
}

HTREEITEM CDlgCity::InsertFolder(const CString& name, HTREEITEM parent, HTREEITEM after)
{
    // Item data, icon and flags each count as an item change in Qt, so they are set with signals
    // blocked.
    const QSignalBlocker quiet(Tree()->GetWidget());
    const HTREEITEM item = Tree()->InsertItem(name, parent, after);
    Tree()->SetItemData(item, kFolderData);
    QTreeWidgetItem* q = ItemOf(item);
    SetIcons(q, true, false);
    // The root keeps its fixed label; testing m_hRoot as well covers the call that creates the
    // root, before its handle is assigned.
    if (m_bWritable && item != m_hRoot && m_hRoot) q->setFlags(q->flags() | Qt::ItemIsEditable);
    if (m_pFilter) m_pFilter->Remember(q);
    return item;
}

// record must be an existing index of m_Cities, and it stays tied to the item for as long as the
// item lives.
HTREEITEM CDlgCity::InsertCity(int record, HTREEITEM parent, HTREEITEM after)
{
    const QSignalBlocker quiet(Tree()->GetWidget());
    const HTREEITEM item = Tree()->InsertItem(m_Cities[static_cast<size_t>(record)].name, parent, after);
    Tree()->SetItemData(item, static_cast<DWORD_PTR>(record));
    QTreeWidgetItem* q = ItemOf(item);
    SetIcons(q, false, false);
    if (m_bWritable) q->setFlags(q->flags() | Qt::ItemIsEditable);
    if (m_pFilter) m_pFilter->Remember(q);
    return item;
}

bool CDlgCity::IsFolder(HTREEITEM item) const { return item && Tree()->GetItemData(item) == kFolderData; }

// Gives null for no item, for a folder and for an index outside m_Cities, so callers need just one
// test.
const CityRecord* CDlgCity::RecordOf(HTREEITEM item) const
{
    if (!item || IsFolder(item)) return nullptr;
    const auto index = static_cast<size_t>(Tree()->GetItemData(item));
    return index < m_Cities.size() ? &m_Cities[index] : nullptr;
}

void CDlgCity::ShowRecord(const CityRecord& city)
{
    // Western longitudes are stored as negative numbers but passed on as 0 to 360 degrees east:
    // -73.5 becomes 286.5.
    m_Fields.SetSite(city.longitude < 0 ? city.longitude + 360.0 : city.longitude, city.latitude, city.altitude,
                     city.zone, false);
    ShowFields();
    m_strName = city.name;
}

void CDlgCity::OnSelChanged(NMHDR*, LRESULT* result)
{
    *result = 0;
    m_bSelected = true;
    // Selecting a folder leaves the fields as they are, so the site shown last remains usable.
    if (const CityRecord* city = RecordOf(Tree()->GetSelectedItem())) ShowRecord(*city);
    UpdateButtons();
}

void CDlgCity::UpdateButtons()
{
    const HTREEITEM selected = Tree()->GetSelectedItem();
    if (CWnd* w = GetDlgItem(IDC_SAVE_DEFAULT)) w->EnableWindow(selected && !IsFolder(selected));
    for (UINT id : {IDC_EDIT, IDC_ADD, IDC_DELETE})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(m_bWritable);
}

void CDlgCity::OnDblClk(NMHDR*, LRESULT* result)
{
    *result = 0;
    const HTREEITEM selected = Tree()->GetSelectedItem();
    // A double click on a city is the same as OK, including the saving of a changed list; on a
    // folder it chooses nothing.
    if (selected && !IsFolder(selected)) OnOK();
}

void CDlgCity::SetModified()
{
    if (m_bWritable) m_bModified = true;
}

int CDlgCity::CountFolders() const
{
    int folders = 0;
    std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
        for (HTREEITEM c = Tree()->GetChildItem(item); c; c = Tree()->GetNextSiblingItem(c)) {
            if (IsFolder(c)) {
                ++folders;
                walk(c);
            }
        }
    };
    walk(m_hRoot);
    // The walk visits only what lies below the root, and kCityMaxFolders counts the root as well.
    return folders + 1;
}

// Decides where a new entry goes: as the first child of a selected folder, or right behind a
// selected city in the same folder. With nothing selected, the root takes it.
void CDlgCity::PlaceOf(HTREEITEM selected, HTREEITEM& parent, HTREEITEM& after) const
{
    if (!selected) selected = m_hRoot;
    if (IsFolder(selected)) {
        parent = selected;
        after = TVI_FIRST;
    } else {
        parent = Tree()->GetParentItem(selected);
        after = selected;
    }
}

void CDlgCity::OnAdd()
{
    if (!m_bWritable) return;
    CAddCty kind(this);
    if (kind.DoModal() != IDOK) return;
    HTREEITEM parent = nullptr, after = nullptr;
    PlaceOf(Tree()->GetSelectedItem(), parent, after);
    HTREEITEM added = nullptr;
    if (kind.m_nKind == 0) {
        // The limits are tested before the editor opens, so nobody types an entry that cannot be
        // added.
        if (static_cast<int>(m_Cities.size()) >= kCityMaxCities) {
            AfxMessageBox(SiteDlgString(IDS_SITE_LIST_FULL), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        CEdtCty edit(this);
        edit.m_Fields = SiteFieldValues{};
        if (edit.DoModal() != IDOK) return;
        // The new site also becomes the working copy, so the fields and the stored record start
        // from the same values.
        m_Fields = edit.m_Fields;
        CityRecord city;
        city.name = edit.m_strName;
        city.longitude = m_Fields.Longitude();
        city.latitude = m_Fields.Latitude();
        city.altitude = m_Fields.alt;
        city.zone = m_Fields.Zone();
        m_Cities.push_back(city);
        added = InsertCity(static_cast<int>(m_Cities.size()) - 1, parent, after);
    } else {
        if (CountFolders() >= kCityMaxFolders) {
            AfxMessageBox(SiteDlgString(IDS_SITE_LIST_FULL), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        CEdtFld edit(this);
        if (edit.DoModal() != IDOK) return;
        added = InsertFolder(edit.m_strName, parent, after);
    }
    Tree()->SelectItem(added);
    SetModified();
}

// The root is not editable. Cancelling the editor leaves the tree, the record and the modified
// state untouched.
void CDlgCity::OnEdit()
{
    const HTREEITEM selected = Tree()->GetSelectedItem();
    if (!m_bWritable || !selected || selected == m_hRoot) return;
    if (IsFolder(selected)) {
        CEdtFld edit(this);
        edit.m_strName = Tree()->GetItemText(selected);
        if (edit.DoModal() != IDOK) return;
        Tree()->SetItemText(selected, edit.m_strName);
        if (m_pFilter) m_pFilter->Remember(ItemOf(selected));
    } else {
        const auto index = static_cast<size_t>(Tree()->GetItemData(selected));
        if (index >= m_Cities.size()) return;
        // The editor starts from the fields as they stand in the dialog, not from the stored
        // record, so numbers typed here before pressing Edit are carried over and stored on OK.
        ReadFields();
        CEdtCty edit(this);
        edit.m_strName = Tree()->GetItemText(selected);
        edit.m_Fields = m_Fields;
        if (edit.DoModal() != IDOK) return;
        m_Fields = edit.m_Fields;
        ShowFields();
        CityRecord& city = m_Cities[index];
        city.name = edit.m_strName;
        city.longitude = m_Fields.Longitude();
        city.latitude = m_Fields.Latitude();
        city.altitude = m_Fields.alt;
        city.zone = m_Fields.Zone();
        m_strName = city.name;
        Tree()->SetItemText(selected, city.name);
        // The new text becomes the base with which the next label edit is compared.
        if (m_pFilter) m_pFilter->Remember(ItemOf(selected));
    }
    SetModified();
}

void CDlgCity::OnDelete()
{
    const HTREEITEM selected = Tree()->GetSelectedItem();
    if (!m_bWritable || !selected || selected == m_hRoot) return;
    CString question = SiteDlgString(IsFolder(selected) ? IDS_SITE_ASK_DELETE_FOLDER : IDS_SITE_ASK_DELETE_CITY);
    question.Replace("%1", Tree()->GetItemText(selected));
    if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    // The whole subtree is forgotten while it still exists, since the walk needs the items that
    // DeleteItem destroys.
    std::function<void(QTreeWidgetItem*)> forget = [&](QTreeWidgetItem* item) {
        if (m_pFilter) m_pFilter->Forget(item);
        for (int i = 0; i < item->childCount(); ++i) forget(item->child(i));
    };
    forget(ItemOf(selected));
    // Records of deleted cities stay in m_Cities. Erasing them would shift the ones behind and
    // make the indexes in other tree items point at the wrong city; TreeToNodes follows the tree
    // and so does not write them.
    Tree()->DeleteItem(selected);
    UpdateButtons();
    SetModified();
}

// FALSE tells the filter to put the old label back. The name is checked by the same rule as in the
// editors, so a label edit cannot bring in one the file could not hold.
BOOL CDlgCity::RenameItem(HTREEITEM item, const CString& name)
{
    if (!m_bWritable || !item || item == m_hRoot) return FALSE;
    const CString problem = CityNameProblem(name);
    if (!problem.IsEmpty()) {
        AfxMessageBox(problem, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    QTreeWidgetItem* q = ItemOf(item);
    {
        // Without the blocker, setting the text would be reported to the filter as another rename.
        const QSignalBlocker quiet(q->treeWidget());
        q->setText(0, QString::fromUtf8(name.GetString()));
    }
    if (m_pFilter) m_pFilter->Remember(q);
    if (!IsFolder(item)) {
        const auto index = static_cast<size_t>(Tree()->GetItemData(item));
        if (index < m_Cities.size()) {
            m_Cities[index].name = name;
            // m_strName follows only when the renamed city is the selected one.
            if (Tree()->GetSelectedItem() == item) m_strName = name;
        }
    }
    SetModified();
    return TRUE;
}

// Returns the same handle after a move and null when it is refused. The item object is moved, not
// copied, so its record index and remembered label stay right.
HTREEITEM CDlgCity::MoveItem(HTREEITEM item, HTREEITEM target)
{
    if (!m_bWritable || !item || !target || item == m_hRoot) return nullptr;
    for (HTREEITEM up = target; up; up = Tree()->GetParentItem(up))
        if (up == item) return nullptr;  // onto itself or into its own subtree
    QTreeWidgetItem* moving = ItemOf(item);
    QTreeWidgetItem* from = moving->parent();
    QTreeWidgetItem* to = nullptr;
    int index = 0;
    if (IsFolder(target)) {
        to = ItemOf(target);
    } else {
        to = ItemOf(target)->parent();
        // A drop on a city puts the item behind it, while a drop on a folder makes it the first
        // child.
        index = to->indexOfChild(ItemOf(target)) + 1;
    }
    QTreeWidget* widget = moving->treeWidget();
    const QSignalBlocker quiet(widget);
    const int at = from->indexOfChild(moving);
    from->takeChild(at);
    // Taking the item out shifts its later siblings down by one. With children A, B, C and A
    // dropped on C, at is 0 and index 3; after the removal 2 is right and gives B, C, A.
    if (from == to && at < index) --index;
    to->insertChild(index, moving);
    to->setExpanded(true);
    SetModified();
    return item;
}

// Labels are taken from the tree and coordinates from the records. An item that is neither a
// folder nor has a valid record is left out.
CityNode CDlgCity::TreeToNodes() const
{
    std::function<void(HTREEITEM, CityNode&)> walk = [&](HTREEITEM folder, CityNode& node) {
        for (HTREEITEM c = Tree()->GetChildItem(folder); c; c = Tree()->GetNextSiblingItem(c)) {
            CityNode child;
            if (IsFolder(c)) {
                child.name = Tree()->GetItemText(c);
                walk(c, child);
            } else if (const CityRecord* city = RecordOf(c)) {
                child.folder = false;
                child.city = *city;
                child.city.name = Tree()->GetItemText(c);
                child.name = child.city.name;
            } else {
                continue;
            }
            node.children.push_back(std::move(child));
        }
    };
    CityNode root;
    walk(m_hRoot, root);
    return root;
}

BOOL CDlgCity::SaveList()
{
    // Saving a truncated list would drop the entries that did not fit in memory, so it needs
    // consent; anything but Yes returns FALSE without touching the file.
    if (m_bTruncated &&
        AfxMessageBox(SiteDlgString(IDS_SITE_ASK_SAVE_SHORT), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return FALSE;
    const std::string bytes = CityListFormat(TreeToNodes());
    const std::string path = AfxLocalPath(m_strPath);
    CAtomicFile file(path);
    bool ok = file.Create();
    // errno is copied close to the call that failed, because later library calls may overwrite it.
    int error = ok ? 0 : errno;
    if (ok) {
        ok = std::fwrite(bytes.data(), 1, bytes.size(), file.File()) == bytes.size();
        if (!ok) error = errno;
        ok = file.Commit() && ok;
        if (!ok && !error) error = errno;
    }
    if (ok) {
        m_bModified = false;
        return TRUE;
    }
    CString text;
    // A failure that left no errno is reported as a general input/output error.
    text.Format(SiteDlgString(IDS_SITE_SAVE_FAILED), path.c_str(), std::strerror(error ? error : EIO));
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

void CDlgCity::OnSaveDefault()
{
    const HTREEITEM selected = Tree()->GetSelectedItem();
    if (!selected || IsFolder(selected)) return;
    // The default is taken from the fields, so changes typed after selecting the city count. Only
    // the members for the default are filled here.
    ReadFields();
    if (AfxMessageBox(SiteDefaultQuestion(m_Fields), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    m_bSaveDefault = 1;
    m_dDefLongitude = m_Fields.Longitude();
    m_dDefLatitude = m_Fields.Latitude();
    m_dDefAltitude = m_Fields.alt;
    m_dDefTimezone = m_Fields.Zone();
}

void CDlgCity::OnChangeEdit(UINT id)
{
    if (m_bWriting) return;
    // The check has already put the allowed value into m_Fields; ShowFields brings it to the
    // screen.
    if (SiteCityFieldChanged(this, kIds, id, m_Fields)) ShowFields();
}

void CDlgCity::OnSpin(NMHDR* header, LRESULT* result)
{
    *result = 1;
    // Reads typed but not yet stored numbers first, so that the step is counted from what the user
    // sees.
    ReadFields();
    const int step = reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1;
    if (SiteCitySpin(static_cast<UINT>(header->idFrom) - IDC_SPIN_FIRST, step, m_Fields)) ShowFields();
}

void CDlgCity::OnOK()
{
    // A list that cannot be written keeps the dialog open, so nothing typed is lost.
    if (m_bModified && m_bWritable && !SaveList() && !m_bTruncated) return;
    ReadFields();
    // This is where the chosen site reaches the members the caller reads, after the last typed
    // values have been collected.
    SetFields(m_Fields);
    SiteStorePlacement(this, IDS_SITE_SECTION_CITY);
    EndDialog(IDOK);
}

// Cancelling gives up the choice of a site but not silently the changes to the list: those are
// offered for saving first. Answering No drops them.
void CDlgCity::OnCancel()
{
    if (m_bModified && m_bWritable) {
        const int answer = AfxMessageBox(SiteDlgString(IDS_SITE_ASK_SAVE), MB_YESNO | MB_ICONQUESTION);
        if (answer == IDYES && !SaveList() && !m_bTruncated) return;
    }
    EndDialog(IDCANCEL);
}
