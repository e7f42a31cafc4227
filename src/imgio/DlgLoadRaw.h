// Asks for the layout of a raw data file (size, planes, header, sample type, byte order) and checks it
// against the file's size. The last values are remembered in section "DlgLoadRaw".
#pragma once

#include <cstdint>

#include "IoDialog.h"

class CDataExchange;

class CDlgLoadRaw : public CIoPlacedDialog {
public:
    enum { IDD = 3009 };
    explicit CDlgLoadRaw(const char* path);

    CString m_strPath;
    CString m_strWidth;
    CString m_strHeight;
    CString m_strHeader;
    int m_nPlane = 0;      // 0 one plane, 1 three
    int m_nDataType = 0;   // 0 integer, 1 real
    int m_nByteOrder = 0;  // 0 IBM, 1 MAC
    int m_nSign = 1;       // 0 signed, 1 unsigned
    int m_nBits = 0;       // 0 8, 1 16, 2 32, 3 64 bits
    std::int64_t m_nFileSize = 0;

    // Checked values, set when the dialog ends with OK.
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nHeaderSize = 0;

    // Bytes per sample of a bits index.
    static int BytesPerSample(int bitsIndex) { return 1 << bitsIndex; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    // The string id of the first rule the values break, 0 when they are usable.
    UINT CheckValues();
};
