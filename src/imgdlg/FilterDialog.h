// The base of the image dialogs whose values each have an edit, a spin button and (mostly) a trackbar:
// the derived dialog lists its values once (AddValue) and the base exchanges them, steps them by the
// spin, follows the trackbar, moves the trackbar with the edit, and starts the preview after a change
// (ValueChanged, which a dialog extends with its own rules). The first paint starts the first preview.
#pragma once

#include <vector>

#include "PicPreviewDialog.h"
#include "TrackedValue.h"

class CScrollBar;

class CFilterDialog : public CPicPreviewDialog {
public:
    CFilterDialog(UINT templateId, CWnd* parent);

    enum class Change { Edit, Spin, Slider };

protected:
    struct Value {
        CTrackedValue track;
        double* value;
        BOOL allowNegative;
        bool clampTyped;  // typed values are held to the range and written back
        int low, high, ticks;  // the trackbar's range
    };
    // Declares a value (from the constructor); the index it gets is its place in the order of calls.
    void AddValue(double* value, const CTrackedValue& track, BOOL allowNegative, bool clampTyped, int low, int high,
                  int ticks = 0);
    // The first paint's preview (the base starts it).
    virtual void FirstPreview() { StartPreView(); }
    // A value changed: the base starts the preview.
    virtual void ValueChanged(int index, Change how);
    // The value a trackbar position stands for.
    virtual double SliderValue(int index, int position) { return m_Values[index].track.Value(position); }
    void MoveSliders();
    // UpdateData(FALSE) without the edits' change handling.
    void Show();
    // Radio buttons and check boxes: read them and preview.
    afx_msg void OnChoice();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    afx_msg void OnPaint();
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

    std::vector<Value> m_Values;
    bool m_bShowing = false;
};
