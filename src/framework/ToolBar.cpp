/*
 * Keeps a tool bar as a list of items and builds the Qt actions from it. A text resource gives the
 * command ids and the image size, and the pictograms are cut from a strip; a triggered action runs
 * its command through the frame. Changes to the list rebuild the whole bar, while colour changes
 * replace only the icons, in place. The Qt bar must exist before buttons are loaded or set. Child
 * controls can take the place of wide separators.
 */
#include "ToolBar.h"

#include <QAction>
#include <QFile>
#include <QLayout>
#include <QMainWindow>
#include <QToolBar>
#include <functional>

#include "FrameInternal.h"
#include "Geometry.h"
#include "IconStrip.h"
#include "MDIFrame.h"
#include "Resources.h"
#include "SysColors.h"
#include "FwCheck.h"
#include "UiInbox.h"
#include "WndInternal.h"

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

namespace {

// Applies what the update handlers asked to one button.
class ToolCmdUI final : public CCmdUI {
public:
    // The action is borrowed; the object lives only for one item's turn in OnUpdateCmdUI.
    explicit ToolCmdUI(QAction* action) : m_action(action) {}
    void Enable(BOOL on) override
    {
        CCmdUI::Enable(on);
        m_action->setEnabled(on != FALSE);
    }
    void SetCheck(int check) override
    {
        CCmdUI::SetCheck(check);
        // An action that is not checkable shows no check, so it is made checkable first. Any value
        // other than 0 shows as checked, since an action has no third state.
        m_action->setCheckable(true);
        m_action->setChecked(check != 0);
    }
    void SetText(LPCSTR) override {}  // buttons show images only

private:
    QAction* m_action;
};

// What FindToolBarResource reads. The default image size holds when the header line names none,
// and only one of strip and vector is filled.
struct ToolBarResource {
    std::vector<UINT> ids;  // 0 for a separator
    CSize imageSize{16, 15};
    QPixmap strip;
    QString vector;  // the SVG strip, preferred to the PNG one
};

// The first library whose toolbars.txt has the id.
bool FindToolBarResource(UINT id, ToolBarResource& out)
{
    const QString header = QStringLiteral("TOOLBAR %1").arg(id);
    for (const CString& prefix : CResourceRegistry::Instance().SearchOrder()) {
        QFile file(QString::fromUtf8((prefix + "toolbars.txt").GetString()));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList head = lines[i].simplified().split(QLatin1Char(' '));
            // The id is compared as a whole word, so a search for "TOOLBAR 12" does not stop at
            // "TOOLBAR 128".
            if (head.size() < 2 || head.mid(0, 2).join(QLatin1Char(' ')) != header) continue;
            // Text that is no number reads as 0, which the size check at END turns down.
            if (head.size() >= 4) out.imageSize = CSize(head[2].toInt(), head[3].toInt());
            // Goes on with the same index through the entry's body. Every way out of this loop
            // returns, so a broken entry fails the search and no later library is tried.
            for (++i; i < lines.size(); ++i) {
                const QString line = lines[i].simplified();
                if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
                if (line == QLatin1String("END")) {
                    // For an SVG only the path is kept, because CutStrip cuts it again whenever
                    // the colours change; a PNG is loaded here once.
                    const QString base = QString::fromUtf8((prefix + "toolbars/").GetString()) + QString::number(id);
                    if (QFile::exists(base + QStringLiteral(".svg")))
                        out.vector = base + QStringLiteral(".svg");
                    else
                        out.strip.load(base + QStringLiteral(".png"));
                    return out.imageSize.cx > 0 && out.imageSize.cy > 0;
                }
                if (line == QLatin1String("SEPARATOR")) {
                    out.ids.push_back(ID_SEPARATOR);
                    continue;
                }
                bool ok = false;
                const UINT button = line.startsWith(QLatin1String("BUTTON ")) ? line.mid(7).toUInt(&ok) : 0;
                // One bad line refuses the whole bar: images go to buttons by position, and
                // skipping a button would shift all those after it.
                if (!ok || button == 0) return false;
                out.ids.push_back(button);
            }
            return false;  // no END
        }
    }
    return false;
}

}  // namespace

