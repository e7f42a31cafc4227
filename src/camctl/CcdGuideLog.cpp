/*
 * Creates numbered log files, writes text to them and works out the folder and date that go into
 * their names. Open closes the previous log, tries run numbers until a name is free and leaves the
 * file handle that Write and Close test; a null handle means closed.
 */
#include "CcdGuideLog.h"

#include <cerrno>
#include <ctime>

#include "FwClock.h"
#include "FwPaths.h"
#include "MsgBox.h"
#include "Registry.h"
#include "UiInbox.h"

namespace {

constexpr int kMaxRunNumber = 9999;

}  // namespace

CString CCcdGuideLog::Folder()
{
    CString folder = AfxGetUserDataDir();
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '/') folder += "/";
    CString stored;
    CRegistry::Read("AutoGuide", "LogPath", folder, &stored);
    return stored;
}

CString CCcdGuideLog::DateText()
{
    const std::time_t now = static_cast<std::time_t>(AfxGetUnixTime());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[16] = {};
    std::strftime(text, sizeof text, "%Y%m%d", &utc);
    return CString(text);
}

int CCcdGuideLog::Open(const char* prefix, int& counter, const char* failureText)
{
    Close();
    const CString folder = Folder();
    const CString date = DateText();
    CString path;
    for (int n = counter < 0 ? 0 : counter; n <= kMaxRunNumber; ++n) {
        m_strRun.Format("%s%s_%02d", prefix, date.GetString(), n);
        path = folder + m_strRun + ".txt";
        // "x": created anew, never an existing file (an earlier run's log stays as it is).
        m_pFile = std::fopen(path.GetString(), "wbx");
        if (m_pFile) {
            m_strPath = path;
            // With counter 0 and the names _00 and _01 taken, _02 is opened and the counter
            // becomes 3.
            counter = n + 1;
            return 1;
        }
        // Only a taken name is worth another number; a missing folder, for one, would fail for
        // each of them.
        if (errno != EEXIST) break;
    }
    m_strRun.Empty();
    CString text = CString(failureText) + path;
    // The worker never waits for the user: the box goes to the user-interface thread.
    if (fw::IsUiThread()) AfxMessageBox(text, MB_OK);
    else fw::PostToUi([text] { AfxMessageBox(text, MB_OK); });
    return 0;
}

void CCcdGuideLog::Close()
{
    if (m_pFile) std::fclose(m_pFile);
    m_pFile = nullptr;
}

void CCcdGuideLog::Write(const char* text)
{
    if (!m_pFile || !text) return;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') std::fputc('\r', m_pFile);
        std::fputc(*p, m_pFile);
    }
    // Flushed on each call, so lines already written are not lost in the stdio buffer if the
    // program dies.
    std::fflush(m_pFile);
}
