#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "BatchCalibration.h"
#include "BatchFixture.h"
#include "CommonDialogs.h"
#include "DocManager.h"
#include "DlgBatchDarkFlat.h"
#include "DlgBatchDarkFlat2.h"
#include "Registry.h"
#include "SavedFrameCheck.h"
#include "Sync.h"
#include "TestControls.h"
#include "VelImageIO.h"

// The program's own LONGLONG stands; cfitsio takes it.
#ifndef LONGLONG_TYPE
#define LONGLONG_TYPE
#endif
#include <fitsio.h>

namespace {

class DarkFlat : public BatchFixture {
protected:
    void SetUp() override
    {
        BatchFixture::SetUp();
        // every test starts from the dialog's defaults, whatever the test before it chose
        for (const char* section : {"DlgBatchDarkFlat", "DarkFlat"})
            for (int key : {CRegistry::keyShared, CRegistry::keyProduct}) CRegistry::DeleteSection(key, section);
        CVelImage dark = MakeImage(8, 6, 0);
        CVelImage flat = MakeImage(8, 6, 0);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                *dark.GetImageAdr(x, y, 0) = static_cast<float>(3 + (x * y) % 4);
                *flat.GetImageAdr(x, y, 0) = static_cast<float>(900 + 20 * x - 10 * y);
            }
        darkPath = WriteFits("dark.fts", dark);
        flatPath = WriteFits("flat.fts", flat);
        lights = {WriteFits("a.fts", MakeImage(8, 6, 100, "2024-01-01T20:00:00")),
                  WriteFits("b.fts", MakeImage(8, 6, 200, "2024-01-01T21:00:00"))};
        junk = WriteJunk("bad.fts");
        small = WriteFits("small.fts", MakeImage(4, 3, 50));
    }
    static void Choose(std::vector<CString> paths)
    {
        AfxSetCommonDialogResponder([paths](const AfxCommonDialogCall&) {
            AfxCommonDialogAnswer answer;
            answer.ok = true;
            answer.paths = paths;
            return answer;
        });
    }
    // The dark and flat chosen as files.
    void ChooseDarkAndFlat(CDlgBatchDarkFlat& dlg)
    {
        Choose({darkPath});
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_DARK_BROWSE);
        Choose({flatPath});
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_FLAT_BROWSE);
    }
    // The dark and flat chosen as files, the lights, the unreadable and the misfitting file listed.
    void ChooseFramesAndFiles(CDlgBatchDarkFlat& dlg)
    {
        ChooseDarkAndFlat(dlg);
        Choose({lights[0], lights[1], junk, small});
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_ADD_FILE);
    }
    // What the image library makes of the light with the same dark and flat.
    CVelImage Expected(const CVelImage& light)
    {
        CVelImage image(light, nullptr, nullptr);
        const CVelImage dark = ReadBack(darkPath), flat = ReadBack(flatPath);
        EXPECT_TRUE(CalibrateBatchImage(image, &dark, &flat));
        return image;
    }

    CString darkPath, flatPath, junk, small;
    std::vector<CString> lights;
};

