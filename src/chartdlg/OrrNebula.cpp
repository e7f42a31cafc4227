/*
 * Decides whether a deep-sky record is displayed, passing it through magnitude, type, presentation
 * and catalogue tests in turn. The setters store the chosen flags and derive switches from them,
 * so IsShowed can skip a test that is off and refuse a record at once when no catalogue or no type
 * is chosen. GetType and GetHow do not depend on the flags.
 */
#include "OrrNebula.h"

bool COrrNebula::AnyType() const
{
    return m_bType5 || m_bType4 || m_bType3 || m_bType1 || m_bType2 || m_bType0 || m_bType6;
}

int COrrNebula::TypeFlag(int code) const
{
    switch (code) {
    case 0: return m_bType0;
    case 1: return m_bType1;
    case 2: return m_bType2;
    case 3: return m_bType3;
    case 4: return m_bType4;
    case 5: return m_bType5;
    case 6: return m_bType6;
    default: return 1;
    }
}

void COrrNebula::SetFlagCat(int cat1, int cat2, int cat3)
{
    m_bCat1 = cat1;
    m_bCat2 = cat2;
    m_bCat3 = cat3;
    m_bCatRestricted = (cat1 && cat2 && cat3) ? 0 : 1;
    // SetFlagType works this out from the same flags, so the two setters may be called in either
    // order.
    m_bAnything = ((cat1 || cat2 || cat3) && AnyType()) ? 1 : 0;
}

void COrrNebula::SetFlagType(int t1, int t2, int t3, int t5, int t0, int t6, int t4)
{
    m_bType1 = t1;
    m_bType2 = t2;
    m_bType3 = t3;
    m_bType5 = t5;
    m_bType0 = t0;
    m_bType6 = t6;
    m_bType4 = t4;
    // With all seven flags set there is no type to refuse, so the test is switched off.
    m_bTypeFilter = (t1 && t2 && t3 && t5 && t0 && t6 && t4) ? 0 : 1;
    m_bAnything = ((m_bCat1 || m_bCat2 || m_bCat3) && AnyType()) ? 1 : 0;
}

void COrrNebula::SetFlagHow(int a, int b)
{
    m_bHowA = a;
    m_bHowB = b;
    m_bHowFilter = (a || b) ? 1 : 0;
}

void COrrNebula::SetFlagMag(int on, int min10, int max10)
{
    m_bMagFilter = on;
    m_nMagMin10 = min10;
    m_nMagMax10 = max10;
}

int COrrNebula::IsShowed(const tagNEBULADATA* rec) const
{
    if (!rec || !m_bAnything) return 0;
    if (m_bMagFilter) {
        const double m10 = rec->magnitude * 10.0;
        // Out of the int range (or NaN) is outside any bounds.
        if (!(m10 > -2147483648.0 && m10 < 2147483648.0)) return 0;
        // The cut is towards zero: magnitude 12.05 gives 120.5, then 120, and still passes an
        // upper bound of 120.
        const int whole = static_cast<int>(m10);
        if (whole < m_nMagMin10 || whole > m_nMagMax10) return 0;
    }
    // Types outside 0 to 6 pass this test.
    if (m_bTypeFilter && rec->type >= 0 && rec->type <= 6 && !TypeFlag(rec->type)) return 0;
    if (m_bHowFilter) {
        if (m_bHowA && m_bHowB) {
            if (!rec->how1 && !rec->how2) return 0;
        } else if (m_bHowA) {
            if (rec->how1) return 0;
        } else if (m_bHowB) {
            if (rec->how2) return 0;
        }
    }
    return ((m_bCat1 && rec->cat1) || (m_bCat2 && rec->cat2) || (m_bCat3 && rec->cat3)) ? 1 : 0;
}

int COrrNebula::GetType(const tagNEBULADATA* rec) const
{
    static constexpr int kTypes[] = {5, 3, 1, 2, 7, 4, 6};
    if (!rec || rec->type < 0 || rec->type > 6) return 0;
    return kTypes[rec->type];
}

int COrrNebula::GetHow(const tagNEBULADATA* rec) const
{
    if (!rec) return 0;
    if (rec->how1) return 1;
    if (rec->how2) return 2;
    return 0;
}
