// A night at the telescope, after the series: a sequential list of two targets clicked in the chart, each
// with its exposures, run with goto and auto-save and stopped once by Esc, where the observer goes on; then
// the mosaic settings for a 2 x 2 field around where the mount points.
#include "NightScenario.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "BarSearch.h"
#include "ChartCommandIds.h"
#include "ChartWidget.h"
#include "DlgCatWaiting.h"
#include "DlgExposureSched.h"
#include "DlgMosaic.h"
#include "DlgSequential.h"
#include "SequenceText.h"

namespace night {

// The object the search bar centres, clicked where the chart shows it once it shows it about its middle, as a
// user clicks what they see; the list's target line after it. (The chart follows the clock as it runs, so the
// object drifts from the exact middle as slowly or quickly as the frames after the search come.)
CString Night::ClickInChart(const char* name, CDlgSequential* list)
{
    chart::ChartWidget* view = frame->m_pCorVel ? frame->m_pCorVel->GetChartWidget() : nullptr;
    EXPECT_NE(view, nullptr);
    if (!view) return CString();
    // The frames the chart paints from the search on, which a failure counts.
    struct PaintCount final : QObject {
        int painted = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) ++painted;
            return false;
        }
    } paints;
    view->installEventFilter(&paints);
    SearchBar(name);
    const std::string found = frame->m_wndCorVel.GetSearchBar().GetFoundObject().GetString();
    EXPECT_FALSE(found.empty()) << name << ": the search bar centred nothing";
    if (found.empty()) return CString();
    const QPoint middle = view->rect().center();
    const double near = std::min(view->width(), view->height()) / 8.0;
    QPoint at;
    double off = -1.0;  // how far from the middle the last frame shows it (-1: not at all)
    const auto shownNearMiddle = [&] {
        off = -1.0;
        for (const chart::RenderMark& m : view->LastFrame().marks) {
            if (m.reference != found) continue;
            off = std::hypot(m.at.x - middle.x(), m.at.y - middle.y());
            at = QPoint(static_cast<int>(std::lround(m.at.x)), static_cast<int>(std::lround(m.at.y)));
            return off <= near;
        }
        return false;
    };
    EXPECT_TRUE(WaitUntil([&] {
        Pump(1);
        return shownNearMiddle();
    }, 30000)) << name << " (" << found << "): the chart never showed it about its middle; the last frame "
               << (off < 0 ? std::string("did not show it") : "showed it " + std::to_string(off) + " pixels off")
               << " (" << paints.painted << " frames painted since the search, the view "
               << (view->isVisible() ? "shown" : "hidden") << ")";
    view->removeEventFilter(&paints);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
    Pump();
    return AfxTestText(list, CDlgSequential::IDC_SEQ_STC_TARGET);
}

// README step 11. Two targets from chart clicks, two short frames each, run with goto and quiet auto-save.
void Night::RunSequence()
{
    CCat* cat = frame->m_pCat;
    const QString folder = data + "/night/sequence";
    SetAutoSave(true, folder, "seq");
    // The simulated mount settles at once: no wait after a goto (the waiting dialog of the camera menu).
    MenuDialog(CMainFrame::ID_CAT_WAITING, [&](CWnd* d) {
        AfxTestSetText(d, CDlgCatWaiting::IDC_WTG_EDT_GOTO, "0");
        AfxTestClick(d, IDOK);
    });
    EXPECT_EQ(cat->GetGotoWaitSec(), 0);

    Key(Qt::Key_H, Qt::ControlModifier);
    CDlgSequential* list = frame->m_pDlgSequential;
    ASSERT_TRUE(list && list->GetSafeHwnd() && list->IsWindowVisible()) << "Ctrl+H shows the sequential list";

    // Two objects that never set at the program's northern sites.
    const char* const objects[] = {"M81", "Polaris"};
    std::vector<CString> targets;
    for (const char* object : objects) {
        const CString target = ClickInChart(object, list);
        EXPECT_FALSE(target.IsEmpty()) << object << ": the click gave the list no target";
        targets.push_back(target);
        ASSERT_TRUE(AfxTestClick(list, CDlgSequential::IDC_SEQ_BTN_ADD)) << object;
    }
    EXPECT_NE(targets[0], targets[1]) << "each click picked its own object";
    auto* entries = static_cast<CListBox*>(list->GetDlgItem(CDlgSequential::IDC_SEQ_LST_TARGET));
    ASSERT_EQ(entries->GetCount(), 2);
    SnapChart("sequence_click", "星図で撮影対象をクリック");

    // Each target's exposures in the scheduled-exposure dialog: two frames of 60 s.
    for (int i = 0; i < 2; ++i) {
        AfxTestSelect(list, CDlgSequential::IDC_SEQ_LST_TARGET, i);
        bool edited = false;
        AfxTestWhenModal([&](CWnd* sched) {
            edited = true;
            AfxTestSetText(sched, CDlgExposure::IDC_EXP_EDT_TIME, "60");
            AfxTestSetText(sched, CDlgExposure::IDC_EXP_EDT_COUNT, "2");
            if (i == 0) Snap(sched, "sequence_exposures", "対象ごとの撮影条件");
            AfxTestClick(sched, IDOK);
        });
        ASSERT_TRUE(AfxTestClick(list, CDlgSequential::IDC_SEQ_BTN_EDIT));
        EXPECT_TRUE(edited) << "the edit button opens the scheduled-exposure dialog";
    }
    EXPECT_FALSE(AfxTestText(list, CDlgSequential::IDC_SEQ_STC_TOTAL).IsEmpty());
    Snap(list, "sequence_list", "ｽｹｼﾞｭｰﾙ撮像: 2つの対象");

    // The run; Esc once while it runs, and the observer goes on.
    ASSERT_TRUE(WaitUntil([&] {
        Pump(1);
        return list->GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
    }, 5000)) << "camera, mount and a list: the run can start";
    const CString start = AfxTestText(list, IDOK);
    TestClockPump exposing(kExposurePumpMs);
    ASSERT_TRUE(AfxTestClick(list, IDOK));
    EXPECT_TRUE(cat->IsCcdSequenceBusy()) << "the list runs";
    Snap(list, "sequence_running", "ｽｹｼﾞｭｰﾙ撮像の実行中");
    int questions = 0;
    bool escaped = false, running = true;
    const auto began = std::chrono::steady_clock::now();
    while (running && std::chrono::steady_clock::now() - began < std::chrono::minutes(2)) {
        Pump(1);
        if (!escaped && cat->IsCcdSequenceBusy()) {
            escaped = true;
            std::function<void(CWnd*)> goOn = [&](CWnd* ask) {
                if (++questions == 1) {
                    Snap(ask, "sequence_abort_question", "Esc: ｽｹｼﾞｭｰﾙ撮像を中断するか");
                    AfxTestWhenModal(goOn, 300);
                }
                AfxTestClick(ask, IDCANCEL);
            };
            AfxTestWhenModal(goOn, 2000);
            QTest::keyClick(frame->GetWidget(), Qt::Key_Escape);
            EXPECT_TRUE(WaitUntil([&] {
                Pump(1);
                return questions >= 1;
            }, 5000)) << "Esc asks whether to stop the list";
            Pump(20);
        }
        running = AfxTestText(list, IDOK) != start;
    }
    ASSERT_FALSE(running) << "the list did not end";
    EXPECT_TRUE(escaped);
    Pump(20);

    // Every frame was taken and saved, the last where the second target stands.
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 4) << "two frames of each target, none lost to the question";
    for (const QString& name : files)
        EXPECT_EQ(MissingCards((folder + "/" + name).toStdString()), 0) << name.toStdString();
    EXPECT_EQ(entries->GetCount(), 2) << "the list stays after its run";
    Snap(list, "sequence_done", "ｽｹｼﾞｭｰﾙ撮像の終了");
    QTest::keyClick(list->GetWidget(), Qt::Key_Escape);
    Pump();
    EXPECT_FALSE(list->IsWindowVisible()) << "Esc closes the list window";
}

