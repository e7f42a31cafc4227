// TIFF save settings: bits (8 or 16), compression (0 none, 1 LZW, 2 PackBits), byte order (0 IBM PC, 1
// Macintosh).
#pragma once

#include "IoDialog.h"

class CDlgSaveTiff : public CIoPlacedDialog {
public:
    enum { IDD = 3001 };
    CDlgSaveTiff();

    int m_nBitsPixel = 8;
    int m_nCompress = 0;
    int m_nByteOrder = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
