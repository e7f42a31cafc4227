// The chart bar's user macros: replaying macro files line by line, and the macro dialog.
#include "BarCorVel.h"

#include <cstdlib>

#include <QFile>

#include "ChartBarLog.h"
#include "ChartMacroLine.h"
#include "CmdTarget.h"
#include "DlgMacro.h"
#include "MsgBox.h"
#include "Registry.h"
#include "FwNumbers.h"

namespace {

// Replays macro files of chart statements and keeps the three macro choices made in the dialog.
// The numbered commands go through PlayUserMacro, which reads the view centre, lets PlayMacro send
// the lines and then puts the centre back.
constexpr UINT IDS_NO_MACRO = 2450;

}  // namespace

// FALSE means only that the file could not be opened; refused lines are logged and skipped, and
// the result is still TRUE.
BOOL CBarCorVel::PlayMacro(const CString& path)
{
    QFile file(QString::fromUtf8(path.GetString()));
    if (!file.open(QIODevice::ReadOnly)) {
        AfxMessageBox(IDS_NO_MACRO, MB_OK);
        return FALSE;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // Splitting at the line feed leaves the carriage return of a CR LF file on the line, so it
        // is removed before the line is classed.
        if (line.endsWith('\r')) line.chop(1);
        if (i == lines.size() - 1 && line.isEmpty()) break;  // after the last line end
        const CString text(line.toStdString());
        switch (ChartMacroLineKind(text)) {
        case ChartMacroLine::Send:
            if (m_pCorVel) m_pCorVel->Doit(text);
            break;
        case ChartMacroLine::Kept:
            break;
        case ChartMacroLine::Refused:
            qCWarning(chartBarLog) << "macro line skipped (not a plain setting):" << path.GetString() << "line" << i + 1;
            break;
        }
    }
    return TRUE;
}

void CBarCorVel::PlayUserMacro(int n)
{
    if (!m_pCorVel) return;
    // The centre must be read before the macro runs, since its lines may move the view.
    const double ra = FwAtof(m_pCorVel->Doit("? View.Center.Position.RA"));
    const double dec = FwAtof(m_pCorVel->Doit("? View.Center.Position.Dec"));
    PlayMacro(CDlgMacro::GetMacroPath(n));
    CString s;
    s.Format("Operation.MoveView = True; View.Center = EQT(%f,%f); Show Velar", ra, dec);
    m_pCorVel->Doit(s);
    // The macro may have changed any setting, so the bar's own values are refreshed last.
    UpdateStarMag();
    UpdateViewAngle();
    UpdateCorVel();
}

void CBarCorVel::OnCorVelMacro01() { PlayUserMacro(1); }
void CBarCorVel::OnCorVelMacro02() { PlayUserMacro(2); }
void CBarCorVel::OnCorVelMacro03() { PlayUserMacro(3); }

void CBarCorVel::OnCorVelDlgMacro()
{
    if (!m_pCorVel) return;
    CDlgMacro dlg(m_pCorVel, nullptr);
    if (dlg.DoModal() != IDOK) return;
    for (int n = 1; n <= 3; ++n) {
        // Macros count from 1 but the array from 0: macro 1 goes to m_strMacro[0] and to the
        // registry value "File1".
        m_strMacro[n - 1] = dlg.GetMacroFileName(n);
        // Read back at the next start.
        CString name;
        name.Format("File%d", n);
        CRegistry::Write("DlgMacro", name, CDlgMacro::GetMacroPath(n));
    }
}

void CBarCorVel::OnUpdateCorVelMacro(CCmdUI* ui)
{
    ui->Enable(IsShown());
    ui->SetCheck(0);
}
