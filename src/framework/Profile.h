// The application's profile: the settings the application object reads and writes by section and entry
// (GetProfileString, GetProfileInt, WriteProfile..., the recent-file list). One INI file per registry key
// through QSettings: <config>/<registry key>/<profile name>.ini, where <config> is $XDG_CONFIG_HOME (default
// ~/.config). A section name is split at "\" and "/" into nested groups, the same rule as the registry
// store, so "NightVision\Red" reads back what was written under it. Entry names match without regard to
// case, as the registry's do. The application object forwards its profile members here.
#pragma once

#include "FwString.h"
#include "WinTypes.h"

class CAppProfile {
public:
    // key: the company key of SetRegistryKey; profileName: the application's name. Path separators and
    // ".." in either are replaced, so the file always lies in the settings folder.
    CAppProfile(LPCSTR registryKey = "Kestrone", LPCSTR profileName = nullptr);

    void SetRegistryKey(LPCSTR registryKey);
    void SetProfileName(LPCSTR profileName);
    CString GetFilePath() const;

    CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr) const;
    // A stored decimal number (a leading sign allowed); defaultValue when missing or not a number.
    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue) const;
    // A null entry deletes the section, a null value the entry. FALSE when the file cannot be written.
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
    // *data is allocated with new[] and the caller deletes it; FALSE (and null) when missing or damaged.
    BOOL GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes) const;
    BOOL WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes);

private:
    CString m_key;
    CString m_name;
};

// The application's profile until the application object holds one itself.
CAppProfile& AfxGetAppProfile();
