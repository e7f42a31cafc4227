#include "App.h"

#include <algorithm>
#include <map>

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionTitleBar>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QTranslator>

#include "CommonDialogs.h"
#include "DocManager.h"
#include "FwCheck.h"
#include "Geometry.h"
#include "IconStrip.h"
#include "SysColors.h"
#include "Idle.h"
#include "Keys.h"
#include "MDIFrame.h"
#include "Profile.h"
#include "UiInbox.h"
#include "WndInternal.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {
CWinApp* g_app = nullptr;
int g_waitDepth = 0;
int g_suspended = 0;  // modal boxes open while the wait cursor is shown

// The application's own style, with the window-menu and title-bar button icons made once: every MDI
// child window asks for them when it is made, and the style would read and decode their pictures each
// time. They depend on nothing but the style.
class TitleIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        const int slot = Slot(which);
        if (slot > 0 && AfxSysColorsChanged()) {
            // Under a night style the title buttons' marks take the text colour of what they stand on: the
            // caption's on a title bar, the button text's elsewhere (a docking bar's title).
            QColor ink = (option ? option->palette : QApplication::palette()).color(QPalette::Active, QPalette::ButtonText);
            if (auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option))
                ink = AfxToQColor(GetSysColor((bar->titleBarState & State_Active) ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            // (made once per mark and colour: every title bar asks for its buttons' marks at each paint)
            QIcon& tinted = m_tinted[{slot, ink.rgba()}];
            if (tinted.isNull()) tinted = Tinted(QProxyStyle::standardIcon(which, option, widget), ink);
            return tinted;
        }
        if (option || slot < 0) return QProxyStyle::standardIcon(which, option, widget);
        if (m_icons[slot].isNull()) m_icons[slot] = QProxyStyle::standardIcon(which, option, widget);
        return m_icons[slot];
    }

    // Under a night style a push button is drawn in the scheme's own colours, as the system draws it: the
    // button face, framed by the highlight and light above and the shadow and dark shadow below (pressed,
    // the other way round), so its text stands on the face the scheme gives it.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_IndicatorToolBarSeparator && option) {
            // A toolbar's separator: one line in the shadow or light colour that stands out most from the face.
            const QPalette& p = option->palette;
            const QColor face = p.color(QPalette::Active, QPalette::Window);
            QColor line;
            double best = 0;
            for (QPalette::ColorRole role : {QPalette::Shadow, QPalette::Dark, QPalette::Light}) {
                const QColor c = p.color(QPalette::Active, role);
                const double contrast = AfxContrastRatio(c.rgb(), face.rgb());
                if (contrast > best) {
                    best = contrast;
                    line = c;
                }
            }
            const QRect r = option->rect;
            painter->save();
            painter->setPen(line);
            if (option->state & State_Horizontal)
                painter->drawLine(r.center().x(), r.top() + 2, r.center().x(), r.bottom() - 2);
            else
                painter->drawLine(r.left() + 2, r.center().y(), r.right() - 2, r.center().y());
            painter->restore();
            return;
        }
        if ((element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton) && option && AfxSysColorsChanged()) {
            DrawIndicator(element == PE_IndicatorRadioButton, option, painter);
            return;
        }
        if (element != PE_PanelButtonCommand || !option || !AfxSysColorsChanged())
            return QProxyStyle::drawPrimitive(element, option, painter, widget);
        const QRect r = option->rect.adjusted(0, 0, -1, -1);
        const QPalette& p = option->palette;
        const bool sunken = option->state & (State_Sunken | State_On);
        painter->save();
        painter->fillRect(option->rect, p.color(QPalette::Active, QPalette::Button));
        const QColor light = p.color(QPalette::Active, QPalette::Light), midlight = p.color(QPalette::Active, QPalette::Midlight);
        const QColor dark = p.color(QPalette::Active, QPalette::Dark), shadow = p.color(QPalette::Active, QPalette::Shadow);
        if (sunken) {
            Bevel(painter, r, shadow, light);
            Bevel(painter, r.adjusted(1, 1, -1, -1), dark, midlight);
        } else {
            Bevel(painter, r, light, shadow);
            Bevel(painter, r.adjusted(1, 1, -1, -1), midlight, dark);
        }
        painter->restore();
    }

    // A disabled button's picture is dimmed with the button's own colours (the icon's generated disabled
    // picture knows only the application's), unless the icon brings its own disabled picture.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const bool disabled = option && !(option->state & State_Enabled);
        if (disabled && element == CE_PushButtonLabel)
            if (auto* button = qstyleoption_cast<const QStyleOptionButton*>(option); button && Dimmable(button->icon)) {
                QStyleOptionButton dim(*button);
                dim.icon = Dimmed(button->icon, button->iconSize, button->palette, widget);
                return QProxyStyle::drawControl(element, &dim, painter, widget);
            }
        if (disabled && element == CE_ToolButtonLabel)
            if (auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option); tool && Dimmable(tool->icon)) {
                QStyleOptionToolButton dim(*tool);
                dim.icon = Dimmed(tool->icon, tool->iconSize, tool->palette, widget);
                return QProxyStyle::drawControl(element, &dim, painter, widget);
            }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // The title bars of the windows inside a frame in the caption colours of the colours in force: the
    // active one in the active caption and its text, the others in the window colours (under a night style,
    // the inactive caption and its text).
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option);
        if (control != CC_TitleBar || !bar) return QProxyStyle::drawComplexControl(control, option, painter, widget);
        const bool active = bar->titleBarState & State_Active;
        const bool night = AfxSysColorsChanged();
        const QPalette& p = bar->palette;
        const QColor face = night ? AfxToQColor(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION))
                                  : p.color(QPalette::Active, active ? QPalette::Highlight : QPalette::Window);
        const QColor text = night ? AfxToQColor(GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT))
                                  : p.color(QPalette::Active, active ? QPalette::HighlightedText : QPalette::WindowText);
        QStyleOptionTitleBar rest(*bar);
        rest.subControls &= ~SC_TitleBarLabel;
        rest.palette.setColor(QPalette::Highlight, face);
        rest.palette.setColor(QPalette::Window, face);
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
        if (!(bar->subControls & SC_TitleBarLabel)) return;
        const QRect label = subControlRect(CC_TitleBar, bar, SC_TitleBarLabel, widget);
        painter->save();
        painter->fillRect(label, face);
        painter->setPen(text);
        painter->drawText(label, Qt::AlignCenter,
                          painter->fontMetrics().elidedText(bar->text, Qt::ElideRight, label.width()));
        painter->restore();
    }

    // A disabled picture is dimmed to the disabled text colour on the button face, keeping its shape, so
    // that it reads as disabled under every scheme of colours.
    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const override
    {
        if (mode != QIcon::Disabled || !option || pixmap.isNull())
            return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
        const QImage dimmed = AfxDisabledImage(pixmap.toImage(), option->palette.color(QPalette::Disabled, QPalette::ButtonText),
                                               option->palette.color(QPalette::Active, QPalette::Button));
        QPixmap out = QPixmap::fromImage(dimmed);
        out.setDevicePixelRatio(pixmap.devicePixelRatio());
        return out;
    }

    // Disabled text is drawn once, in the grey text colour: the style's etched text would lay it over a copy in
    // the light relief colour, which on a night style's dark face stands out more than the enabled text beside
    // it. The same in every look, since etched text also takes a pixel more room: a window laid out in one look
    // keeps its size through a switch to another.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* ret) const override
    {
        if (hint == SH_EtchDisabledText) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

    // Toolbar buttons as compact as the platform's own: an image of 16 x 15 makes a 23 x 22 button, side
    // by side without gaps, so a main window's bars fit one row.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_ToolBarItemSpacing) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type == CT_ToolButton && widget && qobject_cast<const QToolBar*>(widget->parentWidget()))
            if (auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
                tool && tool->toolButtonStyle == Qt::ToolButtonIconOnly && !(tool->features & QStyleOptionToolButton::Menu))
                return tool->iconSize + QSize(7, 7);
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

private:
    // One line of a bevel round the rectangle: its top and left in one colour, its bottom and right in another.
    static void Bevel(QPainter* painter, const QRect& f, const QColor& topLeft, const QColor& bottomRight)
    {
        painter->setPen(topLeft);
        painter->drawLine(f.topLeft(), f.topRight());
        painter->drawLine(f.topLeft(), f.bottomLeft());
        painter->setPen(bottomRight);
        painter->drawLine(f.bottomLeft(), f.bottomRight());
        painter->drawLine(f.topRight(), f.bottomRight());
    }

    // A check box's or radio button's indicator as the system draws it in its colours: the box in the window
    // colour (the button face when disabled) sunk into the face by the shadow and dark shadow above and the
    // highlight and light below, the mark in the window text colour (grey text when disabled).
    static void DrawIndicator(bool radio, const QStyleOption* option, QPainter* painter)
    {
        const QPalette& p = option->palette;
        const bool enabled = option->state & State_Enabled;
        const QColor fill = enabled ? p.color(QPalette::Active, QPalette::Base) : p.color(QPalette::Active, QPalette::Button);
        const QColor mark = enabled ? p.color(QPalette::Active, QPalette::Text) : p.color(QPalette::Disabled, QPalette::Text);
        const QColor dark = p.color(QPalette::Active, QPalette::Dark), shadow = p.color(QPalette::Active, QPalette::Shadow);
        const QColor light = p.color(QPalette::Active, QPalette::Light), midlight = p.color(QPalette::Active, QPalette::Midlight);
        const int side = std::min(option->rect.width(), option->rect.height());
        const QRect r(option->rect.x() + (option->rect.width() - side) / 2, option->rect.y() + (option->rect.height() - side) / 2,
                      side, side);
        painter->save();
        if (radio) {
            painter->setRenderHint(QPainter::Antialiasing);
            const QRectF outer = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), inner = outer.adjusted(1, 1, -1, -1);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawEllipse(inner);
            painter->setBrush(Qt::NoBrush);
            auto ring = [&](const QRectF& e, const QColor& upper, const QColor& lower) {
                painter->setPen(QPen(upper, 1));
                painter->drawArc(e, 45 * 16, 180 * 16);
                painter->setPen(QPen(lower, 1));
                painter->drawArc(e, 225 * 16, 180 * 16);
            };
            ring(outer, dark, light);
            ring(inner, shadow, midlight);
            if (option->state & State_On) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(mark);
                const double d = side / 2.6;
                painter->drawEllipse(QRectF(r).center(), d / 2, d / 2);
            }
        } else {
            painter->fillRect(r.adjusted(2, 2, -2, -2), fill);
            const QRect f = r.adjusted(0, 0, -1, -1);
            Bevel(painter, f, dark, light);
            Bevel(painter, f.adjusted(1, 1, -1, -1), shadow, midlight);
            if (option->state & (State_On | State_NoChange)) {
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(QPen(option->state & State_NoChange ? dark : mark, std::max(1.5, side / 7.0), Qt::SolidLine,
                                     Qt::RoundCap, Qt::RoundJoin));
                const QRectF in = QRectF(r).adjusted(side * 0.25, side * 0.25, -side * 0.25, -side * 0.25);
                const QPointF tick[] = {{in.left(), in.center().y()}, {in.left() + in.width() * 0.4, in.bottom()},
                                        {in.right(), in.top()}};
                painter->drawPolyline(tick, 3);
            }
        }
        painter->restore();
    }

    static bool Dimmable(const QIcon& icon) { return !icon.isNull() && icon.availableSizes(QIcon::Disabled).isEmpty(); }

    static QIcon Dimmed(const QIcon& icon, QSize size, const QPalette& palette, const QWidget* widget)
    {
        const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
        QPixmap plain = icon.pixmap(size, ratio, QIcon::Normal);
        const QColor ink = palette.color(QPalette::Disabled, QPalette::ButtonText);
        const QColor ground = palette.color(QPalette::Active, QPalette::Button);
        // (kept for the next paint: a disabled button is drawn again at every repaint of its window)
        const QString key = QStringLiteral("fwDimmed/%1/%2/%3").arg(plain.cacheKey()).arg(ink.rgba()).arg(ground.rgba());
        QPixmap dim;
        if (!QPixmapCache::find(key, &dim)) {
            dim = QPixmap::fromImage(AfxDisabledImage(plain.toImage(), ink, ground));
            dim.setDevicePixelRatio(plain.devicePixelRatio());
            QPixmapCache::insert(key, dim);
        }
        QIcon out;
        out.addPixmap(plain, QIcon::Normal);
        out.addPixmap(dim, QIcon::Disabled);
        return out;
    }

    static QIcon Tinted(const QIcon& icon, const QColor& colour)
    {
        QIcon out;
        for (const QSize& size : icon.availableSizes()) {
            QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    line[x] = qRgba(colour.red(), colour.green(), colour.blue(), qAlpha(line[x]));
            }
            out.addPixmap(QPixmap::fromImage(image));
        }
        return out.isNull() ? icon : out;
    }

    static int Slot(StandardPixmap which)
    {
        switch (which) {
        case SP_TitleBarMenuButton: return 0;
        case SP_TitleBarMinButton: return 1;
        case SP_TitleBarMaxButton: return 2;
        case SP_TitleBarCloseButton: return 3;
        case SP_TitleBarNormalButton: return 4;
        case SP_TitleBarShadeButton: return 5;
        case SP_TitleBarUnshadeButton: return 6;
        case SP_TitleBarContextHelpButton: return 7;
        default: return -1;
        }
    }

    mutable QIcon m_icons[8];
    mutable std::map<std::pair<int, QRgb>, QIcon> m_tinted;  // the title buttons' marks in a night style's ink
};

