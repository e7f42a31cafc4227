// The focus window, its history and its telescope panel against a running controller with the emulated
// camera and the simulated mount: the camera draws the star sky where the mount points.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <thread>

#include "CamDlgTestItems.h"
#include "Cat.h"
#include "CcdRecords.h"
#include "Controls.h"
#include "CorVel.h"
#include "CatGscWriter.h"
#include "DlgCatImageMatching.h"
#include "DlgCatMatchingSetting.h"
#include "DlgCcdFocus.h"
#include "DlgCcdFocusHistory.h"
#include "DlgExposure.h"
#include "DisplayRender.h"
#include "FocusArithmetic.h"
#include "FwClock.h"
#include "GalleryCheck.h"
#include "Keys.h"
#include "MemoryDIB.h"
#include "MsgBox.h"
#include "RecordingWnd.h"
#include "SliderCtl.h"
#include "Registry.h"
#include "SimStarSky.h"
#include "TelSimMount.h"
#include "TestControls.h"
#include "UiInbox.h"
#include "VelMessages.h"
#include "VelImage.h"
#include "WaitUntil.h"
#include "Watchdog.h"

namespace {

using Focus = CDlgCcdFocus;

const char* const kSections[] = {"Setting", "Location", "Matching", "DlgCcdFocus", "DlgExposure", "Telescope"};

class FocusWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* section : kSections) CRegistry::DeleteSection(CRegistry::keyProduct, section);
        CRegistry::Write("CcdEmulation", "Emulation", 1);
        CRegistry::Write("AutoGuide", "ThreadInterval", 1);
        CTelSimOptions options;
        options.gotoRateDegPerSec = 2000.0;
        CTelSimMount::SetOptions(options);
        SimSkyLook look;
        look.noise = 0.0;  // frames of the same field are the same
        SimSkySetLook(look);
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            if ((call.type & 0xF) == MB_YESNO) return answer == IDOK ? IDYES : IDNO;
            return answer;
        });
        ASSERT_TRUE(owner.CreateRecorder());
        cat = std::make_unique<CCat>(&owner);
        cat->Start();
        ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
        cat->CorrectCcdInfo(TRUE);
        ASSERT_EQ(cat->TelConnect(), 1);
        dialog = std::make_unique<Focus>(cat.get(), nullptr, nullptr, &owner);
        dialog->SetDlgFocusHistory(&history);
        ASSERT_TRUE(dialog->Show(&owner, TRUE));
        dialog->SetDlgItemText(Focus::IDC_TIME, "0.1");
    }
    void TearDown() override
    {
        Watchdog watchdog(std::chrono::seconds(20));
        watchdog.Step("closing the focus window");
        if (dialog && dialog->GetSafeHwnd()) {
            if (dialog->IsContinuous()) AfxTestClick(dialog.get(), IDOK);
            WaitUntil([this] { return !cat->IsBusy(); }, 5000);
            dialog->DestroyWindow();
        }
        dialog.reset();
        if (history.GetSafeHwnd()) history.DestroyWindow();
        watchdog.Step("stopping the controller");
        cat->End();
        cat.reset();
        fw::DrainUiInbox();
        owner.DestroyWindow();
        AfxSetMessageBoxResponder({});
        SimSkySetLook(SimSkyLook());
        CTelSimMount::SetOptions(CTelSimOptions());
        for (const char* section : kSections) CRegistry::DeleteSection(CRegistry::keyProduct, section);
    }

    // One frame taken with the single-shot button; false when none came.
    bool ShootOnce()
    {
        const int before = history.GetDataSize();
        AfxTestClick(dialog.get(), Focus::IDC_SHOOT_ONCE);
        const bool made = WaitUntil([&] { return history.GetDataSize() > before && !cat->IsBusy(); }, 8000);
        for (const CString& box : boxes) ADD_FAILURE() << box.GetString();
        return made;
    }
    double Dec()
    {
        double ra = 0, dec = 0;
        cat->TelGetPos(&ra, &dec);
        return dec;
    }
    void Press(int id) { dialog->GetDlgItem(id)->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0); }
    void Release(int id) { dialog->GetDlgItem(id)->SendMessage(WM_LBUTTONUP, 0, 0); }
    void Tick() { dialog->SendMessage(WM_TIMER, Focus::kTimerId, 0); }
    void SetSpeed(int speed)
    {
        auto* slider = static_cast<CSliderCtrl*>(dialog->GetDlgItem(Focus::IDC_SPEED));
        slider->SetPos(speed);
        dialog->SendMessage(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider->GetSafeHwnd()));
    }
    // The declination still moves (the mount slews) over a short while.
    bool Moving()
    {
        const double before = Dec();
        WaitUntil([] { return false; }, 150);
        return std::fabs(Dec() - before) > 1e-3;
    }

    CRecordingWnd owner;
    std::unique_ptr<CCat> cat;
    CDlgCcdFocusHistory history;
    std::unique_ptr<Focus> dialog;
    std::vector<CString> boxes;
    int answer = IDOK;
};

TEST_F(FocusWindowTest, SingleShotShowsTheStarFieldPeakAndFeedsTheHistory)
{
    ASSERT_TRUE(ShootOnce());
    EXPECT_FALSE(dialog->IsSingleShot());
    EXPECT_TRUE(dialog->HasFrame());
    const CVelImage& frame = dialog->GetFrame();
    CCcdCamera camera;
    cat->CcdGetCameraInfo(&camera, 0);
    EXPECT_EQ(frame.GetWidth(), camera.m_nImageWidth);
    EXPECT_EQ(frame.GetHeight(), camera.m_nImageHeight);
    const int peak = dialog->GetShot().m_nPeak;
    EXPECT_GT(peak, static_cast<int>(SimSkyGetLook().background * 0.05 * 2)) << "stars above the sky";
    CString expected;
    expected.Format("%.1f", static_cast<double>(peak));
    EXPECT_EQ(AfxTestText(dialog.get(), Focus::IDC_PEAK), expected);
    ASSERT_EQ(history.GetDataSize(), 1);
    EXPECT_EQ(history.GetHistory().GetAt(0), peak);
    EXPECT_EQ(history.GetHistory().GetMaxOfMax(), peak);
    // Automatic levels of the first frame, thumbs at 25 and 125.
    EXPECT_EQ(dialog->GetLevelMin(), static_cast<int>(dialog->GetOrgLevelMin(0)));
    EXPECT_EQ(dialog->GetLevelMax(), static_cast<int>(dialog->GetOrgLevelMax(0)));
    EXPECT_EQ(dialog->GetThumb(1), 25);
    EXPECT_EQ(dialog->GetThumb(2), 125);
    // One frame only: nothing more arrives.
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(history.GetDataSize(), 1);
    EXPECT_TRUE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
}

