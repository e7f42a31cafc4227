// The conversion parameters of a Bitran frame: what a raw frame file says about itself and its
// calibration frames, and what the camera path fills in before the frame is converted.
#pragma once

#include "FwString.h"
#include "Geometry.h"

class CBitranParam {
public:
    CBitranParam() = default;

    const CString& GetDrkFileName() const { return m_strDrkFileName; }
    void SetDrkFileName(const char* name) { m_strDrkFileName = name; }
    const CString& GetFltFileName() const { return m_strFltFileName; }
    void SetFltFileName(const char* name) { m_strFltFileName = name; }
    const CString& GetFdkFileName() const { return m_strFdkFileName; }
    void SetFdkFileName(const char* name) { m_strFdkFileName = name; }

    // Nonzero: the calibration frame was stored already converted (mirrored and cropped).
    int GetDrkConvert() const { return m_nDrkConvert; }
    void SetDrkConvert(int flag) { m_nDrkConvert = flag; }
    int GetFltConvert() const { return m_nFltConvert; }
    void SetFltConvert(int flag) { m_nFltConvert = flag; }
    int GetFdkConvert() const { return m_nFdkConvert; }
    void SetFdkConvert(int flag) { m_nFdkConvert = flag; }

    int IsSky() const { return m_nSky; }
    double GetSky() const { return m_dSky; }
    void SetSky(int flag, double value)
    {
        m_nSky = flag;
        m_dSky = value;
    }

    const CString& GetConvert() const { return m_strConvert; }
    void SetConvert(const char* text) { m_strConvert = text; }

    // 1 mono, 3 colour (the raw plane is a 2 x 2 colour mosaic).
    int GetPlanes() const { return m_nPlanes; }
    void SetPlanes(int planes) { m_nPlanes = planes; }
    int IsColor() const { return m_nPlanes == 3; }
    // Colour only: 1 keeps the full grid, 0 makes one pixel of each 2 x 2 cell.
    int GetHighRes() const { return m_nHighRes; }
    void SetHighRes(int flag) { m_nHighRes = flag; }

    int GetLeft() const { return m_nLeft; }
    void SetLeft(int left) { m_nLeft = left; }
    int GetTop() const { return m_nTop; }
    void SetTop(int top) { m_nTop = top; }
    CSize GetBinning() const { return m_sizeBinning; }
    void SetBinning(int x, int y) { m_sizeBinning = CSize(x, y); }

    int GetPixelCorrectFlag() const { return m_nPixelCorrect; }
    void SetPixelCorrectFlag(int flag) { m_nPixelCorrect = flag; }
    const CString& GetPixelCorrect() const { return m_strPixelCorrect; }
    void SetPixelCorrect(const char* text) { m_strPixelCorrect = text; }

    // Mosaic phase: 0 green where x + y is even, 1 where it is odd; red on even rows, blue on odd rows.
    int GetGreenPixel() const { return m_nGreenPixel; }
    void SetGreenPixel(int value) { m_nGreenPixel = value; }
    // Nonzero: the frame is flipped left to right.
    int GetMirror() const { return m_nMirror; }
    void SetMirror(int flag) { m_nMirror = flag; }
    int GetVersion() const { return m_nVersion; }
    void SetVersion(int version) { m_nVersion = version; }
    // Columns at the right and rows at the bottom of the sensor that hold no image.
    int GetDisuseWidth() const { return m_nDisuseWidth; }
    void SetDisuseWidth(int width) { m_nDisuseWidth = width; }
    int GetDisuseHeight() const { return m_nDisuseHeight; }
    void SetDisuseHeight(int height) { m_nDisuseHeight = height; }

    int GetImageCorrect() const { return m_nImageCorrect; }
    void SetImageCorrect(int value) { m_nImageCorrect = value; }
    int GetImageCorrectFile() const { return m_nImageCorrectFile; }
    void SetImageCorrectFile(int flag) { m_nImageCorrectFile = flag; }

private:
    CString m_strDrkFileName;
    CString m_strFltFileName;
    CString m_strFdkFileName;
    int m_nDrkConvert = 0;
    int m_nFltConvert = 0;
    int m_nFdkConvert = 0;
    int m_nSky = 0;
    double m_dSky = 0.0;
    CString m_strConvert;
    int m_nPlanes = 1;
    int m_nHighRes = 0;
    int m_nLeft = 0;
    int m_nTop = 0;
    CSize m_sizeBinning{1, 1};
    int m_nPixelCorrect = 0;
    CString m_strPixelCorrect;
    int m_nGreenPixel = 0;
    int m_nMirror = 0;
    int m_nVersion = 0;
    int m_nDisuseWidth = 0;
    int m_nDisuseHeight = 0;
    int m_nImageCorrect = 0;
    int m_nImageCorrectFile = 0;
};
