#include "Registry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "FwPaths.h"

namespace {

std::recursive_mutex g_lock;                       // one call at a time, whatever the thread
thread_local int t_defaultKey = CRegistry::keyProduct;  // SetDefaultSubKey acts on its own thread only

QString ToQ(const char* s) { return QString::fromUtf8(s ? s : ""); }

// The parts of a section name; a backslash (the registry's separator) and '/' both separate.
QStringList SectionParts(const char* section)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    return ToQ(section).split(separators, Qt::SkipEmptyParts);
}

// The settings of one key, positioned at one section. Names are matched exactly first, then without regard
// to case; a part that does not exist keeps the caller's spelling (a write creates it so).
class KeyAccess {
public:
    explicit KeyAccess(int key) : m_settings(ToQ(CRegistry::GetKeyFilePath(key)), QSettings::IniFormat) {}

    // Enters the section; false when it does not exist (the settings stay positioned where the part was
    // missing, which is where a write creates it).
    bool EnterSection(const char* section)
    {
        bool exists = true;
        for (const QString& part : SectionParts(section)) {
            const QString found = exists ? Match(m_settings.childGroups(), part) : QString();
            if (found.isEmpty()) exists = false;
            m_settings.beginGroup(found.isEmpty() ? part : found);
        }
        return exists;
    }

    // The stored spelling of a value name in the current section, or empty.
    QString FindKey(const char* name) { return Match(m_settings.childKeys(), ToQ(name)); }

    std::optional<QString> ReadText(const char* section, const char* name)
    {
        if (!name || !*name || !EnterSection(section)) return std::nullopt;
        const QString key = FindKey(name);
        if (key.isEmpty()) return std::nullopt;
        const QVariant v = m_settings.value(key);
        // A hand-written "1,2,3" without quotes comes back as a list; join it to the text it was.
        if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
        return v.toString();
    }

    bool WriteText(const char* section, const char* name, const QString& text)
    {
        if (!name || !*name) return false;
        EnterSection(section);
        const QString key = FindKey(name);
        m_settings.setValue(key.isEmpty() ? ToQ(name) : key, text);
        return Sync();
    }

    bool RemoveSection(const char* section)
    {
        if (!EnterSection(section)) return true;
        m_settings.remove(QString());  // the current group with everything below it
        return Sync();
    }

private:
    static QString Match(const QStringList& names, const QString& wanted)
    {
        if (names.contains(wanted)) return wanted;
        for (const QString& n : names)
            if (n.compare(wanted, Qt::CaseInsensitive) == 0) return n;
        return QString();
    }

    // A format error of the old file is not a failure of this write: the file was rewritten whole.
    bool Sync()
    {
        m_settings.sync();
        return m_settings.status() != QSettings::AccessError;
    }

    QSettings m_settings;
};

std::optional<QString> ReadValue(const char* section, const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    KeyAccess access(t_defaultKey);
    return access.ReadText(section, name);
}

int WriteValue(const char* section, const char* name, const QString& text)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    KeyAccess access(t_defaultKey);
    return access.WriteText(section, name, text) ? 1 : 0;
}

// Comma-separated numbers; nullopt unless every field is a whole number of the range.
std::optional<std::vector<long long>> ParseNumbers(const QString& text, int minCount, int maxCount)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < minCount || parts.size() > maxCount) return std::nullopt;
    std::vector<long long> out;
    for (const QString& p : parts) {
        bool ok = false;
        const long long v = p.trimmed().toLongLong(&ok);
        if (!ok) return std::nullopt;
        out.push_back(v);
    }
    return out;
}

