// One observing site and its one-line registry text "lon,lat,alt,zone,name".
#pragma once

#include "FwString.h"

class CCatObsItem {
public:
    CCatObsItem() { Init(); }
    explicit CCatObsItem(const CString& text)
    {
        Init();
        SetData(text);
    }
    CCatObsItem(const CCatObsItem&) = default;
    CCatObsItem& operator=(const CCatObsItem&) = default;
    virtual ~CCatObsItem() = default;

    // Reads the text form; 0 when it has fewer than four commas (the fields read so far stay read).
    int SetData(const CString& text);
    CString MakeRegString() const;

    CString m_strName;
    double m_dLongitude = 135.0;  // degrees, east positive
    double m_dLatitude = 35.0;    // degrees, north positive
    double m_dAltitude = 0.0;     // metres
    double m_dTimezone = 9.0;     // hours ahead of UT

protected:
    void Init();
};
