// What the connected cameras report (name, serial number, colour or monochrome, pixel counts and size,
// binning choices, chip temperature, versions), listed for the imaging and the guide camera, with a
// button that copies the list to the clipboard as text. The controller is borrowed.
#pragma once

#include <vector>

#include "Font.h"
#include "FwString.h"
#include "PicDialog.h"

class CCat;
class CCcdCamera;
class CListBox;

class CDlgCameraInformation : public CPicDialog {
public:
    enum { IDD = 21217 };
    explicit CDlgCameraInformation(CCat* cat, CWnd* parent = nullptr);

    void UpdateRegistry(BOOL save, const char* section) override;
    // The lines the list shows for the controller's cameras as they are now.
    static std::vector<CString> InformationLines(CCat* cat);

    static constexpr int kListId = 1590;
    static constexpr int kCopyId = 1591;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnBtnCopy();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    static void ShowCameraInfo(std::vector<CString>& lines, const CCcdCamera& camera, double temperature);

    CFont m_ListFont;
    CCat* m_pCat;
};