std::optional<int> ParseInt(const QString& text)
{
    const auto v = ParseNumbers(text, 1, 1);
    if (!v || (*v)[0] < std::numeric_limits<int>::min() || (*v)[0] > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>((*v)[0]);
}

std::optional<DWORD> ParseDword(const QString& text)
{
    const auto v = ParseNumbers(text, 1, 1);
    // A negative number is taken as the same 32 bits (a value written through the int form).
    if (!v || (*v)[0] < std::numeric_limits<int>::min() || (*v)[0] > std::numeric_limits<DWORD>::max())
        return std::nullopt;
    return static_cast<DWORD>((*v)[0]);
}

bool FitsInt(long long v) { return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max(); }

QString Join(std::initializer_list<long long> values)
{
    QStringList parts;
    for (long long v : values) parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

// Keeps a window rectangle on the screen nearest to it. Only on the user-interface thread of a GUI
// application; elsewhere (or without screens) the rectangle stays as it is.
void KeepOnScreen(RECT& rc)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return;
    const QPoint centre((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    QRect area;
    long long best = std::numeric_limits<long long>::max();
    for (QScreen* s : screens) {
        const QRect a = s->availableGeometry();
        if (a.isEmpty()) continue;
        const long long dx = centre.x() < a.left() ? a.left() - centre.x() : std::max(0, centre.x() - a.right());
        const long long dy = centre.y() < a.top() ? a.top() - centre.y() : std::max(0, centre.y() - a.bottom());
        const long long d = dx * dx + dy * dy;
        if (d < best) best = d, area = a;
    }
    if (area.isEmpty()) return;
    const int w = std::min<int>(rc.right - rc.left, area.width());
    const int h = std::min<int>(rc.bottom - rc.top, area.height());
    const int left = std::clamp<int>(rc.left, area.left(), area.left() + area.width() - w);
    const int top = std::clamp<int>(rc.top, area.top(), area.top() + area.height() - h);
    rc = RECT{left, top, left + w, top + h};
}

}  // namespace

// ---- keys ---------------------------------------------------------------------------------------------

CString CRegistry::GetKeyFilePath(int key)
{
    const CString dir = AfxGetConfigDir();
    switch (key) {
    case keyShared: return dir + "/General.ini";
    case keyPlanetarium: return dir + "/Orrivo/6.0.ini";
    default: return dir + "/Orbivane/1.0.ini";
    }
}

void CRegistry::SetDefaultSubKey(int productKey) { t_defaultKey = productKey ? keyProduct : keyShared; }

int CRegistry::DeleteSection(int key, const char* section)
{
    // Never the whole file: an empty section name deletes nothing.
    if (SectionParts(section).isEmpty()) return 0;
    if (key != keyShared && key != keyProduct && key != keyPlanetarium) return 0;
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    KeyAccess access(key);
    return access.RemoveSection(section) ? 1 : 0;
}

// ---- integers -----------------------------------------------------------------------------------------

int CRegistry::Read(const char* section, const char* name, int def, int* value, int)
{
    const auto text = ReadValue(section, name);
    const auto v = text ? ParseInt(*text) : std::nullopt;
    if (value) *value = v ? *v : def;
    return v ? 1 : 0;
}

int CRegistry::Read(const char* section, const char* name, int def)
{
    int value = def;
    Read(section, name, def, &value, integer);
    return value;
}

int CRegistry::Write(const char* section, const char* name, int value, int)
{
    return WriteValue(section, name, QString::number(value));
}

int CRegistry::UpdateReg(const char* section, const char* name, int def, int& value, int dataType, BOOL save)
{
    return save ? Write(section, name, value, dataType) : Read(section, name, def, &value, dataType);
}

int CRegistry::UpdateRegDWORD(const char* section, const char* name, DWORD def, DWORD& value, BOOL save)
{
    if (save) return WriteValue(section, name, QString::number(value));
    const auto text = ReadValue(section, name);
    const auto v = text ? ParseDword(*text) : std::nullopt;
    value = v ? *v : def;
    return v ? 1 : 0;
}

// ---- doubles ------------------------------------------------------------------------------------------

int CRegistry::Read(const char* section, const char* name, double def, double* value)
{
    const auto text = ReadValue(section, name);
    bool ok = false;
    const double v = text ? text->trimmed().toDouble(&ok) : 0.0;
    if (value) *value = ok ? v : def;
    return ok ? 1 : 0;
}

int CRegistry::Write(const char* section, const char* name, double value)
{
    return WriteValue(section, name, QString::number(value, 'g', 17));
}

int CRegistry::UpdateReg(const char* section, const char* name, double def, double& value, BOOL save)
{
    return save ? Write(section, name, value) : Read(section, name, def, &value);
}

// ---- texts --------------------------------------------------------------------------------------------

int CRegistry::Read(const char* section, const char* name, const char* def, CString* value)
{
    const auto text = ReadValue(section, name);
    if (value) *value = text ? CString(text->toUtf8().toStdString()) : CString(def);
    return text ? 1 : 0;
}

int CRegistry::Write(const char* section, const char* name, const char* value)
{
    return WriteValue(section, name, ToQ(value));
}

int CRegistry::UpdateReg(const char* section, const char* name, CString def, CString& value, BOOL save)
{
    if (save) return Write(section, name, static_cast<const char*>(value));
    return Read(section, name, static_cast<const char*>(def), &value);
}

// ---- rectangles and sizes -----------------------------------------------------------------------------

int CRegistry::Read(const char* section, const char* name, CRect def, CRect* value)
{
    const auto text = ReadValue(section, name);
    auto v = text ? ParseNumbers(*text, 4, 4) : std::nullopt;
    if (v && !(FitsInt((*v)[0]) && FitsInt((*v)[1]) && FitsInt((*v)[2]) && FitsInt((*v)[3]))) v.reset();
    if (value) {
        *value = v ? CRect(static_cast<int>((*v)[0]), static_cast<int>((*v)[1]), static_cast<int>((*v)[2]),
                           static_cast<int>((*v)[3]))
                   : def;
    }
    return v ? 1 : 0;
}

CRect CRegistry::Read(const char* section, const char* name, CRect def)
{
    CRect value = def;
    Read(section, name, def, &value);
    return value;
}

int CRegistry::Write(const char* section, const char* name, CRect value)
{
    return WriteValue(section, name, Join({value.left, value.top, value.right, value.bottom}));
}

int CRegistry::UpdateReg(const char* section, const char* name, CRect def, CRect& value, BOOL save)
{
    return save ? Write(section, name, value) : Read(section, name, def, &value);
}

int CRegistry::Read(const char* section, const char* name, CSize def, CSize* value)
{
    const auto text = ReadValue(section, name);
    auto v = text ? ParseNumbers(*text, 2, 2) : std::nullopt;
    if (v && !(FitsInt((*v)[0]) && FitsInt((*v)[1]))) v.reset();
    if (value) *value = v ? CSize(static_cast<int>((*v)[0]), static_cast<int>((*v)[1])) : def;
    return v ? 1 : 0;
}

int CRegistry::Write(const char* section, const char* name, CSize value)
{
    return WriteValue(section, name, Join({value.cx, value.cy}));
}

int CRegistry::UpdateReg(const char* section, const char* name, CSize def, CSize& value, BOOL save)
{
    return save ? Write(section, name, value) : Read(section, name, def, &value);
}

// ---- colours ------------------------------------------------------------------------------------------

int CRegistry::Read(const char* section, const char* name, COLORREF def, COLORREF* value)
{
    const auto text = ReadValue(section, name);
    const auto v = text ? ParseDword(*text) : std::nullopt;
    if (value) *value = v ? *v : def;
    return v ? 1 : 0;
}

int CRegistry::Write(const char* section, const char* name, COLORREF value)
{
    return WriteValue(section, name, QString::number(value));
}

int CRegistry::UpdateReg(const char* section, const char* name, COLORREF def, COLORREF& value, BOOL save)
{
    return save ? Write(section, name, value) : Read(section, name, def, &value);
}

// ---- window placements --------------------------------------------------------------------------------

namespace {
constexpr UINT kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3, kMinimize = 6, kShowMinNoActive = 7;
}

int CRegistry::Read(const char* section, const char* name, WINDOWPLACEMENT* placement)
{
    if (!placement) return 0;
    const auto text = ReadValue(section, name);
    const auto v = text ? ParseNumbers(*text, 4, 6) : std::nullopt;
    if (!v) return 0;
    const long long left = (*v)[0], top = (*v)[1], width = (*v)[2], height = (*v)[3];
    if (width < 0 || height < 0 || !FitsInt(left) || !FitsInt(top) || !FitsInt(left + width) ||
        !FitsInt(top + height))
        return 0;
    const bool maximised = v->size() > 4 && (*v)[4] != 0;
    const bool minimised = v->size() > 5 && (*v)[5] != 0;
    RECT rc{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + width),
            static_cast<LONG>(top + height)};
    KeepOnScreen(rc);
    placement->rcNormalPosition = rc;
    placement->showCmd = maximised ? kShowMaximized : minimised ? kShowMinimized : kShowNormal;
    return 1;
}

int CRegistry::Write(const char* section, const char* name, const WINDOWPLACEMENT& placement)
{
    const RECT& rc = placement.rcNormalPosition;
    const UINT show = placement.showCmd;
    const int maximised = show == kShowMaximized ? 1 : 0;
    const int minimised = (show == kShowMinimized || show == kMinimize || show == kShowMinNoActive) ? 1 : 0;
    return WriteValue(section, name,
                      Join({rc.left, rc.top, static_cast<long long>(rc.right) - rc.left,
                            static_cast<long long>(rc.bottom) - rc.top, maximised, minimised}));
}

// ---- fonts --------------------------------------------------------------------------------------------

int CRegistry::ReadFont(const char* section, const char* name, FontFields* fields)
{
    const auto text = ReadValue(section, name);
    if (!text) return 0;
    // 13 numbers, then the face name, which may itself hold commas.
    constexpr int kNumbers = 13;
    QStringList parts = text->split(QLatin1Char(','));
    if (parts.size() < kNumbers + 1) return 0;
    long long n[kNumbers];
    for (int i = 0; i < kNumbers; ++i) {
        bool ok = false;
        n[i] = parts[i].trimmed().toLongLong(&ok);
        if (!ok || !FitsInt(n[i])) return 0;
    }
    for (int i = 5; i < kNumbers; ++i)
        if (n[i] < 0 || n[i] > 255) return 0;
    fields->height = static_cast<long>(n[0]);
    fields->width = static_cast<long>(n[1]);
    fields->escapement = static_cast<long>(n[2]);
    fields->orientation = static_cast<long>(n[3]);
    fields->weight = static_cast<long>(n[4]);
    fields->italic = static_cast<int>(n[5]);
    fields->underline = static_cast<int>(n[6]);
    fields->strikeOut = static_cast<int>(n[7]);
    fields->charSet = static_cast<int>(n[8]);
    fields->outPrecision = static_cast<int>(n[9]);
    fields->clipPrecision = static_cast<int>(n[10]);
    fields->quality = static_cast<int>(n[11]);
    fields->pitchAndFamily = static_cast<int>(n[12]);
    fields->faceName = CString(parts.mid(kNumbers).join(QLatin1Char(',')).toUtf8().toStdString());
    return 1;
}

int CRegistry::WriteFont(const char* section, const char* name, const FontFields& f)
{
    QString text = Join({f.height, f.width, f.escapement, f.orientation, f.weight, f.italic, f.underline,
                         f.strikeOut, f.charSet, f.outPrecision, f.clipPrecision, f.quality, f.pitchAndFamily});
    text += QLatin1Char(',') + ToQ(f.faceName);
    return WriteValue(section, name, text);
}

void CRegistry::CopyFaceName(const CString& face, char* out, size_t size)
{
    if (!out || size == 0) return;
    // Cut at a character boundary so a long Japanese name never ends in half a character.
    size_t len = 0;
    const char* p = face;
    while (*p) {
        const size_t step = static_cast<size_t>(AfxCharLength(p));
        if (len + step > size - 1) break;
        len += step;
        p += step;
    }
    std::memcpy(out, static_cast<const char*>(face), len);
    out[len] = '\0';
}
