// Shooting plans: a batch (CCatBatch) is a list of shots with an optional start time, goto target,
// cooling temperature and the automatic matching and guiding switches; a sequence (CCatSequence) is a
// list of batches. Both are saved as text, one line per batch header and one per shot.
#pragma once

#include <vector>

#include "CatShot.h"
#include "FwString.h"
#include "FwTime.h"

class CCatBatch {
public:
    CCatBatch();
    CCatBatch(const CCatBatch& other);
    CCatBatch& operator=(const CCatBatch& other);
    virtual ~CCatBatch() = default;

    // Flags clear, start time at the next whole hour, no shots; the goto target, the cooling temperature
    // and the information text keep their values.
    void Init();

    int Add(CCatShot* shot);
    int RemoveAt(int index);
    int UpdateAt(int index, CCatShot* shot);
    CCatShot GetAt(int index) const;
    int GetSize() const { return int(m_Shots.size()); }
    void RemoveAll() { m_Shots.clear(); }

    void ResetCount() { m_nCurrent = 0; }
    int Next();
    CCatShot GetCurrentExposureInfo() const;
    int GetCurrentNo() const { return m_nCurrent; }

    void SetGotoTarget(double ra, double dec, const CString& name);
    // Local date and time in timezone (hours) -> the start Julian date. The start-time flag is not set.
    void SetStartTime(int year, int month, int day, int hour, int minute, int second, double timezone);
    CTime GetStartTime(double timezone) const;
    int GetStartYear(double timezone) const;
    int GetStartMonth(double timezone) const;
    int GetStartDay(double timezone) const;
    int GetStartHour(double timezone) const;
    int GetStartMinute(double timezone) const;
    int GetStartSecond(double timezone) const;
    int OnStartTime() const;

    // Seconds of all frames, rounded up.
    int GetAmountExposureTime() const;
    int IsIncludeDark() const;
    CString GetGotoInfo() const { return m_strInfo; }

    CString GetSaveString(CCatCameraQuery* cat) const;
    // One line of the text form: a header sets the batch's own fields, any other line appends a shot.
    // 0, with nothing changed, for a line that cannot be taken (a shot without an exposure time, a target
    // name that cannot be put into a chart statement).
    int Add(const CString& line, CCatCameraQuery* cat);
    // A header begins with one of the batch keys; a blank line is the header of a batch whose flags are
    // all clear.
    static int IsBachHeaderStr(const CString& line);

    std::vector<CCatShot> m_Shots;
    int m_bStartTime = 0;
    double m_dStartJd = 0.0;
    int m_bGoto = 0;
    double m_dGotoRa = 0.0;   // in the telescope facade's goto units
    double m_dGotoDec = 0.0;
    CString m_strGotoObject;
    CString m_strInfo;        // shown by the sequence list; not saved
    int m_nReserved = 0;
    int m_bCooling = 0;
    double m_dCoolingTemp = 0.0;
    int m_bAutoMatching = 0;
    int m_bAutoGuiding = 0;
    int m_nCurrent = 0;       // the shot the batch job exposes next
};

class CCatSequence {
public:
    CCatSequence() = default;
    CCatSequence(const CCatSequence&) = default;
    CCatSequence& operator=(const CCatSequence&) = default;
    virtual ~CCatSequence() = default;

    void Init() { m_Batches.clear(); }
    void RemoveAll() { m_Batches.clear(); }

    int Add(CCatBatch* batch);
    CCatBatch GetAt(int index) const;
    CCatBatch* GetPtr(int index);
    void UpdateAt(int index, CCatBatch* batch);
    int RemoveAt(int index);
    int GetSize() const { return int(m_Batches.size()); }
    int Forward(int index);
    int Backward(int index);

    int GetAmountExposureTime() const;
    // 0 when a timed batch starts now or earlier.
    int NotPast() const;
    // 0 when a timed batch starts before the timed batches ahead of it can have exposed.
    int ProperTimeSequence() const;

    CString GetSaveString(CCatCameraQuery* cat) const;
    // Reads one line; 0, with nothing changed, when the line cannot be taken.
    int Add(const CString& line, CCatCameraQuery* cat);

    // The plan file. Loading checks every line first: a damaged line refuses the whole file with a message
    // naming each such line, and this sequence stays as it was. Saving writes a temporary file and renames
    // it, so a failed save keeps the old file.
    int LoadFile(const char* path, CCatCameraQuery* cat, CString& message);
    int SaveFile(const char* path, CCatCameraQuery* cat, CString& message) const;
    // Why one line of a plan file cannot be read (empty when it can).
    static CString CheckLine(const CString& line);

    std::vector<CCatBatch> m_Batches;
};
