/*
 * Checks how observing plans are written as text, read back and edited, without a camera or a
 * mount. Plans are built in memory as a sequence of batches of shots, saved through GetSaveString
 * or SaveFile, and read again through CCatSequence::Add, one line at a time, or LoadFile. In that
 * text a header line opens a batch and the shot lines after it belong to that batch, so the order
 * of lines carries the structure. Refused input must leave the plan as it was. The timing test
 * replaces the process-wide clock and puts it back at its end.
 */
#include "CatBatch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "EphCalc.h"
#include "FwClock.h"

namespace {

CCatShot Shot(double seconds, int repeat)
{
    CCatShot s;
    s.m_Exposure.m_dExpTime = seconds;
    s.m_Exposure.m_nRepeat = repeat;
    return s;
}

// Writes the Julian date straight into the batch and turns the start switch on by hand, so a test
// can place starts exact seconds apart.
CCatBatch TimedBatch(double jd, double seconds)
{
    CCatBatch b;
    b.m_bStartTime = 1;
    b.m_dStartJd = jd;
    CCatShot s = Shot(seconds, 1);
    b.Add(&s);
    return b;
}

// A failed ASSERT leaves only this helper, not the test that called it. The file is closed when f
// goes out of scope, so the bytes are on disk before the caller loads them.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(CatBatch, HeaderRoundTrip)
{
    CCatBatch batch;
    batch.SetGotoTarget(83.633, 22.0145, "M1 Crab Nebula");
    batch.m_bStartTime = 1;
    batch.m_dStartJd = 2460000.25;
    batch.m_bCooling = 1;
    batch.m_dCoolingTemp = -15;
    batch.m_bAutoGuiding = 1;
    CCatShot s = Shot(30, 5);
    batch.Add(&s);
    const CString text = batch.GetSaveString(nullptr);
    // Only the switches that are on leave a key: AutoMatching is off and does not appear. The
    // header keeps a comma and a blank after its last value, and the comparison is exact, so a
    // changed key spelling or number format fails here.
    EXPECT_EQ(text, "GotoObject = M1 Crab Nebula, GotoRa = 83.633000, GotoDec = 22.014500, StartJd = 2460000.250000, "
                    "CoolongTempture = -15.000000, AutoGuiding = true, \n" + s.GetSaveString(nullptr) + "\n");

    CCatSequence seq;
    int start = 0;
    // Each saved line ends in a line feed, so the search runs out exactly after the last one. The
    // header line makes the batch and the shot line then joins it, which is why one batch with one
    // shot comes back.
    for (int end; (end = text.Find('\n', start)) >= 0; start = end + 1)
        ASSERT_EQ(seq.Add(text.Mid(start, end - start), nullptr), 1);
    ASSERT_EQ(seq.GetSize(), 1);
    const CCatBatch& back = seq.m_Batches[0];
    EXPECT_EQ(back.m_strGotoObject, "M1 Crab Nebula");
    EXPECT_TRUE(back.m_bGoto && back.m_bStartTime && back.m_bCooling && back.m_bAutoGuiding);
    EXPECT_FALSE(back.m_bAutoMatching);
    EXPECT_DOUBLE_EQ(back.m_dGotoDec, 22.0145);
    EXPECT_DOUBLE_EQ(back.m_dStartJd, 2460000.25);
    EXPECT_EQ(back.GetSize(), 1);
    EXPECT_EQ(seq.GetSaveString(nullptr), text);
}

TEST(CatBatch, TargetNamesHoldingKeysRoundTrip)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("plan.csv")).toUtf8();
    // Each name holds a key of the header or of a shot; only the matching switch is set, so a key read
    // from the name would show as a wrong number, a switch turned on, or a refused file.
    const char* const names[] = {"M31 GotoDec", "AutoGuiding test", "GotoRa", "NGC 7000 StartJd = 5",
                                 "CoolongTempture=-40", "autoMATCHING = true", "ExposureTime Repeat = 9",
                                 "a,GotoDec=1", "GotoObject = x"};
    for (const char* name : names) {
        CCatSequence seq;
        CCatBatch b;
        b.SetGotoTarget(10.5, -33.25, name);
        CCatShot s = Shot(4, 2);
        b.Add(&s);
        seq.Add(&b);
        CString message;
        ASSERT_EQ(seq.SaveFile(path, nullptr, message), 1) << message.GetString();
        CCatSequence back;
        ASSERT_EQ(back.LoadFile(path, nullptr, message), 1) << name << ": " << message.GetString();
        ASSERT_EQ(back.GetSize(), 1) << name;
        const CCatBatch& got = back.m_Batches[0];
        EXPECT_EQ(got.m_strGotoObject, name);
        EXPECT_DOUBLE_EQ(got.m_dGotoRa, 10.5) << name;
        EXPECT_DOUBLE_EQ(got.m_dGotoDec, -33.25) << name;
        EXPECT_FALSE(got.m_bStartTime || got.m_bCooling || got.m_bAutoMatching || got.m_bAutoGuiding) << name;
        ASSERT_EQ(got.GetSize(), 1) << name;
        // The name "ExposureTime Repeat = 9" would show up as a 9 here if its text were taken for
        // the shot's own key.
        EXPECT_EQ(got.m_Shots[0].m_Exposure.m_nRepeat, 2) << name;
    }
    // Lines typed by hand without blanks behind the commas still read.
    CCatSequence typed;
    // The name ends at the comma with a blank before GotoRa. A comma without a blank does not end
    // it, as the name "a,GotoDec=1" above shows, while between the number fields the bare comma is
    // enough.
    ASSERT_EQ(typed.Add("GotoObject = M 42, GotoRa=5.5,GotoDec=-5.4,AutoGuiding=true", nullptr), 1);
    ASSERT_EQ(typed.Add("ExposureTime=2,Frame=Dark,Repeat=3", nullptr), 1);
    const CCatBatch& t = typed.m_Batches[0];
    EXPECT_EQ(t.m_strGotoObject, "M 42");
    EXPECT_DOUBLE_EQ(t.m_dGotoDec, -5.4);
    EXPECT_TRUE(t.m_bAutoGuiding);
    ASSERT_EQ(t.GetSize(), 1);
    EXPECT_EQ(t.m_Shots[0].m_Exposure.m_nFrameType, CCD_FRAME_DARK);
    EXPECT_EQ(t.m_Shots[0].m_Exposure.m_nRepeat, 3);
}

