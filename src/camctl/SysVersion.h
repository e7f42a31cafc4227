// The operating-system family the camera classes run on, as a single-bit code, so that a camera's set of
// supported systems is a bit mask of the same codes.
#pragma once

#include "FwString.h"

class CSysVersion {
public:
    // Family codes.
    enum : int { OS_NONE = 0, OS_98 = 1, OS_ME = 2, OS_2000 = 16, OS_XP_HOME = 32, OS_XP_PRO = 64 };

    CSysVersion();
    CSysVersion(const CSysVersion& other) = default;
    CSysVersion& operator=(const CSysVersion& other) = default;
    ~CSysVersion() = default;

    int GetThisOS() const { return m_nOS; }
    CString GetThisOSName() const { return m_strOSName; }

    // The family of a system version (major, minor, suite mask of the extended version record). An
    // unknown version leaves code and name as they are.
    static void Classify(unsigned major, unsigned minor, unsigned suiteMask, int& code, CString& name);

protected:
    int CheckOS();

private:
    int m_nOS = OS_NONE;
    CString m_strOSName;
};