TEST_F(DarkFlat, EachOutputModeWritesTheLibrarysCalibrationAndSkipsWhatDoesNotFit)
{
    const CVelImage originals[] = {ReadBack(lights[0]), ReadBack(lights[1])};
    const CVelImage smallBefore = ReadBack(small);
    const QString outFolder = dir.path() + "/out";
    for (int mode : {CDlgBatchDarkFlat::RESULT_OPEN, CDlgBatchDarkFlat::RESULT_OVERWRITE,
                     CDlgBatchDarkFlat::RESULT_FOLDER}) {
        SCOPED_TRACE(mode);
        for (size_t i = 0; i < lights.size(); ++i) WriteFits(QFileInfo(lights[i].GetString()).fileName().toUtf8(), originals[i]);
        boxes.clear();
        CDlgBatchDarkFlat dlg;
        AfxTestWhenModal([&](CWnd*) {
            ChooseFramesAndFiles(dlg);
            AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_RESULT_OPEN + mode);
            dlg.m_Folder.AddDirectory((outFolder + "/").toUtf8().constData());
            AfxTestClick(&dlg, IDOK);
            // An entry failed: the run ends as failed and the dialog stays open with OK back.
            CString ok;
            dlg.GetDlgItem(IDOK)->GetWindowText(ok);
            EXPECT_EQ(ok, "OK");
            AfxTestClick(&dlg, IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(dlg.m_bError);
        EXPECT_EQ(dlg.m_Run.m_nDone, 2);
        EXPECT_EQ(dlg.m_Run.m_nFailed, 2);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), "4枚中2枚の画像を処理しました。処理できなかった画像があります。");
        bool misfitShown = false, unreadableShown = false;
        for (const CString& box : boxes) {
            misfitShown |= box.Find("small.fts") >= 0 && box.Find("ダーク") >= 0;
            unreadableShown |= box.Find("bad.fts") >= 0;  // read while the file before it is written
        }
        EXPECT_TRUE(misfitShown);
        EXPECT_TRUE(unreadableShown);

        for (size_t i = 0; i < lights.size(); ++i) {
            const CVelImage expected = Expected(originals[i]);
            const QString name = QFileInfo(lights[i].GetString()).fileName();
            if (mode == CDlgBatchDarkFlat::RESULT_OPEN) {
                EXPECT_TRUE(SameSamples(ReadBack(lights[i]), originals[i]));  // the file stays
            } else if (mode == CDlgBatchDarkFlat::RESULT_OVERWRITE) {
                EXPECT_TRUE(SameSamples(ReadBack(lights[i]), expected)) << i;
            } else {
                EXPECT_TRUE(SameSamples(ReadBack(lights[i]), originals[i]));
                EXPECT_TRUE(SameSamples(ReadBack((outFolder + "/" + name).toUtf8().constData()), expected)) << i;
            }
        }
        EXPECT_TRUE(SameSamples(ReadBack(small), smallBefore));
        EXPECT_FALSE(QFile::exists(outFolder + "/small.fts"));
        // New documents only for the calibrated files in the open mode, each marked modified.
        int documents = 0;
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) {
            CDocument* doc = tmpl->GetNextDoc(pos);
            ++documents;
            EXPECT_TRUE(doc->IsModified());
            const int index = doc->GetTitle() == "a.fts" ? 0 : 1;
            EXPECT_TRUE(SameSamples(*ImageOf(doc), Expected(originals[index]))) << doc->GetTitle().GetString();
        }
        EXPECT_EQ(documents, mode == CDlgBatchDarkFlat::RESULT_OPEN ? 2 : 0);
        for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) tmpl->GetNextDoc(pos)->SetModifiedFlag(FALSE);
        AfxGetDocManager().CloseAllDocuments(FALSE);
    }
}

TEST_F(DarkFlat, OpenDocumentsAreCorrectedInPlaceWithoutQuestions)
{
    CDocument* a = Open(lights[0]);
    CDocument* b = Open(lights[1]);
    const CVelImage before(*ImageOf(a), nullptr, nullptr);
    CDlgBatchDarkFlat dlg;
    AfxTestWhenModal([&](CWnd*) {
        EXPECT_FALSE(dlg.GetDlgItem(CDlgBatchDarkFlat::IDC_RESULT_GROUP)->IsWindowEnabled());
        Choose({darkPath});
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_DARK_BROWSE);
        AfxTestCheck(&dlg, CDlgBatchDarkFlat::IDC_FLAT_CHECK, 0);
        AfxTestClick(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(boxes.size(), 1u);  // the summary alone
    EXPECT_EQ(boxes[0], "2枚の画像を処理しました。");
    EXPECT_TRUE(a->IsModified());
    EXPECT_TRUE(b->IsModified());
    CVelImage expected(before, nullptr, nullptr);
    const CVelImage dark = ReadBack(darkPath);
    ASSERT_TRUE(CalibrateBatchImage(expected, &dark, nullptr));
    EXPECT_TRUE(SameSamples(*ImageOf(a), expected));
    EXPECT_DOUBLE_EQ(ImageOf(a)->GetLevelMin(0), expected.GetLevelMin(0));
}

TEST_F(DarkFlat, AFileThatCannotBeWrittenIsToldAndCountedWhileTheNextIsWritten)
{
    // The first light's result cannot replace what stands under its name (a folder); the second is
    // written while the first one's write is being taken.
    const QString outFolder = dir.path() + "/out";
    ASSERT_TRUE(QDir().mkpath(outFolder + "/a.fts"));
    CDlgBatchDarkFlat dlg;
    AfxTestWhenModal([&](CWnd*) {
        ChooseDarkAndFlat(dlg);
        Choose({lights[0], lights[1]});
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_ADD_FILE);
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_RESULT_FOLDER);
        dlg.m_Folder.AddDirectory((outFolder + "/").toUtf8().constData());
        AfxTestClick(&dlg, IDOK);
        AfxTestClick(&dlg, IDCANCEL);  // the run failed: the dialog stays open
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_Run.m_nDone, 1);
    EXPECT_EQ(dlg.m_Run.m_nFailed, 1);
    ASSERT_GE(boxes.size(), 2u);  // the write's failure, then the summary
    EXPECT_EQ(boxes.back(), "2枚中1枚の画像を処理しました。処理できなかった画像があります。");
    EXPECT_GE(boxes[boxes.size() - 2].Find((outFolder + "/a.fts").toUtf8().constData()), 0)
        << boxes[boxes.size() - 2].GetString();
    EXPECT_TRUE(QFileInfo(outFolder + "/a.fts").isDir());
    EXPECT_TRUE(SameSamples(ReadBack((outFolder + "/b.fts").toUtf8().constData()), Expected(ReadBack(lights[1]))));
}

// More files than are written at once, two of them of one name in two folders (the later one's
// calibration stands under that name), and a file written over in place: each lands whole and counted.
TEST_F(DarkFlat, ManyFilesWrittenSideBySideLandWholeAndInOrder)
{
    const QString outFolder = dir.path() + "/out";
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/other"));
    std::vector<CString> paths;
    std::vector<CVelImage> originals;
    for (int i = 0; i < static_cast<int>(CDlgBatchDarkFlat::kWritesBehind) + 3; ++i) {
        char name[32], time[32];
        std::snprintf(name, sizeof name, "n%02d.fts", i);
        std::snprintf(time, sizeof time, "2024-01-01T%02d:00:00", i);
        originals.push_back(MakeImage(8, 6, 100 + 10 * i, time));
        paths.push_back(WriteFits(name, originals.back()));
    }
    // the same name in another folder, taken next (added from its folder on its own): its write waits for
    // the first one's
    originals.push_back(MakeImage(8, 6, 777, "2024-01-01T00:30:00"));
    const CString other = WriteFits("other/n00.fts", originals.back());
    CDlgBatchDarkFlat dlg;
    AfxTestWhenModal([&](CWnd*) {
        ChooseDarkAndFlat(dlg);
        Choose(paths);
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_ADD_FILE);
        Choose({other});
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_ADD_FILE);
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_RESULT_FOLDER);
        dlg.m_Folder.AddDirectory((outFolder + "/").toUtf8().constData());
        AfxTestClick(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_Run.m_nDone, static_cast<int>(paths.size()) + 1);
    EXPECT_EQ(dlg.m_Run.m_nFailed, 0);
    for (size_t i = 1; i < paths.size(); ++i) {
        const QString name = QFileInfo(paths[i].GetString()).fileName();
        EXPECT_TRUE(SameSamples(ReadBack((outFolder + "/" + name).toUtf8().constData()), Expected(originals[i]))) << i;
    }
    EXPECT_TRUE(SameSamples(ReadBack((outFolder + "/n00.fts").toUtf8().constData()), Expected(originals.back())));
}

