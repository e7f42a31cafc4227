/*
 * Turns an observing site into one line of text, four numbers and a name parted by commas, and
 * back; SetData and MakeRegString share the field order.
 */
#include "CatObsItem.h"

#include <cstdlib>
#include "FwNumbers.h"

void CCatObsItem::Init()
{
    m_strName.Empty();
    m_dLongitude = 135.0;
    m_dLatitude = 35.0;
    m_dAltitude = 0.0;
    m_dTimezone = 9.0;
}

int CCatObsItem::SetData(const CString& text)
{
    double* const fields[] = {&m_dLongitude, &m_dLatitude, &m_dAltitude, &m_dTimezone};
    CString rest = text;
    for (double* field : fields) {
        const int comma = rest.Find(',');
        if (comma <= 0) return 0;
        *field = FwAtof(rest.Left(comma));
        rest = rest.Mid(comma + 1);
    }
    rest.Trim(" ");
    // Everything behind the fourth comma is the name, so it may hold commas.
    m_strName = rest;
    return 1;
}

CString CCatObsItem::MakeRegString() const
{
    CString s;
    s.Format("%f,%f,%f,%f,%s", m_dLongitude, m_dLatitude, m_dAltitude, m_dTimezone, m_strName.GetString());
    return s;
}
