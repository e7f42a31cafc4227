/*
 * Checks how the sound list is read and saved, which entries reach the sound backend, and when
 * CCatSound raises its timed events. A test writes the user's list with UserSoundList before it
 * constructs the sound object, since the constructor reads it. Recorder swaps in a backend that
 * only notes what would play. The timed tests also set the test clock, advance it and call OnIdle
 * by hand, with FixedChart supplying the rise times.
 */
#include "CatSound.h"
#include "SkdSound.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "CorVel.h"
#include "EphCalc.h"
#include "FwClock.h"
#include "FwPaths.h"

namespace {

CString UserList() { return AfxGetUserDataDir() + "/sound.lst"; }

// The user's list for one test; the shipped list is back once it goes.
class UserSoundList {
public:
    explicit UserSoundList(const QByteArray& text)
    {
        QFile f(QString::fromUtf8(UserList().GetString()));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    // Also removes whatever SaveSetting wrote to the same path during the test.
    ~UserSoundList() { QFile::remove(QString::fromUtf8(UserList().GetString())); }
};

// Records what plays, for the life of a test.
class Recorder {
public:
    // SetSoundBackend returns the backend it replaces, which the destructor puts back.
    Recorder() : rec(std::make_shared<fw::RecordingSoundBackend>()), previous(fw::SetSoundBackend(rec)) {}
    ~Recorder() { fw::SetSoundBackend(previous); }
    // The file names played, without their folders.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& r : rec->Played()) {
            const CString& p = r.path;
            // Without a slash ReverseFind gives -1, so Mid starts at 0 and keeps the whole path.
            names.push_back(p.Mid(p.ReverseFind('/') + 1).GetString());
        }
        return names;
    }
    // Must stay declared before previous: members are initialized in declaration order, and
    // previous is obtained by passing rec on.
    std::shared_ptr<fw::RecordingSoundBackend> rec;
    std::shared_ptr<fw::SoundBackend> previous;
};

// A chart whose rise and set answers are given by the test.
class FixedChart : public CCorVelEx {
public:
    // The command must match one of the three strings exactly, including the capital M in Moon;
    // anything else gets an empty answer.
    CString Doit(const char* command) override
    {
        const CString c = command;
        if (c == "? solar.sun.jd.rise") return answer(sunrise);
        if (c == "? solar.Moon.jd.rise") return answer(moonrise);
        if (c == "? solar.sun.jd.rise.BelowTheHorizon.18") return answer(twilight);
        return "";
    }
    static CString answer(double jd)
    {
        // Eight decimals of a day are about a millisecond, fine enough for the minute steps used
        // here.
        CString s;
        s.Format("%.8f", jd);
        return s;
    }
    double sunrise = 0, moonrise = 0, twilight = 0;
};

double NowJd()
{
    tagADATE d{};
    GetNowDate(&d, 0.0);
    return GetJd(&d);
}

// CCatSound looks at the clock on every tenth OnIdle call, so ten calls make one look.
void Idle(CCatSound& sound, int calls)
{
    for (int i = 0; i < calls; ++i) sound.OnIdle();
}

}  // namespace