// A grey FITS file's samples as cfitsio reads them (scaled), with its size; empty when it cannot.
std::vector<float> CfitsioSamples(const QString& path, int& width, int& height)
{
    fitsfile* file = nullptr;
    int status = 0, axes = 0;
    long size[2] = {0, 0};
    std::vector<float> samples;
    if (fits_open_file(&file, path.toUtf8().constData(), READONLY, &status)) return samples;
    fits_get_img_dim(file, &axes, &status);
    fits_get_img_size(file, 2, size, &status);
    if (!status && axes == 2) {
        samples.resize(static_cast<size_t>(size[0] * size[1]));
        int anyNull = 0;
        fits_read_img(file, TFLOAT, 1, size[0] * size[1], nullptr, samples.data(), &anyNull, &status);
    }
    fits_close_file(file, &status);
    if (status) samples.clear();
    width = static_cast<int>(size[0]);
    height = static_cast<int>(size[1]);
    return samples;
}

// A run of 40 files into a folder, each read, calibrated and written ahead on threads of their own, is
// stopped with the abort button after the 5th: the files calibrated ahead of the stop, under names of
// their own until the run comes to them, go; the folder holds exactly the files the stop's message names,
// the first five of the list, whole (read back with cfitsio).
TEST_F(DarkFlat, AStoppedRunLeavesExactlyTheFilesItsMessageNames)
{
    std::vector<CString> paths;
    std::vector<CVelImage> originals;
    for (int i = 0; i < 40; ++i) {
        char name[32], time[32];
        std::snprintf(name, sizeof name, "m%02d.fts", i);
        std::snprintf(time, sizeof time, "2024-01-02T%02d:%02d:00", i / 60, i % 60);
        originals.push_back(MakeImage(8, 6, 100 + 10 * i, time));
        paths.push_back(WriteFits(name, originals.back()));
    }
    const QString outFolder = dir.path() + "/out";
    ASSERT_TRUE(QDir().mkpath(outFolder));
    const auto files = [&] { return QDir(outFolder).entryList(QDir::Files, QDir::Name); };
    CDlgBatchDarkFlat dlg;
    bool stopped = false, waitingAhead = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (stopped || dlg.m_Run.m_nDone < 5) return;
        stopped = true;
        // the entries after the one in work are calibrated ahead, under names of their own
        waitingAhead = AfxWaitFor([&] { return files().filter(".~").size() > 0; }, 5000);
        AfxTestClick(&dlg, IDOK);  // reads "中断" while the run goes
    });
    AfxTestWhenModal([&](CWnd*) {
        ChooseDarkAndFlat(dlg);
        Choose(paths);
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_ADD_FILE);
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_RESULT_FOLDER);
        dlg.m_Folder.AddDirectory((outFolder + "/").toUtf8().constData());
        poll.start();
        AfxTestClick(&dlg, IDOK);
        poll.stop();
        AfxTestClick(&dlg, IDCANCEL);  // stopped: the dialog stays open
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(waitingAhead);
    EXPECT_EQ(dlg.m_Run.m_nDone, 5);
    std::set<std::string> named, present;
    for (const QString& name : files()) present.insert((outFolder + "/" + name).toStdString());
    EXPECT_EQ(present.size(), 5u);
    // The stop's message: what was done, then the files written, one a line.
    ASSERT_FALSE(boxes.empty());
    const QStringList lines = QString::fromUtf8(boxes.back().GetString()).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "5枚の画像を処理しました。");
    const int first = lines.indexOf("処理を中断しました。保存したﾌｧｲﾙ：");
    ASSERT_GE(first, 0) << boxes.back().GetString();
    for (int k = first + 1; k < lines.size(); ++k) named.insert(lines[k].toStdString());
    EXPECT_EQ(present, named);
    ASSERT_EQ(present.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/m%02d.fts", i);
        int width = 0, height = 0;
        const std::vector<float> samples = CfitsioSamples(outFolder + name, width, height);
        const CVelImage expected = Expected(originals[static_cast<size_t>(i)]);
        ASSERT_EQ(width, 8) << name;
        ASSERT_EQ(height, 6) << name;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(samples[static_cast<size_t>(y) * 8 + x], *expected.GetImageAdr(x, y, 0)) << name << " " << x << "," << y;
    }
}

