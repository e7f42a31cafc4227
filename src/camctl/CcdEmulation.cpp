/*
 * Plays an exposure against the framework clock and fills the caller's buffer with synthetic
 * samples. Open loads the two wait settings, SetReadoutMode and SetExposureTime store values for
 * later, and StartExposure latches the exposure time and starts the timer, which moves on only
 * when its state is polled. Stopping can shorten the latched time, and ReadImage renders the sky
 * with whatever is left of it.
 */
#include "CcdEmulation.h"
#include "DecimalSteps.h"

#include <algorithm>
#include <mutex>

#include "FwClock.h"
#include "Registry.h"
#include "SimStarSky.h"
#include "Sync.h"

namespace {

constexpr WORD kDarkSample = 128;
constexpr WORD kLightSample = 256;
constexpr WORD kBrightSample = 32767;
constexpr int kBrightRowStep = 16;

// The bright row moves on by 16 rows per light frame, for every emulated camera of the process.
std::mutex g_brightMutex;
int g_brightRow = 0;

// Steps before returning and wraps to 0, so the row stays inside the frame: height 40 gives 16,
// 32, 0, 16.
int NextBrightRow(int height)
{
    std::lock_guard<std::mutex> lock(g_brightMutex);
    g_brightRow += kBrightRowStep;
    if (g_brightRow >= height) g_brightRow = 0;
    return g_brightRow;
}

double ReadWaitSetting(const char* name)
{
    double value = 0.0;
    CRegistry::Read("Ccd", name, 0.0, &value);
    return std::clamp(value, 0.0, CCcdEmulation::kMaxWaitSec);
}

}  // namespace

void CcdEmulationWait(double seconds)
{
    const double s = std::clamp(seconds, 0.0, CCcdEmulation::kMaxWaitSec);
    const std::int64_t ms = camctl::WholeSteps(s, 1000.0, 0.0, 9.0e15);
    if (ms <= 0) return;
    // The end is fixed once and the clock read again after each slice of at most 10 ms, so
    // oversleeping does not add up.
    const std::int64_t end = AfxTickCount64() + ms;
    for (std::int64_t now = AfxTickCount64(); now < end; now = AfxTickCount64())
        Sleep(static_cast<DWORD>(std::min<std::int64_t>(end - now, 10)));
}

// ---- timer ----

int CCcdEmulationTimer::Start(double exposureSec, double conversionWaitSec)
{
    m_byState = STATE_EXPOSING;
    // A negative time counts as 0, so the first poll finds the exposure over.
    m_nInterval = static_cast<DWORD>(std::max(0.0, exposureSec) * 1000.0);
    m_nStartTick = AfxTickCount64();
    m_dConversionWait = conversionWaitSec;
    return 1;
}

void CCcdEmulationTimer::Stop() { m_byState = STATE_IDLE; }

BYTE CCcdEmulationTimer::State()
{
    if (m_byState == STATE_EXPOSING && AfxTickCount64() - m_nStartTick >= static_cast<std::int64_t>(m_nInterval)) {
        // Set before the wait, so that later polls skip this branch and the conversion wait runs
        // once per exposure.
        m_byState = STATE_DONE;
        CcdEmulationWait(m_dConversionWait);
    }
    return m_byState;
}

// ---- camera ----

CCcdEmulation::~CCcdEmulation() = default;

int CCcdEmulation::Open(int /*port*/)
{
    m_bOpen = 0;
    if (!InitCamera()) {
        Close();
        return 0;
    }
    m_bOpen = 1;
    // Read only here: a changed setting takes effect at the next Open.
    m_dReadWait = ReadWaitSetting("EmulationReadDataWaitTime");
    m_dConversionWait = ReadWaitSetting("EmulationADConvertWaitTime");
    return 1;
}

void CCcdEmulation::Close()
{
    m_Timer.Stop();
    m_bOpen = 0;
}

int CCcdEmulation::GetTemperature(double& tempC, int /*main*/)
{
    tempC = -5.2;
    return 1;
}

int CCcdEmulation::GetExposureStatus(BYTE& state, double& remainingSec, int /*main*/)
{
    state = m_Timer.State();
    // Done is nonzero too, so the value runs on below zero: a 2 s exposure polled 2.5 s after its
    // start gives -0.5.
    remainingSec = state ? m_dRunningExp - static_cast<double>(AfxTickCount64() - m_nStartTick) / 1000.0 : 0.0;
    return 1;
}

int CCcdEmulation::GetControllerStatus(BYTE& error, int& value, int& p3, BYTE& version, CString& text, BYTE& flags)
{
    error = 0;
    value = 0;
    p3 = 2;
    version = 111;
    text.Empty();
    flags = 4;
    return 1;
}

int CCcdEmulation::GetHeadInfo(int& value, BYTE& flags, CString& name, int main)
{
    if (!main) return 0;  // no sub head
    CString model;
    CRegistry::Read("Ccd", "EmulationCamera", "BN-51LN", &model);
    value = 11;
    flags = 0;
    // Pads or cuts the model to exactly 7 characters, so the suffix keeps its column.
    name.Format("%-7.7s  -260015", model);
    return 1;
}

