// One exposure request (CCatShot) and its one-line text form: pairs of key, " = ", value and ", ".
// A finished frame travels to the main window in a copy of the running shot (WM_CAT_NEWIMAGE); the
// receiver deletes it. The images are never owned by the shot.
#pragma once

#include "BitranParam.h"
#include "CatCameraQuery.h"
#include "CcdRecords.h"
#include "FwString.h"
#include "FwTime.h"
#include "Geometry.h"
#include "WinTypes.h"

class CVelImage;

// Reads the values of one key = value line. A key is found, without regard to case, where it starts a pair
// (at the line start or behind ", ", followed by "="); the first such pair wins. Words of a value, a
// target name holding a key among them, are never taken for a key.
class CCatKeyValueText {
public:
    CCatKeyValueText() = default;
    explicit CCatKeyValueText(const CString& text) : m_strText(text) {}
    virtual ~CCatKeyValueText() = default;

    void SetText(const CString& text) { m_strText = text; }
    // Position of key in the line, or -1.
    int FindKey(const char* key) const;
    // The value of key: empty when the key is missing or nothing stands behind its "=" before the next
    // separator. oneWord cuts the value at the first blank, tab or comma, else at the first ", ".
    CString GetValue(const char* key, BOOL oneWord) const;

private:
    CString m_strText;
};

class CCatShot {
public:
    CCatShot();
    CCatShot(const CCatShot& other);
    CCatShot& operator=(const CCatShot& other);
    virtual ~CCatShot() = default;

    // Back to a default request; the conversion parameters, the progress text, the timed-start time and
    // the reserved tail keep their values.
    void Init();

    int IsIncludeDark() const;
    // Seconds of all frames.
    double GetExposureTime() const;
    // Bytes the frames need at 16 bits a pixel on a chip of width x height pixels.
    LONGLONG GetFileSize(int width, int height) const;

    // The text form; cat null leaves out the camera-dependent keys.
    CString GetSaveString(CCatCameraQuery* cat) const;
    // Reads the text form on top of the current values. 0, with nothing changed, when the text has no
    // "ExposureTime" value.
    int Set(const CString& text, CCatCameraQuery* cat);

    CCcdExposure m_Exposure;
    int m_nCamera = 0;              // 0 main, 1 sub
    int m_bDeliver = 1;             // 1: every frame goes to the owner window; 0: read into m_pLight only
    CVelImage* m_pLight = nullptr;  // not owned
    CVelImage* m_pDark = nullptr;   // not owned; the auto-dark frame or none
    int m_bDarkTaken = 0;           // focus job: the dark frame is taken
    int m_bFixLevel = 0;            // focus job: fixed display levels
    int m_nLevelMin = 0;
    int m_nLevelMax = 255;
    int m_bPeak = 0;                // focus job: measure the peak
    CBitranParam m_BitranParam;
    HWND m_hOwnerWnd = nullptr;     // owner of the dark-frame prompts
    CString m_strProgress;          // progress text while a frame is read
    int m_nPeak = 0;                // focus job: the last frame's peak
    int m_nReserved10[2] = {0, 0};
    int m_bTimedStart = 0;          // the exposure job waits for m_tmStart
    CTime m_tmStart = CcdDefaultStartTime();
    int m_nReserved12[3] = {0, 0, 0};
};