TEST_F(DarkFlat, AMissingFolderIsCreatedOnYesAndExistingNamesAreListedOnce)
{
    const QString outFolder = dir.path() + "/new/deeper";
    for (const char* name : {"a.fts", "b.fts"}) {
        QDir().mkpath(dir.path() + "/old");
        QFile::copy(lights[0].GetString(), dir.path() + "/old/" + name);
    }
    for (const QString& folder : {outFolder, dir.path() + "/old"}) {
        boxes.clear();
        CDlgBatchDarkFlat dlg;
        AfxTestWhenModal([&](CWnd*) {
            Choose({lights[0], lights[1]});
            AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_ADD_FILE);
            AfxTestCheck(&dlg, CDlgBatchDarkFlat::IDC_DARK_CHECK, 0);
            AfxTestCheck(&dlg, CDlgBatchDarkFlat::IDC_FLAT_CHECK, 0);
            AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_RESULT_FOLDER);
            dlg.m_Folder.AddDirectory((folder + "/").toUtf8().constData());
            AfxTestClick(&dlg, IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        ASSERT_GE(boxes.size(), 2u);
        if (folder == outFolder) {
            EXPECT_GE(boxes[0].Find("が存在しません"), 0);
        } else {
            const CString expected = CString("以下のファイルがすでに存在します。\n") + (folder + "/a.fts\n").toUtf8().constData() +
                                     (folder + "/b.fts\n").toUtf8().constData() + "\n上書きしますか？";
            EXPECT_EQ(boxes[0], expected);
        }
        EXPECT_TRUE(SameSamples(ReadBack((folder + "/b.fts").toUtf8().constData()), ReadBack(lights[1])));
    }
}

// A frame as a camera writes it: unsigned 16-bit words (BITPIX 16, BZERO 32768), through cfitsio.
void WriteCameraFrame(const QString& path, int w, int h, const std::function<double(int, int)>& value)
{
    std::vector<std::uint16_t> words;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) words.push_back(static_cast<std::uint16_t>(std::clamp(std::lround(value(x, y)), 0L, 65535L)));
    fitsfile* file = nullptr;
    int status = 0;
    long axes[2] = {w, h};
    fits_create_file(&file, ("!" + path).toUtf8().constData(), &status);
    fits_create_img(file, USHORT_IMG, 2, axes, &status);
    fits_write_img(file, TUSHORT, 1, static_cast<LONGLONG>(words.size()), words.data(), &status);
    fits_close_file(file, &status);
    ASSERT_EQ(status, 0) << path.toStdString();
}

