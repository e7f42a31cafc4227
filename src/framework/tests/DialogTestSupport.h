// The framework's test dialogs: template 9100 holds one control of each kind, 9101 is a child form.
#pragma once

#include <ostream>
#include <vector>

#include "Controls.h"
#include "DataExchange.h"
#include "Dialog.h"

constexpr UINT IDD_FWTEST = 9100;
constexpr UINT IDD_FWFORM = 9101;

// What reached the dialog from its controls.
struct Note {
    UINT message;
    int id;
    UINT code;
    int value;  // iDelta of UDN_DELTAPOS, iField of IPN_FIELDCHANGED, the position of a scroll message
    bool operator==(const Note&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Note& n);

class CNotesDlg : public CDialog {
public:
    explicit CNotesDlg(UINT templateId = IDD_FWTEST, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
    std::vector<Note> notes;
    int destroyed = 0;
    int shown = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
