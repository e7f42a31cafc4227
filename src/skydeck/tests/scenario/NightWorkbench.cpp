// README step 12. The workbench after the series: the saved frames calibrated with a dark and a flat in the batch dialog,
// stacked with star registration, three stars measured by aperture photometry, a header card added, and the
// stack saved as FITS and TIFF.
#include "NightImages.h"
#include "NightScenario.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <tiffio.h>

#include "DlgBatchComposit.h"
#include "DlgBatchDarkFlat.h"
#include "DlgBcpNewImage.h"
#include "DlgEditHeader.h"
#include "DlgImageInfo.h"
#include "DlgPhotometry.h"
#include "ImageCommands.h"
#include "PhotometryManager.h"
#include "VelimgDoc.h"
#include "VelimgView.h"
#include "ViewGeometry.h"

namespace night {

namespace {

CVelimgDoc* ActiveImage(CMainFrame* frame)
{
    CMDIChildWnd* child = frame->MDIGetActive();
    return child ? dynamic_cast<CVelimgDoc*>(child->GetActiveDocument()) : nullptr;
}

}  // namespace

// Saves the active image under path from the file menu: the save dialog filled in, then the format's options
// taken as offered (snapped under snapName when one is given).
void Night::SaveActiveAs(const QString& path, const QString& snapName)
{
    FillFileDialog({path}, [this, snapName] {
        WhenNewModal([](QWidget* w) { return CWnd::FromWidget(w) != nullptr; },
                     [this, snapName](QWidget* w) {
                         CWnd* options = CWnd::FromWidget(w);
                         if (!snapName.isEmpty()) Snap(options, snapName, "保存の設定");
                         AfxTestClick(options, IDOK);
                     },
                     1500, false);
    });
    Menu(ID_FILE_SAVE_AS);
    Pump();
    EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString();
}

// The files chosen through a list dialog's add-files button (the file dialog filled in with them).
static std::vector<QString> Paths(const std::vector<CString>& files)
{
    std::vector<QString> out;
    for (const CString& f : files) out.push_back(QString::fromUtf8(f.GetString()));
    return out;
}

void Night::ChooseMatchedAverage(CWnd* d, const std::vector<CString>& files, const char* count)
{
    using BC = CDlgBatchComposit;
    FillFileDialog(Paths(files));
    EXPECT_TRUE(AfxTestClick(d, BC::IDC_ADD_FILE));
    EXPECT_EQ(AfxTestText(d, BC::IDC_COUNT), count);
    AfxTestCheck(d, BC::IDC_POSFIX, 1);
    AfxTestClick(d, BC::IDC_FIX_MATCHING);
    AfxTestSelect(d, BC::IDC_METHOD, 1);  // average
    AfxTestClick(d, BC::IDC_RESULT_NEW);
}

void Night::CalibrateInto(const std::vector<CString>& raw, const QString& folder, const std::function<void(CWnd*)>& beforeRun)
{
    using DF = CDlgBatchDarkFlat;
    MenuDialog(ID_IMG_BATCH_DARK_FLAT2, [&](CWnd* d) {
        FillFileDialog(Paths(raw));
        EXPECT_TRUE(AfxTestClick(d, DF::IDC_ADD_FILE));
        AfxTestCheck(d, DF::IDC_DARK_CHECK, 1);
        AfxTestCheck(d, DF::IDC_FLAT_CHECK, 1);
        AfxTestCheck(d, DF::IDC_FLAT_DARK_CHECK, 0);
        FillFileDialog({darkPath});
        EXPECT_TRUE(AfxTestClick(d, DF::IDC_DARK_BROWSE));
        FillFileDialog({flatPath});
        EXPECT_TRUE(AfxTestClick(d, DF::IDC_FLAT_BROWSE));
        EXPECT_TRUE(AfxTestClick(d, DF::IDC_RESULT_FOLDER));
        // The folder browser offers the folders there are: the observer has made one for the results.
        EXPECT_TRUE(QDir().mkpath(folder));
        FillFileDialog({folder});
        EXPECT_TRUE(AfxTestClick(d, DF::IDC_FOLDER_BROWSE));
        EXPECT_EQ(AfxTestText(d, DF::IDC_FOLDER).Find(CString(folder.toUtf8().constData())), 0);
        if (beforeRun) beforeRun(d);
        answers = {IDOK};  // the run's summary
        AfxTestClick(d, IDOK);
    });
}

// README step 8: a calibration frame from the exposure window (its frame type chosen: 1 ﾀﾞｰｸ, 2 ﾌﾗｯﾄ), taken
// with 撮像(&E); it opens in a window of its own, which the night pictures and saves from the file menu as
// path, and closes. The camera's questions before a dark are answered as they come.
CVelimgDoc* Night::TakeCalibrationFrame(int type, const char* seconds, const QString& path, const QString& name,
                                       const QString& caption)
{
    CCat* cat = frame->m_pCat;
    CDlgExposure* d = ShowExposureWindow();
    if (!d) return nullptr;
    using Exp = CDlgExposure;
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, seconds);
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "1");
    EXPECT_TRUE(AfxTestSelect(d, Exp::IDC_EXP_CMB_TYPE, type));
    if (type == 2) AfxTestCheck(d, Exp::IDC_EXP_CHK_AUTODARK, 0);
    if (type == 1) EXPECT_FALSE(d->GetDlgItem(Exp::IDC_EXP_CHK_AUTODARK)->IsWindowEnabled()) << "no automatic dark for a dark";
    Snap(d, name + "_setting", caption + "の設定");
    const int open = app->GetDocumentCount();
    TestClockPump exposing(kExposurePumpMs);
    EXPECT_TRUE(AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE));
    const bool came = WaitUntil([&] {
        Pump(1);
        return app->GetDocumentCount() > open && !cat->IsBusy();
    }, 60000);
    EXPECT_TRUE(came) << caption.toStdString() << " opened no window";
    EXPECT_TRUE(ExposureWindowIdle(d)) << "the window never saw the frame's end";
    // Back to light frames for what follows.
    EXPECT_TRUE(AfxTestSelect(d, Exp::IDC_EXP_CMB_TYPE, 0));
    CloseWindow(d);
    CVelimgDoc* doc = came ? ActiveImage(frame) : nullptr;
    if (!doc) return nullptr;
    Snap(frame, name, caption);
    QDir().mkpath(QFileInfo(path).absolutePath());
    SaveActiveAs(path, "");
    EXPECT_EQ(MissingCards(path.toStdString()), 0) << path.toStdString();
    return doc;
}

