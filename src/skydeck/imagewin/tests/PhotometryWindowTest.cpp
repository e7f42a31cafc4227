/*
 * Checks aperture photometry from a star's net count up to the result file and the windows. The
 * plain tests render small fields whose counts are known beforehand, so zero point, magnitude and
 * report text can be worked out by hand. The window tests write FITS files, open them and call the
 * manager as clicks would; answers feeds the message boxes and boxes collects their texts. Dialogs
 * run modally, so their input is scripted before DoModal.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "DlgPhotometry.h"
#include "DlgPhotometrySetting.h"
#include "DlgStandardMag.h"
#include "ImageWindowFixture.h"
#include "PhotometryFixture.h"
#include "PhotometryManager.h"
#include "PhotometryReport.h"

namespace {

// A list holding stars of the given net counts: each a lone star on a flat sky of 100 without noise.
void Fill(CPhotometryList& list, const std::vector<double>& fluxes, CVelImage& image)
{
    // Stars stand 40 pixels apart from x = 20: two of them lie at 20 and 60 in an image 90 wide.
    // The radii set below stay far under that spacing, so one star's light does not enter its
    // neighbour's measurement.
    std::vector<TestStar> stars;
    for (size_t i = 0; i < fluxes.size(); ++i) stars.push_back({20.0 + 40.0 * i, 20.0, fluxes[i], 1.0});
    image.Create(CVelImage(-32, 40 * static_cast<int>(fluxes.size()) + 10, 40, 1, 1.0, 0.0, 1, nullptr, nullptr));
    RenderField(image, 100.0, 0.0, stars, 1u);
    // Lists are refilled by later calls; without this the old stars would count along with the new
    // ones.
    list.RemoveAll();
    list.SetSettings(0, 5, 10, 2, 0, 3);
    for (const TestStar& s : stars) list.Measure(nullptr, 0, static_cast<int>(s.x), static_cast<int>(s.y), &image);
    list.Compute();
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps CR LF as written, which the line-end check depends on. A path that cannot
    // be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PhotometryReport, TargetMagnitudeFromTheStandardStars)
{
    CVelImage a, b, c;
    CPhotometryList target, reject, standard;
    // Both stars lead to one zero point: 10 + 2.5 log10(10000) = 20 and 11 + 2.5 log10(3981) = 20.
    Fill(standard, {10000, 3981}, a);
    standard.SetMagnitude(0, 10.0);
    // The index counts apertures, not stars. Each star takes two (two stars give 4 in the window
    // test), so 0 lies in the first pair and 3 in the second.
    standard.SetMagnitude(3, 11.0);
    Fill(target, {1000}, b);

    struct Case {
        const char* name;
        std::vector<double> rejects;
        double tt, ts;
        double magnitude;  // -99.99: none
    };
    // 1000 counts give 20 - 2.5 log10(1000) = 12.5. Twice the exposure halves the rate to 500, as
    // a reject star of 500 does to the counts, and both give 13.2526. Rejects of 600 + 500 leave
    // -100 and one of 1000 leaves 0, which have no logarithm. An exposure of 0 beside one of 30
    // gives the same 12.5 as equal exposures, so one missing exposure switches off the whole
    // correction.
    const Case cases[] = {
        {"equal exposures", {}, 60, 60, 12.5},
        {"exposures of 0 count as 1", {}, 0, 30, 12.5},
        {"twice the target exposure", {}, 120, 60, 13.2526},
        {"reject stars take their light", {500}, 60, 60, 13.2526},
        {"target fainter than the rejects", {600, 500}, 60, 60, -99.99},
        {"target exactly the rejects", {1000}, 60, 60, -99.99},
    };
    for (const Case& k : cases) {
        // The cases share this list, so one without rejects must clear what an earlier case left.
        if (k.rejects.empty())
            reject.RemoveAll();
        else
            Fill(reject, k.rejects, c);
        const CPhotometryMagnitude m = ComputeTargetMagnitude(target, reject, standard, k.tt, k.ts);
        // Exposures and rejects act on the target alone: the zero point stays at 20 throughout.
        EXPECT_EQ(m.standards, 2) << k.name;
        EXPECT_NEAR(m.zeroPoint, 20.0, 0.01) << k.name;
        if (k.magnitude == -99.99)
            EXPECT_EQ(m.magnitude, -99.99) << k.name;
        else
            EXPECT_NEAR(m.magnitude, k.magnitude, 0.01) << k.name;
    }
    // Without a standard magnitude there is no zero point and so no magnitude.
    standard.SetMagnitude(0, -99.99);
    standard.SetMagnitude(3, -99.99);
    reject.RemoveAll();
    EXPECT_EQ(ComputeTargetMagnitude(target, reject, standard, 1, 1).magnitude, -99.99);
    // A standard star that cannot be measured does not count (no logarithm of 0).
    CVelImage d;
    Fill(standard, {10000, 0}, d);
    standard.SetMagnitude(0, 10.0);
    standard.SetMagnitude(3, 11.0);
    const CPhotometryMagnitude m = ComputeTargetMagnitude(target, reject, standard, 1, 1);
    EXPECT_EQ(m.standards, 1);
    EXPECT_NEAR(m.zeroPoint, 20.0, 0.01);
}

class PhotometryFileTest : public ImageFileTest {
protected:
    PhotometryFileTest() : ImageFileTest("photometry-") {}
};

TEST_F(PhotometryFileTest, ResultFileForTargetRejectAndStandardStars)
{
    CVelImage targetImage, rejectImage, standardImage;
    CPhotometryList target, reject, standard;
    Fill(target, {1000}, targetImage);
    Fill(reject, {200, 300}, rejectImage);
    Fill(standard, {10000}, standardImage);
    standard.SetMagnitude(0, 10.0);
    targetImage.SetOrgFileName("/data/m42.fts");
    // The middle of the exposure is 01:00:00 plus half of 120 s, that is 01:01:00 or 3660 / 86400
    // = 0.04236 of a day, which the expected head appends to the day number.
    targetImage.GetFitsHeader().Add("DATE-OBS= '2026-12-15T01:00:00'");
    targetImage.GetFitsHeader().Add("EXPTIME =                120.0");
    standardImage.SetOrgFileName("/data/std.fts");

    CPhotometryReport report;
    // Set by hand, so the report is tested apart from the arithmetic. The reject stars get no
    // image of their own: their block names the target's file again.
    report.targetMagnitude = 12.345;
    report.target = &target;
    report.reject = &reject;
    report.standard = &standard;
    report.targetImage = &targetImage;
    report.standardImage = &standardImage;
    report.targetExposure = 120.0;
    report.standardExposure = 30.0;

    for (const char* name : {"result1.txt", "RESULT.CSV"}) {
        const std::string path = PathOf(name);
        // The text itself ends its lines in a bare LF, and writing turns each into CR LF. The
        // upper-case name shows that the CSV form does not depend on the case of the ending.
        ASSERT_TRUE(WritePhotometryFile(path.c_str(), PhotometryResultText(report, IsCsvName(name))));
        const std::string file = ReadFile(path);
        // Every line ends in CR LF.
        size_t lf = 0, crlf = 0;
        for (size_t i = 0; i < file.size(); ++i)
            if (file[i] == '\n') {
                ++lf;
                if (i > 0 && file[i - 1] == '\r') ++crlf;
            }
        EXPECT_EQ(lf, crlf) << name;
        const std::string expectedHead =
            "■結果\r\n天体の光度:12.345 等\r\n\r\n■天体\r\n"
            "ﾌｧｲﾙ名: /data/m42.fts, 露出中央: 2026/12/15.04236 UT, 露出時間: 120.00 秒\r\n";
        EXPECT_EQ(file.substr(0, expectedHead.size()), expectedHead) << name;
        for (const char* part : {"\r\n\r\n■除外する恒星\r\nﾌｧｲﾙ名: /data/m42.fts", "■標準星\r\nﾌｧｲﾙ名:/data/std.fts, 露出時間:30.00 秒\r\n"})
            EXPECT_NE(file.find(part), std::string::npos) << name << ": " << part;
        const bool csv = std::string(name).find("CSV") != std::string::npos;
        EXPECT_EQ(file.find("\"番号\",\"ObjX\"") != std::string::npos, csv) << name;
        // The standard block ends with the magnitude column.
        EXPECT_NE(file.find(csv ? ", 10.000\r\n" : " 10.000\r\n"), std::string::npos) << name;
    }
    // A missing magnitude is printed as dashes, so the marker value does not appear as a number.
    report.targetMagnitude = -99.99;
    EXPECT_NE(std::string(PhotometryResultText(report, FALSE).GetString()).find("天体の光度: --.--- 等\n"),
              std::string::npos);
    EXPECT_FALSE(IsCsvName("result.csv.txt"));
    EXPECT_TRUE(IsCsvName("a.Csv"));
}

class PhotometryWindowTest : public ImageWindowTest {
protected:
    CVelimgDoc* StarDocument(const std::string& name, const std::vector<TestStar>& stars)
    {
        // Each pixel is the sky of 100 plus every star's share of it, so the net counts come out
        // as the given fluxes.
        const std::string path = WriteFits(name, 80, 60, [&](int x, int y) {
            double v = 100.0;
            for (const TestStar& s : stars) v += PixelShare(x, y, s);
            return v;
        });
        // Null when the file does not open; the tests assert the result before using it.
        CVelimgDoc* doc = Open(path);
        if (doc) doc->GetImage()->CImage::SetLevel(0, 100.0, 300.0);
        return doc;
    }
    CListBox* List(CPhotometryManager& m, UINT id)
    {
        return static_cast<CListBox*>(m.GetWindow().GetDlgItem(id));
    }
};

TEST_F(PhotometryWindowTest, ClicksFillTheListsAndTheWindowAsksBeforeSwitchingImages)
{
    CVelimgDoc* first = StarDocument("first.fts", {{20, 20, 4000.5, 1.0}, {50, 30, 2000.5, 1.0}});
    CVelimgDoc* second = StarDocument("second.fts", {{40, 30, 3000, 1.0}});
    ASSERT_TRUE(first && second);
    CPhotometryManager manager;
    manager.Create(main);
    manager.Show(first);
    Deliver();
    // Set after Create, which loads the stored settings and would replace these.
    for (CPhotometryList* l : {&manager.GetTarget(), &manager.GetReject(), &manager.GetStandard()})
        l->SetSettings(0, 5, 10, 2, 0, 3);
    ASSERT_TRUE(manager.GetWindow().IsWindowVisible());
    // m_nKind decides which of the three lists the next Measure fills.
    manager.GetWindow().m_nKind = CDlgPhotometry::KindStandard;
    EXPECT_EQ(manager.Measure(first, ViewOf(first), 0, 20, 20, first->GetImage()), CPhotometryList::Measured);
    EXPECT_EQ(manager.Measure(first, ViewOf(first), 0, 50, 30, first->GetImage()), CPhotometryList::Measured);
    ASSERT_EQ(List(manager, 11115)->GetCount(), 2);
    CString text;
    List(manager, 11115)->GetText(0, text);
    EXPECT_EQ(text, CString(" (  20.0,   20.0)      4000   --.---"));
    // A click on another image with results kept: No keeps everything.
    answers = {IDNO};
    EXPECT_EQ(manager.Measure(second, ViewOf(second), 0, 40, 30, second->GetImage()), CPhotometryList::Refused);
    EXPECT_EQ(manager.GetStandard().GetApertureCount(), 4);
    // One question so far: the two earlier clicks on the same image asked nothing.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], CString("標準星のデータを消去して、別ウィンドウを測定しますか?"));
    // Yes empties the list and measures on the new image.
    answers = {IDYES};
    EXPECT_EQ(manager.Measure(second, ViewOf(second), 0, 40, 30, second->GetImage()), CPhotometryList::Measured);
    // 2 and not 6: the two old stars were dropped before the new one was entered.
    EXPECT_EQ(manager.GetStandard().GetApertureCount(), 2);
    EXPECT_EQ(manager.GetWindow().m_pStandardDoc, second);

    // A click on flat sky finds no star and says so; the target measured replaces the previous one.
    manager.GetWindow().m_nKind = CDlgPhotometry::KindTarget;
    // The fifth value turns the centroid search on. The click at (70, 50) is 28 pixels from the
    // nearest star, far outside the search radius of 3.
    manager.GetTarget().SetSettings(0, 5, 10, 2, 1, 3);
    boxes.clear();
    answers.clear();
    EXPECT_EQ(manager.Measure(first, ViewOf(first), 0, 70, 50, first->GetImage()), CPhotometryList::NoCentre);
    EXPECT_EQ(boxes.size(), 1u);
    manager.Measure(first, ViewOf(first), 0, 20, 20, first->GetImage());
    manager.Measure(first, ViewOf(first), 0, 50, 30, first->GetImage());
    EXPECT_EQ(manager.GetTarget().GetApertureCount(), 2);
    CString target;
    manager.GetWindow().GetDlgItemText(11119, target);
    EXPECT_EQ(target, CString(" (  50.0,   30.0)      2000"));

    // Closing the standard image: the window asks, No keeps it open, Yes lets it go and clears its list.
    answers = {IDNO};
    EXPECT_EQ(manager.CanCloseDocument(second), 0);
    answers = {IDYES};
    // A close runs in this order: ask, close the document, then tell the manager. The target was
    // measured on the first image, so it survives.
    EXPECT_EQ(manager.CanCloseDocument(second), 1);
    second->OnCloseDocument();
    manager.DocumentClosed(second);
    EXPECT_EQ(manager.GetStandard().GetApertureCount(), 0);
    EXPECT_EQ(manager.GetTarget().GetApertureCount(), 2);
}

TEST_F(PhotometryWindowTest, FileThatCannotBeWrittenIsReportedWithItsPath)
{
    CVelimgDoc* doc = StarDocument("stars.fts", {{20, 20, 4000, 1.0}});
    ASSERT_TRUE(doc);
    CPhotometryManager manager;
    manager.Create(main);
    manager.Show(doc);
    manager.GetWindow().m_nKind = CDlgPhotometry::KindTarget;
    manager.GetTarget().SetSettings(0, 5, 10, 2, 0, 3);
    manager.Measure(doc, ViewOf(doc), 0, 20, 20, doc->GetImage());
    // The folder does not exist, so the file cannot be created; the same window must still write
    // to a good path afterwards.
    const std::string bad = PathOf("missing-folder/result.txt");
    EXPECT_FALSE(manager.GetWindow().WriteResultFile(bad.c_str()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(std::string(boxes[0].GetString()).find(bad), std::string::npos) << boxes[0].GetString();
    const std::string good = PathOf("result.txt");
    EXPECT_TRUE(manager.GetWindow().WriteResultFile(good.c_str()));
    EXPECT_NE(ReadFile(good).find("■天体\r\nﾌｧｲﾙ名:"), std::string::npos);
}

TEST_F(PhotometryWindowTest, SettingsPersistPerList)
{
    {
        // The scope ends this manager before the next is created, so the values read later come
        // from the store.
        CPhotometryManager manager;
        manager.Create(main);
        EXPECT_EQ(manager.GetTarget().Method, 1);
        EXPECT_EQ(manager.GetStandard().StarR, 5);
        // Six different values, so two settings swapped on the way to or from the store would
        // show.
        manager.GetReject().SetSettings(0, 7, 12, 3, 1, 4);
        manager.SaveSettings();
    }
    CPhotometryManager again;
    again.Create(main);
    int method, starR, skyIR, skyDR, searchG, searchRad;
    again.GetReject().GetSettings(&method, &starR, &skyIR, &skyDR, &searchG, &searchRad);
    EXPECT_EQ(std::vector<int>({method, starR, skyIR, skyDR, searchG, searchRad}), std::vector<int>({0, 7, 12, 3, 1, 4}));
    EXPECT_EQ(again.GetTarget().StarR, 5);
}

TEST(PhotometryDialogs, SpinsStopAtTheirLimitsAndAnEmptyMagnitudeKeepsNone)
{
    CDlgPhotometrySetting setting;
    setting.Method = 0;
    setting.StarR = 5;
    setting.SkyIR = 10;
    setting.SkyDR = 2;
    setting.SearchG_Rad = 3;
    // These start opposite to the expected values, so the checks fail if the callback does not
    // run.
    BOOL searchEnabled = TRUE, radiusEnabled = FALSE;
    AfxTestWhenModal([&](CWnd* wnd) {
        // Five steps up from 5 would reach 10; the spin holds at 9.
        for (int i = 0; i < 5; ++i) AfxTestSpin(wnd, 11310, 1);  // up
        radiusEnabled = wnd->GetDlgItem(11304)->IsWindowEnabled();
        searchEnabled = wnd->GetDlgItem(11301)->IsWindowEnabled();
        AfxTestClick(wnd, IDOK);
    });
    ASSERT_EQ(setting.DoModal(), IDOK);
    EXPECT_EQ(setting.StarR, 9);
    EXPECT_TRUE(radiusEnabled);
    EXPECT_FALSE(searchEnabled);  // semi-automatic without the centroid search

    // An untouched dialog holds -99.99, shows it as an empty field and reads the empty field back
    // as -99.99.
    CDlgStandardMag none;
    CString shown = "x";
    AfxTestWhenModal([&](CWnd* wnd) {
        wnd->GetDlgItemText(11601, shown);
        AfxTestClick(wnd, IDOK);
    });
    ASSERT_EQ(none.DoModal(), IDOK);
    EXPECT_EQ(shown, CString(""));
    EXPECT_EQ(none.m_dMagnitude, -99.99);
    CDlgStandardMag typed;
    AfxTestWhenModal([&](CWnd* wnd) {
        AfxTestSetText(wnd, 11601, "-1.25");
        AfxTestClick(wnd, IDOK);
    });
    ASSERT_EQ(typed.DoModal(), IDOK);
    // -1.25 is exact in binary, so an exact comparison holds.
    EXPECT_EQ(typed.m_dMagnitude, -1.25);
}

}  // namespace
