// The two reference points of an image shown numerically: each can be switched on or off, typed in or
// nudged with its direction button by 1 pixel (10 with Shift, 0.1 with Ctrl); OK writes them into the
// image. The caller passes the document and its image (no undo image) and repaints its view after OK.
#pragma once

#include "PicDialog.h"

class CDlgPositionEdit : public CPicDialog {
public:
    enum { IDD = 1021 };
    explicit CDlgPositionEdit(CWnd* parent = nullptr);

    void UpdateRegistry(BOOL save, const char* section) override;

    int m_bPoint1 = 0;
    double m_dX1 = 0.0, m_dY1 = 0.0;
    int m_bPoint2 = 0;
    double m_dX2 = 0.0, m_dY2 = 0.0;

    // The step of a nudge for the keys held: Ctrl 0.1 (also with Shift), Shift 10, else 1.
    static double NudgeStep(BOOL shift, BOOL control);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnPointCheck();
    afx_msg LRESULT OnDirection(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void EnableControls();
};
