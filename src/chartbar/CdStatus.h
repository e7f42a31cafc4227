// The options that decide which lines the information text of a clicked chart object holds. A plain
// value: the owner attaches it to its CVelClickData and keeps it alive. Load and Save keep it in the
// registry section "ClickData"; Save also makes the chart report clicks on empty sky or not.
#pragma once

class CCdStatus {
public:
    CCdStatus();
    virtual ~CCdStatus() = default;
    CCdStatus(const CCdStatus&) = default;
    CCdStatus& operator=(const CCdStatus&) = default;

    void Load();
    void Save();

    int m_nAltSpan;
    int m_nAltCenter;
    int m_bAltMag;
    // 0 normal; non-zero the precise coordinate texts without alignment blanks; 1 also short numbers.
    int m_nPrecision;
    int m_bIgnoreErase;
    int m_bCnsInfo;            // a click on empty sky gives the constellation and the place
    int m_bStarDetails;
    int m_bDispMag;
    int m_bDispEqt2000;
    int m_bDispEqt1950;
    int m_bDispEqtDate;
    int m_bDispEcl;
    int m_bDispGal;
    int m_bDispHrz;
    int m_bDispHrzOrgSouth;    // 1: azimuth from south as the chart gives it; 0: from north
    int m_bDispRiseSet;
    int m_bDispAzmth;          // position angle and distance of the measuring line
    int m_bDispDeltaEqt;
    int m_bDispDistR;
    int m_bSmallBodyDetails;
    int m_bDispNameOnBar;
    int m_bDispComment;

protected:
    void RegistryIO(int load);
    void CDRegBool(int load, int* field, const char* name);
    void CDRegInt(int load, int* field, const char* name);
};
