/*
 * Checks how CTelReg lists telescope drivers and loads their settings, both without a list file
 * and with one the test writes. The fixture deletes the file after each test, and Names() walks a
 * whole enumeration from begin to end. The reader keeps its place between calls, so Names() closes
 * what it opened before the next test starts its own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "FwPaths.h"
#include "TelCtrl.h"
#include "TelReg.h"

namespace {

class TelRegTest : public ::testing::Test {
protected:
    void SetUp() override { m_path = AfxGetUserDataDir() + "/" + CTelReg::kListFileName; }
    void TearDown() override { std::remove(m_path.GetString()); }
    void WriteList(const char* text)
    {
        std::ofstream out(m_path.GetString());
        out << text;
    }
    static std::vector<CString> Names()
    {
        std::vector<CString> names;
        CString name;
        EXPECT_NE(CTelReg::ReadEnumTelescopeDllName(CTelReg::enumBegin, name), 0);
        while (CTelReg::ReadEnumTelescopeDllName(CTelReg::enumNext, name)) names.push_back(name);
        EXPECT_NE(CTelReg::ReadEnumTelescopeDllName(CTelReg::enumEnd, name), 0);
        return names;
    }
    CString m_path;
};

TEST_F(TelRegTest, ListsTheSimulatorAlone)
{
    ASSERT_EQ(Names(), std::vector<CString>{"Simulator"});
    CTelDllSetting s;
    ASSERT_NE(CTelReg::LoadTelescopeDllSetting("Simulator", &s), 0);
    EXPECT_EQ(s.displayName, "Simulator");
    EXPECT_EQ(s.driverFile, "Simulator");
    EXPECT_EQ(s.kind, "COM");

    // The listed entry connects.
    CTelCtrl tel(nullptr);
    EXPECT_NE(tel.ConnectVelorr(s.displayName, s.driverFile, "COM1"), 0);
}

TEST_F(TelRegTest, ReadsEntriesOfTheListFileInOrder)
{
    // The list covers a UTF-8 byte order mark, a comment line, a section without Driver and one
    // that reuses the built-in name. The last hex escape ends at the semicolon, which is no hex
    // digit.
    WriteList("\xEF\xBB\xBF; mounts of this observatory\n"
              "[Dome]\nName=ドーム赤道儀\nDriver=lx.so\nKind=IP\nSettings=9600\n"
              "[NoDriver]\nName=skipped\n"
              "[Simulator]\nDriver=other\n"
              "[Field]\nDriver=field.so\n");
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    ASSERT_EQ(Names(), (std::vector<CString>{"Simulator", "Dome", "Field"}));

    CTelDllSetting s;
    ASSERT_NE(CTelReg::LoadTelescopeDllSetting("dome", &s), 0);
    EXPECT_EQ(s.displayName, "ドーム赤道儀");
    EXPECT_EQ(s.driverFile, "lx.so");
    EXPECT_EQ(s.kind, "IP");
    EXPECT_EQ(s.settings, "9600");
    // The record still holds the values of Dome, so COM below shows that a missing Kind is reset
    // to a default and not left at IP.
    ASSERT_NE(CTelReg::LoadTelescopeDllSetting("Field", &s), 0);
    EXPECT_EQ(s.displayName, "Field");
    EXPECT_EQ(s.kind, "COM");
    ASSERT_NE(CTelReg::LoadTelescopeDllSetting("Simulator", &s), 0);
    EXPECT_EQ(s.driverFile, "Simulator");  // the built-in entry is not replaced

    // A marker: the three failing loads below must leave the record as it was.
    s.driverFile = "kept";
    EXPECT_EQ(CTelReg::LoadTelescopeDllSetting("NoDriver", &s), 0);
    EXPECT_EQ(CTelReg::LoadTelescopeDllSetting("Missing", &s), 0);
    EXPECT_EQ(CTelReg::LoadTelescopeDllSetting(nullptr, &s), 0);
    EXPECT_EQ(s.driverFile, "kept");

    // An entry whose driver has no back end here does not connect.
    CTelCtrl tel(nullptr);
    EXPECT_EQ(tel.ConnectVelorr("Field", "field.so", "COM1"), 0);
}

TEST_F(TelRegTest, EnumerationNeedsABeginAndEnds)
{
    CString name = "unchanged";
    EXPECT_EQ(CTelReg::ReadEnumTelescopeDllName(CTelReg::enumNext, name), 0);
    EXPECT_EQ(name, "unchanged");
    EXPECT_NE(CTelReg::ReadEnumTelescopeDllName(CTelReg::enumBegin, name), 0);
    // Without a list file the built-in entry is the only one, so the second next already finds
    // nothing.
    EXPECT_NE(CTelReg::ReadEnumTelescopeDllName(CTelReg::enumNext, name), 0);
    EXPECT_EQ(CTelReg::ReadEnumTelescopeDllName(CTelReg::enumNext, name), 0);
    EXPECT_NE(CTelReg::ReadEnumTelescopeDllName(CTelReg::enumEnd, name), 0);
    EXPECT_EQ(CTelReg::ReadEnumTelescopeDllName(CTelReg::enumNext, name), 0);
    EXPECT_EQ(CTelReg::ReadEnumTelescopeDllName(2, name), 0);
}

}  // namespace
