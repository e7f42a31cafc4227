/*
 * Checks the tone curve dialog: its presets, curves per plane, curve files, preview and the
 * bending of a segment. The dialog tests work the controls inside Run and compare image with
 * Expected, which applies the same curves directly. The fixture answers each common dialog with
 * path, or with Cancel when path is empty, and records the calls, so a test sets path before it
 * clicks save (1575) or load (1574). Curves are copied while the dialog is open, because it frees
 * them on closing. The ToneCurveBend tests need no window and call the static BendSegment on plain
 * arrays.
 */
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CommonDialogs.h"
#include "DlgToneCurve.h"
#include "ImgDlgFixture.h"
#include "ImgToneCurve.h"
#include "Keys.h"
#include "PrivateProfile.h"
#include "SliderCtl.h"
#include "TestControls.h"
#include "ToneCurveWidget.h"

using namespace imgdlg_test;

namespace {

// A dialog curve is one float array: N samples first, then the number of points at [N], then P
// slots for the points' positions from [N + 1] and P slots for their values from [N + P + 1]. The
// index sums in the file tests follow this layout.
constexpr int N = ToneCurveWidget::kSamples, P = ToneCurveWidget::kPoints;

std::vector<float> PresetCurve(int preset)
{
    std::vector<float> c(N);
    // Dividing by N - 1.0 puts the first sample at exactly 0 and the last at exactly 1.
    for (int i = 0; i < N; ++i) c[i] = static_cast<float>(CDlgToneCurve::PresetValue(preset, i / (N - 1.0)));
    return c;
}

// The picture the operation makes of the original with these curves (master, red, green, blue).
CVelImage Expected(const CVelImage& original, const std::vector<std::vector<float>>& curves)
{
    // Starts as four null pointers, so planes for which no curve was passed stay null. The list
    // may hold four curves at most.
    const float* pointers[4] = {};
    for (size_t k = 0; k < curves.size(); ++k) pointers[k] = curves[k].data();
    CImgToneCurve op;
    op.CopyImage(original);
    CRect whole(0, 0, original.GetWidth(), original.GetHeight());
    // Do returns 1 on success; the rectangle covers the whole picture, as for a dialog run without
    // a selection.
    EXPECT_EQ(op.Do(pointers, N, &original, &whole, TRUE), 1);
    CVelImage result;
    result.CopyImage(op);
    return result;
}

std::string ReadAll(const CString& path)
{
    // A file that cannot be opened reads as empty text, which fails the callers' checks for the
    // sections they expect.
    std::ifstream in(static_cast<const char*>(path));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ToneCurveDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The lambda captures this and looks at path when it is called, so a test can change the
        // answer at any time before the click.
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
        // The responder points to this fixture object, which gtest destroys after the test, so it
        // must not stay installed.
        AfxSetCommonDialogResponder({});
        DialogFixture::TearDown();
    }
    CString File(const char* name) { return CString(dir.filePath(name).toUtf8().constData()); }
    void WriteFile(const CString& file, const std::string& text)
    {
        // The stream is a temporary that ends with the statement, so the file is flushed and
        // closed before the dialog opens it.
        std::ofstream(static_cast<const char*>(file)) << text;
    }
    QTemporaryDir dir;
    CString path;  // the file the next common dialog answers with; empty: Cancel
    std::vector<AfxCommonDialogCall> calls;
};

}  // namespace

TEST_F(ToneCurveDialog, OkAppliesThePresetCurveAsTheOperationDoes)
{
    CDlgToneCurve dlg;
    EXPECT_EQ(Run(dlg, [&] {
                  EXPECT_TRUE(AfxTestSelect(&dlg, 1110, 1));  // square root
                  AfxTestClick(&dlg, IDOK);
              }),
              IDOK);
    EXPECT_FALSE(dlg.m_bError);
    EXPECT_TRUE(SameBits(image, Expected(original, {PresetCurve(1)})));
}

