// A night at the telescope: a dithered series, the mount moved a little between its frames with the
// telescope pad's direction buttons, and its stack registered by image matching. The frames lie further
// apart than the matching's default range, so the first stack leaves them out and says so; with the range
// widened in the matching settings the second stack takes them all, and its stars are as sharp as one
// frame's.
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>

#include "DlgBatchComposit.h"
#include "DlgBatchDarkFlat.h"
#include "DlgBcpNewImage.h"
#include "DlgTelPad.h"
#include "ImageCommands.h"
#include "NightImages.h"
#include "NightScenario.h"
#include "VelimgDoc.h"

namespace night {

namespace {

// The default matching range: 10 pixels wide, 5 either way.
constexpr int kDefaultGapHalf = 5;
// How far the pad moves the mount between two frames, in pixels of the chip, and the widened range.
constexpr double kDitherStepPx = 8.0;
constexpr const char* kWideGap = "50";

// The stars of a saved frame, brightest first.
std::vector<Tessel2ImageStar> StarsOf(const QString& path)
{
    const Plane p = ReadPlane(path);
    if (p.pixels.empty()) return {};
    return Tessel2DetectStars(p.pixels, static_cast<int>(p.width), static_cast<int>(p.height), nullptr);
}

// How far the stars of other lie from those of base (pixels), by the shift most of the brightest agree on;
// false when fewer than three agree.
bool ShiftBetween(const std::vector<Tessel2ImageStar>& base, const std::vector<Tessel2ImageStar>& other, double* dx,
                  double* dy)
{
    const size_t n = std::min<size_t>(15, std::min(base.size(), other.size()));
    int bestVotes = 0;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const double sx = other[j].x - base[i].x, sy = other[j].y - base[i].y;
            int votes = 0;
            double sumX = 0, sumY = 0;
            for (size_t a = 0; a < n; ++a)
                for (size_t b = 0; b < n; ++b) {
                    const double ex = other[b].x - base[a].x - sx, ey = other[b].y - base[a].y - sy;
                    if (ex * ex + ey * ey < 1.5 * 1.5) {
                        ++votes;
                        sumX += other[b].x - base[a].x;
                        sumY += other[b].y - base[a].y;
                    }
                }
            if (votes > bestVotes) {
                bestVotes = votes;
                *dx = sumX / votes;
                *dy = sumY / votes;
            }
        }
    return bestVotes >= 3;
}

// The mount's reading in arcseconds moved since (ra, dec): hours and degrees.
double MovedArcsec(CCat* cat, double ra0, double dec0)
{
    double ra = 0, dec = 0;
    if (!cat->TelGetPos(&ra, &dec)) return 0.0;
    double dRa = ra - ra0;
    if (dRa > 12) dRa -= 24;
    if (dRa < -12) dRa += 24;
    const double east = dRa * 15.0 * std::cos(dec0 * M_PI / 180.0);
    return std::hypot(east, dec - dec0) * 3600.0;
}

CVelimgDoc* ActiveStack(CMainFrame* frame)
{
    CMDIChildWnd* child = frame->MDIGetActive();
    return child ? dynamic_cast<CVelimgDoc*>(child->GetActiveDocument()) : nullptr;
}

}  // namespace