TEST_F(FocusWindowTest, ContinuousShotsReadOnlyTheVisiblePartAndStopOnRequest)
{
    Watchdog watchdog(std::chrono::seconds(40));
    AfxTestClick(dialog.get(), IDOK);
    ASSERT_TRUE(dialog->IsContinuous());
    EXPECT_EQ(AfxTestText(dialog.get(), IDOK), CString("停止(&S)"));
    ASSERT_TRUE(WaitUntil([&] { return history.GetDataSize() >= 1; }, 8000));
    // Zoom 4:1: the next frames are read out only where the picture shows.
    for (int i = 0; i < 3; ++i) AfxTestClick(dialog.get(), Focus::IDC_ZOOM_UP);
    EXPECT_EQ(dialog->GetZoomIndex(), 6);
    EXPECT_FALSE(dialog->GetDlgItem(Focus::IDC_ZOOM_UP)->IsWindowEnabled());
    const CRect visible = dialog->GetDisplayImageRect();
    ASSERT_FALSE(visible.IsRectEmpty());
    auto text = [](const CRect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
               std::to_string(r.Height());
    };
    auto near = [&](const CRect& read) {
        return std::abs(read.left - visible.left) <= 1 && std::abs(read.top - visible.top) <= 1 &&
               std::abs(read.Width() - visible.Width()) <= 1 && std::abs(read.Height() - visible.Height()) <= 1;
    };
    // The window follows the picture with each frame that arrives; from the first frame read where the
    // picture shows on, every frame is read there, although the frame before was itself a sub-array.
    auto lastRead = [&] {
        CCatShot shot;
        cat->CcdGetFocusShot(&shot);
        return shot.m_Exposure.m_rcImage;
    };
    ASSERT_TRUE(WaitUntil([&] { return near(lastRead()); }, 8000));
    int frames = 0;
    for (int count = history.GetDataSize(); frames < 4;) {
        ASSERT_TRUE(WaitUntil([&] { return history.GetDataSize() > count; }, 8000));
        count = history.GetDataSize();
        ++frames;
        const CRect read = lastRead(), next = dialog->GetShot().m_Exposure.m_rcImage;
        EXPECT_TRUE(near(read)) << "frame " << frames << " read " << text(read) << ", shown " << text(visible);
        EXPECT_TRUE(near(next)) << "after frame " << frames << " next " << text(next) << ", shown " << text(visible);
    }
    // The whole frame on screen again: from the next frame on the chip is read in full.
    AfxTestSelect(dialog.get(), Focus::IDC_ZOOM, 7);
    CCcdCamera camera;
    cat->CcdGetCameraInfo(&camera, 0);
    EXPECT_EQ(dialog->GetDisplayImageRect(), CRect(0, 0, camera.m_nImageWidth, camera.m_nImageHeight));
    const int shown = history.GetDataSize();
    ASSERT_TRUE(WaitUntil([&] { return history.GetDataSize() >= shown + 2; }, 8000));
    EXPECT_TRUE(lastRead().IsRectEmpty());
    EXPECT_TRUE(dialog->GetShot().m_Exposure.m_rcImage.IsRectEmpty());
    // A stop and a restart, twice, never hang the window or the worker.
    for (int run = 0; run < 2; ++run) {
        AfxTestClick(dialog.get(), IDOK);
        EXPECT_FALSE(dialog->IsContinuous());
        ASSERT_TRUE(WaitUntil([&] { return !cat->IsBusy(); }, 8000)) << run;
        const int count = history.GetDataSize();
        AfxTestClick(dialog.get(), IDOK);
        ASSERT_TRUE(WaitUntil([&] { return history.GetDataSize() >= count + 2; }, 8000)) << run;
    }
    AfxTestClick(dialog.get(), IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !cat->IsBusy(); }, 8000));
    const int final = history.GetDataSize();
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(history.GetDataSize(), final);
    EXPECT_EQ(AfxTestText(dialog.get(), IDOK), CString("開始(&S)"));
}

TEST_F(FocusWindowTest, ButtonsFollowAJobEndedElsewhere)
{
    Watchdog watchdog(std::chrono::seconds(40));
    auto startReads = [&](const char* text) {
        // The window's own timer pass runs between the waits, as it does on screen.
        return WaitUntil([&] {
            Tick();
            return AfxTestText(dialog.get(), IDOK) == CString(text);
        }, 8000);
    };
    auto runAndTakeAFrame = [&] {
        const int before = history.GetDataSize();
        AfxTestClick(dialog.get(), IDOK);
        ASSERT_TRUE(dialog->IsContinuous());
        EXPECT_EQ(AfxTestText(dialog.get(), IDOK), CString("停止(&S)"));
        ASSERT_TRUE(WaitUntil([&] { return history.GetDataSize() > before; }, 8000));
    };
    // Aborted by the controller (as the main window does when it closes): the next click starts again.
    ASSERT_NO_FATAL_FAILURE(runAndTakeAFrame());
    cat->CcdAbortAll();
    ASSERT_TRUE(WaitUntil([&] { return !cat->IsBusy(); }, 8000));
    EXPECT_TRUE(startReads("開始(&S)"));
    EXPECT_FALSE(dialog->IsContinuous());
    EXPECT_TRUE(dialog->GetDlgItem(Focus::IDC_SHOOT_ONCE)->IsWindowEnabled());
    ASSERT_NO_FATAL_FAILURE(runAndTakeAFrame());
    EXPECT_TRUE(cat->IsBusy()) << "one click started a new job";

    // The camera disconnected under the running job, after the controller's question.
    cat->CcdDisconnect(0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find("切断しますか"), -1) << boxes[0].GetString();
    boxes.clear();
    ASSERT_TRUE(WaitUntil([&] { return !cat->IsBusy(); }, 8000));
    EXPECT_TRUE(startReads("開始(&S)"));
    EXPECT_EQ(AfxTestText(dialog.get(), Focus::IDC_SHOOT_ONCE), CString("1ｼｮｯﾄ(&O)"));
    for (const CString& box : boxes) ADD_FAILURE() << box.GetString();
}