TEST_F(ToneCurveDialog, ColourPlanesKeepTheirOwnPresetsAndCancelLeavesTheImage)
{
    UseImage(FixtureImage(3));
    CDlgToneCurve dlg;
    EXPECT_EQ(Run(dlg, [&] {
                  EXPECT_TRUE(AfxTestClick(&dlg, 1158));  // red
                  EXPECT_TRUE(AfxTestSelect(&dlg, 1110, 4));
                  EXPECT_TRUE(AfxTestClick(&dlg, 1157));
                  // The master curve still shows preset 0, and going back to red shows 4 again, so
                  // the list follows the plane and each plane keeps its choice.
                  EXPECT_EQ(static_cast<CComboBox*>(dlg.GetDlgItem(1110))->GetCurSel(), 0);
                  EXPECT_TRUE(AfxTestClick(&dlg, 1158));
                  EXPECT_EQ(static_cast<CComboBox*>(dlg.GetDlgItem(1110))->GetCurSel(), 4);
                  // Waits until a preview pass has reached the bottom of the view. Cancel then
                  // meets a finished preview, and m_bPreviewed can be asserted below.
                  PumpUntil([&] { return view->passes > 0 && view->nextRow >= view->image.bottom; });
                  AfxTestClick(&dlg, IDCANCEL);
              }),
              IDCANCEL);
    // The document puts the picture back from the undo image after a preview.
    ASSERT_TRUE(dlg.m_bPreviewed);
    image.CopyImage(undo);
    EXPECT_TRUE(SameBits(image, original));

    CDlgToneCurve ok;
    UseImage(FixtureImage(3));
    Run(ok, [&] {
        EXPECT_TRUE(AfxTestClick(&ok, 1159));  // green: less contrast
        EXPECT_TRUE(AfxTestSelect(&ok, 1110, 4));
        AfxTestClick(&ok, IDOK);
    });
    // The list runs master, red, green, blue. Preset 0 stands for the three curves left alone, and
    // preset 4 for the green one.
    EXPECT_TRUE(SameBits(image, Expected(original, {PresetCurve(0), PresetCurve(0), PresetCurve(4), PresetCurve(0)})));
}

TEST_F(ToneCurveDialog, AOnePlaneImageHasOneCurveAndItsFileOneSection)
{
    CDlgToneCurve dlg;
    path = File("grey.txt");
    // The counter is static and carries on from dialog to dialog, so the suggested name is checked
    // against its value before this save.
    const int counter = CDlgToneCurve::s_nFileCount;
    Run(dlg, [&] {
        EXPECT_FALSE(dlg.GetDlgItem(1158)->IsWindowEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(1211)->IsWindowEnabled());
        AfxTestSelect(&dlg, 1110, 2);
        AfxTestClick(&dlg, 1575);
        AfxTestClick(&dlg, IDCANCEL);
    });
    ASSERT_EQ(calls.size(), 1u);
    CString suggested;
    suggested.Format("curve%d.txt", counter);
    EXPECT_EQ(calls[0].fileName, suggested);
    EXPECT_EQ(CDlgToneCurve::s_nFileCount, counter + 1);
    const std::string text = ReadAll(path);
    EXPECT_NE(text.find("FileId=ToneCurve"), std::string::npos) << text;
    EXPECT_NE(text.find("[RGB]"), std::string::npos);
    // The closing bracket keeps this search from matching inside [RGB].
    EXPECT_EQ(text.find("[R]"), std::string::npos);
    // The preset shows through the control as 9 points sampled from its curve.
    EXPECT_NE(text.find("Num=9"), std::string::npos) << text;
    EXPECT_EQ(dlg.m_Curve[1].size(), 0u);
}

TEST_F(ToneCurveDialog, CurveFilesRoundTripAndForeignOrDamagedOnesAreRefused)
{
    const CString file = File("curve.txt");
    struct Case {
        std::string general;
        std::string num;
        bool taken;
        size_t boxes;
    };
    // A valid start of the file, to which most cases add a version and then differ in a single
    // item.
    const std::string ours = "[General]\nFileOwner=Vimora\nFileId=ToneCurve\n";
    // Versions 3.0 and 4.0 are taken and 4.5 is not. Owner and kind must match exactly, so
    // tonecurve in small letters is refused. Point counts of 1000 and -2 are refused as well, each
    // refusal with one box.
    const Case cases[] = {
        {ours + "FileVersion=4.0\n", "3", true, 0},
        {ours + "FileVersion=3.0\n", "3", true, 0},
        {ours + "FileVersion=4.5\n", "3", false, 1},
        {"[General]\nFileOwner=Other\nFileId=ToneCurve\nFileVersion=4.0\n", "3", false, 1},
        {"[General]\nFileOwner=Vimora\nFileId=tonecurve\nFileVersion=4.0\n", "3", false, 1},
        {ours + "FileVersion=4.0\n", "1000", false, 1},  // more points than the slots
        {ours + "FileVersion=4.0\n", "-2", false, 1},
    };
    for (const Case& c : cases) {
        // The points are written unevenly on purpose, with a blank before a number and a blank
        // item between commas. The [R] section announces two points and gives none, and the
        // one-plane picture still loads.
        WriteFile(file, c.general + "[RGB]\nNum=" + c.num + "\nPos0=0.000000,0.100000\nPos1= 0.5,0.8\nPos2=1.0, ,0.9\n"
                                                      "[R]\nNum=2\n");
        path = file;
        boxes.clear();
        CDlgToneCurve dlg;
        UseImage(FixtureImage(1));
        std::vector<float> before, after;  // the dialog frees its curves when it closes
        Run(dlg, [&] {
            before = dlg.m_Curve[0];
            AfxTestClick(&dlg, 1574);
            after = dlg.m_Curve[0];
            AfxTestClick(&dlg, IDCANCEL);
        });
        ASSERT_EQ(after.size(), static_cast<size_t>(ToneCurveWidget::kLength));
        EXPECT_EQ(boxes.size(), c.boxes) << c.general << c.num;
        if (c.taken) {
            // The number of points is stored as a float right behind the samples. Next come
            // position 1 and values 1 and 2; the 0.9 was found past the blank item.
            EXPECT_EQ(after[N], 3.0f);
            EXPECT_NEAR(after[N + 1 + 1], 0.5f, 1e-6f);
            EXPECT_NEAR(after[N + P + 1 + 1], 0.8f, 1e-6f);
            EXPECT_NEAR(after[N + P + 1 + 2], 0.9f, 1e-6f);
            EXPECT_NEAR(after[0], 0.1f, 1e-6f);  // the control's samples through the points
            // The slot after the last of the three points is zero.
            EXPECT_EQ(after[N + 1 + 3], 0.0f);
        } else {
            // The whole array is compared, so a refused file may change neither samples nor count
            // nor points.
            EXPECT_EQ(after, before) << c.general << c.num;
        }
    }
}