// The tool tip (after "\n") and the prompt (before it) of a command id.
static void SetTexts(QAction* a, UINT id)
{
    // "Open a file\nOpen" gives the prompt "Open a file" and the tip "Open". Without a line break
    // the prompt serves as the tip too, and an id without a string leaves the action's texts
    // alone.
    CString s;
    if (!LoadString(id, s)) return;
    const int nl = s.Find('\n');
    const CString prompt = nl < 0 ? s : s.Left(nl);
    const CString tip = nl < 0 ? CString() : s.Mid(nl + 1);
    a->setStatusTip(QString::fromUtf8(prompt.GetString()));
    a->setToolTip(QString::fromUtf8((tip.IsEmpty() ? prompt : tip).GetString()));
}

namespace fw {

// A child window created inside a toolbar takes its place among the buttons.
void ChildWindowCreated(QWidget* parent, QWidget* child)
{
    // Children of other widgets, and of tool bars that are no CToolBar, are left where they were
    // created.
    if (!qobject_cast<QToolBar*>(parent)) return;
    if (auto* bar = dynamic_cast<CToolBar*>(CWnd::FromWidget(parent))) bar->EmbedChild(child);
}

}  // namespace fw

CToolBar::CToolBar() = default;
// The watcher's callback uses this object, so it has to go before the members it would touch.
CToolBar::~CToolBar() { delete m_pPaletteWatch.data(); }

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateEx(parent, TBSTYLE_FLAT, style, CRect(0, 0, 0, 0), id);
}

