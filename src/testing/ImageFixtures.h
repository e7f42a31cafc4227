// A fresh scratch folder per test for the image-file tests, with small helpers to put bytes into files
// there and read them back. Each suite names its folder prefix so parallel programs do not collide.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ScratchFolder.h"

class ImageFileTest : public ::testing::Test {
protected:
    // prefix starts the scratch folder's name, e.g. "bmp-" gives <temp>/bmp-<test name>.
    explicit ImageFileTest(std::string prefix) : m_prefix(std::move(prefix)) {}

    void SetUp() override
    {
        m_dir = MakeScratchFolder(m_prefix);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }
    std::string WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::vector<std::uint8_t> ReadBytes(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path m_dir;

private:
    std::string m_prefix;
};