TEST_F(ToneCurveDialog, SavedCurvesLoadBackIntoEveryPlane)
{
    UseImage(FixtureImage(3));
    path = File("colour.txt");
    std::array<std::vector<float>, 4> saved;
    {
        // The block destroys the first dialog before the second is made, so the curves can only
        // come back through the file.
        CDlgToneCurve dlg;
        Run(dlg, [&] {
            AfxTestClick(&dlg, 1160);
            // One plane gets a preset and the others keep their start curves; all four must be in
            // the file.
            AfxTestSelect(&dlg, 1110, 3);
            AfxTestClick(&dlg, 1575);
            for (int p = 0; p < 4; ++p) saved[p] = dlg.m_Curve[p];
            AfxTestClick(&dlg, IDCANCEL);
        });
    }
    const std::string text = ReadAll(path);
    for (const char* section : {"[RGB]", "[R]", "[G]", "[B]"}) EXPECT_NE(text.find(section), std::string::npos);
    CDlgToneCurve dlg;
    UseImage(FixtureImage(3));
    std::array<std::vector<float>, 4> loaded;
    Run(dlg, [&] {
        AfxTestClick(&dlg, 1574);
        loaded = dlg.m_Curve;
        AfxTestClick(&dlg, IDCANCEL);
    });
    for (int p = 0; p < 4; ++p) {
        // The sizes are asserted first because the indices below rely on them.
        ASSERT_EQ(loaded[p].size(), saved[p].size()) << p;
        ASSERT_EQ(loaded[p][N], saved[p][N]) << p;
        // Covers the position and value slots in one run, unused ones included. They went through
        // decimal text, hence the tolerance.
        for (int k = 0; k < 2 * P; ++k) EXPECT_NEAR(loaded[p][N + 1 + k], saved[p][N + 1 + k], 1e-6f) << p;
    }
}

TEST(ToneCurveBend, BendsWithinTheSegmentAndNeverReadsPastTheCurve)
{
    // Straight-through exponents leave every sample; a short segment is left alone.
    std::vector<float> line(N);
    for (int i = 0; i < N; ++i) line[i] = i / (N - 1.0f);
    std::vector<float> c = line;
    // Direction 7 lies outside the 0 to 3 used below: the call returns FALSE and the curve stays
    // as it is.
    EXPECT_FALSE(CDlgToneCurve::BendSegment(c.data(), N, 10, 200, 7));
    EXPECT_EQ(c, line);
    // From 10 to 12 the one inner sample is 11, which is also the sample before the end and so
    // keeps its value. The call still returns TRUE.
    EXPECT_TRUE(CDlgToneCurve::BendSegment(c.data(), N, 10, 12, 0));
    EXPECT_EQ(c, line);

    // Up raises the inner samples a little, down lowers them; the ends and the sample before the end stay.
    for (int direction : {0, 1, 2, 3}) {
        c = line;
        CDlgToneCurve::BendSegment(c.data(), N, 20, 120, direction);
        EXPECT_EQ(c[20], line[20]);
        EXPECT_EQ(c[119], line[119]);
        EXPECT_EQ(c[19], line[19]);
        // Samples 21 to 118 are the ones that may move. They must stay between the values at the
        // two ends of the segment, whatever the direction.
        for (int i = 21; i < 119; ++i) {
            ASSERT_GE(c[i], line[20]) << direction << " " << i;
            ASSERT_LE(c[i], line[120]) << direction << " " << i;
        }
        const double moved = c[70] - line[70];
        EXPECT_NE(moved, 0.0) << direction;
    }

    // A segment that reaches the last sample: the curve is exactly N floats long (a read past it is caught
    // by the address sanitizer), and a flat start makes no logarithm of zero.
    std::vector<float> flat(N, 0.25f);
    // Samples up to 200 share one value, so the segment from 150 begins with samples that have no
    // height above its start.
    for (int i = 200; i < N; ++i) flat[i] = 0.25f + (i - 200) * 0.01f;
    CDlgToneCurve::BendSegment(flat.data(), N, 150, N - 1, 3);
    for (int i = 0; i < N; ++i) ASSERT_TRUE(std::isfinite(flat[i]) && flat[i] >= 0.25f) << i;
}

