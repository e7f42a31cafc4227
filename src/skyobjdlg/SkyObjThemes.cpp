/*
 * Wraps a dialog's buttons, group boxes and edits in themed objects that CSkyObjThemes owns, and
 * offers small helpers that work on controls by id. The wrappers must outlive their use by the
 * dialog, so the set is kept as a dialog member.
 */
#include "SkyObjThemes.h"

#include "Controls.h"
#include "Resources.h"
#include "VelButton.h"
#include "VelDialogBase.h"
#include "VelList.h"

AFX_REGISTER_RESOURCES("skyobjdlg")

CSkyObjThemes::CSkyObjThemes() = default;
// Defined here because the header only declares the wrapper classes, and unique_ptr needs the full
// types to delete them.
CSkyObjThemes::~CSkyObjThemes() = default;

void CSkyObjThemes::Buttons(CWnd* dialog, std::initializer_list<int> ids)
{
    for (int id : ids) {
        auto button = std::make_unique<CVelButton>();
        // A wrapper that fails to attach is not kept and is destroyed at the end of the loop step.
        if (button->Attach(id, dialog, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1))
            m_buttons.push_back(std::move(button));
    }
}

void CSkyObjThemes::Groups(CWnd* dialog, std::initializer_list<int> ids)
{
    for (int id : ids) {
        auto group = std::make_unique<CVelGroupBox>();
        if (group->Attach(id, dialog)) m_groups.push_back(std::move(group));
    }
}

void CSkyObjThemes::Edits(CWnd* dialog, std::initializer_list<int> ids)
{
    for (int id : ids) {
        auto edit = std::make_unique<CVelEdit>();
        if (edit->Attach(id, dialog)) m_edits.push_back(std::move(edit));
    }
}

bool IsChecked(CWnd* dialog, int id) { return dialog->IsDlgButtonChecked(id) == BST_CHECKED; }

int RadioIndex(CWnd* dialog, std::initializer_list<int> ids)
{
    int index = 0;
    for (int id : ids) {
        if (IsChecked(dialog, id)) return index;
        ++index;
    }
    return -1;
}

void SetRadioIndex(CWnd* dialog, std::initializer_list<int> ids, int index)
{
    int i = 0;
    // An index outside the list, such as -1, unchecks every button.
    for (int id : ids) dialog->CheckDlgButton(id, i++ == index ? BST_CHECKED : BST_UNCHECKED);
}

void EnableItems(CWnd* dialog, std::initializer_list<int> ids, bool enable)
{
    for (int id : ids)
        if (CWnd* item = dialog->GetDlgItem(id)) item->EnableWindow(enable);
}