TEST_F(FocusWindowTest, ThePictureGrowsWithTheWindowAndTheColumnsKeepTheirLayout)
{
    auto rectOf = [&](CWnd* w, int id) {
        CRect r;
        w->GetDlgItem(id)->GetWindowRect(&r);
        w->ScreenToClient(&r);
        return r;
    };
    auto moved = [](CRect r, int dx, int dy) {
        r.OffsetRect(dx, dy);
        return r;
    };
    auto client = [&](CWnd* w) {
        CRect r;
        w->GetClientRect(&r);
        return r;
    };
    // At its default size the shown panel lies wholly inside the window.
    AfxTestClick(dialog.get(), Focus::IDC_TELESCOPE);
    ASSERT_TRUE(dialog->IsPanelShown());
    const CRect start = client(dialog.get());
    for (int id : {Focus::IDC_NORTH, Focus::IDC_SOUTH, Focus::IDC_SYNC, Focus::IDC_ROLL, Focus::IDC_MATCH}) {
        const CRect r = rectOf(dialog.get(), id);
        CRect inside;
        EXPECT_TRUE(inside.IntersectRect(&start, &r) && inside == r) << id;
    }
    const CRect picture = rectOf(dialog.get(), Focus::kFrameId), time = rectOf(dialog.get(), Focus::IDC_TIME);
    const CRect match = rectOf(dialog.get(), Focus::IDC_MATCH), mode = rectOf(dialog.get(), Focus::IDC_EXPOSE);
    const CPoint north = dialog->GetSlewButtonCentre(0);

    // Larger: the picture takes the room, the columns keep to the right edge, the line under the picture
    // to the bottom, and no control changes its size.
    dialog->SetWindowPos(nullptr, 0, 0, start.Width() + 200, start.Height() + 120, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(client(dialog.get()).Size(), start.Size() + CSize(200, 120));
    EXPECT_EQ(rectOf(dialog.get(), Focus::kFrameId), CRect(picture.TopLeft(), picture.Size() + CSize(200, 120)));
    EXPECT_EQ(rectOf(dialog.get(), Focus::IDC_TIME), moved(time, 200, 0));
    EXPECT_EQ(rectOf(dialog.get(), Focus::IDC_MATCH), moved(match, 200, 0));
    EXPECT_EQ(rectOf(dialog.get(), Focus::IDC_EXPOSE), moved(mode, 0, 120));
    EXPECT_EQ(dialog->GetSlewButtonCentre(0), CPoint(north.x + 200, north.y));
    // Hiding the panel keeps the picture and the middle column where they are.
    AfxTestClick(dialog.get(), Focus::IDC_TELESCOPE);
    EXPECT_EQ(rectOf(dialog.get(), Focus::kFrameId).Size(), picture.Size() + CSize(200, 120));
    EXPECT_EQ(rectOf(dialog.get(), Focus::IDC_TIME), moved(time, 200, 0));
    // Smaller than its controls need, the window keeps the size they need.
    dialog->SetWindowPos(nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(client(dialog.get()).Size(), start.Size() - CSize(Focus::kPanelWidth, 0));
    EXPECT_EQ(rectOf(dialog.get(), Focus::kFrameId), picture);

    // The exposure window opens where the focus window was left, and a larger size left by the focus window
    // or asked for later never stretches its controls.
    const CSize big = start.Size() + CSize(120 - Focus::kPanelWidth, 80);
    dialog->SetWindowPos(nullptr, 0, 0, big.cx, big.cy, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(CRegistry::Write("DlgCcdFocus", "Position", dialog.get()));
    CRect focusPlace;
    dialog->GetWindowRect(&focusPlace);
    CDlgExposure exposure(cat.get(), CDlgExposure::IDD, &owner);
    ASSERT_TRUE(exposure.Show(&owner, TRUE));
    QCoreApplication::processEvents();  // the layout settles on the window's resize
    CRect exposurePlace;
    exposure.GetWindowRect(&exposurePlace);
    EXPECT_EQ(exposurePlace.TopLeft(), focusPlace.TopLeft()) << "opened at the focus window's place";
    const int ids[] = {4006, 4022, 4202, 4204, 4334, 4180, 1};
    std::map<int, CRect> before;
    for (int id : ids) before[id] = rectOf(&exposure, id);
    const QSize asked = exposure.GetWidget()->sizeHint();
    EXPECT_EQ(client(&exposure).Size(), CSize(asked.width(), asked.height())) << "the size its controls ask for";
    exposure.SetWindowPos(nullptr, 0, 0, big.cx + 60, big.cy + 40, SWP_NOMOVE | SWP_NOZORDER);
    QCoreApplication::processEvents();
    for (int id : ids) EXPECT_EQ(rectOf(&exposure, id), before[id]) << id;
    exposure.DestroyWindow();
}

TEST_F(FocusWindowTest, LevelsZoomAndMirror)
{
    ASSERT_TRUE(ShootOnce());
    const double a0 = dialog->GetOrgLevelMin(0), a1 = dialog->GetOrgLevelMax(0);
    ASSERT_LT(a0, a1);
    // The thumbs map to levels a quarter of the span beyond the automatic ones at the ends.
    dialog->SendMessage(CUSTOM_SLIDER_THUMB1, 0, 0);
    EXPECT_EQ(dialog->GetLevelMin(), static_cast<int>(FocusPosToLevel(a0, a1, 0)));
    EXPECT_EQ(AfxTestText(dialog.get(), Focus::IDC_LEVEL_MIN).GetString(), std::to_string(dialog->GetLevelMin()));
    dialog->SendMessage(CUSTOM_SLIDER_THUMB2, 150, 0);
    EXPECT_EQ(dialog->GetLevelMax(), static_cast<int>(FocusPosToLevel(a0, a1, 150)));
    // Typed levels are held inside the slider's reach and below the other level.
    AfxTestSetText(dialog.get(), Focus::IDC_LEVEL_MAX, "99999999");
    EXPECT_EQ(dialog->GetLevelMax(), static_cast<int>(FocusPosToLevel(a0, a1, 150)));
    // The level is whole and the position truncated, so the thumb may fall back by one level's worth of steps.
    EXPECT_EQ(dialog->GetThumb(2), FocusLevelToPos(a0, a1, dialog->GetLevelMax()));
    EXPECT_GE(dialog->GetThumb(2), 150 - static_cast<int>(std::ceil(100.0 / (a1 - a0))) - 1);
    AfxTestSetText(dialog.get(), Focus::IDC_LEVEL_MIN, std::to_string(static_cast<int>(a1) + 10).c_str());
    EXPECT_LT(dialog->GetLevelMin(), dialog->GetLevelMax());
    AfxTestClick(dialog.get(), Focus::IDC_LEVEL_AUTO);
    EXPECT_EQ(dialog->GetLevelMin(), static_cast<int>(a0));
    EXPECT_EQ(dialog->GetThumb(1), 25);

    // Zoom steps stop at both ends of the list.
    for (int i = 0; i < 10; ++i) AfxTestClick(dialog.get(), Focus::IDC_ZOOM_DOWN);
    EXPECT_EQ(dialog->GetZoomIndex(), 0);
    EXPECT_DOUBLE_EQ(dialog->GetMag(), 0.33);
    EXPECT_FALSE(dialog->GetDlgItem(Focus::IDC_ZOOM_DOWN)->IsWindowEnabled());
    AfxTestSelect(dialog.get(), Focus::IDC_ZOOM, 4);
    EXPECT_DOUBLE_EQ(dialog->GetMag(), 2.0);
    AfxTestSelect(dialog.get(), Focus::IDC_ZOOM, 3);
    // The reticle paints without a fault over the frame.
    AfxTestCheck(dialog.get(), Focus::IDC_GRID);
    dialog->UpdateWindow();

    // A mirrored frame of the same (noise-free) field is the plain one turned left to right.
    const CVelImage plain(dialog->GetFrame());
    AfxTestCheck(dialog.get(), Focus::IDC_MIRROR);
    EXPECT_TRUE(dialog->IsMirror());
    ASSERT_TRUE(ShootOnce());
    const CVelImage& mirrored = dialog->GetFrame();
    ASSERT_EQ(mirrored.GetWidth(), plain.GetWidth());
    const int w = plain.GetWidth();
    int differences = 0, checked = 0;
    for (int y = 0; y < plain.GetHeight(); y += 7)
        for (int x = 0; x < w; x += 5, ++checked)
            differences += plain.GetPixelGrayRaw(x, y, 0) != mirrored.GetPixelGrayRaw(w - 1 - x, y, 0);
    EXPECT_EQ(differences, 0) << "of " << checked;
}

// A frame of stars on a slope, different for each seed.
CVelImage PatternFrame(int width, int height, int seed)
{
    CVelImage frame(-32, width, height, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float v = static_cast<float>(1000 + 3 * x + 2 * y + 40 * seed);
            if ((x * 7 + y * 13 + seed * 5) % 97 == 0) v += 20000.0f;
            *static_cast<float*>(frame.GetImageAdr(x, y, 0)) = v;
        }
    return frame;
}

// Each frame handed over is painted as the whole frame rendered and then placed at the zoom would be: after
// frames of the same size (the sample images kept), a level change, mirroring, zoom changes (each whole
// zoom) and frames of new sizes, odd widths and frames smaller than the picture.
TEST_F(FocusWindowTest, ThePictureIsTheWholeFrameRenderedAndPlaced)
{
    CMemoryDIB::SetScreenDepthForTest(32);
    struct Step {
        int width, height, seed, zoom;
        bool mirror;
        int thumb1;  // -1: the levels as they are
    };
    const Step steps[] = {
        {512, 384, 0, 3, false, -1}, {512, 384, 1, 3, false, -1}, {512, 384, 1, 3, false, 10},
        {512, 384, 2, 3, true, -1},  {512, 384, 3, 6, true, 40},   {301, 211, 4, 6, true, -1},
        {301, 211, 5, 3, false, -1}, {1023, 777, 6, 6, false, -1}, {301, 211, 7, 5, true, -1},
        {512, 384, 8, 4, false, 40},
    };
    CRect frameRect;
    dialog->GetDlgItem(CPicSampleDialog::kFrameId)->GetWindowRect(&frameRect);
    dialog->ScreenToClient(&frameRect);
    const CPoint centre(frameRect.left + frameRect.Width() / 2, frameRect.top + frameRect.Height() / 2);
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.width << " x " << step.height << " seed " << step.seed);
        if (dialog->IsMirror() != step.mirror) AfxTestCheck(dialog.get(), Focus::IDC_MIRROR, step.mirror);
        if (dialog->GetZoomIndex() != step.zoom) AfxTestSelect(dialog.get(), Focus::IDC_ZOOM, step.zoom);
        cat->Lock();
        dialog->GetFrame() = PatternFrame(step.width, step.height, step.seed);
        cat->UnLock();
        dialog->SendMessage(WM_MAKE_NEW_FOCUS_IMAGE, CCD_FRAME_LIGHT, 0);
        if (step.thumb1 >= 0) dialog->SendMessage(CUSTOM_SLIDER_THUMB1, step.thumb1, 0);
        ASSERT_EQ(dialog->GetZoomIndex(), step.zoom);

        // The frame as the window holds it (mirrored by the hand-over, with the window's levels), rendered whole.
        CVelImage shown(dialog->GetFrame());
        ASSERT_EQ(shown.GetWidth(), step.width);
        CMemoryDIB whole;
        ASSERT_EQ(whole.Create(nullptr, step.width, step.height), 1);
        RenderDisplay(shown, whole, nullptr, {});
        const QImage picture = dialog->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);

        // A whole frame sits centred in the picture; at zoom k each sample is a k x k block about the centre.
        const int k = step.zoom - 2;  // zooms 3 .. 6 are 1:1 .. 4:1
        const int left = centre.x - step.width / 2, top = centre.y - step.height / 2;
        const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
        int checked = 0, wrong = 0;
        for (int y = frameRect.top + 4; y < frameRect.bottom - 4; ++y)
            for (int x = frameRect.left + 4; x < frameRect.right - 4; ++x) {
                const int sx = floorDiv(x - centre.x, k) + centre.x - left;
                const int sy = floorDiv(y - centre.y, k) + centre.y - top;
                if (sx < 0 || sy < 0 || sx >= step.width || sy >= step.height) continue;
                const BYTE* expected = whole.GetImageAdr32(sx, sy);
                const QRgb got = picture.pixel(x, y);
                ++checked;
                if (qRed(got) != expected[2] || qGreen(got) != expected[1] || qBlue(got) != expected[0]) {
                    if (++wrong <= 3)
                        ADD_FAILURE() << "at (" << x << ", " << y << ") sample (" << sx << ", " << sy << ")";
                }
            }
        EXPECT_GT(checked, 1000);
        EXPECT_EQ(wrong, 0) << "of " << checked;
    }
    CMemoryDIB::SetScreenDepthForTest(0);
}

