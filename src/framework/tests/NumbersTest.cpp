/*
 * Checks that numbers keep the decimal point whatever the user's locale. The first part calls
 * FwUseUserLocale under two LANG values and looks at the C library; the second sets user locales
 * directly and tries the framework's own conversions, then the C library under CFwCNumbers.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FwNumbers.h"
#include "FwString.h"
#include "UserLocales.h"

// A started program keeps the user's locale but for numbers, which keep the file form; the conversions of
// the framework keep it even where LC_NUMERIC follows the user.
TEST(Numbers, AStartedProgramWritesAndReadsTheFileFormUnderEveryLang)
{
    // Copied, because later setlocale calls may overwrite the returned text.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const char* lang = std::getenv("LANG");
    const std::string oldLang = lang ? lang : "";
    // LC_ALL and the single LC_ variables outrank LANG, so they are removed to let LANG decide.
    for (const char* name : {"de_DE.UTF-8", "ja_JP.UTF-8"}) {
        ::setenv("LANG", name, 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_NUMERIC");
        ::unsetenv("LC_COLLATE");
        FwUseUserLocale();
        const std::string collate = std::setlocale(LC_COLLATE, nullptr);
        EXPECT_EQ(collate, name) << "the user's collation stays";
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C") << name;
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", 1.25);
        EXPECT_STREQ(text, "1.25") << name;
        EXPECT_EQ(std::atof("0.75"), 0.75) << name;
    }
    if (oldLang.empty()) ::unsetenv("LANG");
    else ::setenv("LANG", oldLang.c_str(), 1);
    std::setlocale(LC_ALL, before.c_str());

    for (const char* name : kUserLocales) {
        const ScopedUserLocale locale(name);
        ASSERT_USER_LOCALE(locale, name);
        char* end = nullptr;
        const char* text = "16.0 / noise bits";
        EXPECT_EQ(FwStrtod(text, &end), 16.0) << name;
        // Parsing must stop after the four characters "16.0"; with a decimal comma it would end
        // after "16".
        EXPECT_EQ(end, text + 4) << name;
        EXPECT_EQ(FwAtof("-1.5e3"), -1500.0) << name;
        CString formatted;
        formatted.Format("%.3f %g", 2.5, 0.125);
        EXPECT_STREQ(formatted.GetString(), "2.500 0.125") << name;
        {
            // Works until the block ends, so the next locale starts without it.
            const CFwCNumbers fileNumbers;
            char out[16];
            std::snprintf(out, sizeof out, "%.1f", 3.5);
            EXPECT_STREQ(out, "3.5") << name;
        }
    }
}
