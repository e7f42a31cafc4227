// A preview dialog whose numbers each have an edit, a spin button and (most of them) a trackbar: it keeps
// the three in step and restarts the preview after every change.
//
// A derived dialog registers each number with AddValue in its constructor and exchanges the edits in its
// own DoDataExchange. Typing clamps the value when the number asks for it, a spin click moves it by one
// step inside its range, a trackbar sets it from the position; each then refreshes the other controls and
// calls ValueChanged (by default StartPreView) with the kind of change.
#pragma once

#include <vector>

#include "PicPreviewDialog.h"
#include "TrackedValue.h"

class CScrollBar;

class CPicValueDialog : public CPicPreviewDialog {
public:
    CPicValueDialog(UINT templateId, CWnd* parent);

    enum class Change { Edit, Spin, Slider };

protected:
    // clampTyped: a typed value outside the range is pulled back into it (and the edit shows that).
    void AddValue(const CTrackedValue& controls, double* value, BOOL clampTyped);
    // Every registered trackbar gets its range, ticks and the value's position.
    void InitTrackbars(int first, int last, int tick);
    // Every registered trackbar to its number's position.
    void MoveTrackbars();
    // After a number changed through its controls; index in the order of AddValue.
    virtual void ValueChanged(int index, Change how);

    // The bases' opening writes the controls too: its notifications are not the user's either.
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

    // TRUE while the dialog writes its own controls (their change notifications are not the user's).
    BOOL m_bWriting = FALSE;
    // UpdateData(FALSE) without reacting to the edits' notifications it causes.
    void WriteControls();

private:
    struct Entry {
        CTrackedValue controls;
        double* value;
        BOOL clampTyped;
    };
    std::vector<Entry> m_Values;
};