TEST_F(FocusWindowTest, HistoryRingWrapsAndKeepsItsBounds)
{
    ASSERT_TRUE(history.Show(&owner, TRUE));
    history.OnFchBtnClear();
    const int capacity = history.GetHistory().GetCapacity();
    for (int i = 0; i < capacity + 10; ++i) history.Add(1000 + i);
    EXPECT_EQ(history.GetDataSize(), capacity - 1);
    EXPECT_EQ(history.GetHistory().GetAt(0), 1000 + 11) << "the oldest dropped out";
    EXPECT_EQ(history.GetHistory().GetMinOfMax(), 1000) << "a value that dropped out still bounds";
    EXPECT_EQ(history.GetHistory().GetMaxOfMax(), 1000 + capacity + 9);
    history.UpdateWindow();
    // Flat values: the graph scale has a span all the same.
    history.OnFchBtnClear();
    EXPECT_EQ(history.GetDataSize(), 0);
    for (int i = 0; i < 3; ++i) history.Add(500);
    const int y = CDlgCcdFocusHistory::ValueToY(500, 500, 500, 100);
    EXPECT_GE(y, 0);
    EXPECT_LE(y, 100);
    history.UpdateWindow();
}

TEST_F(FocusWindowTest, PanelSlewsWhileHeldAndStopsOnReleaseAndOnHide)
{
    AfxTestClick(dialog.get(), Focus::IDC_TELESCOPE);
    EXPECT_TRUE(dialog->IsPanelShown());
    SetSpeed(cat->TelGetSlewSpeedMax() - 1);
    ASSERT_TRUE(cat->TelSync(3.0, 40.0, 0));

    // Held: moves on; released between ticks: stops at once.
    Press(Focus::IDC_SOUTH);
    Tick();
    EXPECT_TRUE(Moving());
    Tick();
    Release(Focus::IDC_SOUTH);
    EXPECT_FALSE(Moving()) << "the stop went out with the release";
    EXPECT_LT(Dec(), 40.0);

    // Hidden while held: the stop goes out first.
    Press(Focus::IDC_NORTH);
    Tick();
    EXPECT_TRUE(Moving());
    dialog->Show(FALSE);
    EXPECT_FALSE(Moving()) << "hiding stopped the held direction";
    EXPECT_FALSE(dialog->IsWindowVisible());
    // After showing again the buttons start released.
    dialog->GetDlgItem(Focus::IDC_NORTH)->SendMessage(BM_SETSTATE, FALSE, 0);
    dialog->Show(TRUE);
    Tick();
    EXPECT_FALSE(Moving());

    // Cancel with a held direction stops it too.
    Press(Focus::IDC_EAST_BTN);
    Tick();
    double ra0 = 0, dec0 = 0, ra1 = 0, dec1 = 0;
    cat->TelGetPos(&ra0, &dec0);
    AfxTestClick(dialog.get(), IDCANCEL);
    WaitUntil([] { return false; }, 100);
    cat->TelGetPos(&ra0, &dec0);
    WaitUntil([] { return false; }, 150);
    cat->TelGetPos(&ra1, &dec1);
    EXPECT_NEAR(ra1, ra0, 1e-4);
}

