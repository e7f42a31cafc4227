// The audio device: wave files through QSoundEffect on the UI thread, MIDI through FluidSynth.
#include "Sound.h"

#include <QCoreApplication>
#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QPointer>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

#include <cstdlib>

#ifdef FWSOUND_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

namespace fw {

namespace {

// Runs fn on the UI thread (QSoundEffect belongs to the thread of the application object).
void OnUiThread(std::function<void()> fn)
{
    // Without an application object there is no UI thread to run on, and the call is dropped.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // On the UI thread fn has finished when this returns; from another thread it is queued and the
    // caller does not wait.
    if (QThread::currentThread() == app->thread()) fn();
    else QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

#ifdef FWSOUND_HAVE_FLUIDSYNTH
// A General MIDI soundfont: $SKYDECK_SOUNDFONT, else the usual installed ones.
CString FindSoundfont()
{
    // A variable that is empty or names a missing file is passed over, and the installed fonts are
    // tried in order.
    if (const char* env = std::getenv("SKYDECK_SOUNDFONT"); env && *env && QFile::exists(QString::fromUtf8(env)))
        return env;
    for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                          "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/soundfonts/default.sf2"})
        if (QFile::exists(QString::fromUtf8(p))) return p;
    return CString();
}

// Owns one FluidSynth chain (settings, synth, audio driver, player), built anew by each Play.
// Either all four exist or, after a stop or a failed step, none does.
class MidiPlayer {
public:
    ~MidiPlayer() { Stop(); }

    bool Play(const CString& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Comes before the font lookup, so the earlier tune ends even when the new one cannot
        // start.
        StopLocked();
        const CString font = FindSoundfont();
        if (font.IsEmpty()) return false;
        m_settings = new_fluid_settings();
        m_synth = m_settings ? new_fluid_synth(m_settings) : nullptr;
        // The font must be loaded before the player starts, as the synth has no instruments of its
        // own. A null synth skips the load.
        if (!m_synth || fluid_synth_sfload(m_synth, font, 1) == FLUID_FAILED) return Fail();
        m_driver = new_fluid_audio_driver(m_settings, m_synth);
        m_player = m_driver ? new_fluid_player(m_synth) : nullptr;
        if (!m_player || fluid_player_add(m_player, path) != FLUID_OK || fluid_player_play(m_player) != FLUID_OK)
            return Fail();
        return true;
    }

    void Stop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        StopLocked();
    }

private:
    bool Fail()
    {
        // Play still holds m_mutex here. Stop() would lock it a second time and deadlock, so the
        // locked form is called.
        StopLocked();
        return false;
    }

    // The caller must hold m_mutex. Copes with a half-built chain, since each pointer is tested.
    // Objects go in the reverse order of their making: the player and driver use the synth, and
    // the synth uses the settings.
    void StopLocked()
    {
        if (m_player) {
            fluid_player_stop(m_player);
            delete_fluid_player(m_player);
        }
        if (m_driver) delete_fluid_audio_driver(m_driver);
        if (m_synth) delete_fluid_synth(m_synth);
        if (m_settings) delete_fluid_settings(m_settings);
        // Cleared so that the next Play or the destructor does not delete the same objects again.
        m_player = nullptr;
        m_driver = nullptr;
        m_synth = nullptr;
        m_settings = nullptr;
    }

    std::mutex m_mutex;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_audio_driver_t* m_driver = nullptr;
    fluid_player_t* m_player = nullptr;
};
#else
// Built without FluidSynth, each MIDI play fails, which mciSendCommand reports as MCIERR_HARDWARE.
class MidiPlayer {
public:
    bool Play(const CString&) { return false; }
    void Stop() {}
};
#endif

class DeviceSoundBackend : public SoundBackend {
public:
    bool Play(const SoundRequest& request) override
    {
        if (request.kind == SoundKind::Midi) return m_midi.Play(request.path);
        const QUrl url = QUrl::fromLocalFile(QString::fromUtf8(request.path.GetString()));
        const int loops = request.loop ? QSoundEffect::Infinite : 1;
        // Captures the shared pointer and plain values, not this, because the call may run after
        // the backend is gone.
        OnUiThread([effect = m_effect, url, loops] {
            // Made on first use, on the UI thread, as a child of the application. If the
            // application deletes it, the QPointer turns null.
            if (!*effect) *effect = new QSoundEffect(QCoreApplication::instance());
            QSoundEffect* e = *effect;
            e->stop();
            e->setSource(url);
            e->setLoopCount(loops);
            e->play();
        });
        return true;
    }

    void Stop(SoundKind kind) override
    {
        if (kind == SoundKind::Midi) {
            m_midi.Stop();
            return;
        }
        OnUiThread([effect = m_effect] {
            if (*effect) (*effect)->stop();
        });
    }

private:
    // Shared with the queued calls, which may run after this backend was replaced; UI thread only.
    std::shared_ptr<QPointer<QSoundEffect>> m_effect = std::make_shared<QPointer<QSoundEffect>>();
    MidiPlayer m_midi;
};

}  // namespace

std::shared_ptr<SoundBackend> MakeDeviceSoundBackend()
{
    // The application is tested first, so the audio outputs are not queried without one.
    if (!QCoreApplication::instance() || QMediaDevices::audioOutputs().isEmpty()) return nullptr;
    return std::make_shared<DeviceSoundBackend>();
}

}  // namespace fw
