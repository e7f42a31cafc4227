// A fresh, empty scratch folder for the running test: <temp>/<prefix><test name>, where <temp> is the test
// program's own temporary folder (see TestMain.cpp).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline std::filesystem::path MakeScratchFolder(const std::string& prefix)
{
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) /
        (prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
