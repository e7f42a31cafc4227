// Root of the camera classes that the camera worker drives: one object per camera link, reached only
// through these virtual operations, in this fixed slot order.
//
// Conventions: main 1 = the imaging (main) chip, 0 = the second chip; int results are nonzero on success
// and 0 on failure or when the camera does not support the operation; double queries return -1.0 when the
// value is not available; rectangles are in chip pixels, exclusive at right and bottom, empty = whole
// chip; image buffers are unsigned 16-bit samples, row after row, top row first, exactly as large as the
// rectangle asked for, owned by the caller; temperatures are degrees Celsius, times seconds.
//
// Threads: a camera object is used by one thread at a time; the camera worker serialises every call
// (its own thread's and its callers') through its device lock. Only the read progress counters may be
// read from another thread while a transfer runs.
#pragma once

#include <atomic>
#include <vector>

#include "CcdRecords.h"
#include "FwString.h"
#include "Geometry.h"
#include "WinTypes.h"

class CVelImage;
class CPseudoStar;

class CCcdDevice {
public:
    struct BinningEntry {
        int id;
        int factor;
    };

    CCcdDevice() = default;
    CCcdDevice(const CCcdDevice&) = delete;
    CCcdDevice& operator=(const CCcdDevice&) = delete;

    virtual ~CCcdDevice();                                                        // 0
    virtual int EnumDevices() { return 0; }                                       // 1
    virtual void SetCooling(int /*on*/, double /*targetC*/, int /*main*/) {}      // 2
    virtual void GetCooling(int& /*on*/, double& /*targetC*/, int /*main*/) {}    // 3
    virtual int Open(int /*port*/) { return 0; }                                  // 4
    virtual void Close() {}                                                       // 5
    virtual int IsOpen() { return 0; }                                            // 6
    virtual int CropOnRead(int /*main*/) { return 0; }                            // 7
    virtual int HasGuideChip() { return 0; }                                      // 8
    virtual int IsTracking() { return 0; }                                        // 9
    virtual int EndReadout(int /*main*/) { return 0; }                            // 10
    virtual int GetTemperature(double& /*tempC*/, int /*main*/) { return 0; }     // 11
    virtual int GetAmbientTemperature(double& /*tempC*/, int /*main*/) { return 0; }  // 12
    virtual int GetExposureStatus(BYTE& /*state*/, double& /*remainingSec*/, int /*main*/) { return 0; }  // 13
    virtual int GetControllerStatus(BYTE& /*error*/, int& /*value*/, int& /*p3*/, BYTE& /*version*/,
                                    CString& /*text*/, BYTE& /*flags*/)
    {
        return 0;
    }  // 14
    virtual int GetHeadInfo(int& /*value*/, BYTE& /*flags*/, CString& /*name*/, int /*main*/) { return 0; }  // 15
    virtual int ReadImage(RECT /*rect*/, WORD* /*buffer*/, int /*main*/) { return 0; }  // 16
    virtual int ReadImageArea(RECT area, RECT wanted, WORD* buffer, int main);           // 17
    virtual int ReadTrackingImage(RECT /*rect*/, WORD* /*buffer*/) { return 0; }         // 18
    virtual int ReadTrackingImageArea(RECT area, RECT wanted, WORD* buffer);             // 19
    virtual int GetCoolerPower(double& /*level*/, int& /*power*/, int /*main*/) { return 0; }  // 20
    virtual int SetCoolerPower(int /*power*/, int /*main*/) { return 0; }                // 21
    virtual int SetReadoutMode(int /*binXY*/[2], BYTE /*mode*/, int /*main*/) { return 0; }  // 22
    virtual int SetSubArray(RECT /*rect*/, int /*main*/) { return 0; }                   // 23
    virtual int SetExposureTime(double /*seconds*/, int /*main*/) { return 0; }          // 24
    virtual int StartExposure(BYTE /*dark*/, int /*main*/, int /*flag*/) { return 0; }   // 25
    virtual int AbortExposure(int /*main*/) { return 0; }                                // 26
    virtual int EndExposure(int /*main*/) { return 0; }                                  // 27
    virtual int SetShutter(int /*open*/) { return 0; }                                   // 28
    virtual int SetFan(int /*on*/) { return 0; }                                         // 29
    virtual int AfterAbort() { return 0; }                                               // 30
    virtual int FinishExposure(int /*main*/) { return 0; }                               // 31
    virtual int SetReadWindow(RECT /*rect*/, int /*main*/) { return 0; }                 // 32
    virtual int DumpLines(int /*whole*/, int /*main*/) { return 0; }                     // 33
    virtual int StartGuideCalibration(int /*xOnly*/, int /*option*/, double /*tCalibX*/, double /*tCalibY*/,
                                      double /*senseX*/, double /*x*/, double /*y*/, double /*count*/)
    {
        return 0;
    }  // 34
    virtual int CancelGuide() { return 0; }  // 35
    virtual int StartTracking(BYTE /*binX*/, int /*binY*/, double /*exposure*/, double /*factor*/,
                              BYTE /*threshold*/, int /*dark*/, int /*needDark*/, int /*keepShutter*/)
    {
        return 0;
    }  // 36
    virtual int AbortTracking() { return 0; }                       // 37
    virtual int EndTracking() { return 0; }                         // 38
    virtual int FinishTracking() { return 0; }                      // 39
    virtual int AOTipTilt(int /*x*/, int /*y*/) { return 0; }       // 40
    virtual int AODelay(double /*seconds*/) { return 0; }           // 41
    virtual int GetTrackResult(BYTE& /*result*/) { return 0; }      // 42
    virtual int GetGuideStar(BYTE& /*guideState*/, BYTE& /*guideResult*/, double& /*x*/, double& /*y*/,
                             int& /*countPercent*/, double& /*count*/, CVelImage* /*image*/)
    {
        return 0;
    }  // 43
    virtual int SetGuideParams(double /*senseX*/, double /*senseY*/, BYTE /*range*/, BYTE /*retry*/,
                               double /*aggressiveX*/, double /*aggressiveY*/, RECT /*area*/)
    {
        return 0;
    }  // 44
    virtual int SetGuideCalibration(BYTE /*direction*/, double, double, double, double, double, double)
    {
        return 0;
    }  // 45
    // Calibration state and result, camera direction, pixel rates of the two axes, four backlash values.
    virtual int GetGuideParams(BYTE& /*calibState*/, BYTE& /*calibResult*/, BYTE& /*direction*/,
                               double& /*ppsRA*/, double& /*ppsDEC*/, double& /*backlashRAplus*/,
                               double& /*backlashRAminus*/, double& /*backlashDECplus*/,
                               double& /*backlashDECminus*/)
    {
        return 0;
    }  // 46
    virtual int GetGuideTable(BYTE* /*table*/) { return 0; }                       // 47
    virtual int StartAutoGuide(CCcdAutoGuide& /*settings*/) { return 0; }          // 48
    virtual int SuspendGuiding(int /*main*/) { return 0; }                         // 49
    virtual int ResumeGuiding(int /*main*/) { return 0; }                          // 50
    virtual int StopGuiding() { return 0; }                                        // 51
    virtual int GetGuideStatus(BYTE& /*state*/, double& /*x*/, double& /*y*/, int& /*n*/, BYTE& /*flag*/)
    {
        return 0;
    }  // 52
    virtual int SetGuideOption(WORD, WORD, WORD, WORD, WORD, WORD) { return 0; }   // 53
    virtual WORD GetRelayStatus() { return 0; }                                    // 54
    virtual int ActivateRelay(double /*xPlus*/, double /*xMinus*/, double /*yPlus*/, double /*yMinus*/)
    {
        return 0;
    }  // 55
    virtual int SetGuideByteA(int /*value*/) { return 0; }                         // 56
    virtual int SetGuideByteB(int /*value*/) { return 0; }                         // 57
    virtual int SetGuideArea(WORD, WORD, WORD, WORD, WORD, WORD, WORD, WORD, WORD) { return 0; }  // 58
    virtual int SetGuideAreaShort(WORD, WORD, WORD, WORD, WORD) { return 0; }      // 59
    virtual int SetAutoGuideSettings(CCcdAutoGuide& /*settings*/) { return 0; }    // 60
    virtual int GetAutoGuideSettings(CCcdAutoGuide& /*settings*/) { return 0; }    // 61
    virtual int GetFilterWheelModel(int& /*model*/) { return 0; }                  // 62
    virtual int GetFilterPosition(short& /*state*/) { return 0; }                  // 63
    virtual int SetFilterPosition(int /*slot*/) { return 0; }                      // 64
    virtual int SetFilterWheelType(int /*type*/) { return 0; }                     // 65
    virtual int InitFilterWheel(int /*type*/) { return 0; }                        // 66
    virtual void GetColorType(int& /*color*/, int /*main*/) {}                     // 67
    virtual void GetImageSize(int /*size*/[2], int /*main*/) {}                    // 68
    virtual void GetBinningCount(int& /*count*/, int /*main*/) {}                  // 69
    virtual int GetBinning(int /*index*/, int /*entry*/[2], int /*main*/) { return 0; }  // 70
    virtual void GetPixelSize(double /*size*/[2], int /*main*/) {}                 // 71
    virtual void GetModelName(CString& /*model*/, CString& /*displayName*/, int /*main*/) {}  // 72
    virtual void GetHeadLabel(CString& /*label*/, int /*main*/) {}                 // 73
    virtual void GetCameraOption(int& /*value*/) {}                                // 74
    virtual int GetFilterWheelType() { return 0; }                                 // 75
    virtual int GetFilterCount() { return 0; }                                     // 76
    virtual void SetCameraOption(int /*value*/) {}                                 // 77
    virtual void SetCameraOption2(int /*value*/) {}                                // 78
    virtual void CanAutoGuide(int& /*can*/, int /*main*/) {}                       // 79
    virtual void GetCapabilityFlag(int& /*flag*/, int /*main*/) {}                 // 80
    virtual void GetSupportedOs(BYTE& /*mask*/, int /*main*/) {}                   // 81
    virtual int GetFeature(int /*main*/) { return 1; }                             // 82
    virtual int ClassFlagA() { return 0; }                                         // 83
    virtual int ClassFlagB() { return 0; }                                         // 84
    virtual double GetChipValue(int /*main*/) { return -1.0; }                     // 85
    virtual double GetDeviceValue() { return -1.0; }                               // 86
    virtual double GetHeadVersion(int /*main*/) { return -1.0; }                   // 87
    virtual double GetInterfaceVersion() { return -1.0; }                          // 88
    virtual double GetControllerVersion() { return -1.0; }                         // 89
    virtual int GetExposureTimeRange(double& /*min*/, double& /*max*/, int /*main*/) { return 0; }  // 90
    virtual void GetChipGeometry(double /*chip*/[2], double /*guideChip*/[2], double& /*a*/, double& /*b*/,
                                 double& /*c*/, int /*main*/)
    {
    }  // 91
    virtual void IdleCooling() {}                                                  // 92
    virtual int IsNilInterface() { return 0; }                                     // 93
    virtual int GetModelFlags() { return 0; }                                      // 94
    virtual void SetPseudoStar(CPseudoStar* /*star*/) {}                           // 95
    virtual int GetReadTotal() { return m_nReadTotal.load(); }                     // 96
    virtual int GetReadDone() { return m_nReadDone.load(); }                       // 97
    // The kind of the frame about to be exposed (CCD_FRAME_LIGHT, _DARK, _FLAT), told just before
    // StartExposure. A real camera knows only its shutter and ignores it.
    virtual void SetFrameKind(int /*frameType*/, int /*main*/) {}                  // 98

protected:
    CString m_strModel;       // model text of the camera head (the key into the camera list)
    CString m_strHeadLabel;
    int m_nColorType = 0;     // 1 colour chip
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    double m_dPixelWidth = 0.0;
    double m_dPixelHeight = 0.0;
    std::vector<BinningEntry> m_Binning;
    double m_dChipWidth = -1.0;
    double m_dChipHeight = -1.0;
    int m_nCameraOption = 0;
    int m_bCooling = 0;
    double m_dCoolingTarget = 0.0;
    int m_bTracking = 0;
    // Progress of the running read-out, polled by other threads while the transfer runs.
    std::atomic<int> m_nReadTotal{0};
    std::atomic<int> m_nReadDone{0};
};
