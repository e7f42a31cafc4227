/*
 * Records a few view and star settings of the chart as a replayable text file. A button press
 * reaches OnAssign, which turns the control id into a macro number and hands that macro's path to
 * WriteMacro. WriteMacro asks the chart for each property and writes the replies as assignments.
 * The paths are set when the dialog opens, and the window position is stored only on OK.
 */
#include "DlgMacro.h"

#include <string>

#include <QDir>
#include <QFileInfo>

#include "AtomicFile.h"
#include "CorVel.h"
#include "DialogTemplates.h"
#include "FwPaths.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Resources.h"
#include "ui_2420_DlgMacro.h"

AFX_DIALOG_TEMPLATE(2420, Dlg2420)

namespace {

constexpr const char* kMacroSection = "DlgMacro";
constexpr const char* kPosition = "Position";

// The properties a macro keeps, in the order they are replayed.
const char* const kProperties[] = {
    "View.Projection",
    "View.Coordinate",
    "View.Angle",
    "Star.AutoMagnitudeLimit",
    "Star.AutoMagnitudeLimit.Minimum",
    "Star.FixedMagnitudeLimit",
    "Star.FixedMagnitudeLimit.Maximum",
    "Star.FixedMagnitudeLimit.Minimum",
};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgMacro, CDialog)
    ON_COMMAND_RANGE(IDC_ASSIGN1, IDC_ASSIGN3, OnAssign)
END_MESSAGE_MAP()

CDlgMacro::CDlgMacro(CCorVel* chart, CWnd* parent) : CDialog(IDD, parent), m_pCorVel(chart) {}

CDlgMacro::CDlgMacro(CWnd* parent) : CDialog(IDD, parent) {}

CString CDlgMacro::GetMacroPath(int n)
{
    // The number goes into a file name here and serves as an array index elsewhere, so anything
    // outside 1 to 3 is turned away first.
    if (n < 1 || n > 3) return CString();
    CString path;
    path.Format("%s/macro/macro%d.crs", AfxGetUserDataDir().GetString(), n);
    return path;
}

CString CDlgMacro::GetMacroFileName(int n) const
{
    // The range test has to come first, because n - 1 indexes the array in the same condition.
    if (n < 1 || n > 3 || m_strPath[n - 1].IsEmpty()) return CString();
    return CString(QFileInfo(QString::fromUtf8(m_strPath[n - 1].GetString())).completeBaseName().toUtf8().constData());
}

BOOL CDlgMacro::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRegistry::Read(kMacroSection, kPosition, static_cast<CWnd*>(this));
    for (int n = 1; n <= 3; ++n) m_strPath[n - 1] = GetMacroPath(n);
    return TRUE;
}

void CDlgMacro::OnOK()
{
    CRegistry::Write(kMacroSection, kPosition, static_cast<CWnd*>(this));
    CDialog::OnOK();
}

BOOL CDlgMacro::WriteMacro(const CString& path)
{
    // Creates the macro folder if it is not there yet, since the file is written inside it.
    QFileInfo(QString::fromUtf8(path.GetString())).dir().mkpath(".");
    // Written beside the old file and renamed over it, so a failure leaves the old macro whole.
    CAtomicFile file(path.GetString());
    if (!file.Create()) {
        AfxMessageBox(IDS_SAVE_FAILED, MB_OK);
        return FALSE;
    }
    for (const char* property : kProperties) {
        // The query "? View.Angle" with the reply 30 becomes the line "View.Angle = 30", so
        // reading and replaying use the same property name.
        const CString reply = m_pCorVel ? m_pCorVel->Doit(CString("? ") + property) : CString();
        const std::string line = std::string(property) + " = " + reply.GetString() + "\r\n";
        std::fwrite(line.data(), 1, line.size(), file.File());
    }
    // Only Commit puts the new file in place of the old one; its result is what the caller
    // reports.
    return file.Commit();
}

void CDlgMacro::OnAssign(UINT id)
{
    // The message map lets through only ids 208 to 210, so n is 1 to 3: id 209 gives n = 2 and
    // path slot 1. This relies on the three ids staying consecutive.
    const int n = static_cast<int>(id - IDC_ASSIGN1) + 1;
    if (m_strPath[n - 1].IsEmpty()) m_strPath[n - 1] = GetMacroPath(n);
    if (WriteMacro(m_strPath[n - 1])) {
        CString text;
        text.Format(AfxLoadString(IDS_SAVED), n);
        AfxMessageBox(text, MB_OK);
    } else {
        AfxMessageBox(IDS_SAVE_FAILED, MB_OK);
    }
}

AFX_GALLERY_DIALOG("chartbar", CDlgMacro)