TEST_F(FocusWindowTest, RollPierAndDragSettingsAreStoredAndTurnTheButtons)
{
    AfxTestClick(dialog.get(), Focus::IDC_TELESCOPE);
    AfxTestSetText(dialog.get(), Focus::IDC_ROLL, "0");  // the buttons at their homes
    const CPoint north = dialog->GetSlewButtonCentre(0), south = dialog->GetSlewButtonCentre(3);
    const CPoint east = dialog->GetSlewButtonCentre(1), west = dialog->GetSlewButtonCentre(2);
    AfxTestSetText(dialog.get(), Focus::IDC_ROLL, "90");
    EXPECT_DOUBLE_EQ(cat->CcdGetCameraRoll(), 90.0);
    // A quarter turn: each button stands where its neighbour stood.
    const CPoint centre((east.x + west.x) / 2, (north.y + south.y) / 2);
    const CPoint turned = FocusRotatePoint(north, centre, 90.0);
    EXPECT_LE(std::abs(dialog->GetSlewButtonCentre(0).x - turned.x), 1);
    EXPECT_LE(std::abs(dialog->GetSlewButtonCentre(0).y - turned.y), 1);
    // The spin steps by a degree, wrapping into 0..360.
    AfxTestSetText(dialog.get(), Focus::IDC_ROLL, "0");
    AfxTestSpin(dialog.get(), Focus::IDC_ROLL_SPIN, -1);
    EXPECT_DOUBLE_EQ(dialog->GetRoll(), 359.0);
    EXPECT_DOUBLE_EQ(cat->CcdGetCameraRoll(), 359.0);
    EXPECT_EQ(AfxTestText(dialog.get(), Focus::IDC_ROLL), CString("359"));
    // A solved roll fits the box with two decimals and is kept whole when the form is read.
    cat->CcdSetCameraRoll(123.4567006656);
    ASSERT_TRUE(dialog->Show(&owner, TRUE));
    EXPECT_EQ(AfxTestText(dialog.get(), Focus::IDC_ROLL), CString("123.46"));
    ASSERT_TRUE(dialog->UpdateData(TRUE));
    EXPECT_DOUBLE_EQ(dialog->GetRoll(), 123.4567006656);
    EXPECT_DOUBLE_EQ(cat->CcdGetCameraRoll(), 123.4567006656);
    AfxTestSetText(dialog.get(), Focus::IDC_ROLL, "0");
    AfxTestSpin(dialog.get(), Focus::IDC_ROLL_SPIN, -1);

    AfxTestClick(dialog.get(), Focus::IDC_WEST);
    EXPECT_EQ(cat->TelGetTelescopeEast(), 0);
    AfxTestClick(dialog.get(), Focus::IDC_EAST);
    EXPECT_EQ(cat->TelGetTelescopeEast(), 1);

    AfxTestCheck(dialog.get(), Focus::IDC_DRAG);
    AfxTestClick(dialog.get(), IDCANCEL);
    int drag = 0;
    double roll = 0;
    CRegistry::Read("DlgCcdFocus", "DragTelescope", 0, &drag);
    CRegistry::Read("DlgCcdFocus", "CameraRoll", 0.0, &roll);
    EXPECT_EQ(drag, 1);
    EXPECT_DOUBLE_EQ(roll, 359.0);
}

TEST_F(FocusWindowTest, SyncGoesToTheClickedObjectOnlyWithAChart)
{
    AfxTestClick(dialog.get(), Focus::IDC_TELESCOPE);
    EXPECT_FALSE(dialog->GetDlgItem(Focus::IDC_SYNC)->IsWindowEnabled()) << "no chart yet";
    CCorVelEx chart;
    dialog->SetCorVel(&chart);
    dialog->UpdateStatus();
    EXPECT_TRUE(dialog->GetDlgItem(Focus::IDC_SYNC)->IsWindowEnabled());
    // Nothing clicked: no sync.
    ASSERT_TRUE(cat->TelSync(3.0, 40.0, 0));
    AfxTestClick(dialog.get(), Focus::IDC_SYNC);
    double ra = 0, dec = 0;
    cat->TelGetPos(&ra, &dec);
    EXPECT_NEAR(dec, 40.0, 1e-3);

    chart.Doit("ClickData.Object = Solar.Planet.Jupiter");
    ASSERT_FALSE(chart.GetClickDataObject().IsEmpty());
    const double wantRa = chart.GetClickDataRA(), wantDec = chart.GetClickDataDec();
    AfxTestClick(dialog.get(), Focus::IDC_SYNC);
    cat->TelGetPos(&ra, &dec);
    EXPECT_NEAR(ra, wantRa, 1e-3);
    EXPECT_NEAR(dec, wantDec, 1e-3);
    dialog->SetCorVel(nullptr);
}

