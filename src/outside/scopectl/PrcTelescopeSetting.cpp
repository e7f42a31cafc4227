/*
 * Keeps working copies of three shared settings for its lifetime; each setter marks its own value
 * as changed, and destruction writes back the marked ones.
 */
#include "PrcTelescopeSetting.h"

#include "TelSettings.h"

CPrcTelescopeSetting::CPrcTelescopeSetting()
    : m_focalLen(CTelSettings::GetFocalLen(0)),
      m_fratio(CTelSettings::GetFratio(0)),
      m_observer(CTelSettings::GetObserver())
{
}

CPrcTelescopeSetting::~CPrcTelescopeSetting()
{
    if (m_focalLenChanged) CTelSettings::SetFocalLen(m_focalLen, 0);
    if (m_fratioChanged) CTelSettings::SetFratio(m_fratio, 0);
    if (m_observerChanged) CTelSettings::SetObserver(m_observer);
}

void CPrcTelescopeSetting::SetFocalLen(int mm)
{
    // Compare before assigning. The flag sticks: 1000 to 1200 and back to 1000 still stores 1000.
    m_focalLenChanged = m_focalLenChanged || mm != m_focalLen;
    m_focalLen = mm;
}

void CPrcTelescopeSetting::SetFratio(double fratio)
{
    m_fratioChanged = m_fratioChanged || fratio != m_fratio;
    m_fratio = fratio;
}

void CPrcTelescopeSetting::SetObserver(const char* name)
{
    // A null name counts as empty.
    const CString value(name ? name : "");
    m_observerChanged = m_observerChanged || value != m_observer;
    m_observer = value;
}
