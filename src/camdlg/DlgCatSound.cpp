/*
 * Edits the controller's sound list in place: the play switch and the file names take effect in
 * CSkdSound as they are changed, not at OK. OK then saves the settings and Cancel loads the saved
 * ones over the changes. The selected row decides which event the file field belongs to, and
 * UpdateStatus sets the enabled state after each change. m_nQuiet is above zero while the dialog
 * itself moves data, so OnChangeSndEdtFile can tell that from typing.
 */
#include "DlgCatSound.h"

#include "Cat.h"
#include "CommonDialogs.h"
#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ui_21232_DlgCatSound.h"

AFX_DIALOG_TEMPLATE(21232, Dlg21232)

namespace {
constexpr const char* kWaveFilter = "Wave Files (*.wav)|*.wav||";
// A file in the sound folder is kept relative to it.
constexpr const char* kSoundFolderPrefix = "./";
}  // namespace

BEGIN_MESSAGE_MAP(CDlgCatSound, CDialog)
    ON_LBN_SELCHANGE(IDC_SND_LST_EVENT, OnSelchangeSndLstEvent)
    ON_BN_CLICKED(IDC_SND_BTN_PLAY, OnSndBtnPlay)
    ON_BN_CLICKED(IDC_SND_BTN_REF, OnSndBtnRef)
    ON_BN_CLICKED(IDC_SND_CHK_PLAY, OnSndChkPlay)
    ON_EN_CHANGE(IDC_SND_EDT_FILE, OnChangeSndEdtFile)
END_MESSAGE_MAP()

CDlgCatSound::CDlgCatSound(CCat* cat, CWnd* parent) : CDialog(IDD, parent), m_pCat(cat) {}

void CDlgCatSound::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_SND_CHK_PLAY, m_bPlay);
    DDX_Text(dx, IDC_SND_EDT_FILE, m_strFile);
}

// m_nQuiet is a count rather than a flag, so a nested quiet stretch would not end the outer one
// early.
void CDlgCatSound::ReadControls()
{
    ++m_nQuiet;
    UpdateData(TRUE);
    --m_nQuiet;
}

void CDlgCatSound::WriteControls()
{
    ++m_nQuiet;
    UpdateData(FALSE);
    --m_nQuiet;
}

BOOL CDlgCatSound::OnInitDialog()
{
    ++m_nQuiet;
    CDialog::OnInitDialog();
    --m_nQuiet;
    if (m_pCat) {
        CSkdSound& sound = m_pCat->GetSound();
        // A row number is used directly as the event's index elsewhere, so the list must keep the
        // order in which the titles are added.
        if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SND_LST_EVENT)))
            for (int i = 0; i < sound.GetListSize(); ++i) list->AddString(sound.GetEventTitle(i));
        m_bPlay = sound.m_bPlay ? 1 : 0;
    }
    WriteControls();
    UpdateStatus();
    return TRUE;
}

// LB_ERR is negative, so callers test the sign for both no selection and no list.
int CDlgCatSound::SelectedEvent()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SND_LST_EVENT));
    return list ? list->GetCurSel() : LB_ERR;
}

void CDlgCatSound::UpdateStatus()
{
    // Reading first makes the enabled state follow what the controls show; playing also needs a
    // file name.
    ReadControls();
    const BOOL on = m_bPlay ? TRUE : FALSE;
    if (CWnd* w = GetDlgItem(IDC_SND_BTN_PLAY)) w->EnableWindow(on && !m_strFile.IsEmpty());
    for (int id : {IDC_SND_EDT_FILE, IDC_SND_LST_EVENT, IDC_SND_BTN_REF})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}

void CDlgCatSound::OnSelchangeSndLstEvent()
{
    const int index = SelectedEvent();
    m_strFile = index >= 0 && m_pCat ? m_pCat->GetSound().GetSoundFile(index) : CString();
    // Without the quiet count, showing the file would count as typing and store it again.
    ++m_nQuiet;
    SetDlgItemText(IDC_SND_EDT_FILE, m_strFile);
    --m_nQuiet;
    UpdateStatus();
}

void CDlgCatSound::OnSndBtnPlay()
{
    const int index = SelectedEvent();
    if (index < 0 || !m_pCat) return;
    CSkdSound& sound = m_pCat->GetSound();
    // Play takes the event's ID, not its row, hence the lookup.
    sound.Play(sound.GetID(index), 0, 0);
}

void CDlgCatSound::OnSndBtnRef()
{
    const int index = SelectedEvent();
    if (index < 0 || !m_pCat) return;
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kWaveFilter, this);
    if (dialog.DoModal() != IDOK) return;
    CSkdSound& sound = m_pCat->GetSound();
    CString path = dialog.GetPathName();
    // Only a leading folder is the sound folder; the same text further on is part of another path.
    const CString folder = sound.GetPath();
    // With a sound folder of "/snd/", "/snd/a.wav" is kept as "./a.wav"; a path elsewhere stays
    // whole.
    if (!folder.IsEmpty() && path.Left(folder.GetLength()) == folder)
        path = CString(kSoundFolderPrefix) + path.Mid(folder.GetLength());
    sound.SetSoundFile(index, path);
    // Shows the name as the sound list now holds it and renews the button states.
    OnSelchangeSndLstEvent();
}

void CDlgCatSound::OnSndChkPlay()
{
    ReadControls();
    if (m_pCat) m_pCat->GetSound().m_bPlay = m_bPlay ? 1 : 0;
    UpdateStatus();
}

void CDlgCatSound::OnChangeSndEdtFile()
{
    if (m_nQuiet) return;
    const int index = SelectedEvent();
    if (index >= 0 && m_pCat) {
        // Each keystroke stores the text for the selected event; with no selection it only renews
        // the button states.
        ReadControls();
        m_pCat->GetSound().SetSoundFile(index, m_strFile);
    }
    UpdateStatus();
}

void CDlgCatSound::OnOK()
{
    ReadControls();
    if (m_pCat) {
        m_pCat->GetSound().m_bPlay = m_bPlay ? 1 : 0;
        m_pCat->GetSound().SaveSetting();
    }
    EndDialog(IDOK);
}

void CDlgCatSound::OnCancel()
{
    // The changes are already in the live sound object, so closing without this would leave them
    // in force.
    if (m_pCat) m_pCat->GetSound().LoadSetting();
    EndDialog(IDCANCEL);
}

// The controller is declared before the dialog that points to it and so outlives it. DoModal has
// finished with the window by the return, so an empty pointer goes back.
AFX_GALLERY_WINDOW("camdlg", CDlgCatSound::IDD, CDlgCatSound, AFX_GALLERY_ONE_LOOK, []() {
    CCat cat(nullptr);  // not started: its sound list alone
    CDlgCatSound dialog(&cat);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
