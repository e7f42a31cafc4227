// The event-sound and waiting-time dialogs over a controller that is not started (they only read and
// write its settings and its sound list).
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

#include "CamDlgTestItems.h"
#include "Cat.h"
#include "CommonDialogs.h"
#include "Controls.h"
#include "DlgCatSound.h"
#include "DlgCatWaiting.h"
#include "FwPaths.h"
#include "Sound.h"
#include "TestControls.h"

namespace {

// The fixture writes the list here before a controller exists and deletes it again after each
// test.
CString UserList() { return AfxGetUserDataDir() + "/sound.lst"; }

// A short mono 8-bit wave file.
void WriteWave(const QString& path)
{
    // At 8000 samples a second this lasts a tenth of a second. One channel of one byte makes the
    // sample count the byte count of the data as well.
    const uint32_t samples = 800;
    QByteArray b;
    // Numbers go in as the host holds them in memory, which on a little-endian machine is the
    // order RIFF asks for.
    auto u32 = [&](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    b.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, so 836 here.
    u32(36 + samples);
    b.append("WAVEfmt ");
    // A 16-byte format chunk: PCM, one channel, 8000 samples and 8000 bytes a second, 1 byte a
    // frame, 8 bits a sample.
    u32(16), u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
    b.append("data");
    u32(samples);
    // 8-bit wave samples are unsigned, so 0x80 is the middle line and the sound is silence.
    b.append(QByteArray(int(samples), char(0x80)));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

using Sound = CDlgCatSound;

// Gives each test its own controller, a known list of three events and a backend that records
// sounds instead of playing them.
class CatSoundDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list is on disk before the controller is made, so whenever the controller reads it,
        // it finds these three events.
        QFile list(QString::fromUtf8(UserList().GetString()));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // One event for each kind of file entry: a path relative to the sound folder, no file at
        // all, and an absolute path.
        list.write("ExposureStart, \"撮像開始\", \"./start.wav\"\r\n"
                   "ExposureDone, \"撮像終了\", \"\"\r\n"
                   "BatchDone, \"ﾊﾞｯﾁ終了\", \"/elsewhere/batch.wav\"\r\n");
        list.close();
        cat = std::make_unique<CCat>(nullptr);
        // The backend is shared by the whole process, so the one in use before is kept for
        // TearDown to put back.
        previous = fw::SetSoundBackend(recorder);
    }
    void TearDown() override
    {
        fw::SetSoundBackend(previous);
        // A test's responder captures that test's locals by reference, and they are gone once its
        // body has returned.
        AfxSetCommonDialogResponder({});
        cat.reset();
        QFile::remove(QString::fromUtf8(UserList().GetString()));
    }
    // The files of the saved list, as a fresh controller reads them.
    static std::vector<CString> SavedFiles()
    {
        // Read through a new object and not through the controller's own, so the result is what
        // reached the disk and not what is still in memory.
        CSkdSound saved;
        std::vector<CString> files;
        for (int i = 0; i < saved.GetListSize(); ++i) files.push_back(saved.GetSoundFile(i));
        return files;
    }
    std::unique_ptr<CCat> cat;
    std::shared_ptr<fw::RecordingSoundBackend> recorder = std::make_shared<fw::RecordingSoundBackend>();
    std::shared_ptr<fw::SoundBackend> previous;
};

TEST_F(CatSoundDialog, ListsTheEventsAndSwitchingSoundsOffDisablesAllButTheCheck)
{
    cat->GetSound().m_bPlay = 1;
    // DoModal does not return while the dialog is open, so the checks are registered first and run
    // inside it. The click at their end is what closes the dialog and lets the test go on.
    AfxTestWhenModal([](CWnd* d) {
        auto* list = static_cast<CListBox*>(d->GetDlgItem(Sound::IDC_SND_LST_EVENT));
        ASSERT_EQ(list->GetCount(), 3);
        CString title;
        list->GetText(2, title);
        EXPECT_EQ(title, CString("ﾊﾞｯﾁ終了"));
        EXPECT_FALSE(Enabled(d, Sound::IDC_SND_BTN_PLAY)) << "nothing chosen: no file to play";
        AfxTestSelect(d, Sound::IDC_SND_LST_EVENT, 0);
        EXPECT_EQ(AfxTestText(d, Sound::IDC_SND_EDT_FILE), CString("./start.wav"));
        EXPECT_TRUE(Enabled(d, Sound::IDC_SND_BTN_PLAY));
        AfxTestSelect(d, Sound::IDC_SND_LST_EVENT, 1);
        EXPECT_FALSE(Enabled(d, Sound::IDC_SND_BTN_PLAY)) << "an event without a file";

        // Back to the event that has a file: Play was enabled for it above, so finding it disabled
        // next can be due to the check alone.
        AfxTestSelect(d, Sound::IDC_SND_LST_EVENT, 0);
        AfxTestCheck(d, Sound::IDC_SND_CHK_PLAY, 0);
        for (int id : {Sound::IDC_SND_LST_EVENT, Sound::IDC_SND_EDT_FILE, Sound::IDC_SND_BTN_PLAY, Sound::IDC_SND_BTN_REF})
            EXPECT_FALSE(Enabled(d, id)) << id;
        // The cast brings the control id to the type of IDOK and IDCANCEL, as the braced list
        // needs a single element type.
        for (int id : {int(Sound::IDC_SND_CHK_PLAY), IDOK, IDCANCEL}) EXPECT_TRUE(Enabled(d, id)) << id;
        AfxTestClick(d, IDCANCEL);
    });
    CDlgCatSound dialog(cat.get());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The flag started at 1 and was cleared in the dialog, so 0 after Cancel shows that it is
    // written without waiting for OK.
    EXPECT_EQ(cat->GetSound().m_bPlay, 0) << "Cancel keeps the play flag as the check left it";
}

TEST_F(CatSoundDialog, AChosenWaveFileIsStoredRelativeInTheSoundFolderAndTried)
{
    QTemporaryDir folder;
    const QString wave = folder.filePath("ding.wav");
    WriteWave(wave);
    // One answer for each press of the browse button: a file inside the sound folder, which is to
    // be shortened to "./chime.wav", and one outside it, which keeps its full path.
    std::vector<CString> answers = {cat->GetSound().GetPath() + "chime.wav", CString(wave.toUtf8().constData())};
    std::vector<AfxCommonDialogCall> calls;
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall& call) {
        calls.push_back(call);
        AfxCommonDialogAnswer a;
        a.ok = true;
        // The call has just been added, so the first one has size 1 and takes answer 0. A third,
        // unexpected call would make at() throw.
        a.paths = {answers.at(calls.size() - 1)};
        return a;
    });
    AfxTestWhenModal([&](CWnd* d) {
        AfxTestCheck(d, Sound::IDC_SND_CHK_PLAY, 1);
        AfxTestSelect(d, Sound::IDC_SND_LST_EVENT, 0);
        AfxTestClick(d, Sound::IDC_SND_BTN_REF);
        EXPECT_EQ(AfxTestText(d, Sound::IDC_SND_EDT_FILE), CString("./chime.wav"));
        AfxTestSelect(d, Sound::IDC_SND_LST_EVENT, 1);
        AfxTestClick(d, Sound::IDC_SND_BTN_REF);
        EXPECT_EQ(AfxTestText(d, Sound::IDC_SND_EDT_FILE), CString(wave.toUtf8().constData()));
        ASSERT_TRUE(Enabled(d, Sound::IDC_SND_BTN_PLAY));
        AfxTestClick(d, Sound::IDC_SND_BTN_PLAY);
        AfxTestClick(d, IDOK);
    });
    CDlgCatSound dialog(cat.get());
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, AfxCommonDialogCall::FileOpen);
    EXPECT_EQ(calls[0].filter, CString("Wave Files (*.wav)|*.wav||"));
    EXPECT_TRUE(calls[0].flags & OFN_HIDEREADONLY);

    const auto played = recorder->Played();
    // One entry shows that choosing events and files stays silent and that the Play button alone
    // made a sound.
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].path, CString(wave.toUtf8().constData()));
    EXPECT_FALSE(played[0].sync) << "trying a file does not hold the dialog";

    // The third event was not touched, and its absolute path has to come through the save
    // unchanged.
    EXPECT_EQ(SavedFiles(), (std::vector<CString>{"./chime.wav", CString(wave.toUtf8().constData()),
                                                  "/elsewhere/batch.wav"}));
    EXPECT_EQ(cat->GetSound().m_bPlay, 1);
}