// The parent may be the frame itself or a window inside one; the bar is added to the host window
// of that frame. Fails when the bar already exists or no frame with a host is found.
BOOL CToolBar::CreateEx(CWnd* parent, DWORD, DWORD style, CRect, UINT id)
{
    FW_UI_ONLY("CToolBar::CreateEx");
    if (m_hWnd || !parent) return FALSE;
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(parent);
    if (!frame) frame = AfxGetParentFrame(parent);
    QMainWindow* host = frame ? frame->GetBarHost() : nullptr;
    if (!host) return FALSE;
    auto* tb = new QToolBar(host);
    tb->setIconSize(QSize(m_imageSize.cx, m_imageSize.cy));
    tb->setAllowedAreas(Qt::NoToolBarArea);
    tb->setFloatable(true);
    // The top is the default. When several alignment bits are set, bottom goes before left and
    // left before right.
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    if (style & CBRS_ALIGN_BOTTOM) area = Qt::BottomToolBarArea;
    else if (style & CBRS_ALIGN_LEFT) area = Qt::LeftToolBarArea;
    else if (style & CBRS_ALIGN_RIGHT) area = Qt::RightToolBarArea;
    host->addToolBar(area, tb);
    // Until the attachment succeeds the bar is still this method's to delete.
    if (!AttachToFrame(frame, tb, tb, id, style)) {
        delete tb;
        return FALSE;
    }
    tb->setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

// Makes a fixed bar as a plain child of the parent's widget, with no frame's bar host involved.
// The caller places it.
BOOL CToolBar::CreateInside(CWnd* parent, DWORD style, UINT id)
{
    FW_UI_ONLY("CToolBar::CreateInside");
    if (m_hWnd || !parent || !parent->GetWidget()) return FALSE;
    auto* tb = new QToolBar(parent->GetWidget());
    tb->setIconSize(QSize(m_imageSize.cx, m_imageSize.cy));
    tb->setMovable(false);
    tb->setFloatable(false);
    if (!AttachInside(parent, tb, id, style)) {
        delete tb;
        return FALSE;
    }
    tb->setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

CSize CToolBar::CalcFixedLayout() const
{
    QToolBar* tb = GetToolBarCtrl();
    if (!tb) return CSize(0, 0);
    // Pending layout work is done first, so that the size hint counts the items as they are now.
    if (tb->layout()) tb->layout()->activate();
    const QSize s = tb->sizeHint();
    return CSize(s.width(), s.height());
}

void CToolBar::SetDarkGround(BOOL dark)
{
    // Without a change there is no need to draw each icon again.
    if (m_bDarkGround == dark) return;
    m_bDarkGround = dark;
    RefreshImages();
}

// These colours replace the palette's for disabled icons from now on. The dark face is used only
// while the dark ground is on.
void CToolBar::SetImageGrounds(COLORREF darkFace, COLORREF disabledInk, COLORREF disabledGround)
{
    m_bGrounds = true;
    m_crDarkFace = darkFace;
    m_crDisabledInk = disabledInk;
    m_crDisabledGround = disabledGround;
    RefreshImages();
}

// Makes the icon for one image cell in two steps: lift the outlines if the face is dark, then
// derive the disabled look from that result. The order matters, since the disabled picture would
// otherwise be made from the dark outlines. An index outside the images, such as the -1 that
// SetButtons gives, yields an empty icon.
QIcon CToolBar::ShownImage(int image) const
{
    if (image < 0 || image >= static_cast<int>(m_images.size())) return {};
    const QSize size(m_imageSize.cx, m_imageSize.cy);
    QIcon icon = m_images[static_cast<size_t>(image)];
    QToolBar* tb = GetToolBarCtrl();
    const QPalette palette = tb ? tb->palette() : QPalette();
    // On the dark look's face, or on a dark face of the colours in force (a black night style), the dark
    // outlines are lifted so that they read there.
    const QColor face = palette.color(QPalette::Active, QPalette::Button);
    // The bar's own dark look goes first; the colours in force count only when that is off, they
    // were changed and the face is dark.
    if (m_bDarkGround)
        icon = AfxIconOnDarkGround(icon, size, AfxToQColor(m_crDarkFace));
    else if (const AfxIconColours night = AfxIconColoursInForce(); AfxSysColorsChanged() && AfxIsDarkFace(face))
        icon = AfxIconOnDarkGround(icon, size, face, &night);
    // The colours given to SetImageGrounds win over those of the palette.
    const QColor ink = m_bGrounds ? AfxToQColor(m_crDisabledInk) : palette.color(QPalette::Disabled, QPalette::ButtonText);
    const QColor ground = m_bGrounds ? AfxToQColor(m_crDisabledGround) : palette.color(QPalette::Active, QPalette::Button);
    return AfxDisabledIcon(icon, size, ink, ground);
}

namespace {

// Draws a toolbar's pictograms again when the application's colours change (a night style goes on or off).
class PaletteWatch final : public QObject {
public:
    // As a child of the bar the watcher is deleted with it.
    PaletteWatch(QObject* bar, std::function<void()> changed) : QObject(bar), m_changed(std::move(changed))
    {
        bar->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange) m_changed();
        // The event is only observed: returning true would keep the bar itself from taking the new
        // palette.
        return false;
    }

private:
    std::function<void()> m_changed;
};

// Names a colouring so that two can be compared: ink and grey one after the other, as
// "#0099ff#808080", or empty when nothing is recoloured. Colours that are not applied therefore
// cause no new cut.
QString ColoursKey(const AfxIconColours& c)
{
    return c.recolour ? c.ink.name() + c.grey.name() : QString();
}

}  // namespace

void CToolBar::CutStrip()
{
    // Only an SVG strip can be cut anew. Images from a PNG have no strip path and stay as they
    // were loaded.
    if (m_strStrip.isEmpty()) return;
    const AfxIconColours colours = AfxIconColoursInForce();
    // The key alone is not enough: after LoadToolBar it is empty, just like the key of the plain
    // colours, so the first cut is recognised by the missing images.
    if (ColoursKey(colours) == m_strColours && !m_images.empty()) return;
    m_images = AfxCutIconStrip(m_strStrip, QSize(m_imageSize.cx, m_imageSize.cy), colours);
    m_strColours = ColoursKey(colours);
}

void CToolBar::WatchPalette()
{
    QToolBar* tb = GetToolBarCtrl();
    // Called on every refresh, so an existing watcher is kept; a second one would draw every icon
    // twice.
    if (tb && !m_pPaletteWatch) m_pPaletteWatch = new PaletteWatch(tb, [this] { RefreshImages(); });
}

// The images are cut before the icons are set, because ShownImage reads them.
void CToolBar::RefreshImages()
{
    CutStrip();
    WatchPalette();
    // In place: a rebuild would drop the controls embedded in the bar.
    for (Item& item : m_items)
        if (item.action && !(item.style & TBBS_SEPARATOR) && item.image >= 0 &&
            item.image < static_cast<int>(m_images.size()))
            item.action->setIcon(ShownImage(item.image));
}

// Null until the bar is created, which the other methods use as their test for that.
QToolBar* CToolBar::GetToolBarCtrl() const { return qobject_cast<QToolBar*>(GetBarWidget()); }

// Loads the images first, then the items, then ties the two together. The bar must have been
// created.
BOOL CToolBar::LoadToolBar(UINT resourceId)
{
    if (!GetToolBarCtrl()) return FALSE;
    ToolBarResource res;
    if (!FindToolBarResource(resourceId, res)) return FALSE;
    m_imageSize = res.imageSize;
    m_images.clear();
    m_strStrip = res.vector;
    // The old key belongs to the previous strip and must not stop the new one from being cut.
    m_strColours.clear();
    if (!res.vector.isEmpty())
        CutStrip();
    else if (!res.strip.isNull())
        for (int x = 0; x + res.imageSize.cx <= res.strip.width(); x += res.imageSize.cx)
            m_images.emplace_back(res.strip.copy(x, 0, res.imageSize.cx, res.imageSize.cy));
    // This already builds the bar, but with -1 as the image of each button; the pictograms appear
    // with the second Rebuild below.
    if (!SetButtons(res.ids.data(), static_cast<int>(res.ids.size()))) return FALSE;
    // A night style switched on or off while the bar stands draws its pictograms again in the new colours.
    WatchPalette();
    // Only buttons use up a cell of the strip. For button, separator, button the images are 0 and
    // 1, and the separator keeps its 0, which is a width.
    int image = 0;
    for (Item& item : m_items)
        if (!(item.style & TBBS_SEPARATOR)) item.image = image++;
    Rebuild();
    return TRUE;
}

// Replaces the whole list. A count of 0 empties the bar, and ids may then be null.
BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    if (!GetToolBarCtrl() || count < 0 || (count > 0 && !ids)) return FALSE;
    m_items.clear();
    for (int i = 0; i < count; ++i) {
        Item item;
        item.id = ids[i];
        item.style = ids[i] == ID_SEPARATOR ? TBBS_SEPARATOR : TBBS_BUTTON;
        // For a separator this field is the width of its gap, 0 being an ordinary dividing line;
        // for a button it is the image cell, -1 being none.
        item.image = ids[i] == ID_SEPARATOR ? 0 : -1;
        m_items.push_back(item);
    }
    Rebuild();
    return TRUE;
}

