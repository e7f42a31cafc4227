// One guide or calibration log of the camera worker: a text file in the log folder named by a prefix, the
// UTC date and a run number ("ag20240131_00.txt"). A run never replaces the file of an earlier run, of
// this worker or of an earlier one: the number counts on past every name already taken. Lines end in
// CR LF. Writing to a closed log does nothing.
//
// Owned by the camera worker and used on its thread only.
#pragma once

#include <cstdio>

#include "FwString.h"

class CCcdGuideLog {
public:
    CCcdGuideLog() = default;
    ~CCcdGuideLog() { Close(); }
    CCcdGuideLog(const CCcdGuideLog&) = delete;
    CCcdGuideLog& operator=(const CCcdGuideLog&) = delete;

    // Creates <folder><prefix><date>_<nn>.txt, nn starting at counter and skipping names that exist; the
    // counter then follows the number used. 0 when no file could be created; failureText followed by the
    // file name is then shown to the user (without waiting for an answer).
    int Open(const char* prefix, int& counter, const char* failureText);
    void Close();
    int IsOpen() const { return m_pFile != nullptr; }

    // Writes text, turning each "\n" into CR LF.
    void Write(const char* text);
    template <typename... Args>
    void Printf(const char* format, Args... args)
    {
        if (!m_pFile) return;
        CString line;
        line.Format(format, args...);
        Write(line);
    }

    // Path of the open (or last opened) file, and its name without folder and extension ("ag20240131_00").
    const CString& GetPath() const { return m_strPath; }
    const CString& GetRunName() const { return m_strRun; }

    // The log folder as a prefix: "AutoGuide"/"LogPath" exactly as stored, else the user's data folder
    // with a trailing '/'.
    static CString Folder();
    // Today's date in UTC as "%Y%m%d".
    static CString DateText();

private:
    std::FILE* m_pFile = nullptr;
    CString m_strPath;
    CString m_strRun;
};
