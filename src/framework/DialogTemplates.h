// Dialog templates: Qt Designer .ui files in a library's res/ folder, compiled by uic, registered under
// their numeric template id in the library's resource source:
//
//     #include "ui_21210_DlgExposure.h"
//     AFX_DIALOG_TEMPLATE(21210, Dlg21210)      // Ui::Dlg21210 is the .ui file's class
//
// Conventions of a template:
// - the root widget is a QDialog (a QWidget for dialog bars and child forms); its windowTitle is the caption;
// - every control the code addresses has the object name id<decimal id> (id1 OK, id2 Cancel, id57670 Help);
//   ids are unique within a template;
// - radio buttons read by one DDX_Radio belong to one QButtonGroup; the index is the position in
//   ascending id order;
// - owner-drawn controls carry the dynamic property ownerDraw = true;
// - QTreeWidget is a tree (CTreeCtrl), or a report list (CListCtrl) with the dynamic property
//   listCtrl = true or without root decoration; a QListWidget with checkList = true is a CCheckListBox;
//   combo and list boxes with sort = true insert added strings in order; a QLineEdit with the input mask
//   000.000.000.000 (or ipAddress = true) is an IP address field; the spin control is the promoted widget
//   CUpDownWidget (header UpDownWidget.h).
#pragma once

#include <QDialog>
#include <QWidget>
#include <type_traits>
#include <vector>

#include "FwString.h"
#include "WinTypes.h"

namespace fw {

using TemplateSetup = void (*)(QWidget* root);

struct DialogTemplate {
    UINT id;
    const char* name;     // the .ui class
    TemplateSetup setup;  // builds the template's widgets into root
    bool dialogRoot;      // the root is a QDialog (else a QWidget)
};

bool RegisterDialogTemplate(UINT id, const char* name, TemplateSetup setup, bool dialogRoot);

template <typename T>
struct SetupArg;
template <typename U, typename A>
struct SetupArg<void (U::*)(A*)> {
    using type = A;
};

template <class Ui>
using TemplateRoot = typename SetupArg<decltype(&Ui::setupUi)>::type;

template <class Ui>
void SetupTemplate(QWidget* root)
{
    using Root = TemplateRoot<Ui>;
    static_assert(std::is_same_v<Root, QDialog> || std::is_same_v<Root, QWidget>,
                  "the root widget of a dialog template is a QDialog or a QWidget");
    Ui ui;
    ui.setupUi(static_cast<Root*>(root));
}

}  // namespace fw

#define FW_TEMPLATE_CAT2(a, b) a##b
#define FW_TEMPLATE_CAT(a, b) FW_TEMPLATE_CAT2(a, b)
#define AFX_DIALOG_TEMPLATE(templateId, uiClass)                                                       \
    namespace {                                                                                       \
    const bool FW_TEMPLATE_CAT(fw_dialogTemplate_, __COUNTER__) = ::fw::RegisterDialogTemplate(          \
        (templateId), #uiClass, &::fw::SetupTemplate<Ui::uiClass>,                                    \
        std::is_same_v<::fw::TemplateRoot<Ui::uiClass>, QDialog>);                                    \
    }

// The template registered under the id (the last registration wins, so the program's own template
// hides a library's of the same id), or null.
const fw::DialogTemplate* AfxFindDialogTemplate(UINT id);
// Every registered id, ascending.
std::vector<UINT> AfxDialogTemplateIds();
// Ids registered more than once.
std::vector<UINT> AfxDuplicateDialogTemplateIds();
// Builds the template into a scratch widget and lists what breaks the conventions (empty when none).
std::vector<CString> AfxCheckDialogTemplate(UINT id);
