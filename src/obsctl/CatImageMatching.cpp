/*
 * Solves where an image points by handing catalogue stars and 16-bit image samples to a
 * star-pattern matcher. Calc either solves at once through Do or leaves a copied image and a
 * request flag that DoCommand picks up on the worker, and both ways meet in DoWith. DoWith makes a
 * fresh locator, loads the stars, then the image, and runs Operate. A success overwrites the
 * expected centre and field size with the solved ones, so the next solve starts from them; a
 * failure leaves them as they were.
 */
#include "CatImageMatching.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <new>

#include "AngleMath.h"
#include "CatGscReader.h"
#include "FwPaths.h"
#include "ImgFilterMisc.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Tessel2ImageLocator.h"
#include "UiInbox.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "FwNumbers.h"

namespace {

constexpr const char* kSection = "Matching";
constexpr const char* kNoStarsText = "計算するための恒星データがありません";
// Same value as bit 0 of the class flags that the catalogue writer stores for a star.
constexpr int kClassStar = 1;

// Runs under the worker's lock for the lifetime of the object.
class CLockGuard {
public:
    explicit CLockGuard(CThreadCtrl& ctrl) : m_ctrl(ctrl) { m_ctrl.Lock(); }
    ~CLockGuard() { m_ctrl.UnLock(); }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;

private:
    CThreadCtrl& m_ctrl;
};

}  // namespace

CCatImageMatching::CCatImageMatching()
{
    // Init must come first: it sets defaults for fields that ReadSettings then fills from the
    // registry.
    Init();
    ReadSettings();
}

CCatImageMatching::~CCatImageMatching()
{
    // The worker is ended before the locator is deleted, because a solve uses the locator without
    // holding the lock.
    End();
    WriteSettings();
    delete m_pLocator;
}

// Takes no lock and clears the busy and guard flags, so it must not run during a solve. It also
// drops the image and parent window, which have to be set again afterwards; the catalogue path is
// kept.
void CCatImageMatching::Init()
{
    m_nOutputStars = 1;
    m_nCutNoise = m_nCutCool = m_nCutHot = 1;
    m_nLog = 0;
    m_nRequest = m_nBusy = 0;
    m_nSuccess = m_nErrGsc = m_nErrImage = 0;
    m_nGuard = 0;
    m_dRa = m_dDec = 0.0;
    m_dFieldWidth = m_dFieldHeight = 1.0;
    m_dLimitMag = 14.0;
    m_nPairing = 0;
    m_nRemove = 0;
    m_dSearchRadius = 0.7;
    m_dRoll = m_dRaError = m_dDecError = 0.0;
    m_dCoolThreshold = m_dHotThreshold = 0.1;
    m_nMsgDetect = static_cast<int>(WM_MATCH_DETECT);
    m_nMsgPair = static_cast<int>(WM_MATCH_PAIR);
    m_nMsgFine = static_cast<int>(WM_MATCH_FINE);
    m_pImage = nullptr;
    m_pParent = nullptr;
}

void CCatImageMatching::ReadSettings()
{
    CRegistry::Read(kSection, "GscPath", "", &m_strGscPath);
    CRegistry::Read(kSection, "LimitMag", 14.0, &m_dLimitMag);
    CRegistry::Read(kSection, "Pairing", 0, &m_nPairing);
    CRegistry::Read(kSection, "radius", 1.0, &m_dSearchRadius);
    CRegistry::Read(kSection, "CountToRemove", 0, &m_nRemove);
}

void CCatImageMatching::WriteSettings() const
{
    CRegistry::Write(kSection, "GscPath", m_strGscPath);
    CRegistry::Write(kSection, "LimitMag", m_dLimitMag);
    CRegistry::Write(kSection, "Pairing", m_nPairing);
    CRegistry::Write(kSection, "radius", m_dSearchRadius);
    CRegistry::Write(kSection, "CountToRemove", m_nRemove);
}

int CCatImageMatching::BeforeThreadStart()
{
    return 1;
}

int CCatImageMatching::OnIdle()
{
    return 1;
}

void CCatImageMatching::SetCenterPos(double raHours, double decDeg)
{
    m_dRa = raHours * 15.0;
    m_dDec = decDeg;
}

// Gives the expected centre until a solve succeeds, then the solved one. Degrees become hours, so
// 90 degrees is returned as 6.
void CCatImageMatching::GetImageMatchPos(double* raHours, double* decDeg) const
{
    if (raHours) *raHours = m_dRa / 15.0;
    if (decDeg) *decDeg = m_dDec;
}

void CCatImageMatching::GetImageMatchPosError(double* raHours, double* decDeg) const
{
    if (raHours) *raHours = m_dRaError / 15.0;
    if (decDeg) *decDeg = m_dDecError;
}

void CCatImageMatching::SetAngle(double widthDeg, double heightDeg)
{
    m_dFieldWidth = widthDeg;
    m_dFieldHeight = heightDeg;
}

void CCatImageMatching::GetAngle(double* widthDeg, double* heightDeg) const
{
    if (widthDeg) *widthDeg = m_dFieldWidth;
    if (heightDeg) *heightDeg = m_dFieldHeight;
}

