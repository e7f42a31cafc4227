/*
 * Collects the layout of a raw image file and accepts it only when the file is long enough to hold
 * it. OnInitDialog measures the file and fills the members from the registry; UpdateData then
 * moves them to and from the controls through DoDataExchange. OnOK reads the controls, has
 * CheckValues parse and test them, and compares the size they imply with the measured one. The
 * registry is written only once all of that has passed, so a cancelled or refused entry leaves the
 * remembered values as they were.
 */
#include "DlgLoadRaw.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <QTemporaryDir>

#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgioStrings.h"
#include "Registry.h"
#include "VelImageIO.h"
#include "ui_3009_DlgLoadRaw.h"

AFX_DIALOG_TEMPLATE(3009, Dlg3009)
AFX_GALLERY_WINDOW("imgio", CDlgLoadRaw::IDD, CDlgLoadRaw, AFX_GALLERY_ONE_LOOK, []() {
    // A 640 x 480 frame of 16-bit samples, in a folder of this opening's own: a gallery running beside this one
    // removes its sample when its window closes.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        AfxGalleryFail("no temporary folder for the sample frame");
        return std::unique_ptr<CWnd>();
    }
    const std::filesystem::path path = std::filesystem::path(folder.path().toStdString()) / "gallery-sample.raw";
    // The unnamed stream closes at the end of this statement, so all 614400 bytes are in the file
    // before the dialog measures it.
    std::ofstream(path, std::ios::binary) << std::string(640 * 480 * 2, '\0');
    CDlgLoadRaw dialog(path.string().c_str());
    // DoModal returns only after the dialog has closed, so the folder outlives every use of the
    // sample.
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

namespace {

constexpr const char* kSection = "DlgLoadRaw";
// The radio ids listed here are the first buttons of their groups, which is what DDX_Radio
// expects.
constexpr int IDC_RADIO_INTEGER = 1026;
constexpr int IDC_RADIO_8 = 1028;
constexpr int IDC_EDIT_WIDTH = 1032;
constexpr int IDC_EDIT_HEIGHT = 1033;
constexpr int IDC_RADIO_SIGNED = 1034;
constexpr int IDC_STATIC_SIZE = 1035;
constexpr int IDC_RADIO_MONO = 1037;
constexpr int IDC_EDIT_HEADER = 1039;
constexpr int IDC_RADIO_IBM = 1040;
constexpr int IDC_STATIC_NAME = 1042;

// A whole number written in decimal, blanks around it allowed; false for anything else.
bool ParseWhole(const CString& text, long long* value)
{
    CString trimmed = text;
    trimmed.Trim();
    if (trimmed.IsEmpty()) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno, which it never clears itself, so an old error would
    // refuse a good number. Text left at end is refused too: "640x" stops at the x. A minus sign
    // is accepted here and left to the caller's range check.
    errno = 0;
    const long long v = std::strtoll(trimmed.GetString(), &end, 10);
    if (errno || !end || *end) return false;
    *value = v;
    return true;
}

}  // namespace

CDlgLoadRaw::CDlgLoadRaw(const char* path) : CIoPlacedDialog(IDD, kSection), m_strPath(path ? path : "") {}

void CDlgLoadRaw::DoDataExchange(CDataExchange* pDX)
{
    CIoPlacedDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EDIT_WIDTH, m_strWidth);
    DDX_Text(pDX, IDC_EDIT_HEIGHT, m_strHeight);
    DDX_Text(pDX, IDC_EDIT_HEADER, m_strHeader);
    // Each radio member holds the zero-based position of the checked button in its group, so the
    // order of the buttons in the template must match the meanings given in the header.
    DDX_Radio(pDX, IDC_RADIO_MONO, m_nPlane);
    DDX_Radio(pDX, IDC_RADIO_INTEGER, m_nDataType);
    DDX_Radio(pDX, IDC_RADIO_IBM, m_nByteOrder);
    DDX_Radio(pDX, IDC_RADIO_SIGNED, m_nSign);
    DDX_Radio(pDX, IDC_RADIO_8, m_nBits);
}

