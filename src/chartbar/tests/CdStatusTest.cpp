/*
 * Checks that the click-data settings start with their defaults, keep them when nothing is stored,
 * and survive a save and a load into a fresh object.
 */
#include <gtest/gtest.h>

#include "CdStatus.h"
#include "Registry.h"

TEST(CdStatus, DefaultsLoadAndSave)
{
    CRegistry::DeleteSection(CRegistry::keyProduct, "ClickData");
    CCdStatus s;
    // The loop reads the fields by index, so it depends on 22 ints lying in a row from m_nAltSpan
    // on.
    const int* fields = &s.m_nAltSpan;
    for (int i = 0; i < 22; ++i) {
        const bool zero = i <= 3 || &fields[i] == &s.m_bDispNameOnBar;
        EXPECT_EQ(fields[i], zero ? 0 : 1) << "field " << i;
    }

    s.Load();  // nothing stored: the defaults stay
    EXPECT_EQ(s.m_bIgnoreErase, 1);
    EXPECT_EQ(s.m_nPrecision, 0);

    s.m_bCnsInfo = 0;
    s.m_nPrecision = 3;
    s.m_bDispComment = 0;
    s.Save();
    CString def;
    // Saving also writes the constellation switch as text under another section: 0 gives FALSE, 1
    // gives TRUE.
    CRegistry::Read("Default", "ClickData.Constellation", "", &def);
    EXPECT_EQ(def, "FALSE");
    CCdStatus loaded;
    loaded.Load();
    EXPECT_EQ(loaded.m_bCnsInfo, 0);
    EXPECT_EQ(loaded.m_nPrecision, 3);
    EXPECT_EQ(loaded.m_bDispComment, 0);
    EXPECT_EQ(loaded.m_bDispHrz, 1);

    loaded.m_bCnsInfo = 1;
    loaded.Save();
    CRegistry::Read("Default", "ClickData.Constellation", "", &def);
    EXPECT_EQ(def, "TRUE");
    CRegistry::DeleteSection(CRegistry::keyProduct, "ClickData");
    CRegistry::DeleteSection(CRegistry::keyProduct, "Default");
}