// Camera lights whose saturated star cores lie where the flat is below its mean, so a few calibrated
// pixels come out above 65535: every file is still written as unsigned 16-bit words (BZERO 32768), each
// pixel within half a unit of (L - D) / F x mean(F), and only the pixels beyond 65535 clipped there. Files
// written over in place and into a folder go through different paths; both are read back with cfitsio.
TEST_F(DarkFlat, SaturatedCoresAboveTheWordRangeKeepEveryFileUnsigned)
{
    const int w = 24, h = 16;
    const auto star = [](int x, int y, double cx, double cy, double peak) {
        const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return std::min(65535.0, 1200.0 + 5.0 * x + 3.0 * y + peak * std::exp(-r2 / 4.5));
    };
    const auto dark = [](int x, int y) { return 100.0 + (x * y) % 7; };
    const auto flat = [](int x, int y) {
        const bool vignetted = std::abs(x - 8) <= 2 && std::abs(y - 6) <= 2;  // a dust shadow under the star
        return (vignetted ? 0.9 : 1.0) * (20000.0 + 40.0 * x - 25.0 * y);
    };
    struct Light {
        const char* name;
        double peak;
        int aboveRange;  // pixels beyond 65535 after calibration, at least
    };
    const Light frames[] = {{"sat1.fts", 150000.0, 2}, {"sat2.fts", 90000.0, 1}, {"plain.fts", 52000.0, 0}};
    const QString outFolder = dir.path() + "/out";
    WriteCameraFrame(dir.path() + "/cdark.fts", w, h, dark);
    WriteCameraFrame(dir.path() + "/cflat.fts", w, h, flat);
    double flatMean = 0.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) flatMean += std::lround(flat(x, y));
    flatMean /= w * h;
    for (int mode : {CDlgBatchDarkFlat::RESULT_OVERWRITE, CDlgBatchDarkFlat::RESULT_FOLDER}) {
        SCOPED_TRACE(mode);
        std::vector<CString> paths;
        for (const Light& light : frames) {
            const QString path = dir.path() + "/" + light.name;
            WriteCameraFrame(path, w, h, [&](int x, int y) { return star(x, y, 8, 6, light.peak); });
            paths.push_back(path.toUtf8().constData());
        }
        CDlgBatchDarkFlat dlg;
        AfxTestWhenModal([&](CWnd*) {
            Choose({(dir.path() + "/cdark.fts").toUtf8().constData()});
            AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_DARK_BROWSE);
            Choose({(dir.path() + "/cflat.fts").toUtf8().constData()});
            AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_FLAT_BROWSE);
            Choose(paths);
            AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_ADD_FILE);
            AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_RESULT_OPEN + mode);
            dlg.m_Folder.AddDirectory((outFolder + "/").toUtf8().constData());
            AfxTestClick(&dlg, IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_Run.m_nFailed, 0);
        for (const Light& light : frames) {
            SCOPED_TRACE(light.name);
            const QString out = (mode == CDlgBatchDarkFlat::RESULT_FOLDER ? outFolder : dir.path()) + "/" + light.name;
            const SavedFrameCards cards = ReadSavedFrameCards(out.toStdString());
            ASSERT_TRUE(cards.readable);
            EXPECT_EQ(cards.bitpix, SHORT_IMG);
            EXPECT_EQ(cards.Number("BZERO"), 32768.0);
            int readW = 0, readH = 0;
            const std::vector<float> read = CfitsioSamples(out, readW, readH);
            ASSERT_EQ(read.size(), static_cast<size_t>(w * h));
            int clipped = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const double l = std::lround(star(x, y, 8, 6, light.peak)), d = std::lround(dark(x, y));
                    const double computed = (l - d) / std::lround(flat(x, y)) * flatMean;
                    clipped += computed > 65535.0;
                    EXPECT_NEAR(read[static_cast<size_t>(y * w + x)], std::min(computed, 65535.0), 0.52) << x << "," << y;
                }
            EXPECT_GE(clipped, light.aboveRange);
        }
    }
}

}  // namespace

namespace {

// What a folder holds, by kind of name: frames (names a list of image files takes), the program's
// temporaries (".~<process>-<n>" and an ending), and anything else.
struct FolderNames {
    QStringList frames, temporaries, other;
};

FolderNames NamesIn(const QString& folder)
{
    FolderNames names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (CVelImageIO::GetFileType(name.toUtf8().constData()) != IMGFILE_NONE) names.frames << name;
        else if (name.contains(".~")) names.temporaries << name;
        else names.other << name;
    }
    return names;
}