// README step 8, the dark: one frame of the lights' exposure with the camera covered (the emulated camera has no
// shutter and asks for it); saved for the calibration. Its picture shows no star.
void Night::TakeDark()
{
    darkPath = data + "/night/dark/dark-60s.fts";
    boxes.clear();
    answers = {IDOK, IDOK};  // "ﾀﾞｰｸﾌﾚｰﾑを撮像します。", then "遮光したら [OK] を押して下さい。"
    CVelimgDoc* dark = TakeCalibrationFrame(1, "60", darkPath, "dark", "ﾀﾞｰｸﾌﾚｰﾑ");
    answers.clear();
    ASSERT_NE(dark, nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Find("ﾀﾞｰｸﾌﾚｰﾑを撮像します。"), 0) << boxes[0].GetString();
    EXPECT_NE(boxes[1].Find("遮光したら"), -1) << boxes[1].GetString();
    EXPECT_EQ(DetectedStars(*dark->GetImage()), 0) << "the dark's picture shows no star";
    {
        int status = 0;
        fitsfile* file = nullptr;
        char type[FLEN_VALUE] = {};
        ASSERT_EQ(fits_open_file(&file, darkPath.toUtf8().constData(), READONLY, &status), 0);
        fits_read_key(file, TSTRING, "DATA_TYP", type, nullptr, &status);
        fits_close_file(file, &status);
        EXPECT_EQ(std::string(type).substr(0, 4), "DARK") << "the saved frame is a dark";
    }
    // The header names the camera that took the frame.
    const std::string detector = ReadSavedFrameCards(darkPath.toStdString()).Text("DETECTOR");
    RecordProperty("detector", detector);
    std::printf("the dark was taken with %s\n", detector.c_str());
    EXPECT_FALSE(detector.empty()) << "DETECTOR names the camera";
    Menu(ID_FILE_CLOSE);
    EXPECT_EQ(app->GetDocumentCount(), 0) << "the saved dark's window closes without a question";
}

