// Finds where an image points: catalogue stars around the expected position from the star catalogue,
// the image as 16-bit samples, and the star-pattern matcher pairing the two. Results: the image centre's
// right ascension and declination with their errors, the roll and the field of view.
//
// Threads: the controller starts the worker's thread; Calc(1) hands a solve to it, Calc(0) solves on the
// caller's thread. Settings are plain fields set by the callers while no solve runs; the request, busy,
// result and guard flags are read and written under the lock. The solve works on its own copy of the
// image, taken when the solve is asked for, so the caller's image is never changed or read from the
// worker thread. Phase messages (WM_MATCH_DETECT, WM_MATCH_PAIR, WM_MATCH_FINE, progress in wParam) are
// posted to the parent window. Output files go to the user's data folder.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "FwString.h"
#include "ThreadCtrl.h"

class CVelImage;
class CWnd;
class Tessel2ImageLocator;

class CCatImageMatching : public CThreadCtrl {
public:
    CCatImageMatching();
    ~CCatImageMatching() override;

    void Init() override;
    int BeforeThreadStart() override;
    int OnIdle() override;
    int DoCommand() override;

    // ---- settings (no lock; set them while no solve runs)
    void SetCenterPos(double raHours, double decDeg);
    void GetImageMatchPos(double* raHours, double* decDeg) const;
    void GetImageMatchPosError(double* raHours, double* decDeg) const;
    void SetAngle(double widthDeg, double heightDeg);
    void GetAngle(double* widthDeg, double* heightDeg) const;
    double GetImageMatchRoll() const { return m_dRoll; }
    void SetLimitMag(double mag) { m_dLimitMag = mag; }
    double GetLimitMag() const { return m_dLimitMag; }
    void SetPairing(int pairing) { m_nPairing = pairing; }
    int GetPairing() const { return m_nPairing; }
    void SetStarCountToRemove(int count) { m_nRemove = count; }
    int GetStarCountToRemove() const { return m_nRemove; }
    void SetSearchRadius(double deg) { m_dSearchRadius = deg; }
    double GetSearchRadius() const { return m_dSearchRadius; }
    void SetCutNoise(int on) { m_nCutNoise = on; }
    int GetCutNoise() const { return m_nCutNoise; }
    void SetCutCoolPix(int on) { m_nCutCool = on; }
    int GetCutCoolPix() const { return m_nCutCool; }
    void SetCutCoolPixThreshold(double t) { m_dCoolThreshold = t; }
    double GetCutCoolPixThreshold() const { return m_dCoolThreshold; }
    void SetCutHotPix(int on) { m_nCutHot = on; }
    int GetCutHotPix() const { return m_nCutHot; }
    void SetCutHotPixThreshold(double t) { m_dHotThreshold = t; }
    double GetCutHotPixThreshold() const { return m_dHotThreshold; }
    void OutputStarData(int on) { m_nOutputStars = on; }
    void SetLog(int on) { m_nLog = on; }
    // The image to solve (not owned); it is copied when a solve is asked for.
    void SetImage(CVelImage* image) { m_pImage = image; }
    void SetParentWnd(CWnd* window) { m_pParent = window; }
    CString GetGscPath() const { return m_strGscPath; }
    // A path ending in ".CXS" (any letter case) is stored without those four characters.
    void SetGscPath(CString path);

    // ---- status (under the lock)
    // Nonzero from Calc(1) until the solve it asked for has finished.
    int IsBusy();
    int IsSuccess();
    int IsErrGsc();
    int IsErrImage();

    // ---- control
    // 0: solve now on this thread and return the result. Otherwise interrupt a running solve and hand a
    // new one to the worker thread; returns 1.
    int Calc(int onWorker);
    void Stop();
    int Do();
    int Operate(int unused);
    int SetStarData();
    int SetImageData(CVelImage* image);
    // Catalogue stars from a text file of "ra dec mag" lines (degrees) instead of the catalogue.
    int SetStarData(char* path);
    int SetImageData(char* path);

    // The samples handed to the matcher: plane 0, pixel - 32768 limited to -32768..32767 and truncated
    // towards zero (NaN counts as 0).
    static void ToMatcherSamples(const CVelImage& image, std::vector<short>* samples);
    // Where the star list and the log are written: the user's data folder.
    static CString StarFilePath();
    static CString LogFilePath();

private:
    int DoWith(std::unique_ptr<CVelImage> image);
    std::unique_ptr<CVelImage> CopyOfImage() const;
    void ReadSettings();
    void WriteSettings() const;

    int m_nRequest = 0;
    int m_nBusy = 0;
    int m_nSuccess = 0, m_nErrGsc = 0, m_nErrImage = 0;
    Tessel2ImageLocator* m_pLocator = nullptr;
    CVelImage* m_pImage = nullptr;
    CWnd* m_pParent = nullptr;
    int m_nGuard = 0;
    CString m_strGscPath;
    double m_dRa = 0.0, m_dDec = 0.0;              // degrees
    double m_dFieldWidth = 1.0, m_dFieldHeight = 1.0;
    double m_dLimitMag = 14.0;
    int m_nOutputStars = 1;
    int m_nLog = 0;
    int m_nPairing = 0, m_nRemove = 0;
    double m_dSearchRadius = 0.7;
    double m_dRoll = 0.0;
    double m_dRaError = 0.0, m_dDecError = 0.0;    // degrees
    int m_nCutNoise = 1, m_nCutCool = 1, m_nCutHot = 1;
    double m_dCoolThreshold = 0.1, m_dHotThreshold = 0.1;
    int m_nMsgDetect = 0, m_nMsgPair = 0, m_nMsgFine = 0;
    int m_nImageWidth = 0, m_nImageHeight = 0;

    std::unique_ptr<CVelImage> m_pPending;  // snapshot taken by Calc(1) for the worker
};
