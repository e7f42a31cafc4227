/*
 * Runs the hand pad window over a CTelCtrl. Qt press and release signals set the held direction
 * and send slew commands, a repeat timer renews the command while the button is down, and a second
 * timer refreshes the position text. Showing and hiding go through the control, which calls back
 * into ShowPadView. The control pointer may be null, but a control that is given must outlive the
 * pad, because the destructor still calls it.
 */
#include "DlgTelPad.h"

#include <QComboBox>
#include <QPushButton>

#include "DialogTemplates.h"
#include "Gallery.h"
#include "PathFmt.h"
#include "Registry.h"
#include "Resources.h"
#include "ui_18100_DlgTelPad.h"

AFX_REGISTER_RESOURCES("scopepad")
AFX_DIALOG_TEMPLATE(18100, Dlg18100)

namespace {
constexpr const char* kSection = "DlgTelPad";
constexpr UINT IDS_NOT_CONNECTED = 18101;
constexpr UINT IDS_MOVING = 18102;
constexpr UINT IDS_STOPPED = 18103;
constexpr UINT IDS_SPEED = 18104;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgTelPad, CDialog)
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_COMMAND(IDC_STOP, OnStop)
END_MESSAGE_MAP()

CDlgTelPad::CDlgTelPad(CTelCtrl* control, CWnd* parent) : CDialog(IDD, parent), m_control(control), m_parentWnd(parent)
{
    if (m_control) m_control->RegisterPad(this);
}

CDlgTelPad::~CDlgTelPad()
{
    // DestroyWindow has to run here, while the object is still a CDlgTelPad, so that OnDestroy can
    // stop a held slew and store the placement.
    if (m_control) m_control->UnregisterPad(this);
    if (m_hWnd) DestroyWindow();
}

BOOL CDlgTelPad::Create() { return CDialog::Create(IDD, m_parentWnd); }

BOOL CDlgTelPad::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The telescope's position follows the sky's turning.
    for (int id : {IDC_RA, IDC_DEC}) AfxMarkLiveContent(GetDlgItem(id));
    if (auto* speed = qobject_cast<QComboBox*>(GetDlgItem(IDC_SPEED) ? GetDlgItem(IDC_SPEED)->GetWidget() : nullptr)) {
        const int count = m_control ? m_control->TelGetSlewSpeedMax() : 0;
        for (int i = 0; i < count; ++i) {
            CString label;
            label.Format(AfxLoadString(IDS_SPEED), i + 1);
            speed->addItem(QString::fromUtf8(label.GetString()));
        }
        // The list counts from 0 while its labels count from 1. With no speeds the index is -1,
        // Qt's value for no selection, and Slew then uses the default speed.
        speed->setCurrentIndex(std::min(CTelCtrl::kDefaultSlewSpeed, count - 1));
    }
    // The direction buttons act while held, so they answer to press and release rather than to clicks.
    const int directions[] = {IDC_NORTH, IDC_SOUTH, IDC_EAST, IDC_WEST};
    for (int i = 0; i < 4; ++i) {
        CWnd* w = GetDlgItem(directions[i]);
        auto* button = w ? qobject_cast<QPushButton*>(w->GetWidget()) : nullptr;
        if (!button) continue;
        // The order of the array gives the codes 1 to 4 that HeldDirection reports.
        const int direction = i + 1;
        QObject::connect(button, &QPushButton::pressed, button, [this, direction] { Press(direction); });
        QObject::connect(button, &QPushButton::released, button, [this] { Release(); });
    }
    CRegistry::Read(kSection, "Position", this);
    ShowPosition();
    SetTimer(kPositionTimer, kPositionMs);
    return TRUE;
}

void CDlgTelPad::OnDestroy()
{
    // Release comes first because Slew reads the speed box, which must still exist. Without it the
    // mount would get no stop for a button held as the window closes.
    Release();
    CRegistry::Write(kSection, "Position", this);
    CDialog::OnDestroy();
}

void CDlgTelPad::ShowPadView(int show)
{
    if (!m_hWnd && show && !Create()) return;
    if (!m_hWnd) return;
    if (!show) Release();
    ShowWindow(show ? SW_SHOW : SW_HIDE);
    // The timer skips a hidden pad, so the text may be old by now.
    if (show) ShowPosition();
}

void CDlgTelPad::OnCancel()
{
    // Closed by the user: through the control, so its state keeps reporting the pad hidden.
    if (m_control) m_control->ShowPad(0);
    else ShowPadView(0);
}

void CDlgTelPad::Slew(int state)
{
    // The direction comes from m_held, so Press sets it before calling and Release clears it only
    // afterwards.
    if (!m_control || !m_held) return;
    CTelControl rec;
    rec.direction = m_held;
    rec.state = state;
    const CWnd* speed = GetDlgItem(IDC_SPEED);
    const auto* combo = speed ? qobject_cast<QComboBox*>(speed->GetWidget()) : nullptr;
    rec.speed = combo && combo->currentIndex() >= 0 ? combo->currentIndex() : CTelCtrl::kDefaultSlewSpeed;
    m_control->Control(CTelCtrl::opSlew, &rec);
}

void CDlgTelPad::Press(int direction)
{
    // The old direction gets its own stop, since later commands name only the new one.
    if (m_held && m_held != direction) Release();
    m_held = direction;
    Slew(1);
    SetTimer(kRepeatTimer, kRepeatMs);
    ShowPosition();
}

void CDlgTelPad::Release()
{
    if (!m_held) return;
    if (m_hWnd) KillTimer(kRepeatTimer);
    Slew(0);
    m_held = 0;
    if (m_hWnd) ShowPosition();
}

void CDlgTelPad::OnStop()
{
    // With m_held cleared, letting go of a button that is still down sends no further command.
    m_held = 0;
    KillTimer(kRepeatTimer);
    if (m_control) m_control->Control(CTelCtrl::opAbort, nullptr);
    ShowPosition();
}

void CDlgTelPad::OnTimer(UINT_PTR id)
{
    if (id == kRepeatTimer) Slew(1);
    else if (id == kPositionTimer && IsWindowVisible()) ShowPosition();
}

void CDlgTelPad::ShowPosition()
{
    CTelControl pos;
    if (!m_control || !m_control->TelIsConnected() || !m_control->Control(CTelCtrl::opGetPos, &pos)) {
        SetDlgItemText(IDC_RA, "---");
        SetDlgItemText(IDC_DEC, "---");
        SetDlgItemText(IDC_STATE, AfxLoadString(IDS_NOT_CONNECTED));
        return;
    }
    // Degrees become hours at 15 degrees to the hour: 187.5 gives 12.5.
    SetDlgItemText(IDC_RA, CoordFormatRA(pos.ra / 15.0, 1));
    SetDlgItemText(IDC_DEC, CoordFormatLatitude(pos.dec, 1));
    CTelStatus status;
    m_control->Status(0, &status);
    SetDlgItemText(IDC_STATE, AfxLoadString(status.busy ? IDS_MOVING : IDS_STOPPED));
}

AFX_GALLERY_WINDOW("scopepad", CDlgTelPad::IDD, CDlgTelPad, AFX_GALLERY_ONE_LOOK, []() -> std::unique_ptr<CWnd> {
    // The pad over a connected simulated mount, as the user sees it while pointing somewhere.
    static CTelCtrl control(nullptr);
    control.Connection(0, nullptr);
    // The control is static because the pad returned from here keeps a pointer to it.
    auto pad = std::make_unique<CDlgTelPad>(&control);
    if (!pad->Create()) return nullptr;
    control.ShowPad(1);
    return pad;
})
