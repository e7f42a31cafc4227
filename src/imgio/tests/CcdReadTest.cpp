// The camera pseudo file "CCD:": the reader asks the controller's frame source for the last frame of the
// active camera, and reports the error without a source or when the source has no frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CatFrameSource.h"
#include "ImgioTestSupport.h"
#include "ReadParam.h"
#include "VelImage.h"
#include "VelImageIO.h"

namespace {

using imgiotest::IoFolder;

// A frame source that hands out a fixed 3 x 2 frame, or the code it is told to give.
class FakeFrameSource : public CCatFrameSource {
public:
    int ReadActiveFrame(CImage* image, HWND, const char* readingText, const char* convertingText) override
    {
        ++calls;
        reading = readingText ? readingText : "";
        converting = convertingText ? convertingText : "";
        if (code == 0) Fill(static_cast<CVelImage*>(image));
        return code;
    }
    static void Fill(CVelImage* image) { imgiotest::FillFloat(image, 3, 2, 1, {1, 2, 3, 4, 5, 6}); }

    int code = 0;
    int calls = 0;
    std::string reading, converting;
};

using CcdRead = IoFolder;

}  // namespace

TEST_F(CcdRead, AsksTheFrameSourceForTheActiveCamerasFrame)
{
    FakeFrameSource source;
    CVelImage image;
    CReadParam param;
    param.SetFileTypeDefaulted("CCD:");
    param.SetpCat(&source);
    ASSERT_EQ(CVelImageIO::ReadFile(&image, "CCD:", &param, -32, nullptr), 1);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(source.calls, 1);
    EXPECT_FALSE(source.reading.empty());
    EXPECT_FALSE(source.converting.empty());
    EXPECT_EQ(imgiotest::Samples(image), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST_F(CcdRead, WithoutSourceOrFrameTheReadFailsWithTheCode)
{
    struct Case {
        const char* name;
        bool withSource;
        int sourceCode;
    };
    for (const Case c : {Case{"no controller", false, 0}, Case{"no camera", true, 4}, Case{"no memory", true, 6}}) {
        m_boxes.clear();
        FakeFrameSource source;
        source.code = c.sourceCode;
        CVelImage image;
        CReadParam param;
        param.SetFileTypeDefaulted("ccd:");
        if (c.withSource) param.SetpCat(&source);
        EXPECT_EQ(CVelImageIO::ReadFile(&image, "ccd:", &param, -32, nullptr), 0) << c.name;
        ASSERT_EQ(m_boxes.size(), 1u) << c.name;
        EXPECT_EQ(m_boxes[0], ErrorBox(c.withSource ? c.sourceCode : 4, "ccd:")) << c.name;
        EXPECT_TRUE(image.IsEmpty()) << c.name;
    }
}
