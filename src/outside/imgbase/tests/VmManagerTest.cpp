/*
 * Checks that a status stored through CVmManager's static calls is read back field by field, that
 * the defaults come back while nothing is stored, and that GetVmStatus refuses a null pointer with
 * 0.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "VmImage.h"

TEST(VmManager, StatusIsStoredAndReadBack)
{
    VMSTATUS def;
    ASSERT_EQ(CVmManager::GetVmStatusDefault(&def), 1);
    VMSTATUS s;
    ASSERT_EQ(CVmManager::GetVmStatus(&s), 1);  // nothing stored yet: the defaults
    EXPECT_EQ(s.dwBlockSize, def.dwBlockSize);
    EXPECT_STREQ(s.szSwapDrive, def.szSwapDrive);

    s.dwBlockSize = 512;
    s.dwMemoryRatio = 90;
    s.dwSystemReserve = 45;
    s.dwMaxDiskSize = 99999;
    std::memcpy(s.szSwapDrive, "DEFGHIJK", sizeof(s.szSwapDrive));  // no terminator
    ASSERT_EQ(CVmManager::WriteVmStatus(&s), 1);
    VMSTATUS back;
    ASSERT_EQ(CVmManager::GetVmStatus(&back), 1);
    EXPECT_EQ(back.dwBlockSize, 512u);
    EXPECT_EQ(back.dwMemoryRatio, 90u);
    EXPECT_EQ(back.dwSystemReserve, 45u);
    EXPECT_EQ(back.dwMaxDiskSize, 99999u);
    EXPECT_EQ(back.szSwapDrive[0], 'D');
    // The array was written full, so its last byte must give way to the terminator.
    EXPECT_EQ(back.szSwapDrive[sizeof(back.szSwapDrive) - 1], '\0');
    EXPECT_EQ(CVmManager::GetCurrentSwapSize(), 0);
    EXPECT_EQ(CVmManager::GetVmStatus(nullptr), 0);
}
