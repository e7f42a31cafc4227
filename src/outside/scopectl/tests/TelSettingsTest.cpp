/*
 * Checks that optics and observer settings are shared by separate CTelCtrl objects and kept in the
 * registry, and that a CPrcTelescopeSetting record passes on a changed value without writing back
 * stale ones. Both tests depend on state outside the objects they make, so the fixture clears it
 * first.
 */
#include <gtest/gtest.h>

#include "PrcTelescopeSetting.h"
#include "Registry.h"
#include "TelCtrl.h"
#include "TelSettings.h"

namespace {

class TelSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stored section goes before the reload, which would otherwise bring back values left
        // by an earlier test.
        CRegistry::DeleteSection(CRegistry::keyProduct, "Telescope");
        CTelSettings::Reload();
    }
};

TEST_F(TelSettingsTest, OpticsAreSharedAndPersisted)
{
    CTelCtrl a(nullptr), b(nullptr);
    EXPECT_EQ(a.TelGetFocalLen(0), 0);  // unknown until set
    a.TelSetFocalLen(800, 0);
    a.TelSetFratio(6.3, 0);
    a.TelSetSub(1);
    a.TelSetFocalLen(400, 1);
    a.TelSetFratio(5.0, 1);
    a.TelSetObserver("Y. Tanaka");
    EXPECT_EQ(b.TelGetFocalLen(0), 800);
    EXPECT_EQ(b.TelGetFocalLen(1), 400);
    EXPECT_DOUBLE_EQ(b.TelGetFratio(1), 5.0);
    EXPECT_EQ(b.TelGetSub(), 1);
    EXPECT_EQ(b.TelGetFocalLen(2), 0);
    b.TelSetFocalLen(123, -1);  // ignored
    EXPECT_EQ(b.TelGetFocalLen(0), 800);

    struct Case { const char* name; double value; };
    const Case stored[] = {{"FocalLen", 800}, {"FRatio", 6.3}, {"SubFocalLen", 400}, {"SubFRatio", 5.0},
                           {"SubTelescope", 1}};
    for (const auto& c : stored) {
        double v = -1;
        // Both the default and the preset are -1, which no case expects, so a missing entry cannot
        // pass.
        EXPECT_NE(CRegistry::Read("Telescope", c.name, -1.0, &v), 0) << c.name;
        EXPECT_DOUBLE_EQ(v, c.value) << c.name;
    }
    CString observer;
    CRegistry::Read("Telescope", "Observer", "", &observer);
    EXPECT_EQ(observer, "Y. Tanaka");

    // After the reload the same values must come back from what was stored.
    CTelSettings::Reload();
    EXPECT_EQ(a.TelGetFocalLen(0), 800);
    EXPECT_EQ(a.TelGetObserver(), "Y. Tanaka");
}

TEST_F(TelSettingsTest, SettingRecordReadsAndStoresOnlyWhatChanged)
{
    CTelCtrl tel(nullptr);
    tel.TelSetFocalLen(1000, 0);
    tel.TelSetFratio(8.0, 0);
    tel.TelSetObserver("obs");
    {
        CPrcTelescopeSetting s;
        EXPECT_EQ(s.GetFocalLen(), 1000);
        EXPECT_DOUBLE_EQ(s.GetFratio(), 8.0);
        EXPECT_EQ(s.GetObserver(), "obs");
        s.SetFocalLen(1200);  // handed back by the camera-information record
    }
    EXPECT_EQ(tel.TelGetFocalLen(0), 1200);
    EXPECT_DOUBLE_EQ(tel.TelGetFratio(0), 8.0);

    // A record made only to read does not undo a change made while it lived.
    {
        // The reader starts with 1200 and obs. If its end wrote back all it had read, these would
        // replace the 500 and new set below.
        CPrcTelescopeSetting reader;
        tel.TelSetFocalLen(500, 0);
        tel.TelSetObserver("new");
    }
    EXPECT_EQ(tel.TelGetFocalLen(0), 500);
    EXPECT_EQ(tel.TelGetObserver(), "new");
}

}  // namespace