TEST_F(CatSoundDialog, TypedFilesAreDiscardedByCancelAndKeptByOk)
{
    // Both rounds use the same controller, so Cancel has to come first: after OK the typed path
    // would already be stored and the empty file expected for Cancel could not be seen.
    for (const int button : {IDCANCEL, IDOK}) {
        AfxTestWhenModal([&](CWnd* d) {
            AfxTestCheck(d, Sound::IDC_SND_CHK_PLAY, 1);
            AfxTestSelect(d, Sound::IDC_SND_LST_EVENT, 1);
            AfxTestSetText(d, Sound::IDC_SND_EDT_FILE, "/sounds/done.wav");
            EXPECT_TRUE(Enabled(d, Sound::IDC_SND_BTN_PLAY));
            AfxTestClick(d, button);
        });
        CDlgCatSound dialog(cat.get());
        EXPECT_EQ(dialog.DoModal(), button);
        EXPECT_EQ(cat->GetSound().GetSoundFile(1), CString(button == IDOK ? "/sounds/done.wav" : "")) << button;
    }
}

class CatWaitingDialog : public ::testing::Test {
protected:
    std::unique_ptr<CCat> cat = std::make_unique<CCat>(nullptr);
};

using Waiting = CDlgCatWaiting;

TEST_F(CatWaitingDialog, ShowsAndStoresTheControllersTimes)
{
    // The steady time takes fractions while the other two are set as whole seconds, yet the dialog
    // shows each with one decimal.
    cat->SetWaitingAutoGuideSteady(7.5);
    cat->SetFilterWaitSec(3);
    cat->SetGotoWaitSec(20);
    cat->SetShowMsgBox(0);
    AfxTestWhenModal([](CWnd* d) {
        EXPECT_EQ(AfxTestText(d, Waiting::IDC_WTG_EDT_AG), CString("7.5"));
        EXPECT_EQ(AfxTestText(d, Waiting::IDC_WTG_EDT_FILTER), CString("3.0"));
        EXPECT_EQ(AfxTestText(d, Waiting::IDC_WTG_EDT_GOTO), CString("20.0"));
        EXPECT_EQ(static_cast<CButton*>(d->GetDlgItem(Waiting::IDC_WTG_CHK_MSGBOX))->GetCheck(), 0);
        // The same 12.7 goes into a fractional and a whole-second field: the first keeps it, the
        // second drops the fraction and stores 12, as 4.9 becomes 4.
        AfxTestSetText(d, Waiting::IDC_WTG_EDT_AG, "12.7");
        AfxTestSetText(d, Waiting::IDC_WTG_EDT_FILTER, "4.9");
        AfxTestSetText(d, Waiting::IDC_WTG_EDT_GOTO, "12.7");
        AfxTestCheck(d, Waiting::IDC_WTG_CHK_MSGBOX, 1);
        AfxTestClick(d, IDOK);
    });
    CDlgCatWaiting dialog(cat.get());
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_DOUBLE_EQ(cat->GetWaitingAutoGuideSteady(), 12.7);
    EXPECT_EQ(cat->GetFilterWaitSec(), 4);
    EXPECT_EQ(cat->GetGotoWaitSec(), 12);
    EXPECT_EQ(cat->GetShowMsgBox(), 1);

    // A second dialog on the same controller shows 12.0, the stored value and not the 12.7 that
    // was typed.
    AfxTestWhenModal([](CWnd* d) {
        EXPECT_EQ(AfxTestText(d, Waiting::IDC_WTG_EDT_GOTO), CString("12.0"));
        AfxTestSetText(d, Waiting::IDC_WTG_EDT_GOTO, "30");
        AfxTestClick(d, IDCANCEL);
    });
    CDlgCatWaiting again(cat.get());
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_EQ(cat->GetGotoWaitSec(), 12) << "Cancel changes nothing";
}