// README step 8, the flat: a frame of two seconds with the panel lit; the emulated camera knows the frame's
// kind and draws it evenly lit, without any setting of the simulated sky. Its picture shows an even field.
void Night::TakeFlat()
{
    ASSERT_EQ(SimSkyGetLook().flatPanel, false) << "the simulated sky's panel is dark";
    flatPath = data + "/night/calibration/flat-2s.fts";
    boxes.clear();
    CVelimgDoc* flatDoc = TakeCalibrationFrame(2, "2", flatPath, "flat", "ﾌﾗｯﾄﾌﾚｰﾑ");
    ASSERT_NE(flatDoc, nullptr);
    for (const CString& box : boxes) ADD_FAILURE() << "a box while taking the flat: " << box.GetString();
    const Plane flat = PlaneOf(*flatDoc->GetImage()), dark = ReadPlane(darkPath);
    ASSERT_FALSE(flat.pixels.empty() || dark.pixels.empty());
    EXPECT_EQ(DetectedStars(*flatDoc->GetImage()), 0) << "the flat's picture shows no star";
    const auto [lo, hi] = std::minmax_element(flat.pixels.begin(), flat.pixels.end());
    EXPECT_GT(flat.Mean() - dark.Mean(), 15000.0) << "the panel's light";
    EXPECT_LT(*hi - *lo, 0.1 * flat.Mean()) << "evenly lit";
    Menu(ID_FILE_CLOSE);
    EXPECT_EQ(app->GetDocumentCount(), 0) << "the saved flat's window closes without a question";
}

