// The deep-sky display filter: whether one object of the chart's deep-sky table passes the chosen
// catalogues, types, presentation and magnitude range, and the object's type and presentation in the
// numbering of the filter's callers.
#pragma once

class CCorVel;

// One deep-sky record, as far as the filter reads it.
struct tagNEBULADATA {
    char text[2048];   // name and designation block (not read by the filter)
    double magnitude;
    int type;          // 0 to 6
    int how1;          // first presentation flag
    int how2;          // second presentation flag
    int cat1, cat2, cat3;  // catalogue membership
};

class COrrNebula {
public:
    COrrNebula() = default;
    COrrNebula(const COrrNebula&) = default;
    COrrNebula& operator=(const COrrNebula&) = default;
    virtual ~COrrNebula() = default;

    void SetCorVel(CCorVel* chart) { m_pCorVel = chart; }
    void SetFlagCat(int cat1, int cat2, int cat3);
    // The flags of the type codes 1, 2, 3, 5, 0, 6 and 4, in this order.
    void SetFlagType(int t1, int t2, int t3, int t5, int t0, int t6, int t4);
    void SetFlagHow(int a, int b);
    // min10, max10: magnitudes times 10; both bounds belong to the range.
    void SetFlagMag(int on, int min10, int max10);

    int IsShowed(const tagNEBULADATA* rec) const;
    // The type code 0..6 as 5, 3, 1, 2, 7, 4, 6; 0 for any other.
    int GetType(const tagNEBULADATA* rec) const;
    // 1 for the first presentation, else 2 for the second, else 0.
    int GetHow(const tagNEBULADATA* rec) const;

    CCorVel* m_pCorVel = nullptr;
    int m_bAnything = 1;
    int m_bCatRestricted = 1;
    int m_bCat1 = 1, m_bCat2 = 1, m_bCat3 = 1;
    int m_bHowFilter = 1;
    int m_bHowA = 1, m_bHowB = 1;
    int m_bTypeFilter = 1;
    // Type flags for the record codes 5, 4, 3, 1, 2, 0 and 6, in this order.
    int m_bType5 = 1, m_bType4 = 1, m_bType3 = 1, m_bType1 = 1, m_bType2 = 1, m_bType0 = 1, m_bType6 = 1;
    int m_bMagFilter = 1;
    int m_nMagMin10 = 0;
    int m_nMagMax10 = 120;

private:
    bool AnyType() const;
    int TypeFlag(int code) const;
};
