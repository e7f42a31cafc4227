/*
 * Tests PlaySound and the MIDI sequencer without an audio device by installing a recording backend
 * and reading back what reached it. Small wave and MIDI files are written to a temporary folder,
 * because the code under test opens and checks real files. Each test keeps the backend it replaced
 * and puts it back at its end, since the backend is shared by the whole process.
 */
#include "Sound.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "FwClock.h"

namespace {

// A mono 8-bit wave file of ms milliseconds at 8000 samples a second.
QByteArray Wave(int ms)
{
    // One byte a sample makes 8 bytes a millisecond: 1500 ms is 12000 bytes.
    const std::uint32_t data = std::uint32_t(8 * ms), rate = 8000;
    QByteArray b;
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&](std::uint16_t v) { b.append(char(v & 0xFF)); b.append(char(v >> 8)); };
    b.append("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the "fmt " chunk and 8
    // for the "data" header make 36.
    u32(36 + data);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    // The byte rate, equal to the sample rate for mono 8-bit; WaveFileLengthMs divides by this
    // field.
    u32(rate);
    u16(1);
    u16(8);
    b.append("data");
    u32(data);
    // 0x80 is the midpoint of unsigned 8-bit samples, which is silence.
    b.append(QByteArray(int(data), char(0x80)));
    return b;
}

QString Write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromUtf8(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

}  // namespace

TEST(Sound, WavePlaysThroughTheBackendAndSyncWaitsItsLength)
{
    QTemporaryDir dir;
    // Kept in a named array so the pointer from constData() stays valid through the test.
    const QByteArray wav = Write(dir, "a.wav", Wave(1500)).toUtf8();
    const QByteArray junk = Write(dir, "b.wav", "not a wave").toUtf8();
    auto rec = std::make_shared<fw::RecordingSoundBackend>();
    auto previous = fw::SetSoundBackend(rec);
    EXPECT_EQ(fw::WaveFileLengthMs(wav.constData()), 1500);

    AfxSetTestClock(1.0e9, 0);
    const auto t0 = AfxTickCount64();
    EXPECT_TRUE(PlaySound(wav.constData(), nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP));
    // No tick has passed: an asynchronous play does not wait.
    EXPECT_EQ(AfxTickCount64(), t0);
    EXPECT_TRUE(PlaySound(wav.constData(), nullptr, SND_FILENAME | SND_SYNC | SND_LOOP));
    EXPECT_GE(AfxTickCount64() - t0, 1500);  // held for the sound's length
    AfxClearTestClock();
    const auto played = rec->Played();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_TRUE(played[0].loop);
    EXPECT_FALSE(played[0].sync);
    EXPECT_TRUE(played[1].sync);
    EXPECT_FALSE(played[1].loop);  // a loop is only for asynchronous sounds

    EXPECT_FALSE(PlaySound(junk.constData(), nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_FALSE(PlaySound(dir.filePath("none.wav").toUtf8().constData(), nullptr, SND_ASYNC));
    EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));
    // Only the null name counts as a stop; the recorder does not count one for a play that
    // replaces another.
    EXPECT_EQ(rec->Stops(), 1);
    rec->playable = false;  // a backend that cannot play: reported, never as played
    EXPECT_FALSE(PlaySound(wav.constData(), nullptr, SND_ASYNC));
    fw::SetSoundBackend(std::make_shared<fw::SilentSoundBackend>());
    EXPECT_FALSE(PlaySound(wav.constData(), nullptr, SND_ASYNC));
    fw::SetSoundBackend(previous);
}

TEST(Sound, SequencerOpensPlaysAndClosesMidiFiles)
{
    QTemporaryDir dir;
    // The length is given because the bytes contain zeros, which would end a plain C string.
    const QByteArray mid = Write(dir, "a.mid", QByteArray("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14)).toUtf8();
    const QByteArray wav = Write(dir, "a.wav", Wave(10)).toUtf8();
    auto rec = std::make_shared<fw::RecordingSoundBackend>();
    auto previous = fw::SetSoundBackend(rec);

    char name[64] = {};
    MCI_SYSINFO_PARMS info;
    info.lpstrReturn = name;
    info.dwRetSize = sizeof name;
    info.dwNumber = 1;
    info.wDeviceType = MCI_DEVTYPE_SEQUENCER;
    ASSERT_EQ(mciSendCommand(0, MCI_SYSINFO, MCI_SYSINFO_NAME, DWORD_PTR(&info)), 0u);
    MCI_OPEN_PARMS open;
    // The name MCI_SYSINFO returned is passed back as the device type, so the two commands must
    // agree on it.
    open.lpstrDeviceType = name;
    open.lpstrElementName = wav.constData();
    // The wave file exists, so it passes the existence check and is refused for its first four
    // bytes.
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, DWORD_PTR(&open)), MCIERR_INVALID_FILE);
    open.lpstrElementName = mid.constData();
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, DWORD_PTR(&open)), 0u);
    MCI_PLAY_PARMS play;
    EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_NOTIFY, DWORD_PTR(&play)), 0u);
    ASSERT_EQ(rec->Played().size(), 1u);
    EXPECT_EQ(rec->Played()[0].kind, fw::SoundKind::Midi);
    EXPECT_EQ(rec->Played()[0].path, mid.constData());
    MCI_GENERIC_PARMS close;
    EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, DWORD_PTR(&close)), 0u);
    // The id is the one that worked before the close; with no file open it is refused.
    EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_PLAY, 0, DWORD_PTR(&play)), MCIERR_INVALID_DEVICE_ID);
    fw::SetSoundBackend(previous);
}
