// Saving over a file that is already there, for every format that can be written: the old file's mode and
// owner stay, a read-only file is refused and left alone, and a symbolic link is written through.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ImgioTestSupport.h"
#include "VelImageIO.h"

using namespace imgiotest;

namespace {

const char* const kFormats[] = {"bmp", "jpg", "png", "tif", "fts", "st7"};

class WriteRights : public IoFolder {
protected:
    // An SBIG file holds 16-bit frames of its camera; the others take 8 bits.
    static CVelImage Image(float level, const std::string& path)
    {
        CVelImage image;
        FillFloat(&image, 8, 8, 1, std::vector<float>(64, level));
        image.SetLevel(0, 0.0, 255.0);
        const bool sbig = path.size() > 4 && path.compare(path.size() - 4, 4, ".st7") == 0;
        if (sbig) image.SetOrgFileFormat("SBIG ST-7");
        image.SetOrgBitsPixel(sbig ? 16 : 8);
        return image;
    }
    // Writes an image of one level; true on success.
    static bool Save(const std::string& path, float level)
    {
        CVelImage image = Image(level, path);
        return CVelImageIO::WriteImageFile(&image, path.c_str(), 0) == 1;
    }
    static float LevelOf(const std::string& path)
    {
        CVelImage image;
        CReadParam param;
        param.SetFileTypeDefaulted(path.c_str());
        int autoLevel = 0;
        if (CVelImageIO::ReadFile(&image, path.c_str(), &param, -32, &autoLevel) != 1) return -1.0f;
        return Samples(image).at(0);
    }
    static struct stat StatOf(const std::string& path)
    {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST_F(WriteRights, AReplacedFileKeepsItsModeAndOwner)
{
    // Another owner can be given only by the superuser; otherwise the group of our own is kept.
    const bool root = ::geteuid() == 0;
    for (const char* ext : kFormats) {
        SCOPED_TRACE(ext);
        const std::string path = PathOf(std::string("private.") + ext);
        ASSERT_TRUE(Save(path, 10.0f));
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
        }
        ASSERT_TRUE(Save(path, 200.0f));
        EXPECT_NEAR(LevelOf(path), 200.0f, 2.0f);
        const struct stat st = StatOf(path);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        if (root) {
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 4322u);
        }
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(WriteRights, AReadOnlyFileIsRefusedWithTheCannotCreateMessageAndStaysAsItWas)
{
    for (const char* ext : kFormats) {
        SCOPED_TRACE(ext);
        m_boxes.clear();
        const std::string path = PathOf(std::string("locked.") + ext);
        ASSERT_TRUE(Save(path, 10.0f));
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        const std::vector<std::string> before = Names();
        const struct stat old = StatOf(path);
        EXPECT_FALSE(Save(path, 200.0f));
        EXPECT_EQ(m_boxes, std::vector<std::string>{ErrorBox(2, path)});
        EXPECT_NEAR(LevelOf(path), 10.0f, 2.0f);
        const struct stat now = StatOf(path);
        EXPECT_EQ(now.st_ino, old.st_ino);
        EXPECT_EQ(now.st_mode & 07777, 0444u);
        EXPECT_EQ(Names(), before);  // no temporary left behind
        // The quiet path (camera auto-save, batch output) gets the same code.
        CVelImage image = Image(200.0f, path);
        int code = 0;
        EXPECT_EQ(CVelImageIO::WriteImageFileQuiet(&image, path.c_str(), &code), 0);
        EXPECT_EQ(code, 2);
    }
}

TEST_F(WriteRights, ALinkIsWrittenThroughToItsTarget)
{
    fs::create_directories(m_dir / "real");
    for (const char* ext : kFormats) {
        SCOPED_TRACE(ext);
        const std::string target = (m_dir / "real" / (std::string("sky.") + ext)).string();
        const std::string link = PathOf(std::string("link.") + ext);
        ASSERT_TRUE(Save(target, 10.0f));
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        fs::create_symlink(fs::path("real") / (std::string("sky.") + ext), link);  // relative, as users make them
        ASSERT_TRUE(Save(link, 200.0f));
        EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
        EXPECT_NEAR(LevelOf(target), 200.0f, 2.0f);
        EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);
    }
    EXPECT_TRUE(m_boxes.empty());
}