void InstallTitleIconStyle()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QStyle* current = QApplication::style();
    if (!current || dynamic_cast<TitleIconStyle*>(current)) return;
    // Made afresh by name: the application deletes the style it replaces.
    QApplication::setStyle(new TitleIconStyle(current->name()));
}
}  // namespace

CWinApp::CWinApp(LPCSTR appName)
{
    FW_CHECK(g_app == nullptr, "only one application object may exist");
    g_app = this;
    if (appName && *appName) {
        m_appName = appName;
    } else if (QCoreApplication::instance()) {
        m_appName = CString(QCoreApplication::applicationName().toUtf8().toStdString());
    }
    m_pszAppName = m_appName;
    // Paths entering the recent-file list pass the application's virtual first.
    AfxGetDocManager().SetRecentFileHook([this](LPCSTR path) {
        AddToRecentFileList(path);
        return true;
    });
    if (QCoreApplication::instance()) {
        AfxInstallKeyFilter();
        AfxInstallIdleHook();
        InstallTitleIconStyle();
        AfxLoadQtTranslation();
    }
}

CWinApp::~CWinApp()
{
    if (g_app == this) {
        g_app = nullptr;
        AfxGetDocManager().SetRecentFileHook({});
    }
}

// --- profile

void CWinApp::SetRegistryKey(LPCSTR key)
{
    AfxGetAppProfile().SetRegistryKey(key);
    if (!m_appName.IsEmpty()) AfxGetAppProfile().SetProfileName(m_appName);
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue)
{
    return AfxGetAppProfile().GetProfileString(section, entry, defaultValue);
}

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue)
{
    return AfxGetAppProfile().GetProfileInt(section, entry, defaultValue);
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value)
{
    return AfxGetAppProfile().WriteProfileString(section, entry, value);
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value)
{
    return AfxGetAppProfile().WriteProfileInt(section, entry, value);
}

