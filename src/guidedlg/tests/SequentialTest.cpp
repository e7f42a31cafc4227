// The sequential shooting list and the mosaic settings on the controller with the emulated camera and the
// simulated mount: clicks, list editing, the list file, a run with an abort, a disconnection, and the
// mosaic's stored values.
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <mutex>
#include <utility>

#include "ChartQuote.h"
#include "CommonDialogs.h"
#include "Controls.h"
#include "CorVel.h"
#include "DlgExposureAutoSave.h"
#include "DlgExposureSched.h"
#include "DlgMosaic.h"
#include "DlgSequential.h"
#include "EphCalc.h"
#include "GuideTestSupport.h"
#include "SequenceText.h"
#include "TelSimMount.h"
#include "TestControls.h"
#include "VelMessages.h"

namespace {

// A chart that names what it is asked about and records every statement.
class RecordingChart : public CCorVelEx {
public:
    // The statement is recorded before it is answered, a null one as an empty string, so the
    // record is whole whatever the answer. A statement that asks for an altitude gets 45.0, an
    // object well above the horizon; the rest get an empty string.
    CString Doit(const char* command) override
    {
        statements.emplace_back(command ? command : "");
        const std::string text(command ? command : "");
        if (text.find(".Position.Altitude") != std::string::npos) return "45.0";
        return CString();
    }
    // Matches any part of a statement, so a name is found even when it was sent inside a longer
    // command.
    bool Received(const char* part) const
    {
        for (const std::string& s : statements)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> statements;
};

// Each test opens the list window itself through Open; List, EntryAt, AddTarget and StartText use
// the dialog without a check and need that call first.
class SequentialTest : public GuideTest {
protected:
    void SetUp() override
    {
        // The emulation settings and the mount's options are in place before GuideTest::SetUp
        // builds the controller and starts its worker.
        UseCatEmulation();
        CRegistry::Write("Ccd", "EmulationReadDataWaitTime", 0.0);
        CTelSimMount::SetOptions(CTelSimOptions());
        GuideTest::SetUp();
        // GuideTest::SetUp replaces the controller, so the chart can be handed over only after it;
        // set earlier, it would go with the discarded one.
        cat->SetCorVel(&chart);
    }
    void TearDown() override
    {
        // The window was created on the controller and the chart, so it goes first, while both
        // still exist.
        dialog.reset();
        AfxSetCommonDialogResponder({});
        GuideTest::TearDown();
        // Deleted after the window is gone, so that anything written while it closes is removed
        // too and the next test starts from the defaults.
        CRegistry::DeleteSection(CRegistry::keyProduct, "DlgSequential");
        CRegistry::DeleteSection(CRegistry::keyProduct, "DlgMosaic");
        // The options belong to the class and not to one mount: the fast slew of the two-target
        // run would otherwise carry over into later tests.
        CTelSimMount::SetOptions(CTelSimOptions());
    }
    CDlgSequential* Open()
    {
        dialog = std::make_unique<CDlgSequential>();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this helper
        // returns the dialog.
        EXPECT_TRUE(dialog->Create(&owner, cat.get(), &chart));
        dialog->ShowWindow(SW_SHOW);
        return dialog.get();
    }
    CListBox* List() { return static_cast<CListBox*>(dialog->GetDlgItem(CDlgSequential::IDC_SEQ_LST_TARGET)); }
    CString EntryAt(int i)
    {
        CString text;
        List()->GetText(i, text);
        return text;
    }
    // Takes right ascension in hours and declination in degrees, and goes the user's way: a click
    // on the chart, then the add button. The window must be shown, since a hidden one ignores the
    // click. A failed ASSERT here leaves only this helper; the calling test goes on.
    void AddTarget(double ra, double dec, const char* object)
    {
        dialog->SetClickData("", ra, dec, object);
        ASSERT_TRUE(AfxTestClick(dialog.get(), CDlgSequential::IDC_SEQ_BTN_ADD));
    }
    // The bytes go out as given, with no line-end translation. The file is closed when f goes out
    // of scope, so the caller can load it at once.
    CString WriteFile(const char* name, const std::string& text)
    {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
        return CString(path.toStdString().c_str());
    }

