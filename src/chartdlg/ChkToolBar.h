// The display choice of one chart toolbar: the chart bar keeps one record per toolbar and the toolbar
// choice dialog shows one row per record. This is the only definition of the record.
#pragma once

#include "FwString.h"

class CChkToolBar {
public:
    CChkToolBar() = default;
    CChkToolBar(const char* name, int show, int text, int textAvailable)
        : m_strName(name), m_nShow(show), m_nText(text), m_nTextAvailable(textAvailable)
    {
    }

    CString m_strName;        // the toolbar's name
    int m_nShow = 0;          // 1 shown
    int m_nText = 0;          // 1 with text labels on its buttons
    int m_nTextAvailable = 0; // 1 when the toolbar offers text labels at all
};
