// Sound output: PlaySound for wave files and the media-control sequencer (mciSendCommand) for MIDI files.
// Both go to one backend: the audio device (wave through Qt Multimedia, MIDI through a software synthesiser
// with a General MIDI soundfont), a silent backend when there is no audio device, or a recording backend
// that tests install to see exactly what would play. A sound that cannot be played is reported as such.
// Callable from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "FwString.h"
#include "WinTypes.h"

// PlaySound flags
constexpr DWORD SND_SYNC = 0x0000;       // returns after the sound has played
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;  // no default sound when the file cannot be played (always so here)
constexpr DWORD SND_LOOP = 0x0008;       // repeats until stopped; with SND_ASYNC
constexpr DWORD SND_FILENAME = 0x00020000;

// Plays a wave file, replacing the wave sound that plays now; a null name stops it. TRUE when the sound
// plays (or, for a null name, when stopping was done).
BOOL PlaySound(const char* name, void* module, DWORD flags);

// ---- media-control sequencer ----
using MCIDEVICEID = UINT;
using MCIERROR = DWORD;
constexpr UINT MCI_OPEN = 0x0803;
constexpr UINT MCI_CLOSE = 0x0804;
constexpr UINT MCI_PLAY = 0x0806;
constexpr UINT MCI_SYSINFO = 0x0810;
constexpr DWORD MCI_NOTIFY = 0x00000001;
constexpr DWORD MCI_WAIT = 0x00000002;
constexpr DWORD MCI_OPEN_ELEMENT = 0x00000200;
constexpr DWORD MCI_OPEN_TYPE = 0x00002000;
constexpr DWORD MCI_SYSINFO_NAME = 0x00000400;
constexpr DWORD MCI_DEVTYPE_SEQUENCER = 523;
constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 257;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr MCIERROR MCIERR_HARDWARE = 262;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = 263;
constexpr MCIERROR MCIERR_FILE_NOT_FOUND = 275;
constexpr MCIERROR MCIERR_INVALID_FILE = 304;

struct MCI_SYSINFO_PARMS {
    DWORD_PTR dwCallback = 0;
    char* lpstrReturn = nullptr;
    DWORD dwRetSize = 0;
    DWORD dwNumber = 0;
    UINT wDeviceType = 0;
};
struct MCI_OPEN_PARMS {
    DWORD_PTR dwCallback = 0;
    MCIDEVICEID wDeviceID = 0;  // out
    const char* lpstrDeviceType = nullptr;
    const char* lpstrElementName = nullptr;
    const char* lpstrAlias = nullptr;
};
struct MCI_PLAY_PARMS {
    DWORD_PTR dwCallback = 0;  // the window told when play ends (not sent: no caller uses it)
    DWORD dwFrom = 0;
    DWORD dwTo = 0;
};
struct MCI_GENERIC_PARMS {
    DWORD_PTR dwCallback = 0;
};

// MCI_SYSINFO (the name of sequencer dwNumber), MCI_OPEN (a sequencer with a MIDI file), MCI_PLAY and
// MCI_CLOSE. 0 on success, else an MCIERR_ code.
MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params);

namespace fw {

enum class SoundKind { Wave, Midi };

struct SoundRequest {
    SoundKind kind = SoundKind::Wave;
    CString path;
    bool loop = false;
    bool sync = false;
};

class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    // Starts the sound (a sound of the same kind that plays now is stopped first); false when it cannot
    // be played.
    virtual bool Play(const SoundRequest& request) = 0;
    virtual void Stop(SoundKind kind) = 0;
};

// Plays nothing and says so: every Play fails.
class SilentSoundBackend : public SoundBackend {
public:
    bool Play(const SoundRequest&) override { return false; }
    void Stop(SoundKind) override {}
};

// Records what would play; Play answers with `playable`.
class RecordingSoundBackend : public SoundBackend {
public:
    bool Play(const SoundRequest& request) override;
    void Stop(SoundKind kind) override;
    std::vector<SoundRequest> Played() const;
    int Stops() const;
    void Clear();
    bool playable = true;

private:
    mutable std::mutex m_mutex;
    std::vector<SoundRequest> m_played;
    int m_stops = 0;
};

// Installs a backend (null: back to the default one) and returns the previous one. The default is the
// audio device when there is one, else silent.
std::shared_ptr<SoundBackend> SetSoundBackend(std::shared_ptr<SoundBackend> backend);
std::shared_ptr<SoundBackend> GetSoundBackend();
// The backend of the audio device, or null when there is no audio output.
std::shared_ptr<SoundBackend> MakeDeviceSoundBackend();
// Length of a wave file in milliseconds; -1 when the file is not a readable wave file.
int WaveFileLengthMs(const char* path);
// Whether the file is a standard MIDI file.
bool IsMidiFile(const char* path);

}  // namespace fw
