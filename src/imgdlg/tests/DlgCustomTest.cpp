/*
 * Works the 5 x 5 custom filter dialog through its weight, sum and scale fields and its normalise,
 * save, load and initialise buttons, then compares the image with the same kernel applied
 * directly. The stored settings are cleared before each test, so a dialog starts from a zero
 * kernel and a scale of 1. File dialogs do not appear: a responder answers them with the fixture's
 * path, which a test must set before it presses save or load.
 */
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "CommonDialogs.h"
#include "DlgCustom.h"
#include "ImgDlgFixture.h"
#include "ImgFilterMisc.h"
#include "TestControls.h"

using namespace imgdlg_test;

namespace {

// Weight n of the kernel sits in the edit with id 1700 + n, counted row by row, so the centre, n =
// 12, is 1712.
class CustomDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ClearSettings("DlgCustom");
        ASSERT_TRUE(dir.isValid());
        // Stands in for the file dialogs. An empty path answers as if the user had cancelled;
        // otherwise the same path serves both saving and loading.
        AfxSetCommonDialogResponder([this](const AfxCommonDialogCall& call) {
            calls.push_back(call);
            AfxCommonDialogAnswer answer;
            answer.ok = !path.IsEmpty();
            if (answer.ok) answer.paths = {path};
            return answer;
        });
    }
    void TearDown() override
    {
        // The responder holds a pointer to this fixture, so it must be gone before the fixture is.
        AfxSetCommonDialogResponder({});
        DialogFixture::TearDown();
    }
    // Takes 25 weights that are already divided by the scale, since nothing is divided here.
    CVelImage Expected(const double* weights)
    {
        CImgFilterMisc op;
        op.CopyImage(original);
        CRect whole(0, 0, original.GetWidth(), original.GetHeight());
        op.Custom(2, weights, &original, &whole, TRUE);
        CVelImage result;
        result.CopyImage(op);
        return result;
    }
    CString Text(CWnd& dlg, int id)
    {
        CString text;
        dlg.GetDlgItem(id)->GetWindowText(text);
        return text;
    }
    CString File(const char* name) { return CString(dir.filePath(name).toUtf8().constData()); }
    QTemporaryDir dir;
    CString path;
    std::vector<AfxCommonDialogCall> calls;
};

}  // namespace

TEST_F(CustomDialog, AFreshKernelIsZeroAndAllOnesNormalisedAverages)
{
    CDlgCustom dlg;
    Run(dlg, [&] {
        EXPECT_EQ(Text(dlg, 1712), "0");  // no stored kernel: every weight 0
        for (int id = 1700; id <= 1724; ++id) AfxTestSetText(&dlg, id, "1");
        EXPECT_EQ(Text(dlg, 1038), "25");
        AfxTestClick(&dlg, 1730);
        EXPECT_EQ(Text(dlg, 1729), "25");
        AfxTestClick(&dlg, IDOK);
    });
    // Normalising sets the scale to the sum, 25, so each weight of 1 acts as 1/25 and the filter
    // is a plain mean.
    std::array<double, 25> mean;
    mean.fill(1.0 / 25.0);
    EXPECT_TRUE(SameBits(image, Expected(mean.data())));
}

TEST_F(CustomDialog, ASumOfZeroLeavesTheWeightsUndividedAndAZeroScaleIsRefused)
{
    CDlgCustom dlg;
    Run(dlg, [&] {
        AfxTestSetText(&dlg, 1707, "-1");
        AfxTestSetText(&dlg, 1717, "1");
        AfxTestSetText(&dlg, 1729, "2");
        // The refused zero gives one message, and the field goes back to the 2 typed before it.
        AfxTestSetText(&dlg, 1729, "0");
        EXPECT_EQ(boxes.size(), 1u) << boxes[0].GetString();
        EXPECT_EQ(Text(dlg, 1729), "2");
        AfxTestClick(&dlg, 1730);  // normalise: scale = sum = 0
        EXPECT_EQ(Text(dlg, 1729), "0");
        AfxTestClick(&dlg, IDOK);
    });
    // Ids 1707 and 1717 are weights 7 and 17, straight above and below the centre. Their sum is 0,
    // and with a scale of 0 they are used as typed.
    std::array<double, 25> weights{};
    weights[7] = -1.0;
    weights[17] = 1.0;
    EXPECT_EQ(dlg.Weights(), weights);
    EXPECT_TRUE(SameBits(image, Expected(weights.data())));
}

TEST_F(CustomDialog, KernelFilesRoundTripColumnFirstAndForeignOnesAreRefused)
{
    path = File("filter.txt");
    const int counter = CDlgCustom::s_nFileCount;
    {
        CDlgCustom dlg;
        Run(dlg, [&] {
            AfxTestSetText(&dlg, 1704, "3.5");  // top row, last column
            AfxTestSetText(&dlg, 1729, "4");
            AfxTestClick(&dlg, 1726);
            AfxTestClick(&dlg, IDCANCEL);
        });
    }
    EXPECT_EQ(CDlgCustom::s_nFileCount, counter + 1);
    std::ifstream in(static_cast<const char*>(path));
    std::stringstream text;
    text << in.rdbuf();
    // The name holds the column first and the row second: weight 4 is column 4, row 0, hence
    // A004000.
    EXPECT_NE(text.str().find("A004000=3.500000"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("R=5"), std::string::npos);
    EXPECT_NE(text.str().find("Regularize=no"), std::string::npos);
    // The settings use the same names.
    double stored = 0;
    // The weight is in the settings although the dialog was left with Cancel.
    CRegistry::Read("DlgCustom", "A004000", 0.0, &stored);
    EXPECT_EQ(stored, 3.5);

    struct Case { const char* version; bool taken; };
    for (const Case& c : {Case{"4.0", true}, Case{"3.0", true}, Case{"4.5", false}}) {
        std::string t = text.str();
        // The 15 characters replaced are exactly the text FileVersion=4.0, so only the version
        // changes and the kernel in the file stays the same.
        t.replace(t.find("FileVersion=4.0"), 15, std::string("FileVersion=") + c.version);
        std::ofstream(static_cast<const char*>(path)) << t;
        // Without this the dialog would open with the kernel stored earlier, and a refused file
        // would look like a loaded one.
        ClearSettings("DlgCustom");
        boxes.clear();
        CDlgCustom dlg;
        Run(dlg, [&] {
            AfxTestClick(&dlg, 1725);
            AfxTestClick(&dlg, IDCANCEL);
        });
        EXPECT_EQ(boxes.size(), c.taken ? 0u : 1u) << c.version << (boxes.empty() ? "" : boxes[0].GetString());
        // After a refusal the kernel and the scale keep their fresh values, 0 and 1; nothing is
        // taken over in part.
        EXPECT_EQ(dlg.m_Kernel[4], c.taken ? 3.5 : 0.0) << c.version;
        EXPECT_EQ(dlg.m_dScale, c.taken ? 4.0 : 1.0) << c.version;
    }
}

TEST_F(CustomDialog, InitialiseGivesTheIdentityKernel)
{
    CDlgCustom dlg;
    Run(dlg, [&] {
        AfxTestClick(&dlg, 1731);
        EXPECT_EQ(Text(dlg, 1712), "1");
        EXPECT_EQ(Text(dlg, 1038), "1");
        AfxTestClick(&dlg, IDOK);
    });
    // A single 1 at the centre reproduces each pixel, so the result must match bit for bit, edges
    // included.
    EXPECT_TRUE(SameBits(image, original));
}
