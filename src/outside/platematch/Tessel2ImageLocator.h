// Finds where an image points: detects the image's stars, pairs triangles of them with triangles of the
// catalogue stars around the expected centre (shape by side ratios, size by the expected scale), confirms
// a candidate by the stars it brings into line, and fits position, scale and roll by least squares.
//
// Image axes: x to the right, y downwards, (width - 1) / 2, (height - 1) / 2 the centre. An image in the
// usual orientation shows north up and east to the left at roll 0; the roll is the position angle (east of
// north, 0..360) of the image's up direction.
//
// Locate throws Tessel2Exception subclasses (Tessel2Exception.h) when it gives up. Interrupt may be called
// from any thread while Locate runs; Locate then throws Tessel2InterruptedException at its next check.
// Phase messages are posted (never sent) to the message window with the progress 0..100 in wParam.
#pragma once

#include <atomic>
#include <cstdio>
#include <vector>

#include "Tessel2Exception.h"
#include "WinTypes.h"

class Tessel2ImageLocator {
public:
    Tessel2ImageLocator();
    virtual ~Tessel2ImageLocator();
    Tessel2ImageLocator(const Tessel2ImageLocator&) = delete;
    Tessel2ImageLocator& operator=(const Tessel2ImageLocator&) = delete;

    // Results of the last successful Locate.
    virtual double GetFoundRa();   // degrees
    virtual double GetFoundDec();  // degrees
    virtual double GetScale();     // image pixels per degree
    virtual double GetRoll();      // degrees
    // RMS residuals of the confirmed pairs, degrees of right ascension and of declination.
    virtual void GetErrors(double* raError, double* decError);

    // One text line per phase step; the file stays the caller's (never closed here). Null: no log.
    virtual void SetLogFile(FILE* log);
    virtual void AddStar(double ra, double dec, double magnitude);  // degrees
    // Samples row by row; value = sample x scale + offset. The samples are copied.
    virtual void SetImage(int width, int height, const short* samples, double offset, double scale);
    // 0: the image has the usual orientation; 1: it may also be mirrored.
    virtual void SetPairing(int pairing);
    // The n brightest detections are dropped (hot pixels, saturated stars).
    virtual void SetStarsToRemove(int n);
    // Image stars used in the fine fit beyond the first pass.
    virtual void SetSecondCount(int count);
    // Largest distance (degrees) between the expected and the found centre that counts as success.
    virtual void SetSearchRadius(double degrees);
    // Order of the final fit: 2 affine (6 terms), 1 similarity (scale, rotation, shift).
    virtual void SetValue2(int order);
    virtual void SetMessageWindow(HWND window);
    virtual void SetPhaseMessages(int detect, int pair, int fine);
    virtual void Interrupt();
    // Expected centre and field of view, degrees.
    virtual void Locate(double ra, double dec, double fieldWidth, double fieldHeight);

    // Stars detected by the last Locate (image pixels), brightest first.
    int GetDetectedCount() const { return m_nDetected; }
    // Image stars paired with catalogue stars in the final fit.
    int GetMatchedCount() const { return m_nMatched; }

private:
    struct CatStar {
        double ra, dec, mag;
    };

    void Post(int message, int percent);
    void Log(const char* fmt, ...);

    std::vector<CatStar> m_catalogue;
    std::vector<float> m_values;
    int m_nWidth = 0;
    int m_nHeight = 0;
    double m_dSaturation = 65535.0;
    int m_nPairing = 0;
    int m_nRemove = 0;
    int m_nSecondCount = 0;
    double m_dSearchRadius = 180.0;
    int m_nOrder = 2;
    HWND m_hWnd = nullptr;
    int m_nMsgDetect = 0, m_nMsgPair = 0, m_nMsgFine = 0;
    FILE* m_pLog = nullptr;
    std::atomic<bool> m_interrupt{false};

    double m_dRa = 0.0, m_dDec = 0.0, m_dScale = 0.0, m_dRoll = 0.0;
    double m_dRaError = 0.0, m_dDecError = 0.0;
    int m_nDetected = 0;
    int m_nMatched = 0;
};
