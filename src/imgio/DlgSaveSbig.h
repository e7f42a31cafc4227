// SBIG save settings: shows the camera type of the file and asks whether to compress. It shares its
// placement with the FITS settings dialog.
#pragma once

#include "IoDialog.h"

class CDlgSaveSbig : public CIoPlacedDialog {
public:
    enum { IDD = 3006 };
    CDlgSaveSbig();

    CString m_strCameraName;
    int m_nCompression = 0;  // 0/1

    // The name shown for an SBIG camera type code (2 "ST-4X" ... 8192 "SBIG", any other "STV").
    static CString CameraName(int type);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
