/*
 * Routes wave and MIDI requests to one shared backend, chosen on first use unless one was
 * installed before. PlaySound parses the wave file itself, so a bad file fails before the backend
 * hears of it, and the length found there is also the time a synchronous call waits.
 * mciSendCommand keeps one open MIDI file between commands: open stores its path, play sends it
 * on, close forgets it. The backend pointer and the open file each have their own mutex;
 * mciSendCommand takes the backend's while holding its own, so code holding the backend lock must
 * not call back into it.
 */
#include "Sound.h"

#include <QFile>

#include <cstring>

#include "Sync.h"

namespace fw {

namespace {

std::mutex g_backendLock;
std::shared_ptr<SoundBackend> g_backend;

// Little-endian: 40 1F 00 00 gives 0x1F40 = 8000. The top byte is widened to unsigned first, since
// shifting an int by 24 could reach the sign bit.
std::uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }

}  // namespace

bool RecordingSoundBackend::Play(const SoundRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A refused request is not recorded, so Played() lists just what was accepted.
    if (playable) m_played.push_back(request);
    return playable;
}

void RecordingSoundBackend::Stop(SoundKind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_stops;
}

std::vector<SoundRequest> RecordingSoundBackend::Played() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_played;
}

int RecordingSoundBackend::Stops() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stops;
}

void RecordingSoundBackend::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_played.clear();
    m_stops = 0;
}

std::shared_ptr<SoundBackend> SetSoundBackend(std::shared_ptr<SoundBackend> backend)
{
    std::lock_guard<std::mutex> lock(g_backendLock);
    // After the swap the parameter holds the old backend, so its ownership passes to the caller
    // and it is not destroyed under the lock.
    std::swap(g_backend, backend);
    return backend;
}

std::shared_ptr<SoundBackend> GetSoundBackend()
{
    std::lock_guard<std::mutex> lock(g_backendLock);
    if (!g_backend) {
        g_backend = MakeDeviceSoundBackend();
        // The silent backend is stored too, so the device is not looked for again until
        // SetSoundBackend(nullptr) clears the pointer.
        if (!g_backend) g_backend = std::make_shared<SilentSoundBackend>();
    }
    return g_backend;
}

int WaveFileLengthMs(const char* path)
{
    QFile file(QString::fromUtf8(path ? path : ""));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray head = file.read(12);
    if (head.size() < 12 || std::memcmp(head.constData(), "RIFF", 4) != 0 ||
        std::memcmp(head.constData() + 8, "WAVE", 4) != 0)
        return -1;
    // Stays 0 until a "fmt " chunk is read, so a "data" chunk that comes first gives -1 instead of
    // a division by zero.
    std::uint32_t byteRate = 0;
    // Walk the chunks: "fmt " gives the byte rate, "data" the length.
    for (int guard = 0; guard < 64; ++guard) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8) return -1;
        const auto* p = reinterpret_cast<const unsigned char*>(chunk.constData());
        const std::uint32_t size = Le32(p + 4);
        if (std::memcmp(p, "fmt ", 4) == 0) {
            const QByteArray fmt = file.read(qint64(size));
            if (fmt.size() < 16) return -1;
            // The byte rate follows the format tag (2 bytes), channel count (2) and sample rate
            // (4), hence offset 8.
            byteRate = Le32(reinterpret_cast<const unsigned char*>(fmt.constData()) + 8);
            // Chunks are padded to an even length, and the pad byte is not counted in size.
            if (size & 1) file.read(1);
        } else if (std::memcmp(p, "data", 4) == 0) {
            if (byteRate == 0) return -1;
            // 12000 data bytes at 8000 bytes a second give 12000 * 1000 / 8000 = 1500 ms. The
            // product needs 64 bits: it passes 32 bits from about 4.3 million bytes. The size is
            // the one the header declares.
            return int(std::uint64_t(size) * 1000 / byteRate);
        } else if (!file.seek(file.pos() + qint64(size) + (size & 1))) {
            return -1;
        }
    }
    return -1;
}