TEST_F(CatWaitingDialog, TypedAndSpunTimesStayWithinAnHour)
{
    cat->SetFilterWaitSec(0);
    cat->SetWaitingAutoGuideSteady(3599.5);
    AfxTestWhenModal([](CWnd* d) {
        struct Typed { int id; const char* text; const char* shown; };
        // A value out of range is replaced by the nearest limit and rewritten with a decimal, 4000
        // as "3600.0". One within range, even right at the limit, keeps the text as typed.
        const Typed typed[] = {{Waiting::IDC_WTG_EDT_AG, "4000", "3600.0"},
                               {Waiting::IDC_WTG_EDT_FILTER, "-5", "0.0"},
                               {Waiting::IDC_WTG_EDT_GOTO, "3600", "3600"}};
        for (const Typed& t : typed) {
            AfxTestSetText(d, t.id, t.text);
            EXPECT_EQ(AfxTestText(d, t.id), CString(t.shown)) << t.text;
        }
        // A step up from 3600 cannot raise the value, but it does rewrite the text, from "3600" to
        // "3600.0".
        AfxTestSpin(d, Waiting::IDC_WTG_SPN_GOTO, 1);
        EXPECT_EQ(AfxTestText(d, Waiting::IDC_WTG_EDT_GOTO), CString("3600.0"));
        AfxTestSpin(d, Waiting::IDC_WTG_SPN_FILTER, -1);
        EXPECT_EQ(AfxTestText(d, Waiting::IDC_WTG_EDT_FILTER), CString("0.0"));
        // Two steps from 0.0 give 2.0, so one step is one second.
        AfxTestSpin(d, Waiting::IDC_WTG_SPN_FILTER, 2);
        EXPECT_EQ(AfxTestText(d, Waiting::IDC_WTG_EDT_FILTER), CString("2.0"));
        AfxTestClick(d, IDOK);
    });
    CDlgCatWaiting dialog(cat.get());
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(cat->GetFilterWaitSec(), 2);
    EXPECT_EQ(cat->GetGotoWaitSec(), 3600);
    EXPECT_DOUBLE_EQ(cat->GetWaitingAutoGuideSteady(), 3600.0);
}

}  // namespace
