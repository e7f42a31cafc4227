#include "Registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QThread>

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <memory>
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

// The file's identity and state: a change of any of them means someone else rewrote it.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0, changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const QString& path)
{
    FileStamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.changedNs = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    return stamp;
}

// A key's settings object, kept from call to call. Qt may post it a request to write pending changes; that
// runs under the store's lock like every other use.
class KeptSettings final : public QSettings {
public:
    explicit KeptSettings(const QString& path) : QSettings(path, QSettings::IniFormat) {}

protected:
    bool event(QEvent* e) override
    {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        return QSettings::event(e);
    }
};

// The settings of one key, read from its file once and kept until the file changes (another program, a
// hand edit); our own writes keep the copy current. Section and value names are matched exactly first,
// then without regard to case, through an index of the stored names; a section that does not exist keeps
// the caller's spelling (a write creates it so).
class KeyStore {
public:
    explicit KeyStore(QString path) : m_path(std::move(path)) {}

    std::optional<QString> ReadText(const char* section, const char* name)
    {
        if (!name || !*name) return std::nullopt;
        Refresh();
        const QString key = FindKey(section, name);
        if (key.isEmpty()) return std::nullopt;
        const QVariant v = m_settings->value(key);
        // A hand-written "1,2,3" without quotes comes back as a list; join it to the text it was.
        if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
        return v.toString();
    }

    bool WriteText(const char* section, const char* name, const QString& text)
    {
        if (!name || !*name) return false;
        Refresh();
        QString key = FindKey(section, name);
        // The value already stored: the file holds it, and rewriting a large file for nothing is slow.
        if (!key.isEmpty() && m_settings->status() == QSettings::NoError) {
            const QVariant stored = m_settings->value(key);
            if (stored.typeId() == QMetaType::QString && stored.toString() == text) return true;
        }
        if (key.isEmpty()) {
            key = StoredGroup(section);
            if (!key.isEmpty()) key += QLatin1Char('/');
            key += ToQ(name);
        }
        m_settings->setValue(key, text);
        if (!Sync()) return false;
        Remember(key);
        return true;
    }

    // The names of the values stored directly in a section.
    QStringList ValueNames(const char* section)
    {
        Refresh();
        const QString group = ExistingGroup(section);
        if (group.isEmpty()) return {};
        m_settings->beginGroup(group);
        const QStringList names = m_settings->childKeys();
        m_settings->endGroup();
        return names;
    }

    bool RemoveSection(const char* section)
    {
        Refresh();
        const QString group = ExistingGroup(section);
        if (group.isEmpty()) return true;
        m_settings->remove(group);  // the group with everything below it
        const bool ok = Sync();
        if (ok) Index();
        return ok;
    }

private:
    // Reads the file again when it is not the one read last.
    void Refresh()
    {
        const FileStamp now = StampOf(m_path);
        if (m_settings && now == m_stamp) return;
        m_settings.reset();
        m_settings = std::make_unique<KeptSettings>(m_path);
        // Posted requests go to the user-interface thread, which outlives any worker that asked first.
        if (QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread())
            m_settings->moveToThread(app->thread());
        m_stamp = now;
        Index();
    }

    void Index()
    {
        m_keys.clear();
        m_groups.clear();
        m_exactGroups.clear();
        for (const QString& key : m_settings->allKeys()) Remember(key);
    }

    // Adds a stored key and the groups above it to the index (the first spelling of a name wins).
    void Remember(const QString& key)
    {
        if (const QString lower = key.toLower(); !m_keys.contains(lower)) m_keys.insert(lower, key);
        for (qsizetype slash = key.indexOf(QLatin1Char('/')); slash > 0; slash = key.indexOf(QLatin1Char('/'), slash + 1)) {
            const QString group = key.left(slash);
            m_exactGroups.insert(group);
            if (const QString lower = group.toLower(); !m_groups.contains(lower)) m_groups.insert(lower, group);
        }
    }

    static QString Joined(const char* section)
    {
        return SectionParts(section).join(QLatin1Char('/'));
    }

