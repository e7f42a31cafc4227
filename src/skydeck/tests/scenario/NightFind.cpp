// A night at the telescope: the tracking chip refused beside the emulated camera, the object found with the
// chart's search bar (by day: picked among the search's objects that are up), the goto, a mistaken sync on
// the target's neighbour, and the sync after an image match of a camera frame against the catalogue that
// the README tells the observer to make.
#include <QComboBox>
#include <QLineEdit>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "BarSearch.h"
#include "DlgCatImageMatching.h"
#include "NightScenario.h"
#include "SimStarSky.h"
#include "TelCtrl.h"
#include "TelSimMount.h"

extern char** environ;

namespace night {

namespace {

// Angular distance in degrees between two places (hours, degrees).
double Apart(double ra1, double dec1, double ra2, double dec2)
{
    const double d = M_PI / 180.0;
    const double c = std::sin(dec1 * d) * std::sin(dec2 * d) +
                     std::cos(dec1 * d) * std::cos(dec2 * d) * std::cos((ra1 - ra2) * 15.0 * d);
    return std::acos(std::min(1.0, std::max(-1.0, c))) / d;
}

}  // namespace

// README step 4, the tracking chip on a port without its SBIG camera (a parallel port): the connection fails
// with a message that names it, and nothing is left half-connected (the guide step connects the chip on USB).
void Night::TrackingChipWithoutItsCamera()
{
    CCat* cat = frame->m_pCat;
    ASSERT_NE(cat, nullptr);
    KeyDialog(Qt::Key_E, Qt::ControlModifier, [&](CWnd* d) {
        EXPECT_TRUE(SelectByData(d, CDlgCatConfig::IDC_CCD_SUB, CCD_TYPE_SBIG_TRACKING));
        EXPECT_TRUE(SelectByData(d, CDlgCatConfig::IDC_PORT_SUB, CCD_PORT_LPT1));
        boxes.clear();
        answers.push_back(IDOK);
        AfxTestClick(d, CDlgCatConfig::IDC_CONNECT_SUB);
        ASSERT_EQ(boxes.size(), 1u) << "the failure is told";
        EXPECT_NE(boxes[0].Find("ﾄﾗｯｷﾝｸﾞ"), -1) << boxes[0].GetString();
        EXPECT_NE(boxes[0].Find("SBIG"), -1) << boxes[0].GetString();
        EXPECT_EQ(cat->CcdIsConnected(1), 0) << "no sub camera";
        EXPECT_EQ(cat->CcdIsConnected(0), 1) << "the emulated camera stays";
        Snap(d, "tracking_without_camera", "SBIG カメラの無いポート: ﾄﾗｯｷﾝｸﾞ CCD の接続に失敗");
        EXPECT_TRUE(SelectByData(d, CDlgCatConfig::IDC_CCD_SUB, CCD_TYPE_SUB_NONE));
        QTest::keyClick(d->GetWidget(), Qt::Key_Escape);
    });
    answers.clear();
    EXPECT_EQ(cat->CcdIsConnected(1), 0);
    EXPECT_EQ(cat->CcdIsConnected(0), 1);
    EXPECT_EQ(cat->TelIsConnected(), 1);
}

// A name typed into the chart's search bar and Enter pressed there.
void Night::SearchBar(const char* name)
{
    CBarSearch& bar = frame->m_wndCorVel.GetSearchBar();
    ASSERT_TRUE(bar.GetSafeHwnd());
    ASSERT_TRUE(AfxTestSetText(&bar, CBarSearch::IDC_SEARCH_TEXT, name));
    auto* combo = qobject_cast<QComboBox*>(bar.GetDlgItem(CBarSearch::IDC_SEARCH_TEXT)->GetWidget());
    ASSERT_TRUE(combo && combo->lineEdit());
    KeyIn(combo->lineEdit(), Qt::Key_Return);
}

// The goto from the telescope menu to the object the chart has centred: the mount slews for a minute or two
// on the night's clock, which runs fast meanwhile, and ends on it.
void Night::GotoTarget()
{
    CCat* cat = frame->m_pCat;
    ASSERT_EQ(frame->m_bRealTime, 1) << "the chart is on the present time, as the goto";
    boxes.clear();
    answers.push_back(IDOK);  // "導入しますか"
    {
        TestClockPump slewing(kExposurePumpMs);
        ASSERT_TRUE(Menu(CMainFrame::ID_TEL_GOTO));
        answers.clear();
        ASSERT_TRUE(WaitUntil([&] {
            Pump(1);
            return cat->TelIsBusy() == 0;
        }, 30000)) << "the goto never ended";
    }
    EXPECT_EQ(boxes.size(), 1u) << "the goto asks first";
    double ra = 0, dec = 0;
    ASSERT_TRUE(cat->TelGetPos(&ra, &dec));
    EXPECT_LT(Apart(ra, dec, targetChartRa, targetChartDec), 0.01) << "the mount went to " << targetName.toStdString();
    // The chart that followed the slew ends centred on the telescope, not on a point of the way; the chart is
    // set to the marker's own place, so the two agree to the text's six decimals (0.01 degrees leaves room
    // for the mount's tracking between two ticks).
    double offBy = 0;
    EXPECT_TRUE(WaitUntil([&] {
        Pump(1);
        offBy = Apart(Number(frame->ChartDoit("? View.Center.Position.RA")),
                      Number(frame->ChartDoit("? View.Center.Position.Dec")),
                      Number(frame->ChartDoit("? TelescopePos.Position.RA")),
                      Number(frame->ChartDoit("? TelescopePos.Position.Dec")));
        return offBy < 0.01;
    }, 5000)) << "the chart after the goto is centred " << offBy << " degrees from the telescope";
}

// The target's place from the chart, and its altitude now at the site.
double Night::TakeTarget(const CString& ref)
{
    targetRef = ref;
    targetChartRa = Number(frame->ChartDoit("? " + ref + ".Position.RA"));
    targetChartDec = Number(frame->ChartDoit("? " + ref + ".Position.Dec"));
    CTelSky sky;
    if (!frame->m_pCat->TelGetCtrl() || !frame->m_pCat->TelGetCtrl()->GetLastClock(&sky)) return -90.0;
    sky.jdUt = TelClockJd();
    double altitude = 0, azimuth = 0;
    TelHorizontal(15.0 * targetChartRa, targetChartDec, sky, &altitude, &azimuth);
    return altitude;
}

// README step 5 at night. The object from the chart's search bar: one below the horizon is refused with a
// message, one low in the sky is passed over as an observer would; the night takes the first of the list
// that stands high at this hour. The goto; then a mistaken sync on the target's neighbour, which the marker
// shows as a pointing error.
void Night::FindAndGoto()
{
    CCat* cat = frame->m_pCat;
    for (const char* object : {"M42", "M45", "M31", "M13", "M57", "M81"}) {
        boxes.clear();
        answers.push_back(IDOK);
        SearchBar(object);
        answers.clear();
        if (!frame->m_wndCorVel.GetClickDataObject().IsEmpty() && boxes.empty()) {
            const double altitude = TakeTarget(frame->m_wndCorVel.GetClickDataObject());
            if (altitude > 10.0) {
                targetName = object;
                RecordProperty("target_altitude", std::to_string(altitude));
                EXPECT_GE(altitude, 30.0) << object << " at the night's hour";
                break;
            }
            RecordProperty(std::string("low_") + object, std::to_string(altitude));
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << object << ": neither found nor refused";
        // Below the horizon at this hour: the night goes on with the next object of the list.
        RecordProperty(std::string("below_horizon_") + object, boxes[0].GetString());
    }
    ASSERT_FALSE(targetName.isEmpty()) << "no object of the list was found";
    const double centreRa = Number(frame->ChartDoit("? View.Center.Position.RA"));
    const double centreDec = Number(frame->ChartDoit("? View.Center.Position.Dec"));
    EXPECT_LT(Apart(targetChartRa, targetChartDec, centreRa, centreDec), 0.01) << "the chart is centred on the target";
    SnapChart("found", "検索バーで " + targetName);
    ASSERT_NO_FATAL_FAILURE(GotoTarget());

    // A mistaken sync: the observer takes the neighbour for the target (M43 for M42, just north of it),
    // centres it with the search bar and syncs the mount on it from the telescope menu; the mount now believes
    // it points there. Back to the target in the search bar, the marker shows the error.
    const char* neighbour = targetName == "M31" ? "M32" : "M43";
    ASSERT_TRUE(targetName == "M42" || targetName == "M31") << "a neighbour to sync on by mistake";
    SearchBar(neighbour);
    const CString wrong = frame->m_wndCorVel.GetClickDataObject();
    ASSERT_FALSE(wrong.IsEmpty()) << neighbour << " found";
    const double wrongRa = Number(frame->ChartDoit("? " + wrong + ".Position.RA"));
    const double wrongDec = Number(frame->ChartDoit("? " + wrong + ".Position.Dec"));
    const double mistake = Apart(wrongRa, wrongDec, targetChartRa, targetChartDec);
    boxes.clear();
    answers.push_back(IDYES);  // "同期しますか"
    ASSERT_TRUE(Menu(CMainFrame::ID_TEL_SYNC));
    answers.clear();
    EXPECT_EQ(boxes.size(), 1u) << "the sync asks first";
    double ra = 0, dec = 0;
    ASSERT_TRUE(cat->TelGetPos(&ra, &dec));
    EXPECT_LT(Apart(ra, dec, wrongRa, wrongDec), 0.01) << "the mount believes it points at " << neighbour;
    SearchBar(targetName.toUtf8().constData());
    ASSERT_EQ(frame->m_wndCorVel.GetClickDataObject(), targetRef);
    // The telescope timer moves the marker where the mount believes it points.
    double markerOffBy = 0;
    EXPECT_TRUE(WaitUntil([&] {
        Pump(1);
        markerOffBy = Apart(Number(frame->ChartDoit("? TelescopePos.Position.RA")),
                            Number(frame->ChartDoit("? TelescopePos.Position.Dec")), centreRa, centreDec);
        return std::fabs(markerOffBy - mistake) < 0.02;
    }, 5000)) << "the marker shows the pointing error: " << markerOffBy << " against " << mistake;
    RecordProperty("mistaken_sync_deg", std::to_string(mistake));
    EXPECT_GT(mistake, 0.05) << "the neighbour is a visible step away";
    SnapChart("marker_off", "同期前: 望遠鏡マーカーがずれている");
}

// README step 5 by day. 名前で検索 (Ctrl+F) with the chart on the present time: its list of deep-sky objects
// marks with "*" those below the horizon now; the observer picks the first that is not marked, sees on the
// chart how high it stands once it is centred, takes the next when it is low, and sends the mount to it.
void Night::FindUpNowAndGoto()
{
    ASSERT_EQ(frame->m_bRealTime, 1) << "the chart is on the present time";
    constexpr int kDeepSkyKind = 1062, kDeepSkyList = 1051;
    int next = 0;
    int marked = 0;
    for (int tries = 0; tries < 40 && targetName.isEmpty(); ++tries) {
        CString item;
        KeyDialog(Qt::Key_F, Qt::ControlModifier, [&](CWnd* d) {
            AfxTestClick(d, kDeepSkyKind);  // 星雲・星団
            auto* list = static_cast<CListBox*>(d->GetDlgItem(kDeepSkyList));
            ASSERT_TRUE(list && list->GetCount() > 0) << "the search lists deep-sky objects";
            marked = 0;
            for (int i = 0; i < list->GetCount(); ++i) {
                CString text;
                list->GetText(i, text);
                marked += text.Find("*\t") == 0;
            }
            for (; next < list->GetCount(); ++next) {
                list->GetText(next, item);
                if (item.Find(" \t") == 0) break;
                item.Empty();
            }
            if (item.IsEmpty()) {
                AfxTestClick(d, IDCANCEL);
                return;
            }
            AfxTestSelect(d, kDeepSkyList, next);
            if (tries == 0) Snap(d, "find_up_now", "名前で検索: 「*」の無い天体が今見える");
            AfxTestClick(d, IDOK);
        });
        ++next;
        if (item.IsEmpty()) break;
        const CString ref = frame->m_wndCorVel.GetClickDataObject();
        if (ref.IsEmpty()) continue;
        const double altitude = TakeTarget(ref);
        RecordProperty(("altitude_" + item.Mid(2)).GetString(), std::to_string(altitude));
        if (altitude >= 25.0) targetName = QString::fromUtf8(item.Mid(2).GetString()).trimmed();
    }
    ASSERT_FALSE(targetName.isEmpty()) << "no object of the list stands well up now";
    EXPECT_GT(marked, 0) << "some objects are below the horizon at two in the afternoon";
    SnapChart("found_by_day", "昼: " + targetName, false);
    ASSERT_NO_FATAL_FAILURE(GotoTarget());
}

// The image matching's catalogue as the README tells the observer to make it (the chart's stars, the converted
// ones when they are installed, and the simulated cameras' faint stars), into folder.
void Night::MakeCatalogue(const QString& folder)
{
    // Started as a shell starts it, by posix_spawn: the thread checker ends a process that starts threads after
    // QProcess has started a program from it, and the night goes on with threads of its own.
    const QByteArray program = QByteArrayLiteral(GSCWRITE_PROGRAM), option = "--simulated-sky",
                     target = QFile::encodeName(folder);
    char* const argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(option.constData()),
                          const_cast<char*>(target.constData()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.constData(), nullptr, nullptr, argv, environ), 0) << "gscwrite did not start";
    int status = 0;
    pid_t ended = 0;
    do ended = waitpid(child, &status, 0);
    while (ended < 0 && errno == EINTR);
    ASSERT_EQ(ended, child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "gscwrite failed (its message is above)";
    for (int layer = 1; layer <= 8; ++layer)
        EXPECT_TRUE(QFileInfo::exists(folder + QString("/VELGSC%1.DAT").arg(layer))) << "layer " << layer;
}

// README step 6. A frame of the sky where the mount really points, from the focus window, located against the
// catalogue set in 設定 > 画像ﾏｯﾁﾝｸﾞ設定, and the sync: the telescope marker and the chart's centre agree
// afterwards.
void Night::MatchAndSync()
{
    CCat* cat = frame->m_pCat;
    const QString gsc = data + "/night/gsc";
    ASSERT_NO_FATAL_FAILURE(MakeCatalogue(gsc));
    MenuDialog(CMainFrame::ID_MATCHING_SETTING, [&](CWnd* s) {
        EXPECT_EQ(AfxTestText(s, 4275), "") << "no catalogue is set until the observer sets one";
        AfxTestSetText(s, 4275, gsc.toUtf8().constData());
        Snap(s, "matching_settings", "画像ﾏｯﾁﾝｸﾞ設定: 恒星ﾃﾞｰﾀのﾌｫﾙﾀﾞ");
        AfxTestClick(s, IDOK);
    });
    EXPECT_EQ(cat->ImageMatchingGetGscPath(), CString(gsc.toUtf8().constData()));

    // A frame of the sky there from the focus window (Ctrl+U), matched and synced.
    Key(Qt::Key_U, Qt::ControlModifier);
    CDlgCcdFocus* focus = frame->m_pDlgFocus;
    ASSERT_TRUE(focus && focus->GetSafeHwnd() && focus->IsWindowVisible()) << "Ctrl+U shows the focus window";
    AfxTestSetText(focus, CDlgCcdFocus::IDC_TIME, "1");
    ASSERT_TRUE(AfxTestClick(focus, CDlgCcdFocus::IDC_SHOOT_ONCE));
    ASSERT_TRUE(WaitUntil([&] {
        Pump(1);
        return focus->HasFrame() && !cat->IsBusy();
    }, 15000)) << "no frame came";
    if (!focus->IsPanelShown()) AfxTestClick(focus, CDlgCcdFocus::IDC_TELESCOPE);
    SnapFrame(focus, focus->GetFrame(), "match_frame", "マッチングする画像", 5);
    bool matched = false, opened = false;
    CString solved;
    boxes.clear();
    AfxTestWhenModal([&](CWnd* m) {
        opened = true;
        EXPECT_FALSE(m->GetDlgItem(4234)->IsWindowEnabled()) << "nothing to sync before a result";
        AfxTestClick(m, 4223);  // start: the progress window runs until the worker is done
        matched = m->GetDlgItem(4234)->IsWindowEnabled();
        solved = AfxTestText(m, 4234);
        Snap(m, "matching", "画像マッチングの結果");
        if (matched) {
            answers.push_back(IDOK);  // "再同期します"
            AfxTestClick(m, 4234);
        }
        AfxTestClick(m, IDOK);
    });
    AfxTestClick(focus, CDlgCcdFocus::IDC_MATCH);
    answers.clear();
    ASSERT_TRUE(opened) << "the match button opened no window";
    ASSERT_TRUE(matched) << "the frame was not matched: " << (boxes.empty() ? "" : boxes.back().GetString());
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), CString("再同期します"));

    // The mount now knows where it points: the marker is back on the target.
    double ra = 0, dec = 0;
    ASSERT_TRUE(cat->TelGetPos(&ra, &dec));
    EXPECT_LT(Apart(ra, dec, targetChartRa, targetChartDec), 0.02) << "the sync took the solved place, the target's";
    double markerOff = 0;
    EXPECT_TRUE(WaitUntil([&] {
        Pump(1);
        markerOff = Apart(Number(frame->ChartDoit("? TelescopePos.Position.RA")),
                          Number(frame->ChartDoit("? TelescopePos.Position.Dec")), targetChartRa, targetChartDec);
        return markerOff < 0.02;
    }, 5000)) << "the marker stands on the target within the match's tolerance: " << markerOff;
    SnapChart("synced", "同期後: マーカーと星図の中心が一致", !byDay);
    CloseWindow(focus);
}

}  // namespace night
