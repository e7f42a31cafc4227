// Helpers of the imgio tests: a fresh folder, recorded message boxes, small images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileioMsg.h"
#include "MsgBox.h"
#include "ScratchFolder.h"
#include "VelImage.h"

namespace imgiotest {

namespace fs = std::filesystem;

// Every message box of a test is recorded and answered with OK.
class IoFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = MakeScratchFolder("imgio-");
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            m_boxes.push_back(std::string(call.text.GetString()));
            return IDOK;
        });
    }
    void TearDown() override
    {
        AfxSetMessageBoxResponder({});
        fs::remove_all(m_dir);
    }
    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }
    void Put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(PathOf(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The text FileioMsgBox shows for code and path.
    static std::string ErrorBox(int code, const std::string& path)
    {
        std::string text = FileioMsgText(code).GetString();
        if (!path.empty()) text += "\n\n" + path;
        return text;
    }

    fs::path m_dir;
    std::vector<std::string> m_boxes;
};

// A float image of one or three planes from row-major samples (plane after plane).
inline void FillFloat(CVelImage* image, int width, int height, int planes, const std::vector<float>& samples)
{
    image->SetBitsPixel(-32);
    image->SetSigned(0);
    image->SetWidth(width);
    image->SetHeight(height);
    image->SetPlanes(planes);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    ASSERT_TRUE(image->AllocImage());
    ASSERT_TRUE(image->AllocLevel());
    std::size_t i = 0;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image->GetRowAdr(y, p)[x] = samples.at(i++);
    image->SetDefaultLevel();
}

inline std::vector<float> Samples(const CVelImage& image)
{
    std::vector<float> out;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) out.push_back(image.GetRowAdr(y, p)[x]);
    return out;
}

}  // namespace imgiotest
