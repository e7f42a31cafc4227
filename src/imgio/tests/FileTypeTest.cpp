/*
 * Pins the numeric type codes that tie names, saving and read parameters together. A name becomes
 * a code through GetFileType, IsFileFormatSaveable answers for a code, and CReadParam stores one,
 * falling back to 0 for some. The tests work on strings and integers and create no files, so
 * renumbering a type means changing the tables here as well.
 */
#include <gtest/gtest.h>

#include "ReadParam.h"
#include "VelImageIO.h"

TEST(FileType, ByName)
{
    struct Case { const char* name; int type; };
    // A device name counts when it is the whole name, in either case: "CCD:" gives 12 but
    // "CCD:x.fts" goes by its extension and gives 3. A dot before the last separator is no
    // extension, so "/dir.png/file" gives 0.
    const Case cases[] = {
        {"CLIPBOARD:", 11}, {"clipboard:", 11}, {"CCD:", 12}, {"ccd:", 12}, {"CCD:x.fts", 3},
        {"a.bmp", 1}, {"a.DIB", 2}, {"a.fit", 3}, {"a.FITS", 3}, {"a.fts", 3},
        {"a.ccd", 8}, {"a.drk", 8}, {"a.FLT", 8}, {"a.fdk", 8},
        {"a.st7", 4}, {"a.ST10", 4}, {"a.sbig", 4}, {"a.2k", 4}, {"a.r", 4}, {"a.B", 4}, {"a.237", 4},
        {"a.st", 4}, {"a.stl", 4}, {"a.001", 4},
        {"a.2kb", 0}, {"a.rgb", 0}, {"a.12x", 0}, {"a.", 0}, {"noext", 0}, {"", 0},
        {"a.tif", 5}, {"a.TIFF", 5}, {"a.jpg", 6}, {"a.jpeg", 6}, {"a.png", 9}, {"a.gif", 0},
        {"C:\\dir.fts\\file", 0}, {"/dir.png/file", 0}, {"/dir.x/file.tar.png", 9},
    };
    for (const auto& c : cases) EXPECT_EQ(CVelImageIO::GetFileType(c.name), c.type) << c.name;
    EXPECT_EQ(CVelImageIO::GetFileType(nullptr), 0);
}

TEST(FileType, SaveableTypes)
{
    // Indexed by type code, one entry for each pass of the loop below: code 5 can be saved, code 8
    // cannot.
    const int saveable[] = {0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0};
    for (int type = 0; type < 14; ++type) EXPECT_EQ(CVelImageIO::IsFileFormatSaveable(type), saveable[type]) << type;
    EXPECT_EQ(CVelImageIO::IsFileFormatSaveable(-1), 0);
}

TEST(ReadParam, DefaultedTypesAndAssignment)
{
    struct Case { int in, stored; };
    const Case cases[] = {{0, 0}, {1, 1}, {7, 7}, {9, 9}, {10, 0}, {11, 0}, {12, 12}, {13, 0}, {-1, 0}};
    CReadParam param;
    for (const auto& c : cases) {
        param.SetFileTypeDefaulted(c.in);
        EXPECT_EQ(param.GetFileType(), c.stored) << c.in;
    }
    param.SetFileTypeDefaulted("x.FTS");
    EXPECT_EQ(param.GetFileType(), 3);
    // By name this is 11, one of the codes the defaulting setter turns into 0.
    param.SetFileTypeDefaulted("CLIPBOARD:");
    EXPECT_EQ(param.GetFileType(), 0);

    CReadParam fresh;
    EXPECT_EQ(fresh.GetPcdResolution(), 3);
    EXPECT_EQ(fresh.GetBitsPixel(), -32);
    EXPECT_EQ(fresh.GetPlanes(), 1);
    EXPECT_EQ(fresh.GetpCat(), nullptr);

    CReadParam source;
    source.SetFileType(5);
    source.SetWidth(640);
    source.SetHeaderSize(12);
    source.SetByteOrder(1);
    source.SetSigned(1);
    CReadParam target;
    // Set apart from the source's 1, so that a copied flag would show.
    target.SetSigned(0);
    target = source;
    EXPECT_EQ(target.GetFileType(), 5);
    EXPECT_EQ(target.GetWidth(), 640);
    EXPECT_EQ(target.GetHeaderSize(), 12);
    EXPECT_EQ(target.GetByteOrder(), 1);
    EXPECT_EQ(target.GetSigned(), 0) << "the signed flag is not taken over";
}
