/*
 * Settings are kept as text entries of one INI file, reached through QSettings. The integer and
 * binary calls only convert to or from text and pass through GetProfileString and
 * WriteProfileString. Those two open the file anew on each call, let Enter walk the nested groups,
 * and look the entry up without regard to case. The path is put together from m_key and m_name
 * each time, so a change of either counts from the next call.
 */
#include "Profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <cstring>

#include "App.h"
#include "FwPaths.h"

namespace {

QString ToQ(const char* s) { return QString::fromUtf8(s ? s : ""); }

// One path part that cannot leave its folder.
QString SafePart(const QString& part)
{
    // Separators go first, so "../x" becomes the plain name ".._x"; a part that is empty, "." or
    // ".." becomes "_".
    QString s = part;
    s.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")) s = QStringLiteral("_");
    return s;
}

// Empty parts are dropped: "\A//B" gives A and B. A null section, or one of separators only, gives
// an empty list.
QStringList SectionParts(const char* section)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    return ToQ(section).split(separators, Qt::SkipEmptyParts);
}

// An exact spelling wins over one that differs in case, since a file may hold both. No match gives
// an empty string.
QString Match(const QStringList& names, const QString& wanted)
{
    if (names.contains(wanted)) return wanted;
    for (const QString& n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0) return n;
    return QString();
}

// Positions the settings at the section; false when it does not exist yet (positioned where a write
// creates it).
bool Enter(QSettings& s, const char* section)
{
    bool exists = true;
    for (const QString& part : SectionParts(section)) {
        // Once a part is missing nothing below it can exist, so the rest is entered as spelled by
        // the caller. With NightVision\Red stored, "nightvision\Blue" enters NightVision, then
        // Blue, and returns false.
        const QString found = exists ? Match(s.childGroups(), part) : QString();
        if (found.isEmpty()) exists = false;
        s.beginGroup(found.isEmpty() ? part : found);
    }
    return exists;
}

bool Sync(QSettings& s)
{
    s.sync();
    return s.status() != QSettings::AccessError;
}

}  // namespace

CAppProfile::CAppProfile(LPCSTR registryKey, LPCSTR profileName)
{
    SetRegistryKey(registryKey);
    SetProfileName(profileName);
}

void CAppProfile::SetRegistryKey(LPCSTR registryKey)
{
    m_key = CString(SafePart(ToQ(registryKey && *registryKey ? registryKey : "Kestrone")).toUtf8().constData());
}

void CAppProfile::SetProfileName(LPCSTR profileName)
{
    // The name is settled here, not at each access: a later change of the application's name has
    // no effect until this is called again.
    QString name = ToQ(profileName);
    if (name.isEmpty()) name = ToQ(AfxGetAppName());
    if (name.isEmpty() && QCoreApplication::instance()) name = QCoreApplication::applicationName();
    m_name = CString(SafePart(name).toUtf8().constData());
}

CString CAppProfile::GetFilePath() const
{
    const QString config = QFileInfo(ToQ(AfxGetConfigDir().GetString())).path();  // without the company folder
    return CString((config + QLatin1Char('/') + ToQ(m_key) + QLatin1Char('/') + ToQ(m_name) + QStringLiteral(".ini"))
                       .toUtf8()
                       .constData());
}

CString CAppProfile::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue) const
{
    const CString fallback(defaultValue ? defaultValue : "");
    if (!entry || !*entry) return fallback;
    QSettings s(ToQ(GetFilePath()), QSettings::IniFormat);
    if (!Enter(s, section)) return fallback;
    const QString key = Match(s.childKeys(), ToQ(entry));
    if (key.isEmpty()) return fallback;
    const QVariant v = s.value(key);
    // QSettings reads an unquoted value with commas, such as 1,2,3, as a list; joining makes it
    // one text again.
    const QString text = v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
    return CString(text.toUtf8().constData());
}

UINT CAppProfile::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue) const
{
    const CString text = GetProfileString(section, entry, nullptr);
    bool ok = false;
    const qlonglong v = QString::fromUtf8(text.GetString()).trimmed().toLongLong(&ok);
    // The range covers signed and unsigned 32-bit values: "-1" returns 4294967295, which cast to
    // int is -1 again, while "5000000000" gives the default.
    if (!ok || v < INT32_MIN || v > UINT32_MAX) return static_cast<UINT>(defaultValue);
    return static_cast<UINT>(v);
}

BOOL CAppProfile::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value)
{
    // With no section Enter stays at the top level, where the remove below would clear every
    // setting.
    if (SectionParts(section).isEmpty()) return FALSE;  // never the whole file
    QSettings s(ToQ(GetFilePath()), QSettings::IniFormat);
    const bool exists = Enter(s, section);
    if (!entry) {
        if (exists) s.remove(QString());
        return Sync(s);
    }
    if (!*entry) return FALSE;
    // The stored spelling is reused, so a write replaces the entry instead of adding a second one
    // that differs in case.
    const QString found = exists ? Match(s.childKeys(), ToQ(entry)) : QString();
    if (!value) {
        if (!found.isEmpty()) s.remove(found);
        return Sync(s);
    }
    s.setValue(found.isEmpty() ? ToQ(entry) : found, ToQ(value));
    return Sync(s);
}

BOOL CAppProfile::WriteProfileInt(LPCSTR section, LPCSTR entry, int value)
{
    CString text;
    text.Format("%d", value);
    return WriteProfileString(section, entry, text);
}

BOOL CAppProfile::GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes) const
{
    if (!data || !bytes) return FALSE;
    *data = nullptr;
    *bytes = 0;
    const CString text = GetProfileString(section, entry, nullptr);
    const QByteArray hex(text.GetString(), text.GetLength());
    if (hex.isEmpty() || hex.size() % 2 != 0) return FALSE;
    // fromHex skips characters that are not hex digits, so damaged text has to be refused before
    // it.
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return FALSE;
    const QByteArray raw = QByteArray::fromHex(hex);
    *data = new BYTE[static_cast<size_t>(raw.size())];
    std::memcpy(*data, raw.constData(), static_cast<size_t>(raw.size()));
    *bytes = static_cast<UINT>(raw.size());
    return TRUE;
}

BOOL CAppProfile::WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes)
{
    if (!data && bytes) return FALSE;
    // Bytes 0A FF are stored as "0AFF". Zero bytes store an empty text, which GetProfileBinary
    // reports as missing.
    const QByteArray hex =
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(bytes)).toHex().toUpper();
    return WriteProfileString(section, entry, hex.constData());
}

CAppProfile& AfxGetAppProfile()
{
    static CAppProfile profile;
    return profile;
}