// README step 10, dithering: six lights of 60 s from the exposure window with quiet auto-save; between two
// frames the telescope pad (the telescope bar's button) is held at its slowest speed until the mount has
// moved about eight pixels of the chip, north and east in turn.
void Night::DitheredSeries()
{
    CCat* cat = frame->m_pCat;
    ASSERT_FALSE(seriesFolder.isEmpty()) << "the series ran";
    ditherFolder = data + "/night/dither";
    // Where the mount reads it points at the goto's target, for the frames' cards.
    ASSERT_FALSE(targetName.isEmpty()) << "the goto's target";
    {
        double ra = 0, dec = 0;
        ASSERT_TRUE(cat->TelGetPos(&ra, &dec));
        targetRaDeg = ra * 15.0;
        targetDecDeg = dec;
    }
    SetAutoSave(true, ditherFolder, "dither");

    // The chip's scale from a frame of the series (its CDELT1 card, degrees a pixel).
    const QStringList series = QDir(seriesFolder).entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(series.isEmpty());
    const double scale = std::fabs(ReadSavedFrameCards((seriesFolder + "/" + series[0]).toStdString()).Number("CDELT1")) * 3600.0;
    ASSERT_TRUE(scale > 0.1 && scale < 20) << "arcseconds a pixel: " << scale;

    // The pad from the telescope bar's button, pressed in while the pad shows (it came up with the mount's
    // connection); pressed again it brings back a pad that was closed.
    if (!frame->m_wndTelescopeBar.IsVisible()) ASSERT_TRUE(Menu(CMainFrame::ID_VIEW_TELESCOPEBAR));
    Pump();
    QAction* padButton = frame->m_wndTelescopeBar.GetButtonAction(frame->m_wndTelescopeBar.CommandToIndex(CMainFrame::ID_TEL_PAD));
    ASSERT_NE(padButton, nullptr) << "the telescope bar has the pad's button";
    if (!padButton->isChecked()) ASSERT_TRUE(ToolButton(frame->m_wndTelescopeBar, CMainFrame::ID_TEL_PAD));
    Pump();
    EXPECT_TRUE(padButton->isChecked());
    CDlgTelPad* pad = frame->m_pTelPad;
    ASSERT_TRUE(pad && pad->GetSafeHwnd() && pad->IsWindowVisible()) << "the pad shows";
    ASSERT_TRUE(AfxTestSelect(pad, CDlgTelPad::IDC_SPEED, 0)) << "the slowest speed";

    CDlgExposure* d = ShowExposureWindow();
    ASSERT_TRUE(d);
    using Exp = CDlgExposure;
    ASSERT_TRUE(AfxTestSelect(d, Exp::IDC_EXP_CMB_TYPE, 0));
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "60");
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "1");

    const UINT moves[] = {CDlgTelPad::IDC_NORTH, CDlgTelPad::IDC_EAST, CDlgTelPad::IDC_SOUTH, CDlgTelPad::IDC_EAST,
                          CDlgTelPad::IDC_NORTH};
    ditherFrames.clear();
    boxes.clear();
    for (size_t i = 0; i <= std::size(moves); ++i) {
        if (i > 0) {
            // Held until the pad's position has moved a step, as the observer watches it.
            double ra0 = 0, dec0 = 0;
            ASSERT_TRUE(cat->TelGetPos(&ra0, &dec0));
            auto* button = dynamic_cast<QWidget*>(pad->GetDlgItem(moves[i - 1])->GetWidget());
            ASSERT_NE(button, nullptr);
            QTest::mousePress(button, Qt::LeftButton);
            const bool moved = WaitUntil([&] {
                Pump(1);
                return MovedArcsec(cat, ra0, dec0) >= kDitherStepPx * scale;
            }, 30000);
            QTest::mouseRelease(button, Qt::LeftButton);
            Pump();
            ASSERT_TRUE(moved) << "the pad never moved the mount a step";
            ASSERT_TRUE(WaitUntil([&] { return cat->TelIsBusy() == 0; }, 5000)) << "the mount stops on the release";
            if (i == 1) Snap(pad, "dither_pad", "微動ﾊﾟｯﾄﾞ: フレームの間に少し動かす");
        }
        const int before = static_cast<int>(QDir(ditherFolder).entryList(QDir::Files).size());
        FrameTaken taken;
        taken.startUtc = AfxGetUnixTime();
        {
            TestClockPump exposing(kExposurePumpMs);
            ASSERT_TRUE(AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE));
            ASSERT_TRUE(WaitUntil([&] {
                Pump(1);
                return QDir(ditherFolder).entryList(QDir::Files).size() > before && !cat->IsBusy();
            }, 60000)) << "dithered frame " << i + 1 << " was never saved";
        }
        taken.endUtc = AfxGetUnixTime();
        ASSERT_TRUE(ExposureWindowIdle(d)) << "the window never saw the frame's end";
        const QStringList files = QDir(ditherFolder).entryList(QDir::Files, QDir::Time | QDir::Reversed);
        taken.path = ditherFolder + "/" + files.back();
        ditherFrames.push_back(taken);
    }
    for (const CString& box : boxes) ADD_FAILURE() << "a box while dithering: " << box.GetString();
    Snap(d, "dither_done", "ディザリングした6枚");
    CloseWindow(d);
    AfxTestClick(pad, IDCANCEL);
    Pump();
    EXPECT_FALSE(pad->IsWindowVisible()) << "the pad is put away";

    // Each frame lies a step or more from the first on the chip, and all within the widened range.
    const QStringList saved = QDir(ditherFolder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(saved.size(), static_cast<int>(std::size(moves)) + 1);
    const std::vector<Tessel2ImageStar> base = StarsOf(ditherFrames[0].path);
    ASSERT_GE(base.size(), 5u) << "the first dithered frame shows stars";
    ditherOffsetsPx.assign(1, 0.0);
    for (size_t i = 1; i < ditherFrames.size(); ++i) {
        double dx = 0, dy = 0;
        ASSERT_TRUE(ShiftBetween(base, StarsOf(ditherFrames[i].path), &dx, &dy)) << "frame " << i + 1;
        ditherOffsetsPx.push_back(std::max(std::fabs(dx), std::fabs(dy)));
        RecordProperty("dither_offset_" + std::to_string(i + 1), std::to_string(dx) + "," + std::to_string(dy));
        EXPECT_GT(ditherOffsetsPx.back(), kDefaultGapHalf + 1.5)
            << "frame " << i + 1 << " lies beyond the default range: " << dx << "," << dy;
        EXPECT_LT(ditherOffsetsPx.back(), std::atoi(kWideGap) / 2 - 3) << "and within the widened one";
    }
}

