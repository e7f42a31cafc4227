// The main telescope's focal length, F-ratio and the observer's name, read from the shared telescope
// settings when constructed. The destructor stores back only what was changed through the record, so a
// record made just to read (the FITS header, the chart's camera field) never overwrites a value set
// meanwhile elsewhere. No window: the settings dialog of the device dialog edits these through CTelCtrl.
#pragma once

#include "FwString.h"

class CPrcTelescopeSetting {
public:
    CPrcTelescopeSetting();
    ~CPrcTelescopeSetting();
    CPrcTelescopeSetting(const CPrcTelescopeSetting&) = delete;
    CPrcTelescopeSetting& operator=(const CPrcTelescopeSetting&) = delete;

    int GetFocalLen() const { return m_focalLen; }  // millimetres; below 1 unknown
    void SetFocalLen(int mm);
    double GetFratio() const { return m_fratio; }
    void SetFratio(double fratio);
    CString GetObserver() const { return m_observer; }
    void SetObserver(const char* name);

private:
    int m_focalLen;
    double m_fratio;
    CString m_observer;
    bool m_focalLenChanged = false, m_fratioChanged = false, m_observerChanged = false;
};
