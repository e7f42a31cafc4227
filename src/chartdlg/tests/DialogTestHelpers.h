// Shared steps of the chart dialog tests: running a modal dialog through a step and answering boxes.
#pragma once

#include <QApplication>
#include <functional>
#include <string>
#include <vector>

#include "Dialog.h"
#include "MsgBox.h"
#include "TestControls.h"

// Runs dialog modally; step acts on it once it is up and must end it.
inline INT_PTR RunModal(CDialog& dialog, std::function<void(CDialog*)> step)
{
    AfxTestWhenModal([step](CWnd* wnd) { step(static_cast<CDialog*>(wnd)); });
    return dialog.DoModal();
}

// Answers every box with answer and keeps their texts; removes itself when it goes.
struct BoxAnswers {
    explicit BoxAnswers(int answer = IDOK)
    {
        AfxSetMessageBoxResponder([this, answer](const AfxMessageBoxCall& call) {
            texts.push_back(call.text.str());
            types.push_back(call.type);
            return next.empty() ? answer : Pop();
        });
    }
    ~BoxAnswers() { AfxSetMessageBoxResponder({}); }
    int Pop()
    {
        const int a = next.front();
        next.erase(next.begin());
        return a;
    }
    std::vector<std::string> texts;
    std::vector<UINT> types;
    std::vector<int> next;  // answers to give first, in order
};

inline bool Enabled(CWnd* dialog, int id)
{
    CWnd* item = dialog->GetDlgItem(id);
    return item && item->IsWindowEnabled();
}

// Lets the events the last step queued run.
inline void Settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}