// README step 11, the mosaic. The mosaic settings from the camera menu: the centre is where the mount points; 2 x 2 frames
// with 10 % overlap, whose size the camera's field gives.
void Night::SetMosaic()
{
    CCat* cat = frame->m_pCat;
    double ra = 0.0, dec = 0.0;
    ASSERT_EQ(cat->TelGetPos(&ra, &dec), 1);
    const MosaicCentre mount = MosaicCentreFromPosition(ra, dec);
    CString sizeShown;
    MenuDialog(CMainFrame::ID_CCD_MOSAIC, [&](CWnd* d) {
        EXPECT_EQ(AfxTestText(d, CDlgMosaic::IDC_MOS_EDT_RAH).GetString(), std::to_string(mount.raH));
        EXPECT_EQ(AfxTestText(d, CDlgMosaic::IDC_MOS_EDT_RAM).GetString(), std::to_string(mount.raM));
        EXPECT_EQ(AfxTestText(d, CDlgMosaic::IDC_MOS_EDT_DECD), MosaicDegreeText(mount));
        AfxTestClick(d, CDlgMosaic::IDC_MOS_RD_NUMBER);
        AfxTestSetText(d, CDlgMosaic::IDC_MOS_EDT_NX, "2");
        AfxTestSetText(d, CDlgMosaic::IDC_MOS_EDT_NY, "2");
        AfxTestSetText(d, CDlgMosaic::IDC_MOS_EDT_OVERLAPX, "10");
        AfxTestSetText(d, CDlgMosaic::IDC_MOS_EDT_OVERLAPY, "10");
        // The size the four frames cover, shown when the size is chosen; then back to the frames.
        AfxTestClick(d, CDlgMosaic::IDC_MOS_RD_SIZE);
        sizeShown = AfxTestText(d, CDlgMosaic::IDC_MOS_EDT_MINX);
        AfxTestClick(d, CDlgMosaic::IDC_MOS_RD_NUMBER);
        Snap(d, "mosaic", "ﾓｻﾞｲｸ撮像: 2 x 2");
        AfxTestClick(d, IDOK);
    });
    double w = 0.0, h = 0.0;
    ASSERT_EQ(cat->CcdGetChipAngle(0, &w, &h), 1) << "the camera's field is known";
    EXPECT_NEAR(atof(sizeShown.GetString()), MosaicSizeFromFrames(2, w * 60.0, 10.0), 1e-6);
    int nx = 0, ny = 0, method = -1;
    CRegistry::Read("DlgMosaic", "Nx", 0, &nx);
    CRegistry::Read("DlgMosaic", "Ny", 0, &ny);
    CRegistry::Read("DlgMosaic", "Method", -1, &method);
    EXPECT_EQ(nx, 2);
    EXPECT_EQ(ny, 2);
    EXPECT_EQ(method, 0);
}

}  // namespace night
