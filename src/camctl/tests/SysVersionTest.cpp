/*
 * Checks that the static Classify turns version numbers and suite bits into the expected code and
 * name, and that an object built for the running system passes two camera masks and keeps its code
 * and name through assignment.
 */
#include <gtest/gtest.h>

#include "SysVersion.h"

TEST(SysVersion, ClassifiesVersions)
{
    struct Case {
        unsigned major, minor, suite;
        int code;
        const char* name;
    };
    const Case cases[] = {
        {3, 51, 0, 0, "Windows NT 3.51"},       {4, 0, 0, 0, "Windows 95 / NT 4.0"},
        {4, 10, 0, 1, "Windows 98"},            {4, 90, 0, 2, "Windows Me"},
        {5, 0, 0, 16, "Windows 2000"},          {5, 1, 0x200, 32, "Windows XP Home"},
        {5, 1, 0, 64, "Windows XP Professional"}, {5, 2, 0, -7, "unchanged"},
        {4, 3, 0, -7, "unchanged"},             {6, 0, 0x200, -7, "unchanged"},
    };
    for (const Case& c : cases) {
        // The start values -7 and "unchanged" show whether Classify wrote at all: for versions it
        // doesn't know, such as 5.2, both must survive.
        int code = -7;
        CString name = "unchanged";
        CSysVersion::Classify(c.major, c.minor, c.suite, code, name);
        EXPECT_EQ(code, c.code) << c.major << "." << c.minor;
        EXPECT_STREQ(name, c.name) << c.major << "." << c.minor;
    }
}

TEST(SysVersion, RunningSystemIsAcceptedByEveryCameraMaskAndCopies)
{
    const CSysVersion os;
    EXPECT_EQ(os.GetThisOS(), CSysVersion::OS_XP_HOME);
    EXPECT_TRUE(os.GetThisOS() & 0x23);  // the narrower Bitran mask
    EXPECT_TRUE(os.GetThisOS() & 0x73);
    CSysVersion copy;
    copy = os;
    EXPECT_EQ(copy.GetThisOS(), os.GetThisOS());
    EXPECT_STREQ(copy.GetThisOSName(), os.GetThisOSName());
}