// README step 12, the dithered frames stacked: registered by image matching within its default range the
// frames further off are left out and named with the advice to widen the range ("MaxGap"); with the range
// widened in the matching settings the stack takes every frame, and its stars are no wider than one
// frame's.
void Night::StackDithered()
{
    ASSERT_EQ(ditherFrames.size(), 6u) << "the dithered series";
    // First the dark and the flat, as for the series, into a folder of their own.
    std::vector<CString> raw;
    for (const FrameTaken& f : ditherFrames) raw.push_back(CString(f.path.toUtf8().constData()));
    const QString calibrated = data + "/night/dither-calibrated";
    CalibrateInto(raw, calibrated);
    answers.clear();
    std::vector<CString> paths;
    std::vector<QString> names;
    for (const FrameTaken& f : ditherFrames) {
        names.push_back(QFileInfo(f.path).fileName());
        paths.push_back(CString((calibrated + "/" + names.back()).toUtf8().constData()));
        ASSERT_TRUE(QFileInfo::exists(calibrated + "/" + names.back())) << "calibrated " << names.back().toStdString();
    }
    using BC = CDlgBatchComposit;
    CString report, secondReport, gapShown;
    bool stayedOpen = false;
    MenuDialog(ID_IMG_BATCH_COMPOSIT, [&](CWnd* d) {
        ChooseMatchedAverage(d, paths, "[ 6枚 ]");
        // A stack run by OK into a new image of this title; the last box it shows (its summary).
        const auto stackAs = [&](const char* title) {
            AfxTestWhenModal([&](CWnd* titleDlg) {
                AfxTestSetText(titleDlg, CDlgBcpNewImage::IDC_TITLE, title);
                AfxTestClick(titleDlg, IDOK);
            });
            boxes.clear();
            answers = {IDOK};  // the run's summary
            AfxTestClick(d, IDOK);
            return boxes.empty() ? CString() : boxes.back();
        };
        // The matching settings as they stand: the default range.
        AfxTestWhenModal([&](CWnd* settings) {
            gapShown = AfxTestText(settings, 1460);
            AfxTestClick(settings, IDCANCEL);
        });
        AfxTestClick(d, BC::IDC_MATCHING_SETUP);
        report = stackAs("dither stack (narrow)");
        stayedOpen = d->IsWindowVisible() != FALSE;
        Snap(d, "dither_left_out", "ｺﾝﾎﾟｼﾞｯﾄ: 範囲外の画像を外した");

        // The range widened as the report advises, and the stack made again.
        AfxTestWhenModal([&](CWnd* settings) {
            AfxTestSetText(settings, 1460, kWideGap);
            Snap(settings, "matching_range", "画像ﾏｯﾁﾝｸﾞの設定: 最大ずれを広げる");
            AfxTestClick(settings, IDOK);
        });
        AfxTestClick(d, BC::IDC_MATCHING_SETUP);
        secondReport = stackAs("dither stack");
        if (d->IsWindowVisible()) AfxTestClick(d, IDCANCEL);
    });
    answers.clear();
    EXPECT_EQ(gapShown, "10") << "the matching's default range";
    EXPECT_TRUE(stayedOpen) << "a stack that left frames out keeps the dialog open";

    // The first report names exactly the frames beyond the default range and advises widening it.
    SCOPED_TRACE("the report: " + std::string(report.GetString()));
    EXPECT_NE(report.Find("MaxGap"), -1);
    int leftOut = 0;
    for (size_t i = 0; i < ditherFrames.size(); ++i) {
        const CString name = names[i].toUtf8().constData();
        const bool beyond = ditherOffsetsPx[i] > kDefaultGapHalf;
        leftOut += beyond;
        EXPECT_EQ(report.Find(name) != -1, beyond) << name.GetString() << " lies " << ditherOffsetsPx[i] << " px off";
    }
    EXPECT_EQ(leftOut, 5);
    CString summary;
    summary.Format("%d枚の画像を処理しました。", static_cast<int>(ditherFrames.size()));
    EXPECT_EQ(secondReport, summary) << "the widened range leaves nothing out";

    // The second stack, saved as FITS: its stars as sharp as the first frame's and where that frame shows them.
    CVelimgDoc* stack = ActiveStack(frame);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetTitle(), CString("dither stack"));
    Pump(10);
    Snap(frame, "dither_stack", "ディザリングした6枚のｺﾝﾎﾟｼﾞｯﾄ");
    const QString stackPath = data + "/night/saved/dither-stack.fts";
    QDir().mkpath(data + "/night/saved");
    SaveActiveAs(stackPath, "");
    const Plane stacked = ReadPlane(stackPath), first = ReadPlane(calibrated + "/" + names[0]);
    ASSERT_FALSE(stacked.pixels.empty() || first.pixels.empty());
    // (The width is counted in whole pixels above half the height, a pixel more or less in a star two pixels
    // wide; the brightest stars' mean width is compared.)
    // Single stars only: the field has pairs a few pixels apart whose peaks change places between frames.
    const std::vector<QPoint> stars = PickStars(stacked, 6, [&](QPoint at) { return StandsAlone(stacked, at, 6); });
    ASSERT_GE(stars.size(), 3u);
    double one = 0, all = 0;
    std::string widths;
    for (QPoint star : stars) {
        const QPoint inFirst = PeakNear(first, star, 4);
        EXPECT_LE(std::max(std::abs(inFirst.x() - star.x()), std::abs(inFirst.y() - star.y())), 1)
            << "the stack's star at " << star.x() << "," << star.y() << " lies at " << inFirst.x() << "," << inFirst.y()
            << " in the first frame";
        one += Fwhm(first, inFirst) / static_cast<double>(stars.size());
        all += Fwhm(stacked, star) / static_cast<double>(stars.size());
        widths += std::to_string(Fwhm(first, inFirst)) + "/" + std::to_string(Fwhm(stacked, star)) + " ";
    }
    RecordProperty("dither_fwhm_frame_stack", widths);
    EXPECT_GT(one, 0.5);
    EXPECT_LE(all, one * 1.10) << "mean FWHM of the brightest stars: one frame " << one << ", stack " << all << " ("
                               << widths << ")";

    // Both stacks put away: the saved one, then the first, unsaved one without saving it.
    Menu(ID_FILE_CLOSE);
    Pump(10);
    answers = {IDNO};
    Menu(ID_FILE_CLOSE);
    Pump(10);
    answers.clear();
    EXPECT_EQ(app->GetDocumentCount(), 0) << "the workbench is put away";
}

}  // namespace night