// Throws away the actions and makes new ones from the items. The new ones start enabled and
// unchecked, so the state shown before is lost until the next update round sets it.
void CToolBar::Rebuild()
{
    QToolBar* tb = GetToolBarCtrl();
    if (!tb) return;
    tb->clear();
    tb->setIconSize(QSize(m_imageSize.cx, m_imageSize.cy));
    for (Item& item : m_items) {
        // The control's place is gone after the clear, so the separator must count as free again
        // for EmbedChild.
        item.embedded = nullptr;
        // A separator with a width gets an empty widget that holds the space for a control. Width
        // 120 with images 15 high gives 120 by 22.
        if ((item.style & TBBS_SEPARATOR) && item.image > 0) {
            auto* place = new QWidget;
            place->setFixedSize(item.image, m_imageSize.cy + 7);
            item.action = tb->addWidget(place);
        } else if (item.style & TBBS_SEPARATOR) {
            item.action = tb->addSeparator();
        } else {
            QAction* a = tb->addAction(ShownImage(item.image), QString());
            a->setData(item.id);
            // Where the pictogram comes from, for the gallery's check of its strokes.
            if (!m_strStrip.isEmpty() && item.image >= 0) {
                a->setProperty("fwIconStrip", m_strStrip);
                a->setProperty("fwIconCell", item.image);
            }
            SetTexts(a, item.id);
            a->setCheckable((item.style & TBBS_CHECKBOX) != 0);
            // Copied for the handler, so that it does not depend on an item, which SetButtons may
            // destroy.
            const UINT id = item.id;
            // With the bar as context the connection ends when the bar is deleted. Without a dock
            // site a click runs nothing.
            QObject::connect(a, &QAction::triggered, tb, [this, id] {
                if (m_pDockSite) fw::RunFrameCommand(m_pDockSite, id, 0);
            });
            item.action = a;
        }
    }
}