void CCatImageMatching::SetGscPath(CString path)
{
    if (path.GetLength() >= 4 && path.Right(4).CompareNoCase(".CXS") == 0) path = path.Left(path.GetLength() - 4);
    m_strGscPath = path;
}

int CCatImageMatching::IsBusy()
{
    CLockGuard lock(*this);
    // A waiting request counts as busy too. DoCommand swaps one flag for the other under a single
    // lock, so no caller sees a gap between them.
    return m_nBusy || m_nRequest;
}

int CCatImageMatching::IsSuccess()
{
    CLockGuard lock(*this);
    return m_nSuccess;
}

int CCatImageMatching::IsErrGsc()
{
    CLockGuard lock(*this);
    return m_nErrGsc;
}

int CCatImageMatching::IsErrImage()
{
    CLockGuard lock(*this);
    return m_nErrImage;
}

std::unique_ptr<CVelImage> CCatImageMatching::CopyOfImage() const
{
    if (!m_pImage || m_pImage->IsEmpty()) return nullptr;
    try {
        return std::make_unique<CVelImage>(*m_pImage, nullptr, nullptr);
    } catch (...) {
        return nullptr;  // out of memory: reported as an image error
    }
}

// The worker path returns 1 even when the image could not be copied; that failure shows later in
// IsErrImage. Until the new solve starts, the status flags still describe the previous one, so
// wait for IsBusy to return 0 before reading them.
int CCatImageMatching::Calc(int onWorker)
{
    if (!onWorker) return Do();
    std::unique_ptr<CVelImage> snapshot = CopyOfImage();
    CLockGuard lock(*this);
    if (m_nBusy) Stop();
    // A request that has not started yet is replaced, so only the newest image waits.
    m_pPending = std::move(snapshot);
    m_nRequest = 1;
    return 1;
}

void CCatImageMatching::Stop()
{
    // Calc calls this with the lock already held, which works because the lock is re-entrant. A
    // request still waiting is not cancelled.
    CLockGuard lock(*this);
    if (m_pLocator) m_pLocator->Interrupt();
}

int CCatImageMatching::DoCommand()
{
    std::unique_ptr<CVelImage> image;
    {
        CLockGuard lock(*this);
        if (!m_nRequest) return 1;
        m_nRequest = 0;
        m_nBusy = 1;
        image = std::move(m_pPending);
    }
    // Solved without the lock so that status queries, Stop and a new Calc can get in meanwhile. A
    // request made during the solve stays set for the next DoCommand.
    DoWith(std::move(image));
    CLockGuard lock(*this);
    m_nBusy = 0;
    return 1;
}

int CCatImageMatching::Do()
{
    return DoWith(CopyOfImage());
}

int CCatImageMatching::DoWith(std::unique_ptr<CVelImage> image)
{
    {
        CLockGuard lock(*this);
        // Turns away a second solve while one runs on another thread, leaving the flags of the
        // running one alone.
        if (m_nGuard) return 0;
        m_nGuard = 1;
        m_nSuccess = m_nErrGsc = m_nErrImage = 0;
        delete m_pLocator;
        // Replaced under the lock because Stop may be using the pointer. If allocation fails,
        // SetStarData finds no locator and the solve ends as a catalogue error.
        m_pLocator = new (std::nothrow) Tessel2ImageLocator;
    }
    // Releases the guard, without which later solves would be refused. With a null flag neither
    // error is set, which is how a failed match differs from missing stars or a bad image.
    auto fail = [this](int* flag) {
        CLockGuard lock(*this);
        if (flag) *flag = 1;
        m_nGuard = 0;
        return 0;
    };
    if (!SetStarData()) return fail(&m_nErrGsc);
    m_pLocator->SetMessageWindow(m_pParent);
    m_pLocator->SetPhaseMessages(m_nMsgDetect, m_nMsgPair, m_nMsgFine);
    if (!SetImageData(image.get())) return fail(&m_nErrImage);

    std::FILE* log = nullptr;
    if (m_nLog) {
        log = std::fopen(LogFilePath(), "w");
        m_pLocator->SetLogFile(log);
    }
    m_pLocator->SetSearchRadius(m_dSearchRadius);
    m_pLocator->SetValue2(2);
    m_pLocator->SetPairing(m_nPairing);
    m_pLocator->SetStarsToRemove(m_nRemove);
    m_pLocator->SetSecondCount(5 * m_nRemove);
    const int ok = Operate(0);
    // Detached before closing, since the locator outlives this solve and would otherwise keep a
    // closed file.
    m_pLocator->SetLogFile(nullptr);
    if (log) std::fclose(log);
    if (!ok) return fail(nullptr);

    CLockGuard lock(*this);
    m_dRa = m_pLocator->GetFoundRa();
    m_dDec = m_pLocator->GetFoundDec();
    m_pLocator->GetErrors(&m_dRaError, &m_dDecError);
    m_dRoll = m_pLocator->GetRoll();
    const double scale = m_pLocator->GetScale();
    // The scale is in pixels per degree: 1536 pixels at 1024 per degree give a field 1.5 degrees
    // wide.
    m_dFieldWidth = m_nImageWidth / scale;
    m_dFieldHeight = m_nImageHeight / scale;
    m_nGuard = 0;
    m_nSuccess = 1;
    return 1;
}

