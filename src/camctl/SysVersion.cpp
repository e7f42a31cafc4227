#include "SysVersion.h"

namespace {

constexpr unsigned kSuitePersonal = 0x200;

// This program runs on Linux, where every camera driver it talks to is its own. It reports the family
// that both Bitran support masks (0x23 and 0x73) and the SBIG class accept as a current system, so that
// the cameras open and no parallel-port probing of the oldest families is attempted.
struct VersionRecord {
    unsigned major;
    unsigned minor;
    unsigned suiteMask;
};
constexpr VersionRecord kRunningSystem = {5, 1, kSuitePersonal};

}  // namespace

CSysVersion::CSysVersion() { CheckOS(); }

void CSysVersion::Classify(unsigned major, unsigned minor, unsigned suiteMask, int& code, CString& name)
{
    if (major == 3) {
        code = OS_NONE;
        name = "Windows NT 3.51";
    } else if (major == 4 && minor == 0) {
        code = OS_NONE;
        name = "Windows 95 / NT 4.0";
    } else if (major == 4 && minor == 10) {
        code = OS_98;
        name = "Windows 98";
    } else if (major == 4 && minor == 90) {
        code = OS_ME;
        name = "Windows Me";
    } else if (major == 5 && minor == 0) {
        code = OS_2000;
        name = "Windows 2000";
    } else if (major == 5 && minor == 1) {
        if (suiteMask & kSuitePersonal) {
            code = OS_XP_HOME;
            name = "Windows XP Home";
        } else {
            code = OS_XP_PRO;
            name = "Windows XP Professional";
        }
    }
}

int CSysVersion::CheckOS()
{
    Classify(kRunningSystem.major, kRunningSystem.minor, kRunningSystem.suiteMask, m_nOS, m_strOSName);
    return 1;
}