TEST(CatBatch, HeaderRecognitionAndRefusedLines)
{
    // The start of the line decides, in upper or lower case: a header key or an empty line is a
    // header. A leading blank, or a shot key in front, makes it a shot line even when a header key
    // follows.
    EXPECT_TRUE(CCatBatch::IsBachHeaderStr("gotora = 1"));
    EXPECT_TRUE(CCatBatch::IsBachHeaderStr(""));
    EXPECT_FALSE(CCatBatch::IsBachHeaderStr(" GotoRa = 1"));
    EXPECT_FALSE(CCatBatch::IsBachHeaderStr("ExposureTime = 1, AutoMatching = true"));

    CCatSequence seq;
    ASSERT_EQ(seq.Add(" GotoRa = 1, ExposureTime = 2", nullptr), 1);  // a shot line of a new first batch
    ASSERT_EQ(seq.GetSize(), 1);
    EXPECT_EQ(seq.m_Batches[0].GetSize(), 1);
    EXPECT_FALSE(seq.m_Batches[0].m_bGoto);

    // Refused lines change nothing: no default shot, no batch, no name that could leave its quotes.
    EXPECT_EQ(seq.Add("ExposureTime = , Frame = Dark", nullptr), 0);
    EXPECT_EQ(seq.Add("GotoObject = M1\"; Save Velar, GotoRa = 1", nullptr), 0);
    EXPECT_EQ(seq.GetSize(), 1);
    EXPECT_EQ(seq.m_Batches[0].GetSize(), 1);
    CCatSequence empty;
    // Without ExposureTime the line is no shot. The refusal must come before a first batch is made
    // for it, or an empty batch would stay behind.
    EXPECT_EQ(empty.Add("Repeat = 3", nullptr), 0);
    EXPECT_EQ(empty.GetSize(), 0);
}

// The first and third batches have no switch on, so their headers hold no keys. The text must
// still mark where each begins, or the third batch's shot would be added to the second. The repeat
// count, 1 to 3, tells which shot landed where.
TEST(CatBatch, BatchesWithAllFlagsClearKeepTheirShots)
{
    CCatSequence seq;
    for (int i = 1; i <= 3; ++i) {
        CCatBatch b;
        CCatShot s = Shot(i, i);
        b.Add(&s);
        if (i == 2) b.m_bAutoMatching = 1;
        seq.Add(&b);
    }
    const CString text = seq.GetSaveString(nullptr);
    CCatSequence back;
    int start = 0;
    for (int end; (end = text.Find('\n', start)) >= 0; start = end + 1) back.Add(text.Mid(start, end - start), nullptr);
    ASSERT_EQ(back.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(back.m_Batches[size_t(i)].GetSize(), 1);
        EXPECT_EQ(back.m_Batches[size_t(i)].m_Shots[0].m_Exposure.m_nRepeat, i + 1);
        EXPECT_EQ(back.m_Batches[size_t(i)].m_bAutoMatching, i == 1);
    }
    EXPECT_EQ(back.GetSaveString(nullptr), text);

    // Files written with an empty header line read the same way.
    CCatSequence old;
    for (const char* line : {"", "ExposureTime = 1.000000, Repeat = 1, ", "", "ExposureTime = 2.000000, Repeat = 2, "})
        ASSERT_EQ(old.Add(line, nullptr), 1);
    ASSERT_EQ(old.GetSize(), 2);
    EXPECT_EQ(old.m_Batches[0].GetSize(), 1);
    EXPECT_EQ(old.m_Batches[1].GetSize(), 1);
}

