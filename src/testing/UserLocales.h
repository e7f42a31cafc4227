// The locales users run the program under, for tests of numbers in files: a comma decimal mark
// (de_DE) and the program's own users' (ja_JP). tools/setup generates both; a test that cannot set one
// fails, it is not skipped.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

inline const char* const kUserLocales[] = {"C", "de_DE.UTF-8", "ja_JP.UTF-8"};

// Every category of the C library in the locale, numbers included (what a library meets in a program
// that did not keep LC_NUMERIC at "C"); the test program's own locale comes back at the end.
class ScopedUserLocale {
public:
    explicit ScopedUserLocale(const char* name) : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedUserLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    ScopedUserLocale(const ScopedUserLocale&) = delete;
    ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;
    bool Ok() const { return m_ok; }

private:
    std::string m_previous;
    bool m_ok = false;
};

#define ASSERT_USER_LOCALE(locale, name) \
    ASSERT_TRUE((locale).Ok()) << (name) << " is not installed (tools/setup generates it)"