TEST_F(FocusWindowTest, DragInThePictureMovesThePointingAfterConfirmation)
{
    CCorVelEx chart;  // the horizon check of a goto asks the chart
    cat->SetCorVel(&chart);
    ASSERT_TRUE(cat->TelSync(3.0, 80.0, 0));
    ASSERT_TRUE(ShootOnce());
    // The picture's two cursors come from the resources.
    EXPECT_TRUE(AfxLoadCursor(4015));
    EXPECT_TRUE(AfxLoadCursor(4016));
    AfxTestCheck(dialog.get(), Focus::IDC_DRAG);
    CWnd* frame = dialog->GetDlgItem(CPicSampleDialog::kFrameId);
    CRect rc;
    frame->GetWindowRect(&rc);
    dialog->ScreenToClient(&rc);
    const CPoint from = rc.CenterPoint(), to = from + CPoint(40, 0);

    answer = IDCANCEL;
    dialog->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    dialog->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find("導入位置を移動"), -1);
    double ra = 0, dec = 0;
    cat->TelGetPos(&ra, &dec);
    EXPECT_NEAR(ra, 3.0, 1e-4) << "cancelled: the mount stays";

    answer = IDOK;
    dialog->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    dialog->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    ASSERT_EQ(boxes.size(), 2u);
    ASSERT_TRUE(WaitUntil([&] {
        cat->TelGetPos(&ra, &dec);
        return std::fabs(ra - 3.0) > 1e-4;
    }));
    EXPECT_NEAR(dec, 80.0, 0.05) << "a sideways drag moves in right ascension";
    cat->SetCorVel(nullptr);
}

