// The About box: product and version, a note of the last update, the maker's lines, and the memory the
// machine has and the program uses. Clicking the icon or the maker's lines plays an event sound of the
// controller.
#pragma once

#include <cstdint>

#include "Dialog.h"
#include "FwString.h"
#include "WndMsgMap.h"

class CCat;

class CDlgAbout : public CDialog {
public:
    enum { IDD = 1002 };
    enum : UINT {
        IDC_ICON = 319,
        IDC_MAKER = 320,
        IDC_UPDATER = 10001,
        IDC_FREE_PHYSICAL = 10701,
        IDC_IMAGE_MEMORY = 10702,
        IDC_SWAP_SIZE = 10703,
        IDC_PHYSICAL = 10704,
    };
    static constexpr int kIconSound = 93;
    static constexpr int kMakerSound = 88;

    // cat: whose sounds the clicks play (null: none).
    explicit CDlgAbout(CCat* cat = nullptr, CWnd* parent = nullptr);

    // "1234567" -> "1,234,567".
    static CString FormatThousands(const CString& digits);
    // A byte count as the box shows it: whole KB with thousands commas, "KB" after.
    static CString FormatKB(std::int64_t bytes);

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnClickIcon();
    afx_msg void OnClickMaker();
    DECLARE_MESSAGE_MAP()

private:
    CCat* m_pCat;
};
