// The themed items a chart settings dialog attaches besides OK, Cancel and Help: its own push buttons in
// the colours of those, its group boxes, edits and lists. They live as long as the dialog.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

class CWnd;
class CVelButton;
class CVelGroupBox;
class CVelEdit;

class CSkyObjThemes {
public:
    CSkyObjThemes();
    ~CSkyObjThemes();
    void Buttons(CWnd* dialog, std::initializer_list<int> ids);
    void Groups(CWnd* dialog, std::initializer_list<int> ids);
    void Edits(CWnd* dialog, std::initializer_list<int> ids);

private:
    std::vector<std::unique_ptr<CVelButton>> m_buttons;
    std::vector<std::unique_ptr<CVelGroupBox>> m_groups;
    std::vector<std::unique_ptr<CVelEdit>> m_edits;
};

// Radio helpers over a group given in the order of its indexes (not necessarily ascending ids).
int RadioIndex(CWnd* dialog, std::initializer_list<int> ids);
void SetRadioIndex(CWnd* dialog, std::initializer_list<int> ids, int index);
bool IsChecked(CWnd* dialog, int id);
void EnableItems(CWnd* dialog, std::initializer_list<int> ids, bool enable);
