// The RGB composite: three open images, one each for red, green and blue, each moved and turned, combined
// into the document's image, which becomes a colour image. A newly chosen image is placed onto the
// reference points of another chosen image when they have some.
#pragma once

#include "ComboImage.h"
#include "PicPreviewDialog.h"

struct NMHDR;

class CDlgRgbCmpst : public CPicPreviewDialog {
public:
    enum { IDD = 8006 };
    enum { RED = 0, GREEN = 1, BLUE = 2 };
    explicit CDlgRgbCmpst(CWnd* parent = nullptr);
    CComboImage m_Combo[3];
    CVelImage* m_pSource[3] = {nullptr, nullptr, nullptr};
    double m_dX[3] = {0, 0, 0}, m_dY[3] = {0, 0, 0}, m_dAngle[3] = {0, 0, 0};
    int m_nChanged[3] = {1, 1, 1};

    // Fails, leaving the target as it is, until all three colours have an image that is not empty.
    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;
    void FixPos(int colour);
    // A colour's image chosen (the undo image stands for the document's own), placed and previewed.
    void ChooseImage(int colour, CVelImage* image);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    int ColourOfControl(int id) const;
    void OnSelectImage(int colour);
    void OnChangeAngle(int colour);
    void OnChangeOffset();
    afx_msg void OnSpinAngle(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnDirection(WPARAM direction, LPARAM id);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()
    BOOL m_bUpdating = FALSE;
};