TEST_F(FocusWindowTest, MatchingSettingsAreHeldInRangeAndGoToTheControllerOnOk)
{
    cat->ImageMatchingSetLimitMag(11.5);
    cat->ImageMatchingSetGscPath("/tmp/catalogue");
    CDlgCatMatchingSetting dlg(cat.get());
    AfxTestWhenModal([](CWnd* d) {
        CString text;
        d->GetDlgItemText(4238, text);
        EXPECT_EQ(text, CString("11.5")) << "the controller's value is shown";
        AfxTestSetText(d, 4249, "500");
        d->GetDlgItemText(4249, text);
        EXPECT_EQ(text, CString("180.0")) << "the search radius is held in 0..180";
        AfxTestSpin(d, 4316, -1);
        AfxTestSetText(d, 4239, "-4");
        d->GetDlgItemText(4239, text);
        EXPECT_EQ(text, CString("0"));
        AfxTestCheck(d, 4240);
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_DOUBLE_EQ(cat->ImageMatchingGetSearchRadius(), 180.0);
    EXPECT_NEAR(std::fabs(cat->ImageMatchingGetLimitMag() - 11.5), 0.1, 1e-9) << "one spin step";
    EXPECT_EQ(cat->ImageMatchingGetStarCountToRemove(), 0);
    EXPECT_EQ(cat->ImageMatchingGetPairing(), 1);
    EXPECT_EQ(cat->ImageMatchingGetGscPath(), CString("/tmp/catalogue"));
}

// The catalogue group's letter typed as the observer types it (Alt, G) puts the caret in the path field under
// the group; a folder typed key by key into any numeric field is not taken as a number: OK says so and keeps
// the dialog, the field keeps what was typed and takes the caret, and nothing reaches the controller.
TEST_F(FocusWindowTest, MatchingSettingsGroupLetterAndAFolderTypedIntoANumber)
{
    cat->ImageMatchingSetGscPath("/tmp/catalogue");
    cat->ImageMatchingSetSearchRadius(5.0);
    const struct {
        UINT field;
        const char* name;
    } numbers[] = {{4249, "search radius"}, {4238, "limiting magnitude"}, {4239, "stars to remove"},
                   {4283, "exposure"},      {4278, "cool threshold"},     {4281, "hot threshold"}};
    for (const auto& number : numbers) {
        boxes.clear();
        answer = IDOK;
        CDlgCatMatchingSetting dlg(cat.get());
        AfxTestWhenModal([&](CWnd* d) {
            QWidget* window = d->GetWidget();
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 2000));
            QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
            QTest::keyClick(window, Qt::Key_G, Qt::AltModifier);
            QTest::keyRelease(window, Qt::Key_Alt);
            EXPECT_EQ(QApplication::focusWidget(), d->GetDlgItem(4275)->GetWidget()) << "Alt+G reaches the path field";

            QWidget* field = d->GetDlgItem(number.field)->GetWidget();
            field->setFocus();
            static_cast<QLineEdit*>(field)->selectAll();
            QTest::keyClicks(field, "/data/gsc");
            AfxTestClick(d, IDOK);
            EXPECT_EQ(boxes, std::vector<CString>{"正しい数値を入力してください。"}) << number.name;
            EXPECT_EQ(AfxTestText(d, number.field), CString("/data/gsc")) << number.name << ": what was typed stays";
            EXPECT_EQ(QApplication::focusWidget(), field) << number.name << ": the caret goes to the field";
            EXPECT_EQ(AfxTestText(d, 4275), CString("/tmp/catalogue"));
            AfxTestClick(d, IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << number.name;
        EXPECT_EQ(cat->ImageMatchingGetSearchRadius(), 5.0) << number.name;
    }
    boxes.clear();
}

// The positions and the roll fit their boxes: minutes and roll with fixed decimals; the display rounding
// never replaces the roll the caller reads back, a typed roll does.
TEST(MatchingDialog, PositionsAndRollAreShownWithFixedDecimals)
{
    CDlgCatImageMatching dlg(nullptr, nullptr);
    dlg.m_dTelRa = 5.0879111;   // 5 h 5.274666 m
    dlg.m_dTelDec = -5.6336713;  // -5 deg 38.02 '
    dlg.m_dResultRa = 5.5161296;
    dlg.m_dResultDec = 89.999999;
    dlg.m_dRoll = 123.4567006656;
    ASSERT_TRUE(dlg.Create(CDlgCatImageMatching::IDD, nullptr));
    const std::pair<int, const char*> shown[] = {{4224, "5"},   {4225, "5.27"},  {4226, "-5"},
                                                 {4227, "38.0"}, {4228, "5"},     {4229, "30.97"},
                                                 {4230, "+90"},  {4231, "0.0"},   {4232, "123.46"}};
    for (const auto& [id, text] : shown) EXPECT_EQ(AfxTestText(&dlg, id), CString(text)) << id;
    EXPECT_FALSE(dlg.GetDlgItem(4223)->IsWindowEnabled()) << "no image to match";
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_DOUBLE_EQ(dlg.m_dRoll, 123.4567006656);
    dlg.SetDlgItemText(4232, "-12.5");
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_DOUBLE_EQ(dlg.m_dRoll, -12.5);
    dlg.DestroyWindow();
}

// Image matching of focus frames: the mount points a little away from where it believes, the camera draws
// the sky where it really points, and a small catalogue holds the same stars.
class MatchingTest : public FocusWindowTest {
protected:
    void SetUp() override
    {
        FocusWindowTest::SetUp();
        cat->SetCorVel(&chart);  // the horizon check of a goto asks the chart
        double ra = 0, dec = 0;
        ASSERT_TRUE(cat->TelGetPos(&ra, &dec));
        ASSERT_TRUE(cat->TelLook(ra, 60.0, 0));  // on the meridian
        ASSERT_TRUE(WaitUntil([&] { return !cat->TelIsBusy() && cat->TelGetPos(&ra, &dec) && std::fabs(dec - 60.0) < 1e-6; }));
        trueRa = ra, trueDec = dec;
        // The mount believes it points 0.2 degrees further north.
        ASSERT_TRUE(cat->TelSync(ra, dec + 0.2, 0));
        CCatGscWriter writer;
        ASSERT_NE(writer.WriteSimSky(Folder(), trueRa * 15.0, trueDec, 3.5, 12.0), 0) << writer.GetErrorText().str();
        cat->ImageMatchingSetGscPath(Folder());
        cat->ImageMatchingSetLimitMag(12.0);
    }
    void TearDown() override
    {
        if (cat) cat->SetCorVel(nullptr);
        FocusWindowTest::TearDown();
    }
    CString Folder() const { return CString(dir.path().toStdString()); }

    QTemporaryDir dir;
    CCorVelEx chart;
    double trueRa = 0, trueDec = 0;
};

TEST_F(MatchingTest, AFocusFrameIsMatchedThenSyncedAndRepointed)
{
    Watchdog watchdog(std::chrono::seconds(60));
    ASSERT_TRUE(ShootOnce());
    boxes.clear();
    int matched = 0;
    double resultRa = 0, resultDec = 0;
    AfxTestWhenModal([&](CWnd* d) {
        auto* m = static_cast<CDlgCatImageMatching*>(d);
        EXPECT_FALSE(d->GetDlgItem(4234)->IsWindowEnabled()) << "nothing to sync before a result";
        EXPECT_NEAR(m->m_dTelDec, trueDec + 0.2, 1e-6) << "the believed pointing of the frame";
        AfxTestClick(d, 4223);
        matched = m->m_bResultValid;
        resultRa = m->m_dResultRa, resultDec = m->m_dResultDec;
        if (!matched) {
            AfxTestClick(d, IDOK);
            return;
        }
        EXPECT_TRUE(d->GetDlgItem(4234)->IsWindowEnabled());
        AfxTestClick(d, 4234);  // sync: the mount learns where it points
        double ra = 0, dec = 0;
        cat->TelGetPos(&ra, &dec);
        EXPECT_NEAR(dec, trueDec, 0.01);
        AfxTestClick(d, 4233);  // re-point: goes where it was aimed
        EXPECT_TRUE(WaitUntil([&] { return !cat->TelIsBusy() && cat->TelGetPos(&ra, &dec) && std::fabs(dec - (trueDec + 0.2)) < 1e-3; }));
        AfxTestClick(d, IDOK);
    });
    AfxTestClick(dialog.get(), Focus::IDC_MATCH);
    ASSERT_EQ(matched, 1) << (boxes.empty() ? "" : boxes.back().GetString());
    EXPECT_NEAR(resultDec, trueDec, 0.01);
    EXPECT_NEAR(std::remainder((resultRa - trueRa) * 15.0, 360.0) * std::cos(trueDec * M_PI / 180.0), 0.0, 0.01);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], CString("再同期します"));
    EXPECT_EQ(boxes[1], CString("再導入します"));
    EXPECT_DOUBLE_EQ(cat->CcdGetCameraRoll(), dialog->GetRoll()) << "the solved roll went to the controller";
}

TEST_F(MatchingTest, CatalogueAndImageErrorsAreTold)
{
    ASSERT_TRUE(ShootOnce());
    CVelImage frame(dialog->GetFrame());
    QTemporaryDir empty;
    CCatGscWriter writer;
    ASSERT_NE(writer.Write(empty.path().toUtf8().constData(), {}), 0);
    cat->ImageMatchingSetGscPath(CString(empty.path().toStdString()));
    boxes.clear();
    {
        CDlgCatImageMatching dlg(cat.get(), &frame);
        dlg.m_dTelRa = trueRa, dlg.m_dTelDec = trueDec;
        cat->CcdGetChipAngle(0, &dlg.m_dFieldWidth, &dlg.m_dFieldHeight);
        AfxTestWhenModal([&](CWnd* d) {
            AfxTestClick(d, 4223);
            EXPECT_FALSE(d->GetDlgItem(4234)->IsWindowEnabled());
            AfxTestClick(d, IDOK);
        });
        dlg.DoModal();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].Find("GSC"), -1) << boxes[0].GetString();
    }
    cat->ImageMatchingSetGscPath(Folder());
    CVelImage blank;
    boxes.clear();
    {
        CDlgCatImageMatching dlg(cat.get(), &blank);
        dlg.m_dTelRa = trueRa, dlg.m_dTelDec = trueDec;
        AfxTestWhenModal([&](CWnd* d) {
            AfxTestClick(d, 4223);
            AfxTestClick(d, IDOK);
        });
        dlg.DoModal();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].Find("画像が正しくありません"), -1) << boxes[0].GetString();
    }
}

TEST_F(MatchingTest, CancelEndsTheRunOnlyOnceTheWorkerLetGo)
{
    Watchdog watchdog(std::chrono::seconds(60));
    ASSERT_TRUE(ShootOnce());
    CVelImage frame(dialog->GetFrame());
    CDlgCatImageMatching dlg(cat.get(), &frame);
    dlg.m_dTelRa = trueRa, dlg.m_dTelDec = trueDec + 0.2;
    cat->CcdGetChipAngle(0, &dlg.m_dFieldWidth, &dlg.m_dFieldHeight);
    bool busyAtEnd = true, busyAtCancel = false, stopping = false;
    AfxTestWhenModal([&](CWnd* d) {
        AfxTestWhenModal(
            [&](CWnd* progress) {
                busyAtCancel = cat->ImageMatchingIsBusy() != 0;
                AfxTestClick(progress, IDCANCEL);
                stopping = static_cast<CDlgCatMatchingProgress*>(progress)->IsStopping() != FALSE;
                if (busyAtCancel) {
                    EXPECT_TRUE(progress->GetSafeHwnd()) << "still up while the worker holds the image";
                }
            },
            10000);
        AfxTestClick(d, 4223);
        busyAtEnd = cat->ImageMatchingIsBusy() != 0;
        EXPECT_FALSE(dlg.m_bResultValid) << "a cancelled run gives no result";
        EXPECT_FALSE(d->GetDlgItem(4233)->IsWindowEnabled());
        AfxTestClick(d, IDOK);
    });
    dlg.DoModal();
    EXPECT_FALSE(busyAtEnd);
    EXPECT_TRUE(busyAtCancel) << "the run was over before the cancel";
    EXPECT_EQ(stopping, busyAtCancel);
    EXPECT_TRUE(boxes.empty()) << boxes.front().GetString();
}

}  // namespace