// Turns exceptions from the matcher into 0, so that DoWith still closes the log and releases the
// guard.
int CCatImageMatching::Operate(int)
{
    try {
        m_pLocator->Locate(m_dRa, m_dDec, m_dFieldWidth, m_dFieldHeight);
        return 1;
    } catch (const Tessel2Exception&) {
        return 0;
    } catch (const std::exception&) {
        return 0;
    } catch (...) {
        return 0;
    }
}

int CCatImageMatching::SetStarData()
{
    if (!m_pLocator) return 0;
    CCatGscReader reader;
    if (!reader.SetPaths(m_strGscPath, m_strGscPath)) return 0;
    const double span = m_dFieldWidth + m_dFieldHeight / 3.0;
    // For a field of 1.5 by 1.0 degrees span is about 1.83, so with a search radius of 0.7 the
    // catalogue is read out to 3.67 degrees, and the loop below passes on stars within 2.02.
    const double radius = std::max(m_dSearchRadius, 2.0 * span);
    CCatGscStar* stars = nullptr;
    int count = 0;
    if (!reader.Search(&stars, &count, m_dRa, m_dDec, radius, kClassStar, m_dLimitMag)) return 0;
    if (count == 0) {
        // A box only from the user's own thread; a solve on the worker reports through IsErrGsc.
        if (fw::IsUiThread()) AfxMessageBox(kNoStarsText, MB_OK);
        return 0;
    }
    std::FILE* out = m_nOutputStars ? std::fopen(StarFilePath(), "w") : nullptr;
    const CFwCNumbers fileNumbers;
    for (int i = 0; i < count; ++i) {
        double d = 0;
        Deg2Point(m_dRa, m_dDec, stars[i].ra, stars[i].dec, &d, nullptr);
        if (d > 1.1 * span) continue;
        m_pLocator->AddStar(stars[i].ra, stars[i].dec, stars[i].mag);
        if (out) std::fprintf(out, "%f %f %.2f\n", stars[i].ra, stars[i].dec, static_cast<double>(stars[i].mag));
    }
    if (out) std::fclose(out);
    reader.Clear();
    return 1;
}

// Reads the three-number lines that the catalogue version writes, stopping at the first that does
// not parse. Stars are added without a distance limit, and an empty file still returns 1.
int CCatImageMatching::SetStarData(char* path)
{
    if (!m_pLocator || !path) return 0;
    std::FILE* in = std::fopen(path, "r");
    if (!in) return 0;
    double ra = 0, dec = 0, mag = 0;
    const CFwCNumbers fileNumbers;
    while (std::fscanf(in, "%lf %lf %lf", &ra, &dec, &mag) == 3) m_pLocator->AddStar(ra, dec, mag);
    std::fclose(in);
    return 1;
}

int CCatImageMatching::SetImageData(char*)
{
    return 0;
}

int CCatImageMatching::SetImageData(CVelImage* image)
{
    if (!m_pLocator || !image || image->IsEmpty()) return 0;
    // The image is our own copy: noise cutting may rewrite it.
    if (m_nCutNoise && (m_nCutCool || m_nCutHot)) {
        try {
            CImgFilterMisc cut;
            if (!cut.Create(*image)) return 0;
            cut.NoiseCut(1.0, m_nCutCool, m_dCoolThreshold, m_nCutHot, m_dHotThreshold, image, nullptr, 0);
            image->Swap(cut);
        } catch (...) {
            return 0;
        }
    }
    std::vector<short> samples;
    ToMatcherSamples(*image, &samples);
    // Kept for DoWith, which divides the size by the solved scale to get the field.
    m_nImageWidth = image->GetWidth();
    m_nImageHeight = image->GetHeight();
    // 32768.0 is the offset that ToMatcherSamples subtracts, so the two must change together.
    m_pLocator->SetImage(m_nImageWidth, m_nImageHeight, samples.data(), 32768.0, 1.0);
    return 1;
}

void CCatImageMatching::ToMatcherSamples(const CVelImage& image, std::vector<short>* samples)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    samples->resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const float* row = image.GetRowAdr(y, 0);
        short* out = samples->data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            // NaN is tested first because clamp would let it through, and converting it to short
            // is undefined. A pixel of 70000 is limited to 32767. Truncation acts after the shift:
            // 40000.7 becomes 7232, but 1000.7 becomes -31767, which stands for 1001.
            const double v = std::isnan(row[x]) ? -32768.0 : std::clamp(row[x] - 32768.0, -32768.0, 32767.0);
            out[x] = static_cast<short>(v);  // truncates towards zero
        }
    }
}

// Rewritten by each catalogue load that finds stars while star output is on.
CString CCatImageMatching::StarFilePath()
{
    return AfxGetUserDataDir() + "/gsc-act.dat";
}

CString CCatImageMatching::LogFilePath()
{
    return AfxGetUserDataDir() + "/Maching.log";
}
