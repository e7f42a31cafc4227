// A small modeless progress window with a stop button, for long loops of the comet and minor-planet
// list: the owner creates it, sets the position as it goes, stops when SetPos answers 0, then destroys it.
#pragma once

#include "VelDialog.h"

class CDlgProgress : public CVelDialog {
public:
    enum { IDD = 13000 };
    // title: the string id of the window's title.
    CDlgProgress(UINT title, CWnd* parent);

    // Sets the bar (0 to 100); 1 to go on, 0 once the stop button was pressed.
    int SetPos(int percent);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override { OnStop(); }
    afx_msg void OnStop();
    DECLARE_MESSAGE_MAP()

private:
    UINT m_nTitle;
    int m_nGoOn = 0;
};