int CCcdEmulation::ReadImage(RECT rect, WORD* buffer, int /*main*/)
{
    if (!m_bOpen || !buffer) return 0;
    SetReadWindow(rect, 1);
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return 0;
    // Bit 0x08 alone does not make a dark: 0x08 reads as light, 0x09 as dark.
    const bool dark = (m_byDark & ~0x08) != 0;
    const WORD sample = dark ? kDarkSample : kLightSample;
    const size_t total = static_cast<size_t>(w) * h;
    const size_t fullBlocks = total / kBlockSamples;
    const size_t rest = total % kBlockSamples;
    // A partial last block counts as one: 100 x 100 samples are 7 full blocks and 1040 left over,
    // total 8.
    m_nReadTotal = static_cast<int>(fullBlocks + (rest ? 1 : 0));
    m_nReadDone = 0;
    for (size_t b = 0; b < fullBlocks; ++b) {
        if (m_nLoseAfterBlocks >= 0 && b >= static_cast<size_t>(m_nLoseAfterBlocks)) {
            // Disarms the switch, so one call fails one read-out. A frame with no more full blocks
            // than the limit completes and leaves it armed.
            m_nLoseAfterBlocks = -1;
            m_bOpen = 0;
            m_nReadTotal = 0;
            m_nReadDone = 0;
            return 0;
        }
        std::fill_n(buffer + b * kBlockSamples, kBlockSamples, sample);
        // Waits at blocks 0, 256, 512 and so on: 1000 full blocks wait four times.
        if (b % 256 == 0) CcdEmulationWait(m_dReadWait);
        m_nReadDone = static_cast<int>(b + 1);
    }
    std::fill_n(buffer + fullBlocks * kBlockSamples, rest, sample);
    SimSkyPointing pointing;
    if (SimSkyActive(&pointing)) {
        // A simulated mount points somewhere: the stars around it replace the flat frame.
        int size[2] = {0, 0};
        double pixel[2] = {0.0, 0.0};
        GetImageSize(size, 1);
        GetPixelSize(pixel, 1);
        const int bin = std::max(1, m_nBin);
        SimSkyLook look = SimSkyGetLook();
        // Changes the local copy only, so the shared look keeps its panel setting.
        if (m_nFrameKind == CCD_FRAME_FLAT) look.flatPanel = true;
        CSimSkyFrame frame;
        frame.Prepare(pointing, size[0] > 0 ? size[0] : w * bin, size[1] > 0 ? size[1] : h * bin, pixel, m_dRunningExp,
                      look, static_cast<unsigned>(++m_nFrameSeed));
        // A centre read-out delivers the middle of the chip, from the frame's top left corner on.
        int ox = 0, oy = 0;
        if (m_byCenterRead >= 1 && m_byCenterRead <= 4) {
            // In binned pixels: a chip 4000 wide at bin 2 read 1024 wide starts at (2000 - 1024) /
            // 2 = 488.
            ox = std::max(0, ((size[0] > 0 ? size[0] / bin : w) - w) / 2);
            oy = std::max(0, ((size[1] > 0 ? size[1] / bin : h) - h) / 2);
        }
        frame.Render(rect.left + ox, rect.top + oy, rect.right + ox, rect.bottom + oy, bin, dark, buffer);
    } else if (!dark && m_nFrameKind != CCD_FRAME_FLAT) {
        // Darks and flats do not get here, so they leave the shared row where it is.
        std::fill_n(buffer + static_cast<size_t>(NextBrightRow(h)) * w, w, kBrightSample);
    }
    m_nReadTotal = 0;
    m_nReadDone = 0;
    return 1;
}

int CCcdEmulation::GetCoolerPower(double& level, int& power, int /*main*/)
{
    level = 12.1;
    power = 58;
    return 1;
}

int CCcdEmulation::SetCoolerPower(int power, int /*main*/) { return power >= 0 && power <= 255 ? 1 : 0; }

int CCcdEmulation::SetReadoutMode(int binXY[2], BYTE centerRead, int)
{
    // A null pointer keeps the previous binning; the X value serves both axes.
    if (binXY) m_nBin = std::max(1, binXY[0]);
    m_byCenterRead = centerRead;
    return 1;
}

int CCcdEmulation::SetSubArray(RECT, int) { return 1; }

// The window is not kept; ReadImage works from its own rectangle.
int CCcdEmulation::SetReadWindow(RECT, int) { return 1; }

int CCcdEmulation::SetExposureTime(double seconds, int /*main*/)
{
    m_dExpTime = seconds;
    return 1;
}

int CCcdEmulation::StartExposure(BYTE dark, int /*main*/, int /*flag*/)
{
    if (m_Timer.State() != CCcdEmulationTimer::STATE_IDLE) m_Timer.Stop();
    if (!m_Timer.Start(m_dExpTime, m_dConversionWait)) return 0;
    m_byDark = dark;
    m_nStartTick = AfxTickCount64();
    // A copy, so that a later SetExposureTime leaves the running frame alone and a stop can
    // shorten it without changing the setting.
    m_dRunningExp = m_dExpTime;
    return 1;
}

int CCcdEmulation::AbortExposure(int /*main*/)
{
    // A frame stopped while exposing holds the light of the time it was open; one stopped after its time
    // holds all of it, and a stop with nothing running leaves no light.
    if (m_Timer.IsExposing()) {
        const double open = static_cast<double>(AfxTickCount64() - m_nStartTick) / 1000.0;
        // The timer may still say exposing after the time has passed if nobody polled it; the
        // clamp then keeps the full time: 10 s stopped at 12 s stays 10, stopped at 3.2 s becomes
        // 3.2.
        m_dRunningExp = std::clamp(open, 0.0, m_dRunningExp);
    } else if (!m_Timer.IsDone()) {
        m_dRunningExp = 0.0;
    }
    // Must follow the tests above, which need the old state. A second stop before the read-out
    // finds the timer idle and sets the light to 0.
    m_Timer.Stop();
    return 1;
}

int CCcdEmulation::EndExposure(int /*main*/) { return 1; }

int CCcdEmulation::FinishExposure(int main) { return AbortExposure(main); }
