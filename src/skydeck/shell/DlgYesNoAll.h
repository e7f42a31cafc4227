// The four-button question put when several modified images close at once: Yes (6), No (7), No to all
// (23015) and Cancel (2). The answer is in m_nResult; DoModal only says whether it ended through Yes.
// A long message widens the dialog up to 600 pixels and wraps onto a second line beyond that.
#pragma once

#include <functional>

#include "Dialog.h"
#include "FwString.h"
#include "WndMsgMap.h"

class CDlgYesNoAll : public CDialog {
public:
    enum { IDD = 1022 };
    enum : UINT { IDC_ICON = 10100, IDC_MESSAGE = 10101, IDC_NO_TO_ALL = 23015 };
    static constexpr int kMaxLineWidth = 600;

    // The third argument is accepted for the callers' sake and not used.
    CDlgYesNoAll(CWnd* parent, const CString& message, int unused = 0);

    int m_nResult = IDYES;
    int m_bNoToAll = 1;  // 0 disables No to all
    CString m_strMessage;

    struct Wrapped {
        CString text;  // with a line feed before each character that would pass the line width
        int width;     // of all characters together
    };
    // width(c): the pixels of one character (UTF-8 text, measured per character).
    static Wrapped MeasureAndWrap(const CString& text, int maxWidth, const std::function<int(char32_t)>& width);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    afx_msg void OnYes();
    afx_msg void OnNo();
    afx_msg void OnNoToAll();
    DECLARE_MESSAGE_MAP()
};
