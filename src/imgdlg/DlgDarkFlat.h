// Dark and flat calibration of the document's image with frames chosen from the open images and files: a
// dark frame, a flat field, and a dark frame for the flat field. Nothing is previewed; OK calibrates the
// whole image from the unprocessed picture.
#pragma once

#include "ComboImage.h"
#include "PicDialog.h"

class CDlgDarkFlat : public CPicDialog {
public:
    enum { IDD = 8002 };
    explicit CDlgDarkFlat(CWnd* parent = nullptr);

    int m_bDark = 1;
    int m_bFlat = 1;
    int m_bDarkForFlat = 0;
    CComboImage m_DarkList;
    CComboImage m_FlatList;
    CComboImage m_DarkForFlatList;

    void UpdateRegistry(BOOL save, const char* section) override;
    // The whole image, whatever rect says. FALSE when a frame was missing, of another size or could not be
    // applied; the reason of a size mismatch has been shown.
    BOOL ImageProc(CRect* rect, BOOL final) override;

    static BOOL IsSameSize(const CVelImage& a, const CVelImage& b);
    // Subtracts dark and lowers each plane's display levels by the dark frame's mean of that plane, so the
    // result displays like the picture did. FALSE when the subtraction could not be done.
    static BOOL DoDark(CVelImage& image, const CVelImage& dark);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnCheck();
    afx_msg void OnBrowseDark();
    afx_msg void OnBrowseFlat();
    afx_msg void OnBrowseDarkForFlat();
    DECLARE_MESSAGE_MAP()

private:
    void EnableControls();
    // The flat step on the target; FALSE on an error.
    BOOL ApplyFlat(const CVelImage& flat, BOOL darkForFlat);
};