bool IsMidiFile(const char* path)
{
    QFile file(QString::fromUtf8(path ? path : ""));
    return file.open(QIODevice::ReadOnly) && file.read(4) == "MThd";
}

}  // namespace fw

BOOL PlaySound(const char* name, void*, DWORD flags)
{
    const std::shared_ptr<fw::SoundBackend> backend = fw::GetSoundBackend();
    if (!name) {
        backend->Stop(fw::SoundKind::Wave);
        return TRUE;
    }
    const int lengthMs = fw::WaveFileLengthMs(name);
    if (lengthMs < 0) return FALSE;
    fw::SoundRequest request;
    request.kind = fw::SoundKind::Wave;
    request.path = name;
    request.sync = (flags & SND_ASYNC) == 0;
    // A synchronous loop would have no end to wait for, so SND_LOOP counts only with SND_ASYNC.
    request.loop = !request.sync && (flags & SND_LOOP) != 0;
    if (!backend->Play(request)) return FALSE;
    // A synchronous sound holds its caller for the sound's length.
    if (request.sync) Sleep(DWORD(lengthMs));
    return TRUE;
}

namespace {

constexpr MCIDEVICEID kSequencerId = 1;
std::mutex g_mciLock;
CString g_openFile;  // the file of the open sequencer; empty when closed

}  // namespace

MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params)
{
    // Held for the whole command, so a close on another thread cannot empty g_openFile between the
    // check and the use in a play.
    std::lock_guard<std::mutex> lock(g_mciLock);
    switch (message) {
    case MCI_SYSINFO: {
        auto* p = reinterpret_cast<MCI_SYSINFO_PARMS*>(params);
        // A zero size is refused here because dwRetSize - 1 below would wrap around.
        if (!p || !(flags & MCI_SYSINFO_NAME) || !p->lpstrReturn || p->dwRetSize == 0) return MCIERR_UNRECOGNIZED_COMMAND;
        if (p->wDeviceType != MCI_DEVTYPE_SEQUENCER || p->dwNumber != 1) return MCIERR_INVALID_DEVICE_NAME;
        std::strncpy(p->lpstrReturn, "sequencer", p->dwRetSize - 1);
        // strncpy writes no terminator when the name fills the space: a size of 5 gives "sequ"
        // plus this zero.
        p->lpstrReturn[p->dwRetSize - 1] = '\0';
        return 0;
    }
    case MCI_OPEN: {
        auto* p = reinterpret_cast<MCI_OPEN_PARMS*>(params);
        if (!p || !(flags & MCI_OPEN_ELEMENT) || !p->lpstrElementName) return MCIERR_UNRECOGNIZED_COMMAND;
        if ((flags & MCI_OPEN_TYPE) && (!p->lpstrDeviceType || CString(p->lpstrDeviceType).CompareNoCase("sequencer")))
            return MCIERR_INVALID_DEVICE_NAME;
        if (!QFile::exists(QString::fromUtf8(p->lpstrElementName))) return MCIERR_FILE_NOT_FOUND;
        if (!fw::IsMidiFile(p->lpstrElementName)) return MCIERR_INVALID_FILE;
        g_openFile = p->lpstrElementName;
        p->wDeviceID = kSequencerId;
        return 0;
    }
    case MCI_PLAY: {
        // The id is the same for every open, so the empty path is what tells a closed sequencer
        // from an open one.
        if (device != kSequencerId || g_openFile.IsEmpty()) return MCIERR_INVALID_DEVICE_ID;
        fw::SoundRequest request;
        request.kind = fw::SoundKind::Midi;
        request.path = g_openFile;
        return fw::GetSoundBackend()->Play(request) ? 0 : MCIERR_HARDWARE;
    }
    case MCI_CLOSE:
        if (device != kSequencerId || g_openFile.IsEmpty()) return MCIERR_INVALID_DEVICE_ID;
        fw::GetSoundBackend()->Stop(fw::SoundKind::Midi);
        g_openFile.Empty();
        return 0;
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}