TEST(CatBatch, ListOperations)
{
    CCatBatch batch;
    CCatShot a = Shot(0.3, 3), b = Shot(10, 2);
    EXPECT_EQ(batch.Add(&a), 0);
    EXPECT_EQ(batch.Add(&b), 1);
    EXPECT_EQ(batch.GetAmountExposureTime(), 21);  // 0.9 s rounds up to 1
    // Two shots have the indexes 0 and 1, so 2 is already out of range. Bad indexes are refused
    // with 0, and GetAt answers them with a default shot of 1 s.
    EXPECT_EQ(batch.RemoveAt(2), 0);
    EXPECT_EQ(batch.UpdateAt(-1, &a), 0);
    EXPECT_EQ(batch.GetAt(5).m_Exposure.m_dExpTime, 1.0);
    EXPECT_EQ(batch.GetCurrentExposureInfo().m_Exposure.m_nRepeat, 3);
    EXPECT_TRUE(batch.Next());
    // The second call returns false but still moves the position from 1 to 2, one past the last
    // shot; the copy below carries that position along.
    EXPECT_FALSE(batch.Next());
    EXPECT_EQ(batch.GetCurrentExposureInfo().m_Exposure.m_dExpTime, 1.0);  // past the end: a fresh shot
    CCatBatch copy = batch;
    EXPECT_EQ(copy.GetCurrentNo(), 2);
    EXPECT_EQ(copy.GetSize(), 2);

    CCatSequence seq;
    for (int i = 0; i < 3; ++i) {
        CCatBatch x;
        // The cooling temperature serves only as a label that tells the batches apart after they
        // are moved.
        x.m_dCoolingTemp = i;
        seq.Add(&x);
    }
    auto order = [&] {
        std::vector<double> v;
        for (const auto& x : seq.m_Batches) v.push_back(x.m_dCoolingTemp);
        return v;
    };
    EXPECT_EQ(seq.Forward(0), 0);
    EXPECT_EQ(seq.Backward(2), 0);
    EXPECT_EQ(seq.Forward(3), 0);
    EXPECT_EQ(order(), (std::vector<double>{0, 1, 2}));
    // Forward swaps a batch with the one before it and Backward with the one after: 0,1,2 becomes
    // 0,2,1, then 2,0,1. At the ends and outside the list both return 0 and leave the order alone.
    EXPECT_EQ(seq.Forward(2), 1);
    EXPECT_EQ(order(), (std::vector<double>{0, 2, 1}));
    EXPECT_EQ(seq.Backward(0), 1);
    EXPECT_EQ(order(), (std::vector<double>{2, 0, 1}));
    EXPECT_EQ(seq.GetPtr(3), nullptr);
    EXPECT_EQ(seq.RemoveAt(-1), 0);
}

TEST(CatBatch, StartTimesAndTimingChecks)
{
    // 2024-03-10 21:59:30 UTC, nine hours ahead locally.
    AfxSetTestClock(1710107970.0, 9 * 60);
    // Built after the clock is set, because a new batch already carries a start time taken from
    // the clock. Local time is 06:59:30 here.
    CCatBatch batch;
    EXPECT_EQ(batch.GetStartHour(9.0), 7);  // the next whole local hour: 07:00 on the 11th
    EXPECT_EQ(batch.GetStartMinute(9.0), 0);
    EXPECT_EQ(batch.GetStartDay(9.0), 11);
    batch.SetStartTime(2024, 12, 31, 23, 59, 59, 9.0);
    EXPECT_EQ(batch.GetStartYear(9.0), 2024);
    EXPECT_EQ(batch.GetStartSecond(9.0), 59);
    // The start is kept in universal time and each getter applies the offset it is given: 23:59:59
    // at nine hours ahead is 14:59:59 at offset 0.
    EXPECT_EQ(batch.GetStartHour(0.0), 14);
    EXPECT_EQ(batch.GetStartTime(9.0), CTime(2024, 12, 31, 23, 59, 59));
    // SetStartTime stores the time but leaves the switch off; the caller has to set m_bStartTime
    // as well.
    EXPECT_FALSE(batch.m_bStartTime);
    EXPECT_FALSE(batch.OnStartTime());

    tagADATE now{};
    GetNowDate(&now, 0.0);
    // The offset of 0 above gives universal time, the scale of m_dStartJd. s is one second in
    // days.
    const double jdNow = GetJd(&now), s = 1.0 / 86400;
    CCatSequence seq;
    EXPECT_EQ(seq.NotPast(), 1);
    // Counted from now, b1 runs from 1000 s to 1120 s, so b2 at 1100 s starts too early. Moved to
    // 1121 s it fits, and its 20 s end before b3 at 1150 s.
    CCatBatch b1 = TimedBatch(jdNow + 1000 * s, 120), b2 = TimedBatch(jdNow + 1100 * s, 20),
              b3 = TimedBatch(jdNow + 1150 * s, 10), untimed;
    // Its 10000 s would push every later start out of order if they counted; the check passes
    // below because a batch without a start time is left out.
    CCatShot big = Shot(10000, 1);
    untimed.Add(&big);
    seq.Add(&b1);
    seq.Add(&untimed);
    seq.Add(&b2);
    seq.Add(&b3);
    EXPECT_EQ(seq.ProperTimeSequence(), 0);  // R + 120 s is after R + 100 s
    seq.m_Batches[2].m_dStartJd = jdNow + 1121 * s;
    EXPECT_EQ(seq.ProperTimeSequence(), 1);  // the third checked against R + 140 s
    EXPECT_EQ(seq.NotPast(), 1);
    // A start equal to the present moment already counts as past, and one such batch is enough for
    // the whole sequence to fail.
    seq.m_Batches[0].m_dStartJd = jdNow;
    EXPECT_EQ(seq.NotPast(), 0);
    // The checks above are all EXPECT, which carry on after a failure. An ASSERT could return
    // early and leave the test clock set for later tests.
    AfxClearTestClock();
}

