/*
 * Checks the search order, the copying of the editable file and the cutting of extensions, using
 * real files. The shipped folder is a temporary one for each search test, but the user's folder is
 * shared, so these tests delete what they put there. The two editions of a file get different
 * contents or paths, which shows which one was found.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "FwPaths.h"
#include "SysmiscTestUtil.h"
#include "VelPath.h"

namespace {

namespace fs = std::filesystem;

TEST(VelPath, UserFolderFirstThenShippedData)
{
    ScopedShareDir share;
    const std::string user = AfxGetUserDataDir().str();
    fs::create_directories(share.Path() + "/sub");
    WriteFile(share.Path() + "/both.dat", "shipped");
    WriteFile(user + "/both.dat", "user");
    WriteFile(share.Path() + "/shipped.dat", "shipped");
    WriteFile(share.Path() + "/sub/deep.dat", "deep");

    CVelPath vp;
    // A marker value, to show later that a failed search leaves path alone.
    CString path = "unchanged";
    EXPECT_EQ(vp.VelSearchFile("both.dat", path), 1);
    EXPECT_EQ(path.str(), user + "/both.dat");
    EXPECT_EQ(vp.VelSearchFile("shipped.dat", path), 1);
    EXPECT_EQ(path.str(), share.Path() + "/shipped.dat");
    EXPECT_FALSE(fs::exists(user + "/shipped.dat")) << "only edited files are copied";
    EXPECT_EQ(vp.VelSearchFile("sub\\deep.dat", path), 1) << "the program's own separator";
    EXPECT_EQ(path.str(), share.Path() + "/sub/deep.dat");

    // The hits above have overwritten the marker.
    path = "unchanged";
    EXPECT_EQ(vp.VelSearchFile("missing.dat", path), 0);
    EXPECT_EQ(vp.VelSearchFile("", path), 0);
    EXPECT_EQ(vp.VelSearchFile("sub", path), 0) << "a folder is not a data file";
    EXPECT_EQ(path, "unchanged");
    fs::remove(user + "/both.dat");
}

TEST(VelPath, EditedCityListIsCopiedToTheUserFolderOnce)
{
    ScopedShareDir share;
    const std::string user = AfxGetUserDataDir().str() + "/velorr.obs";
    // A copy from an earlier run would be found first and nothing would be copied.
    fs::remove(user);
    WriteFile(share.Path() + "/velorr.obs", "Tokyo,35.68,139.77\n");
    // Makes the source read-only, as in an installed tree. If the copy kept that mode, the write
    // of "edited" below could fail and the old text would remain.
    fs::permissions(share.Path() + "/velorr.obs", fs::perms::owner_read | fs::perms::group_read);

    CVelPath vp;
    CString path;
    ASSERT_EQ(vp.VelSearchFile("velorr.obs", path), 1);
    EXPECT_EQ(path.str(), user);
    EXPECT_EQ(ReadFile(user), "Tokyo,35.68,139.77\n");
    WriteFile(user, "edited\n");  // the user's edit survives the next search
    ASSERT_EQ(vp.VelSearchFile("velorr.obs", path), 1);
    EXPECT_EQ(ReadFile(path.str()), "edited\n");
    // The temporary file must have been renamed, not left beside the copy.
    EXPECT_FALSE(fs::exists(user + ".tmp"));
    fs::remove(user);
}

TEST(VelPath, GetExtension)
{
    struct Case {
        const char* path;
        const char* ext;
    };
    const Case cases[] = {
        {"C:\\Sounds\\start.wav", ".wav"}, {"/home/u/alarm.MID", ".MID"}, {"dir.x\\noext", ""},
        {"dir.x/noext", ""},               {"archive.tar.gz", ".gz"},     {"", ""},
        {"trailing.", "."},                {"音声/通知.wav", ".wav"},
    };
    for (const auto& c : cases) {
        // The old content shows that an empty extension really writes a terminator.
        char buf[256] = "junk";
        CVelPath::GetExtension(c.path, buf);
        EXPECT_STREQ(buf, c.ext) << c.path;
        CString s;
        CVelPath::GetExtension(c.path, s);
        EXPECT_EQ(s, c.ext) << c.path;
    }
    char buf[256] = "junk";
    CVelPath::GetExtension(nullptr, buf);
    EXPECT_STREQ(buf, "");
    CVelPath::GetExtension("x.wav", nullptr);  // no buffer: nothing written

    // An extension longer than the caller's 256 bytes is cut, at a character boundary.
    std::string longName = "file.";
    for (int i = 0; i < 100; ++i) longName += "あ";  // 300 bytes
    // Larger than the 256 bytes the function may use, so an overrun lands inside this array, where
    // it can be seen.
    char guard[300];
    std::fill(std::begin(guard), std::end(guard), '#');
    CVelPath::GetExtension(longName.c_str(), guard);
    const std::string got = guard;
    // The dot and 84 characters of 3 bytes make 253; an 85th would make 256.
    EXPECT_EQ(got.size(), 1u + 3 * 84) << "254 bytes: a whole character more would pass 255";
    // Index 256 is the first byte beyond a caller's 256-byte buffer.
    EXPECT_EQ(guard[256], '#');
}

}  // namespace