// The first item with the id wins; -1 when there is none.
int CToolBar::CommandToIndex(UINT id) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].id == id) return static_cast<int>(i);
    return -1;
}

UINT CToolBar::GetItemID(int index) const
{
    if (index < 0 || index >= GetCount()) return ID_SEPARATOR;
    const Item& item = m_items[static_cast<size_t>(index)];
    // A separator answers ID_SEPARATOR even if SetButtonInfo gave it an id of its own;
    // GetButtonInfo returns the stored one.
    return (item.style & TBBS_SEPARATOR) ? ID_SEPARATOR : item.id;
}

QWidget* CToolBar::ItemWidget(const Item& item) const
{
    // A control put in by EmbedChild is known directly; for the rest Qt is asked which widget
    // shows the action.
    if (item.embedded) return item.embedded;
    QToolBar* tb = GetToolBarCtrl();
    return tb && item.action ? tb->widgetForAction(item.action) : nullptr;
}

// The rectangle is in the bar's own coordinates, and empty when the index is out of range or the
// item has no widget.
void CToolBar::GetItemRect(int index, LPRECT rect) const
{
    if (!rect) return;
    *rect = CRect();
    QToolBar* tb = GetToolBarCtrl();
    if (!tb || index < 0 || index >= GetCount()) return;
    // The frame is laid out first, because it decides the space the bar has; then the bar places
    // its items in it.
    if (m_pDockSite) m_pDockSite->RecalcLayout();
    if (tb->layout()) tb->layout()->activate();
    if (QWidget* w = ItemWidget(m_items[static_cast<size_t>(index)])) *rect = AfxFromQRect(w->geometry());
}

