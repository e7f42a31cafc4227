// The site fields shared by the site dialog and the city dialogs: longitude and latitude in degrees and
// minutes with their hemisphere radios, altitude, and the time zone as sign, hours and minutes.
#pragma once

#include "FwString.h"
#include "WinTypes.h"

class CWnd;

struct SiteFieldIds {
    UINT east, lngDeg, lngMin, north, latDeg, latMin, alt, tzPlus, tzHour, tzMin;
};

struct SiteFieldValues {
    int ew = 0;  // 0 east, 1 west
    int lngDeg = 0;
    double lngMin = 0;
    int ns = 0;  // 0 north, 1 south
    int latDeg = 0;
    double latMin = 0;
    int alt = 0;
    int tzSign = 0;  // 0 "+", 1 "-"
    int tzHour = 0;
    int tzMin = 0;

    double Longitude() const { return (lngDeg + lngMin / 60.0) * (ew == 1 ? -1 : 1); }
    double Latitude() const { return (latDeg + latMin / 60.0) * (ns == 1 ? -1 : 1); }
    double Zone() const { return (tzHour + tzMin / 60.0) * (tzSign == 1 ? -1 : 1); }
    // A place into the fields: a longitude above 180 (after a negative one gets 360) is west; minutes of
    // 59.95 or more carry into the degree; zone 9999.0 leaves the zone fields alone. roundZone rounds the
    // zone's minutes to the nearest whole minute.
    void SetSite(double longitude, double latitude, double altitude, double zone, bool roundZone);
};

// Digits only, a leading sign only where allowed, leading zeros reduced to one.
CString SiteCleanInteger(const CString& text, bool sign);

// Reads every field of the dialog; an integer edit whose text cleaning changed gets the clean text back.
void SiteReadFields(CWnd* dialog, const SiteFieldIds& ids, SiteFieldValues& values);
// Writes every field (the minutes with minuteFormat); texts that are already right are left alone, so
// the caret stays where it is.
void SiteWriteFields(CWnd* dialog, const SiteFieldIds& ids, const SiteFieldValues& values, const char* minuteFormat);

// "東経 135度 0.0分 ... を初期値として設定します。" for the fields.
CString SiteDefaultQuestion(const SiteFieldValues& values);
// Stores the default site in "Default": "location" = "location(lon, lat, alt)" and "time.timezone".
void SiteStoreDefault(double longitude, double latitude, double altitude, double zone);