// The run of batch_run_driver in a process of its own, spawned, not forked (the thread checker ends a process
// that starts threads after a fork, and the runs here go on with threads of their own afterwards).
class DriverRun {
public:
    // command, when given, starts the driver (a program and its arguments, found on PATH).
    explicit DriverRun(const QStringList& arguments, const QStringList& command = {})
    {
        int fds[2] = {-1, -1};
        if (::pipe(fds) != 0) return;
        std::vector<std::string> texts;
        for (const QString& c : command) texts.push_back(c.toStdString());
        texts.push_back(BATCH_RUN_DRIVER);
        for (const QString& a : arguments) texts.push_back(a.toStdString());
        std::vector<char*> argv;
        for (std::string& t : texts) argv.push_back(t.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (::posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~DriverRun()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_out >= 0) ::close(m_out);
    }
    DriverRun(const DriverRun&) = delete;
    DriverRun& operator=(const DriverRun&) = delete;

    // Whether the run said it started within limitMs.
    bool Started(int limitMs)
    {
        pollfd p{m_out, POLLIN, 0};
        char line[16] = {};
        return m_pid > 0 && ::poll(&p, 1, limitMs) == 1 && ::read(m_out, line, sizeof line - 1) > 0 &&
               std::string(line).rfind("running", 0) == 0;
    }
    // Whether the process has ended (and been waited for).
    bool Ended()
    {
        if (!m_ended && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_ended = true;
        return m_ended;
    }
    void Kill() { ::kill(m_pid, SIGKILL); }
    bool Wait()
    {
        if (!m_ended && ::waitpid(m_pid, &m_status, 0) == m_pid) m_ended = true;
        return m_ended;
    }
    int ExitCode() const { return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }

private:
    pid_t m_pid = 0;
    int m_out = -1;
    int m_status = 0;
    bool m_ended = false;
};

// 追加 in the ﾀﾞｰｸ・ﾌﾗｯﾄ1 dialog with the real file dialog: the folder typed into its name field, everything
// it lists selected (Ctrl+A in its list) and opened. The entries the batch list then holds.
QStringList EverythingTheFolderListOffers(const QString& folder)
{
    AfxSetCommonDialogResponder([](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer answer;
        answer.showReal = true;
        return answer;
    });
    QStringList offered;
    CDlgBatchDarkFlat dlg;
    AfxTestWhenModal([&](CWnd*) {
        AfxTestWhenModal([&](CWnd* open) {
            auto* files = qobject_cast<QFileDialog*>(open->GetWidget());
            ASSERT_NE(files, nullptr);
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* view = files->findChild<QListView*>(QStringLiteral("listView"));
            ASSERT_TRUE(name && view);
            name->setText(folder);
            QTest::keyClick(name, Qt::Key_Return);
            // The list is filled by a worker of the dialog's own: until it holds the same rows a while.
            int rows = -1, steady = 0;
            AfxWaitFor([&] {
                QCoreApplication::processEvents();
                const int now = view->model()->rowCount(view->rootIndex());
                steady = now == rows && now > 0 ? steady + 1 : 0;
                rows = now;
                return steady >= 50;
            }, 10000);
            view->setFocus();
            QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(name, Qt::Key_Return);
            if (files->isVisible()) {
                ADD_FAILURE() << "the file dialog did not take the files";
                files->reject();
            }
        });
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_ADD_FILE);
        for (int i = 0; i < dlg.m_Lists.m_List.GetCount(); ++i)
            offered << QFileInfo(QString::fromUtf8(dlg.m_Lists.m_List.GetPathName(i).GetString())).fileName();
        AfxTestClick(&dlg, IDCANCEL);
    });
    dlg.DoModal();
    AfxSetCommonDialogResponder({});
    offered.sort();
    return offered;
}

}  // namespace

