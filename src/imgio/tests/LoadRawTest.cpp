/*
 * Plays a user in the raw-file dialog behind CVelImageIO::GetLoadRawParam and checks the
 * parameters it hands back, the values it refuses and the boxes it shows. A test makes a file of a
 * chosen size, and Run arms a step that works the controls by their ids once the dialog is modal.
 * The boxes collect in m_boxes, and m_answer decides the reply to those that offer Cancel. The
 * dialog remembers its last values between runs, so the fixture clears them before each test. The
 * last test opens the dialog through its gallery entry instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Dialog.h"
#include "Gallery.h"
#include "ImgioTestSupport.h"
#include "Registry.h"
#include "TestControls.h"
#include "VelImageIO.h"

using namespace imgiotest;

namespace {

class LoadRaw : public IoFolder {
protected:
    void SetUp() override
    {
        IoFolder::SetUp();
        // Without this, the 4 by 2 frame that one test leaves behind would replace the 640 by 480
        // defaults another one counts on.
        CRegistry::DeleteSection(CRegistry::keyProduct, "DlgLoadRaw");
        m_answer = IDOK;
        // Takes the place of the base fixture's responder, which answers OK to everything. The
        // mask strips icon and other flags from the type, so that just the button set is compared.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            m_boxes.push_back(std::string(call.text.GetString()));
            return (call.type & MB_TYPEMASK) == MB_OKCANCEL ? m_answer : IDOK;
        });
    }
    // A file of size bytes.
    std::string File(const std::string& name, size_t size)
    {
        // The tests depend on the size of the file, not on its content, so zeros will do.
        Put(name, std::string(size, '\0'));
        return PathOf(name);
    }
    // Runs the raw dialog on path with step; a dialog step leaves open is cancelled.
    int Run(const std::string& path, CReadParam* param, std::function<void(CDialog*)> step)
    {
        // Must be armed before the call below, which does not return until the dialog ends. The
        // step is captured by value, so the callback holds its own copy.
        AfxTestWhenModal([step](CWnd* w) {
            auto* d = static_cast<CDialog*>(w);
            step(d);
            // Refused values leave the dialog open after OK. Ending it here lets the modal call
            // return, with 0; the window test comes first because an accepted OK has already
            // closed it.
            if (::IsWindow(d) && d->IsWindowVisible()) d->EndDialog(IDCANCEL);
        });
        return CVelImageIO::GetLoadRawParam(path.c_str(), param);
    }
    int m_answer = IDOK;
};

// Says that the file is too small for the given parameters. It is a refusal, with no way to go on.
const char* kTooSmall = "指定されたパラメータで読み込むには、ファイルが小さすぎます。";
// Says that the end of the file would stay unused. It is a question: OK reads anyway, Cancel goes
// back to the dialog.
const char* kTailUnused = "指定されたパラメータで読み込むと、ファイルの末尾が使用されません。";

}  // namespace

TEST_F(LoadRaw, SizeMustMatchTheFile)
{
    // 614400 bytes: the dialog's default width and height at 16 bits, one plane and no header. The
    // step below sets just the sample size, so the rest comes from the defaults.
    const size_t exact = 640 * 480 * 2;
    auto sixteenBitIntegers = [](CDialog* d) {
        AfxTestClick(d, 1029);
        AfxTestClick(d, IDOK);
    };
    CReadParam param;
    param.SetFileType(IMGFILE_FITS);
    // The texts are copied out while the dialog is open and compared after it has gone.
    std::vector<CString> shown(2);
    ASSERT_EQ(Run(File("exact.raw", exact), &param, [&](CDialog* d) {
                  d->GetDlgItemText(1042, shown[0]);
                  d->GetDlgItemText(1035, shown[1]);
                  sixteenBitIntegers(d);
              }),
              1);
    EXPECT_EQ(shown, (std::vector<CString>{"exact.raw", "614400"}));
    EXPECT_EQ(param.GetBitsPixel(), 16);
    EXPECT_EQ(param.GetWidth(), 640);
    EXPECT_EQ(param.GetHeight(), 480);
    EXPECT_EQ(param.GetPlanes(), 1);
    EXPECT_EQ(param.GetHeaderSize(), 0);
    EXPECT_EQ(param.GetByteOrder(), 0);
    EXPECT_EQ(param.GetSigned(), 0) << "the default sign choice is unsigned";
    EXPECT_EQ(param.GetFileType(), IMGFILE_FITS) << "the type is left alone";
    EXPECT_TRUE(m_boxes.empty());

    EXPECT_EQ(Run(File("short.raw", exact - 1), &param, sixteenBitIntegers), 0);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{kTooSmall}));

    m_boxes.clear();
    m_answer = IDCANCEL;  // Cancel keeps the dialog open, so it is cancelled by the test
    EXPECT_EQ(Run(File("long.raw", exact + 1), &param, sixteenBitIntegers), 0);
    m_answer = IDOK;
    // The file is still there from the run before. The question comes up again, which is why two
    // boxes are expected.
    EXPECT_EQ(Run(PathOf("long.raw"), &param, sixteenBitIntegers), 1);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{kTailUnused, kTailUnused}));
}

TEST_F(LoadRaw, RefusesValuesItCannotRead)
{
    const std::string path = File("big.raw", 1 << 20);
    struct Case {
        const char* width;
        const char* height;
        const char* header;
        // Clicked in this order before OK: 1026 picks integers and 1027 floats, 1028 to 1031 pick
        // 8, 16, 32 and 64 bits, 1034 signed and 1036 unsigned.
        std::vector<int> clicks;
        const char* box;
    };
    // Each row breaks one rule and names the box for it. Text that is no number is treated like a
    // width of 0. The last four rows have usable sizes but pair a sample kind with a bit count or
    // sign that is not taken.
    const Case cases[] = {
        {"0", "480", "0", {}, "幅は0から9999の間で入力してください。"},
        {"abc", "480", "0", {}, "幅は0から9999の間で入力してください。"},
        {"640", "0", "0", {}, "高さは0から9999の間で入力してください。"},
        {"64", "48", "-1", {}, "ヘッダサイズには0以上の数値を入力してください。"},
        {"64", "48", "0", {1027, 1029, 1034}, "実数データは32または64ビットを選択してください。"},
        {"64", "48", "0", {1027, 1030, 1036}, "符号のない実数データは扱えません。"},
        {"64", "48", "0", {1026, 1031}, "64ビットの整数データは使用できません。"},
        {"64", "48", "0", {1026, 1028, 1034}, "8ビットの符号付きデータは使用できません。"},
    };
    for (const Case& c : cases) {
        m_boxes.clear();
        CReadParam param;
        EXPECT_EQ(Run(path, &param, [&](CDialog* d) {
                      AfxTestSetText(d, 1032, c.width);
                      AfxTestSetText(d, 1033, c.height);
                      AfxTestSetText(d, 1039, c.header);
                      for (int id : c.clicks) AfxTestClick(d, id);
                      AfxTestClick(d, IDOK);
                  }),
                  0)
            << c.box;
        ASSERT_FALSE(m_boxes.empty()) << c.box;
        EXPECT_EQ(m_boxes.front(), c.box);
    }
}

TEST_F(LoadRaw, RemembersTheLastValues)
{
    // A header of 16 bytes, 4 x 2 samples in 3 planes of 8 bytes (192), and 5 bytes over, 213 in
    // all. The surplus brings up the question about the unused tail, which m_answer accepts.
    const std::string path = File("rgb.raw", 16 + 4 * 2 * 3 * 8 + 5);
    CReadParam param;
    ASSERT_EQ(Run(path, &param, [](CDialog* d) {
                  AfxTestSetText(d, 1032, "4");
                  AfxTestSetText(d, 1033, "2");
                  AfxTestSetText(d, 1039, "16");
                  for (int id : {1038, 1027, 1031, 1034, 1041}) AfxTestClick(d, id);
                  AfxTestClick(d, IDOK);
              }),
              1);
    EXPECT_EQ(param.GetBitsPixel(), -64);
    EXPECT_EQ(param.GetPlanes(), 3);
    EXPECT_EQ(param.GetHeaderSize(), 16);
    EXPECT_EQ(param.GetByteOrder(), 1);
    EXPECT_EQ(param.GetSigned(), 1);

    // A new parameter object and a bare OK: the values below can come only from what the dialog
    // kept.
    CReadParam again;
    ASSERT_EQ(Run(path, &again, [](CDialog* d) { AfxTestClick(d, IDOK); }), 1);
    EXPECT_EQ(again.GetBitsPixel(), -64);
    EXPECT_EQ(again.GetWidth(), 4);
    EXPECT_EQ(again.GetHeaderSize(), 16);
    EXPECT_EQ(again.GetPlanes(), 3);
}

TEST_F(LoadRaw, MissingFileIsReportedAndCancels)
{
    CReadParam param;
    const std::string path = PathOf("none.raw");
    // Called without Run, since no step is needed: the box appears and the call gives 0. The text
    // differs from ErrorBox, with one line break before the path, and the parameters stay
    // untouched.
    EXPECT_EQ(CVelImageIO::GetLoadRawParam(path.c_str(), &param), 0);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"ファイルがみつかりません。\n" + path}));
    EXPECT_EQ(param.GetWidth(), 0);
}

// The gallery's picture of the dialog keeps its sample frame in a folder of its own: a gallery drawing it at the
// same time (its sample in the shared temporary folder, say) is neither overwritten nor has its file removed,
// and this one finds its own file.
TEST_F(LoadRaw, TheGallerysSampleIsItsOwnBesideAnotherGallery)
{
    const std::filesystem::path shared = std::filesystem::temp_directory_path() / "gallery-sample.raw";
    std::error_code ec;
    // A file already there belongs to someone else: it is neither overwritten here nor removed at
    // the end.
    const bool hadShared = std::filesystem::exists(shared, ec);
    if (!hadShared) std::ofstream(shared, std::ios::binary) << "another gallery's frame";
    const auto sharedSize = std::filesystem::file_size(shared, ec);
    int drawn = 0;
    for (const AfxGalleryEntry& entry : AfxGalleryEntries()) {
        if (std::string(entry.className) != "CDlgLoadRaw") continue;
        AfxTestWhenModal([&](CWnd* w) {
            ++drawn;
            static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
        });
        // Drops an outcome left from earlier, so that the check after open() sees this entry's
        // own.
        AfxTakeGalleryOutcome();
        entry.open();
        EXPECT_FALSE(AfxTakeGalleryOutcome().failed);
    }
    // Guards the loop: with no entry of that class name, it would check nothing and still pass.
    EXPECT_EQ(drawn, 1);
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    EXPECT_TRUE(std::filesystem::exists(shared, ec));
    EXPECT_EQ(std::filesystem::file_size(shared, ec), sharedSize);
    if (!hadShared) std::filesystem::remove(shared, ec);
}