    // What the owner receives of the frames: their exposure times and where the telescope pointed.
    struct Frame {
        double seconds = 0.0;
        // The shot holds right ascension in degrees; it is kept here in hours, divided by 15, to
        // compare directly with the targets.
        double raHours = 0.0, decDeg = 0.0;
    };
    // To be called before a run starts. The handler owns the shot that arrives in lParam: it
    // copies the three values and then deletes it, so nothing may keep the pointer. Other messages
    // are answered with 0.
    void RecordFrames()
    {
        owner.SetHandler([this](UINT message, WPARAM, LPARAM lParam) -> LRESULT {
            if (message != WM_CAT_NEWIMAGE) return 0;
            auto* shot = reinterpret_cast<CCatShot*>(lParam);
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back({shot->m_Exposure.m_dExpTime, shot->m_Exposure.m_dRA / 15.0, shot->m_Exposure.m_dDec});
            delete shot;
            return 0;
        });
    }
    // Returns a copy made under the lock, so a test can walk through it while further frames may
    // still arrive.
    std::vector<Frame> Frames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
    // A target of frames exposures of seconds each, as the list holds it after the scheduled-exposure dialog.
    static CCatBatch Target(double ra, double dec, int count, double seconds)
    {
        // One shot repeated count times, not count shots: the batch holds a single entry whose
        // m_nRepeat gives the number of frames. The small image rectangle keeps the frames small,
        // and the goto name is empty, so the coordinates alone say where to point.
        CCatBatch batch;
        CCatShot shot;
        shot.m_Exposure.m_rcImage = CRect(0, 0, 40, 24);
        shot.m_Exposure.m_dExpTime = seconds;
        shot.m_Exposure.m_nRepeat = count;
        batch.Add(&shot);
        batch.SetGotoTarget(ra, dec, "");
        return batch;
    }
    // The start button's state as the poll timer leaves it.
    CString StartText()
    {
        // Fires the timer by hand instead of waiting for its interval. This also refreshes whether
        // the button is enabled, so tests call it for that effect alone before they click.
        AfxTestFireTimer(dialog.get(), CDlgSequential::kPollTimer);
        return AfxTestText(dialog.get(), IDOK);
    }