// A run into a folder ended abnormally (the process killed) at several moments: before it wrote anything,
// while files calibrated ahead wait under their temporaries, and after a part of them. Whatever it leaves,
// no name that a list of image files takes is a temporary or a partial file: each is a whole calibrated
// frame. The folder list offers the frames alone. A later run into the folder (ﾀﾞｰｸ・ﾌﾗｯﾄ1, then ﾀﾞｰｸ・ﾌﾗｯﾄ2)
// removes what the ended runs left of their temporaries, and keeps those of a run still going.
TEST_F(DarkFlat, AKilledRunLeavesNoTemporaryAListTakesForAFrameAndTheNextRunRemovesThem)
{
    // Frames large enough that the run works ahead on threads of its own for a while.
    constexpr int kWidth = 400, kHeight = 300, kFrames = 30;
    const QString frames = dir.path() + "/frames", out = dir.path() + "/out";
    ASSERT_TRUE(QDir().mkpath(frames));
    ASSERT_TRUE(QDir().mkpath(out));
    const auto frameFile = [&](const char* name, const CVelImage& image) {
        return WriteFits(("frames/" + std::string(name)).c_str(), image);
    };
    const CString dark = frameFile("dark.fts", MakeImage(kWidth, kHeight, 5));
    CVelImage flatImage = MakeImage(kWidth, kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) *flatImage.GetImageAdr(x, y, 0) = 900.0f + static_cast<float>(x % 7);
    const CString flat = frameFile("flat.fts", flatImage);
    QStringList lights;
    for (int i = 0; i < kFrames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "light%03d.fts", i);
        lights << QString::fromUtf8(frameFile(name, MakeImage(kWidth, kHeight, 100.0f + i)).GetString());
    }
    const auto wholeFrames = [&](const QStringList& names) {
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(lights.filter("/" + name).size() == 1) << "a frame's own name";
            int width = 0, height = 0;
            const std::vector<float> samples = CfitsioSamples(out + "/" + name, width, height);
            EXPECT_EQ(width, kWidth);
            EXPECT_EQ(height, kHeight);
        }
    };

    // The moments, by what the folder shows: the run started, the first temporary there, and a part of
    // the frames written.
    const struct {
        const char* name;
        std::function<bool(const FolderNames&)> now;
    } moments[] = {
        {"at once", [](const FolderNames&) { return true; }},
        {"the work ahead under way", [](const FolderNames& n) { return n.temporaries.size() >= 2; }},
        {"one frame written", [](const FolderNames& n) { return n.frames.size() >= 1; }},
        {"five frames written", [](const FolderNames& n) { return n.frames.size() >= 5; }},
        {"a third written", [](const FolderNames& n) { return n.frames.size() >= kFrames / 3; }},
        {"two thirds written", [](const FolderNames& n) { return n.frames.size() >= 2 * kFrames / 3; }},
    };
    QStringList runArguments = {QString::fromUtf8(dark.GetString()), QString::fromUtf8(flat.GetString()), out};
    runArguments += lights;
    int leftTemporaries = 0;
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.name);
        for (const QString& name : QDir(out).entryList(QDir::Files)) QFile::remove(out + "/" + name);
        DriverRun run(runArguments);
        ASSERT_TRUE(run.Started(60000)) << "the run did not start";
        bool killed = false;
        while (!killed && !run.Ended()) {
            if (moment.now(NamesIn(out))) {
                run.Kill();
                killed = true;
            }
        }
        ASSERT_TRUE(run.Wait());
        // A run that ended before its moment came (a fast machine) left what a whole run leaves: the frames.
        if (!killed) EXPECT_EQ(run.ExitCode(), 0);
        const FolderNames left = NamesIn(out);
        if (!killed) EXPECT_TRUE(left.temporaries.isEmpty());
        wholeFrames(left.frames);
        EXPECT_TRUE(left.other.isEmpty()) << left.other.join(' ').toStdString();
        if (!left.temporaries.isEmpty()) ++leftTemporaries;
        RecordProperty(moment.name, (QString::number(left.frames.size()) + " frames, " +
                                     QString::number(left.temporaries.size()) + " temporaries").toStdString());
    }
    RecordProperty("runs_that_left_temporaries", leftTemporaries);

    // The last run's leftovers, and a temporary of a run still going (a writer of this process's, its
    // name's lock held): the folder list offers the frames alone.
    CAtomicFile running((out + "/light029.fts").toStdString());
    ASSERT_TRUE(running.Create());
    const QString ours = QString::fromStdString(running.Path());
    const QStringList oursLeft = {QFileInfo(ours).fileName(), QFileInfo(ours).fileName() + kAtomicFileLockEnding};
    const FolderNames before = NamesIn(out);
    EXPECT_EQ(EverythingTheFolderListOffers(out), before.frames);

    // The next run into the folder: every frame written whole, the ended runs' temporaries gone, the running
    // one's kept.
    {
        CDlgBatchDarkFlat dlg;
        AfxTestWhenModal([&](CWnd*) {
            Choose({dark});
            AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_DARK_BROWSE);
            Choose({flat});
            AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_FLAT_BROWSE);
            std::vector<CString> paths;
            for (const QString& light : lights) paths.push_back(light.toUtf8().constData());
            Choose(paths);
            AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_ADD_FILE);
            AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_RESULT_FOLDER);
            dlg.m_Folder.AddDirectory((out + "/").toUtf8().constData());
            AfxTestClick(&dlg, IDOK);  // the files there are written over: "はい"
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    FolderNames after = NamesIn(out);
    EXPECT_EQ(after.frames.size(), kFrames);
    wholeFrames(after.frames);
    EXPECT_EQ(after.temporaries, oursLeft);

    // One more run killed while it works ahead, then a ﾀﾞｰｸ・ﾌﾗｯﾄ2 run saving into the folder.
    {
        DriverRun run(runArguments);
        ASSERT_TRUE(run.Started(60000));
        while (!run.Ended() && NamesIn(out).temporaries.size() < 2) {
        }
        run.Kill();
        ASSERT_TRUE(run.Wait());
    }
    CDlgBatchDarkFlat2 second;
    AfxTestWhenModal([&](CWnd*) {
        second.m_Table.InsertString(0, 0, lights[0].toUtf8().constData(), TRUE);
        second.m_Table.InsertString(0, 1, dark, TRUE);
        second.m_Table.InsertString(0, 3, (out + "/second.fts").toUtf8().constData(), TRUE);
        AfxTestCheck(&second, CDlgBatchDarkFlat2::kResultId, 1);
        AfxTestClick(&second, IDOK);
    });
    EXPECT_EQ(second.DoModal(), IDOK);
    after = NamesIn(out);
    EXPECT_EQ(after.temporaries, oursLeft);
    EXPECT_TRUE(after.frames.contains("second.fts"));
}