TEST(CatBatch, PlanFilesRefuseDamagedLinesAndKeepTheCurrentPlan)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.csv"));
    CCatSequence seq;
    CCatBatch b;
    b.SetGotoTarget(1.5, -20, "NGC 253");
    CCatShot s = Shot(60, 4);
    s.m_Exposure.m_nColorMode = 1;
    b.Add(&s);
    seq.Add(&b);
    CCatBatch plain;
    plain.Add(&s);
    seq.Add(&plain);
    CString message;
    ASSERT_EQ(seq.SaveFile(path.toUtf8().constData(), nullptr, message), 1) << message.GetString();

    CCatSequence loaded;
    ASSERT_EQ(loaded.LoadFile(path.toUtf8().constData(), nullptr, message), 1) << message.GetString();
    EXPECT_EQ(loaded.GetSaveString(nullptr), seq.GetSaveString(nullptr));
    EXPECT_EQ(loaded.m_Batches[1].m_Shots[0].m_Exposure.m_nColorMode, 1);

    // CR LF line ends are read as well.
    WriteFile(path, "GotoObject = M 42, GotoRa = 5.5, GotoDec = -5.4, \r\nExposureTime = 2, Repeat = 1, \r\n");
    CCatSequence crlf;
    ASSERT_EQ(crlf.LoadFile(path.toUtf8().constData(), nullptr, message), 1) << message.GetString();
    EXPECT_EQ(crlf.m_Batches[0].m_strGotoObject, "M 42");

    // badLine counts from 1 and includes header lines. Where it is 2, the first line is good, so
    // the load fails after part of the file has been accepted.
    struct Case { QByteArray text; int badLine; };
    const Case cases[] = {
        {"ExposureTime = 5, \nExposureTime = , Frame = Dark\n", 2},
        {"GotoObject = M1\"; Save Velar \"x, GotoRa = 1\nExposureTime = 1\n", 1},
        {"ExposureTime = 1\nExposureTime = abc, Repeat = 2\n", 2},
        {"ExposureTime = 1, Binning = 0\n", 1},
        {"ExposureTime = 1, Frame = Bias\n", 1},
        {"StartJd = soon\n", 1},
        {"ExposureTime = 1\nExposureTime = 1, \x01\n", 2},
        {"ExposureTime = 1, SubArray = 1,2,x,4, \n", 1},
        {"ExposureTime = 1, Repeat = " + QByteArray(2000, '9') + "\n", 1},
    };
    for (const Case& c : cases) {
        WriteFile(path, c.text);
        // Loads into a copy, so that loaded stays untouched as the reference for every case.
        CCatSequence kept = loaded;
        EXPECT_EQ(kept.LoadFile(path.toUtf8().constData(), nullptr, message), 0) << c.text.constData();
        CString lineRef;
        lineRef.Format(" %d ", c.badLine);
        EXPECT_GE(message.Find(lineRef), 0) << message.GetString();
        EXPECT_EQ(kept.GetSaveString(nullptr), loaded.GetSaveString(nullptr));  // nothing of the plan lost
    }
    EXPECT_EQ(loaded.LoadFile(dir.filePath(QStringLiteral("missing.csv")).toUtf8().constData(), nullptr, message), 0);
    EXPECT_FALSE(message.IsEmpty());
    EXPECT_EQ(loaded.GetSize(), 2);
}