    // Declared before the dialog that points to it, so it is destroyed after it.
    RecordingChart chart;
    std::unique_ptr<CDlgSequential> dialog;
    QTemporaryDir dir;
    std::mutex mutex;
    // Written by the owner's message handler and read by the test, both under mutex.
    std::vector<Frame> frames;
};

}  // namespace

TEST(SequenceText, CoordinatesAndMosaicCentre)
{
    EXPECT_EQ(SequenceCoordinateText(5.5, -5.25), CString("赤経 05h30m00s 赤緯 -05ﾟ15'00\""));
    // 0.999 h is 59.94 minutes, and 0.94 minutes is 56.4 seconds, shown as 56; 0.1 degrees is 6
    // arcminutes. The northern sign is written out.
    EXPECT_EQ(SequenceCoordinateText(23.999, 0.1), CString("赤経 23h59m56s 赤緯 +00ﾟ06'00\""));
    struct Case {
        double ra, dec;
        int h, m, s, d;
        double dm;
        // The sign needs its own flag: at -0.5 degrees the whole degrees are 0, and an integer 0
        // cannot carry a minus. The arcminutes stay positive on both sides of the equator.
        bool negative;
        const char* degreeText;
    };
    const Case cases[] = {
        {12.5, -30.5, 12, 30, 0, -30, 30.0, true, "-30"},
        {1.2575, -0.5, 1, 15, 27, 0, 30.0, true, "-0"},
        {1.2575, 0.5, 1, 15, 27, 0, 30.0, false, "0"},
        {0.0, 45.25, 0, 0, 0, 45, 15.0, false, "45"},
    };
    for (const Case& c : cases) {
        const MosaicCentre centre = MosaicCentreFromPosition(c.ra, c.dec);
        EXPECT_EQ(centre.raH, c.h) << c.ra;
        EXPECT_EQ(centre.raM, c.m) << c.ra;
        // 1.2575 h is 15.45 minutes past one o'clock, so 27 seconds; a binary fraction may land
        // just below that, hence the tolerance of one second.
        EXPECT_NEAR(centre.raS, c.s, 1) << c.ra;
        EXPECT_EQ(centre.decD, c.d) << c.dec;
        EXPECT_NEAR(centre.decM, c.dm, 1e-9) << c.dec;
        EXPECT_EQ(centre.decNegative, c.negative) << c.dec;
        EXPECT_EQ(MosaicDegreeText(centre), CString(c.degreeText)) << c.dec;
        // The way back from the parts must give the declination again: negative, 0 degrees and 30
        // arcminutes make -0.5, not +0.5.
        EXPECT_NEAR(MosaicCentreDec(centre), c.dec, 1e-9);
        MosaicCentre read;
        // Reading "-0" has to set the flag from the text itself, since the number read is the same
        // as for "0".
        ASSERT_TRUE(MosaicReadDegreeText(c.degreeText, &read));
        EXPECT_EQ(read.decNegative, c.negative) << c.degreeText;
    }
    MosaicCentre untouched;
    EXPECT_FALSE(MosaicReadDegreeText("abc", &untouched));
    // A declination ends at 90 degrees, so 91 is refused although it is a number.
    EXPECT_FALSE(MosaicReadDegreeText("91", &untouched));
}

TEST(SequenceText, MosaicFramesAndSize)
{
    struct Case {
        int frames;
        double frame, overlap, size;
    };
    // Frames of 30' with the overlap given: what n frames cover, and n back from that size.
    const Case cases[] = {
        {1, 30.0, 0.0, 30.0}, {2, 30.0, 0.0, 60.0}, {2, 30.0, 10.0, 57.0},
        {3, 30.0, 20.0, 78.0}, {5, 42.5, 50.0, 127.5},
    };
    // The first frame counts in full and each further one adds the part that does not overlap:
    // size = frame * (1 + (n - 1) * (1 - overlap / 100)). Three frames of 30 with 20 % overlap
    // cover 30 * (1 + 2 * 0.8) = 78.
    for (const Case& c : cases) {
        EXPECT_NEAR(MosaicSizeFromFrames(c.frames, c.frame, c.overlap), c.size, 1e-9) << c.frames << " " << c.overlap;
        EXPECT_EQ(MosaicFramesFromSize(c.size, c.frame, c.overlap), c.frames) << c.size << " " << c.overlap;
    }
    // A little more than n frames cover takes one frame more; anything up to one frame takes one.
    EXPECT_EQ(MosaicFramesFromSize(57.1, 30.0, 10.0), 3);
    EXPECT_EQ(MosaicFramesFromSize(10.0, 30.0, 10.0), 1);
    EXPECT_EQ(MosaicFramesFromSize(0.0, 30.0, 0.0), 1);
    // An unknown field or an overlap that leaves no step cannot be counted: one frame.
    EXPECT_EQ(MosaicFramesFromSize(100.0, 0.0, 0.0), 1);
    // At 100 % overlap the step from frame to frame is 30 * 0 = 0, and dividing by it would give
    // no count.
    EXPECT_EQ(MosaicFramesFromSize(100.0, 30.0, 100.0), 1);
    // With no step, further frames add nothing: three of them cover what one does.
    EXPECT_EQ(MosaicSizeFromFrames(3, 30.0, 100.0), 30.0);
    EXPECT_EQ(MosaicSizeFromFrames(0, 30.0, 0.0), 0.0);
    // The count is an int, which a quotient of 1e12 would overflow; it is capped at 9999.
    EXPECT_EQ(MosaicFramesFromSize(1e12, 1.0, 0.0), 9999) << "a huge size stays a count";

    // The emulated camera's field at 800 mm (6.91 x 4.61 mm chip): sizes to a hundredth of an arcminute,
    // and a size rounded up to that precision still takes the frames it came from.
    const double fieldX = 29.6933531240426, fieldY = 19.80996094863531;
    // The exact size is 29.69335 * 1.9 = 56.41737, given as 56.42.
    EXPECT_DOUBLE_EQ(MosaicSizeFromFrames(2, fieldX, 10.0), 56.42);
    EXPECT_DOUBLE_EQ(MosaicSizeFromFrames(2, fieldY, 10.0), 37.64);
    // 56.42 is a little more than two frames really cover. Counted strictly it would ask for a
    // third frame, so the count must allow for the rounding.
    EXPECT_EQ(MosaicFramesFromSize(56.42, fieldX, 10.0), 2);
    EXPECT_EQ(MosaicFramesFromSize(37.64, fieldY, 10.0), 2);
    // The allowance ends there: one hundredth more is a larger size and takes a third frame.
    EXPECT_EQ(MosaicFramesFromSize(56.43, fieldX, 10.0), 3);
    for (int n = 1; n <= 40; ++n)
        EXPECT_EQ(MosaicFramesFromSize(MosaicSizeFromFrames(n, fieldX, 15.0), fieldX, 15.0), n) << n;

    const std::pair<double, const char*> texts[] = {
        {56.417370935680935, "56.417"}, {56.42, "56.42"}, {60.0, "60"}, {1.5, "1.5"},
        {74.233, "74.233"}, {0.0004, "0"}, {-0.0001, "0"}, {123456.7891, "123456.789"},
    };
    // At most three decimals, without trailing zeros or a bare decimal point; a tiny negative size
    // shows as "0" and not as "-0".
    for (const auto& [size, text] : texts) EXPECT_EQ(MosaicSizeText(size), CString(text)) << size;
}

TEST_F(SequentialTest, ClicksCountOnlyWhileShownAndTargetsAreEdited)
{
    Open();
    // A fresh window offers no target nobody chose: the text stays empty and 追加 grey until a click.
    EXPECT_TRUE(AfxTestText(dialog.get(), CDlgSequential::IDC_SEQ_STC_TARGET).IsEmpty());
    EXPECT_FALSE(Enabled(dialog.get(), CDlgSequential::IDC_SEQ_BTN_ADD));
    dialog->ShowWindow(SW_HIDE);
    dialog->SetClickData("", 5.5, -5.25, "DeepSky.M42");
    EXPECT_FALSE(dialog->GetCurrentTarget().m_bGoto) << "a hidden list takes no click";
    dialog->ShowWindow(SW_SHOW);

    // Connected before the first target is added, because the new entry's filter is compared with
    // the camera's current one below.
    ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    AddTarget(5.5, -5.25, "Equatorial(5.5,-5.25)");
    // The chart's long form "Equatorial(" is stored shortened to "Eqt(".
    EXPECT_EQ(dialog->GetCurrentTarget().m_strGotoObject, CString("Eqt(5.5,-5.25)"));
    AddTarget(0.7, 41.25, "DeepSky.M31");
    AddTarget(13.5, 47.2, "DeepSky.M51");
    // A reference to the dialog's own list, so the checks below see each edit without fetching it
    // again.
    const CCatSequence& list = dialog->GetSequence();
    ASSERT_EQ(list.GetSize(), 3);
    // Added before any edit: one default exposure with the camera's current filter.
    ASSERT_EQ(list.GetAt(0).GetSize(), 1);
    EXPECT_EQ(list.GetAt(0).GetAt(0).m_Exposure.m_nFilterNo, cat->CcdGetFilter(0));
    // An entry without a start time shows dashes in its place, and one named only by its
    // coordinates shows them as sexagesimal text.
    EXPECT_EQ(EntryAt(0), CString("--:--:--  赤経 05h30m00s 赤緯 -05ﾟ15'00\""));

    // Down is enabled for the first and second entry, not the third.
    for (int i = 0; i < 3; ++i) {
        AfxTestSelect(dialog.get(), CDlgSequential::IDC_SEQ_LST_TARGET, i);
        EXPECT_EQ(Enabled(dialog.get(), CDlgSequential::IDC_SEQ_BTN_DOWN), i < 2) << i;
        EXPECT_EQ(Enabled(dialog.get(), CDlgSequential::IDC_SEQ_BTN_UP), i > 0) << i;
    }
    // The last entry moves up.
    ASSERT_TRUE(AfxTestClick(dialog.get(), CDlgSequential::IDC_SEQ_BTN_UP));
    // The loop left the third entry, M51, selected, so the click exchanges it with M31 above it.
    EXPECT_EQ(list.GetAt(1).m_strGotoObject, CString("DeepSky.M51"));
    EXPECT_EQ(list.GetAt(2).m_strGotoObject, CString("DeepSky.M31"));

    // Edited through the scheduled-exposure dialog: two frames of 5 s.
    AfxTestSelect(dialog.get(), CDlgSequential::IDC_SEQ_LST_TARGET, 0);
    // Set up before the click: the click opens the modal dialog and returns only once it has
    // closed, so the answers must already be waiting.
    AfxTestWhenModal([](CWnd* sched) {
        AfxTestSetText(sched, 4022, "5");
        AfxTestSetText(sched, 4025, "2");
        AfxTestClick(sched, IDOK);
    });
    ASSERT_TRUE(AfxTestClick(dialog.get(), CDlgSequential::IDC_SEQ_BTN_EDIT));
    // Two frames of 5 s are 10 s in all, which shows that both the time and the count came back
    // from the dialog.
    EXPECT_EQ(list.GetAt(0).GetAmountExposureTime(), 10);
    EXPECT_EQ(dialog->GetCurrentTarget().GetAmountExposureTime(), 10) << "the edited entry is the next template";

    // Removed after the question; No keeps it.
    answer = [](const AfxMessageBoxCall&) { return IDNO; };
    ASSERT_TRUE(AfxTestClick(dialog.get(), CDlgSequential::IDC_SEQ_BTN_DELETE));
    EXPECT_EQ(list.GetSize(), 3);
    answer = [](const AfxMessageBoxCall&) { return IDYES; };
    ASSERT_TRUE(AfxTestClick(dialog.get(), CDlgSequential::IDC_SEQ_BTN_DELETE));
    ASSERT_EQ(list.GetSize(), 2);
    // The first entry was still selected after the edit; with it gone, M51 moves up into its
    // place.
    EXPECT_EQ(list.GetAt(0).m_strGotoObject, CString("DeepSky.M51"));
}

TEST_F(SequentialTest, StartTimesAreListedAsTheyWereTyped)
{
    // The site's zone nine hours away from the computer's, in which the scheduled-exposure dialog works.
    const double computer = GetTimezone();
    CCatObsItem site;
    ASSERT_TRUE(cat->GetObsItem(cat->GetCurrentObs(), &site));
    // Moved toward the side with room, so the result stays a plausible zone: a computer at +9 gets
    // a site at 0, one at -5 a site at +4.
    site.m_dTimezone = computer <= 3.0 ? computer + 9.0 : computer - 9.0;
    ASSERT_TRUE(cat->UpdateObsItem(cat->GetCurrentObs(), &site));
    ASSERT_NE(cat->GetCurrentObsTz(), computer);

    Open();
    ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    AddTarget(5.5, -5.25, "Equatorial(5.5,-5.25)");
    AfxTestSelect(dialog.get(), CDlgSequential::IDC_SEQ_LST_TARGET, 0);
    // Next year, so the start time lies in the future whenever the test runs.
    const CString year = CString(std::to_string(QDate::currentDate().year() + 1).c_str());
    AfxTestWhenModal([&](CWnd* sched) {
        using S = CDlgExposureSched;
        AfxTestCheck(sched, S::IDC_SCH_CHK_TIME, 1);
        AfxTestSetText(sched, S::IDC_SCH_EDT_YEAR, year);
        AfxTestSetText(sched, S::IDC_SCH_EDT_MONTH, "1");
        AfxTestSetText(sched, S::IDC_SCH_EDT_DAY, "15");
        AfxTestSetText(sched, S::IDC_SCH_EDT_HOUR, "22");
        AfxTestSetText(sched, S::IDC_SCH_EDT_MINUTE, "30");
        AfxTestSetText(sched, S::IDC_SCH_EDT_SECOND, "5");
        AfxTestClick(sched, IDOK);
    });
    ASSERT_TRUE(AfxTestClick(dialog.get(), CDlgSequential::IDC_SEQ_BTN_EDIT));
    ASSERT_TRUE(dialog->GetSequence().GetAt(0).m_bStartTime);
    // Eight characters of time and two spaces. Converted with the site's zone by mistake, 22:30
    // would appear nine hours off, as 13:30 or 07:30.
    EXPECT_EQ(EntryAt(0).Left(10), CString("22:30:05  "));
    // The dialog opened again shows the same time.
    AfxTestWhenModal([](CWnd* sched) {
        EXPECT_EQ(AfxTestText(sched, CDlgExposureSched::IDC_SCH_EDT_HOUR), CString("22"));
        // Cancelled, so this second look changes nothing in the entry.
        AfxTestClick(sched, IDCANCEL);
    });
    ASSERT_TRUE(AfxTestClick(dialog.get(), CDlgSequential::IDC_SEQ_BTN_EDIT));
}

TEST_F(SequentialTest, ListFileRoundTripAndRefusals)
{
    Open();
    CCatSequence sequence;
    for (const char* name : {"DeepSky.M42", "Star.NoH32349"}) {
        CCatBatch batch;
        CCatShot shot;
        shot.m_Exposure.m_dExpTime = 30.0;
        shot.m_Exposure.m_nRepeat = 2;
        batch.Add(&shot);
        batch.SetGotoTarget(5.5, -5.25, name);
        sequence.Add(&batch);
    }
    // Written straight into the field of the second entry. Together with the file name below it
    // puts Japanese text into both the content and the path.
    sequence.m_Batches[1].m_strGotoObject = "Star.シリウス";
    dialog->SetSequence(sequence);
    const CString path = CString((dir.path() + "/リスト.csv").toStdString().c_str());
    ASSERT_TRUE(dialog->SaveList(path));

    // No window is created for this one: loading must work on the list alone.
    CDlgSequential other;
    ASSERT_TRUE(other.LoadList(path));
    ASSERT_EQ(other.GetSequence().GetSize(), 2);
    EXPECT_EQ(other.GetSequence().GetAt(1).m_strGotoObject, CString("Star.シリウス"));
    // Two entries of two 30 s frames each: 2 * 2 * 30 = 120 s, so times and repeats survived the
    // file.
    EXPECT_EQ(other.GetSequence().GetAmountExposureTime(), 120);

    // An unreadable file and a damaged line: the list stays, the message names the file.
    for (const CString& bad : {CString(dir.path().toStdString().c_str()) + "/missing.csv",
                               WriteFile("damaged.csv", "GotoObject = \"x\"; Save Velar, GotoRa = 1\n")}) {
        // Emptied for each file, so the single box counted below belongs to this load.
        boxes.clear();
        EXPECT_FALSE(other.LoadList(bad));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.Find(bad), -1) << boxes[0].text.GetString();
        EXPECT_EQ(other.GetSequence().GetSize(), 2);
    }
    // A failed save says so.
    boxes.clear();
    // The folder does not exist, so the file cannot be created.
    EXPECT_FALSE(dialog->SaveList(CString(dir.path().toStdString().c_str()) + "/no/such/folder/x.csv"));
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(SequentialTest, HostileGotoNameKeepsItsPlaceAndNeverReachesTheChart)
{
    Open();
    const CString path = WriteFile("hostile.csv", "GotoObject = Save Velar, GotoRa = 5.500000, GotoDec = -5.250000, \n"
                                                  "ExposureTime = 1.0, Repeat = 1\n");
    // The premise of the test: this name reads as a chart command and is not accepted as an object
    // reference.
    ASSERT_FALSE(chart::ChartIsObjectRef("Save Velar"));
    // Emptied after the window is open, so that only statements sent from the load onward count.
    chart.statements.clear();
    boxes.clear();
    // A bad name does not refuse the file: the load succeeds, with one message that quotes the
    // name.
    ASSERT_TRUE(dialog->LoadList(path));
    ASSERT_EQ(boxes.size(), 1u) << "reported once";
    EXPECT_NE(boxes[0].text.Find("Save Velar"), -1);
    const CCatBatch batch = dialog->GetSequence().GetAt(0);
    EXPECT_TRUE(batch.m_bGoto);
    EXPECT_DOUBLE_EQ(batch.m_dGotoRa, 5.5);
    EXPECT_DOUBLE_EQ(batch.m_dGotoDec, -5.25);
    EXPECT_EQ(batch.GetGotoInfo(), SequenceCoordinateText(5.5, -5.25));
    // What now stands in place of the name passes the check that the name itself failed.
    EXPECT_TRUE(chart::ChartIsObjectRef(batch.m_strGotoObject.str()));
    EXPECT_FALSE(chart.Received("Save Velar"));
}

TEST_F(SequentialTest, TwoTargetRunAbortThroughTheQuestionAndNoStartWhileGuiding)
{
    Watchdog dog(std::chrono::seconds(90));
    RecordFrames();
    CTelSimOptions fast;
    // Slews at 360 degrees per second, and no wait after a goto, keep the run short on the real
    // clock.
    fast.gotoRateDegPerSec = 360.0;
    CTelSimMount::SetOptions(fast);
    cat->SetGotoWaitSec(0);
    ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    ASSERT_EQ(cat->TelConnect(), 1);
    double ra = 0.0, dec = 0.0;
    ASSERT_EQ(cat->TelGetPos(&ra, &dec), 1);
    // The targets lie 0.2 h to either side of where the mount points. Adding 23.8 h steps back by
    // 0.2 h without going negative, and fmod wraps the sum into 0 to 24. The declinations move
    // toward the equator, away from the pole.
    const double targets[2][2] = {{std::fmod(ra + 0.2, 24.0), dec > 0 ? dec - 5.0 : dec + 5.0},
                                  {std::fmod(ra + 23.8, 24.0), dec > 0 ? dec - 8.0 : dec + 8.0}};

    // Auto-save on: the start asks for the room the list's frames take.
    CRegistry::Write(CDlgExposureAutoSave::kSection, "AutoGenerating", 1, CRegistry::flag);
    CRegistry::Write(CDlgExposureAutoSave::kSection, "AutoSave", 1, CRegistry::flag);
    CRegistry::Write(CDlgExposureAutoSave::kSection, "Path", dir.path().toStdString().c_str());
    unsigned long long askedBytes = 0;
    // The query is shared by the whole program, so the previous one is kept to be put back.
    const auto previousQuery = CDlgExposureAutoSave::s_freeSpaceQuery;
    CDlgExposureAutoSave::s_freeSpaceQuery = [&askedBytes](const CString&, unsigned long long* free) {
        *free = 1ULL << 40;
        // Counts the calls, not bytes.
        askedBytes += 1;
        return TRUE;
    };
    // Put back by a destructor, so it also happens when an ASSERT leaves the test early. Without
    // it the query would keep a reference to askedBytes after that variable is gone, and auto-save
    // would stay on for later tests.
    struct Restore {
        std::function<BOOL(const CString&, unsigned long long*)> query;
        ~Restore()
        {
            CDlgExposureAutoSave::s_freeSpaceQuery = query;
            CRegistry::DeleteSection(CRegistry::keyProduct, CDlgExposureAutoSave::kSection);
        }
    } restore{previousQuery};

    Open();
    CCatSequence list;
    for (int i = 0; i < 2; ++i) {
        // Two frames for the first target and three for the second, so that the counts tell the
        // targets apart.
        CCatBatch batch = Target(targets[i][0], targets[i][1], 2 + i, 0.1);
        list.Add(&batch);
    }
    dialog->SetSequence(list);
    // The text of the idle button, kept as the mark for "not running" in the checks below.
    const CString start = StartText();
    ASSERT_TRUE(Enabled(dialog.get(), IDOK)) << "camera, mount and a list: the run can start";

    // Refused while the guide camera guides, with a message; nothing runs.
    ASSERT_TRUE(Cat()->HoldGuideMode(true));
    boxes.clear();
    ASSERT_TRUE(AfxTestClick(dialog.get(), IDOK));
    // The refusal is one message box, and the controller is not left busy by it.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(cat->IsBusy());
    EXPECT_EQ(StartText(), start);
    ASSERT_TRUE(Cat()->HoldGuideMode(false));

    // The run: each target goes to its place and takes its frames.
    boxes.clear();
    ASSERT_TRUE(AfxTestClick(dialog.get(), IDOK));
    // One call in all, so the start refused above did not get as far as asking for the room.
    EXPECT_EQ(askedBytes, 1u) << "the room for the auto-saved frames was checked";
    EXPECT_TRUE(cat->IsCcdSequenceBusy());
    EXPECT_NE(AfxTestText(dialog.get(), IDOK), start) << "the button now stops the run";
    EXPECT_FALSE(Enabled(dialog.get(), CDlgSequential::IDC_SEQ_BTN_DELETE)) << "the list is not edited while it runs";
    dog.Step("two-target run");
    ASSERT_TRUE(WaitUntil([&] { return !cat->IsBusy(); }, 60000));
    EXPECT_EQ(StartText(), start);
    const std::vector<Frame> got = Frames();
    ASSERT_EQ(got.size(), 5u);
    for (size_t i = 0; i < got.size(); ++i) {
        // Frames 0 and 1 belong to the first target, 2 to 4 to the second, which also checks the
        // order of the run.
        const int target = i < 2 ? 0 : 1;
        EXPECT_NEAR(got[i].raHours, targets[target][0], 1e-3) << i;
        EXPECT_NEAR(got[i].decDeg, targets[target][1], 1e-3) << i;
    }
    EXPECT_TRUE(boxes.empty());

    // Stopped through the question: "go on" keeps the run, OK ends it before the long frames are done.
    CCatSequence longList;
    // Ten minutes a frame, far beyond the waits of this test: the run can only end because it was
    // stopped.
    for (int i = 0; i < 2; ++i) {
        CCatBatch batch = Target(targets[i][0], targets[i][1], 1, 600.0);
        longList.Add(&batch);
    }
    dialog->SetSequence(longList);
    // Called for its effect: the button has to take in the new list before it is clicked.
    StartText();
    ASSERT_TRUE(AfxTestClick(dialog.get(), IDOK));
    ASSERT_TRUE(cat->IsCcdSequenceBusy());
    // The same button asks each time while the run goes on. Cancel comes first, since OK ends the
    // run and there would be nothing left to ask about.
    for (int answer : {IDCANCEL, IDOK}) {
        bool asked = false;
        AfxTestWhenModal([&](CWnd* question) {
            asked = true;
            AfxTestClick(question, answer);
        });
        ASSERT_TRUE(AfxTestClick(dialog.get(), IDOK));
        EXPECT_TRUE(asked);
        if (answer == IDCANCEL) {
            EXPECT_TRUE(cat->IsCcdSequenceBusy()) << "the run goes on";
        }
    }
    dog.Step("aborted run");
    ASSERT_TRUE(WaitUntil([&] { return !cat->IsBusy(); }, 20000)) << "the abort ends the run";
    const std::vector<Frame> after = Frames();
    // Five frames are from the first run, which leaves room for one from this one.
    ASSERT_LE(after.size(), 6u) << "at most the interrupted frame is read out";
    for (size_t i = 5; i < after.size(); ++i)
        EXPECT_NEAR(after[i].raHours, targets[0][0], 1e-3) << "the second target never started";
    EXPECT_EQ(StartText(), start);
}

TEST_F(SequentialTest, DisconnectDestroysTheWindowAndKeepsTheList)
{
    Open();
    AddTarget(5.5, -5.25, "DeepSky.M42");
    // Only the window is destroyed; the dialog object and the list it holds live on, and Create
    // can be called on it again.
    dialog->DestroyWindow();
    EXPECT_EQ(dialog->GetSequence().GetSize(), 1);
    ASSERT_TRUE(dialog->Create(&owner, cat.get(), &chart));
    EXPECT_EQ(List()->GetCount(), 1) << "the list shows again";
}

TEST_F(SequentialTest, MosaicKeepsTheDeclinationSignAndTakesTheMountPosition)
{
    // The two texts give the same whole number, so only a stored sign can tell the two runs apart.
    for (const char* degrees : {"-0", "0"}) {
        AfxTestWhenModal([degrees](CWnd* d) {
            AfxTestSetText(d, CDlgMosaic::IDC_MOS_EDT_DECD, degrees);
            AfxTestSetText(d, CDlgMosaic::IDC_MOS_EDT_DECM, "30");
            AfxTestClick(d, CDlgMosaic::IDC_MOS_RD_SIZE);
            // Choosing the size makes the frame count a result and not an entry, so its field is
            // closed and the size field opened.
            EXPECT_FALSE(Enabled(d, CDlgMosaic::IDC_MOS_EDT_NX));
            EXPECT_TRUE(Enabled(d, CDlgMosaic::IDC_MOS_EDT_MINX));
            AfxTestClick(d, IDOK);
        });
        CDlgMosaic first(nullptr);
        ASSERT_EQ(first.DoModal(), IDOK);
        // A fresh object that only reads the registry, so the values checked are those stored and
        // not leftovers of the first dialog.
        CDlgMosaic again(nullptr);
        again.UpdateRegistry(FALSE, nullptr);
        EXPECT_NEAR(MosaicCentreDec(again.m_Centre), degrees[0] == '-' ? -0.5 : 0.5, 1e-9) << degrees;
        // The method is stored as 1 for the size and 0 for the number of frames.
        EXPECT_EQ(again.m_nMethod, 1);
    }
    // With a controller the centre is the mount's position.
    ASSERT_EQ(cat->TelConnect(), 1);
    double ra = 0.0, dec = 0.0;
    ASSERT_EQ(cat->TelGetPos(&ra, &dec), 1);
    CString shown;
    CString note;
    AfxTestWhenModal([&shown, &note](CWnd* d) {
        d->GetDlgItemText(CDlgMosaic::IDC_MOS_EDT_DECD, shown);
        note = AfxTestText(d, CDlgMosaic::IDC_MOS_STC_STORED_ONLY);
        AfxTestClick(d, IDCANCEL);
    });
    CDlgMosaic withMount(nullptr, cat.get());
    withMount.DoModal();
    // Compared as text, so that a position just south of the equator must show "-0" here too.
    EXPECT_EQ(shown, MosaicDegreeText(MosaicCentreFromPosition(ra, dec)));
    EXPECT_EQ(note, CString("この配置は保存されるだけで、撮像は行われません。")) << "the user is told no frames follow";
}

TEST_F(SequentialTest, MosaicFramesAndSizeFollowEachOtherWithTheCameraField)
{
    ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    cat->CorrectCcdInfo(TRUE);
    cat->TelSetFocalLen(800, 0);
    double w = 0.0, h = 0.0;
    ASSERT_EQ(cat->CcdGetChipAngle(0, &w, &h), 1);
    // The controller gives the field in degrees; the mosaic works in arcminutes.
    w *= 60.0;
    h *= 60.0;

    // Frames mode: 2 x 3 frames with 10 % and 20 % overlap; the stored size is what they cover.
    AfxTestWhenModal([](CWnd* d) {
        AfxTestClick(d, CDlgMosaic::IDC_MOS_RD_NUMBER);
        AfxTestSetText(d, CDlgMosaic::IDC_MOS_EDT_NX, "2");
        AfxTestSetText(d, CDlgMosaic::IDC_MOS_EDT_NY, "3");
        AfxTestSetText(d, CDlgMosaic::IDC_MOS_EDT_OVERLAPX, "10");
        AfxTestSetText(d, CDlgMosaic::IDC_MOS_EDT_OVERLAPY, "20");
        AfxTestClick(d, IDOK);
    });
    {
        CDlgMosaic frames(nullptr, cat.get());
        ASSERT_EQ(frames.DoModal(), IDOK);
    }
    CDlgMosaic stored(nullptr);
    stored.UpdateRegistry(FALSE, nullptr);
    EXPECT_EQ(stored.m_nMethod, 0);
    EXPECT_EQ(stored.m_nX, 2);
    EXPECT_EQ(stored.m_nY, 3);
    // Two frames at 10 % overlap cover 1 + 0.9 = 1.9 fields, three at 20 % cover 1 + 2 * 0.8 =
    // 2.6. The tolerance takes up the rounding to a hundredth.
    EXPECT_NEAR(stored.m_dMinX, w * 1.9, 0.005);
    EXPECT_NEAR(stored.m_dMinY, h * 2.6, 0.005);

    // Size mode: choosing it shows the size of the frames; a larger size is stored with its frame count.
    CString shownX;
    const CString wider = [&] {
        CString t;
        t.Format("%.3f", w * 2.5);
        return t;
    }();
    AfxTestWhenModal([&](CWnd* d) {
        AfxTestClick(d, CDlgMosaic::IDC_MOS_RD_SIZE);
        // Read before the field is overwritten: this is the size the dialog worked out from the
        // stored frames when the mode changed.
        d->GetDlgItemText(CDlgMosaic::IDC_MOS_EDT_MINX, shownX);
        AfxTestSetText(d, CDlgMosaic::IDC_MOS_EDT_MINX, wider);
        AfxTestClick(d, IDOK);
    });
    {
        CDlgMosaic size(nullptr, cat.get());
        ASSERT_EQ(size.DoModal(), IDOK);
    }
    EXPECT_EQ(shownX, MosaicSizeText(MosaicSizeFromFrames(2, w, 10.0)));
    EXPECT_LE(shownX.GetLength(), 6) << shownX.GetString() << ": the size shows to a hundredth, whole in its field";
    stored.UpdateRegistry(FALSE, nullptr);
    EXPECT_EQ(stored.m_nMethod, 1);
    EXPECT_NEAR(stored.m_dMinX, w * 2.5, 1e-3);
    // Beyond the first frame 1.5 widths remain, and 1.5 / 0.9 = 1.67 steps round up to two more
    // frames.
    EXPECT_EQ(stored.m_nX, 3) << "2.5 frames' width at 10 % overlap takes three frames";
    // The height was not touched: 2.6 fields at 20 % overlap lead back to the three frames they
    // came from.
    EXPECT_EQ(stored.m_nY, 3);

    // Without a camera field nothing is converted: the fields stay as entered.
    cat->TelSetFocalLen(0, 0);
    AfxTestWhenModal([](CWnd* d) {
        AfxTestSetText(d, CDlgMosaic::IDC_MOS_EDT_MINX, "500");
        AfxTestClick(d, IDOK);
    });
    {
        CDlgMosaic unknown(nullptr, cat.get());
        ASSERT_EQ(unknown.DoModal(), IDOK);
    }
    stored.UpdateRegistry(FALSE, nullptr);
    EXPECT_EQ(stored.m_dMinX, 500.0);
    // With the field known, 500 arcminutes would take 19 frames; the 3 from the previous dialog
    // shows that no count was made.
    EXPECT_EQ(stored.m_nX, 3);
}