BOOL CDlgLoadRaw::OnInitDialog()
{
    CIoPlacedDialog::OnInitDialog();
    // Four characters match the upper limit of 9999 in CheckValues, and ten are enough for
    // INT_MAX, 2147483647.
    static_cast<CEdit*>(GetDlgItem(IDC_EDIT_WIDTH))->LimitText(4);
    static_cast<CEdit*>(GetDlgItem(IDC_EDIT_HEIGHT))->LimitText(4);
    static_cast<CEdit*>(GetDlgItem(IDC_EDIT_HEADER))->LimitText(10);

    // The stream is opened only to find out whether the file can be read; the size comes from
    // file_size, whose error_code form reports failure without throwing.
    std::ifstream file(m_strPath.GetString(), std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(m_strPath.GetString(), ec);
    if (!file.is_open() || ec) {
        CString text;
        text.Format(IoLoadString(IDS_IO_RAW_NOT_FOUND), m_strPath.GetString());
        AfxMessageBox(text, MB_ICONINFORMATION);
        // The dialog ends before the user can enter anything, and the caller sees the same result
        // as for Cancel.
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_nFileSize = static_cast<std::int64_t>(size);
    SetDlgItemText(IDC_STATIC_NAME, CVelImageIO::GetFileName(m_strPath));
    CString sizeText;
    sizeText.Format("%lld", static_cast<long long>(m_nFileSize));
    SetDlgItemText(IDC_STATIC_SIZE, sizeText);

    CRegistry::Read(kSection, "Width", "640", &m_strWidth);
    CRegistry::Read(kSection, "Height", "480", &m_strHeight);
    CRegistry::Read(kSection, "Plane", 0, &m_nPlane);
    CRegistry::Read(kSection, "Header", "0", &m_strHeader);
    CRegistry::Read(kSection, "DataType", 0, &m_nDataType);
    CRegistry::Read(kSection, "ByteOrder", 0, &m_nByteOrder);
    // Unsigned is the default because CheckValues refuses signed 8-bit integers, and 8-bit
    // integers are the other defaults.
    CRegistry::Read(kSection, "Sign", 1, &m_nSign);
    CRegistry::Read(kSection, "Bits", 0, &m_nBits);
    // A value edited by hand outside its radio group falls back to the default choice.
    auto within = [](int& choice, int last, int def) {
        if (choice < 0 || choice > last) choice = def;
    };
    within(m_nPlane, 1, 0);
    within(m_nDataType, 1, 0);
    within(m_nByteOrder, 1, 0);
    within(m_nSign, 1, 1);
    within(m_nBits, 3, 0);
    // The base class call came before the registry was read, so the values have to be sent to the
    // controls here.
    UpdateData(FALSE);
    return TRUE;
}

UINT CDlgLoadRaw::CheckValues()
{
    long long width = 0, height = 0, header = 0;
    if (!ParseWhole(m_strWidth, &width) || width < 1 || width > 9999) return IDS_IO_RAW_WIDTH;
    if (!ParseWhole(m_strHeight, &height) || height < 1 || height > 9999) return IDS_IO_RAW_HEIGHT;
    if (!ParseWhole(m_strHeader, &header) || header < 0 || header > INT_MAX) return IDS_IO_RAW_HEADER;
    // What passes is unsigned 8-bit integers, 16 and 32-bit integers of either sign, and signed
    // reals of 32 or 64 bits.
    const bool real = m_nDataType == 1;
    if (real && (m_nBits == 0 || m_nBits == 1)) return IDS_IO_RAW_REAL_BITS;
    if (real && m_nSign == 1) return IDS_IO_RAW_UNSIGNED_REAL;
    if (!real && m_nBits == 3) return IDS_IO_RAW_INT64;
    if (!real && m_nSign == 0 && m_nBits == 0) return IDS_IO_RAW_SIGNED8;
    // The numeric members are set only after every rule has passed; the ranges tested above make
    // the narrowing casts lossless.
    m_nWidth = static_cast<int>(width);
    m_nHeight = static_cast<int>(height);
    m_nHeaderSize = static_cast<int>(header);
    return 0;
}

void CDlgLoadRaw::OnOK()
{
    if (!UpdateData(TRUE)) return;
    if (const UINT problem = CheckValues()) {
        AfxMessageBox(problem, MB_ICONINFORMATION);
        return;
    }
    // The sum is made in 64 bits because 9999 x 9999 x 3 planes x 8 bytes is 2399520024, more than
    // an int holds. For example, a 100-byte header with 640 x 480, three planes and 16 bits needs
    // 100 + 1843200 = 1843300 bytes.
    const std::int64_t expected = static_cast<std::int64_t>(m_nHeaderSize) +
                                  static_cast<std::int64_t>(m_nWidth) * m_nHeight * (m_nPlane == 1 ? 3 : 1) *
                                      BytesPerSample(m_nBits);
    if (m_nFileSize < expected) {
        AfxMessageBox(IDS_IO_RAW_TOO_SMALL, MB_ICONINFORMATION);
        return;
    }
    // A longer file is usable, but the user must agree to leave the bytes after the last sample
    // unread; declining returns to the dialog.
    if (m_nFileSize > expected && AfxMessageBox(IDS_IO_RAW_TAIL_UNUSED, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return;
    CRegistry::Write(kSection, "Width", m_strWidth);
    CRegistry::Write(kSection, "Height", m_strHeight);
    CRegistry::Write(kSection, "Plane", m_nPlane);
    CRegistry::Write(kSection, "Header", m_strHeader);
    CRegistry::Write(kSection, "DataType", m_nDataType);
    CRegistry::Write(kSection, "ByteOrder", m_nByteOrder);
    CRegistry::Write(kSection, "Sign", m_nSign);
    CRegistry::Write(kSection, "Bits", m_nBits);
    EndDialog(IDOK);
}