// Two runs into one folder, the second started in another PID namespace (as a sandboxed copy, or a second
// computer on a shared folder, sees the first: none of its process numbers) while the first works ahead:
// the second's clearing of stale temporaries leaves the first's alone, and the first writes every frame.
// (Where this machine makes no namespace the second runs beside the first in this one; the proof itself is
// AtomicFileTest.ALiveRunsTemporaryStaysWhateverItsProcessNumber.)
TEST_F(DarkFlat, TwoRunsIntoOneFolderFromTwoProcessNamespacesWriteAllTheirFrames)
{
    constexpr int kWidth = 400, kHeight = 300, kFrames = 30;
    const QString frames = dir.path() + "/frames", out = dir.path() + "/out";
    ASSERT_TRUE(QDir().mkpath(frames));
    ASSERT_TRUE(QDir().mkpath(out));
    const CString dark = WriteFits("frames/dark.fts", MakeImage(kWidth, kHeight, 5));
    const CString flat = WriteFits("frames/flat.fts", MakeImage(kWidth, kHeight, 900));
    QStringList first = {QString::fromUtf8(dark.GetString()), QString::fromUtf8(flat.GetString()), out};
    QStringList second = first;
    for (int i = 0; i < kFrames; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "frames/light%03d.fts", i);
        first << QString::fromUtf8(WriteFits(name, MakeImage(kWidth, kHeight, 100.0f + i)).GetString());
        if (i >= 3) continue;
        std::snprintf(name, sizeof name, "frames/other%03d.fts", i);
        second << QString::fromUtf8(WriteFits(name, MakeImage(kWidth, kHeight, 50.0f + i)).GetString());
    }
    const bool namespaces = ::system("unshare --pid --fork true >/dev/null 2>&1") == 0;
    RecordProperty("second_run_in_another_pid_namespace", namespaces ? 1 : 0);

    DriverRun run(first);
    ASSERT_TRUE(run.Started(60000)) << "the run did not start";
    while (!run.Ended() && NamesIn(out).temporaries.size() < 2) {
    }
    DriverRun other(second, namespaces ? QStringList{"unshare", "--pid", "--fork"} : QStringList{});
    ASSERT_TRUE(other.Wait());
    EXPECT_EQ(other.ExitCode(), 0);
    ASSERT_TRUE(run.Wait());
    EXPECT_EQ(run.ExitCode(), 0) << "the first run wrote every frame";
    const FolderNames left = NamesIn(out);
    EXPECT_EQ(left.frames.size(), kFrames + 3);
    EXPECT_TRUE(left.temporaries.isEmpty()) << left.temporaries.join(' ').toStdString();
    for (const QString& name : left.frames) {
        int width = 0, height = 0;
        CfitsioSamples(out + "/" + name, width, height);
        EXPECT_EQ(width, kWidth) << name.toStdString();
    }
}
// Each chooser of the dialog, answered with a file or a folder, leaves the dialog at the size it opened with,
// however often it is used: a box that gets its first path keeps its height, and the window laid out on the
// boxes with it.
TEST_F(DarkFlat, EveryChooserAnsweredLeavesTheDialogAtItsSize)
{
    const CString folder = (dir.path() + "/out").toUtf8().constData();
    QDir().mkpath(dir.path() + "/out");
    CDlgBatchDarkFlat dlg;
    AfxTestWhenModal([&](CWnd*) {
        QWidget* window = dlg.GetWidget();
        // Every chooser on: each correction and, with the lights listed, the save into another folder.
        Choose({lights[0], lights[1]});
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_ADD_FILE);
        for (int check : {CDlgBatchDarkFlat::IDC_DARK_CHECK, CDlgBatchDarkFlat::IDC_FLAT_CHECK,
                          CDlgBatchDarkFlat::IDC_FLAT_DARK_CHECK, CDlgBatchDarkFlat::IDC_RESULT_FOLDER})
            AfxTestCheck(&dlg, check, 1);
        QCoreApplication::processEvents();
        const QSize opened = window->size();
        for (int round = 0; round < 2; ++round)
            for (const auto& [button, answer] : std::vector<std::pair<int, CString>>{
                     {CDlgBatchDarkFlat::IDC_DARK_BROWSE, darkPath},
                     {CDlgBatchDarkFlat::IDC_FLAT_BROWSE, flatPath},
                     {CDlgBatchDarkFlat::IDC_FLAT_DARK_BROWSE, darkPath},
                     {CDlgBatchDarkFlat::IDC_FOLDER_BROWSE, folder}}) {
                Choose({answer});
                EXPECT_TRUE(AfxTestClick(&dlg, button)) << button;
                QCoreApplication::processEvents();  // the layout's request
                EXPECT_EQ(window->size(), opened) << "after the chooser of " << button << ", round " << round;
            }
        AfxTestClick(&dlg, IDCANCEL);
    });
    dlg.DoModal();
}