BOOL CWinApp::GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes)
{
    return AfxGetAppProfile().GetProfileBinary(section, entry, data, bytes);
}

BOOL CWinApp::WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes)
{
    return AfxGetAppProfile().WriteProfileBinary(section, entry, data, bytes);
}

// --- documents

void CWinApp::AddDocTemplate(CDocTemplate* tmpl) { AfxGetDocManager().AddDocTemplate(tmpl); }
POSITION CWinApp::GetFirstDocTemplatePosition() const { return AfxGetDocManager().GetFirstDocTemplatePosition(); }
CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const { return AfxGetDocManager().GetNextDocTemplate(pos); }
CDocument* CWinApp::OpenDocumentFile(LPCSTR path) { return AfxGetDocManager().OpenDocumentFile(path); }
void CWinApp::OnFileNew() { AfxGetDocManager().OnFileNew(); }

void CWinApp::OnFileOpen()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, nullptr, m_pMainWnd);
    if (dialog.DoModal() == IDOK) OpenDocumentFile(dialog.GetPathName());
}

void CWinApp::LoadStdProfileSettings(UINT count) { AfxGetDocManager().LoadStdProfileSettings(count); }
void CWinApp::AddToRecentFileList(LPCSTR path) { AfxGetDocManager().AddToRecentFileListDefault(path); }