void Night::Workbench()
{
    ASSERT_FALSE(seriesFolder.isEmpty()) << "the series ran";
    ASSERT_FALSE(darkPath.isEmpty()) << "the dark of the focus step";
    ASSERT_FALSE(flatPath.isEmpty()) << "the flat";

    // The calibration: the series' files, the dark and the flat, the results into a folder of their own.
    const QStringList raw = QDir(seriesFolder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(raw.size(), 50);
    std::vector<CString> rawPaths;
    for (const QString& name : raw) rawPaths.push_back(CString((seriesFolder + "/" + name).toUtf8().constData()));
    const QString calibrated = data + "/night/calibrated";
    boxes.clear();
    CalibrateInto(rawPaths, calibrated, [&](CWnd* d) {
        EXPECT_EQ(AfxTestText(d, CDlgBatchDarkFlat::IDC_COUNT), "[ 50枚 ]");
        Snap(d, "batch_dark_flat", "ﾀﾞｰｸ・ﾌﾗｯﾄ補正: ﾊﾞｯﾁ");
    });
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.empty() ? CString() : boxes.back(), "50枚の画像を処理しました。");
    answers.clear();
    const QStringList done = QDir(calibrated).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(done, raw) << "every frame calibrated under its own name";
    EXPECT_EQ(app->GetDocumentCount(), 0) << "files saved elsewhere open no window";
    {
        const Plane before = ReadPlane(seriesFolder + "/" + raw[0]), after = ReadPlane(calibrated + "/" + raw[0]);
        const Plane dark = ReadPlane(darkPath);
        ASSERT_FALSE(before.pixels.empty() || after.pixels.empty() || dark.pixels.empty());
        EXPECT_EQ(after.width, before.width);
        EXPECT_NEAR(before.Mean() - after.Mean(), dark.Mean(), 0.05 * dark.Mean() + 2)
            << "the calibrated frame lies below the raw one by the dark";
        EXPECT_EQ(MissingCards((calibrated + "/" + raw[0]).toStdString()), 0) << "and keeps its header";
    }

    // The stack: the calibrated frames, registered on their stars by image matching, averaged.
    std::vector<CString> calibratedPaths;
    for (const QString& name : done) calibratedPaths.push_back(CString((calibrated + "/" + name).toUtf8().constData()));
    CString stackTitle;
    MenuDialog(ID_IMG_BATCH_COMPOSIT, [&](CWnd* d) {
        ChooseMatchedAverage(d, calibratedPaths, "[ 50枚 ]");
        Snap(d, "batch_composite", "ｺﾝﾎﾟｼﾞｯﾄ: ﾊﾞｯﾁ (画像ﾏｯﾁﾝｸﾞで位置合わせ)");
        AfxTestWhenModal([&](CWnd* title) {
            AfxTestSetText(title, CDlgBcpNewImage::IDC_TITLE, "M42 stack");
            stackTitle = AfxTestText(title, CDlgBcpNewImage::IDC_TITLE);
            Snap(title, "stack_title", "新規画像のﾀｲﾄﾙ");
            AfxTestClick(title, IDOK);
        });
        answers = {IDOK};  // the run's summary
        AfxTestClick(d, IDOK);
    });
    EXPECT_TRUE(answers.empty()) << "the stack ends with its summary";
    answers.clear();
    CVelimgDoc* stack = ActiveImage(frame);
    ASSERT_NE(stack, nullptr) << "the stack opens in a window of its own";
    EXPECT_EQ(stack->GetTitle(), stackTitle);
    CVelimgView* view = stack->GetFirstImageView();
    ASSERT_NE(view, nullptr);
    Pump(10);
    EXPECT_TRUE(view->GetParentFrame()->IsWindowVisible()) << "the stack's window shows";
    Snap(frame, "stack", "ｺﾝﾎﾟｼﾞｯﾄの結果");
    EXPECT_EQ(PictureCentre(view->GetWidget()).alpha(), 255) << "the stack's picture shows";

    // Photometry: two stars of the stack as standards (one of known magnitude), a third as the target.
    const QString stackFits = data + "/night/saved/m42-stack.fts";
    QDir().mkpath(data + "/night/saved");
    SaveActiveAs(stackFits, "");  // read back below to find the stars a person sees
    const Plane stacked = ReadPlane(stackFits);
    ASSERT_FALSE(stacked.pixels.empty());
    const std::vector<QPoint> stars = PickStars(stacked, 3, [&](QPoint at) {
        CRect cell, client;
        view->GetClientRect(&client);
        return view->GetGeometry().ImageToClientCell(at.x(), at.y(), &cell) && client.PtInRect(cell.CenterPoint()) &&
               StandsAlone(stacked, at, 7);
    });
    ASSERT_EQ(stars.size(), 3u) << "the stack shows three stars";
    {
        // Registration kept the stars sharp: within a tenth of their width in one frame.
        const Plane single = ReadPlane(calibrated + "/" + done[0]);
        const QPoint inSingle = PeakNear(single, stars[0], 5);
        const double one = Fwhm(single, inSingle), all = Fwhm(stacked, stars[0]);
        EXPECT_GT(one, 0.5);
        EXPECT_LE(all, one * 1.10) << "FWHM of the brightest star: one frame " << one << ", stack " << all;
    }
    {
        // Every frame registered on the first, the stack's base: its brightest stars lie where the first
        // frame shows them (the base's own faint copy stays behind where the others are moved wrongly), and
        // no star is doubled: no second peak above a third of the star's height nearby that the first frame
        // does not show as well (a neighbour of its own).
        const Plane single = ReadPlane(calibrated + "/" + done[0]);
        // (Single stars: the peak of one of a close pair can lie on its neighbour in the first frame.)
        const std::vector<QPoint> brightest = PickStars(stacked, 8, [&](QPoint at) { return StandsAlone(stacked, at, 8); });
        ASSERT_GE(brightest.size(), 5u);
        for (QPoint star : brightest) {
            const QPoint inSingle = PeakNear(single, star, 6);
            EXPECT_LE(std::max(std::abs(inSingle.x() - star.x()), std::abs(inSingle.y() - star.y())), 1)
                << "the star at " << star.x() << "," << star.y() << " of the stack lies at " << inSingle.x() << ","
                << inSingle.y() << " in the first frame";
            const std::vector<QPoint> own = SecondPeaks(single, inSingle, 17);
            for (QPoint peak : SecondPeaks(stacked, star, 15)) {
                const bool neighbour = std::any_of(own.begin(), own.end(), [&](QPoint q) {
                    return (q - (peak - star + inSingle)).manhattanLength() <= 3;
                });
                EXPECT_TRUE(neighbour) << "the star at " << star.x() << "," << star.y() << " of the stack has a copy at "
                                       << peak.x() << "," << peak.y() << " that one frame does not show";
            }
        }
    }
    // The photometry tool from the picture's context menu (ｶｰｿﾙ > 光度測定).
    CDlgPhotometry& photometry = frame->GetPhotometryManager()->GetWindow();
    ASSERT_TRUE(ContextMenu(view, CPoint(20, 20), ID_TOOL_PHOTOMETRY));
    ASSERT_TRUE(photometry.IsWindowVisible()) << "the photometry tool shows its window";
    auto clickStar = [&](QPoint star) {
        CRect cell;
        ASSERT_TRUE(view->GetGeometry().ImageToClientCell(star.x(), star.y(), &cell));
        const CPoint p = cell.CenterPoint();
        QTest::mouseClick(view->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(p.x, p.y));
        Pump();
    };
    AfxTestClick(&photometry, 11117);  // standard stars
    clickStar(stars[0]);
    clickStar(stars[1]);
    auto* standards = static_cast<CListBox*>(photometry.GetDlgItem(11115));
    ASSERT_NE(standards, nullptr);
    ASSERT_EQ(standards->GetCount(), 2) << "two standard stars listed";
    AfxTestSelect(&photometry, 11115, 0);
    bool magnitudeAsked = false;
    AfxTestWhenModal([&](CWnd* mag) {
        magnitudeAsked = true;
        AfxTestSetText(mag, 11601, "8.500");
        Snap(mag, "standard_magnitude", "比較星の等級");
        AfxTestClick(mag, IDOK);
    });
    AfxTestClick(&photometry, 11106);
    EXPECT_TRUE(magnitudeAsked);
    AfxTestClick(&photometry, 11118);  // the target
    clickStar(stars[2]);
    Pump();
    CString first;
    standards->GetText(0, first);
    EXPECT_NE(first.Find("8.500"), -1) << "the standard star shows its magnitude: " << first.GetString();
    const CString target = AfxTestText(&photometry, 11120);
    EXPECT_EQ(target.Find("--"), -1) << "the target has a magnitude: " << target.GetString();
    EXPECT_TRUE(std::isfinite(photometry.m_dTargetMagnitude) && photometry.m_dTargetMagnitude > -99);
    Snap(&photometry, "photometry", "開口測光: 3つの星");
    Snap(frame, "photometry_marks", "測光した星");

    // A header card added in the image information's header editor.
    const CString card = "NIGHTRUN= 'stacked at the telescope'";
    MenuDialog(ID_IMG_IMAGE_INFO, [&](CWnd* info) {
        AfxTestWhenModal([&](CWnd* editor) {
            AfxTestWhenModal([&](CWnd* line) {
                AfxTestSetText(line, CDlgEditHeaderEdit::kValueId, card);
                Snap(line, "header_card", "ﾍｯﾀﾞの追加");
                AfxTestClick(line, IDOK);
            });
            AfxTestClick(editor, CDlgEditHeader::kNewId);
            Snap(editor, "header_editor", "FITSﾍｯﾀﾞ");
            AfxTestClick(editor, IDOK);
        });
        AfxTestClick(info, CDlgImageInfo::kHeaderId);
        Snap(info, "image_info", "画像情報");
        AfxTestClick(info, IDOK);
    });
    EXPECT_TRUE(stack->IsModified()) << "the edited header is a change to save";

    // The stack saved again (ﾌｧｲﾙ > 上書き保存) and as TIFF; the card is in the FITS file, the TIFF opens again.
    WhenNewModal([](QWidget* w) { return CWnd::FromWidget(w) != nullptr; },
                 [](QWidget* w) { AfxTestClick(CWnd::FromWidget(w), IDOK); }, 1500, false);
    ASSERT_TRUE(Menu(ID_FILE_SAVE));
    Pump();
    EXPECT_FALSE(stack->IsModified()) << "saved";
    const QString tiff = data + "/night/saved/m42-stack.tif";
    {
        // The TIFF options: 16 bits a sample.
        bool asked = false;
        FillFileDialog({tiff}, [&] {
            WhenNewModal([](QWidget* w) { return CWnd::FromWidget(w) != nullptr; },
                         [&](QWidget* w) {
                             CWnd* options = CWnd::FromWidget(w);
                             asked = true;
                             EXPECT_TRUE(AfxTestClick(options, 1009)) << "16 bit";
                             Snap(options, "stack_tiff_options", "TIFFの保存設定: 16ﾋﾞｯﾄ");
                             AfxTestClick(options, IDOK);
                         });
        });
        ASSERT_TRUE(Menu(ID_FILE_SAVE_AS));
        Pump();
        EXPECT_TRUE(asked) << "the TIFF options were offered";
    }
    {
        // The float stack's values in the 16-bit TIFF as libtiff reads it: the FITS file's, rounded and
        // clipped to 0..65535.
        const SavedFrameCards cards = ReadSavedFrameCards(stackFits.toStdString());
        EXPECT_EQ(cards.bitpix, FLOAT_IMG) << "the stack is saved as floats";
        const Plane fits = ReadPlane(stackFits);
        ASSERT_FALSE(fits.pixels.empty());
        TIFF* t = TIFFOpen(tiff.toUtf8().constData(), "r");
        ASSERT_NE(t, nullptr) << "libtiff opens the TIFF file";
        uint32_t width = 0, height = 0;
        uint16_t bits = 0, samples = 0, format = SAMPLEFORMAT_UINT;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
        EXPECT_EQ(bits, 16);
        EXPECT_EQ(samples, 1);
        EXPECT_EQ(format, SAMPLEFORMAT_UINT);
        EXPECT_EQ(long(width), fits.width);
        EXPECT_EQ(long(height), fits.height);
        if (bits == 16 && samples == 1 && long(width) == fits.width && long(height) == fits.height) {
            std::vector<uint16_t> row(width);
            long differing = 0, clipped = 0;
            std::string first;
            for (uint32_t y = 0; y < height; ++y) {
                ASSERT_EQ(TIFFReadScanline(t, row.data(), y, 0), 1) << "row " << y;
                for (uint32_t x = 0; x < width; ++x) {
                    const double v = fits.At(long(x), long(y));
                    const long want = std::clamp(std::lround(v), 0L, 65535L);
                    clipped += want != std::lround(v);
                    if (row[x] != want && differing++ == 0)
                        first = std::to_string(x) + "," + std::to_string(y) + ": TIFF " + std::to_string(row[x]) +
                                ", FITS " + std::to_string(v);
                }
            }
            EXPECT_EQ(differing, 0) << "first at " << first;
            RecordProperty("stack_tiff_clipped", std::to_string(clipped));
        }
        TIFFClose(t);
    }
    {
        int status = 0;
        fitsfile* file = nullptr;
        char value[FLEN_VALUE] = {}, comment[FLEN_COMMENT] = {};
        ASSERT_EQ(fits_open_file(&file, stackFits.toUtf8().constData(), READONLY, &status), 0);
        fits_read_keyword(file, "NIGHTRUN", value, comment, &status);
        int closing = 0;
        fits_close_file(file, &closing);
        EXPECT_EQ(status, 0) << "the added card is in the saved FITS file";
        EXPECT_STREQ(value, "'stacked at the telescope'");
    }
    // The stack's window closed (its photometry results go with it), and the TIFF file opened again.
    // The photometry window's close button ends the measurement after a question; the picture's context menu
    // takes the plain cursor again.
    boxes.clear();
    answers = {IDYES};  // "測定結果を削除して、光度測定を終了しますか?"
    CloseWindow(&photometry);
    answers.clear();
    EXPECT_EQ(boxes, std::vector<CString>{"測定結果を削除して、光度測定を終了しますか?"});
    ASSERT_TRUE(ContextMenu(view, CPoint(20, 20), ID_TOOL_SELECT)) << "ｶｰｿﾙ > 通常";
    answers = {IDYES};
    ASSERT_TRUE(Menu(ID_FILE_CLOSE));
    Pump(10);
    answers.clear();
    const int open = app->GetDocumentCount();
    ASSERT_EQ(open, 0);
    FillFileDialog({tiff});
    Key(Qt::Key_O, Qt::ControlModifier);
    Pump(10);
    ASSERT_EQ(app->GetDocumentCount(), open + 1) << "the TIFF file opens";
    CVelimgDoc* reopened = ActiveImage(frame);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetImage()->GetWidth(), stacked.width);
    EXPECT_EQ(reopened->GetImage()->GetHeight(), stacked.height);
    Snap(frame, "stack_tiff", "TIFFで保存したｺﾝﾎﾟｼﾞｯﾄ");

    Menu(ID_FILE_CLOSE);
    Pump(10);
    EXPECT_EQ(app->GetDocumentCount(), 0) << "the workbench is put away";
}

}  // namespace night