    QString FindKey(const char* section, const char* name) const
    {
        const QString group = Joined(section);
        const QString exact = group.isEmpty() ? ToQ(name) : group + QLatin1Char('/') + ToQ(name);
        const auto found = m_keys.constFind(exact.toLower());
        if (found == m_keys.constEnd()) return QString();
        return m_settings->contains(exact) ? exact : found.value();
    }

    // The stored spelling of an existing section, or empty.
    QString ExistingGroup(const char* section) const
    {
        const QString group = Joined(section);
        if (group.isEmpty()) return QString();
        if (m_exactGroups.contains(group)) return group;
        return m_groups.value(group.toLower());
    }

    // The section's path as a write stores it: the stored spelling of its longest existing part, then the
    // caller's spelling for the rest.
    QString StoredGroup(const char* section) const
    {
        const QStringList parts = SectionParts(section);
        QString stored;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QString wanted = parts.mid(0, i + 1).join(QLatin1Char('/'));
            const QString next = stored.isEmpty() ? parts[i] : stored + QLatin1Char('/') + parts[i];
            if (m_exactGroups.contains(next)) {
                stored = next;
                continue;
            }
            const QString found = m_groups.value(wanted.toLower());
            stored = !found.isEmpty() && found.startsWith(stored) ? found : next;
        }
        return stored;
    }

    // A format error of the old file is not a failure of this write: the file was rewritten whole. A write
    // that did not reach the file leaves nothing in the kept copy: the file is read again.
    bool Sync()
    {
        m_settings->sync();
        const bool ok = m_settings->status() != QSettings::AccessError;
        if (ok) m_stamp = StampOf(m_path);
        else m_settings.reset();
        return ok;
    }

    QString m_path;
    std::unique_ptr<KeptSettings> m_settings;
    FileStamp m_stamp;
    QHash<QString, QString> m_keys;    // lower-case key path -> stored key path
    QHash<QString, QString> m_groups;  // lower-case group path -> stored group path
    QSet<QString> m_exactGroups;
};

// The kept store of a key's file (the folder of the files may change between calls: tests, the gallery).
KeyStore& StoreOf(int key)
{
    static std::map<QString, std::unique_ptr<KeyStore>> stores;
    const QString path = ToQ(CRegistry::GetKeyFilePath(key));
    auto& store = stores[path];
    if (!store) store = std::make_unique<KeyStore>(path);
    return *store;
}

std::optional<QString> ReadValue(const char* section, const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return StoreOf(t_defaultKey).ReadText(section, name);
}

int WriteValue(const char* section, const char* name, const QString& text)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return StoreOf(t_defaultKey).WriteText(section, name, text) ? 1 : 0;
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

// Keeps a window rectangle on the screen nearest to it, no larger than that screen's available area.
// Stored numbers may be anything a 32-bit field holds, so the sums are made in 64 bits. Only on the
// user-interface thread of a GUI application; elsewhere (or without screens) the rectangle stays as it is.
void KeepOnScreen(RECT& rc)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return;
    const long long left = rc.left, top = rc.top, right = rc.right, bottom = rc.bottom;
    const long long cx = (left + right) / 2, cy = (top + bottom) / 2;
    QRect area;
    double best = std::numeric_limits<double>::infinity();
    for (QScreen* s : screens) {
        const QRect a = s->availableGeometry();
        if (a.isEmpty()) continue;
        const double dx = static_cast<double>(cx < a.left() ? a.left() - cx : std::max(0LL, cx - a.right()));
        const double dy = static_cast<double>(cy < a.top() ? a.top() - cy : std::max(0LL, cy - a.bottom()));
        if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, area = a;
    }
    if (area.isEmpty()) return;
    const long long w = std::clamp<long long>(right - left, 0, area.width());
    const long long h = std::clamp<long long>(bottom - top, 0, area.height());
    const long long x = std::clamp<long long>(left, area.left(), area.left() + area.width() - w);
    const long long y = std::clamp<long long>(top, area.top(), area.top() + area.height() - h);
    rc = RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + w), static_cast<LONG>(y + h)};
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
    return StoreOf(key).RemoveSection(section) ? 1 : 0;
}

std::vector<CString> CRegistry::GetValueNames(const char* section)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    std::vector<CString> names;
    for (const QString& name : StoreOf(t_defaultKey).ValueNames(section)) names.emplace_back(name.toUtf8().constData());
    return names;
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