std::vector<CString> CWinApp::GetCommandLineArgs() const
{
    if (m_argsSet) return m_args;
    std::vector<CString> args;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) args.emplace_back(all[i].toUtf8().constData());
    return args;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    const std::vector<CString> args = GetCommandLineArgs();
    std::vector<const char*> argv;
    for (const CString& a : args) argv.push_back(a.GetString());
    AfxParseCommandLine(info, static_cast<int>(argv.size()), argv.data());
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) { return AfxGetDocManager().ProcessShellCommand(info); }

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }
BOOL CWinApp::OnIdle(LONG count)
{
    // The first pass of a burst brings the main frame's toolbars, status panes and dialog bars up to date.
    if (count == 0)
        if (auto* frame = ::IsWindow(m_pMainWnd) ? dynamic_cast<CFrameWnd*>(m_pMainWnd) : nullptr) frame->OnIdleUpdateCmdUI();
    return FALSE;
}

void CWinApp::BeginWaitCursor()
{
    FW_UI_ONLY("BeginWaitCursor");
    if (g_waitDepth++ == 0) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void CWinApp::EndWaitCursor()
{
    FW_UI_ONLY("EndWaitCursor");
    if (g_waitDepth == 0) return;  // an unmatched End changes nothing
    if (--g_waitDepth == 0) QApplication::restoreOverrideCursor();
}

void CWinApp::RestoreWaitCursor()
{
    FW_UI_ONLY("RestoreWaitCursor");
    if (g_waitDepth > 0) QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

LPCSTR AfxGetAppName()
{
    if (g_app && g_app->m_pszAppName) return g_app->m_pszAppName;
    return "";
}

// The wait cursor belongs to the application; without an application object it still works. Work on
// another thread (a file written behind the window's back) shows none.
namespace {
void BeginWait()
{
    if (!fw::IsUiThread()) return;
    if (CWinApp* app = AfxGetApp()) {
        app->BeginWaitCursor();
    } else if (g_waitDepth++ == 0) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
}
void EndWait()
{
    if (!fw::IsUiThread()) return;
    if (CWinApp* app = AfxGetApp()) {
        app->EndWaitCursor();
    } else if (g_waitDepth > 0 && --g_waitDepth == 0) {
        QApplication::restoreOverrideCursor();
    }
}
}  // namespace

CWaitCursor::CWaitCursor() { BeginWait(); }
CWaitCursor::~CWaitCursor() { EndWait(); }
void CWaitCursor::Restore()
{
    if (fw::IsUiThread() && g_waitDepth > 0) QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
}

int AfxWaitCursorDepth() { return g_waitDepth; }

void AfxSuspendWaitCursor()
{
    if (g_waitDepth > 0 && g_suspended++ == 0) QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
}

void AfxResumeWaitCursor()
{
    if (g_suspended > 0 && --g_suspended == 0) QApplication::restoreOverrideCursor();
}

bool AfxLoadQtTranslation()
{
    static QTranslator* translator = nullptr;
    if (translator) return true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    auto* t = new QTranslator(app);
    if (!t->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}
