/*
 * Forwards calls to the SiteMapWidget that Create makes for this window. Control looks the widget
 * up afresh each time, so nothing is cached here and settings made before Create are dropped
 * rather than stored.
 */
#include "Sitemap.h"

#include "OwnerDraw.h"

IMPLEMENT_DYNCREATE(CSitemap, CWnd)

namespace {
// Null becomes an empty folder, and the bytes are read as UTF-8. Forward slashes match the
// "/coast.dat" that the widget appends.
QString Folder(LPCSTR text)
{
    QString folder = QString::fromUtf8(text ? text : "");
    folder.replace('\\', '/');
    return folder;
}
}  // namespace

BOOL CSitemap::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // The class id must be registered before the control is created from it.
    SiteMapRegister();
    return AfxCreateControl(this, kSiteMapClassId, windowName, style, rect, parent, id);
}

SiteMapWidget* CSitemap::Control() const { return dynamic_cast<SiteMapWidget*>(GetWidget()); }

void CSitemap::SetBoolProperty(int id, BOOL value)
{
    // The comparison stores a real bool in the QVariant, not an integer.
    if (auto* c = Control()) c->SetProperty(id, value != FALSE);
}

void CSitemap::SetShortProperty(int id, short value)
{
    if (auto* c = Control()) c->SetProperty(id, value);
}

CString CSitemap::GetInstallFolder()
{
    auto* c = Control();
    return c ? CString(c->InstallDir().toUtf8().constData()) : CString();
}

// Reports the install folder until a data folder has been set.
CString CSitemap::GetDataFolder()
{
    auto* c = Control();
    if (!c) return CString();
    return CString((c->DataDir().isEmpty() ? c->InstallDir() : c->DataDir()).toUtf8().constData());
}

void CSitemap::SetDataFolder(LPCSTR folder)
{
    if (auto* c = Control()) c->SetDataDir(Folder(folder));
}

void CSitemap::SetElevationFolder(LPCSTR folder)
{
    if (auto* c = Control()) c->SetElevationDir(Folder(folder));
}

void CSitemap::SetScale(double scale)
{
    if (auto* c = Control()) c->SetScale(scale);
}

void CSitemap::Redraw()
{
    if (auto* c = Control()) c->Redraw();
}

BOOL CSitemap::PointToPosition(int x, int y, double* longitude, double* latitude)
{
    auto* c = Control();
    double lon = 0, lat = 0;
    if (!c || !c->PointToGeo(QPoint(x, y), lon, lat)) return FALSE;
    // Either pointer may be null; on FALSE neither target is written.
    if (longitude) *longitude = lon;
    if (latitude) *latitude = lat;
    return TRUE;
}

void CSitemap::CenterOn(double longitude, double latitude)
{
    if (auto* c = Control()) c->CentreOn(longitude, latitude);
}

void CSitemap::SetSiteMarker(const SiteMarker& marker)
{
    if (auto* c = Control()) c->SetMarker(marker);
}

BOOL CSitemap::GetHeight(double longitude, double latitude, int* height)
{
    // Starting from 0 gives the caller a defined height even without a control.
    int h = 0;
    auto* c = Control();
    const bool ok = c && c->TerrainHeight(longitude, latitude, h);
    if (height) *height = h;
    return ok ? TRUE : FALSE;
}

// Replaces all four handlers at once, so an empty function switches its event off. Call it after
// Create, as the handlers live in the widget.
void CSitemap::SetEventHandlers(std::function<void()> click, std::function<void(short, short, long, long)> mouseUp,
                                std::function<void(int, long)> positionMoved,
                                std::function<void(long, short, const QString&, bool&)> progress)
{
    auto* c = Control();
    if (!c) return;
    c->onClick = std::move(click);
    c->onMouseUp = std::move(mouseUp);
    c->onPositionMoved = std::move(positionMoved);
    c->onProgress = std::move(progress);
}