// A segment at either end of the curve, or given past its ends, bends only the curve's own samples: the
// curve sits between guard floats that must stay as they are, an end beyond the last sample bends as the
// last sample does, and a rising curve stays rising between its segment's ends.
TEST(ToneCurveBend, SegmentsAtOrPastTheEndsStayOnTheCurve)
{
    // Static, so that the lambda without captures can use both constants even where a reference to
    // one is taken, as for the vector's fill value.
    static constexpr int kGuard = 8;
    static constexpr float kGuardValue = 1.0e6f;
    // Bends a fresh curve that lies between two runs of guard floats and returns the curve alone.
    // The curve rises with the square of the index from 0.1 to 0.9, far from the guard value, so a
    // stray write stands out.
    auto bent = [](int start, int end, int direction) {
        std::vector<float> buffer(N + 2 * kGuard, kGuardValue);
        float* c = buffer.data() + kGuard;
        const float last = static_cast<float>((N - 1) * (N - 1));
        for (int i = 0; i < N; ++i) c[i] = 0.1f + 0.8f * static_cast<float>(i * i) / last;
        EXPECT_TRUE(CDlgToneCurve::BendSegment(c, N, start, end, direction));
        for (int g = 0; g < kGuard; ++g) {
            EXPECT_EQ(buffer[g], kGuardValue) << "before the curve, " << start << ".." << end;
            EXPECT_EQ(buffer[kGuard + N + g], kGuardValue) << "after the curve, " << start << ".." << end;
        }
        return std::vector<float>(c, c + N);
    };
    for (int direction : {0, 1, 2, 3}) {
        SCOPED_TRACE(direction);
        const std::vector<float> last = bent(N - 60, N - 1, direction);
        // An end of N or N + 5 must give exactly the same curve as N - 1.
        EXPECT_EQ(bent(N - 60, N, direction), last);
        EXPECT_EQ(bent(N - 60, N + 5, direction), last);
        // A segment from 0 to 0 has no inner samples, so this call yields the curve unbent, as the
        // reference for the checks below.
        const std::vector<float> untouched = bent(0, 0, direction);
        EXPECT_EQ(last[N - 2], untouched[N - 2]) << "the sample before the end keeps its value";
        EXPECT_EQ(last[N - 1], untouched[N - 1]);
        EXPECT_NE(last[N - 30], untouched[N - 30]);
        // The bent samples (the segment's inner ones but the last) rise and stay between its ends.
        for (int i = N - 60; i < N - 1; ++i) {
            ASSERT_TRUE(std::isfinite(last[i])) << i;
            ASSERT_GE(last[i], untouched[N - 60]) << i;
            ASSERT_LE(last[i], untouched[N - 1]) << i;
            // The order is checked up to the pair N - 4 and N - 3. Sample N - 2 keeps its old
            // value, so a raised neighbour may lie above it.
            if (i + 1 < N - 2) {
                ASSERT_LE(last[i], last[i + 1]) << i;
            }
        }
        const std::vector<float> first = bent(0, 40, direction);
        // A start before the curve counts as 0.
        EXPECT_EQ(bent(-5, 40, direction), first);
        // Stops at the pair 37 and 38, since sample 39 comes right before the end at 40 and is not
        // bent.
        for (int i = 0; i + 1 < 39; ++i) ASSERT_LE(first[i], first[i + 1]) << i;
    }
}

TEST_F(ToneCurveDialog, TheDirectionButtonBendsTheSelectedSegmentAndPreviews)
{
    CDlgToneCurve dlg;
    Run(dlg, [&] {
        const std::vector<float> before = dlg.m_Curve[0];
        dlg.SendMessage(CUSTOM_DIRECTION_BUTTON, 0, 1156);
        // The curve is changed by the time SendMessage returns; the preview follows later and has
        // to be pumped for.
        EXPECT_NE(dlg.m_Curve[0], before);
        PumpUntil([&] { return view->passes > 0 && view->nextRow >= view->image.bottom; });
        // One press causes a single preview pass.
        EXPECT_EQ(view->passes, 1);
        AfxTestClick(&dlg, IDOK);
    });
    EXPECT_FALSE(dlg.m_bError);
}