// The meaning of image follows the style: a width for a separator, a cell of the strip for a
// button. Everything is rebuilt, even for a small change.
void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image)
{
    if (index < 0 || index >= GetCount()) return;
    Item& item = m_items[static_cast<size_t>(index)];
    item.id = id;
    item.style = style;
    item.image = image;
    Rebuild();
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const
{
    id = ID_SEPARATOR;
    style = TBBS_SEPARATOR;
    image = 0;
    if (index < 0 || index >= GetCount()) return;
    const Item& item = m_items[static_cast<size_t>(index)];
    id = item.id;
    style = item.style;
    image = item.image;
    // Whether a button is enabled and checked is read from the live action, where the update
    // handlers put it, and added to the stored style.
    if (item.action && !(item.style & TBBS_SEPARATOR)) {
        if (!item.action->isEnabled()) style |= TBBS_DISABLED;
        if (item.action->isChecked()) style |= TBBS_CHECKED;
    }
}

UINT CToolBar::GetButtonStyle(int index) const
{
    UINT id = 0, style = 0;
    int image = 0;
    GetButtonInfo(index, id, style, image);
    return style;
}

void CToolBar::SetButtonStyle(int index, UINT style)
{
    if (index < 0 || index >= GetCount()) return;
    Item& item = m_items[static_cast<size_t>(index)];
    // A button and a separator are different things in the Qt bar, so a change between them needs
    // the rebuild; other changes are made on the action in place.
    if ((style & TBBS_SEPARATOR) != (item.style & TBBS_SEPARATOR)) {
        SetButtonInfo(index, item.id, style, item.image);
        return;
    }
    // The two state bits are kept in the action alone; stored here as well, they would go stale
    // with the next update.
    item.style = style & ~(TBBS_CHECKED | TBBS_DISABLED);
    if (item.action && !(style & TBBS_SEPARATOR)) {
        // A checked style without the check box bit still makes the action checkable, as the check
        // would not show otherwise.
        item.action->setCheckable((style & (TBBS_CHECKBOX | TBBS_CHECKED)) != 0);
        item.action->setChecked((style & TBBS_CHECKED) != 0);
        item.action->setEnabled(!(style & TBBS_DISABLED));
    }
}

void CToolBar::SetSizes(SIZE, SIZE image)
{
    // An image size that is not positive keeps the present one. The button size is ignored, since
    // Qt works it out.
    if (image.cx > 0 && image.cy > 0) m_imageSize = CSize(image.cx, image.cy);
    if (QToolBar* tb = GetToolBarCtrl()) tb->setIconSize(QSize(m_imageSize.cx, m_imageSize.cy));
}

QAction* CToolBar::GetButtonAction(int index) const
{
    if (index < 0 || index >= GetCount()) return nullptr;
    const Item& item = m_items[static_cast<size_t>(index)];
    // A separator's action is held back, so callers get only actions that stand for commands.
    return (item.style & TBBS_SEPARATOR) ? nullptr : item.action;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHndler)
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        if ((item.style & TBBS_SEPARATOR) || !item.action) continue;
        ToolCmdUI ui(item.action);
        ui.m_nID = item.id;
        ui.m_nIndex = static_cast<UINT>(i);
        // The toolbar's own map answers first, then the frame's route.
        if (ui.DoUpdate(this, FALSE)) continue;
        ui.DoUpdate(target, disableIfNoHndler);
    }
}

// Puts a control into a gap made by a separator with a width. The gap under the control's left
// edge is taken, or else the first free one; without a free gap the control stays as it is.
void CToolBar::EmbedChild(QWidget* child)
{
    QToolBar* tb = GetToolBarCtrl();
    if (!tb || !child) return;
    // Read before the control is inserted, since the bar's layout moves it then.
    const int x = child->geometry().left();
    Item* place = nullptr;
    for (size_t i = 0; i < m_items.size(); ++i) {
        Item& item = m_items[i];
        if (!(item.style & TBBS_SEPARATOR) || item.image <= 0 || item.embedded) continue;
        CRect r;
        GetItemRect(static_cast<int>(i), &r);
        if (!place) place = &item;
        // For a gap from 100 to 220 a left edge of 98 to 219 fits.
        if (x >= r.left - 2 && x < r.right) {
            place = &item;
            break;
        }
    }
    if (!place) return;
    // Fixed so that the layout keeps the size the control was created with.
    child->setFixedSize(child->size());
    QAction* old = place->action;
    // Inserted in front of the old action before that one is removed, so the control lands in the
    // same position.
    place->action = tb->insertWidget(old, child);
    place->embedded = child;
    if (old) {
        tb->removeAction(old);
        delete old;  // and the place holder it shows
    }
    // Qt hides a widget that gets a new parent, so it has to be shown again.
    child->show();
}