TEST(SkdSound, ReadsTheListLineByLine)
{
    // Three of the six lines survive. The unknown event, the line without a file and the blank
    // line are dropped, while the second ExposureStart is kept as an entry of its own. Fields may
    // be unquoted, event names match in any case, a full-width space is trimmed like a plain one,
    // and a comma inside quotes does not split the path.
    UserSoundList list("\"ExposureStart\", \"開始\", \"start.wav\"\r\n"
                       "\xE3\x80\x80 sunrise , 日の出, \"C:\\a,b\\rise.wav\" \r\n"
                       "NoSuchEvent, \"x\", \"x.wav\"\r\n"
                       "ExposureDone, only a title\r\n"
                       "\r\n"
                       "ExposureStart, \"二度目\", \"second.wav\"\r\n");
    CSkdSound sound;
    ASSERT_EQ(sound.GetListSize(), 3);
    EXPECT_EQ(sound.GetID(0), 5);
    EXPECT_EQ(sound.GetEventTitle(0), "開始");
    EXPECT_EQ(sound.GetID(1), 63);
    EXPECT_EQ(sound.GetSoundFile(1), "C:\\a,b\\rise.wav");
    EXPECT_EQ(sound.GetID(2), 5);
    // Indexes outside the list are harmless: the getters return -1 or an empty text, and
    // SetSoundFile returns 0.
    EXPECT_EQ(sound.GetID(3), -1);
    EXPECT_EQ(sound.GetSoundFile(-1), "");
    EXPECT_EQ(sound.SetSoundFile(3, "x.wav"), 0);

    ASSERT_EQ(sound.SetSoundFile(0, "changed.wav"), 1);
    // SetSoundFile changes only the object in memory; the new name reaches the file here. Saved
    // lines leave the event bare, quote the title and path, and end in CR LF.
    ASSERT_NE(sound.SaveSetting(), 0);
    QFile saved(QString::fromUtf8(UserList().GetString()));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readLine().startsWith("ExposureStart, \"開始\", \"changed.wav\"\r\n"));
    CSkdSound again;
    ASSERT_EQ(again.GetListSize(), 3);
    EXPECT_EQ(again.GetSoundFile(0), "changed.wav");
    EXPECT_EQ(again.GetSoundFile(1), "C:\\a,b\\rise.wav");
}

TEST(SkdSound, ShippedListIsTheDefault)
{
    // A leftover user list would be read in place of the shipped one.
    QFile::remove(QString::fromUtf8(UserList().GetString()));
    Recorder recorder;
    CSkdSound sound;
    ASSERT_GT(sound.GetListSize(), 0);
    sound.Play(86, 0, 0);  // "10oclock", a shipped wave file found in the program's folder
    ASSERT_EQ(recorder.Names(), (std::vector<std::string>{"snd_chime.wav"}));
}

TEST(SkdSound, PlaysByExtensionAndEvent)
{
    QTemporaryDir dir;
    const QString src = QString::fromUtf8((AfxGetShareDir() + "/snd_beep.wav").GetString());
    for (const char* name : {"a.Wav", "get.wav", "g5.wav", "g15.wav", "g30.wav"})
        ASSERT_TRUE(QFile::copy(src, dir.filePath(QString::fromUtf8(name))));
    QFile mid(dir.filePath(QStringLiteral("b.midi")));
    ASSERT_TRUE(mid.open(QIODevice::WriteOnly));
    // The explicit length is needed because the data contains zero bytes; taken as a C string it
    // would end after "MThd".
    mid.write(QByteArray("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14));
    mid.close();
    QFile mp3(dir.filePath(QStringLiteral("c.mp3")));
    ASSERT_TRUE(mp3.open(QIODevice::WriteOnly));
    mp3.close();
    const QByteArray d = dir.path().toUtf8();
    UserSoundList list("ExposureStart, \"\", \"" + d + "/a.Wav\"\r\n"
                       "ExposureDone, \"\", \"" + d + "/b.midi\"\r\n"
                       "ExposureAbort, \"\", \"" + d + "/c.mp3\"\r\n"
                       "FlatStart, \"\", \"\"\r\n"
                       "FlatDone, \"\", \"missing.wav\"\r\n"
                       "GetImage, \"\", \"" + d + "/get.wav\"\r\n"
                       "GetImageOver5Sec, \"\", \"" + d + "/g5.wav\"\r\n"
                       "GetImageOver15Sec, \"\", \"" + d + "/g15.wav\"\r\n"
                       "GetImageOver5Min, \"\", \"" + d + "/g30.wav\"\r\n");
    Recorder recorder;
    CSkdSound sound;
    // Of these six requests only the wave and the MIDI file reach the backend. The mp3 exists but
    // its type is not played, and an empty name, a missing file and an event not in the list stay
    // silent. The third argument asks for looping.
    sound.Play(5, 0, 1);
    sound.Play(7, 0, 0);
    sound.Play(6, 0, 0);
    sound.Play(23, 0, 0);
    sound.Play(24, 0, 0);
    sound.Play(99, 0, 0);
    auto played = recorder.rec->Played();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].kind, fw::SoundKind::Wave);
    EXPECT_TRUE(played[0].loop);
    EXPECT_EQ(played[1].kind, fw::SoundKind::Midi);
    // Clearing m_bPlay mutes Play, so the count stays at 2.
    sound.m_bPlay = 0;
    sound.Play(5, 0, 0);
    EXPECT_EQ(recorder.rec->Played().size(), 2u);
    sound.m_bPlay = 1;

    recorder.rec->Clear();
    // The limits are exclusive: 5 s still plays get.wav and 6 s is the first to play g5.wav. 16 s
    // plays g15.wav, and 301 s plays g30.wav, the file listed for GetImageOver5Min.
    for (int seconds : {5, 6, 16, 301, 601}) sound.PlayGetImageSound(seconds);
    // 601 s asks for event 15, which has no label and so never has a sound.
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"get.wav", "g5.wav", "g15.wav", "g30.wav"}));
}

