// The image information dialog: one list of text lines about the active image (its file, camera and
// exposure, size and colour mode, display levels, the minimum, maximum and average of each plane and its
// reference points), a copy of the lines to the clipboard, and the FITS header editor on the image's
// header. The caller sets the image, the title and the progress window (may be null) before DoModal.
#pragma once

#include <cstdint>
#include <vector>

#include "Dialog.h"
#include "Font.h"
#include "FwString.h"

class CVelImage;
struct tagADATE;

class CDlgImageInfo : public CDialog {
public:
    enum { IDD = 9000 };
    static constexpr int kListId = 1003;
    static constexpr int kCopyId = 1041;
    static constexpr int kHeaderId = 1040;

    explicit CDlgImageInfo(CWnd* parent = nullptr);

    CVelImage* m_pImage = nullptr;
    CString m_strTitle;
    HWND m_hProgressWnd = nullptr;
    // Set when the header editor replaced the image's header with a different one: the document has changed.
    BOOL m_bHeaderChanged = FALSE;

    // The lines the dialog shows for an image; progress of the pixel statistics goes to progress.
    static std::vector<CString> InformationLines(const CVelImage& image, HWND progress);

    // Pieces of the lines, for the tests.
    static CString GetBitCountString(int bits, int planes);
    static CString InsertComma(const CString& digits);
    static CString GetFileSizeInfo(std::uint64_t size);
    static void GetMinMaxAvg(const CVelImage& image, int plane, int planes, HWND progress, double* minimum,
                             double* maximum, double* average);
    // A date-time pattern of the string table ("%Y ... %%s ...") filled with the time and its weekday.
    static CString FormatDateLine(UINT patternId, const tagADATE& date);
    static CString FormatUtLine(UINT patternId, const tagADATE& date);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnInformationHeader();
    afx_msg void OnDestroy();
    afx_msg void OnInformationCopy();
    DECLARE_MESSAGE_MAP()

private:
    CFont m_ListFont;
};
