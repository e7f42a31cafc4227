// What every Bitran camera shares, whatever its channel: the second head's description, detection of the
// attached heads, the camera data from the camera list, the display name from SKDNAM.TXT, the
// operating-system and firmware checks, the exposure-time limits per model family and a software
// temperature regulation that drives the cooler power itself. The device commands it needs (head
// information, controller status, temperature, cooler power) are the channel classes'.
#pragma once

#include "CcdDevice.h"

class CCcdBitran : public CCcdDevice {
public:
    // Which heads are present.
    enum : int { MODE_NONE = -1, MODE_BOTH = 0, MODE_MAIN = 1, MODE_SUB = 2, MODE_BPU = 3 };

    CCcdBitran() = default;
    explicit CCcdBitran(int cameraType) : m_nCameraType(cameraType) {}
    ~CCcdBitran() override;

    void SetCooling(int on, double targetC, int main) override;
    void GetCooling(int& on, double& targetC, int main) override;
    int CropOnRead(int main) override;
    int HasGuideChip() override { return m_nMode == MODE_BOTH ? 1 : 0; }
    int ReadImageArea(RECT area, RECT wanted, WORD* buffer, int main) override;
    void GetColorType(int& color, int main) override;
    void GetImageSize(int size[2], int main) override;
    void GetBinningCount(int& count, int main) override;
    int GetBinning(int index, int entry[2], int main) override;
    void GetPixelSize(double size[2], int main) override;
    void GetModelName(CString& model, CString& displayName, int main) override;
    void GetHeadLabel(CString& label, int main) override;
    void GetCameraOption(int& value) override;
    void CanAutoGuide(int& can, int main) override;
    void GetCapabilityFlag(int& flag, int main) override;
    void GetSupportedOs(BYTE& mask, int main) override;
    int GetFeature(int main) override;
    int ClassFlagA() override { return 0; }
    int ClassFlagB() override { return 1; }
    double GetHeadVersion(int main) override;
    double GetInterfaceVersion() override;
    double GetControllerVersion() override;
    int GetExposureTimeRange(double& min, double& max, int main) override;
    void GetChipGeometry(double chip[2], double guideChip[2], double& a, double& b, double& c, int main) override;
    void IdleCooling() override;
    int IsNilInterface() override;
    int GetModelFlags() override;

    // Called by the channel classes.
    int InitCamera();
    int ReadStartTemperatures();
    void CoolerOff();
    int ReadHeadNames(int kind, CString& model, CString& label);

    int GetMode() const { return m_nMode; }

    // Looks the model up in a display-name map file: the first line whose key (text before the first
    // comma) contains the model gives the display name and the flag (0 when the line has none). FALSE
    // when the file cannot be read or no line matches.
    static BOOL LookupNameMap(const char* path, const CString& model, CString& displayName, int& flag);
    // The display name and flag of a model from SKDNAM.TXT beside the program or in the shipped data;
    // without the file or a matching line: the model itself and flag 1.
    static void DisplayNameOf(const CString& model, CString& displayName, int& flag);
    // Splits a head's name text at its last minus sign: model (trailing blanks removed) and label.
    static BOOL SplitHeadName(const CString& name, CString& model, CString& label);
    // Target cooling rate (degrees per half second) for a temperature above the target by d.
    static double TargetRate(double d);
    // Pause between two polls of a wait: the framework's sleep, which serves the UI on the UI thread.
    static void PollPause();

protected:
    // -1 no head, 1 the main head, 0 the sub head, by the chip selection rule of the mode.
    int SelectHead(int main) const;
    // 1 when protocol commands use the sub command set for this chip.
    int UsesSubCommands(int main) const;
    void ShowMessage(const CString& text) const;

    int DetectHeads();
    int LoadCameraList(int head);
    int CheckOs();
    int CheckFirmware();
    void RegulateHead(int head);

    int m_nSubImageWidth = 0;
    int m_nSubImageHeight = 0;
    double m_dSubPixelWidth = 0.0;
    double m_dSubPixelHeight = 0.0;
    std::vector<BinningEntry> m_SubBinning;
    CString m_strSubModel;
    CString m_strSubHeadLabel;
    int m_nSubColorType = 0;
    int m_bSubCooling = 0;
    double m_dSubCoolingTarget = 0.0;
    BYTE m_bySubHeadFlags = 0;
    double m_dSubPrevTemp = 0.0;
    double m_dSubPrevRate = 0.0;
    double m_dGuideChipWidth = -1.0;
    double m_dGuideChipHeight = -1.0;
    double m_dGeometryA = -1.0;
    double m_dGeometryB = 0.0;
    double m_dGeometryC = 0.0;
    int m_bAutoGuideSupported = 0;
    BYTE m_byMainHeadFlags = 0;
    BYTE m_byControllerFlags = 0;
    double m_dMainHeadVersion = -1.0;
    double m_dSubHeadVersion = -1.0;
    double m_dInterfaceVersion = -1.0;
    double m_dControllerVersion = -1.0;
    int m_nInterfaceModel = 0;   // 3 or 4 (BPU-03, BPU-04), set by the USB class
    int m_nMode = MODE_NONE;
    int m_nCameraType = 0;
    double m_dMainPrevTemp = 0.0;
    double m_dMainPrevRate = 0.0;
};
