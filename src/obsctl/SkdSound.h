// Event sounds: the list of events that have a sound ("sound.lst") and the player of wave and MIDI files.
// The list the program ships is the default; the user's changes are saved to the user's data folder and
// read from there first. Sounds play from the controller's thread and the UI thread; a new sound stops
// the one playing.
#pragma once

#include <mutex>
#include <vector>

#include "FwString.h"
#include "Sound.h"
#include "WinTypes.h"

// Event ids (CatSoundEvent) that the program plays; the labels of "sound.lst" name every id. 15 and 17 to
// 20 have no label, so "sound.lst" cannot give them a sound.
enum : int {
    SOUND_CCD_NO_RETURN = 0,
    SOUND_TELESCOPE_BELOW_HORIZON = 4,
    SOUND_EXPOSURE_START = 5,
    SOUND_EXPOSURE_ABORT = 6,
    SOUND_EXPOSURE_DONE = 7,
    SOUND_GET_IMAGE = 8,
    SOUND_GET_IMAGE_OVER_5SEC = 9,
    SOUND_GET_IMAGE_OVER_15SEC = 10,
    SOUND_GET_IMAGE_OVER_30SEC = 11,
    SOUND_GET_IMAGE_OVER_1MIN = 12,
    SOUND_GET_IMAGE_OVER_3MIN = 13,
    SOUND_GET_IMAGE_OVER_5MIN = 14,
    SOUND_GET_IMAGE_OVER_10MIN = 15,
    SOUND_REMAIN_1MIN = 17,
    SOUND_REMAIN_5MIN = 18,
    SOUND_REMAIN_10MIN = 19,
    SOUND_REMAIN_20MIN = 20,
    SOUND_DARK_COVER = 21,
    SOUND_DARK_UNCOVER = 22,
    SOUND_BATCH_START = 25,
    SOUND_BATCH_DONE = 26,
    SOUND_SCHEDULE_DONE = 28,
    SOUND_TRANSFER_START = 29,
    SOUND_TRANSFER_DONE = 30,
    SOUND_FILTER_START_ROTATION = 31,
    SOUND_FOCUS_UPDATE = 33,
    SOUND_MATCHING_SUCCESS = 34,
    SOUND_MATCHING_FAIL = 35,
    SOUND_3HOUR_BEFORE_TWILIGHT_START = 46,
    SOUND_2HOUR_BEFORE_TWILIGHT_START = 47,
    SOUND_1HOUR_BEFORE_TWILIGHT_START = 48,
    SOUND_30MINUTE_BEFORE_TWILIGHT_START = 49,
    SOUND_TWILIGHT_START = 51,
    SOUND_2HOUR_BEFORE_SUNRISE = 59,
    SOUND_1HOUR_BEFORE_SUNRISE = 60,
    SOUND_30MINUTE_BEFORE_SUNRISE = 61,
    SOUND_SUNRISE = 63,
    SOUND_2HOUR_BEFORE_MOONRISE = 65,
    SOUND_1HOUR_BEFORE_MOONRISE = 66,
    SOUND_30MINUTE_BEFORE_MOONRISE = 67,
    SOUND_MOONRISE = 69,
    SOUND_OCLOCK_0 = 76,  // + the hour of the twelve-hour clock
};

class CSoundPlayer {
public:
    CSoundPlayer() = default;
    virtual ~CSoundPlayer() = default;

protected:
    HWND m_hNotifyWnd = nullptr;  // told when a MIDI sound ends; none
    int m_bMciPlaying = 0;
    MCIDEVICEID m_nDeviceId = 0;
    int m_bWaveStopped = 0;
};

class CSkdSound : public CSoundPlayer {
public:
    CSkdSound();
    ~CSkdSound() override;

    // Reads the user's list, else the shipped one; a missing file leaves the list empty.
    void LoadSetting();
    // Writes the list to the user's data folder (through a temporary file); nonzero on success.
    int SaveSetting();

    int GetListSize() const;
    CString GetEventTitle(int index) const;
    CString GetSoundFile(int index) const;
    int GetID(int index) const;
    int SetSoundFile(int index, const CString& file);
    // The folder of the shipped sounds (ends with '/'); relative sound files are found there.
    CString GetPath() const { return m_strPath; }

    void Play(int id, int sync, int loop);
    // The read-out-finished sound for an exposure of seconds.
    void PlayGetImageSound(int seconds);

    int m_bPlay = 1;

protected:
    static int GetID(const CString& label);
    static CString GetLabel(int id);
    int GetSoundIdx(int id) const;

private:
    struct Entry {
        int id;
        CString title;
        CString file;
    };
    void ReadList(const CString& path);
    CString FindFile(const CString& file) const;
    void StopLocked();

    CString m_strPath;
    std::vector<Entry> m_List;
    mutable std::recursive_mutex m_mutex;  // the list and the player state
};
