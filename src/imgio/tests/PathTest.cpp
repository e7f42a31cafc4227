/*
 * Fixes how the path functions of CVelImageIO take a path apart and how its folder functions act
 * on the disk. The first two tests work on strings alone, with both slash and backslash as
 * separators; the ImageFolders tests work in the scratch folder of IoFolder. The yes-or-no and
 * folder calls give 1 or 0 and no error code, so a refusal and a failure look alike to the caller.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ImgioTestSupport.h"
#include "VelImageIO.h"

using namespace imgiotest;

TEST(ImagePath, PartsOfAPath)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* base;
        const char* name;
        const char* ext;
        const char* parent;
    };
    // Folder and parent differ at the edges. The folder keeps the separator of a root ("/" or
    // "C:\"), while the parent is cut before the last separator and leaves "" or "C:". With no
    // separator at all, the folder is empty but the parent is the whole name.
    const Case cases[] = {
        {"/img/m31.fts", "/img", "m31", "m31.fts", ".fts", "/img"},
        {"/img.d/m31", "/img.d", "m31", "m31", "", "/img.d"},  // a dot in a folder is no extension
        {"/a.fts", "/", "a", "a.fts", ".fts", ""},
        {"C:\\img\\b.tar.gz", "C:\\img", "b.tar", "b.tar.gz", ".gz", "C:\\img"},
        {"C:\\b.st7", "C:\\", "b", "b.st7", ".st7", "C:"},
        {"b.png", "", "b", "b.png", ".png", "b.png"},
        {"/img/星雲.fits", "/img", "星雲", "星雲.fits", ".fits", "/img"},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVelImageIO::GetPathName(c.path), c.folder) << c.path;
        EXPECT_EQ(CVelImageIO::GetBaseFileName(c.path), c.base) << c.path;
        EXPECT_EQ(CVelImageIO::GetFileName(c.path), c.name) << c.path;
        EXPECT_EQ(CVelImageIO::GetExtension(c.path), c.ext) << c.path;
        EXPECT_EQ(CVelImageIO::GetParentDirectroy(c.path), c.parent) << c.path;
    }
    // The new extension may come with or without its dot. A name that has none gets it appended,
    // and the dot in the folder name is left alone.
    EXPECT_EQ(CVelImageIO::SetExtension("/img/m31.fts", "png"), "/img/m31.png");
    EXPECT_EQ(CVelImageIO::SetExtension("/img.d/m31", ".jpg"), "/img.d/m31.jpg");
}

TEST(ImagePath, ValidFileNames)
{
    for (const char* bad : {"a:b", "a\"b", "a*b", "a/b", "a<b", "a>b", "a?b", "a\\b", "a|b"})
        EXPECT_EQ(CVelImageIO::IsValidFileName(bad), 0) << bad;
    // Names outside ASCII pass, and so does the empty name: a caller that needs a name must test
    // for that itself.
    for (const char* good : {"m31.fts", "星雲 01.fits", "ｱﾝﾄﾞﾛﾒﾀﾞ", ""})
        EXPECT_EQ(CVelImageIO::IsValidFileName(good), 1) << good;
}

class ImageFolders : public IoFolder {};

TEST_F(ImageFolders, CreateMakesMissingParentsOnce)
{
    // Three levels, none of them there yet, made by one call.
    const std::string deep = PathOf("a/b/c");
    EXPECT_EQ(CVelImageIO::IsDirectoryExist(deep.c_str()), 0);
    EXPECT_EQ(CVelImageIO::CreateDirectoryA(deep.c_str()), 1);
    EXPECT_EQ(CVelImageIO::IsDirectoryExist(deep.c_str()), 1);
    EXPECT_EQ(CVelImageIO::IsDirectoryExist((deep + "//").c_str()), 1) << "trailing separators are ignored";
    EXPECT_EQ(CVelImageIO::CreateDirectoryA(deep.c_str()), 0) << "an existing folder gives 0";
    EXPECT_EQ(CVelImageIO::CreateDirectoryA(""), 0);
    EXPECT_EQ(CVelImageIO::CreateDirectoryA("\\\\server\\share"), 0) << "a bare server name";

    // The current folder belongs to the whole process, and the fixture deletes m_dir at the end,
    // so it is put back before the check.
    const fs::path before = fs::current_path();
    fs::current_path(m_dir);
    EXPECT_EQ(CVelImageIO::CreateDirectoryA("plain"), 1) << "no separator: made where we are";
    fs::current_path(before);
    EXPECT_TRUE(fs::is_directory(m_dir / "plain"));

    Put("file.fts", "x");
    EXPECT_EQ(CVelImageIO::IsFileExist(PathOf("file.fts").c_str()), 1);
    EXPECT_EQ(CVelImageIO::IsFileExist(PathOf("none.fts").c_str()), 0);
    EXPECT_EQ(CVelImageIO::IsFileExist(deep.c_str()), 0) << "a folder is not a file";
    EXPECT_EQ(CVelImageIO::IsDirectoryExist(PathOf("file.fts").c_str()), 0);
    EXPECT_EQ(CVelImageIO::IsFileExist(""), 0);
}

TEST_F(ImageFolders, DeleteRemovesTheTreeButNothingOutsideIt)
{
    fs::create_directories(m_dir / "keep");
    Put("keep/precious.fts", "data");
    fs::create_directories(m_dir / "doomed/sub");
    Put("doomed/a.fts", "a");
    Put("doomed/sub/b.fts", "b");
    // Both links lead out of the doomed tree into keep. A removal that followed the folder link
    // would take precious.fts with it.
    fs::create_directory_symlink(m_dir / "keep", m_dir / "doomed/link");
    fs::create_symlink(m_dir / "keep/precious.fts", m_dir / "doomed/sub/file-link");

    EXPECT_EQ(CVelImageIO::DeleteDirectory((PathOf("doomed") + "/").c_str()), 1);
    EXPECT_FALSE(fs::exists(m_dir / "doomed"));
    EXPECT_TRUE(fs::exists(m_dir / "keep/precious.fts")) << "links inside are removed, not followed";

    // Here the link is the argument itself, not something found inside the tree: it is refused,
    // and the folder it leads to keeps its content.
    fs::create_directory_symlink(m_dir / "keep", m_dir / "alias");
    EXPECT_EQ(CVelImageIO::DeleteDirectory(PathOf("alias").c_str()), 0) << "a link to a folder is refused";
    EXPECT_TRUE(fs::exists(m_dir / "keep/precious.fts"));

    EXPECT_EQ(CVelImageIO::DeleteDirectory(PathOf("missing").c_str()), 0);
    EXPECT_EQ(CVelImageIO::DeleteDirectory(""), 0);
    EXPECT_EQ(CVelImageIO::DeleteDirectory("C:\\"), 0);  // a drive root; the file-system root is never tried here
    fs::create_directory(m_dir / "empty");
    EXPECT_EQ(CVelImageIO::DeleteDirectory(PathOf("empty").c_str()), 1);
}