TEST(CatSound, ChimesOnceWhenTheHourTurns)
{
    UserSoundList list("9oclock, \"\", \"snd_beep.wav\"\r\n10oclock, \"\", \"snd_chime.wav\"\r\n");
    // 21:59:50 local time, nine hours ahead of UT.
    AfxSetTestClock(1710075590.0, 9 * 60);
    Recorder recorder;
    CCatSound sound;
    // One look at 21:59:50, so that the next look can notice the change of hour.
    Idle(sound, 10);
    // Ten seconds bring the clock to 22:00:00, which uses the 12-hour label 10oclock.
    AfxAdvanceTestClock(10000);
    Idle(sound, 9);
    EXPECT_TRUE(recorder.Names().empty());  // only every tenth call looks at the clock
    Idle(sound, 1);
    ASSERT_EQ(recorder.Names(), (std::vector<std::string>{"snd_chime.wav"}));
    EXPECT_FALSE(recorder.rec->Played()[0].sync);  // the controller's worker does not wait for it
    // Five more looks within the same hour must not chime again.
    Idle(sound, 50);
    EXPECT_EQ(recorder.Names().size(), 1u);
    AfxClearTestClock();
}

TEST(CatSound, RemindsBeforeSunriseMoonriseAndTwilight)
{
    UserSoundList list("1HourBeforeSunrise, \"\", \"snd_beep.wav\"\r\nSunrise, \"\", \"snd_chime.wav\"\r\n"
                       "Moonrise, \"\", \"snd_done.wav\"\r\n3HourBeforeSunrise, \"\", \"snd_done.wav\"\r\n"
                       "30MinuteBeforeTwilightStart, \"\", \"snd_done.wav\"\r\n");
    AfxSetTestClock(1710075590.0, 9 * 60);
    Recorder recorder;
    FixedChart chart;
    // Read after the test clock is set, so the rise times below are relative to the same start.
    // Julian dates count days, so a minute is 1/1440.
    const double now = NowJd(), minute = 1.0 / 1440;
    chart.sunrise = now + 65 * minute;
    chart.moonrise = now + 20 * minute;
    chart.twilight = now + 40 * minute;
    CCatSound sound;
    // The sound object is given the chart's address; declared earlier, the chart is destroyed
    // later.
    sound.SetCorVel(&chart);
    // Each step advances one minute and makes one look; 70 steps run past the last event at 65
    // minutes.
    for (int step = 0; step < 70; ++step) {
        AfxAdvanceTestClock(60000);
        Idle(sound, 10);
    }
    // In time order: sunrise - 1 h (+5 min), twilight - 30 min (+10), moonrise (+20), sunrise (+65);
    // "3 hours before sunrise" is never raised.
    EXPECT_EQ(recorder.Names(),
              (std::vector<std::string>{"snd_beep.wav", "snd_done.wav", "snd_done.wav", "snd_chime.wav"}));
    AfxClearTestClock();
}

TEST(CatSound, RemainingTimeRemindersHaveNoLabel)
{
    UserSoundList list("ExposureStart, \"\", \"snd_beep.wav\"\r\n");
    Recorder recorder;
    CCatSound sound;
    sound.ResetRemainTime();
    // The remaining time falls from 1500 to 30 in five calls, and none of them may play anything.
    for (double r : {1500.0, 1100.0, 500.0, 250.0, 30.0}) sound.CheckRemainTime(r);
    EXPECT_TRUE(recorder.Names().empty());
}