// A window opened while the controller already holds a roll turns the buttons about the template's
// centre of the four; none is left at the window's corner.
// A focus window of its own over a controller with the emulated camera connected; no stored placement.
class FocusWindowAlone : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* section : {"DlgCcdFocus", "DlgExposure"}) CRegistry::DeleteSection(CRegistry::keyProduct, section);
        CRegistry::Write("CcdEmulation", "Emulation", 1);
        ASSERT_TRUE(owner.CreateRecorder());
        cat.Start();
        ASSERT_EQ(cat.CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    }
    void TearDown() override
    {
        cat.End();
        fw::DrainUiInbox();
        owner.DestroyWindow();
        for (const char* section : {"DlgCcdFocus", "DlgExposure"}) CRegistry::DeleteSection(CRegistry::keyProduct, section);
    }
    CRecordingWnd owner;
    CCat cat{&owner};
};

TEST_F(FocusWindowAlone, ButtonsOpenTurnedByTheControllersRoll)
{
    ASSERT_EQ(cat.TelConnect(), 1);
    for (double roll : {0.0, 30.0, 359.99}) {
        SCOPED_TRACE(roll);
        cat.CcdSetCameraRoll(roll);
        CDlgCcdFocus dialog(&cat, nullptr, nullptr, &owner);
        ASSERT_TRUE(dialog.Show(&owner, TRUE));
        EXPECT_DOUBLE_EQ(dialog.GetRoll(), roll);
        EXPECT_DOUBLE_EQ(cat.CcdGetCameraRoll(), roll);
        AfxTestClick(&dialog, Focus::IDC_TELESCOPE);
        const CPoint centre(740, 108);  // of the template's north (740, 74), east, west and south buttons
        const CPoint home[4] = {{740, 74}, {706, 108}, {774, 108}, {740, 142}};
        for (int i = 0; i < 4; ++i) {
            const CPoint want = FocusRotatePoint(home[i], centre, roll), got = dialog.GetSlewButtonCentre(i);
            EXPECT_LE(std::abs(got.x - want.x), 1) << "button " << i;
            EXPECT_LE(std::abs(got.y - want.y), 1) << "button " << i;
        }
        dialog.DestroyWindow();
    }
}

// The window opens whole wherever it is put: at its own stored placement, at the exposure window's (which it
// takes when shown), smaller or larger than its controls need, partly off the screen. The right-hand column
// keeps its margin to the right edge, nothing is cut or lies outside, and the window stands on the screen at
// least at the size its controls need (the template's without the hidden panel).
TEST_F(FocusWindowAlone, OpensWholeAtEveryStoredPlacement)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const CSize least(824 - Focus::kPanelWidth, 506);  // the template without its panel
    const int margin = 824 - Focus::kPanelWidth - 652;  // the right-hand column's, in the template
    const struct {
        const char* own;
        const char* exposure;
    } places[] = {
        {"467,227,664,506,0,0", "467,227,791,359,0,0"},  // the first night's, the exposure window's wider
        {"467,227,791,506,0,0", "467,227,791,506,0,0"},
        {"10,10,300,200,0,0", "10,10,300,200,0,0"},      // smaller than the controls need
        {"0,0,1400,900,0,0", "0,0,1400,900,0,0"},        // larger
        {"-400,-100,664,506,0,0", "20000,20000,700,520,0,0"},  // off the screen
        {"467,227,664,506,0,0", nullptr},                // no exposure window yet
    };
    for (const auto& place : places) {
        SCOPED_TRACE(std::string(place.own) + " / " + (place.exposure ? place.exposure : "none"));
        CRegistry::DeleteSection(CRegistry::keyProduct, "DlgCcdFocus");
        CRegistry::DeleteSection(CRegistry::keyProduct, "DlgExposure");
        CRegistry::Write("DlgCcdFocus", "Position", place.own);
        if (place.exposure) CRegistry::Write("DlgExposure", "Position", place.exposure);
        Focus dialog(&cat, nullptr, nullptr, &owner);
        ASSERT_TRUE(dialog.Show(&owner, TRUE));
        QCoreApplication::processEvents();
        CRect client;
        dialog.GetClientRect(&client);
        EXPECT_GE(client.Width(), least.cx);
        EXPECT_GE(client.Height(), least.cy);
        const QRect window = dialog.GetWidget()->geometry();
        // (its top left corner and its size: the platform adds the frame's margins round the placement)
        EXPECT_TRUE(screen.contains(window.topLeft()) && window.width() <= screen.width() &&
                    window.height() <= screen.height())
            << "off the screen: " << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
        for (int id : {Focus::IDC_TIME, Focus::IDC_TIME_SPIN, Focus::IDC_BINNING, Focus::IDC_ZOOM_DOWN,
                       Focus::IDC_LEVEL_MAX, Focus::IDC_TELESCOPE, Focus::IDC_HISTORY}) {
            CRect r;
            dialog.GetDlgItem(id)->GetWindowRect(&r);
            dialog.ScreenToClient(&r);
            CRect inside;
            EXPECT_TRUE(inside.IntersectRect(&client, &r) && inside == r) << "control " << id << " cut";
        }
        CRect telescope;
        dialog.GetDlgItem(Focus::IDC_TELESCOPE)->GetWindowRect(&telescope);
        dialog.ScreenToClient(&telescope);
        EXPECT_EQ(client.right - telescope.right, margin) << "the right-hand column left its edge";
        for (const QString& fault : AfxGalleryLayoutFaults(dialog.GetWidget())) ADD_FAILURE() << fault.toStdString();
        // A resize after it opens: the column follows the right edge.
        dialog.SetWindowPos(nullptr, 0, 0, 1000, 600, SWP_NOMOVE | SWP_NOZORDER);
        dialog.GetClientRect(&client);
        dialog.GetDlgItem(Focus::IDC_TELESCOPE)->GetWindowRect(&telescope);
        dialog.ScreenToClient(&telescope);
        EXPECT_EQ(client.right - telescope.right, margin) << "after a resize to 1000 x 600";
        dialog.DestroyWindow();
    }
}
