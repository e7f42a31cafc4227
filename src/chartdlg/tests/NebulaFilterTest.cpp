/*
 * Checks which nebula records a COrrNebula filter lets through and how it numbers their type and
 * presentation. Records are built in memory by one helper and passed by pointer to the filter's
 * query methods, so no data file or window is needed. The first test uses an untouched filter, the
 * second changes one group of settings at a time, and the third reads the numbering alone.
 */
#include <gtest/gtest.h>

#include "OrrNebula.h"

namespace {

// Value-initialization zeroes the record first, so fields without a parameter hold zero, not stray
// values.
tagNEBULADATA Row(double magnitude, int type, int how1, int how2, int cat1, int cat2, int cat3)
{
    tagNEBULADATA rec{};
    rec.magnitude = magnitude;
    rec.type = type;
    rec.how1 = how1;
    rec.how2 = how2;
    rec.cat1 = cat1;
    rec.cat2 = cat2;
    rec.cat3 = cat3;
    return rec;
}

TEST(NebulaFilter, DefaultFilterOnTableRows)
{
    // m10 is the magnitude times ten, cut toward zero: 12.09 gives 120.9, then 120, and -0.05
    // gives -0.5, then 0, which still passes.
    const struct {
        tagNEBULADATA rec;
        int shown;
    } rows[] = {
        {Row(12.09, 0, 1, 0, 1, 0, 0), 1},  // m10 = 120
        {Row(12.5, 0, 1, 0, 1, 0, 0), 0},
        {Row(-0.05, 3, 0, 1, 0, 0, 1), 1},  // m10 = 0
        {Row(-0.15, 3, 0, 1, 0, 0, 1), 0},  // m10 = -1
        {Row(8.0, 2, 1, 1, 0, 0, 0), 0},    // in no catalogue
        {Row(8.0, 2, 0, 0, 0, 1, 0), 0},    // no presentation
        {Row(8.0, 9, 1, 0, 0, 1, 0), 1},    // a type outside 0..6 passes the type test
        {Row(1e300, 1, 1, 0, 1, 0, 0), 0},
    };
    const COrrNebula filter;
    for (const auto& r : rows) EXPECT_EQ(filter.IsShowed(&r.rec), r.shown) << r.rec.magnitude << " " << r.rec.type;
}

TEST(NebulaFilter, CatalogueTypePresentationAndMagnitudeChoices)
{
    // The two records differ in type, presentation, catalogues and magnitude, so each setting
    // below can pass one and stop the other.
    const tagNEBULADATA open = Row(6.0, 5, 1, 0, 0, 1, 0);   // type code 5, first presentation, catalogue 2
    const tagNEBULADATA galaxy = Row(9.0, 0, 0, 1, 1, 0, 1);  // type code 0, second presentation

    COrrNebula filter;
    filter.SetFlagType(0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(filter.m_bAnything, 0);
    EXPECT_EQ(filter.IsShowed(&open) + filter.IsShowed(&galaxy), 0) << "no type chosen: nothing passes";
    filter.SetFlagCat(1, 1, 1);
    EXPECT_EQ(filter.IsShowed(&galaxy), 0) << "whatever the catalogues";

    // A fresh filter drops the earlier choices; otherwise the cleared types would still hide both
    // records.
    filter = COrrNebula();
    // Arguments follow GetType's numbers, not the type codes: code 5 has number 4, hence the zero
    // in fourth place.
    filter.SetFlagType(1, 1, 1, 0, 1, 1, 1);  // all but code 5
    EXPECT_EQ(filter.IsShowed(&open), 0);
    EXPECT_EQ(filter.IsShowed(&galaxy), 1);

    filter = COrrNebula();
    filter.SetFlagCat(1, 0, 1);
    EXPECT_EQ(filter.m_bCatRestricted, 1);
    EXPECT_EQ(filter.IsShowed(&open), 0);
    EXPECT_EQ(filter.IsShowed(&galaxy), 1);

    filter = COrrNebula();
    filter.SetFlagHow(1, 0);  // only A: objects of the first presentation fail
    EXPECT_EQ(filter.IsShowed(&open), 0);
    EXPECT_EQ(filter.IsShowed(&galaxy), 1);
    filter.SetFlagHow(0, 1);
    EXPECT_EQ(filter.IsShowed(&open), 1);
    EXPECT_EQ(filter.IsShowed(&galaxy), 0);
    filter.SetFlagHow(0, 0);
    EXPECT_EQ(filter.m_bHowFilter, 0);

    filter = COrrNebula();
    // Limits are in tenths and the upper one is included: 6.0 gives 60 and fails, 9.0 gives 90 and
    // passes.
    filter.SetFlagMag(1, 70, 90);
    EXPECT_EQ(filter.IsShowed(&open), 0);
    EXPECT_EQ(filter.IsShowed(&galaxy), 1);
    filter.SetFlagMag(0, 70, 90);
    EXPECT_EQ(filter.IsShowed(&open), 1);

    // Switching the magnitude test off keeps its limits, and a copy carries both.
    const COrrNebula copy = filter;
    EXPECT_EQ(copy.m_bMagFilter, 0);
    EXPECT_EQ(copy.m_nMagMin10, 70);
}

TEST(NebulaFilter, TypeAndPresentationNumbering)
{
    // Indexed by type code; the results use 1 to 7 once each, leaving 0 for an unknown code.
    const int expected[] = {5, 3, 1, 2, 7, 4, 6};
    COrrNebula filter;
    for (int code = 0; code < 7; ++code) {
        const tagNEBULADATA rec = Row(1, code, 0, 0, 1, 0, 0);
        EXPECT_EQ(filter.GetType(&rec), expected[code]) << code;
    }
    const tagNEBULADATA other = Row(1, 7, 0, 0, 1, 0, 0);
    EXPECT_EQ(filter.GetType(&other), 0);
    // With both presentations set, the first wins.
    const tagNEBULADATA both = Row(1, 0, 1, 1, 1, 0, 0), second = Row(1, 0, 0, 1, 1, 0, 0), none = Row(1, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(filter.GetHow(&both), 1);
    EXPECT_EQ(filter.GetHow(&second), 2);
    EXPECT_EQ(filter.GetHow(&none), 0);
}

}  // namespace
