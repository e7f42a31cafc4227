// Arithmetic with a constant: add, subtract (optionally cutting results at or below 0), multiply or divide.
#pragma once

#include "PicDialog.h"

class CDlgCalculate : public CPicDialog {
public:
    enum { IDD = 8008 };
    explicit CDlgCalculate(CWnd* parent = nullptr);

    double m_dValue = 0.0;
    int m_nOperation = 0;      // the combo's index, stored
    int m_nOperationCode = 0;  // the chosen entry's code: 0 add, 1 subtract, 2 multiply, 3 divide
    int m_bCutMinus = 1;

    BOOL CheckValue() override;
    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL ImageProc(CRect* rect, BOOL final) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnSelChangeOperation();
    DECLARE_MESSAGE_MAP()

private:
    // The code of the chosen entry; the cut check is only for subtraction.
    void TakeOperation();
};
